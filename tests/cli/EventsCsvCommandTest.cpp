// velk-batch --csv: the path refused where it would overwrite the input or another
// output, however it is spelled, before any file is touched; and the UTC column
// left empty for a run that has no GPS time.

#include <filesystem>
#include <string>

#include "CliRig.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using test::Batch;

struct CsvRefusal {
    const char* name;
    // Extra arguments; "@" is replaced by the folder of the run.
    std::vector<std::string> args;
    const char* errSays;
};

std::string InFolder(const std::string& arg, const fs::path& dir) {
    return arg.front() == '@' ? (dir / arg.substr(1)).string() : arg;
}

class EventsCsvRefusal : public ::testing::TestWithParam<CsvRefusal> {};

TEST_P(EventsCsvRefusal, LeavesEveryFileAsItWas) {
    test::TempDir dir;
    const std::string sample = test::ReadFile(test::GoldenFile("sample-crlf.txt"));
    test::WriteFile(dir.file("log.txt"), sample);
    test::WriteFile(dir.file("old.txt"), "old\n");
    fs::create_symlink(dir.path() / "log.txt", dir.path() / "link.txt");
    std::vector<std::string> args{dir.file("log.txt")};
    for (const std::string& arg : GetParam().args)
        args.push_back(InFolder(arg, dir.path()));
    const test::BatchResult r = Batch(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().errSays), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(dir.file("log.txt")), sample);
    EXPECT_EQ(test::ReadFile(dir.file("old.txt")), "old\n");
    EXPECT_FALSE(fs::exists(dir.path() / "new.txt"));
}

const CsvRefusal kRefusals[] = {
    {"TheInput", {"--csv", "@log.txt"}, "events CSV"},
    {"ALinkToTheInput", {"--csv", "@link.txt"}, "is the input file"},
    {"TheInputByDotDot", {"--csv", "@./sub/../log.txt"}, "is the input file"},
    {"TheEventsFile", {"--events", "@new.txt", "--csv", "@./new.txt"}, "same file"},
    {"TheLifetimesFile", {"--lifetimes", "@old.txt", "--csv", "@old.txt"}, "same file"},
    {"EmptyName", {"--csv", ""}, "needs a file name"},
};

INSTANTIATE_TEST_SUITE_P(BatchCommand, EventsCsvRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that never had a fix, its events kept and timed by the counter from the
// first: its times are run times only, so the UTC column stays empty.
TEST(BatchCommand, EventsCsvOfARunWithoutGpsTimeHasNoUtcTime) {
    test::TempDir dir;
    loggen::Options options;
    options.events = 50;
    options.quirks = loggen::kQuirkGpsNeverLocked;
    test::WriteGeneratedLog(dir.path() / "log.txt", options);
    const test::BatchResult r =
        Batch({dir.file("log.txt"), "--accept-unlocked-gps", "--csv", dir.file("events.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string csv = test::ReadFile(dir.file("events.csv"));
    const std::size_t firstRow = csv.find('\n') + 1;
    ASSERT_LT(firstRow, csv.size());
    EXPECT_EQ(csv.substr(firstRow, 12), ",0.000000000");
    EXPECT_EQ(csv.find("\n2", firstRow), std::string::npos) << "a row with a UTC time";
    // Nor its source.
    EXPECT_NE(csv.find(",accept-unlocked-gps,\n"), std::string::npos);
}

}  // namespace
}  // namespace velk
