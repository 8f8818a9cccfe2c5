// File faults around a batch run: the input deleted, cut short or grown while it
// is read; outputs that cannot be written; paths with spaces and non-ASCII
// letters; an output that is the input or the other output under another name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "batch/BatchRun.h"
#include "cli/BatchCommand.h"
#include "support/Logs.h"
#include "support/PassRules.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// The record lines of a log held in memory.
std::int64_t RecordsIn(const std::string& log) {
    RecordReader reader;
    reader.openBytes(log);
    std::int64_t records = 0;
    for (std::string line; reader.readLine(line);)
        ++records;
    return records;
}

// ---- The input changed while a run reads it --------------------------------

struct Pass {
    BatchStatus status;
    std::string error;
    RunCounters counters;
    std::int64_t records;
    std::uint64_t bytesRead;
    std::string events;
};

// A run over `input` with the events file, calling `meanwhile` after the first
// slice. A run that needs more slices than one per 512 bytes has stopped moving.
Pass RunChangingInput(const std::string& input, const std::string& events,
                      const std::function<void()>& meanwhile) {
    AnalysisState state;
    RecordReader reader;
    EXPECT_TRUE(reader.open(input));
    state.Input = &reader;
    state.InputPath = input;
    OutputWriters writers;
    BatchRun run(state, writers);
    EXPECT_TRUE(run.begin({true, false, events, "", 200, 10000, {}, false, ""}));
    std::size_t slices = 0;
    const std::size_t maxSlices = reader.length() / 512 + 3;
    while (run.runSlice(std::chrono::nanoseconds(0)) == BatchStatus::Running &&
           ++slices < maxSlices) {
        if (slices == 1 && meanwhile)
            meanwhile();
    }
    writers.closeAll();
    return {run.status(),      run.error(),        state.Counters,
            state.RecordsRead, reader.bytesRead(), test::ReadFile(events)};
}

TEST(InputFault, DeletedDuringARunStaysReadableAndGivesTheFullCounts) {
    // On Linux a file that is open stays readable after its name is removed.
    test::TempDir dir;
    const std::string log = test::LargeLog();
    const std::string input = dir.file("log.txt");
    test::WriteFile(input, log);
    const Pass whole = RunChangingInput(input, dir.file("whole.txt"), nullptr);
    ASSERT_EQ(whole.status, BatchStatus::Finished) << whole.error;

    const Pass deleted =
        RunChangingInput(input, dir.file("events.txt"), [&] { fs::remove(input); });
    EXPECT_FALSE(fs::exists(input));
    EXPECT_EQ(deleted.status, BatchStatus::Finished) << deleted.error;
    EXPECT_EQ(deleted.bytesRead, log.size());
    EXPECT_EQ(deleted.records, whole.records);
    EXPECT_TRUE(deleted.counters == whole.counters);
    EXPECT_EQ(deleted.events, whole.events);
}

struct Truncation {
    const char* name;
    double keep;  // the part of the file left
};

std::ostream& operator<<(std::ostream& out, const Truncation& t) {
    return out << t.name;
}

class TruncatedInput : public ::testing::TestWithParam<Truncation> {};

// The run cannot tell a log cut short from a whole one by its lines, only by its
// length: it fails and says so, instead of passing partial counts off as whole.
TEST_P(TruncatedInput, DuringARunFailsWithAMessageAndNextRunReadsWhatIsLeft) {
    test::TempDir dir;
    const std::string log = test::LargeLog();
    const std::string input = dir.file("log.txt");
    test::WriteFile(input, log);
    const auto keep = static_cast<std::uintmax_t>(log.size() * GetParam().keep);

    AnalysisState state;
    RecordReader reader;
    ASSERT_TRUE(reader.open(input));
    state.Input = &reader;
    state.InputPath = input;
    OutputWriters writers;
    BatchRun run(state, writers);
    ASSERT_TRUE(run.begin({true, false, dir.file("events.txt"), "", 200, 10000, {}, false, ""}));
    ASSERT_EQ(run.runSlice(std::chrono::nanoseconds(0)), BatchStatus::Running);
    fs::resize_file(input, keep);
    std::size_t slices = 0;
    while (run.runSlice(std::chrono::nanoseconds(0)) == BatchStatus::Running &&
           ++slices < log.size() / 512)
        ;
    EXPECT_EQ(run.status(), BatchStatus::Failed);
    EXPECT_NE(run.error().find("became shorter"), std::string::npos) << run.error();
    EXPECT_NE(run.error().find(std::to_string(log.size())), std::string::npos) << run.error();
    EXPECT_LE(state.RecordsRead, RecordsIn(log));
    writers.closeAll();

    // A new pass over the same open file measures it again: what is left is whole.
    ASSERT_TRUE(run.begin({true, false, dir.file("events.txt"), "", 200, 10000, {}, false, ""}));
    EXPECT_EQ(run.runToEnd(), BatchStatus::Finished) << run.error();
    EXPECT_EQ(reader.bytesRead(), keep);
    EXPECT_EQ(test::BrokenRunningSubtractions(state), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(InputFault, TruncatedInput,
                         ::testing::Values(Truncation{"ToNothing", 0.0},
                                           Truncation{"WithinTheBufferedPart", 0.1},
                                           Truncation{"ToHalf", 0.5},
                                           Truncation{"ByOneByte", 0.9999999}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputFault, GrownDuringARunIsReadToItsNewEnd) {
    // A capture that is still running adds lines while they are read: not a fault.
    test::TempDir dir;
    const std::string log = test::LargeLog();
    const std::string more = test::ReadFile(test::GoldenFile("sample-crlf.txt"));
    const std::string input = dir.file("log.txt");
    test::WriteFile(input, log);
    const Pass grown = RunChangingInput(input, dir.file("events.txt"), [&] {
        std::ofstream(input, std::ios::binary | std::ios::app) << more;
    });
    EXPECT_EQ(grown.status, BatchStatus::Finished) << grown.error;
    EXPECT_EQ(grown.bytesRead, log.size() + more.size());
}

// ---- velk-batch and its outputs --------------------------------------------

struct Result {
    int status;
    std::string out, err;
};

Result Batch(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunBatchCommand(args, out, err, false);
    return {status, out.str(), err.str()};
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

struct OutputCase {
    const char* name;
    // Sets the folder up and gives velk-batch's arguments; the input is "log.txt".
    std::function<std::vector<std::string>(const fs::path& dir)> args;
    int status;
    std::vector<std::string> says;     // in the message on stderr
    std::vector<std::string> changed;  // the only entries of the folder that may change
};

std::ostream& operator<<(std::ostream& out, const OutputCase& c) {
    return out << c.name;
}

std::string In(const fs::path& dir, const std::string& name) {
    return (dir / name).string();
}

const std::vector<OutputCase> kOutputCases{
    {"EventsOnAFullDisk",
     [](const fs::path& d) {
         return std::vector<std::string>{In(d, "log.txt"), "--events", "/dev/full"};
     },
     1,
     {"/dev/full", "incomplete"},
     {}},
    {"LifetimesOnAFullDiskAfterTheEventsFile",
     [](const fs::path& d) {
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "e.txt"),
                                         "--lifetimes", "/dev/full"};
     },
     1,
     {"/dev/full", "incomplete"},
     {"e.txt"}},
    // Permission bits do not stop root, whom the CI runs as: a path under a file
    // cannot be created by anyone.
    {"OutputInAFolderThatCannotBeWritten",
     [](const fs::path& d) {
         if (RunningAsRoot())
             return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "log.txt/e.txt")};
         fs::create_directory(d / "locked");
         fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "locked/e.txt")};
     },
     1,
     {"e.txt", "Cannot"},
     {}},
    {"OutputInAMissingFolder",
     [](const fs::path& d) {
         return std::vector<std::string>{In(d, "log.txt"), "--lifetimes", In(d, "none/l.txt")};
     },
     1,
     {"none/l.txt"},
     {}},
    {"SpacesAndNonAsciiLetters",
     [](const fs::path& d) {
         fs::create_directory(fs::u8path(In(d, "M\u00fcon L\u00e4ufe")));
         fs::copy_file(d / "log.txt", fs::u8path(In(d, "M\u00fcon L\u00e4ufe/run 1.txt")));
         return std::vector<std::string>{In(d, "M\u00fcon L\u00e4ufe/run 1.txt"), "--events",
                                         In(d, "M\u00fcon L\u00e4ufe/\u00e9v\u00e9nements 1.txt"),
                                         "--lifetimes",
                                         In(d, "M\u00fcon L\u00e4ufe/Lebensdauer \u00e4.txt")};
     },
     0,
     {},
     {"M\u00fcon L\u00e4ufe/\u00e9v\u00e9nements 1.txt",
      "M\u00fcon L\u00e4ufe/Lebensdauer \u00e4.txt"}},
    // The plots folder is proven writable before the pass: no file is written
    // for a run whose plots could not be.
    {"PlotsIntoAFile",
     [](const fs::path& d) {
         test::WriteFile(d / "plots", "a file\n");
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "e.txt"), "--plots",
                                         In(d, "plots")};
     },
     1,
     {"not a folder", "not started"},
     {}},
    {"PlotsUnderAFile",
     [](const fs::path& d) {
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "e.txt"), "--plots",
                                         In(d, "log.txt/plots/new")};
     },
     1,
     {"log.txt\" is not a folder"},
     {}},
    {"PlotsInAFolderThatCannotBeWritten",
     [](const fs::path& d) {
         if (RunningAsRoot())
             return std::vector<std::string>{In(d, "log.txt"), "--lifetimes", In(d, "l.txt"),
                                             "--plots", In(d, "log.txt/plots")};
         fs::create_directory(d / "locked");
         fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         return std::vector<std::string>{In(d, "log.txt"), "--lifetimes", In(d, "l.txt"), "--plots",
                                         In(d, "locked/plots")};
     },
     1,
     {"plots", "not started"},
     {}},
    {"InputThroughASymlink",
     [](const fs::path& d) {
         fs::create_symlink("log.txt", d / "link.txt");
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "link.txt")};
     },
     2,
     {"is the input file"},
     {}},
    {"InputThroughAHardLink",
     [](const fs::path& d) {
         fs::create_hard_link(d / "log.txt", d / "hard.txt");
         return std::vector<std::string>{In(d, "log.txt"), "--lifetimes", In(d, "hard.txt")};
     },
     2,
     {"is the input file"},
     {}},
    {"InputThroughALinkedFolder",
     [](const fs::path& d) {
         fs::create_directory_symlink(d, d / "again");
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "again/log.txt")};
     },
     2,
     {"is the input file"},
     {}},
    {"InputThroughDotAndDotDot",
     [](const fs::path& d) {
         fs::create_directory(d / "sub");
         return std::vector<std::string>{In(d, "./sub/../log.txt"), "--events",
                                         In(d, "sub/./../log.txt")};
     },
     2,
     {"is the input file"},
     {}},
    // The events file would be created through the link, where the lifetimes file
    // then empties it.
    {"OtherOutputThroughADanglingSymlink",
     [](const fs::path& d) {
         fs::create_symlink("out.txt", d / "link.txt");
         return std::vector<std::string>{In(d, "log.txt"), "--events", In(d, "link.txt"),
                                         "--lifetimes", In(d, "out.txt")};
     },
     2,
     {"same file"},
     {}},
    {"InputThroughAChainOfLinks",
     [](const fs::path& d) {
         fs::create_symlink("log.txt", d / "one.txt");
         fs::create_symlink("one.txt", d / "two.txt");
         return std::vector<std::string>{In(d, "log.txt"), "--lifetimes", In(d, "two.txt")};
     },
     2,
     {"is the input file"},
     {}},
};

class OutputFault : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputFault, ClearMessageExitStatusAndNoOtherFileTouched) {
    const OutputCase& c = GetParam();
    test::TempDir dir;
    const std::string log = test::ReadFile(test::GoldenFile("sample-crlf.txt"));
    test::WriteFile(dir.path() / "log.txt", log);
    const std::vector<std::string> args = c.args(dir.path());
    const auto before = test::ListFolder(dir.path());

    const Result r = Batch(args);
    // Let the folder be cleaned up, whatever the case locked.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_directory() && !entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }

    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("Record Lines Total"), std::string::npos);
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("velk-batch: ", 0), 0u) << r.err;
    }
    for (const std::string& part : c.says)
        EXPECT_NE(r.err.find(part), std::string::npos) << "\"" << part << "\" in: " << r.err;
    std::vector<std::string> expected = c.changed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ChangedEntries(before, test::ListFolder(dir.path())), expected);
    EXPECT_EQ(test::ReadFile(dir.path() / "log.txt"), log);
}

INSTANTIATE_TEST_SUITE_P(BatchCommand, OutputFault, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The heading names the input as it was given, and a path of spaces and
// non-ASCII letters gives the same records as a plain one.
TEST(OutputFault, NonAsciiPathsGiveTheSameRecordsAndNameTheInputAsGiven) {
    test::TempDir dir;
    const std::string plainLog = dir.file("log.txt");
    test::WriteFile(plainLog, test::ReadFile(test::GoldenFile("sample-crlf.txt")));
    const fs::path folder = fs::u8path(dir.file("M\u00fcon L\u00e4ufe"));
    fs::create_directory(folder);
    const std::string log = dir.file("M\u00fcon L\u00e4ufe/run 1.txt");
    fs::copy_file(plainLog, fs::u8path(log));
    const std::string events = dir.file("M\u00fcon L\u00e4ufe/\u00e9v\u00e9nements 1.txt");

    ASSERT_EQ(Batch({plainLog, "--events", dir.file("plain.txt")}).status, 0);
    const Result r = Batch({log, "--events", events});
    ASSERT_EQ(r.status, 0) << r.err;

    auto afterHeading = [](const std::string& file) {
        std::size_t pos = 0;
        for (int line = 0; line < 2; ++line)
            pos = file.find('\n', pos) + 1;
        return file.substr(pos);
    };
    const std::string written = test::ReadFile(fs::u8path(events));
    EXPECT_NE(written.find(" \"Input File: " + log + "\"\r\n"), std::string::npos);
    EXPECT_EQ(afterHeading(written), afterHeading(test::ReadFile(dir.path() / "plain.txt")));
}

}  // namespace
}  // namespace velk
