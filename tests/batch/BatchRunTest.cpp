/*
 * Tests for BatchRun, which is driven over a RecordReader hooked into an AnalysisState and writes
 * through an OutputWriters it is given. The first test checks that a run done in zero-budget
 * slices writes the same event and lifetime bytes as a run to the end. The second checks that if
 * an output cannot be opened, begin fails before the state's counters change. The third checks
 * that a write error during the run ends it as Failed and names the path.
 */
#include <gtest/gtest.h>

#include "batch/BatchRun.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

TEST(BatchRun, SlicedAndWholeRunsGiveTheSameBytes) {
    test::TempDir dir;
    const std::string input = (test::GoldenDir() / "sample-faults-lf.txt").string();
    auto run = [&](const std::string& tag, bool sliced) {
        AnalysisState state;
        RecordReader reader;
        EXPECT_TRUE(reader.open(input));
        state.Input = &reader;
        OutputWriters writers;
        BatchRun batch(state, writers);
        BatchOptions options{true,  true, dir.file(tag + "e"), dir.file(tag + "l"), 200, 10000, {},
                             false, ""};
        EXPECT_TRUE(batch.begin(options));
        if (sliced) {
            // With a zero budget each runSlice call does as little as it can before returning, so
            // the loop tests resuming from every break point until the status leaves Running.
            while (batch.runSlice(std::chrono::nanoseconds(0)) == BatchStatus::Running) {
            }
        } else {
            batch.runToEnd();
        }
        EXPECT_EQ(batch.status(), BatchStatus::Finished);
        // The files are complete on disk at the end of the run, while still open.
        const BatchProgress p = batch.progress();
        EXPECT_EQ(p.bytesRead, p.length);
        // Joining both files lets one comparison cover both outputs.
        return test::ReadFile(dir.path() / (tag + "e")) + test::ReadFile(dir.path() / (tag + "l"));
    };
    const std::string whole = run("a", false);
    EXPECT_EQ(run("b", true), whole);
    // This guards against both runs writing nothing, which would also compare equal.
    EXPECT_GT(whole.size(), 100000u);
}

TEST(BatchRun, UnopenableOutputLeavesTheCountersAlone) {
    test::TempDir dir;
    AnalysisState state;
    RecordReader reader;
    reader.openBytes("header\r\n");
    state.Input = &reader;
    // 42 is a marker value: a refused begin must leave it untouched.
    state.RecordsRead = 42;
    OutputWriters writers;
    BatchRun batch(state, writers);
    BatchOptions options;
    options.writeEvents = true;
    // Folders that do not exist make the open fail.
    options.eventsPath = (dir.path() / "no" / "such" / "folder.txt").string();
    EXPECT_FALSE(batch.begin(options));
    EXPECT_NE(batch.error().find("folder.txt"), std::string::npos);
    EXPECT_EQ(state.RecordsRead, 42);
}

TEST(BatchRun, WriteFailureMidRunStopsAndSaysSo) {
    AnalysisState state;
    RecordReader reader;
    ASSERT_TRUE(reader.open((test::GoldenDir() / "sample-crlf.txt").string()));
    state.Input = &reader;
    OutputWriters writers;
    BatchRun batch(state, writers);
    BatchOptions options;
    options.writeEvents = true;
    // Opening /dev/full succeeds but every write fails, so begin passes and the failure comes
    // mid-run.
    options.eventsPath = "/dev/full";
    ASSERT_TRUE(batch.begin(options));
    EXPECT_EQ(batch.runToEnd(), BatchStatus::Failed);
    EXPECT_NE(batch.error().find("/dev/full"), std::string::npos);
}

}  // namespace
}  // namespace velk
