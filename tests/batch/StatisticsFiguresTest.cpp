/*
 * Checks the figures that StatisticsFigures derives from an AnalysisState, read back through each
 * box's key, and the escaping done by StatisticsJson. Each test fills only the counters a figure
 * needs in a fresh state. Every figure whose divisor is zero is expected to read "-".
 */
#include <gtest/gtest.h>

#include <map>

#include "batch/StatisticsFigures.h"
#include "batch/StatisticsReport.h"
#include "engine/Decoders.h"

namespace velk {
namespace {

std::map<std::string, std::string> Figures(const AnalysisState& state) {
    std::map<std::string, std::string> out;
    // Boxes go into the map by key, so a later box with a duplicate key would replace an earlier
    // one.
    for (const BoxText& box : StatisticsFigures(state))
        out[box.key()] = box.text;
    return out;
}

std::vector<std::string> Four(const std::map<std::string, std::string>& f,
                              const std::string& name) {
    std::vector<std::string> v;
    // `at` throws for a key that is missing, so a missing figure fails the test instead of reading
    // as empty.
    for (int n = 1; n <= 4; ++n)
        v.push_back(f.at(name + std::to_string(n)));
    return v;
}

using V = std::vector<std::string>;

TEST(StatisticsFigures, CoincidencePercentagesRoundHalvesUp) {
    AnalysisState s;
    // The total of 8 shows in box 5. The two shares are 1/8 = 12.5 % and 7/8 = 87.5 %, which round
    // up to "13" and "88".
    s.Counters.CoincidenceCount = {0, 1, 7, 0, 0};
    const auto f = Figures(s);
    EXPECT_EQ(f.at("txtCoincidence5"), "8");
    EXPECT_EQ(Four(f, "txtCoincidencePC"), (V{"13", "88", "0", "0"}));
    EXPECT_EQ(Four(Figures(AnalysisState{}), "txtCoincidencePC"), (V{"-", "-", "-", "-"}));
}

TEST(StatisticsFigures, AverageTriggersPerEvent) {
    struct Case {
        int triggers, events;
        const char* text;
    };
    // 7/3 = 2.333… shows as "2.33", 5/2 as "2.5" and 4/2 as "2", so trailing zeros are dropped. No
    // events gives "-".
    for (const Case& k : {Case{7, 3, "2.33"}, Case{5, 2, "2.5"}, Case{4, 2, "2"}, Case{4, 0, "-"},
                          Case{18, 5, "3.6"}}) {
        AnalysisState s;
        s.Counters.TriggersTotal = k.triggers;
        s.Counters.ValidEvents = k.events;
        EXPECT_EQ(Figures(s).at("txtAvgTrig"), k.text) << k.triggers << "/" << k.events;
    }
}

TEST(StatisticsFigures, ChannelDifferencesAgainstTheWholeAverage) {
    struct Case {
        ChannelArray<std::int64_t> counts;
        const char* average;
        V diffs;
    };
    // The counts 4, 3, 2, 1 average to "2", and (4 − 2)/2 gives 100 %. The counts 9, 9, 9, 7
    // average to "8"; then (9 − 8)/8 = 12.5 % rounds to "13" and −12.5 % to "-12", so halves round
    // upward. An average of 0 makes every difference "-".
    for (const Case& k : {Case{{0, 4, 3, 2, 1}, "2", {"100", "50", "0", "-50"}},
                          Case{{0, 9, 9, 9, 7}, "8", {"13", "13", "13", "-12"}},
                          Case{{0, 1, 1, 1, 0}, "0", {"-", "-", "-", "-"}}}) {
        AnalysisState s;
        s.Counters.ChTriggerCount = k.counts;
        const auto f = Figures(s);
        EXPECT_EQ(f.at("txtTrigAvg"), k.average);
        EXPECT_EQ(Four(f, "txtDifferencePC"), k.diffs);
    }
}

TEST(StatisticsFigures, Efficiencies) {
    struct Case {
        ChannelArray<std::int64_t> missing;
        const char* total;
        V eff;
    };
    // The total is the sum of MissingOnly over the four channels, and each efficiency is (total −
    // missing)/total. For 3, 1, 0, 0 that gives 25, 75, 100 and 100.
    for (const Case& k : {Case{{0, 1, 1, 1, 1}, "4", {"75", "75", "75", "75"}},
                          Case{{0, 3, 1, 0, 0}, "4", {"25", "75", "100", "100"}},
                          Case{{}, "0", {"-", "-", "-", "-"}}}) {
        AnalysisState s;
        s.Counters.MissingOnly = k.missing;
        const auto f = Figures(s);
        EXPECT_EQ(f.at("txt3EventTotal"), k.total);
        EXPECT_EQ(Four(f, "txtEffPC"), k.eff);
    }
}

TEST(StatisticsFigures, SetupAndRunTimes) {
    AnalysisState s;
    // This array takes the four channels from index 0, and a channel that is not enabled shows as
    // an empty box.
    s.Setup.ChEnabled = {true, true, false, true};
    s.Setup.VetoEnabled = true;
    s.BeginDate = "010120";
    s.BeginTime = "120000.900";
    s.LastEvent.UTCDate.assign("010120");
    s.LastEvent.UTCTime.assign("120010.100");
    auto f = Figures(s);
    EXPECT_EQ(Four(f, "txtChEnable"), (V{"1", "2", "", "4"}));
    EXPECT_EQ(f.at("txtVetoEnabled"), "True");
    // No completed event: LastEvent holds no time of this run.
    EXPECT_EQ(f.at("txtEndDate"), "-");
    EXPECT_EQ(f.at("TxtEndTime"), "-");
    EXPECT_EQ(f.at("txtElapsedSeconds"), "-");

    // BeginSeconds floors 12:00:00.900 down to 12:00:00, and the last event at 12:00:10.100 then
    // gives an elapsed time of "10".
    s.Counters.EventsCompleted = 1;
    s.BeginSeconds = Floor(DateTimeToSeconds("010120", "120000.900"));
    f = Figures(s);
    EXPECT_EQ(f.at("txtEndDate"), "010120");
    EXPECT_EQ(f.at("TxtEndTime"), "120010.100");
    EXPECT_EQ(f.at("txtElapsedSeconds"), "10");
}

TEST(StatisticsFigures, NumberText) {
    EXPECT_EQ(NumberText(2.5), "2.5");
    EXPECT_EQ(NumberText(2.33), "2.33");
    EXPECT_EQ(NumberText(100), "100");
    EXPECT_EQ(NumberText(-12), "-12");
    // The second argument is the decimal separator.
    EXPECT_EQ(NumberText(0.1, ','), "0,1");
}

TEST(StatisticsReport, JsonEscapesPaths) {
    AnalysisState s;
    s.InputPath = "a \"quoted\"\\path\n";
    const std::string json = StatisticsJson(s, StatisticsFigures(s));
    EXPECT_NE(json.find("\"txtFilPath\": \"a \\\"quoted\\\"\\\\path\\u000a\""), std::string::npos);
}

}  // namespace
}  // namespace velk
