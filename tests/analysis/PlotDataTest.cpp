#include <gtest/gtest.h>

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
    state.LastEvent.ChTrig = {false, true, false, false, true};
    state.LastEvent.ChTOT = {0, 4, 9, 0, 159};
    widths.add(state);
    const PlotTable tot = TotTable(widths);
    ASSERT_EQ(tot.rows.size(), RunSummaries::kTotBins);
    EXPECT_EQ(tot.columns.size(), 6u);
    EXPECT_EQ(tot.rows[4], (std::vector<double>{5, 6.25, 1, 0, 0, 0}));
    EXPECT_EQ(tot.rows[159], (std::vector<double>{198.75, 200, 0, 0, 0, 1}));
    EXPECT_EQ(ColumnSum(tot, 3), 0);  // channel 2 did not trigger
}

TEST(TableCsv, HeaderRowThenOneRowPerBinWithEmptyCellsForMissingValues) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const PlotTable table{{"a", "b", "c"}, {{1, none, 2.5}, {1e12, 0.1, -3}}};
    EXPECT_EQ(TableCsv(table), "a,b,c\n1,,2.5\n1000000000000,0.1,-3\n");
    EXPECT_EQ(TableCsv(PlotTable{{"minute", "events"}, {}}), "minute,events\n");
}

TEST(AnalysisJson, FitFiguresOnlyForAFitThatWasMade) {
    const RunSummaries many = DecaySummaries(4000);
    const std::string ok = AnalysisJson(many, FitRunLifetimes(many), FitOptions{});
    EXPECT_NE(ok.find("\"status\": \"ok\""), std::string::npos) << ok;
    EXPECT_NE(ok.find("\"tau_ns\": "), std::string::npos);
    EXPECT_NE(ok.find("\"candidates\": " + std::to_string(many.candidates()) + ","),
              std::string::npos);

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
