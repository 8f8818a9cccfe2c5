#include <gtest/gtest.h>

#include <functional>

#include "batch/DataQuality.h"
#include "support/BoardLog.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::BoardEvent;
using test::BoardLog;

// Each remedy named apart from anything a sentence says of its own.
const RemedyWords kMarked{"<default-gate>", "<accept-unlocked-gps>", "<fix-time>", "<old-board>"};

const char* const kGate = " Gate Width     :   640 nS    Cmd DC  Reg C2=LowByte Reg C3=HighByte";

// The findings of a pass over `log`, made with the corrections given.
std::vector<QualityFinding> FindingsOf(const std::string& log, CorrectionOptions corrections = {}) {
    AnalysisState state;
    state.Corrections = corrections;
    RecordReader reader;
    reader.openBytes(log);
    state.Input = &reader;
    BeginPass(state);
    while (!state.EndOfInput)
        StepRecord(state);
    return DataQualityFindings(state);
}

// What a fixture log is expected to give: one finding, where it lies, and a few
// words its sentence must hold.
struct Expected {
    std::string code;
    std::int64_t count = 0;
    std::int64_t firstLine = 0;
    std::vector<std::string> mentions;
};

struct FaultCase {
    std::string name;
    std::function<std::string(Expected&)> build;  // writes the log, fills in what it expects
};

class FindingOnFixture : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FindingOnFixture, FiresOnceWithCountAndFirstLine) {
    Expected expected;
    const std::string log = GetParam().build(expected);
    const std::vector<QualityFinding> findings = FindingsOf(log);
    ASSERT_EQ(findings.size(), 1u) << (findings.empty() ? "none" : findings[0].code);
    const QualityFinding& f = findings[0];
    EXPECT_EQ(f.code, expected.code);
    EXPECT_EQ(f.count, expected.count);
    EXPECT_EQ(f.firstLine, expected.firstLine);
    for (const std::string& words : expected.mentions)
        EXPECT_NE(f.message(kMarked).find(words), std::string::npos)
            << words << " not in: " << f.message(kMarked);
}

std::string NoGate(Expected& e) {
    BoardLog log;
    log.line("V1");
    log.events(0, 4);
    e = {"no-gate", 4, 3, {"<default-gate>"}};
    return log.text();
}

std::string GpsLostForAWhile(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    const std::int64_t first = log.event({.second = 3, .ms = 300, .gps = 'V'});
    log.event({.second = 4, .ms = 300, .gps = 'V'});
    log.events(5, 7);
    e = {"gps-unlocked", 4, first, {"<accept-unlocked-gps>"}};
    return log.text();
}

std::string GpsNeverLocked(Expected& e) {
    BoardLog log;
    log.line(kGate);
    for (int s = 0; s < 5; ++s)
        log.event({.second = s, .ms = 300, .gps = 'V'});
    e = {"gps-unlocked", 10, 2, {"never locked", "<accept-unlocked-gps>"}};
    return log.text();
}

// The first line of an event at `second` of a run, as the board writes it.
std::string EventLine(std::int64_t second) {
    BoardLog one;
    one.event({.second = second, .ms = 300, .continuation = false});
    return one.text().substr(0, one.text().size() - 2);
}

// Lines that stop before their GPS status (a capture stopped mid-line) or lost two
// characters of their time in transfer, so that a digit stands in the status column.
std::string CutLines(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    const std::int64_t first = log.line(EventLine(3).substr(0, 55));
    log.line(EventLine(4).erase(45, 2));
    log.events(5, 7);
    log.line(EventLine(7).substr(0, 48));
    e = {"cut-line", 3, first, {"cut short", "nothing needs to be done"}};
    return log.text();
}

std::string Script(Expected& e) {
    e = {"no-data", 3, 1, {"is this a board log?", "right file"}};
    return "#!/bin/sh\n# counts the muons\necho done\n";
}

std::string Csv(Expected& e) {
    e = {"no-data", 2, 1, {"is this a board log?"}};
    return "clock,edges,pps\r\nC012DB2D,AD 3B 2C 00 00 00 00 00,BFD4C14E\r\n";
}

std::string EmptyFile(Expected& e) {
    e = {"no-data", 0, 0, {"is this a board log?"}};
    return "";
}

std::string TimingStatus(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 2);
    const std::int64_t first = log.event({.second = 2, .ms = 300, .timing = '1'});
    log.events(3, 5);
    e = {"timing-status", 2, first, {}};
    return log.text();
}

// The 1PPS count changes before the time string, twice.
std::string TimeBackwards(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.event({.second = 0, .ms = 900});
    const std::int64_t first = log.event({.second = 1, .ms = 100, .timeLag = 1});
    log.event({.second = 1, .ms = 800});
    log.event({.second = 2, .ms = 50, .timeLag = 1});
    log.events(3, 5);
    e = {"time-backwards", 2, first, {"<fix-time>"}};
    return log.text();
}

// At midnight at a month end the date rolls over one event before the time.
std::string DateRollover(Expected& e) {
    BoardLog log(8066, 86400 - 3);  // 31 January 2022, 23:59:57
    log.line(kGate);
    log.events(0, 2);
    const std::int64_t first = log.event({.second = 2, .ms = 300, .dateShift = 1});
    log.events(3, 6);
    e = {"date-rollover", 1, first, {"<fix-time>"}};
    return log.text();
}

// And the other way: the time rolls over before the date.
std::string TimeRolloverFirst(Expected& e) {
    BoardLog log(8066, 86400 - 3);
    log.line(kGate);
    log.events(0, 3);
    const std::int64_t first = log.event({.second = 3, .ms = 300, .dateShift = -1});
    log.events(4, 6);
    e = {"date-rollover", 1, first, {}};
    return log.text();
}

std::string MissedPps(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    const std::int64_t first = log.event({.second = 3, .ms = 200, .timeLag = 1, .missedPps = true});
    log.events(4, 6);
    e = {"missed-pps", 1, first, {"1PPS", "a second late", "<fix-time> to set it right"}};
    return log.text();
}

// A 1PPS pulse between a trigger and its line: the event is timed from the pulse before.
std::string PpsAhead(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    const std::int64_t first = log.event({.second = 3, .ms = 870, .ppsAhead = true});
    log.event({.second = 3, .ms = 990, .ppsAhead = true});
    log.events(4, 6);
    e = {"pps-ahead", 2, first, {"1PPS count newer than their trigger count", "pulse before"}};
    return log.text();
}

// An older board whose clock runs at 41.67 MHz.
std::string ClockFrequency(Expected& e) {
    BoardLog log(8109, 12 * 3600, 41'666'661);
    log.line(kGate);
    const std::int64_t first = log.events(0, 6);
    e = {"clock-frequency", 5, first, {"41.667 MHz"}};
    return log.text();
}

std::string SplicedLine(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 2);
    const std::int64_t first = log.event({.second = 2, .ms = 300, .prefix = "S"});
    log.event({.second = 3, .ms = 300, .prefix = ">"});
    log.event({.second = 4, .ms = 300, .prefix = "V24"});
    log.events(5, 7);
    e = {"spliced-line", 3, first, {}};
    return log.text();
}

std::string DataGap(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    const std::int64_t first = log.events(603, 606);  // ten minutes and a second later
    e = {"data-gap", 1, first, {"10 minutes"}};
    return log.text();
}

std::string LongLine(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 2);
    const std::int64_t first = log.line(std::string(RecordReader::kMaxLineBytes + 10, 'x'));
    log.events(2, 4);
    e = {"long-line", 1, first, {"64 KiB"}};
    return log.text();
}

// A status line and a scaler line cut short among records that read, the commands
// that started them, and data lines that begin like a record's name.
std::string BadStatusLine(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.line("ST 3 5");
    log.events(0, 2);
    log.line("ST 1011 +224 +041 3353 120002 150322 A 03 868D772C 112 6165 00F2EE00 000A713F");
    log.line("DS 000018A1 0000167D 00001C32 00001AEA 00000038");
    log.events(2, 4);
    const std::int64_t first = log.line("ST 1011 +224 +041 3353 1200");
    log.line("DS 000018A1 0000167D 0000");
    log.line("BA 1011.3");
    log.events(4, 6);
    e = {"bad-status-line", 2, first, {"ST, DS, BA or TH"}};
    return log.text();
}

// Settings printed again unchanged after the data began change nothing; a key
// that changes a setting, and a register write behind the board's prompt, do.
std::string SetupChangedMidRun(Expected& e) {
    BoardLog log;
    log.line(kGate);
    log.line("  Coincidence 1-4: 2");
    log.events(0, 3);
    log.line(kGate);
    log.line("  Coincidence 1-4: 2");
    const std::int64_t first = log.line("  Coincidence 1-4: 3");
    log.events(3, 5);
    log.line(">WC 0 2F");
    log.events(5, 7);
    e = {"setup-changed", 2, first, {"line " + std::to_string(first), "setup"}};
    return log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FindingOnFixture,
    ::testing::Values(
        FaultCase{"NoGate", NoGate}, FaultCase{"GpsLostForAWhile", GpsLostForAWhile},
        FaultCase{"GpsNeverLocked", GpsNeverLocked}, FaultCase{"TimingStatus", TimingStatus},
        FaultCase{"TimeBackwards", TimeBackwards}, FaultCase{"DateRollover", DateRollover},
        FaultCase{"TimeRolloverFirst", TimeRolloverFirst}, FaultCase{"MissedPps", MissedPps},
        FaultCase{"PpsAhead", PpsAhead}, FaultCase{"ClockFrequency", ClockFrequency},
        FaultCase{"SplicedLine", SplicedLine}, FaultCase{"DataGap", DataGap},
        FaultCase{"LongLine", LongLine}, FaultCase{"CutLines", CutLines},
        FaultCase{"Script", Script}, FaultCase{"Csv", Csv}, FaultCase{"EmptyFile", EmptyFile},
        FaultCase{"SetupChangedMidRun", SetupChangedMidRun},
        FaultCase{"BadStatusLine", BadStatusLine}),
    [](const auto& info) { return info.param.name; });

TEST(DataQuality, CleanLogsGiveNoFinding) {
    EXPECT_TRUE(FindingsOf(test::ReadFile(test::GoldenDir() / "sample-crlf.txt")).empty());
    BoardLog log;
    log.line(kGate);
    log.events(0, 20);
    EXPECT_TRUE(FindingsOf(log.text()).empty());
    // A few events a second, with the time string's milliseconds in any order.
    BoardLog busy;
    busy.line(kGate);
    for (int s = 0; s < 5; ++s) {
        for (int ms : {20, 450, 700, 999})
            busy.event({.second = s, .ms = ms, .shownMs = (ms * 7 + 300) % 1000});
    }
    EXPECT_TRUE(FindingsOf(busy.text()).empty());
}

TEST(DataQuality, SentencesFollowTheCorrectionsChosen) {
    Expected e;
    const std::string backwards = TimeBackwards(e);
    const auto fixed = FindingsOf(backwards, {.FixTime = true});
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_NE(fixed[0].message(kMarked).find("<fix-time> set them right"), std::string::npos);
    const auto accepted = FindingsOf(GpsNeverLocked(e), {.AcceptUnlockedGps = true});
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_NE(accepted[0].message(kMarked).find("<accept-unlocked-gps> counted"),
              std::string::npos);
    // With a gate given, no continuation line is dropped.
    EXPECT_TRUE(FindingsOf(NoGate(e), {.DefaultGateNs = 640}).empty());
}

// Accepting lines without a fix says what it did: how many lines it took, that
// their times are the run's own, and where it could take none.
TEST(DataQuality, AcceptedLinesWithoutAFixAreNamedForWhatTheyGive) {
    auto message = [](char timing) {
        BoardLog log;
        log.line(kGate);
        for (int s = 0; s < 5; ++s)
            log.event({.second = s, .ms = 300, .gps = 'V', .timing = timing, .date = "000000"});
        const auto findings = FindingsOf(log.text(), {.AcceptUnlockedGps = true});
        EXPECT_FALSE(findings.empty());
        return findings.empty() ? std::string() : findings[0].message(kMarked);
    };
    const std::string taken = message('8');
    for (const char* words : {"<accept-unlocked-gps> counted 10 data lines",
                              "run times from the first event", "(171.8 s)"})
        EXPECT_NE(taken.find(words), std::string::npos) << words << " not in: " << taken;
    const std::string none = message('9');
    EXPECT_NE(none.find("could accept none"), std::string::npos) << none;
    EXPECT_EQ(none.find("counted"), std::string::npos) << none;
}

// The time string moved on while the 1PPS count did not: a second late, set right.
TEST(DataQuality, MissedPpsSetRightIsSaidSo) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    log.event({.second = 3, .ms = 200, .missedPps = true});
    log.events(4, 6);
    const auto fixed = FindingsOf(log.text(), {.FixTime = true});
    ASSERT_EQ(fixed.size(), 1u);
    const std::string message = fixed[0].message(kMarked);
    EXPECT_NE(message.find("a second late; <fix-time> set it right."), std::string::npos)
        << message;
}

// Data lines without a fix went on coming for 55 minutes: no stretch without data.
TEST(DataQuality, DataWithoutAFixIsNoGap) {
    BoardLog log;
    log.line(kGate);
    log.events(0, 3);
    for (int s = 60; s < 55 * 60; s += 60)
        log.event({.second = s, .ms = 300, .gps = 'V', .date = "000000"});
    log.events(55 * 60, 55 * 60 + 3);
    const auto findings = FindingsOf(log.text());
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "gps-unlocked");
}

// Back steps that the time fix could not touch at all are never said to be set right
// "all but" some.
TEST(DataQuality, TimeFixThatSetNothingRightSaysSo) {
    PassTotals state;
    state.Corrections.FixTime = true;
    state.Counters.DataLines = 100;
    state.Quality.TimeBackwards = {41, 12};
    state.Quality.BackwardsAfterFix = 41;
    const auto findings = DataQualityFindings(state);
    ASSERT_EQ(findings.size(), 1u);
    const std::string sentence = findings[0].message(kMarked);
    EXPECT_NE(sentence.find("; <fix-time> set none of them right"), std::string::npos) << sentence;
    EXPECT_EQ(sentence.find("all but"), std::string::npos) << sentence;
    state.Quality.TimesFixed = 30;
    state.Quality.BackwardsAfterFix = 11;
    EXPECT_NE(DataQualityFindings(state)[0].message(kMarked).find("set right all but 11,"),
              std::string::npos);
}

// The corrections named for the report: only those chosen that changed something.
TEST(DataQuality, AppliedCorrectionsNameWhatChanged) {
    auto applied = [](const std::string& log, CorrectionOptions corrections) {
        test::MemoryPass pass(log);
        pass.state.Corrections = corrections;
        BeginPass(pass.state);
        pass.runToEnd();
        return AppliedCorrections(pass.state);
    };
    Expected e;
    const CorrectionOptions all{.DefaultGateNs = 640, .AcceptUnlockedGps = true, .FixTime = true};
    BoardLog clean;
    clean.line(kGate);
    clean.events(0, 5);
    EXPECT_TRUE(applied(clean.text(), all).empty());
    EXPECT_TRUE(applied(TimeBackwards(e), {}).empty());

    const auto gate = applied(NoGate(e), all);
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_EQ(gate[0],
              "gate window of 640 ns where the log sets none (4 continuation lines joined "
              "events)");
    // The user's gate wins over the older board's register writes, and says so.
    BoardLog registers;
    for (const char* line : {">WC 02 32", "@0002=0032", ">WC 03 00", "@0003=0000"})
        registers.line(line);
    registers.events(0, 3);
    const auto given = applied(registers.text(), {.DefaultGateNs = 1200, .OldBoard = true});
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0],
              "gate window of 1200 ns as given, over the 500 ns that the log's register writes "
              "set (3 continuation lines joined events)");
    const auto gps = applied(GpsNeverLocked(e), all);
    ASSERT_EQ(gps.size(), 1u);
    EXPECT_EQ(gps[0], "GPS status \"V\" accepted (10 data lines)");
    const auto times = applied(TimeBackwards(e), all);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], "event times set right (2 events)");
}

TEST(DataQuality, JsonMemberKeepsUtf8AndEscapesControlCharacters) {
    const std::vector<QualityFinding> findings = {
        {"no-gate", 3, 17, "Say \"", Remedy::DefaultGate, "\"\\now"},
        {"data-gap", 1, 2, "caf\xc3\xa9\t\x7f", Remedy::None, ""},
    };
    EXPECT_EQ(QualityJsonMember(findings, kMarked),
              "\"quality\": [\n"
              "  {\"code\": \"no-gate\", \"count\": 3, \"first_line\": 17, \"message\": "
              "\"Say \\\"<default-gate>\\\"\\\\now\"},\n"
              "  {\"code\": \"data-gap\", \"count\": 1, \"first_line\": 2, \"message\": "
              "\"caf\xc3\xa9\\u0009\x7f\"}\n"
              "]");
    EXPECT_EQ(QualityJsonMember({}, kMarked), "\"quality\": []");
}

TEST(DataQuality, ReportTextListsFindingsAndCorrections) {
    EXPECT_EQ(QualityReportText({}, {}, kMarked), "Data quality: no findings\n");
    const std::string text = QualityReportText(
        {{"no-gate", 3, 17, "Three lines were dropped; give ", Remedy::DefaultGate, "."}},
        {"event times set right (2 events)"}, kMarked);
    EXPECT_EQ(text,
              "Data quality: 1 finding\n"
              "  no-gate: 3, first at line 17\n"
              "    Three lines were dropped; give <default-gate>.\n"
              "Corrections applied:\n"
              "  event times set right (2 events)\n");
}

}  // namespace
}  // namespace velk
