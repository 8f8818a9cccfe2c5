/*
 * Drives the event decoder over small logs, one record line per step, through MemoryPass, and
 * checks the AnalysisState it leaves behind. The logs are built from gate lines, data lines and
 * headers. The checks cover when an event opens, when it is copied into LastEvent and when it
 * counts as completed; how first and continuation lines are judged valid; how 32-bit clock wraps
 * and tick offsets become times; and how line ends split records. Since completion lags the line
 * that closes an event, several tests step by hand and check state between steps. The last tests
 * call OpenEvent, ExtendEvent, BeginPass and StepRecords directly and compare them with a full
 * run.
 */
#include <gtest/gtest.h>

#include "engine/Decoders.h"
#include "support/Logs.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::DataLine;
using test::Gate;
using test::Log;
using test::MemoryPass;

// Clock values past a wrap of the 32-bit counter are expected as this plus the wrapped count, e.g.
// 0x00000002 after 0xFFFFFFF0 is k2To32 + 2.
constexpr std::int64_t k2To32 = std::int64_t{1} << 32;

const std::string kOpen3 = "BC 00 3D 00 00 00 3F 00";    // channels 1, 2, 4 rising
const std::string kCh3Rise = "00 00 00 00 25 00 00 00";  // continuation: ch 3 rising, TMC 5
const std::string kCh1Rise = "27 00 00 00 00 00 00 00";  // continuation: ch 1 rising, TMC 7

TEST(Stepper, OneEventThenHeaderLineCompletesOnTheLastStep) {
    MemoryPass pass(Log({DataLine("00001000", kOpen3, "00000800", "120000.900", "010120"), "header",
                         "last header"}));
    // The first step reads the data line: the event opens and the begin date and time come from
    // it, but the pass still awaits the first event.
    pass.step();
    EXPECT_TRUE(pass.state.IsNewEvent);
    EXPECT_EQ(pass.state.CurrentEvent.Seconds, 0);
    EXPECT_EQ(pass.state.BeginDate, "010120");
    EXPECT_EQ(pass.state.BeginTime, "120000.900");
    EXPECT_TRUE(pass.state.AwaitingFirstEvent);
    pass.step();
    EXPECT_FALSE(pass.state.AwaitingFirstEvent);
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 0);
    // Only the step that finds the end of input completes the open event. NanoSeconds is (0x1000 -
    // 0x800) ticks times 40, i.e. 2048 * 40 = 81920.
    pass.step();
    EXPECT_TRUE(pass.state.EndOfInput);
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 1);
    EXPECT_EQ(pass.state.Counters.CoincidenceCount[3], 1);
    EXPECT_EQ(pass.state.CurrentEvent.NanoSeconds, 0x800 * 40);
}

TEST(Stepper, EventIsCopiedWhenItsSuccessorOpensAndCompletedOneStepLater) {
    MemoryPass pass(Log({DataLine("00001000", kOpen3),
                         DataLine("00002000", kOpen3, "00000000", "120001.000"), "header"}));
    pass.step();
    // The second data line opens a new event, so the first is copied into LastEvent, yet nothing
    // is completed until the following step.
    pass.step();
    EXPECT_EQ(pass.state.LastEvent.EventClock, 0x1000);
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 0);
    pass.step();
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 2);  // one lagging, one at the end
    EXPECT_EQ(pass.state.LastEvent.Seconds, 1);
}

// The only first line carries status 'V' and counts as invalid, so the continuation after it has
// no event to join. No begin date is taken from the invalid line.
TEST(Stepper, NoValidFirstLineCompletesNothing) {
    MemoryPass pass(
        Log({"header", DataLine("00001000", kOpen3, "00000000", "120000.000", "010120", 'V'),
             DataLine("00001001", kCh3Rise)}));
    pass.runToEnd();
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 0);
    EXPECT_EQ(pass.state.Counters.InvalidEvents, 1);
    EXPECT_EQ(pass.state.BeginDate, "");
}

TEST(Stepper, LastLineIsProcessedAfterTheEventWasClosed) {
    // The last line adds channel 3 (new) and a repeat of channel 1: neither is in
    // the completed event, but the repeat still counts as a multiple trigger.
    const std::string bothEdges = "27 00 00 00 25 00 00 00";
    // Gate(1000) is wide enough that the line one tick later falls inside the event window.
    MemoryPass pass(
        Log({Gate(1000), DataLine("00001000", kOpen3), DataLine("00001001", bothEdges)}));
    pass.runToEnd();
    const RunCounters& c = pass.state.Counters;
    EXPECT_EQ(c.EventsCompleted, 1);
    EXPECT_FALSE(pass.state.LastEvent.ChTrig[3]);
    EXPECT_EQ(c.MultipleTriggers, 1);
    EXPECT_EQ(c.TriggersTotal, 3 + 1);
    EXPECT_EQ(c.CoincidenceCount[3], 1);
}

// Both first lines are valid, but input ends right after the second, so only the first event is
// completed and it stays in LastEvent.
TEST(Stepper, ValidFirstLineAtTheEndIsCountedButNeverCompleted) {
    MemoryPass pass(Log({DataLine("00001000", kOpen3), DataLine("00009000", kOpen3)}));
    pass.runToEnd();
    EXPECT_EQ(pass.state.Counters.ValidEvents, 2);
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 1);
    EXPECT_EQ(pass.state.LastEvent.EventClock, 0x1000);
}

// Three first lines are read: one valid, one with status 'V' and one with a zero clock. Only the
// last two are invalid, and the zero clock also counts as NoFPGAClock. InvalidGPSStatus is 2
// because the 'V' continuation is counted too.
TEST(Stepper, InvalidFirstLinesAreCountedAndLeaveTheEventOpen) {
    MemoryPass pass(
        Log({Gate(1000), DataLine("00001000", kOpen3),
             DataLine("00001001", kOpen3, "00000000", "120000.000", "010120", 'V'),
             DataLine("00000000", kOpen3),
             DataLine("00001002", kCh3Rise, "00000000", "120000.000", "010120", 'V'), "end"}));
    pass.runToEnd();
    const RunCounters& c = pass.state.Counters;
    EXPECT_EQ(c.EventsTotal, 3);
    EXPECT_EQ(c.InvalidEvents, 2);
    EXPECT_EQ(c.ValidEvents, 1);
    EXPECT_EQ(c.InvalidGPSStatus, 2);
    EXPECT_EQ(c.NoFPGAClock, 1);
    EXPECT_EQ(c.EventsCompleted, 1);
    EXPECT_TRUE(pass.state.LastEvent.ChTrig[3]);  // the bad-GPS continuation still joined
    // The continuation is two ticks after the event's clock 0x1000, not after the invalid line at
    // 0x1001: 2 * 32 + 5.
    EXPECT_EQ(pass.state.LastEvent.ChRisingTime[3], 2 * 32 + 5);
}

struct GateCase {
    int gate;
    int ticksAfter;
    bool belongs;
};

// A line belongs when its tick offset times 40 ns is strictly below the gate. For gate 100, 2
// ticks (80) belong but 3 (120) do not; for gate 120, 3 ticks (120) do not; for 32767, 819 ticks
// (32760) belong and 820 (32800) do not. A gate of 0 admits no line, not even one at the same
// clock.
class GateBoundary : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateBoundary, StrictSinglePrecisionTest) {
    const GateCase g = GetParam();
    char clock[9];
    // The continuation's clock is written as eight uppercase hex digits, the same form as the
    // first line's clock.
    std::snprintf(clock, sizeof clock, "%08X", 0x1000 + g.ticksAfter);
    MemoryPass pass(Log({Gate(g.gate), DataLine("00001000", kOpen3), DataLine(clock, kCh3Rise)}));
    pass.runToEnd();
    EXPECT_EQ(pass.state.BelongsToEvent, g.belongs);
}

INSTANTIATE_TEST_SUITE_P(Windows, GateBoundary,
                         ::testing::Values(GateCase{100, 0, true}, GateCase{100, 1, true},
                                           GateCase{100, 2, true}, GateCase{100, 3, false},
                                           GateCase{120, 2, true}, GateCase{120, 3, false},
                                           GateCase{0, 0, false}, GateCase{0, 1, false},
                                           GateCase{32767, 819, true}, GateCase{32767, 820, false}),
                         [](const auto& info) {
                             return "Gate" + std::to_string(info.param.gate) + "nsLine" +
                                    std::to_string(info.param.ticksAfter) + "TicksOn";
                         });

// Three steps read the gate, the first line just below the wrap and the continuation just after
// it.
TEST(Stepper, CounterWrapWithinAnEvent) {
    MemoryPass pass(Log({Gate(1000), DataLine("FFFFFFF0", kOpen3, "FFFF0000"),
                         DataLine("00000002", kCh3Rise), "end"}));
    pass.step();
    pass.step();
    pass.step();
    // The offset is 2^32 + 2 - 0xFFFFFFF0 = 18 ticks, so the rising time is 18 * 32 + 5 = 581.
    EXPECT_EQ(pass.state.LineClock, k2To32 + 2);
    EXPECT_EQ(pass.state.LineClockOffset, 18);
    EXPECT_EQ(pass.state.CurrentEvent.ChRisingTime[3], 576 + 5);
    pass.step();
    EXPECT_EQ(pass.state.LastEvent.ChRisingTime[3], 581);
}

TEST(Stepper, CounterWrapBetweenPpsAndEvent) {
    // The 1PPS count 0xFFFFFF00 lies before the wrap and the event clock 0x100 after it.
    MemoryPass pass(Log({Gate(1000), DataLine("00000100", kOpen3, "FFFFFF00"),
                         DataLine("00000101", kCh3Rise), "end"}));
    pass.runToEnd();
    EXPECT_EQ(pass.state.LastEvent.EventClock, k2To32 + 256);
    // The event clock 2^32 + 256 minus 0xFFFFFF00 gives 512 ticks, and 512 * 40 = 20480 ns.
    EXPECT_EQ(pass.state.LastEvent.NanoSeconds, 20480);
    EXPECT_EQ(pass.state.LastEvent.ChRisingTime[3], 32 + 5);
}

TEST(Stepper, NanoSecondsBeyondThirtyTwoBitsStayExact) {
    // Three seconds after the last 1PPS count: more than 2^31 ns.
    MemoryPass pass(Log({DataLine("05000000", kOpen3, "00000000"), "end"}));
    pass.runToEnd();
    // 0x05000000 ticks times 40 is 3355443200 ns, more than a 32-bit signed value holds.
    EXPECT_EQ(pass.state.LastEvent.NanoSeconds, std::int64_t{0x05000000} * 40);
}

TEST(Stepper, TimeOverThresholdOnFirstAndContinuationLines) {
    // Channel 1: rising TMC 20, falling TMC 5 on the first line; channel 2: the
    // same edges on a continuation line; channel 4: rising 5, falling 20.
    const std::string first = "B4 25 00 00 00 00 25 34";
    const std::string cont = "00 00 34 25 00 00 00 00";
    MemoryPass pass(
        Log({Gate(1000), DataLine("00001000", first), DataLine("00001000", cont), "x"}));
    // After the first data line, ChTOT is falling minus rising: channel 1 gives 5 - 20 = -15 and
    // channel 4 gives 20 - 5 = 15.
    pass.step();
    pass.step();
    EXPECT_EQ(pass.state.CurrentEvent.ChTOT[1], -15);
    EXPECT_EQ(pass.state.CurrentEvent.ChTOT[4], 15);
    pass.runToEnd();
    // A continuation line recomputes every channel: channel 1 now reads 0 too.
    const EventRecord& e = pass.state.LastEvent;
    EXPECT_EQ(e.ChTOT[1], 0);
    EXPECT_EQ(e.ChTOT[2], 0);
    EXPECT_EQ(e.ChTOT[4], 15);
    // FallingBefore counts channels 1 and 2, whose falling time came before the rising time.
    EXPECT_EQ(pass.state.Counters.FallingBefore, 2);
    EXPECT_EQ(pass.state.Counters.NormalTriggers, 1);
}

TEST(Stepper, RepeatedRisingEdgeReplacesTheTimeAndCounts) {
    // The header between the two data lines does not close the event, so the later line still
    // extends it.
    MemoryPass pass(Log({Gate(1000), DataLine("00001000", kOpen3), "a header between",
                         DataLine("00001003", kCh1Rise), "x"}));
    pass.runToEnd();
    // The repeat line is 3 ticks on, with TMC 7: 3 * 32 + 7. TriggersTotal is the three openers
    // plus this repeat.
    EXPECT_EQ(pass.state.LastEvent.ChRisingTime[1], 3 * 32 + 7);
    EXPECT_EQ(pass.state.Counters.MultipleTriggers, 1);
    EXPECT_EQ(pass.state.Counters.ChTriggerCount[1], 2);
    EXPECT_EQ(pass.state.Counters.TriggersTotal, 4);
}

TEST(Stepper, EmptyInputCountsNothing) {
    // A single step on empty input reaches the end and counts no records or headers.
    MemoryPass pass("");
    pass.step();
    EXPECT_TRUE(pass.state.EndOfInput);
    EXPECT_EQ(pass.state.RecordsRead, 0);
    EXPECT_EQ(pass.state.Counters.HeaderLines, 0);
    EXPECT_EQ(pass.state.Counters.EventsCompleted, 0);
}

// None of these lines are data, so each record read is also counted as a header line.
struct LineEndCase {
    const char* name;
    std::string bytes;
    std::int64_t records;
};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, EachEndsARecordLine) {
    MemoryPass pass(GetParam().bytes);
    pass.runToEnd();
    EXPECT_EQ(pass.state.RecordsRead, GetParam().records);
    EXPECT_EQ(pass.state.Counters.HeaderLines, GetParam().records);
}

// CR LF counts as one line end, but LF then CR counts as two. A last line without an end still
// counts as a record.
INSTANTIATE_TEST_SUITE_P(Bytes, LineEnds,
                         ::testing::Values(LineEndCase{"CrLf", "a\r\nb\r\n", 2},
                                           LineEndCase{"Lf", "a\nb\n", 2},
                                           LineEndCase{"Cr", "a\rb\r", 2},
                                           LineEndCase{"MixedAndLastUnended", "a\r\nb\nc\rd", 4},
                                           LineEndCase{"OneUnendedLine", "a", 1},
                                           LineEndCase{"CrLfAlone", "\r\n", 1},
                                           LineEndCase{"LfThenCr", "\n\r", 2},
                                           LineEndCase{"EmptyLineAfterCrLf", "a\r\n\r\n", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stepper, EveryPassGivesTheSameResultWhateverRanBefore) {
    // This log ends on a valid first line, which once leaked into the next pass.
    const std::string log = Log({Gate(1000), DataLine("00001000", kOpen3, "00000000", "120000.000"),
                                 DataLine("00001001", kCh3Rise),
                                 DataLine("00009000", kOpen3, "00000000", "120005.000")});
    MemoryPass pass(log);
    pass.runToEnd();
    const RunCounters first = pass.state.Counters;
    const EventRecord last = pass.state.LastEvent;
    const std::string begin = pass.state.BeginTime;
    // BeginPass rewinds onto the same log. The second run must reproduce the counters, the last
    // event and the begin time of the first.
    BeginPass(pass.state);
    pass.runToEnd();
    EXPECT_EQ(pass.state.Counters, first);
    EXPECT_EQ(pass.state.LastEvent, last);
    EXPECT_EQ(pass.state.BeginTime, begin);
}

TEST(Stepper, OpenAndExtendReadColumnsPastAShortLineAsSpaces) {
    AnalysisState state;
    // OpenEvent and ExtendEvent work on a state that ResetAnalysis has cleared, with LineClock and
    // CurrentLine already set.
    ResetAnalysis(state);
    state.LineClock = 0x1000;
    // Channel 1: rising edge "BC" (bit 4 of B, low digit C: 16 + 12 counts) and the
    // falling word "3 ", whose missing low digit reads as 0: 16 counts.
    state.CurrentLine = "00001000 BC 3";
    OpenEvent(state);
    const EventRecord& event = state.CurrentEvent;
    EXPECT_TRUE(event.ChRisingSeen[1]);
    EXPECT_EQ(event.ChRisingTime[1], 28);
    EXPECT_TRUE(event.ChFallingSeen[1]);
    EXPECT_EQ(event.ChFallingTime[1], 16);
    // 16 - 28 = -12: the falling time is earlier than the rising time.
    EXPECT_EQ(event.ChTOT[1], 16 - 28);
    for (int n = 2; n <= 4; ++n)
        EXPECT_FALSE(event.ChTrig[n]) << n;

    // Channel 2: the rising word "2 " two ticks on, whose digit 2 holds the edge
    // flag but not bit 4 of the time: 2 * 32 counts.
    state.LineClock = 0x1002;
    state.CurrentLine = "00001002 00 00 2";
    ExtendEvent(state);
    EXPECT_EQ(event.ChRisingTime[2], 2 * 32);
    EXPECT_EQ(event.ChTOT[1], 0);  // the edges of channel 1 are out of order
    EXPECT_TRUE(event.ChTrig[2]);
    EXPECT_FALSE(event.ChTrig[3]);
}

TEST(Stepper, StepRecordsStepsAsStepRecordDoesAndStopsAtTheEnd) {
    const std::string log =
        Log({Gate(1000), DataLine("00001000", kOpen3), DataLine("00001001", kCh3Rise), "junk",
             DataLine("00009000", kOpen3, "00000000", "120005.000"), DataLine("00009003", kCh1Rise),
             DataLine("0000F000")});
    MemoryPass one(log);
    one.runToEnd();
    MemoryPass runs(log);
    // StepRecords returns how many records it stepped, at most the count asked. The seven lines
    // give 3, 3, 1 and then 0 once input has ended.
    EXPECT_EQ(StepRecords(runs.state, 3), 3);
    EXPECT_EQ(runs.state.RecordsRead, 3);
    EXPECT_EQ(StepRecords(runs.state, 3), 3);
    EXPECT_EQ(StepRecords(runs.state, 3), 1);  // seven lines in all
    EXPECT_TRUE(runs.state.EndOfInput);
    EXPECT_EQ(StepRecords(runs.state, 3), 0);
    // Stepping in batches must leave the same counters, last event and current line as the single
    // run above.
    EXPECT_EQ(runs.state.Counters, one.state.Counters);
    EXPECT_EQ(runs.state.LastEvent, one.state.LastEvent);
    EXPECT_EQ(runs.state.CurrentLine, one.state.CurrentLine);
}

}  // namespace
}  // namespace velk
