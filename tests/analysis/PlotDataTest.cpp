#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>

#include "analysis/PlotData.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// Events whose first candidate is t and whose second is t - 2 (a muon through
// channels 1 and 2 and its decay seen in channel 3), t spread like decays of
// mean 2000 ns over a flat floor.
RunSummaries DecaySummaries(int events) {
    RunSummaries summaries(200, 10000);
    for (int i = 0; i < events; ++i) {
        const double u = (i + 0.5) / events;
        const double t = i % 5 == 0 ? 200 + 9800 * u : 200 - 2000 * std::log(1 - u * 0.98);
        AnalysisState state;
        state.LastEvent.ChTrig = {false, true, true, true, false};
        state.LastEvent.ChRisingNs = {0, 10, 12, 10 + static_cast<std::int64_t>(t), 0};
        state.LastEvent.Seconds = i / 10;
        summaries.add(state);
    }
    return summaries;
}

// A trigger of `channel` with both edges, in TMC counts, as the stepper leaves it.
void Trigger(AnalysisState& state, int channel, std::int32_t rising, std::int32_t falling) {
    EventRecord& event = state.LastEvent;
    event.ChTrig[channel] = event.ChRisingSeen[channel] = event.ChFallingSeen[channel] = true;
    event.ChRisingTime[channel] = rising;
    event.ChFallingTime[channel] = falling;
    event.ChTOT[channel] = rising < falling ? falling - rising : 0;
}

double ColumnSum(const PlotTable& table, std::size_t column, double from = -1e300) {
    double sum = 0;
    for (const auto& row : table.rows)
        sum += row[0] >= from && !std::isnan(row[column]) ? row[column] : 0;
    return sum;
}

TEST(LifetimeTable, BinsHoldTheFittedCountsEveryCandidateAndTheModel) {
    const RunSummaries summaries = DecaySummaries(4000);
    FitOptions options;
    options.fitFrom = 700;
    const LifetimeFitResult fit = FitRunLifetimes(summaries, options);
    ASSERT_TRUE(fit.ok()) << fit.message;
    const PlotTable table = LifetimeTable(summaries, fit);

    ASSERT_EQ(table.rows.size(), 40u);
    EXPECT_EQ(table.columns,
              (std::vector<std::string>{"start_ns", "end_ns", "events", "candidates", "fit"}));
    EXPECT_EQ(table.rows.front()[0], 200);
    EXPECT_EQ(table.rows.back()[1], 10001);
    for (std::size_t k = 1; k < table.rows.size(); ++k)
        EXPECT_EQ(table.rows[k][0], table.rows[k - 1][1]);
    EXPECT_EQ(ColumnSum(table, 2), summaries.eventsWithCandidate());
    EXPECT_EQ(ColumnSum(table, 3), summaries.candidates());
    // No model before the start of the fit; over the fitted bins a maximum-likelihood
    // fit with a free normalisation expects exactly the counts it saw.
    for (const auto& row : table.rows)
        EXPECT_EQ(std::isnan(row[4]), row[0] < fit.t0) << row[0];
    EXPECT_NEAR(ColumnSum(table, 4), ColumnSum(table, 2, fit.t0), 1e-3 * fit.candidates);
}

TEST(LifetimeTable, NoFitLeavesTheModelColumnEmpty) {
    const RunSummaries summaries = DecaySummaries(10);
    const LifetimeFitResult fit = FitRunLifetimes(summaries);
    ASSERT_FALSE(fit.ok());
    const PlotTable table = LifetimeTable(summaries, fit);
    ASSERT_EQ(table.rows.size(), 40u);
    for (const auto& row : table.rows)
        EXPECT_TRUE(std::isnan(row[4]));
    EXPECT_EQ(ColumnSum(table, 2), 10);
    const std::string csv = TableCsv(table);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "start_ns,end_ns,events,candidates,fit");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 41);
    EXPECT_EQ(csv.find("nan"), std::string::npos);
}

TEST(PlotTables, RateAndWidthsFollowTheCollector) {
    const RunSummaries summaries = DecaySummaries(95);  // 10 events a second
    const PlotTable rate = RateTable(summaries);
    ASSERT_EQ(rate.rows.size(), 1u);
    EXPECT_EQ(rate.rows[0], (std::vector<double>{0, 95}));

    RunSummaries widths(200, 10000);
    AnalysisState state;
    Trigger(state, 1, 10, 14);
    Trigger(state, 4, 0, 159);
    state.LastEvent.ChTOT[2] = 9;  // channel 2 did not trigger
    widths.add(state);
    const PlotTable tot = TotTable(widths);
    ASSERT_EQ(tot.rows.size(), RunSummaries::kTotBins);
    EXPECT_EQ(tot.columns.size(), 6u);
    EXPECT_EQ(tot.rows[4], (std::vector<double>{5, 6.25, 1, 0, 0, 0}));
    EXPECT_EQ(tot.rows[159], (std::vector<double>{198.75, 200, 0, 0, 0, 1}));
    EXPECT_EQ(ColumnSum(tot, 3), 0);
}

// Triggers without a width (an orphan edge, the falling edge first) are not drawn as
// 0 ns, nor are widths beyond the last bin lost: the notes count both per channel,
// after the rows, where a reader of the numbers can skip them as comments.
TEST(TotTable, NotesCountTheTriggersTheRowsLeaveOut) {
    RunSummaries summaries(200, 10000);
    AnalysisState normal;
    Trigger(normal, 1, 10, 18);
    Trigger(normal, 3, 0, 400);  // 500 ns: wider than the bins
    summaries.add(normal);
    AnalysisState odd;
    Trigger(odd, 1, 50, 40);                                         // falling edge first
    Trigger(odd, 2, 60, 60);                                         // both at once
    odd.LastEvent.ChTrig[4] = odd.LastEvent.ChRisingSeen[4] = true;  // rising orphan
    odd.LastEvent.ChRisingTime[4] = 7;
    summaries.add(odd);

    const PlotTable tot = TotTable(summaries);
    EXPECT_EQ(ColumnSum(tot, 2), 1);  // the measured 10 ns only, in its own bin
    EXPECT_EQ(tot.rows[8][2], 1);
    EXPECT_EQ(tot.rows[0], (std::vector<double>{0, 1.25, 0, 0, 0, 0}));
    for (std::size_t c = 3; c < 6; ++c)
        EXPECT_EQ(ColumnSum(tot, c), 0) << c;
    EXPECT_EQ(TotWithoutWidth(summaries), 3);
    EXPECT_EQ(TotBeyondRange(summaries), 1);

    const std::string csv = TableCsv(tot);
    const std::string notes = csv.substr(csv.find("\n#"));
    EXPECT_EQ(notes,
              "\n# without a measured width, left out: ch1 1, ch2 1, ch3 0, ch4 1\n"
              "# wider than 200 ns, beyond the last row: ch1 0, ch2 0, ch3 1, ch4 0\n");
    // Every line before the notes is the header or a row of numbers.
    const std::string body = csv.substr(0, csv.size() - notes.size() + 1);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), RunSummaries::kTotBins + 1);
    EXPECT_EQ(body.find('#'), std::string::npos);
}

TEST(BinWidthWords, SaysTheWidthsTheBinsHave) {
    struct Case {
        std::vector<double> edges;
        const char* words;
    };
    for (const Case& c :
         {Case{{200, 445, 690, 935}, "245 ns"}, Case{{200, 690, 1181, 1671, 2162}, "490 or 491 ns"},
          Case{{0, 490, 981, 1473}, "490 to 492 ns"}, Case{{0, 1.25, 2.5}, "1.25 ns"},
          Case{{0.1, 0.2, 0.3}, "0.1 ns"},  // not two widths by rounding
          Case{{}, "0 ns"}}) {
        BinnedCounts binned;
        binned.edges = c.edges;
        binned.counts.assign(c.edges.empty() ? 0 : c.edges.size() - 1, 0.0);
        EXPECT_EQ(BinWidthWords(binned), c.words);
    }
}

TEST(TableCsv, HeaderRowThenOneRowPerBinWithEmptyCellsForMissingValues) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const PlotTable table{{"a", "b", "c"}, {{1, none, 2.5}, {1e12, 0.1, -3}}, {}};
    EXPECT_EQ(TableCsv(table), "a,b,c\n1,,2.5\n1000000000000,0.1,-3\n");
    EXPECT_EQ(TableCsv(PlotTable{{"minute", "events"}, {}, {}}), "minute,events\n");
}

TEST(AnalysisJson, FitFiguresOnlyForAFitThatWasMade) {
    const RunSummaries many = DecaySummaries(4000);
    const std::string ok = AnalysisJson(many, FitRunLifetimes(many), FitOptions{});
    EXPECT_NE(ok.find("\"status\": \"ok\""), std::string::npos) << ok;
    EXPECT_NE(ok.find("\"tau_ns\": "), std::string::npos);
    EXPECT_NE(ok.find("\"candidates\": " + std::to_string(many.candidates()) + ","),
              std::string::npos);

    // The fit's quality and its start, chosen here, go with the figures.
    EXPECT_NE(ok.find("\"poor_fit\": false"), std::string::npos) << ok;
    EXPECT_NE(ok.find("\"from_chosen\": true"), std::string::npos) << ok;
    EXPECT_NE(ok.find("\"chi2_probability\": "), std::string::npos) << ok;

    const RunSummaries few = DecaySummaries(5);
    const std::string none = AnalysisJson(few, FitRunLifetimes(few), FitOptions{});
    EXPECT_NE(none.find("\"status\": \"too_few_candidates\""), std::string::npos) << none;
    EXPECT_NE(none.find("No lifetime fit"), std::string::npos);
    EXPECT_EQ(none.find("tau"), std::string::npos);
}

TEST(WriteTextFile, ReplacesTheFileOnlyWhenTheWholeTextIsWritten) {
    test::TempDir dir;
    std::string error;
    const std::string path = dir.file("out.csv");
    ASSERT_TRUE(WriteTextFile(path, "first\n", error)) << error;
    ASSERT_TRUE(WriteTextFile(path, "second\n", error)) << error;
    EXPECT_EQ(test::ReadFile(path), "second\n");

    // A folder of that name cannot be replaced by a file: it stays, and nothing is left over.
    std::filesystem::create_directory(dir.path() / "taken.csv");
    EXPECT_FALSE(WriteTextFile(dir.file("taken.csv"), "x", error));
    EXPECT_NE(error.find("taken.csv"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.csv.part"));

    error.clear();
    EXPECT_FALSE(WriteTextFile(dir.file("missing/out.csv"), "x", error));
    EXPECT_NE(error.find("missing/out.csv"), std::string::npos);
    EXPECT_FALSE(WriteTextFile("/dev/full/x.csv", "x", error));
}

}  // namespace
}  // namespace velk
