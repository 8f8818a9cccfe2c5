// velk-batch on logs of boards whose clock is not 25 MHz, and of the older board
// series: the findings name what the clock explains and what --old-board reads, and
// --clock-hz and --old-board time and read such a log as its board meant it.

#include <algorithm>

#include "CliRig.h"

namespace velk {
namespace {

using test::Batch;
using test::BatchResult;

// The older series' clock, given to the generator. The finding shows it as 41.667 MHz, and
// --old-board's correction names it in full.
constexpr std::uint32_t kOlderClockHz = 41666661;

// Options with only the event count and seed set; everything else keeps the generator's defaults.
loggen::Options Generated(std::uint64_t events, std::uint64_t seed) {
    loggen::Options o;
    o.events = events;
    o.seed = seed;
    return o;
}

// The 3000 events are what ValidEvents must reach once --old-board reads the log.
std::string OlderBoardLog() {
    loggen::Options o = Generated(3000, 5);
    o.quirks = loggen::kQuirkOldBoard;
    return test::GenerateLog(o);
}

// No quirks: only the clock differs from a current board's log, so the clock finding should be the
// only one.
std::string CleanLogOfTheOlderClock() {
    loggen::Options o = Generated(5000, 4);
    o.clockHz = kOlderClockHz;
    return test::GenerateLog(o);
}

// The report's findings block, from "Data quality:" on.
std::string FindingsBlock(const std::string& report) {
    // The leading newline means only a line that begins with "Data quality: " matches. An empty
    // result makes every later find fail instead of matching elsewhere in the report.
    const std::size_t at = report.find("\nData quality: ");
    return at == std::string::npos ? std::string() : report.substr(at);
}

// Each call overwrites log.txt in the same folder and puts its path first, before the options;
// that is why the options are taken by value.
BatchResult BatchOn(const test::TempDir& dir, const std::string& log,
                    std::vector<std::string> options) {
    test::WriteFile(dir.path() / "log.txt", log);
    options.insert(options.begin(), dir.file("log.txt"));
    return Batch(options);
}

// The NanoSeconds column of an events file.
std::vector<std::int64_t> NanoSecondsOf(const std::string& events) {
    std::vector<std::int64_t> ns;
    for (const test::EventsFileRow& row : test::EventsFileRows(events))
        ns.push_back(row.nanoSeconds);
    return ns;
}

// The log without the board's "CPLD freq:" reply, which tells its clock.
std::string WithoutClockReply(std::string log) {
    // The exact reply with its CRLF ending. The log must hold it, which the EXPECT_NE checks, and
    // only its first occurrence is removed.
    const std::string reply = "  CPLD freq: 41666661 Hz\r\n";
    const std::size_t at = log.find(reply);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        log.erase(at, reply.size());
    return log;
}

TEST(OlderBoardCommand, ACleanLogOfAnotherClockGetsOnlyTheClockFinding) {
    test::TempDir dir;
    const std::string told = CleanLogOfTheOlderClock();
    // Four runs: clock told or not, each with and without --fix-time. Every one must give exactly
    // one finding, clock-frequency, and none of missed-pps, time-backwards or "all but".
    for (const std::string& log : {told, WithoutClockReply(told)})
        for (const char* fix : {"", "--fix-time"}) {
            SCOPED_TRACE(fix);
            // The two logs are told apart by size, since WithoutClockReply makes the log shorter.
            SCOPED_TRACE(log.size() == told.size() ? "clock told" : "clock not told");
            std::vector<std::string> options;
            // An empty string stands for running without the option.
            if (*fix != '\0')
                options.push_back(fix);
            const BatchResult run = BatchOn(dir, log, options);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string block = FindingsBlock(run.out);
            EXPECT_NE(block.find("\nData quality: 1 finding\n  clock-frequency: "),
                      std::string::npos)
                << block;
            EXPECT_EQ(block.find("missed-pps"), std::string::npos) << block;
            EXPECT_EQ(block.find("time-backwards"), std::string::npos) << block;
            EXPECT_EQ(block.find("all but"), std::string::npos) << block;
        }
}

// Its count is the seconds the clock was measured over, and the sentence says so.
TEST(OlderBoardCommand, TheClockFindingCountsTheSecondsMeasured) {
    test::TempDir dir;
    const BatchResult run = BatchOn(dir, CleanLogOfTheOlderClock(), {});
    const std::string block = FindingsBlock(run.out);
    const std::size_t at = block.find("  clock-frequency: ");
    ASSERT_NE(at, std::string::npos) << block;
    // 19 is the length of "  clock-frequency: ". The count runs from there to the first comma, so
    // "  clock-frequency: 120, ..." gives "120", which the sentence must then repeat.
    const std::string seconds = block.substr(at + 19, block.find(',', at) - at - 19);
    EXPECT_NE(block.find("    Over " + seconds +
                         " seconds measured from its 1PPS counts the "
                         "board's clock runs at 41.667 MHz, not 25 MHz"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("; for a board of the older series, --old-board times them by the "
                         "board's own clock."),
              std::string::npos)
        << block;
}

struct AdviceCase {
    const char* name;
    std::string code;
    std::string says;
    // Left empty, as in the ClockFrequency case, when there is nothing the sentence must avoid.
    std::string never;  // what the sentence must not say
};

std::ostream& operator<<(std::ostream& out, const AdviceCase& c) {
    return out << c.name;
}

class OlderBoardAdvice : public ::testing::TestWithParam<AdviceCase> {};

// What the findings of an older board's log, read as a current board's, tell.
TEST_P(OlderBoardAdvice, NamesWhatOldBoardReads) {
    test::TempDir dir;
    const BatchResult run = BatchOn(dir, OlderBoardLog(), {});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string block = FindingsBlock(run.out);
    // The "\n  " prefix matches the finding's own heading line, not a mention of the code inside
    // another finding's sentence.
    const std::size_t at = block.find("\n  " + GetParam().code + ": ");
    ASSERT_NE(at, std::string::npos) << block;
    // The sentence is the first line after the heading that is indented by four spaces; adding 5
    // skips the newline and those spaces.
    const std::size_t start = block.find("\n    ", at) + 5;
    const std::string sentence = block.substr(start, block.find('\n', start) - start);
    EXPECT_NE(sentence.find(GetParam().says), std::string::npos) << sentence;
    if (!GetParam().never.empty()) {
        EXPECT_EQ(sentence.find(GetParam().never), std::string::npos) << sentence;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BatchCommand, OlderBoardAdvice,
    ::testing::Values(
        AdviceCase{"ClockFrequency", "clock-frequency",
                   "times too large; for a board of the older series, --old-board", ""},
        AdviceCase{"PromptsBeforeDataLines", "spliced-line",
                   "prompts \">\" of the board and were read as header lines; a board of the "
                   "older series prints them, and --old-board reads such lines as data lines.",
                   "do not type"},
        AdviceCase{"TimingStatusTwo", "timing-status",
                   "have timing status 2 and were not counted as valid; a board of the older "
                   "series writes it on each line that more of its event follows, and "
                   "--old-board counts such lines as good.",
                   "check the GPS receiver"},
        AdviceCase{"GateFromRegisterWrites", "no-gate",
                   "its register writes (@0002, @0003) set a gate of 12000 ns, which --old-board "
                   "reads.",
                   "--gate NS"}),
    [](const auto& info) { return std::string(info.param.name); });

// Data lines behind the board's prompts ">", in a log's text.
std::int64_t PromptedDataLines(const std::string& log) {
    std::int64_t n = 0;
    for (std::string_view line : test::SplitLines(log)) {
        // start is 0 when the line has no leading '>' and npos when it is nothing but '>', so only
        // lines with at least one prompt followed by more text are checked.
        const std::size_t start = line.find_first_not_of('>');
        // The bool adds 1 or 0.
        n += start > 0 && start != std::string_view::npos && test::IsDataLine(line.substr(start));
    }
    return n;
}

TEST(OlderBoardCommand, OldBoardReadsEveryEventWithoutFindings) {
    test::TempDir dir;
    const std::string log = OlderBoardLog();
    const BatchResult plain = BatchOn(dir, log, {"--json"});
    const BatchResult old = BatchOn(dir, log, {"--json", "--old-board"});
    ASSERT_EQ(old.status, 0) << old.err;
    ASSERT_GT(PromptedDataLines(log), 20);
    // Plain reading counts the prompted lines as header lines, and --old-board counts them as data
    // lines, so the difference in DataLines must equal their number.
    EXPECT_EQ(test::JsonCounter(old.out, "DataLines") - test::JsonCounter(plain.out, "DataLines"),
              PromptedDataLines(log));
    EXPECT_EQ(test::JsonCounter(old.out, "ValidEvents"), 3000);
    EXPECT_EQ(test::JsonCounter(old.out, "NoGPSUpdate"), 0);
    // With --old-board the quality list is empty, and the corrections name the clock, the older
    // series and the gate read from register writes.
    EXPECT_NE(old.out.find("\"quality\": [],"), std::string::npos) << old.out;
    EXPECT_NE(old.out.find("\"corrections\": [\"times, widths and lifetimes by a clock of "
                           "41666661 Hz\", \"read as a board of the older series ("),
              std::string::npos)
        << old.out;
    EXPECT_NE(old.out.find("a gate of 12000 ns from register writes)\"]"), std::string::npos);
}

// Without its "CPLD freq:" reply the clock is measured from the 1PPS counts before the
// pass, so that no event lies a second or more after its 1PPS.
TEST(OlderBoardCommand, AutoClockWithoutTheBoardsReplyIsMeasured) {
    test::TempDir dir;
    const std::string log = WithoutClockReply(CleanLogOfTheOlderClock());
    const std::string events = dir.file("e.txt");
    // Only the events file of this run is used; the second run below writes to the same file
    // again.
    const BatchResult plain = BatchOn(dir, log, {"--events", events});
    const std::vector<std::int64_t> before = NanoSecondsOf(test::ReadFile(events));
    const BatchResult run = BatchOn(dir, log, {"--clock-hz", "auto", "--events", events});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::int64_t> after = NanoSecondsOf(test::ReadFile(events));
    ASSERT_EQ(after.size(), before.size());
    // Timed as 25 MHz, counts from a 41.67 MHz clock come out about 1.67 times too long, so some
    // events appear a second or more after their 1PPS; once the clock is measured, all fall below
    // one second.
    EXPECT_GT(*std::max_element(before.begin(), before.end()), 1'000'000'000);
    EXPECT_LT(*std::max_element(after.begin(), after.end()), 1'000'000'000);
    // Only the first six digits are checked, since a measured clock need not come out exactly
    // 41666661 Hz.
    EXPECT_NE(run.out.find("  times, widths and lifetimes by a clock of 416666"), std::string::npos)
        << FindingsBlock(run.out);
    EXPECT_EQ(FindingsBlock(run.out).find("clock-frequency"), std::string::npos);
}

// 25 MHz given by its number is the default, to the byte.
TEST(OlderBoardCommand, TheCurrentBoardsClockChangesNothing) {
    test::TempDir dir;
    const std::string log = test::GenerateLog(Generated(2000, 4));
    const std::string events = dir.file("e.txt");
    // The same events file is rewritten by each run, and its first contents are kept to compare
    // against.
    const BatchResult plain = BatchOn(dir, log, {"--events", events});
    const std::string before = test::ReadFile(events);
    const BatchResult given = BatchOn(dir, log, {"--events", events, "--clock-hz", "25000000"});
    EXPECT_EQ(test::ReadFile(events), before);
    EXPECT_EQ(given.out, plain.out);
    // The "=" form of the option must behave like the two-word form, and auto on a 25 MHz log must
    // leave both the report and the events file unchanged.
    const BatchResult automatic = BatchOn(dir, log, {"--events", events, "--clock-hz=auto"});
    EXPECT_EQ(test::ReadFile(events), before);
    EXPECT_EQ(automatic.out, plain.out);
}

}  // namespace
}  // namespace velk
