// velk-batch over many logs: the same report in any order and on any number of
// workers, the logs of a folder or a list, and a stop that names what is complete.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRig.h"
#include "analysis/RunSummaries.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

// Seeds 41, 42 … and 1000 × i events, so the logs differ in size as well as content; for example,
// day3.txt holds 3000 events with seed 43.
std::vector<std::string> WriteLogs(const test::TempDir& dir, int count) {
    std::vector<std::string> logs;
    for (int i = 1; i <= count; ++i) {
        loggen::Options o;
        o.seed = 40 + i;
        o.events = 1000 * i;
        o.decayFraction = 0.2;
        logs.push_back(dir.file("day" + std::to_string(i) + ".txt"));
        test::WriteGeneratedLog(logs.back(), o);
    }
    return logs;
}

// `args` is taken by value and returned with `more` appended after it, so options can go before
// the logs.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(ManyRuns, TheReportIsTheSameForAnyWorkersAndAnyOrder) {
    test::TempDir dir;
    std::vector<std::string> logs = WriteLogs(dir, 5);
    // The one-worker JSON is the reference that the two-worker and reversed-order runs must match
    // byte for byte.
    const test::BatchResult one = test::Batch(With({"--json", "--jobs", "1"}, logs));
    ASSERT_EQ(one.status, 0) << one.err;
    // These finds pin the JSON layout, indentation included, of the runs table, the combined
    // member, the flux and the time of flight.
    EXPECT_NE(one.out.find("\"runs\": [\n"), std::string::npos);
    EXPECT_NE(one.out.find("\"combined\": {"), std::string::npos);
    EXPECT_NE(one.out.find("\"tau_error_ns\": "), std::string::npos);
    EXPECT_NE(one.out.find("  \"flux\": {\n  \"records\": "), std::string::npos);
    EXPECT_NE(one.out.find("  \"time_of_flight\": {\n  \"offsets_ns\": "), std::string::npos);
    EXPECT_EQ(test::Batch(With({"--json", "--jobs", "2"}, logs)).out, one.out);
    std::reverse(logs.begin(), logs.end());
    // The "--jobs=2" spelling and a reversed log order must not change the report.
    EXPECT_EQ(test::Batch(With({"--jobs=2", "--json"}, logs)).out, one.out);
    const test::BatchResult text = test::Batch(With({"--jobs", "2"}, logs));
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Combined lifetime fit"), std::string::npos) << text.out;
    // Each run's begin and end in readable UTC; in the JSON as ISO 8601 too.
    const std::string utc = "20[0-9]{2}-[01][0-9]-[0-3][0-9].[0-2][0-9]:[0-5][0-9]:[0-6][0-9]";
    EXPECT_TRUE(std::regex_search(
        text.out, std::regex("day1.txt: board [0-9]+, " + utc + " to " + utc + ", ")))
        << text.out;
    // The JSON form ends each time in "Z", and end_utc follows begin_utc on the next line.
    EXPECT_TRUE(std::regex_search(
        one.out, std::regex("\"begin_utc\": \"" + utc + "Z\",\n   \"end_utc\": \"" + utc + "Z\"")))
        << one.out;
}

// The member of a JSON report from `"key": ` to the end: the combined one is last.
std::string FromKey(const std::string& json, const std::string& key) {
    // rfind picks the last occurrence, which is the combined member; if the key is missing, the
    // result is empty.
    const std::size_t at = json.rfind("\"" + key + "\": ");
    return at == std::string::npos ? std::string() : json.substr(at);
}

// Every whole number given as `"key": N` in text, in order.
std::vector<std::int64_t> Numbers(const std::string& text, const std::string& key) {
    std::vector<std::int64_t> numbers;
    // The number must be followed by a comma, brace or newline, so a fractional value yields
    // nothing. For example, `"count": 12,` gives 12, while `"count": 1.5,` is skipped.
    const std::regex pattern("\"" + key + "\": (-?[0-9]+)[,}\n]");
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        numbers.push_back(std::stoll((*it)[1]));
    return numbers;
}

// Two days of a board with status records every 5 minutes, the second day twice
// as long, as day1.txt and day2.txt in `dir`.
std::vector<std::string> WriteTwoDays(const test::TempDir& dir,
                                      double decayFraction = loggen::Options{}.decayFraction) {
    std::vector<std::string> logs;
    for (int i = 1; i <= 2; ++i) {
        loggen::Options o;
        o.seed = 60 + i;
        o.events = 2000 * i;
        o.statusMinutes = 5;
        o.decayFraction = decayFraction;
        logs.push_back(dir.file("day" + std::to_string(i) + ".txt"));
        test::WriteGeneratedLog(logs.back(), o);
    }
    return logs;
}

// The flux intervals' starts of a report's last "flux" member.
std::vector<std::string> IntervalStarts(const std::string& json) {
    std::string flux = FromKey(json, "flux");
    // Cuts the text at pressure_coefficient so only the intervals' entries are scanned.
    flux = flux.substr(0, flux.find("\"pressure_coefficient\""));
    std::vector<std::string> starts;
    // Starts are kept as printed strings, so any exponent form survives to the comparison.
    const std::regex pattern("\\{\"start\": ([0-9.e+]+),");
    for (std::sregex_iterator it(flux.begin(), flux.end(), pattern), end; it != end; ++it)
        starts.push_back((*it)[1]);
    return starts;
}

// Runs too small to be fitted alone have no pull (null in the JSON, nothing in the
// text), and with none fitted alone there is no χ² of their τ to give.
struct PullCase {
    const char* name;
    // Events generated for each run, one log per entry.
    std::vector<int> events;  // of each run
    // Text expected right after the consistency heading in the text report.
    const char* consistencySays;
};

class RunsWithoutAFit : public ::testing::TestWithParam<PullCase> {};

TEST_P(RunsWithoutAFit, HaveNoPull) {
    test::TempDir dir;
    std::vector<std::string> logs;
    for (std::size_t i = 0; i < GetParam().events.size(); ++i) {
        loggen::Options o;
        // Seeds 70, 71 … keep each run different.
        o.seed = 70 + i;
        o.events = static_cast<std::uint64_t>(GetParam().events[i]);
        logs.push_back(dir.file("run" + std::to_string(i) + ".txt"));
        test::WriteGeneratedLog(logs.back(), o);
    }
    // No options given, so this is the text report.
    const test::BatchResult text = test::Batch(logs);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Consistency of the runs' τ with the combined τ: " +
                            std::string(GetParam().consistencySays)),
              std::string::npos)
        << text.out;
    // A χ² over zero degrees of freedom must never be printed.
    EXPECT_EQ(text.out.find("χ²/ndf = 0.0/0"), std::string::npos) << text.out;

    const test::BatchResult json = test::Batch(With({"--json"}, logs));
    ASSERT_EQ(json.status, 0) << json.err;
    // Each JSON row is matched with its pull, its disagrees flag and its fit status in a fixed
    // layout.
    const std::regex row(
        "\"pull\": (null|-?[0-9][0-9.e+-]*),\n   \"disagrees\": (?:true|false),\n   "
        "\"fit\": \\{\n    \"status\": \"(\\w+)\"");
    std::size_t rows = 0;
    for (std::sregex_iterator m(json.out.begin(), json.out.end(), row), end; m != end; ++m) {
        // The pull is null exactly when the run's own fit status is not "ok".
        EXPECT_EQ((*m)[1] == "null", (*m)[2] != "ok") << (*m)[0];
        ++rows;
    }
    // Exactly one such row per log, so none was missed by the pattern.
    EXPECT_EQ(rows, logs.size()) << json.out;
}

// Going by these cases, 300-event runs are expected to fail a fit alone while 3000 and 4000 are
// not. The trailing "\n" of the first case checks that nothing follows on its line.
const PullCase kPullCases[] = {
    {"NoneFittedAlone", {300, 300, 300, 300, 300, 300}, "no run could be fitted alone\n"},
    {"OneFittedAlone", {300, 300, 300, 3000}, "only one run could be fitted alone"},
    {"SomeFittedAlone", {300, 3000, 4000}, "χ²/ndf = "},
};

INSTANTIATE_TEST_SUITE_P(ManyRuns, RunsWithoutAFit, ::testing::ValuesIn(kPullCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManyRuns, TheCombinedFluxAndTimeOfFlightHoldEveryRunsIntervalsAndSums) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteTwoDays(dir);
    // The logs are given in reverse order; the combined result must still come out in time order.
    const test::BatchResult both = test::Batch({"--json", logs[1], logs[0]});
    ASSERT_EQ(both.status, 0) << both.err;
    std::vector<std::string> starts;
    std::vector<std::int64_t> pairCounts(kChannelPairCount, 0);
    std::int64_t records = 0;
    for (const std::string& log : logs) {
        const test::BatchResult alone = test::Batch({"--json", log});
        ASSERT_EQ(alone.status, 0) << alone.err;
        const std::vector<std::string> own = IntervalStarts(alone.out);
        ASSERT_FALSE(own.empty());
        starts.insert(starts.end(), own.begin(), own.end());
        const std::vector<std::int64_t> counts =
            Numbers(FromKey(alone.out, "time_of_flight"), "count");
        ASSERT_EQ(counts.size(), pairCounts.size());
        for (std::size_t p = 0; p < counts.size(); ++p)
            pairCounts[p] += counts[p];
        records += Numbers(FromKey(alone.out, "flux"), "records").at(0);
    }
    // The runs lie years apart: every run's intervals on one time line, none made
    // for the time between them.
    std::sort(starts.begin(), starts.end(), [](const std::string& a, const std::string& b) {
        return std::stod(a) < std::stod(b);
    });
    // The combined report must hold exactly the union of the runs' intervals, with none added for
    // the time between the runs.
    EXPECT_EQ(IntervalStarts(both.out), starts);
    EXPECT_EQ(Numbers(FromKey(both.out, "time_of_flight"), "count"), pairCounts);
    EXPECT_EQ(Numbers(FromKey(both.out, "flux"), "records").at(0), records);
}

// The data rows of a plot CSV, cell by cell: no header, no "#" notes.
std::vector<std::vector<std::string>> CsvRows(const std::filesystem::path& file) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(test::ReadFile(file));
    std::string line;
    // The first line is the header and is dropped.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::size_t from = 0;
        // Splits on every comma and keeps empty cells; for example, "5,,2" gives {"5", "", "2"}.
        for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos;
             from = comma + 1)
            cells.push_back(line.substr(from, comma - from));
        cells.push_back(line.substr(from));
        rows.push_back(cells);
    }
    return rows;
}

// Column `column` of a plot CSV added up over its rows.
std::int64_t ColumnSum(const std::filesystem::path& file, std::size_t column) {
    std::int64_t sum = 0;
    for (const auto& row : CsvRows(file))
        sum += row.at(column).empty() ? 0 : std::stoll(row.at(column));
    return sum;
}

int RunProgram(const std::vector<std::string>& args, const test::TempDir& dir) {
    // Runs the program as its own process with stdout and stderr sent to files in `dir`; on
    // failure, the stderr file is printed.
    test::BatchProcess batch(args, -1, dir.file("out.txt"), dir.file("err.txt"));
    const int status = batch.wait();
    EXPECT_EQ(status, 0) << test::ReadFile(dir.path() / "err.txt");
    return status;
}

TEST(ManyRuns, ThePlotsOfSeveralRunsHoldTheirSumsAndTheTimeBetweenThemAsAGap) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteTwoDays(dir, 0.2);
    // Both logs with plots go to dir/both; each log alone goes to own0 and own1 below.
    ASSERT_EQ(RunProgram({logs[0], logs[1], "--plots", dir.file("both")}, dir), 0);
    const std::filesystem::path both = dir.path() / "both";
    for (const char* name : {"lifetime", "rate", "tot", "flux", "tof"}) {
        EXPECT_TRUE(std::filesystem::exists(both / (std::string(name) + ".csv"))) << name;
        // Bytes 1 to 3 of a PNG file's signature read "PNG".
        EXPECT_EQ(test::ReadFile(both / (std::string(name) + ".png")).substr(1, 3), "PNG") << name;
    }
    std::size_t fluxRows = 0;
    std::vector<std::int64_t> events;
    for (std::size_t run = 0; run < logs.size(); ++run) {
        const std::string own = dir.file("own" + std::to_string(run));
        ASSERT_EQ(RunProgram({logs[run], "--plots", own}, dir), 0);
        fluxRows += CsvRows(std::filesystem::path(own) / "flux.csv").size();
        // Column 2 of lifetime.csv holds the counts that the combined plot must total.
        events.push_back(ColumnSum(std::filesystem::path(own) / "lifetime.csv", 2));
    }
    const auto own = [&](std::size_t run, const char* file) {
        return std::filesystem::path(dir.file("own" + std::to_string(run))) / file;
    };
    // Pulse widths, time of flight and lifetimes: the runs' bins added up.
    for (std::size_t column : {2, 3, 4, 5})
        EXPECT_EQ(ColumnSum(both / "tot.csv", column),
                  ColumnSum(own(0, "tot.csv"), column) + ColumnSum(own(1, "tot.csv"), column));
    for (std::size_t column = 2; column < 8; ++column)
        EXPECT_EQ(ColumnSum(both / "tof.csv", column),
                  ColumnSum(own(0, "tof.csv"), column) + ColumnSum(own(1, "tof.csv"), column));
    EXPECT_EQ(ColumnSum(both / "lifetime.csv", 2), events[0] + events[1]);
    // The combined flux has exactly as many rows as the two runs' flux plots together.
    EXPECT_EQ(CsvRows(both / "flux.csv").size(), fluxRows);

    // The rate: the runs' minutes, apart, with one empty row between them.
    const auto rate = CsvRows(both / "rate.csv");
    // The gap row is the one whose column 1 is empty.
    const auto gap =
        std::find_if(rate.begin(), rate.end(), [](const auto& row) { return row.at(1).empty(); });
    ASSERT_NE(gap, rate.end());
    EXPECT_EQ(
        std::count_if(rate.begin(), rate.end(), [](const auto& row) { return row.at(1).empty(); }),
        1);
    ASSERT_NE(gap, rate.begin());
    ASSERT_NE(gap + 1, rate.end());
    // The gap's minute is one past the first run's last minute, and the second run's minutes come
    // after it.
    EXPECT_EQ(std::stoll(gap->at(0)), std::stoll((gap - 1)->at(0)) + 1);
    EXPECT_GT(std::stoll((gap + 1)->at(0)), std::stoll(gap->at(0)));
    // Column 2 names the run: 1 before the gap, 2 after it.
    EXPECT_EQ((gap - 1)->at(2), "1");
    EXPECT_EQ((gap + 1)->at(2), "2");

    // The table of the runs, in time order, with readable UTC times.
    const auto runs = CsvRows(both / "runs.csv");
    ASSERT_EQ(runs.size(), 2u);
    // The CSV writes a space between date and time, not a "T".
    const std::regex utc("20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]");
    for (const auto& row : runs) {
        EXPECT_TRUE(std::regex_match(row.at(3), utc)) << row.at(3);
        EXPECT_TRUE(std::regex_match(row.at(4), utc)) << row.at(4);
    }
    // With this fixed-width layout, comparing the strings compares the times.
    EXPECT_LT(runs[0].at(3), runs[1].at(3));
}

// The studies' options apply to every run: the same offsets taken off each run's
// differences, the same flux intervals.
TEST(ManyRuns, FluxIntervalSpacingAndOffsetsApplyToTheRunsTogether) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteLogs(dir, 2);
    const std::string offsets = dir.file("offsets.csv");
    // Only channel 2 has an offset, -7.5 ns, so the applied offsets show whether the file was
    // read.
    test::WriteFile(offsets, "channel,offset_ns,error_ns\n1,0,0\n2,-7.5,0.02\n3,0,0\n4,0,0\n");
    const std::vector<std::string> options = {"--offsets", offsets,           "--spacing",
                                              "50",        "--flux-interval", "30"};
    const test::BatchResult json = test::Batch(With(With({"--json"}, options), logs));
    ASSERT_EQ(json.status, 0) << json.err;
    const std::string tof = FromKey(json.out, "time_of_flight");
    EXPECT_NE(tof.find("\"applied_offsets_ns\": [0, -7.5, 0, 0]"), std::string::npos) << tof;
    EXPECT_NE(tof.find("\"spacing_cm\": 50"), std::string::npos) << tof;
    // A 30-minute flux interval is reported as 1800 seconds.
    EXPECT_EQ(Numbers(FromKey(json.out, "flux"), "interval_seconds"),
              std::vector<std::int64_t>{1800});
    const test::BatchResult text = test::Batch(With(options, logs));
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Time of flight (rising edges"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Flux (30-minute intervals)"), std::string::npos) << text.out;
    // An unreadable offsets file is an error before any run starts, with status 1.
    const test::BatchResult unreadable =
        test::Batch(With({"--offsets", dir.file("missing.csv")}, logs));
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("No run was started"), std::string::npos) << unreadable.err;
}

TEST(ManyRuns, AFolderAndAListGiveTheirLogsAsNamedOneByOne) {
    test::TempDir dir, lists;
    const std::vector<std::string> logs = WriteLogs(dir, 3);
    std::filesystem::create_directory(dir.path() / "older");
    // A file in a subfolder is not taken as a log, so the folder is not scanned recursively.
    test::WriteFile(dir.path() / "older" / "not-read.txt", "not a log\n");
    const test::BatchResult named = test::Batch(logs);
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(test::Batch({dir.path().string()}).out, named.out);
    const std::string list = lists.file("logs.list");
    // The list is in a different order and has a CRLF line and a blank line; the report must still
    // match the named logs.
    test::WriteFile(list, logs[2] + "\n" + logs[0] + "\r\n\n" + logs[1] + "\n");
    EXPECT_EQ(test::Batch({"--runs-from", list}).out, named.out);
    EXPECT_EQ(named.out.find("not-read"), std::string::npos);
}

TEST(ManyRuns, ClashingOutputNamesAreRefusedBeforeAnyRun) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteLogs(dir, 1);
    // day1.txt and day1.log would both write day1.events.txt under --each-events.
    std::filesystem::copy_file(logs[0], dir.file("day1.log"));
    const test::FolderListing before = test::ListFolder(dir.path());
    const test::BatchResult r = test::Batch({dir.path().string(), "--each-events"});
    // Status 2 with nothing on stdout and the folder unchanged: the refusal comes before any run.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("day1.events.txt"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(test::ListFolder(dir.path()), before);
}

TEST(ManyRuns, AnUnreadableLogIsNamedAndTheOthersAreCombined) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteLogs(dir, 2);
    const test::BatchResult r = test::Batch({logs[0], dir.file("missing.txt"), logs[1]});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
    // The missing log is named on stderr, and the two good runs are still reported and combined.
    EXPECT_NE(r.out.find("Runs (2, 2 combined)"), std::string::npos) << r.out;
}

int Unread(int fd) {
    int bytes = 0;
    // FIONREAD on the FIFO's write end gives the bytes still waiting to be read; the result is -1
    // if the call fails.
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

TEST(ManyRuns, CtrlCStopsEveryWorkerAndNamesTheCompleteAndTheUnfinishedLogs) {
    test::TempDir dir, alone;
    const std::vector<std::string> logs = WriteLogs(dir, 2);
    const std::string fifo = dir.file("day1b.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Reference events file from a lone pass over the first log.
    ASSERT_EQ(test::Batch({logs[0], "--events", alone.file("e.txt")}).status, 0);

    // One worker: the first log, then the FIFO, then the second log.
    test::BatchProcess batch({"--jobs", "1", "--each-events", logs[0], fifo, logs[1]}, -1,
                             dir.file("out"), dir.file("err"));
    // Opening a FIFO for writing blocks until a reader opens it, which with one worker happens
    // only once the first log is done.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Only the first 20000 bytes of a log are sent, so the FIFO's run cannot be complete when the
    // interrupt arrives.
    ASSERT_TRUE(test::WriteAll(writer, test::ReadFile(logs[0]).substr(0, 20000)));
    // The FIFO's bytes are read: the first log is done and the FIFO's run is on.
    ASSERT_TRUE(test::WaitUntil([&] { return Unread(writer) == 0; }));
    ::kill(batch.pid(), SIGINT);
    const int status = batch.wait();
    ::close(writer);

    // 130 is 128 plus SIGINT's number 2, the usual status for an interrupted program.
    EXPECT_EQ(status, 130);
    // The complete log is named first, then the FIFO and the never-started second log as
    // unfinished, in input order.
    EXPECT_EQ(test::ReadFile(dir.path() / "err"),
              "velk-batch: stopped. Complete: " + logs[0] +
                  ". Unfinished (their outputs are incomplete or missing): " + fifo + ", " +
                  logs[1] + ".\n");
    // The first log's events file matches a lone pass except for the line naming the input.
    EXPECT_EQ(test::WithoutInputLine(test::ReadFile(dir.path() / "day1.events.txt")),
              test::WithoutInputLine(test::ReadFile(alone.file("e.txt"))));
    // The second log never started, so it has no events file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "day2.events.txt"));
}

}  // namespace
}  // namespace velk
