// Inputs that the fuzzers found to break the engine, kept under tests/data/fuzz/ in
// the fuzzers' own format (lifetime limits, a corrections byte, then the log), so
// that each can also be replayed by the fuzz target itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/OutputWriters.h"
#include "batch/StatisticsFigures.h"
#include "support/FuzzPassInput.h"
#include "support/PassRules.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

std::filesystem::path FuzzDir() {
    return std::filesystem::path(VELK_TEST_DATA) / "fuzz";
}

std::int64_t LineEnds(const std::string& text) {
    return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Finding {
    const char* file;
    const char* what;
};

void PrintTo(const Finding& finding, std::ostream* out) {
    *out << finding.file;
}

class FuzzFinding : public ::testing::TestWithParam<Finding> {};

// The whole batch pass with both outputs keeps every rule the batch fuzzer checks.
TEST_P(FuzzFinding, BatchPassKeepsItsRules) {
    SCOPED_TRACE(GetParam().what);
    const std::string bytes = test::ReadFile(FuzzDir() / GetParam().file);
    const auto input = test::ReadFuzzPassInput(bytes);
    ASSERT_TRUE(input) << GetParam().file << " is missing or too short";
    test::TempDir dir;
    AnalysisState state;
    state.Corrections = input->corrections;
    RecordReader reader;
    reader.openBytes(std::string(input->log));
    state.Input = &reader;
    OutputWriters writers;
    BatchRun batch(state, writers);
    const BatchOptions options{
        true,  true, dir.file("e"), dir.file("l"), input->minLifetime, input->maxLifetime, {},
        false, ""};
    ASSERT_TRUE(batch.begin(options));
    EXPECT_EQ(batch.runToEnd(), BatchStatus::Finished) << batch.error();
    ASSERT_TRUE(writers.closeAll());

    EXPECT_EQ(test::BrokenPassRules(state), std::vector<std::string>{});
    EXPECT_EQ(state.EventsWritten, state.Counters.EventsCompleted);
    EXPECT_LE(state.LifetimesWritten, kChannels * state.Counters.EventsCompleted);

    // The same pass over nothing gives the headings alone; each event or lifetime
    // written adds one line to them.
    AnalysisState emptyState;
    emptyState.Corrections = input->corrections;
    RecordReader empty;
    empty.openBytes("");
    emptyState.Input = &empty;
    OutputWriters emptyWriters;
    BatchRun emptyBatch(emptyState, emptyWriters);
    const BatchOptions emptyOptions{
        true,  true, dir.file("e0"), dir.file("l0"), options.minLifetime, options.maxLifetime, {},
        false, ""};
    ASSERT_TRUE(emptyBatch.begin(emptyOptions));
    emptyBatch.runToEnd();
    ASSERT_TRUE(emptyWriters.closeAll());
    EXPECT_EQ(LineEnds(test::ReadFile(dir.path() / "e")),
              LineEnds(test::ReadFile(dir.path() / "e0")) + state.EventsWritten);
    EXPECT_EQ(LineEnds(test::ReadFile(dir.path() / "l")),
              LineEnds(test::ReadFile(dir.path() / "l0")) + state.LifetimesWritten);
    EXPECT_EQ(test::SharesOutOfRange(StatisticsFigures(state)), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzFinding,
                         ::testing::Values(Finding{"tot-after-saturated-rising.bin",
                                                   "a continuation line far before its event's "
                                                   "first line overflowed the time over threshold"},
                                           Finding{"utf16-cut-mid-unit.bin",
                                                   "a UTF-16 log cut within a code unit, read as "
                                                   "the older board's with its clock found"}),
                         [](const ::testing::TestParamInfo<Finding>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A wrong first clock digit puts the event's first line 0xA0000000 ticks after its
// continuation line; the continuation's rising edge time saturates at the lowest
// 32-bit value and the falling edge of the first line (5 counts) comes after it.
// The time over threshold is then the largest value, never a wrapped negative one.
TEST(FuzzFinding, TimeOverThresholdAfterASaturatedRisingEdgeSaturates) {
    const std::string input =
        test::ReadFile(FuzzDir() / "tot-after-saturated-rising.bin").substr(test::kFuzzPassPrefix);
    test::MemoryPass pass(input);
    pass.step();
    pass.step();
    const EventRecord& event = pass.state.CurrentEvent;
    ASSERT_TRUE(event.ChRisingSeen[1] && event.ChFallingSeen[1]);
    EXPECT_EQ(event.ChRisingTime[1], INT32_MIN);
    EXPECT_EQ(event.ChFallingTime[1], 5);
    EXPECT_EQ(event.ChTOT[1], INT32_MAX);
}

}  // namespace
}  // namespace velk
