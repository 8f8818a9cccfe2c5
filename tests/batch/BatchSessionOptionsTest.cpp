// A run begun with values set directly, not typed into a front end, is held to the
// same options check before any file is touched.

#include <gtest/gtest.h>

#include "batch/BatchSession.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// One row of the table; an empty refusal means the run must start and finish.
struct ValuesCase {
    const char* name;
    std::int32_t gateNs, minNs, maxNs;
    std::string refusal;  // the message's first sentence; empty when the run starts
};

// Printing only the name keeps gtest's failure output readable.
std::ostream& operator<<(std::ostream& out, const ValuesCase& c) {
    return out << c.name;
}

// The gate cases mark the ends of the range: 0 and 32767 are taken, while -640 and 40000 are
// refused with the value quoted back. The limit cases refuse a minimum above the maximum but allow
// equal limits.
const ValuesCase kCases[] = {
    {"LimitsOutOfOrderWithoutAnyOutput", 0, 5000, 100,
     "The lower lifetime limit (minimum 5000) is above the upper one (maximum 100)."},
    {"GateBelowZero", -640, 200, 10000,
     "The gate window needs a whole number of ns from 1 to 32767, not \"-640\"."},
    {"GateBeyondSixteenBits", 40000, 200, 10000,
     "The gate window needs a whole number of ns from 1 to 32767, not \"40000\"."},
    {"NoGate", 0, 200, 10000, ""},
    {"HighestGate", 32767, 200, 10000, ""},
    {"EqualLimits", 0, 700, 700, ""},
};

class SessionValues : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(SessionValues, RefusedBeforeAnyFileOrTaken) {
    const ValuesCase& c = GetParam();
    test::TempDir dir;
    BatchSession session;
    ASSERT_TRUE(session.openInput((test::GoldenDir() / "sample-crlf.txt").string()));
    BatchOptions options;
    options.writeEvents = true;
    options.eventsPath = dir.file("events.txt");
    options.minLifetime = c.minNs;
    options.maxLifetime = c.maxNs;
    options.corrections.DefaultGateNs = c.gateNs;
    const bool begun = session.begin(options);
    if (!c.refusal.empty()) {
        EXPECT_FALSE(begun);
        EXPECT_TRUE(session.refusedChoices());
        // Every refusal ends with the same fixed sentence after the case's own first sentence.
        EXPECT_EQ(session.message(),
                  c.refusal + " The run was not started. No file was opened or changed.");
        // A missing events file shows the check ran before any output was opened.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "events.txt"));
        // RecordsRead at zero shows no input was read.
        EXPECT_EQ(session.state().RecordsRead, 0);
        return;
    }
    ASSERT_TRUE(begun) << session.message();
    EXPECT_EQ(session.runToEnd(), BatchStatus::Finished) << session.message();
}

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(BatchSession, SessionValues, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
