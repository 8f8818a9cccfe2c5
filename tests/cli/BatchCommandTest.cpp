/*
 * Exercises velk-batch in process through RunBatchCommand, with string streams standing in for
 * standard output and error. The tests cover several areas: argument errors that exit 2 with a
 * single prefixed line, the shared option table, help text, GNU option spellings, inputs without
 * data, file errors that exit 1, outputs that would collide with the input or with each other,
 * report arithmetic, golden output files, the fit line, plot data and ParseLimit. Some tests
 * switch the working directory and switch it back before any ASSERT, so a failure never leaves
 * later tests running in a temporary folder.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <utility>

#include "batch/BatchWords.h"
#include "batch/LimitText.h"
#include "cli/BatchCommand.h"
#include "support/OptionCases.h"
#include "support/PassRules.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// The exit status and everything the command wrote to each stream, captured as text for one run.
struct Result {
    int status;
    std::string out, err;
};

// Every call passes false as the last argument, so all tests here run the command the same way.
Result Batch(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunBatchCommand(args, out, err, false);
    return {status, out.str(), err.str()};
}

// The name doubles as the gtest case name, so it must be unique in the table and made of letters,
// digits and underscores.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string says;  // in the one line on stderr
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const UsageCase& c) {
    return out << c.name;
}

// "a" is never opened: every case is refused before the input is.
const std::vector<UsageCase> kUsageCases{
    {"NoArguments", {}, "no input file"},
    {"UnknownOption", {"--bogus", "x"}, "unknown option --bogus"},
    {"UnknownShortOption", {"a", "-x"}, "unknown option -x"},
    {"TwoInputsWithOneEventsFile", {"a", "b", "--events", "e"}, "--each-events"},
    {"ZeroJobs", {"a", "--jobs", "0"}, "from 1 to 256"},
    {"JobsInWords", {"a", "b", "--jobs", "two"}, "\"two\""},
    {"EachDirWithoutOutputs", {"a", "b", "--each-dir", "d"}, "--each-dir needs"},
    {"ManyRunsWithPlots", {"a", "b", "--plots", "p"}, "take one run"},
    {"ManyRunsFromStandardInput", {"-", "b"}, "--runs-from"},
    {"EmptyInputName", {""}, "input file name is empty"},
    {"MissingValue", {"a", "--min"}, "--min needs a value"},
    {"LetterLimit", {"a", "--max", "abc"}, "\"abc\""},
    {"LimitBeyond32Bits", {"a", "--min", "99999999999"}, "from 0 to 32767"},
    {"ZeroBins", {"a", "--bins", "0"}, "1 to 100000"},
    {"TooManyBins", {"a", "--bins", "100001"}, "1 to 100000"},
    {"WordBins", {"a", "--bins", "ten"}, "\"ten\""},
    {"FitFromWithUnit", {"a", "--fit-from", "1 µs"}, "--fit-from"},
    {"PlotsWithoutFolder", {"a", "--plots"}, "--plots needs a value"},
    {"EmptyEventsName", {"a", "--events", ""}, "--events needs a file name"},
    {"EmptyLifetimesNameAfterEquals", {"a", "--lifetimes="}, "--lifetimes needs a file name"},
    {"EmptyPlotsName", {"a", "--plots="}, "--plots needs a folder name"},
    {"OptionTwice", {"a", "--min", "300", "--min=400"}, "--min is given more than once"},
    {"FlagTwice", {"a", "--json", "--json"}, "--json is given more than once"},
    {"EventsTwice", {"a", "--events", "e1", "--events", "e2"}, "--events is given more than once"},
    {"ValueForAFlag", {"a", "--fit=yes"}, "--fit takes no value"},
    {"InvertedLimits", {"a", "--min", "5000", "--max", "100"}, "--min 5000"},
    {"MinAboveTheDefaultMax", {"a", "--min", "20000"}, "--max 10000"},
    {"ZeroGate", {"a", "--gate", "0"}, "1 to 32767"},
    {"GateBeyond16Bits", {"a", "--gate=32768"}, "1 to 32767"},
    {"NegativeGate", {"a", "--gate", "-640"}, "1 to 32767"},
    {"ZeroFluxInterval", {"a", "--flux-interval", "0"}, "1 to 1440 or \"status\""},
    {"FluxIntervalBeyondADay", {"a", "--flux-interval=1441"}, "1 to 1440"},
    {"FluxIntervalInWords", {"a", "--flux-interval", "hourly"}, "\"hourly\""},
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// Each refusal must exit 2, put exactly one newline on stderr, start with the program prefix,
// contain the case's words and write nothing to stdout.
TEST_P(UsageError, ExitsTwoWithOneLineAndNoOutput) {
    const Result r = Batch(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // rfind with a start position of 0 can only match at position 0, so comparing the result with
    // 0 is a starts-with check.
    EXPECT_EQ(r.err.rfind("velk-batch: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, UsageError, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value of the shared table as velk-batch takes it, "--name=VALUE", so that an
// empty value stays one; with --fit, so that the fit options are used too.
std::vector<std::string> WithOption(const std::string& input, const test::OptionCase& c) {
    // The input comes first and --fit last; the option itself is spelled by BatchOptionWords so
    // that the table's option names map to their command-line form.
    return {input, BatchOptionWords().of(c.option) + "=" + c.text, "--fit"};
}

class RefusedOption : public ::testing::TestWithParam<test::OptionCase> {};
class TakenOption : public ::testing::TestWithParam<test::OptionCase> {};

// Only the start of stderr is compared: the prefix, the shared refusal wording, then " (".
// Whatever follows the parenthesis is left free.
TEST_P(RefusedOption, ExitsTwoInTheWordsTheWindowsUse) {
    const test::OptionCase& c = GetParam();
    const Result r = Batch(WithOption("a", c));
    EXPECT_EQ(r.status, 2);
    // Built from test::RefusalIn with the batch option words, so the expected text follows the
    // shared table rather than a copy of it.
    const std::string line = "velk-batch: " + test::RefusalIn(c, BatchOptionWords()) + " (";
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST_P(TakenOption, RunsAsInTheWindows) {
    // Success here means exit 0, an empty stderr and a fit line, which is printed only because
    // WithOption appends --fit.
    const Result r = Batch(WithOption(VELK_EXAMPLES "/example.txt", GetParam()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Lifetime fit"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, RefusedOption,
                         ::testing::ValuesIn(test::RefusedOptionCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BatchCommand, TakenOption, ::testing::ValuesIn(test::TakenOptionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each entry is a substring that must appear in the help text. The "\n  0 " style entries check
// that each exit status starts its own indented line, and "-h" must give byte-identical output.
TEST(BatchCommand, HelpListsTheExitStatusesAndEveryDefault) {
    const Result help = Batch({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: velk-batch", 0), 0u);
    for (const char* words : {"--events FILE",
                              "--csv FILE",
                              "--lifetimes FILE",
                              "--min NS",
                              "(default 200)",
                              "--max NS",
                              "(default 10000)",
                              "--plots DIR",
                              "--json",
                              "--fit ",
                              "--fit-from NS",
                              "at or after 500 ns",
                              "prompt peak",
                              "--bins N",
                              "(default 40)",
                              "--gate NS            Gate window (ns) when the log sets none",
                              "--accept-unlocked-gps",
                              "--flux-interval MIN|status",
                              "--fix-time",
                              "--version",
                              "--runs-from FILE",
                              "--jobs N",
                              "--each-events",
                              "--each-lifetimes",
                              "--each-dir DIR",
                              "\n  0 ",
                              "\n  1 ",
                              "\n  2 ",
                              "\n  130 ",
                              "Ctrl-C",
                              "'--' ends"}) {
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
    }
    EXPECT_EQ(Batch({"-h"}).out, help.out);
    EXPECT_EQ(Batch({"--version"}).out.rfind("velk-batch ", 0), 0u);
}

// --name=value is --name value; after "--" a name that starts with "-" is a file.
TEST(BatchCommand, GnuOptionFormsGiveTheSameRun) {
    // The copied golden log gets a name that starts with a dash, to tell option parsing apart from
    // file names.
    test::TempDir dir;
    test::WriteFile(dir.path() / "-odd.txt", test::ReadFile(test::GoldenFile("sample-crlf.txt")));
    // Relative names below resolve inside the temporary folder. The old directory is restored
    // before the first ASSERT, whose early return would otherwise skip restoring it.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    // The same run three ways: separate values with "--" before the dash name, joined "=" values
    // with a "./" prefix, and the bare dash name, which must be taken as an option and refused.
    const Result spaced = Batch({"--min", "300", "--lifetimes", "l1.txt", "--", "-odd.txt"});
    const Result joined = Batch({"--min=300", "--lifetimes=l2.txt", "./-odd.txt"});
    const Result dashInput = Batch({"-odd.txt"});
    std::filesystem::current_path(cwd);
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    ASSERT_EQ(joined.status, 0) << joined.err;
    // Two spaces before 300 follow the file's own layout; finding 300 shows that --min reached the
    // lifetimes file.
    EXPECT_NE(test::ReadFile(dir.path() / "l1.txt").find("Lifetimes from  300 "),
              std::string::npos);
    // The runs spell the input differently ("-odd.txt" and "./-odd.txt"), so each text is compared
    // only from the end of the line that names it.
    const auto afterInputName = [](const std::string& text) {
        return text.substr(text.find('\n', text.find("-odd.txt")));
    };
    EXPECT_EQ(afterInputName(spaced.out), afterInputName(joined.out));
    EXPECT_EQ(afterInputName(test::ReadFile(dir.path() / "l1.txt")),
              afterInputName(test::ReadFile(dir.path() / "l2.txt")));
    EXPECT_EQ(dashInput.status, 2);
    EXPECT_NE(dashInput.err.find("unknown option -odd.txt"), std::string::npos) << dashInput.err;
}

// An input that holds no data line is read to its end, and the user is told that it
// does not look like a board log.
TEST(BatchCommand, AnInputWithoutDataLinesIsSaidSo) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "notes.txt", "shopping list\nmilk\n");
    test::WriteFile(dir.path() / "empty.txt", "");
    // The finding counts the lines read, from the first; an empty file has none.
    const std::pair<const char*, const char*> finding[] = {
        {"notes.txt", "{\"code\": \"no-data\", \"count\": 2, \"first_line\": 1, "},
        {"empty.txt", "{\"code\": \"no-data\", \"count\": 0, \"first_line\": 0, "}};
    // An input without data is not an error: the exit stays 0 and the warning goes to stderr. The
    // JSON run shows a DataLines of 0 and the finding, and the text run shows the same finding in
    // words.
    for (const auto& [name, member] : finding) {
        const Result r = Batch({dir.file(name), "--json"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "velk-batch: no data lines: is this a board log?\n") << name;
        EXPECT_NE(r.out.find("\"DataLines\": 0"), std::string::npos) << name;
        EXPECT_NE(r.out.find(member), std::string::npos) << r.out;
        const Result text = Batch({dir.file(name)});
        EXPECT_NE(text.out.find("\n  no-data: "), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("is this a board log? Check that the right file was chosen."),
                  std::string::npos)
            << text.out;
    }
    // A real log gets no warning, so the message depends on the input and is not printed on every
    // run.
    EXPECT_EQ(Batch({test::GoldenFile("sample-crlf.txt")}).err, "");
}

TEST(BatchCommand, FileErrorsExitOne) {
    test::TempDir dir;
    EXPECT_EQ(Batch({dir.file("none.txt")}).status, 1);
    // /dev/full opens normally but every write to it fails, so the failure shows up while writing
    // and is reported as incomplete output with exit 1.
    const Result full = Batch({test::GoldenFile("sample-crlf.txt"), "--events", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("incomplete"), std::string::npos);
    // A folder given as the events file is also a file error (exit 1), not a usage error.
    const Result folder =
        Batch({test::GoldenFile("sample-crlf.txt"), "--events", dir.path().string()});
    EXPECT_EQ(folder.status, 1);
}

// Both outputs are proven openable before either is emptied.
TEST(BatchCommand, AnOutputThatCannotBeOpenedLeavesTheOtherAsItWas) {
    // The lifetimes path lies in a folder that does not exist, so it cannot be opened. The events
    // file must keep "old\n" and the missing folder must not be created.
    test::TempDir dir;
    const std::string events = dir.file("e.txt");
    test::WriteFile(events, "old\n");
    const Result r = Batch({test::GoldenFile("sample-crlf.txt"), "--events", events, "--lifetimes",
                            dir.file("missing/l.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not started"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(events), "old\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(BatchCommand, RefusesAnOutputThatIsTheInputOrTheOtherOutput) {
    test::TempDir dir;
    const std::string input = dir.file("log.txt");
    test::WriteFile(input, test::ReadFile(test::GoldenFile("sample-crlf.txt")));
    std::filesystem::create_symlink(input, dir.path() / "link.txt");
    // "sub" has to exist for "sub/.." to resolve back to the input's folder.
    std::filesystem::create_directories(dir.path() / "sub");
    // Four spellings of the input: plain, a symlink, through "sub/.." and through ".". Each must
    // exit 2 and leave the input byte-identical to the golden log.
    for (const std::string& output :
         {input, dir.file("link.txt"), (dir.path() / "sub" / ".." / "log.txt").string(),
          (dir.path() / "." / "log.txt").string()}) {
        const Result r = Batch({input, "--lifetimes", output});
        EXPECT_EQ(r.status, 2) << output;
        EXPECT_EQ(test::ReadFile(input), test::ReadFile(test::GoldenFile("sample-crlf.txt")));
    }
    // "out.txt" and "./out.txt" are one file, so the run is refused before either output is
    // created.
    const Result both =
        Batch({input, "--events", dir.file("out.txt"), "--lifetimes", dir.file("./out.txt")});
    EXPECT_EQ(both.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));
}

// The counters of a statistics report, read back by their captions.
struct ReportCounts {
    RunCounters counters;
    std::int64_t records = 0;
};

// Each caption's "-", "=", "/", "(", ")" and "." are escaped, and the caption is followed by
// whitespace and a signed integer. For example, "- Header Lines" becomes the pattern \- Header
// Lines\s+(-?\d+). A caption that is not found fails the expectation and reads as 0.
ReportCounts ReadReport(const std::string& report) {
    auto value = [&report](const std::string& caption) -> std::int64_t {
        const std::regex re(std::regex_replace(caption, std::regex(R"([-=/().])"), R"(\$&)") +
                            R"(\s+(-?\d+))");
        std::smatch m;
        EXPECT_TRUE(std::regex_search(report, m, re)) << caption;
        return m.empty() ? 0 : std::stoll(m[1]);
    };
    ReportCounts read;
    RunCounters& c = read.counters;
    read.records = value("Record Lines Total");
    c.HeaderLines = value("- Header Lines");
    c.DataLines = value("= Data Lines");
    c.InvalidGPSStatus = value("- Invalid GPS Status");
    c.NoFPGAClock = value("- No FPGA clock");
    c.NoGPSUpdate = value("- No GPS update");
    c.ValidDataLines = value("= Valid Data Lines");
    c.EventsTotal = value("Events Total");
    c.InvalidEvents = value("- Invalid Event");
    c.ValidEvents = value("= Valid Events");
    c.TriggersTotal = value("Triggers Total");
    c.FallingOrphans = value("- Falling Orphans");
    c.FallingBefore = value("- Falling before Rise");
    c.RisingOrphans = value("- Rising Orphans");
    c.MultipleTriggers = value("- Multiple Triggers");
    c.NormalTriggers = value("= Normal Triggers");
    return read;
}

// BrokenRunningSubtractions lists every report subtraction that does not add up, so an empty
// vector means all of them hold.
TEST(BatchCommand, ReportRunningSubtractionsHold) {
    const Result r = Batch({test::GoldenFile("sample-faults-lf.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const ReportCounts report = ReadReport(r.out);
    EXPECT_EQ(test::BrokenRunningSubtractions(report.counters, report.records),
              std::vector<std::string>{});
    // Faults that the subtractions take away were there to take.
    EXPECT_GT(report.counters.InvalidGPSStatus, 0);
    // Orphans of either edge are enough; the log only has to give the trigger subtractions
    // something to remove.
    EXPECT_GT(report.counters.FallingOrphans + report.counters.RisingOrphans, 0);
}

TEST(BatchCommand, JsonAndFilesMatchTheReference) {
    test::TempDir dir;
    const std::string cwd = std::filesystem::current_path().string();
    // From the golden folder the input is given by its bare name. The output files are compared
    // whole with the references, including their line that names the input.
    std::filesystem::current_path(test::GoldenDir());
    const Result r = Batch({"sample-crlf.txt", "--events", dir.file("e.txt"), "--lifetimes",
                            dir.file("l.txt"), "--min", "199.5", "--max", "10000", "--json"});
    std::filesystem::current_path(cwd);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(dir.path() / "e.txt"),
              test::ReadFile(test::GoldenFile("sample-crlf.events.txt")));
    EXPECT_EQ(test::ReadFile(dir.path() / "l.txt"),
              test::ReadFile(test::GoldenFile("sample-crlf.lifetimes.txt")));
    EXPECT_NE(r.out.find("\"txtAvgTrig\": \"3.6\""), std::string::npos);
    // The 166 lifetimes written must equal the 166 analysis candidates checked below.
    EXPECT_NE(r.out.find("\"LifetimesWritten\": 166"), std::string::npos);
    // The plots gather the candidates the lifetimes file lists, the same limits included.
    EXPECT_NE(r.out.find("\"analysis\": {"), std::string::npos);
    EXPECT_NE(r.out.find("\"candidates\": 166,"), std::string::npos) << r.out;
}

TEST(BatchCommand, FitLineFollowsTheReport) {
    const Result plain = Batch({test::GoldenFile("sample-crlf.txt")});
    EXPECT_EQ(plain.out.find("Lifetime fit"), std::string::npos);
    struct Case {
        std::vector<std::string> options;
        std::string heading;
        std::string words;
    };
    for (const Case& c : {
             Case{{"--bins", "10"}, "200 to 10000 ns", "τ = "},
             // Limits that leave a handful of candidates: it says so and shows no τ.
             Case{{"--min", "9000"}, "9000 to 10000 ns", "No lifetime fit: too few"},
         }) {
        std::vector<std::string> args{test::GoldenFile("sample-crlf.txt"), "--fit"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result fitted = Batch(args);
        ASSERT_EQ(fitted.status, 0) << fitted.err;
        // compare(0, size, plain) == 0 means the fitted output begins with the whole plain output,
        // so --fit only adds text at the end.
        ASSERT_EQ(fitted.out.compare(0, plain.out.size(), plain.out), 0);
        const std::string line = fitted.out.substr(plain.out.size());
        // The heading shows the limits in force: the defaults give "200 to 10000 ns", and --min
        // 9000 gives "9000 to 10000 ns".
        EXPECT_EQ(
            line.rfind("\nLifetime fit (first candidate of each event, " + c.heading + "): ", 0),
            0u)
            << line;
        EXPECT_NE(line.find(c.words), std::string::npos) << line;
        // Two newlines in the tail: the one that separates it from the report and the one that
        // ends the fit line.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 2);
    }
}

TEST(BatchCommand, PlotFilesNeverReplaceTheInput) {
    test::TempDir dir;
    const std::string input = dir.file("rate.csv");
    test::WriteFile(input, test::ReadFile(test::GoldenFile("sample-crlf.txt")));
    // An input named rate.csv in the plots folder would be overwritten by the rate data, so the
    // run exits 2, names the file and writes no plot data at all.
    const Result r = Batch({input, "--plots", dir.path().string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("rate.csv"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(input), test::ReadFile(test::GoldenFile("sample-crlf.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "lifetime.csv"));

    // An events file named tot.png inside the plots folder is refused the same way.
    const Result events = Batch({test::GoldenFile("sample-crlf.txt"), "--events",
                                 dir.file("tot.png"), "--plots", dir.file(".")});
    EXPECT_EQ(events.status, 2);
}

TEST(BatchCommand, PlotDataIsWrittenIntoANewFolder) {
    test::TempDir dir;
    const std::filesystem::path plots = dir.path() / "new" / "plots";
    const Result r = Batch({test::GoldenFile("sample-crlf.txt"), "--plots", plots.string()});
    // This test program has no plot module beside it; the images fail with a message
    // that says so, and the data files are there all the same.
    for (const char* stem : {"lifetime", "rate", "tot"}) {
        const std::string csv = test::ReadFile(plots / (std::string(stem) + ".csv"));
        // More than one newline means a header plus at least one data row.
        EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 1) << stem;
    }
    // The rate data starts with its header and then a row for minute 0.
    EXPECT_EQ(test::ReadFile(plots / "rate.csv").rfind("minute,events\n0,", 0), 0u);
    // The studies' data, written even where the log holds nothing for them.
    for (const char* stem : {"flux", "tof"}) {
        const std::filesystem::path csv = plots / (std::string(stem) + ".csv");
        EXPECT_TRUE(std::filesystem::is_regular_file(csv)) << stem;
        EXPECT_FALSE(test::ReadFile(csv).empty()) << stem;
    }
    // Exit 1 comes from the failed images alone, since all the data files above were written.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("velk-plots.so"), std::string::npos) << r.err;
}

// ParseLimit trims spaces and accepts a sign, a fraction rounded half to even and an exponent, up
// to 2147483647. It refuses empty text, trailing letters, 2147483648, nan, inf, a comma decimal
// and a space after the sign.
TEST(LimitText, ParsesLikeTheLimitBoxes) {
    EXPECT_EQ(ParseLimit("200"), 200);
    EXPECT_EQ(ParseLimit(" -5 "), -5);
    EXPECT_EQ(ParseLimit("+7"), 7);
    EXPECT_EQ(ParseLimit("2.5"), 2);
    EXPECT_EQ(ParseLimit("3.5"), 4);
    EXPECT_EQ(ParseLimit("1e3"), 1000);
    EXPECT_EQ(ParseLimit("2147483647"), 2147483647);
    for (const char* bad : {"", "abc", "12abc", "2147483648", "nan", "inf", "1,5", "- 3"}) {
        EXPECT_FALSE(ParseLimit(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace velk
