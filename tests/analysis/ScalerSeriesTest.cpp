// Scaler counts turned into counts per status interval: resetting counts, running
// totals, the switch between them, 32-bit wraps, resets and a mode the log never names.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/ScalerSeries.h"

namespace velk {
namespace {

constexpr std::int64_t kUnknown = -1;
constexpr std::uint32_t kNoScalers = 0xFFFFFFFFu;  // a status record without its DS line

struct Record {
    ScalerMode mode;
    std::uint32_t channel1;  // kNoScalers: the record has no scaler line
    std::uint32_t triggers;
};

struct SeriesCase {
    const char* name;
    std::vector<Record> records;
    // Channel 1's and the triggers' counts over each record's interval; kUnknown
    // where they are not known.
    std::vector<std::int64_t> channel1;
    std::vector<std::int64_t> triggers;
    std::int64_t wraps = 0;
    std::int64_t resets = 0;
};

std::ostream& operator<<(std::ostream& out, const SeriesCase& c) {
    return out << c.name;
}

std::vector<BoardRecordPoint> Points(const std::vector<Record>& records) {
    std::vector<BoardRecordPoint> points;
    for (const Record& r : records) {
        BoardRecordPoint p;
        p.kind = BoardRecordPoint::Kind::Status;
        p.interval = points.empty() ? -1 : 300;
        p.hasScalers = r.channel1 != kNoScalers;
        p.scalerMode = p.hasScalers ? r.mode : ScalerMode::Unknown;
        p.counts = {p.hasScalers ? r.channel1 : 0, 0, 0, 0};
        p.triggers = p.hasScalers ? r.triggers : 0;
        points.push_back(p);
    }
    return points;
}

class ScalerCounts : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(ScalerCounts, PerIntervalAsTheBoardCountedThem) {
    const SeriesCase& c = GetParam();
    const ScalerSeries series(Points(c.records));
    std::vector<std::int64_t> channel1;
    std::vector<std::int64_t> triggers;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        const ScalerDelta& d = series.delta(i);
        channel1.push_back(d.known ? d.counts[0] : kUnknown);
        triggers.push_back(d.known ? d.triggers : kUnknown);
    }
    EXPECT_EQ(channel1, c.channel1);
    EXPECT_EQ(triggers, c.triggers);
    EXPECT_EQ(series.wraps(), c.wraps);
    EXPECT_EQ(series.resets(), c.resets);
}

constexpr ScalerMode kReset = ScalerMode::Resetting;
constexpr ScalerMode kRun = ScalerMode::Running;
constexpr ScalerMode kUnsaid = ScalerMode::Unknown;
constexpr std::int64_t U = kUnknown;

const SeriesCase kCases[] = {
    {"ResettingCountsAreTheIntervals",
     {{kReset, 6000, 50}, {kReset, 6100, 52}, {kReset, 5900, 49}},
     {U, 6100, 5900},
     {U, 52, 49}},
    {"RunningTotalsGiveTheirDifferences",
     {{kRun, 6000, 50}, {kRun, 12100, 102}, {kRun, 18000, 151}},
     {U, 6100, 5900},
     {U, 52, 49}},
    // The counts were reset at the last resetting record, and run on from there.
    {"SwitchToRunningCountsFromTheLastReset",
     {{kReset, 6000, 50}, {kReset, 6100, 52}, {kRun, 6050, 51}, {kRun, 12000, 100}},
     {U, 6100, 6050, 5950},
     {U, 52, 51, 49}},
    // The first resetting record still holds the running total; it resets after it.
    {"SwitchToResettingTakesTheLastRiseThenCountsAfresh",
     {{kRun, 6000, 50}, {kRun, 12000, 100}, {kReset, 18100, 152}, {kReset, 6000, 50}},
     {U, 6000, 6100, 6000},
     {U, 50, 52, 50}},
    {"WrapAt32BitsIsUnwrapped",
     {{kRun, 4294951200u, 50},
      {kRun, 4294957200u, 100},
      {kRun, 4294963200u, 150},
      {kRun, 1904, 200}},
     {U, 6000, 6000, 6000},
     {U, 50, 50, 50},
     1},
    {"WrapFromTheUpperHalfWithoutARateBefore",
     {{kRun, 4294963200u, 50}, {kRun, 1904, 100}},
     {U, 6000},
     {U, 50},
     1},
    // Far from a wrap at the rate before: the counts were reset, and start afresh.
    {"DropWithoutAWrapIsAReset",
     {{kRun, 2415913104u, 50}, {kRun, 2415919104u, 100}, {kRun, 5000, 40}, {kRun, 11000, 90}},
     {U, 6000, U, 6000},
     {U, 50, U, 50},
     0,
     1},
    {"LostScalerLineLosesTheRunningBase",
     {{kRun, 6000, 50}, {kRun, kNoScalers, 0}, {kRun, 18000, 150}, {kRun, 24000, 200}},
     {U, U, U, 6000},
     {U, U, U, 50}},
    {"LostScalerLineKeepsResettingCounts",
     {{kReset, 6000, 50}, {kReset, kNoScalers, 0}, {kReset, 6010, 51}},
     {U, U, 6010},
     {U, U, 51}},
    // Without command or reply the counts tell the mode.
    {"UnnamedModeRunningByTheCounts",
     {{kUnsaid, 6000, 50}, {kUnsaid, 12000, 100}, {kUnsaid, 18050, 149}, {kUnsaid, 24000, 201}},
     {U, 6000, 6050, 5950},
     {U, 50, 49, 52}},
    {"UnnamedModeResettingByTheCounts",
     {{kUnsaid, 6000, 50}, {kUnsaid, 5900, 52}, {kUnsaid, 6100, 48}, {kUnsaid, 5950, 51}},
     {U, 5900, 6100, 5950},
     {U, 52, 48, 51}},
    {"UnnamedModeSwitchesMidway",
     {{kUnsaid, 6000, 50},
      {kUnsaid, 5900, 52},
      {kUnsaid, 6100, 48},
      {kUnsaid, 5950, 51},
      {kUnsaid, 6050, 49},
      {kUnsaid, 5980, 50},
      {kUnsaid, 5960, 49},
      {kUnsaid, 11990, 100},
      {kUnsaid, 18010, 150},
      {kUnsaid, 24000, 199},
      {kUnsaid, 30050, 250},
      {kUnsaid, 36000, 300}},
     {U, 5900, 6100, 5950, 6050, 5980, 5960, 6030, 6020, 5990, 6050, 5950},
     {U, 52, 48, 51, 49, 50, 49, 51, 50, 49, 51, 50}},
    // Resetting counts that all rose twice in a row by chance near the end stay resetting.
    {"UnnamedResettingWithChanceRisesAtTheEnd",
     {{kUnsaid, 6000, 50},
      {kUnsaid, 5900, 52},
      {kUnsaid, 6100, 48},
      {kUnsaid, 5950, 51},
      {kUnsaid, 6050, 49},
      {kUnsaid, 5980, 50},
      {kUnsaid, 6020, 51},
      {kUnsaid, 6040, 53},
      {kUnsaid, 5990, 50},
      {kUnsaid, 6010, 52}},
     {U, 5900, 6100, 5950, 6050, 5980, 6020, 6040, 5990, 6010},
     {U, 52, 48, 51, 49, 50, 51, 53, 50, 52}},
    // An unnamed stretch before the log names the mode is judged on its own.
    {"UnnamedStretchThenNamed",
     {{kUnsaid, 6000, 50}, {kUnsaid, 12000, 100}, {kUnsaid, 18000, 150}, {kReset, 6000, 50}},
     {U, 6000, 6000, U},
     {U, 50, 50, U},
     0,
     1},
};

INSTANTIATE_TEST_SUITE_P(Series, ScalerCounts, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
