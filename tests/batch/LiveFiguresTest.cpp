#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/LiveFigures.h"
#include "support/Logs.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using Clock = LiveFigures::Clock;
using std::chrono::seconds;
using test::DataLine;

const std::string kOpen3 = "BC 00 3D 00 00 00 3F 00";    // a new event: channels 1, 2, 4 rising
const std::string kCh3Rise = "00 00 00 00 25 00 00 00";  // continuation: channel 3 rising

struct FeedCase {
    std::string name;
    std::string log;  // a reference log's name, or the bytes themselves
    std::size_t piece;

    friend void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }
};

std::string LogBytes(const FeedCase& c) {
    if (c.log.rfind("golden:", 0) == 0)
        return test::ReadFile(test::GoldenDir() / (c.log.substr(7) + ".txt"));
    return c.log;
}

void FeedInPieces(LiveFigures& live, const std::string& bytes, std::size_t piece) {
    for (std::size_t i = 0; i < bytes.size(); i += piece)
        live.feed(std::string_view(bytes).substr(i, piece));
}

class LiveFeed : public ::testing::TestWithParam<FeedCase> {};

// Whatever pieces the bytes come in (down to single bytes, so that every line end
// and every CR LF pair is split somewhere), the live pass ends as a batch pass over
// the same bytes: an event in progress stays open between feeds and no line is
// read twice or lost.
TEST_P(LiveFeed, EndsAsABatchPassOverTheSameBytes) {
    const std::string bytes = LogBytes(GetParam());
    LiveFigures live;
    FeedInPieces(live, bytes, GetParam().piece);
    live.finish();
    test::MemoryPass batch(bytes);
    batch.runToEnd();

    const AnalysisState& state = live.state();
    EXPECT_EQ(state.RecordsRead, batch.state.RecordsRead);
    EXPECT_TRUE(state.Counters == batch.state.Counters);
    EXPECT_TRUE(state.LastEvent == batch.state.LastEvent);
    EXPECT_TRUE(state.CurrentEvent == batch.state.CurrentEvent);
    EXPECT_EQ(state.Setup.GateWindow, batch.state.Setup.GateWindow);
    EXPECT_EQ(state.Setup.SerialNumber, batch.state.Setup.SerialNumber);
    EXPECT_EQ(state.BeginTime, batch.state.BeginTime);
    EXPECT_TRUE(state.Quality.LongLine == batch.state.Quality.LongLine);

    const LiveSnapshot s = live.snapshot();
    EXPECT_EQ(s.lines, batch.state.RecordsRead);
    EXPECT_EQ(s.dataLines, batch.state.Counters.DataLines);
    EXPECT_EQ(s.events, batch.state.Counters.EventsTotal);
    for (int n = 1; n <= kChannels; ++n)
        EXPECT_EQ(s.triggers[n].count, batch.state.Counters.ChTriggerCount[n]) << "channel " << n;
}

std::vector<FeedCase> FeedCases() {
    // A last line that continues an event, ending in a lone CR; and one without a line end.
    const std::string endsInCr =
        DataLine("00001000", kOpen3) + "\r" + DataLine("00001001", kCh3Rise) + "\r";
    const std::string noLastEnd =
        "V1\r\r\n" + DataLine("00001000", kOpen3) + "\r\n" + DataLine("00001001", kCh3Rise);
    std::vector<FeedCase> cases;
    for (const char* log :
         {"sample_crlf", "sample_faults_lf", "sample_board_replies", "review_small"}) {
        std::string file = log;
        std::replace(file.begin(), file.end(), '_', '-');
        for (std::size_t piece : {1u, 2u, 5u, 71u, 4096u, 1u << 20})
            cases.push_back(
                {std::string(log) + "_by_" + std::to_string(piece), "golden:" + file, piece});
    }
    for (std::size_t piece : {1u, 3u, 1u << 20}) {
        cases.push_back({"ends_in_cr_by_" + std::to_string(piece), endsInCr, piece});
        cases.push_back({"no_last_line_end_by_" + std::to_string(piece), noLastEnd, piece});
    }
    // Megabytes without a line end (noise on the port, a wrong baud rate), at the
    // end or followed by data lines: the engine keeps the first 64 KiB of that line
    // and counts it as long, whatever pieces it came in.
    const std::string header = "V1\r\r\n" + DataLine("00001000", kOpen3) + "\r\n";
    const std::string noise(3u << 20, 'x');
    const std::string longLast = header + noise;
    const std::string longThenData =
        header + noise + "\r" + DataLine("00001001", kOpen3) + "\r\n" + DataLine("00001002");
    for (std::size_t piece : {997u, 1u << 20}) {
        cases.push_back({"long_last_line_by_" + std::to_string(piece), longLast, piece});
        cases.push_back({"long_line_then_data_by_" + std::to_string(piece), longThenData, piece});
    }
    cases.push_back({"nothing", "", 1});
    return cases;
}

// A port that sends no line end for megabytes: what waits for the line end stays
// within what the engine keeps of a line, and the figures are still the batch's.
TEST(LiveFigures, LineWithoutEndHoldsNoMoreThanTheEngineKeeps) {
    const std::string bytes =
        "V1\r\n" + DataLine("00001000", kOpen3) + "\r\n" + std::string(4u << 20, 'x') + "\r";
    LiveFigures live;
    std::size_t mostHeld = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4096) {
        live.feed(std::string_view(bytes).substr(i, 4096));
        mostHeld = std::max(mostHeld, live.pendingBytes());
    }
    EXPECT_LE(mostHeld, RecordReader::kMaxLineBytes + 2);
    live.finish();
    test::MemoryPass batch(bytes);
    batch.runToEnd();
    EXPECT_EQ(live.state().RecordsRead, batch.state.RecordsRead);
    EXPECT_EQ(live.state().Quality.LongLine.Count, 1);
    EXPECT_TRUE(live.state().Quality.LongLine == batch.state.Quality.LongLine);
    EXPECT_TRUE(live.state().Counters == batch.state.Counters);
}

INSTANTIATE_TEST_SUITE_P(Logs, LiveFeed, ::testing::ValuesIn(FeedCases()),
                         [](const auto& info) { return info.param.name; });

// One single-line event on channel 1 per line, a second apart on the GPS clock.
std::string OneChannelEvents(int count, int first) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        char clock[9];
        std::snprintf(clock, sizeof clock, "%08X", 0x1000 + 0x100000 * (first + i));
        bytes += DataLine(clock, "BC 00 00 00 00 00 00 00") + "\r\n";
    }
    return bytes;
}

TEST(LiveFigures, RatesCountTheLastMinuteTheWholeRunAndEachMinute) {
    const Clock::time_point start{};
    LiveFigures live(start);
    live.feed(OneChannelEvents(10, 0), start + seconds(5));
    const std::int64_t early = live.snapshot(start + seconds(5)).coincidencesSinceStart.count;
    live.feed(OneChannelEvents(30, 10), start + seconds(70));
    const LiveSnapshot at70 = live.snapshot(start + seconds(70));
    ASSERT_GT(early, 0);
    ASSERT_GT(at70.coincidencesSinceStart.count, early);
    // Those completed at 5 s have left the last minute by 70 s.
    EXPECT_EQ(at70.coincidencesLastMinute.count, at70.coincidencesSinceStart.count - early);
    EXPECT_EQ(at70.coincidencesLastMinute.seconds, 60.0);
    EXPECT_EQ(at70.coincidencesSinceStart.seconds, 70.0);
    EXPECT_EQ(at70.triggers[1].count, at70.coincidencesSinceStart.count);
    EXPECT_EQ(at70.triggers[2].count, 0);
    EXPECT_EQ(live.eventsPerMinute(),
              (std::vector<std::int64_t>{early, at70.coincidencesSinceStart.count - early}));

    // Before a minute has passed the window is as long as the run.
    const LiveSnapshot at30 = live.snapshot(start + seconds(30));
    EXPECT_EQ(at30.coincidencesLastMinute.seconds, 30.0);
    // A quiet minute later, nothing is left in it.
    const LiveSnapshot at200 = live.snapshot(start + seconds(200));
    EXPECT_EQ(at200.coincidencesLastMinute.count, 0);
    EXPECT_DOUBLE_EQ(at200.coincidencesSinceStart.perSecond(),
                     static_cast<double>(at70.coincidencesSinceStart.count) / 200.0);
}

TEST(LiveFigures, GpsFieldsAreThoseOfTheLatestDataLine) {
    LiveFigures live;
    EXPECT_FALSE(live.snapshot().gps.seen);
    live.feed(DataLine("00001000", kOpen3, "00000000", "120000.000", "010120", 'A', '0', "07") +
              "\r\n" +
              DataLine("00005000", kOpen3, "00000000", "235959.123", "311224", 'V', '2', "0B") +
              "\r\n" + "header after it\r\n");
    live.finish();
    const GpsReading gps = live.snapshot().gps;
    EXPECT_TRUE(gps.seen);
    EXPECT_EQ(gps.status, 'V');
    EXPECT_EQ(gps.satellites, 11);
    EXPECT_EQ(gps.timingStatus, 2);
    EXPECT_EQ(gps.utcTime, "235959.123");
    EXPECT_EQ(gps.utcDate, "311224");
}

struct LineEndCase {
    std::string name;
    std::string bytes;
    std::size_t completeEnd;
    std::int64_t lineEnds;  // in the complete part

    friend void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }
};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, CompletePartAndItsLineCount) {
    const LineEndCase& c = GetParam();
    const std::size_t end = CompleteLinesEnd(c.bytes);
    EXPECT_EQ(end, c.completeEnd);
    EXPECT_EQ(CountLineEnds(std::string_view(c.bytes).substr(0, end)), c.lineEnds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    ::testing::Values(LineEndCase{"empty", "", 0, 0}, LineEndCase{"no_line_end", "abc", 0, 0},
                      LineEndCase{"crlf", "a\r\nb", 3, 1}, LineEndCase{"lf", "a\nb\n", 4, 2},
                      LineEndCase{"cr_then_text", "a\rb", 2, 1},
                      LineEndCase{"trailing_cr_waits", "a\r\nb\r", 3, 1},
                      LineEndCase{"lone_trailing_cr", "b\r", 0, 0},
                      LineEndCase{"cr_cr_lf", "V1\r\r\n", 5, 2},
                      LineEndCase{"cr_cr_waits_for_the_second", "V1\r\r", 3, 1},
                      LineEndCase{"blank_lines", "\n\n\r\n", 4, 3}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velk
