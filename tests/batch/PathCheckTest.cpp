/*
 * Checks RunFileOf, which tells whether a path names a run's input, events file or lifetimes file,
 * or none of them. RunFolder builds a temporary folder with real files, a subfolder, a link to the
 * input and a link to the lifetimes file, which does not exist yet. The table spells each path in
 * a different way and expects the same answer however it is spelled. Two further tests cover
 * outputs that are not written and an output whose path is the input's.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "batch/PathCheck.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// A run in a folder of its own: the input and the events file exist, the lifetimes
// file is not written yet; beside them an unrelated file, a subfolder, a link to
// the input and a link to where the lifetimes file will be.
class RunFolder {
  public:
    RunFolder() {
        // Only these three files exist; lifetimes.txt is never created, so the lifetimes role has
        // to be found for a path that does not exist yet.
        for (const char* name : {"log.txt", "events.txt", "other.txt"})
            std::ofstream(dir_.path() / name) << "   123 header line\r\n";
        fs::create_directory(dir_.path() / "sub");
        // Both link targets are relative, so they resolve against the run's folder.
        fs::create_symlink("log.txt", dir_.path() / "link.txt");
        // This link points at nothing until the lifetimes file is written.
        fs::create_symlink("lifetimes.txt", dir_.path() / "dangling.txt");
    }
    RunFiles files() const {
        return {dir_.file("log.txt"), dir_.file("events.txt"), dir_.file("lifetimes.txt"), ""};
    }
    std::string spelled(const char* relative) const { return (dir_.path() / relative).string(); }

  private:
    test::TempDir dir_;
};

struct RunFileCase {
    const char* name;
    const char* spelling;  // relative to the run's folder
    RunFileRole expected;
};

class RunFileOfTable : public ::testing::TestWithParam<RunFileCase> {};

TEST_P(RunFileOfTable, NamesTheFileOfTheRunHoweverSpelled) {
    const RunFileCase& c = GetParam();
    const RunFolder folder;
    // The spelling is streamed after a failure so that the failing case is named.
    EXPECT_EQ(RunFileOf(folder.spelled(c.spelling), folder.files()), c.expected) << c.spelling;
}

INSTANTIATE_TEST_SUITE_P(
    PathCheck, RunFileOfTable,
    ::testing::Values(
        RunFileCase{"InputSamePath", "log.txt", RunFileRole::Input},
        RunFileCase{"InputWithDot", "./log.txt", RunFileRole::Input},
        RunFileCase{"InputThroughLink", "link.txt", RunFileRole::Input},
        RunFileCase{"InputThroughParent", "sub/../log.txt", RunFileRole::Input},
        RunFileCase{"EventsSamePath", "events.txt", RunFileRole::Events},
        RunFileCase{"EventsWithDot", "./sub/.././events.txt", RunFileRole::Events},
        RunFileCase{"LifetimesNotYetWritten", "lifetimes.txt", RunFileRole::Lifetimes},
        RunFileCase{"LifetimesNotYetWrittenThroughParent", "sub/../lifetimes.txt",
                    RunFileRole::Lifetimes},
        RunFileCase{"LifetimesThroughLinkToNothingYet", "dangling.txt", RunFileRole::Lifetimes},
        RunFileCase{"UnrelatedFile", "other.txt", RunFileRole::None},
        RunFileCase{"SameNameInAnotherFolder", "sub/log.txt", RunFileRole::None},
        RunFileCase{"NewFileBeside", "plot.png", RunFileRole::None}),
    [](const ::testing::TestParamInfo<RunFileCase>& info) { return info.param.name; });

TEST(PathCheck, OutputNotWrittenClaimsNoPath) {
    const RunFolder folder;
    RunFiles run = folder.files();
    // Emptied output paths stand for outputs that are not written, so the existing events.txt is
    // then claimed by no role.
    run.events.clear();
    run.lifetimes.clear();
    EXPECT_EQ(RunFileOf(folder.spelled("events.txt"), run), RunFileRole::None);
    EXPECT_EQ(RunFileOf(folder.spelled("lifetimes.txt"), run), RunFileRole::None);
    EXPECT_EQ(RunFileOf(folder.spelled("log.txt"), run), RunFileRole::Input);
}

TEST(PathCheck, OutputNamedAsTheInputReadsAsTheInput) {
    const RunFolder folder;
    RunFiles run = folder.files();
    // The lifetimes path names the input file, spelled another way; a path through the link then
    // still reads as the input.
    run.lifetimes = folder.spelled("./log.txt");
    EXPECT_EQ(RunFileOf(folder.spelled("link.txt"), run), RunFileRole::Input);
}

}  // namespace
}  // namespace velk
