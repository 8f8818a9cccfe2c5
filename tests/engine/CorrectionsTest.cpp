#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "support/BoardLog.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::BoardEvent;
using test::BoardLog;

// Every event completed in a pass, as the output writers receive it.
class EventRecorder : public EventOutput {
  public:
    void WriteEventLine(AnalysisState&) override {}
    void WriteLifetimeLines(AnalysisState&) override {}
    void EventCompleted(const AnalysisState& state) override { events.push_back(state.LastEvent); }
    std::vector<EventRecord> events;
};

struct PassResult {
    std::vector<EventRecord> events;
    RunCounters counters;
    DaqSetup setup;
    QualityCounters quality;
    PassTotals totals;
};

PassResult RunPass(const std::string& log, CorrectionOptions corrections = {}) {
    test::MemoryPass pass(log);
    EventRecorder recorder;
    pass.state.Output = &recorder;
    pass.state.Corrections = corrections;
    BeginPass(pass.state);
    pass.runToEnd();
    return {recorder.events, pass.state.Counters, pass.state.Setup, pass.state.Quality, pass.state};
}

TEST(Corrections, DefaultGateActsAsAGateLineAtTheStart) {
    BoardLog log;
    log.line("V1");
    log.events(0, 6);
    const PassResult byDefault = RunPass(log.text(), {.DefaultGateNs = 640});
    const PassResult byLog = RunPass("Gate Width     : 640\r\n" + log.text());
    EXPECT_EQ(byDefault.events, byLog.events);
    RunCounters counters = byDefault.counters;
    counters.HeaderLines += 1;
    EXPECT_EQ(counters, byLog.counters);
    EXPECT_EQ(byDefault.setup.GateWindow, 640);
    EXPECT_EQ(byDefault.setup.PostTrigWindow, byLog.setup.PostTrigWindow);
    EXPECT_EQ(byDefault.quality.DefaultGateLines, 6);
    // Without it, every continuation line is lost.
    const PassResult without = RunPass(log.text());
    EXPECT_NE(without.events, byLog.events);
    EXPECT_EQ(without.quality.NoGate.Count, 6);
}

TEST(Corrections, DefaultGateGivesWayToTheLogsGate) {
    const CorrectionOptions gate640{.DefaultGateNs = 640};
    const PassResult preTrig = RunPass("PipeDly,PreTrig: 160\r\n", gate640);
    EXPECT_EQ(preTrig.setup.GateWindow, 640);
    EXPECT_EQ(preTrig.setup.PostTrigWindow, 480);
    const PassResult gateLine =
        RunPass("PipeDly,PreTrig: 160\r\nGate Width     : 400\r\n", gate640);
    EXPECT_EQ(gateLine.setup.GateWindow, 400);
    EXPECT_EQ(gateLine.setup.PostTrigWindow, 240);
    EXPECT_EQ(RunPass("DC C0=3F C1=71 C2=0A C3=00\r\n", gate640).setup.GateWindow, 100);
    // A log that sets its gate gives the same events whatever the default.
    BoardLog log;
    log.line("Gate Width     : 80");
    log.events(0, 4);
    EXPECT_EQ(RunPass(log.text(), gate640).events, RunPass(log.text()).events);
}

TEST(Corrections, AcceptUnlockedGpsKeepsTheEventsOfANeverLockedLog) {
    BoardLog log;
    log.line("Gate Width     : 640");
    for (int s = 0; s < 5; ++s)
        log.event({.second = s, .ms = 300, .gps = 'V', .date = "000000"});
    log.event({.second = 5, .ms = 300, .gps = 'X', .date = "000000"});  // not a status
    log.line("end");
    const PassResult plain = RunPass(log.text());
    EXPECT_EQ(plain.counters.ValidEvents, 0);
    EXPECT_TRUE(plain.events.empty());

    const PassResult accepted = RunPass(log.text(), {.AcceptUnlockedGps = true});
    EXPECT_EQ(accepted.counters.ValidEvents, 5);
    EXPECT_EQ(accepted.counters.InvalidEvents, 1);
    EXPECT_EQ(accepted.counters.InvalidGPSStatus, 2);
    EXPECT_EQ(accepted.counters.CoincidenceCount[2], 5);
    EXPECT_EQ(accepted.quality.UnlockedAccepted, 10);
    ASSERT_EQ(accepted.events.size(), 5u);
    for (std::size_t i = 0; i < accepted.events.size(); ++i) {
        const EventRecord& event = accepted.events[i];
        EXPECT_EQ(event.Seconds, static_cast<std::int64_t>(i));
        EXPECT_GT(event.ChTOT[1], 0);  // widths come from the continuation lines
        EXPECT_GT(event.ChTOT[2], 0);
    }
}

// A run across midnight at a month end with every kind of time glitch that the
// log allows telling: the 1PPS count changing before the time string (once for
// two events in a row), the date rolling over before the time, and the time before
// the date.
BoardLog GlitchedRun() {
    BoardLog log(8066, 86400 - 4);  // 31 January 2022, 23:59:56
    log.line("Gate Width     : 640");
    log.event({.second = 0, .ms = 100});
    log.event({.second = 0, .ms = 950});
    log.event({.second = 1, .ms = 20, .timeLag = 1});
    log.event({.second = 1, .ms = 40, .timeLag = 1});
    log.event({.second = 1, .ms = 990});
    log.event({.second = 2, .ms = 10, .timeLag = 1});
    log.event({.second = 3, .ms = 300, .dateShift = 1});  // 23:59:59 dated 1 February
    log.event({.second = 3, .ms = 800, .dateShift = 1});
    log.event({.second = 4, .ms = 300});
    log.event({.second = 5, .ms = 300});
    log.event({.second = 6, .ms = 300});
    log.event({.second = 8, .ms = 900});
    log.event({.second = 9, .ms = 5, .timeLag = 1});
    return log;
}

double EventTime(const EventRecord& event) {
    return static_cast<double>(event.Seconds) + static_cast<double>(event.NanoSeconds) * 1e-9;
}

int BackSteps(const std::vector<EventRecord>& events) {
    int steps = 0;
    for (std::size_t i = 1; i < events.size(); ++i)
        steps += EventTime(events[i]) < EventTime(events[i - 1]) - 0.5;
    return steps;
}

TEST(Corrections, FixTimeSetsEveryGlitchedTimeRight) {
    const BoardLog log = GlitchedRun();
    const PassResult plain = RunPass(log.text());
    ASSERT_EQ(plain.events.size(), log.eventSeconds().size());
    EXPECT_GT(BackSteps(plain.events), 0);

    const PassResult fixed = RunPass(log.text(), {.FixTime = true});
    ASSERT_EQ(fixed.events.size(), log.eventSeconds().size());
    EXPECT_EQ(BackSteps(fixed.events), 0);
    for (std::size_t i = 0; i < fixed.events.size(); ++i)
        EXPECT_EQ(fixed.events[i].Seconds, log.eventSeconds()[i]) << "event " << i;
    EXPECT_EQ(fixed.quality.TimesFixed, 6);
    EXPECT_EQ(fixed.quality.BackwardsAfterFix, 0);
    // Nothing else of the events changes.
    for (std::size_t i = 0; i < fixed.events.size(); ++i) {
        EventRecord event = fixed.events[i];
        event.Seconds = plain.events[i].Seconds;
        EXPECT_EQ(event, plain.events[i]) << "event " << i;
    }
}

// ---- Events without a GPS fix, timed by the board's counter ------------------

// A data line as a board whose GPS never locked writes it: status V, timing status 8
// (no 1PPS), a 1PPS count frozen at 2, time and date all zeros.
std::string NeverLockedLine(std::int64_t clock, const char* edges) {
    char text[96];
    std::snprintf(text, sizeof text, "%08llX %s 00000002 000000.000 000000 V 00 8 +0000\r\n",
                  static_cast<unsigned long long>(clock & 0xFFFFFFFF), edges);
    return text;
}

double RunTime(const EventRecord& event) {
    return static_cast<double>(event.Seconds) + static_cast<double>(event.NanoSeconds) * 1e-9;
}

TEST(Corrections, AcceptUnlockedGpsTimesANeverLockedRunByTheCounter) {
    // Events at these run times (s); the counter wraps after 171.8 s, twice here.
    const std::vector<double> times{0.0, 0.25, 3.5, 120.0, 200.125, 371.0, 371.5};
    const std::int64_t start = 0xF0000000;
    std::string log = "Gate Width     : 640\r\n";
    for (double t : times) {
        const std::int64_t clock = start + static_cast<std::int64_t>(t * 25e6);
        log += NeverLockedLine(clock, "A1 00 21 00 00 00 00 00");
        log += NeverLockedLine(clock + 1, "00 25 00 26 00 00 00 00");
    }
    log += "end\r\n";  // the pass ends on the line before the last
    const PassResult plain = RunPass(log);
    EXPECT_EQ(plain.counters.ValidEvents, 0);

    const PassResult accepted = RunPass(log, {.AcceptUnlockedGps = true});
    ASSERT_EQ(accepted.events.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_DOUBLE_EQ(RunTime(accepted.events[i]), times[i]) << "event " << i;
        EXPECT_GT(accepted.events[i].ChTOT[2], 0) << "event " << i;
    }
    EXPECT_EQ(accepted.quality.UnlockedAccepted, 2 * static_cast<std::int64_t>(times.size()));
    // Their timing status says nothing more than that there is no fix.
    EXPECT_EQ(accepted.quality.TimingStatus.Count, 0);
    EXPECT_EQ(accepted.quality.MissedPps.Count, 0);
    EXPECT_EQ(accepted.counters.NoGPSUpdate, 0);

    // A timing status that says more than a missing 1PPS keeps its line invalid.
    BoardLog faulty;
    faulty.line("Gate Width     : 640");
    for (int s = 0; s < 3; ++s)
        faulty.event({.second = s, .ms = 300, .gps = 'V', .timing = '9', .date = "000000"});
    const PassResult refused = RunPass(faulty.text(), {.AcceptUnlockedGps = true});
    EXPECT_EQ(refused.counters.ValidEvents, 0);
    EXPECT_EQ(refused.quality.UnlockedAccepted, 0);
    EXPECT_EQ(refused.quality.TimingStatus.Count, 6);
}

// Events of one run, with or without a fix, and where each truly lies.
struct MixedRun {
    BoardLog log;
    std::vector<double> truth;  // s from the run's first second
    void add(const BoardEvent& e) {
        log.event(e);
        truth.push_back(static_cast<double>(e.second) + e.ms / 1000.0);
    }
};

// Every event's run time, shifted so that the first one's is the truth's.
void ExpectTruth(const std::vector<EventRecord>& events, const std::vector<double>& truth,
                 double tolerance) {
    ASSERT_EQ(events.size(), truth.size());
    const double offset = RunTime(events[0]) - truth[0];
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_NEAR(RunTime(events[i]) - offset, truth[i], tolerance) << "event " << i;
}

TEST(Corrections, AStretchWithoutAFixCountsOnFromTheEventBeforeIt) {
    MixedRun run{BoardLog(8066, 86400 - 3), {}};  // 31 January 2022, 23:59:57
    run.log.line("Gate Width     : 640");
    for (int s = 0; s < 2; ++s)
        run.add({.second = s, .ms = 200});
    // No fix across midnight: the receiver's time and date tell nothing.
    for (int s = 2; s < 7; ++s)
        run.add({.second = s, .ms = 450 + 10 * s, .gps = 'V', .date = "000000"});
    for (int s = 7; s < 9; ++s)
        run.add({.second = s, .ms = 100});
    const PassResult accepted = RunPass(run.log.text(), {.AcceptUnlockedGps = true});
    ExpectTruth(accepted.events, run.truth, 1e-9);
}

// A run that begins without a fix is timed from its first event; where the GPS
// locks, GPS times go on from where the counter has got to, with no step at the join,
// and the run's start is placed on UTC back from there by the counter.
TEST(Corrections, ARunThatLocksLaterKeepsOneTimeline) {
    MixedRun run;
    run.log.line("Gate Width     : 640");
    for (int s = 0; s < 4; ++s)
        run.add({.second = s, .ms = 700, .gps = 'V', .timing = '8', .date = "000000"});
    for (int s = 4; s < 8; ++s)
        run.add({.second = s, .ms = 300});
    const PassResult accepted = RunPass(run.log.text(), {.AcceptUnlockedGps = true});
    ASSERT_EQ(accepted.events.size(), run.truth.size());
    EXPECT_EQ(accepted.events[0].Seconds, 0);
    EXPECT_EQ(accepted.events[0].NanoSeconds, 0);
    ExpectTruth(accepted.events, run.truth, 1e-9);
    // 12:00:00 of the log's day (8109 days after 2000), where its run time 0 is 0.7 s later.
    ASSERT_TRUE(RunHasUtc(accepted.totals));
    constexpr std::int64_t kRunDay = 10957 + 8109;
    constexpr std::int64_t kNoonNs = (kRunDay * 86400 + 12 * 3600) * 1'000'000'000;
    for (std::size_t i = 0; i < run.truth.size(); ++i)
        EXPECT_EQ(UtcNsOf(accepted.totals, accepted.events[i]),
                  kNoonNs + std::llround(run.truth[i] * 1e9))
            << "event " << i;
}

// ---- The time fix by the 1PPS count -----------------------------------------

struct PpsFixCase {
    const char* name;
    std::vector<BoardEvent> events;
    std::int64_t fixed;  // events whose time is set right
};

std::ostream& operator<<(std::ostream& out, const PpsFixCase& c) {
    return out << c.name;
}

class FixTimeByThePpsCount : public ::testing::TestWithParam<PpsFixCase> {};

TEST_P(FixTimeByThePpsCount, GivesEveryEventItsTrueTime) {
    MixedRun run{BoardLog(8066, 86400 - 5), {}};  // 31 January 2022, 23:59:55
    run.log.line("Gate Width     : 640");
    for (const BoardEvent& e : GetParam().events)
        run.add(e);
    const PassResult fixed = RunPass(run.log.text(), {.FixTime = true});
    ExpectTruth(fixed.events, run.truth, 1e-9);
    for (const EventRecord& event : fixed.events)
        EXPECT_LT(event.NanoSeconds, 1'000'000'000);
    EXPECT_EQ(fixed.quality.TimesFixed, GetParam().fixed);
    EXPECT_EQ(fixed.quality.BackwardsAfterFix, 0);
}

INSTANTIATE_TEST_SUITE_P(Corrections, FixTimeByThePpsCount,
                         ::testing::Values(
                             // The 1PPS count moved on three seconds, the time string two.
                             PpsFixCase{"LagAfterAGap",
                                        {{.second = 0, .ms = 900},
                                         {.second = 3, .ms = 40, .timeLag = 1},
                                         {.second = 3, .ms = 500}},
                                        1},
                             PpsFixCase{"LagAfterAGapOfMinutes",
                                        {{.second = 0, .ms = 900},
                                         {.second = 250, .ms = 10, .timeLag = 1},
                                         {.second = 251, .ms = 500}},
                                        1},
                             // The time string moved on while the 1PPS count stayed.
                             PpsFixCase{"MissedPps",
                                        {{.second = 0, .ms = 300},
                                         {.second = 1, .ms = 200, .missedPps = true},
                                         {.second = 1, .ms = 600, .missedPps = true},
                                         {.second = 2, .ms = 100}},
                                        2},
                             PpsFixCase{"MissedPpsFirst",
                                        {{.second = 1, .ms = 200, .missedPps = true},
                                         {.second = 2, .ms = 100}},
                                        1},
                             // A real gap of a day, every date right: nothing to set right.
                             PpsFixCase{"RealDayGapAtMidnight",
                                        {{.second = 0, .ms = 300},
                                         {.second = 1, .ms = 300},
                                         {.second = 86400 + 3, .ms = 300},
                                         {.second = 86400 + 4, .ms = 300},
                                         {.second = 86400 + 6, .ms = 300}},
                                        0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the time string, the 1PPS count and the counter agree, an event keeps its
// time; only the events that a fault put off move.
struct KeptTimeCase {
    const char* name;
    std::vector<BoardEvent> events;
    std::vector<bool> right;  // the events whose time the log gives right
};

std::ostream& operator<<(std::ostream& out, const KeptTimeCase& c) {
    return out << c.name;
}

class FixTimeKeepsRightTimes : public ::testing::TestWithParam<KeptTimeCase> {};

TEST_P(FixTimeKeepsRightTimes, MovesOnlyTheEventsAFaultPutOff) {
    const KeptTimeCase& c = GetParam();
    MixedRun run{BoardLog(8066, 3600), {}};
    run.log.line("Gate Width     : 640");
    for (const BoardEvent& e : c.events)
        run.add(e);
    const PassResult plain = RunPass(run.log.text());
    const PassResult fixed = RunPass(run.log.text(), {.FixTime = true});
    ASSERT_EQ(fixed.events.size(), c.right.size());
    // Measured from the last event, which every case gives right.
    const std::size_t last = c.right.size() - 1;
    for (std::size_t i = 0; i < c.right.size(); ++i) {
        const double truth = run.truth[i] - run.truth[last];
        const double got = RunTime(fixed.events[i]) - RunTime(fixed.events[last]);
        const double read = RunTime(plain.events[i]) - RunTime(plain.events[last]);
        if (c.right[i])
            EXPECT_NEAR(got, truth, 1e-9) << "event " << i;
        else
            EXPECT_NEAR(got, read, 1e-9) << "event " << i << " has nothing to set it right by";
    }
}

// Sparse events, seconds apart, as a board writes them at a low rate.
INSTANTIATE_TEST_SUITE_P(
    Corrections, FixTimeKeepsRightTimes,
    ::testing::Values(
        // The first line is left from before the counter jumped: its 1PPS count is no
        // whole number of seconds from the others', which must not skew the clock.
        KeptTimeCase{"CounterJumpBeforeSparseEvents",
                     {{.second = 0, .ms = 517, .counterJump = -2'416'886'572},
                      {.second = 33, .ms = 710},
                      {.second = 55, .ms = 309},
                      {.second = 60, .ms = 517},
                      {.second = 86, .ms = 815},
                      {.second = 131, .ms = 20},
                      {.second = 140, .ms = 990}},
                     {true, true, true, true, true, true, true}},
        // A missed 1PPS where the count cannot be followed: only that event moves.
        KeptTimeCase{"MissedPpsAfterACounterJump",
                     {{.second = 0, .ms = 400, .counterJump = 123'456'789},
                      {.second = 9, .ms = 300, .missedPps = true},
                      {.second = 17, .ms = 600},
                      {.second = 31, .ms = 100},
                      {.second = 38, .ms = 800}},
                     {true, true, true, true, true}},
        // The first event's time string lags its count; nothing tells so, and the
        // events after it keep their own right times.
        KeptTimeCase{"LaggingFirstString",
                     {{.second = 4, .ms = 30, .timeLag = 1},
                      {.second = 12, .ms = 500},
                      {.second = 20, .ms = 250},
                      {.second = 27, .ms = 750}},
                     {false, true, true, true}},
        // Lags within a moment after the pulse are set right, each alone.
        KeptTimeCase{"LagsInTwoSeconds",
                     {{.second = 0, .ms = 500},
                      {.second = 6, .ms = 40, .timeLag = 1},
                      {.second = 6, .ms = 60, .timeLag = 1},
                      {.second = 6, .ms = 700},
                      {.second = 15, .ms = 20, .timeLag = 1},
                      {.second = 22, .ms = 300}},
                     {true, true, true, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first lines of a real capture at a low rate: the first line is left from before
// the counter jumped, the others follow one another by the counter.
TEST(Corrections, FixTimeKeepsTheTimesOfARealSparseStart) {
    const std::string log =
        test::ReadFile(std::filesystem::path(VELK_TEST_DATA) / "real" / "sparse-start.txt");
    const PassResult plain = RunPass(log, {.DefaultGateNs = 640});
    const PassResult fixed = RunPass(log, {.DefaultGateNs = 640, .FixTime = true});
    ASSERT_EQ(fixed.events.size(), 6u);
    EXPECT_EQ(fixed.events[2].Seconds, 55);
    EXPECT_EQ(fixed.quality.TimesFixed, 0);
    for (std::size_t i = 0; i < fixed.events.size(); ++i)
        EXPECT_EQ(RunTime(fixed.events[i]), RunTime(plain.events[i])) << "event " << i;
    // Every pair that the 1PPS counts join by whole seconds, under 100 s apart, is as
    // far apart as the counter says.
    constexpr double kHz = 25e6;
    for (std::size_t i = 1; i < fixed.events.size(); ++i) {
        const EventRecord& a = fixed.events[i - 1];
        const EventRecord& b = fixed.events[i];
        const double pps = static_cast<double>((b.PPSCount - a.PPSCount) & 0xFFFFFFFF) / kHz;
        if (std::fabs(pps - std::nearbyint(pps)) > 1e-3 || pps >= 100)
            continue;
        const double counter =
            static_cast<double>((b.EventClock - a.EventClock) & 0xFFFFFFFF) / kHz;
        EXPECT_NEAR(RunTime(b) - RunTime(a), counter, 0.010) << "events " << i << " and " << i + 1;
    }
}

// A 1PPS pulse that came between a trigger and its line gives the line a count newer
// than the trigger's; the event lies before that pulse, and the counter wrap between
// them is not one.
TEST(Corrections, ACountNewerThanTheTriggerTimesTheEventFromThePulseBefore) {
    // A counter that wraps 0.67 s into the run.
    constexpr std::int64_t kNearWrap = 0x80000000;
    for (const std::int64_t jump : {std::int64_t{0}, kNearWrap}) {
        SCOPED_TRACE(jump);
        MixedRun run;
        run.log.line("Gate Width     : 640");
        run.add({.second = 0, .ms = 300, .counterJump = jump});
        run.add({.second = 0, .ms = 900, .counterJump = jump, .ppsAhead = true});
        run.add({.second = 1, .ms = 30, .counterJump = jump});
        run.add({.second = 4, .ms = 999, .counterJump = jump, .ppsAhead = true});
        run.add({.second = 5, .ms = 500, .counterJump = jump});
        for (const bool fix : {false, true}) {
            const PassResult pass = RunPass(run.log.text(), {.FixTime = fix});
            ExpectTruth(pass.events, run.truth, 1e-9);
            EXPECT_EQ(pass.quality.PpsAhead.Count, 2);
            EXPECT_EQ(pass.quality.MissedPps.Count, 0);
            EXPECT_EQ(pass.quality.TimeBackwards.Count, 0);
        }
    }
}

TEST(Corrections, ARealDayGapAtMidnightIsNoDateRollover) {
    BoardLog log(8066, 86400 - 5);
    log.line("Gate Width     : 640");
    log.events(0, 3);
    log.events(86400 + 2, 86400 + 8);
    const PassResult plain = RunPass(log.text());
    EXPECT_EQ(plain.quality.DateRollover.Count, 0);
}

TEST(Corrections, LeaveACleanLogAsItIs) {
    const std::string log = test::ReadFile(test::GoldenDir() / "sample-crlf.txt");
    const PassResult plain = RunPass(log);
    const PassResult corrected =
        RunPass(log, {.DefaultGateNs = 640, .AcceptUnlockedGps = true, .FixTime = true});
    EXPECT_EQ(corrected.events, plain.events);
    EXPECT_EQ(corrected.counters, plain.counters);
    EXPECT_EQ(corrected.quality.TimesFixed, 0);
}

TEST(Corrections, ResetKeepsTheChoiceAndClearsWhatWasFound) {
    const BoardLog log = GlitchedRun();
    test::MemoryPass pass(log.text());
    const CorrectionOptions chosen{
        .DefaultGateNs = 320, .AcceptUnlockedGps = true, .FixTime = true};
    pass.state.Corrections = chosen;
    pass.runToEnd();
    ASSERT_GT(pass.state.Quality.TimeBackwards.Count, 0);
    ResetAnalysis(pass.state);
    EXPECT_EQ(pass.state.Corrections.DefaultGateNs, chosen.DefaultGateNs);
    EXPECT_TRUE(pass.state.Corrections.AcceptUnlockedGps);
    EXPECT_TRUE(pass.state.Corrections.FixTime);
    EXPECT_EQ(pass.state.Quality, QualityCounters{});
    EXPECT_EQ(pass.state.Setup.GateWindow, 320);
}

}  // namespace
}  // namespace velk
