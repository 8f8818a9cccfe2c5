#include <gtest/gtest.h>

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
};

PassResult RunPass(const std::string& log, CorrectionOptions corrections = {}) {
    test::MemoryPass pass(log);
    EventRecorder recorder;
    pass.state.Output = &recorder;
    pass.state.Corrections = corrections;
    BeginPass(pass.state);
    pass.runToEnd();
    return {recorder.events, pass.state.Counters, pass.state.Setup, pass.state.Quality};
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
