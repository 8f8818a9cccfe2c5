// velk-batch on generated logs with the faults of real boards: each data-quality
// finding is printed after the report and listed in the JSON, and each correction
// does what it promises.

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "CliRig.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::Batch;
using test::BatchResult;

// The base generator options used throughout: an event count and a seed, with every other option
// left at its default.
loggen::Options Generated(std::uint64_t events, std::uint64_t seed) {
    loggen::Options o;
    o.events = events;
    o.seed = seed;
    return o;
}

// ---- Findings ---------------------------------------------------------------

struct FindingCase {
    const char* name;
    std::function<std::string()> log;
    // The finding's code as printed, both in the report block and in the JSON "quality" array.
    std::string code;
};

std::ostream& operator<<(std::ostream& out, const FindingCase& c) {
    return out << c.name;
}

// A 2000-event log with seed 4 and the given quirk bits. The quirks are set inside the lambda, so
// the log is only generated when the test calls it.
std::function<std::string()> WithQuirks(unsigned quirks) {
    return [quirks] {
        loggen::Options o = Generated(2000, 4);
        o.quirks = quirks;
        return test::GenerateLog(o);
    };
}

const std::vector<FindingCase> kFindingCases{
    {"NoGateLine",
     [] {
         loggen::Options o = Generated(500, 4);
         o.noGateLine = true;
         return test::GenerateLog(o);
     },
     "no-gate"},
    {"GpsUnlockedForAWhile", WithQuirks(loggen::kQuirkGpsUnlocked), "gps-unlocked"},
    {"TimingStatusFaults",
     [] {
         loggen::Options o = Generated(2000, 4);
         o.faults = true;
         return test::GenerateLog(o);
     },
     "timing-status"},
    {"PpsBeforeTheTimeString", WithQuirks(loggen::kQuirkPpsGlitch), "time-backwards"},
    {"DateBeforeTheTimeAtMidnight", WithQuirks(loggen::kQuirkDateRollover), "date-rollover"},
    {"MissedPps", WithQuirks(loggen::kQuirkMissedPps), "missed-pps"},
    {"OlderBoardClock",
     [] {
         loggen::Options o = Generated(500, 4);
         // Sets a board clock frequency that the check must report as a clock-frequency finding.
         o.clockHz = 41666661;
         return test::GenerateLog(o);
     },
     "clock-frequency"},
    {"SplicedKeys", WithQuirks(loggen::kQuirkSplice), "spliced-line"},
    {"HoursBetweenEvents",
     [] {
         loggen::Options o = Generated(30, 4);
         // At 0.001 events a second the mean gap is 1000 s, so 30 events span about eight hours,
         // leaving gaps long enough for a data-gap finding.
         o.rateHz = 0.001;
         return test::GenerateLog(o);
     },
     "data-gap"},
    {"CaptureStoppedMidLine",
     [] {
         // The last data line as far as the board had printed it when the capture stopped.
         const std::string log = test::GenerateLog(Generated(200, 4));
         // The log ends in "\r\n", and searching back from size()-3 skips that final pair. The
         // match is therefore the line end before the last line, and +2 is where the last line
         // starts. Its first 50 characters are appended with no line end, as a capture cut
         // mid-line would leave them.
         const std::size_t last = log.rfind("\r\n", log.size() - 3) + 2;
         return log + log.substr(last, 50);
     },
     "cut-line"},
    {"LineWithoutLineEnds",
     [] { return test::GenerateLog(Generated(200, 4)) + std::string(70000, 'x') + "\r\n"; },
     "long-line"},
    {"DeadChannel", WithQuirks(loggen::kQuirkDeadChannel), "dead-channel"},
    {"AfterPulses", WithQuirks(loggen::kQuirkAfterPulses), "after-pulses"},
    {"CoincidenceWrittenMidRun", WithQuirks(loggen::kQuirkCoincidenceWrite), "setup-changed"},
    {"GateOf400Ns",
     [] {
         loggen::Options o = Generated(500, 4);
         o.gateNs = 400;
         return test::GenerateLog(o);
     },
     "short-gate"},
    {"RateStep",
     [] {
         // 20000 events, more than the 2000 that WithQuirks gives, so the rate step has enough
         // intervals on both sides.
         loggen::Options o = Generated(20000, 4);
         o.quirks = loggen::kQuirkRateStep;
         return test::GenerateLog(o);
     },
     "rate-step"},
};

class FindingInTheOutputs : public ::testing::TestWithParam<FindingCase> {};

// Runs the program twice on the same log. The text run must show the finding's code on a
// two-space-indented line inside a "Data quality" block that follows the efficiency report. The
// JSON run must list the same code as an object in the "quality" array.
TEST_P(FindingInTheOutputs, AfterTheReportAndInTheJson) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "log.txt", GetParam().log());
    const std::string& code = GetParam().code;

    const BatchResult text = Batch({dir.file("log.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    // The leading newline makes the match fall at the start of a line.
    const std::size_t block = text.out.find("\nData quality: ");
    ASSERT_NE(block, std::string::npos) << text.out;
    EXPECT_LT(text.out.find("Efficiency Studies"), block);
    // The search starts at the block, so a code mentioned earlier in the report cannot satisfy it.
    EXPECT_NE(text.out.find("\n  " + code + ": ", block), std::string::npos) << text.out;

    const BatchResult json = Batch({dir.file("log.txt"), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::size_t quality = json.out.find("\"quality\": [");
    ASSERT_NE(quality, std::string::npos) << json.out;
    // Starting at "quality" ties the code to that array and not to another part of the JSON.
    EXPECT_NE(json.out.find("{\"code\": \"" + code + "\", \"count\": ", quality), std::string::npos)
        << json.out.substr(quality);
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, FindingInTheOutputs, ::testing::ValuesIn(kFindingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A log without quirks must produce the "no findings" line and no corrections block. Its JSON must
// hold both arrays empty, one directly after the other.
TEST(BatchCommandQuality, ACleanGeneratedLogHasNoFinding) {
    test::TempDir dir;
    loggen::Options o = Generated(5000, 4);
    o.decayFraction = 0.2;
    test::WriteGeneratedLog(dir.path() / "log.txt", o);
    const BatchResult text = Batch({dir.file("log.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\n\nData quality: no findings\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Corrections applied"), std::string::npos);
    const BatchResult json = Batch({dir.file("log.txt"), "--json"});
    EXPECT_NE(json.out.find("\"quality\": [],\n \"corrections\": []"), std::string::npos)
        << json.out;
}

// ---- Findings about the detector, on generated logs ---------------------------

// The detector's findings that velk-batch reports for a log, in the order given.
std::vector<std::string> DetectorCodes(const std::string& report) {
    // The result follows this fixed list, not the order in the report. The expected codes in each
    // DetectorCase must therefore be listed in this order.
    std::vector<std::string> codes;
    for (const char* code :
         {"dead-channel", "rate-step", "after-pulses", "short-gate", "setup-changed"}) {
        if (report.find("\n  " + std::string(code) + ": ") != std::string::npos)
            codes.push_back(code);
    }
    return codes;
}

struct DetectorCase {
    const char* name;
    std::function<void(loggen::Options&)> fault;
    // Compared for equality, so an extra detector finding fails the case as surely as a missing
    // one.
    std::vector<std::string> codes;  // the detector's findings it must give, and no other
};

std::ostream& operator<<(std::ostream& out, const DetectorCase& c) {
    return out << c.name;
}

// Each entry alters the generator options. The last three entries put faults of the log, not of
// the detector, into it, and expect no detector finding.
const std::vector<DetectorCase> kDetectorCases{
    {"Clean", [](loggen::Options&) {}, {}},
    {"DeadChannel",
     [](loggen::Options& o) { o.quirks = loggen::kQuirkDeadChannel; },
     {"dead-channel"}},
    {"RateStep", [](loggen::Options& o) { o.quirks = loggen::kQuirkRateStep; }, {"rate-step"}},
    {"AfterPulses",
     [](loggen::Options& o) { o.quirks = loggen::kQuirkAfterPulses; },
     {"after-pulses"}},
    {"ShortGate", [](loggen::Options& o) { o.gateNs = 640; }, {"short-gate"}},
    {"CoincidenceWrite",
     [](loggen::Options& o) { o.quirks = loggen::kQuirkCoincidenceWrite; },
     {"setup-changed"}},
    // The log's own faults are none of the detector's.
    {"LogFaults", [](loggen::Options& o) { o.quirks = loggen::kAllQuirks; }, {}},
    {"GpsNeverLocked", [](loggen::Options& o) { o.quirks = loggen::kQuirkGpsNeverLocked; }, {}},
    {"OlderBoard", [](loggen::Options& o) { o.quirks = loggen::kQuirkOldBoard; }, {}},
};

class DetectorFinding : public ::testing::TestWithParam<std::tuple<DetectorCase, std::uint64_t>> {};

// Long enough for several 10-minute intervals at 3 events a second.
TEST_P(DetectorFinding, FiresOnItsFaultAndNoOther) {
    // The tuple unpacks into the case and a seed, so each fault is tried on several independent
    // logs.
    const auto& [c, seed] = GetParam();
    loggen::Options o = Generated(20000, seed);
    c.fault(o);
    test::TempDir dir;
    test::WriteGeneratedLog(dir.path() / "log.txt", o);
    const BatchResult text = Batch({dir.file("log.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::size_t block = text.out.find("\nData quality: ");
    ASSERT_NE(block, std::string::npos) << text.out;
    // Only the text from the "Data quality" block on is searched, so codes mentioned earlier in
    // the report do not count.
    EXPECT_EQ(DetectorCodes(text.out.substr(block)), c.codes) << text.out.substr(block);
}

// Combine makes nine cases times three seeds, 27 tests, each named like "DeadChannelSeed7".
INSTANTIATE_TEST_SUITE_P(BatchCommand, DetectorFinding,
                         ::testing::Combine(::testing::ValuesIn(kDetectorCases),
                                            ::testing::Values(1u, 7u, 23u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The sentences name what a user acts on: the channel, both rates with the line and
// time of the step, the share of after-pulses, the gate needed, the line of the change.
TEST(BatchCommandQuality, DetectorFindingsSayWhereAndWhat) {
    test::TempDir dir;
    loggen::Options o = Generated(20000, 2);
    // All four detector faults together, plus a 2000 ns gate for the short-gate finding, so that
    // each finding's wording is checked with the others present.
    o.quirks = loggen::kQuirkDeadChannel | loggen::kQuirkRateStep | loggen::kQuirkAfterPulses |
               loggen::kQuirkCoincidenceWrite;
    o.gateNs = 2000;
    const std::string log = test::GenerateLog(o);
    test::WriteFile(dir.path() / "log.txt", log);
    const BatchResult text = Batch({dir.file("log.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string block = text.out.substr(text.out.find("\nData quality: "));
    // The count 20000 equals the event count: the dead channel is reported once for every event.
    const std::regex dead(
        "dead-channel: 20000, first at line \\d+\n    Ch [1-4] is enabled but "
        "never triggered in 20000 events");
    EXPECT_TRUE(std::regex_search(block, dead)) << block;
    // The rate step's line appears twice, as the finding's first line and inside the sentence.
    // Capture groups 1 and 2 must match.
    const std::regex step(
        "rate-step: \\d+, first at line (\\d+)\n    The event rate stepped from \\d+\\.\\d "
        "to \\d+\\.\\d events per minute at line (\\d+) \\(20\\d\\d-\\d\\d-\\d\\d "
        "\\d\\d:\\d\\d:\\d\\d UTC\\)");
    std::smatch at;
    ASSERT_TRUE(std::regex_search(block, at, step)) << block;
    EXPECT_EQ(at[1], at[2]);
    // Two channels after-pulse, unless one of them is the dead one.
    const std::regex pulses(
        "after-pulses: \\d+, first at line \\d+\n    Ch [1-4](?: and Ch "
        "[1-4])? rose again 30-300 ns after a rising edge in 3\\d%(?: and "
        "3\\d%)? of (its|their) events");
    EXPECT_TRUE(std::regex_search(block, pulses)) << block;
    // The exact sentence, including both percentages and the advice for this 2000 ns gate.
    EXPECT_NE(block.find("The gate of 2000 ns is shorter than the longest lifetime sought (10000 "
                         "ns): it measures decays only up to 2000 ns (39 % of all decays fall "
                         "between 500 ns and the gate, against 79 % with a gate of 10 µs); a muon "
                         "decays microseconds after it stops; set the board's gate to 10 "
                         "microseconds (10000 ns) or more.\n"),
              std::string::npos)
        << block;
    // The write is the only line after the data began that touches the setup.
    const std::size_t write = log.find("\r\nWC 0 2F\r\n");
    ASSERT_NE(write, std::string::npos);
    const auto lineOfWrite = std::count(log.begin(), log.begin() + write + 2, '\n') + 1;
    EXPECT_NE(block.find("setup-changed: 1, first at line " + std::to_string(lineOfWrite) + "\n"),
              std::string::npos)
        << block;
}

// A 13-fold step of the rate that lasts about 11 hours and returns is one episode,
// told with both rates, its start, its length and its end.
TEST(BatchCommandQuality, RateStepTellsTheEpisodeWithBothRates) {
    test::TempDir dir;
    loggen::Options o = Generated(30000, 3);
    // 0.05 events a second is 3.0 a minute, the base rate the first captured rate is checked
    // against.
    o.rateHz = 0.05;
    o.quirks = loggen::kQuirkRateStep;
    test::WriteGeneratedLog(dir.path() / "log.txt", o);
    const BatchResult text = Batch({dir.file("log.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::regex episode(
        "rate-step: 1, first at line (\\d+)\n    The event rate stepped from (\\d+\\.\\d) to "
        "(\\d+\\.\\d) events per minute at line (\\d+) \\([^)]+\\) for about "
        "(\\d+\\.\\d) hours, back by line (\\d+) \\([^)]+\\), far beyond chance");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text.out, m, episode)) << text.out;
    // The rate before the step must lie within 30 % of 3.0 a minute, and the rate after it must be
    // 13 ± 2 times that.
    EXPECT_NEAR(std::stod(m[2]), 60 * o.rateHz, 0.3 * 60 * o.rateHz);
    EXPECT_NEAR(std::stod(m[3]) / std::stod(m[2]), 13, 2);
    // The step's line, the finding's first line, and the line where the rate returns must come in
    // that order.
    EXPECT_EQ(m[1], m[4]);
    EXPECT_LT(std::stoll(m[4]), std::stoll(m[6]));
    // 85 % of the events at 13 times 0.05 per second.
    EXPECT_NEAR(std::stod(m[5]), 0.85 * 30000 / (13 * 0.05) / 3600, 1.5);
}

// With no line saying which channels are enabled, a channel without a hit while the
// others have thousands is still found, in words that allow it is not connected.
TEST(BatchCommandQuality, ASilentChannelIsFoundWithoutTheEnabledChannels) {
    test::TempDir dir;
    loggen::Options o = Generated(3000, 2);
    o.quirks = loggen::kQuirkDeadChannel;
    std::string log = test::GenerateLog(o);
    const std::size_t row = log.find("  Ch(s) Enabled  : 0 1 2 3\r\n");
    ASSERT_NE(row, std::string::npos);
    // Erases the enabled-channels line together with its line end, so the program has nothing that
    // says which channels are enabled.
    log.erase(row, log.find('\n', row) + 1 - row);
    test::WriteFile(dir.path() / "log.txt", log);
    const BatchResult text = Batch({dir.file("log.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::regex silent(
        "dead-channel: \\d+, first at line 1\n    Ch [1-4] has no hits in \\d,\\d\\d\\d events "
        "while "
        "the other channels have thousands, and the log does not say which channels are "
        "enabled. If it is connected, check its cable");
    EXPECT_TRUE(std::regex_search(text.out, silent)) << text.out;
}

// Every output of a log saved as UTF-16, but for the file's name, is the plain log's.
TEST(BatchCommandQuality, AUtf16LogGivesThePlainLogsOutputs) {
    test::TempDir dir;
    loggen::Options o = Generated(2000, 6);
    o.faults = true;
    o.quirks = loggen::kQuirkDeadChannel | loggen::kQuirkAfterPulses;
    test::WriteGeneratedLog(dir.path() / "plain.txt", o);
    o.quirks |= loggen::kQuirkUtf16;
    test::WriteGeneratedLog(dir.path() / "wide.txt", o);
    // Runs the program once with --json and once with --fit. Each run collects standard output,
    // standard error and the three output files, then replaces every occurrence of the log's name
    // with "LOG", so the two logs' outputs can be compared byte for byte.
    const auto outputs = [&dir](const std::string& name) {
        std::string all;
        for (const char* json : {"--json", "--fit"}) {
            const BatchResult r = Batch(
                {dir.file(name + ".txt"), json, "--events", dir.file(name + ".events"),
                 "--lifetimes", dir.file(name + ".lifetimes"), "--csv", dir.file(name + ".csv")});
            EXPECT_EQ(r.status, 0) << r.err;
            all += r.out + r.err;
            for (const char* kind : {".events", ".lifetimes", ".csv"})
                all += test::ReadFile(dir.path() / (name + kind));
        }
        // Each replacement inserts "LOG", which contains neither name, so the loop ends once every
        // occurrence is gone.
        for (std::size_t at; (at = all.find(name)) != std::string::npos;)
            all.replace(at, name.size(), "LOG");
        return all;
    };
    const std::string plain = outputs("plain");
    // Ensures the plain output really holds JSON counters, so an empty or failed run cannot make
    // the two outputs equal by chance.
    EXPECT_NE(plain.find("\"ValidEvents\": "), std::string::npos);
    EXPECT_EQ(outputs("wide"), plain);
}

// Without its byte order mark a UTF-16 log cannot be read, and is told so.
TEST(BatchCommandQuality, AUtf16LogWithoutItsMarkIsToldSo) {
    test::TempDir dir;
    loggen::Options o = Generated(200, 6);
    o.quirks = loggen::kQuirkUtf16;
    // Drops the first two bytes, the byte order mark in the test's terms, and keeps the rest of
    // the UTF-16 text.
    test::WriteFile(dir.path() / "log.txt", test::GenerateLog(o).substr(2));
    const BatchResult r = Batch({dir.file("log.txt")});
    EXPECT_NE(r.out.find("This file is UTF-16 text (a text editor's \"Unicode\" save), not the "
                         "plain text the board writes"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("save it again as plain text"), std::string::npos);
    // The same cause is given twice: at length on standard output and in one line on standard
    // error.
    EXPECT_NE(r.err.find("the file is UTF-16 text; save it as plain text"), std::string::npos)
        << r.err;
}

// A lifetime maximum beyond 10 µs asks for a gate that reaches it.
TEST(BatchCommandQuality, ShortGateAsksForTheLongestLifetimeSought) {
    test::TempDir dir;
    test::WriteGeneratedLog(dir.path() / "log.txt", Generated(500, 3));
    // Raises the lifetime maximum to 20000 ns. The expected text shows the generated log's gate as
    // 12000 ns, long enough for 10 µs but not for the new maximum.
    const BatchResult text = Batch({dir.file("log.txt"), "--max", "20000"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("The gate of 12000 ns is shorter than the longest lifetime sought "
                            "(20000 ns): it measures decays only up to 12000 ns; a muon decays "
                            "microseconds after it stops; set the board's gate to 10 "
                            "microseconds or more, and at least 20000 ns to reach the longest "
                            "lifetime sought.\n"),
              std::string::npos)
        << text.out;
}

// With a gate of 400 ns no decay lies in the lifetime range: the fit says so.
TEST(BatchCommandQuality, TheFitSaysAShortGateIsWhyThereAreTooFewEvents) {
    test::TempDir dir;
    loggen::Options o = Generated(3000, 3);
    o.gateNs = 400;
    test::WriteGeneratedLog(dir.path() / "log.txt", o);
    const BatchResult text = Batch({dir.file("log.txt"), "--fit"});
    ASSERT_EQ(text.status, 0) << text.err;
    // With a 400 ns gate, no event has a candidate from 200 ns on, so the count is 0 against the
    // 20 the fit needs. The message must give the gate as the reason.
    EXPECT_NE(text.out.find("No lifetime fit: too few events to fit (0 events with a candidate "
                            "from 200 ns, at least 20 needed): the gate of 400 ns is shorter "
                            "than the lifetimes sought: it closes before the fit can start, so "
                            "decays cannot be measured; a gate of 10 µs or more is needed.\n"),
              std::string::npos)
        << text.out;
}

// The example log's faults, counted by reading its lines: GPS status "V" at lines 34,
// 66, 68, 198, 230, 320, 671, 676 and 886; data lines cut before their GPS status at
// 263, 318 and 849, or broken so that their columns moved at 363 and 809; a timing
// status other than 0 at 222, 560, 591, 641 and 857.
// Its settings change mid-run: the veto, pre-trigger and gate lines 495, 498 and 499.
TEST(BatchCommandQuality, TheExampleLogsFindingsCountItsFaultyLines) {
    const BatchResult text = Batch({VELK_EXAMPLES "/example.txt"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Exactly four findings. The line counts above give the numbers: 9 GPS lines, 3 cut plus 2
    // broken lines for cut-line, 5 timing statuses, and 3 changed settings.
    const std::size_t block = text.out.find("\nData quality: 4 findings\n");
    ASSERT_NE(block, std::string::npos) << text.out;
    for (const char* line :
         {"  gps-unlocked: 9, first at line 34\n", "  cut-line: 5, first at line 263\n",
          "  timing-status: 5, first at line 222\n", "  setup-changed: 3, first at line 495\n"})
        EXPECT_NE(text.out.find(line, block), std::string::npos) << line << text.out.substr(block);
}

// ---- Corrections ------------------------------------------------------------

// The log as if the board had printed its gate width among its settings.
std::string WithGateLine(const std::string& log, int ns) {
    // Inserts the gate line just before the thresholds row, in the log's own "\r\n" line ends.
    const std::size_t at = log.find("  Thresholds");
    EXPECT_NE(at, std::string::npos);
    return log.substr(0, at) + "  Gate Width     : " + std::to_string(ns) + "\r\n" + log.substr(at);
}

struct CorrectedRun {
    BatchResult result;
    std::string events, lifetimes;
};

// Runs the program on a copy of the log in its own folder. The events and lifetimes files are read
// back without their input line, since the path differs between folders, so runs on the same data
// can be compared directly.
CorrectedRun RunOn(const fs::path& folder, const std::string& log,
                   std::vector<std::string> options) {
    fs::create_directories(folder);
    test::WriteFile(folder / "log.txt", log);
    std::vector<std::string> args{(folder / "log.txt").string(), "--events",
                                  (folder / "e.txt").string(),   "--lifetimes",
                                  (folder / "l.txt").string(),   "--json"};
    // The extra options go after the fixed ones, so a case can add a correction to the standard
    // outputs.
    args.insert(args.end(), options.begin(), options.end());
    CorrectedRun run{Batch(args), "", ""};
    run.events = test::WithoutInputLine(test::ReadFile(folder / "e.txt"));
    run.lifetimes = test::WithoutInputLine(test::ReadFile(folder / "l.txt"));
    return run;
}

TEST(BatchCommandCorrections, GateForALogWithoutOneGivesWhatTheGateLineGives) {
    test::TempDir dir;
    loggen::Options o = Generated(3000, 7);
    o.gateNs = 640;
    o.noGateLine = true;
    o.decayFraction = 0.2;
    const std::string log = test::GenerateLog(o);

    // Three runs on the same data: the gate given on the command line, the gate written into the
    // log, and no gate at all.
    const CorrectedRun given = RunOn(dir.path() / "given", log, {"--gate", "640"});
    const CorrectedRun fromLog = RunOn(dir.path() / "fromlog", WithGateLine(log, 640), {});
    const CorrectedRun plain = RunOn(dir.path() / "plain", log, {});
    ASSERT_EQ(given.result.status, 0) << given.result.err;
    ASSERT_EQ(fromLog.result.status, 0) << fromLog.result.err;
    // The log's continuation lines matter: without the gate they are dropped.
    ASSERT_NE(plain.events, fromLog.events);

    EXPECT_EQ(given.events, fromLog.events);
    EXPECT_EQ(given.lifetimes, fromLog.lifetimes);
    auto givenBoxes = test::JsonSection(given.result.out, "boxes");
    auto logBoxes = test::JsonSection(fromLog.result.out, "boxes");
    ASSERT_GT(givenBoxes.size(), 40u);
    // Apart from the input's name and the gate line itself.
    for (const char* key : {"txtFilPath", "txtLine0", "txtLine1"}) {
        // erase must return 1 for the run with the given gate, which proves each excluded key is
        // there. The other run's keys are removed without checking.
        EXPECT_EQ(givenBoxes.erase(key), 1u) << key;
        logBoxes.erase(key);
    }
    EXPECT_EQ(givenBoxes, logBoxes);
    EXPECT_NE(given.result.out.find("\"corrections\": [\"gate window of 640 ns where the log "
                                    "sets none ("),
              std::string::npos)
        << given.result.out;
    // The report names it too.
    const BatchResult report = Batch({(dir.path() / "given" / "log.txt").string(), "--gate=640"});
    EXPECT_NE(report.out.find("Corrections applied:\n  gate window of 640 ns"), std::string::npos)
        << report.out;
}

// A receiver without a fix that still keeps time: the events can be timed from its strings.
TEST(BatchCommandCorrections, AcceptUnlockedGpsFindsValidEventsWhereGpsNeverLocked) {
    test::TempDir dir;
    loggen::Options o = Generated(1000, 3);
    o.quirks = loggen::kQuirkGpsNoFix;
    const std::string log = test::GenerateLog(o);

    const CorrectedRun plain = RunOn(dir.path() / "plain", log, {});
    const CorrectedRun accepted = RunOn(dir.path() / "accepted", log, {"--accept-unlocked-gps"});
    ASSERT_EQ(accepted.result.status, 0) << accepted.result.err;
    // Without the option, a receiver that never locks yields no valid events and a "never locked"
    // message. With it, more than 900 of the 1000 events are valid and written.
    EXPECT_EQ(test::JsonCounter(plain.result.out, "ValidEvents"), 0);
    EXPECT_NE(plain.result.out.find("never locked"), std::string::npos);
    EXPECT_GT(test::JsonCounter(accepted.result.out, "ValidEvents"), 900);
    EXPECT_GT(test::JsonCounter(accepted.result.out, "EventsWritten"), 900);
    EXPECT_NE(accepted.result.out.find("\"corrections\": [\"GPS status \\\"V\\\" accepted ("),
              std::string::npos)
        << accepted.result.out;
}

// Counts drops of more than half a second between neighbouring times; smaller drops are let pass.
// For the times 10.0, 9.8, 9.2 only the second drop counts, since 9.2 < 9.3 but 9.8 is not below
// 9.5.
std::size_t BackSteps(const std::vector<double>& times) {
    std::size_t steps = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        steps += times[i] < times[i - 1] - 0.5 ? 1 : 0;
    return steps;
}

TEST(BatchCommandCorrections, FixTimeRemovesTheBackSteps) {
    test::TempDir dir;
    loggen::Options o = Generated(3000, 4);
    o.quirks = loggen::kQuirkPpsGlitch;
    const std::string log = test::GenerateLog(o);

    const CorrectedRun plain = RunOn(dir.path() / "plain", log, {});
    const CorrectedRun fixed = RunOn(dir.path() / "fixed", log, {"--fix-time"});
    ASSERT_EQ(fixed.result.status, 0) << fixed.result.err;
    const std::vector<double> before = test::EventsFileTimes(plain.events);
    const std::vector<double> after = test::EventsFileTimes(fixed.events);
    // The same number of events before and after the correction: --fix-time changes times without
    // dropping events.
    ASSERT_GT(before.size(), 2900u);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_GT(BackSteps(before), 50u);
    EXPECT_EQ(BackSteps(after), 0u);
    EXPECT_NE(fixed.result.out.find("--fix-time set them right."), std::string::npos);
    EXPECT_NE(fixed.result.out.find("\"corrections\": [\"event times set right ("),
              std::string::npos)
        << fixed.result.out;
}

// ---- Times against the generator's truth -------------------------------------

// A generated log and each event's true time in ns since the first event.
struct LogWithTruth {
    std::string log;
    std::vector<double> truthNs;
};

LogWithTruth GenerateWithTruth(loggen::Options o) {
    // A temporary file closed by fclose when the unique_ptr goes out of scope. The generator
    // writes a line number and a time in ns for each event into it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> truth(std::tmpfile(), &std::fclose);
    EXPECT_TRUE(truth);
    o.truth = truth.get();
    LogWithTruth made{test::GenerateLog(o), {}};
    // Rewinds before reading, since the generator has left the position at the end. Only the time
    // of each pair is kept.
    std::rewind(truth.get());
    unsigned long long line = 0;
    double ns = 0;
    while (std::fscanf(truth.get(), "%llu %lf", &line, &ns) == 2)
        made.truthNs.push_back(ns);
    return made;
}

// Every event's time in ns from the first event's, against the truth: the events
// that the log ends on before they are complete are not written.
void ExpectTruthTimes(const std::vector<double>& times, const std::vector<double>& truthNs,
                      double toleranceNs) {
    // The program may leave out one final event that the log ends on before it is complete, so
    // there may be one time fewer than the truth holds, but never more.
    ASSERT_GE(times.size() + 1, truthNs.size());
    ASSERT_LE(times.size(), truthNs.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Times are in seconds and made relative to the first event, to match the truth's ns since
        // the first event.
        const double ns = (times[i] - times[0]) * 1e9;
        off += std::fabs(ns - truthNs[i]) > toleranceNs ? 1 : 0;
        EXPECT_NEAR(ns, truthNs[i], toleranceNs) << "event " << i;
        // Stops after more than five mismatches, so a systematic error does not flood the output.
        if (off > 5)
            break;
    }
}

TEST(BatchCommandCorrections, ANeverLockedRunIsTimedByTheBoardsCounter) {
    test::TempDir dir;
    loggen::Options o = Generated(3000, 3);
    o.quirks = loggen::kQuirkGpsNeverLocked;
    const LogWithTruth made = GenerateWithTruth(o);
    const CorrectedRun accepted =
        RunOn(dir.path() / "accepted", made.log, {"--accept-unlocked-gps"});
    ASSERT_EQ(accepted.result.status, 0) << accepted.result.err;
    EXPECT_GT(test::JsonCounter(accepted.result.out, "ValidEvents"), 2700);
    const std::vector<double> times = test::EventsFileTimes(accepted.events);
    ASSERT_GT(times.size(), 2700u);
    // Without a fix, times run from the first event, so its time is exactly 0. Each later time
    // must be strictly greater.
    EXPECT_EQ(times[0], 0.0);
    for (std::size_t i = 1; i < times.size(); ++i)
        ASSERT_GT(times[i], times[i - 1]) << "event " << i;
    // A tolerance of 1e6 ns, one millisecond, for times kept by the board's counter alone.
    ExpectTruthTimes(times, made.truthNs, 1e6);
    // The run's length is that of its own times, not of the zeros of its dates.
    const std::string elapsed = std::to_string(static_cast<std::int64_t>(times.back()));
    EXPECT_EQ(test::JsonSection(accepted.result.out, "boxes")["txtElapsedSeconds"],
              std::string("\"").append(elapsed).append("\""));
    for (const char* words : {"run times from the first event", "(171.8 s)"})
        EXPECT_NE(accepted.result.out.find(words), std::string::npos) << words;
}

// A run that locks late: one time line through the lock, where the receiver's own
// time jumps; every CSV row has UTC, those before the lock counted back by the counter
// and marked so; the flux intervals start where the run does.
TEST(BatchCommandCorrections, ARunThatLocksLateKeepsOneTimeline) {
    test::TempDir dir;
    loggen::Options o = Generated(3000, 11);
    o.quirks = loggen::kQuirkLateLock;
    const LogWithTruth made = GenerateWithTruth(o);
    test::WriteFile(dir.path() / "log.txt", made.log);
    const test::BatchResult r = Batch({dir.file("log.txt"), "--accept-unlocked-gps", "--events",
                                       dir.file("e.txt"), "--csv", dir.file("e.csv"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Across the lock the times must match the truth to 1e3 ns, one microsecond, so the receiver's
    // jump in time must not show.
    ExpectTruthTimes(test::EventsFileTimes(test::ReadFile(dir.file("e.txt"))), made.truthNs, 1e3);

    std::vector<std::int64_t> utcNs;
    std::size_t counted = 0;
    std::size_t gps = 0;
    const std::string csv = test::ReadFile(dir.file("e.csv"));
    const std::vector<std::string_view> rows = test::SplitLines(csv);
    // Row 0 is the header. The last column names the time's source and the first holds the UTC
    // time.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].empty())
            continue;
        const std::string_view source = rows[i].substr(rows[i].rfind(',') + 1);
        counted += source == "counter" ? 1 : 0;
        gps += source == "gps" ? 1 : 0;
        ASSERT_GE(rows[i].size(), 30u);
        utcNs.push_back(test::IsoUtcNs(rows[i].substr(0, rows[i].find(','))));
        // Counted rows come first, then those with a fix.
        EXPECT_EQ(source, counted == utcNs.size() ? "counter" : "gps") << "row " << i;
    }
    ASSERT_EQ(utcNs.size(), test::EventsFileTimes(test::ReadFile(dir.file("e.txt"))).size());
    EXPECT_GT(counted, 500u);
    EXPECT_GT(gps, 1000u);
    for (std::size_t i = 0; i < utcNs.size(); ++i)
        ASSERT_NEAR(static_cast<double>(utcNs[i] - utcNs[0]), made.truthNs[i], 1e3) << "row " << i;

    const std::size_t flux = r.out.find("\"flux\": {");
    ASSERT_NE(flux, std::string::npos);
    EXPECT_NE(r.out.find("\"time\": \"utc\"", flux), std::string::npos);
    const std::size_t start = r.out.find("{\"start\": ", flux);
    ASSERT_NE(start, std::string::npos);
    // Skips the 10 characters of {"start":  to read the first interval's start in seconds.
    const double first = std::stod(r.out.substr(start + 10));
    const double firstEvent = static_cast<double>(utcNs[0]) * 1e-9;
    // The first interval starts at or before the first event, and less than 600 s before it: one
    // 10-minute interval.
    EXPECT_LE(first, firstEvent);
    EXPECT_GT(first + 600, firstEvent);
    // Every event lies in the intervals, those before the lock included.
    std::size_t inIntervals = 0;
    const std::size_t end = r.out.find("\"pressure_coefficient\"", flux);
    // Sums every "events" count between the start of "flux" and "pressure_coefficient". The "+ 10"
    // skips the key's 10 characters.
    for (std::size_t at = r.out.find("\"events\": ", flux); at < end;
         at = r.out.find("\"events\": ", at + 1))
        inIntervals += std::stoul(r.out.substr(at + 10));
    EXPECT_EQ(inIntervals, utcNs.size());
}

struct TruthCase {
    const char* name;
    std::uint64_t events, seed;
    double rateHz;
    unsigned quirks;
};

std::ostream& operator<<(std::ostream& out, const TruthCase& c) {
    return out << c.name;
}

class FixTimeGivesTheTrueTimes : public ::testing::TestWithParam<TruthCase> {};

TEST_P(FixTimeGivesTheTrueTimes, ToTheMicrosecond) {
    const TruthCase& c = GetParam();
    test::TempDir dir;
    loggen::Options o = Generated(c.events, c.seed);
    o.rateHz = c.rateHz;
    o.quirks = c.quirks;
    const LogWithTruth made = GenerateWithTruth(o);
    const CorrectedRun plain = RunOn(dir.path() / "plain", made.log, {});
    const CorrectedRun fixed = RunOn(dir.path() / "fixed", made.log, {"--fix-time"});
    ASSERT_EQ(fixed.result.status, 0) << fixed.result.err;
    const std::vector<double> before = test::EventsFileTimes(plain.events);
    const std::vector<double> after = test::EventsFileTimes(fixed.events);
    // Plain and fixed runs of the same log. The fixed times must match the truth to a microsecond.
    ExpectTruthTimes(after, made.truthNs, 1e3);
    // The report counts the events whose time changed.
    ASSERT_EQ(before.size(), after.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    ASSERT_GT(changed, 0u);
    EXPECT_NE(
        fixed.result.out.find("\"event times set right (" + std::to_string(changed) + " events)\""),
        std::string::npos)
        << changed << fixed.result.out.substr(fixed.result.out.find("\"corrections\""));
}

// Seven parameter sets, named by their names: rates of 3 and 2 events a second, with glitches
// alone or combined with missed PPS, midnight, a slow start, or PPS ahead of triggers.
INSTANTIATE_TEST_SUITE_P(
    BatchCommandCorrections, FixTimeGivesTheTrueTimes,
    ::testing::Values(
        TruthCase{"PpsGlitches", 4000, 3, 3.0, loggen::kQuirkPpsGlitch},
        TruthCase{"PpsGlitchesAt2Hz", 3000, 3, 2.0, loggen::kQuirkPpsGlitch},
        TruthCase{"GlitchesAndMissedPps", 4000, 5, 3.0,
                  loggen::kQuirkPpsGlitch | loggen::kQuirkMissedPps},
        TruthCase{"GlitchesAndMissedPpsAt2Hz", 3000, 7, 2.0,
                  loggen::kQuirkPpsGlitch | loggen::kQuirkMissedPps},
        TruthCase{"GlitchesAndMidnight", 3000, 8, 3.0,
                  loggen::kQuirkPpsGlitch | loggen::kQuirkMissedPps | loggen::kQuirkDateRollover},
        // Events seconds apart after a first line from before a counter jump.
        TruthCase{"LowRateStart", 3000, 9, 3.0,
                  loggen::kQuirkLowRateStart | loggen::kQuirkPpsGlitch | loggen::kQuirkMissedPps},
        TruthCase{"PpsAheadOfTriggers", 3000, 10, 3.0,
                  loggen::kQuirkPpsAhead | loggen::kQuirkPpsGlitch}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
