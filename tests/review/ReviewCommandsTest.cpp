#include <gtest/gtest.h>

#include "review/ReviewFixture.h"

namespace velk {
namespace {

using test::DataLine;
using test::Gate;
using test::kCont;
using test::kNoEdges;
using test::kOpen;
using test::Log;
using test::Review;
using test::Shown;
using Lines = std::vector<std::string>;

// Header lines, then events with header lines between them, then a header line last.
const std::string kLine4 = DataLine("00001000", kOpen);
const std::string kLine5 = DataLine("00001001", kCont);
const std::string kLine7 = DataLine("00002000", kOpen, "00000000", "120001.000");
const std::string kLine8 = DataLine("00002001", kCont, "00000000", "120001.000");
const std::string kLine9 = DataLine("00002002", kCont, "00000000", "120001.000");
const std::string kLine12 = DataLine("00003000", kOpen, "00000000", "120002.000");
const std::string kLine13 = DataLine("00003001", kCont, "00000000", "120002.000");
const std::string kEventsAndHeaders =
    Log({"H1", "  Serial#=6123", Gate(1000), kLine4, kLine5, "ST", kLine7, kLine8, kLine9, "DG",
         "DG2", kLine12, kLine13, "end"});

// Two events back to back: the first line of the second ends the first.
const std::string kBackToBack =
    Log({Gate(1000), DataLine("00001000", kOpen), DataLine("00001001", kCont),
         DataLine("00002000", kOpen), DataLine("00002001", kCont), "tail"});

TEST(NextRecord, FirstPressShowsLineOneAtTopOfEmptyView) {
    Review review(kEventsAndHeaders);
    review.run('R');
    EXPECT_EQ(review.view(), (Lines{Shown(1, " : ", "H1"), "", "", ""}));
    EXPECT_EQ(review.box("txtLineNumber"), "1");
    EXPECT_EQ(review.box("txtHeaderNumber"), "1");
    EXPECT_EQ(review.box("txtDataRecord"), "No");
    EXPECT_EQ(review.box("txtElapsedSeconds"), kUnfilledBox);
}

TEST(NextRecord, WhileLineIsHeldChangesNothingThenReadsTheLineAfterIt) {
    Review review(kBackToBack);
    review.run('E');
    ASSERT_TRUE(review.flags().LineHeld);
    const auto before = review.boxes().all();
    review.run('R');
    EXPECT_FALSE(review.flags().LineHeld);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(review.boxes().all()[i].text, before[i].text) << before[i].key();
    review.run('R');
    // The held line opened an event, so the view restarted; the held line is never shown.
    EXPECT_EQ(review.view(), (Lines{Shown(5, " - ", DataLine("00002001", kCont)), "", "", ""}));
    EXPECT_EQ(review.box("txtLineNumber"), "5");
}

TEST(NextDataLine, PassesOverHeaderAndBadLinesToNextGoodOne) {
    const std::string badFirst =
        DataLine("00001000", kOpen, "00000000", "120000.000", "010120", 'V');
    const std::string good = DataLine("00002000", kNoEdges);
    Review review(Log({"H1", badFirst, good, "tail"}));
    review.run('D');
    EXPECT_EQ(review.view(),
              (Lines{Shown(1, " : ", "H1"), Shown(2, " ? ", badFirst), Shown(3, "", good), ""}));
    EXPECT_EQ(review.box("txtGoodData"), "Yes");
    EXPECT_EQ(review.box("txtEventNew"), "No");
    // Valid counts: the bad line is a data line and an event trigger, but not a good one.
    ASSERT_EQ(review.state().Counters.DataLines, 2);
    ASSERT_EQ(review.state().Counters.EventsTotal, 1);
    EXPECT_EQ(review.box("txtDataNumber"), "1");
    EXPECT_EQ(review.box("txtEventNumber"), "0");
}

TEST(NextDataLine, ReleasesHeldLineWithoutShowingIt) {
    Review review(kBackToBack);
    review.run('E');
    review.run('D');
    EXPECT_EQ(review.view(), (Lines{Shown(5, " - ", DataLine("00002001", kCont)), "", "", ""}));
    EXPECT_FALSE(review.flags().LineHeld);
}

TEST(NextEvent, FirstPressReadsHeadersAndWholeFirstEvent) {
    Review review(kEventsAndHeaders);
    review.run('E');
    EXPECT_EQ(review.view(), (Lines{Shown(4, " > ", kLine4), Shown(5, " - ", kLine5), "", ""}));
    EXPECT_EQ(review.box("txtLineNumber"), "5");
    EXPECT_EQ(review.box("txtHeaderNumber"), "3");
    EXPECT_EQ(review.box("txtEventNumber"), "1");
    EXPECT_EQ(review.box("txtSerialNumber"), "6123");
    EXPECT_EQ(review.box("txtElapsedSeconds"), "0");
    EXPECT_TRUE(review.flags().LineHeld);  // line 6 ended the event
    EXPECT_EQ(review.state().RecordsRead, 6);
}

TEST(NextEvent, HeaderLinesBetweenEventsCostOneClickEachBeyondTheFirst) {
    Review review(kEventsAndHeaders);
    review.run('E');
    // One header line between two events: the next press goes on through the event.
    review.run('E');
    EXPECT_EQ(review.view(), (Lines{Shown(7, " > ", kLine7), Shown(8, " - ", kLine8),
                                    Shown(9, " - ", kLine9), ""}));
    EXPECT_EQ(review.box("txtElapsedSeconds"), "1");
    // Two header lines: the first is shown below the event, and the press stops on the second.
    review.run('E');
    EXPECT_EQ(review.view(), (Lines{Shown(7, " > ", kLine7), Shown(8, " - ", kLine8),
                                    Shown(9, " - ", kLine9), Shown(10, " : ", "DG")}));
    EXPECT_EQ(review.box("txtDataRecord"), "No");
    EXPECT_EQ(review.box("txtFPGAClock"), std::to_string(0x2002)) << "last data line's count";
    // Releasing the last header line goes on through the whole next event.
    review.run('E');
    EXPECT_EQ(review.view(), (Lines{Shown(12, " > ", kLine12), Shown(13, " - ", kLine13), "", ""}));
    EXPECT_EQ(review.box("txtElapsedSeconds"), "2");
}

TEST(NextEvent, LastLineThatEndsTheEventIsNeverShownAndNotHeld) {
    Review review(kEventsAndHeaders);
    review.runAll("EEEE");
    EXPECT_TRUE(review.state().EndOfInput);
    EXPECT_FALSE(review.flags().LineHeld);
    EXPECT_EQ(review.box("Record4"), "") << "no End of File";
    EXPECT_EQ(review.box("txtLineNumber"), "13");
    // At the end of the input a further press does nothing at all.
    const auto before = review.boxes().all();
    const AnalysisState stateBefore = review.state();
    review.run('E');
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(review.boxes().all()[i].text, before[i].text) << before[i].key();
    EXPECT_EQ(review.flags().EventComplete, false);
    EXPECT_EQ(review.state().Counters, stateBefore.Counters);
}

TEST(NextEvent, EventOfMoreThanFourLinesShowsItsLastFour) {
    std::vector<std::string> event;
    for (int tick = 1; tick <= 5; ++tick)
        event.push_back(DataLine("0000100" + std::to_string(tick), kCont));
    Review review(Log({Gate(1000), DataLine("00001000", kOpen), event[0], event[1], event[2],
                       event[3], event[4], "tail"}));
    review.run('E');
    EXPECT_EQ(review.view(), (Lines{Shown(4, " - ", event[1]), Shown(5, " - ", event[2]),
                                    Shown(6, " - ", event[3]), Shown(7, " - ", event[4])}));
    EXPECT_EQ(review.box("txtEventClock"), std::to_string(0x1000));
    EXPECT_EQ(review.box("txtEventNew"), "No");
}

TEST(NextEvent, ChannelWithOnlyAFallingEdgeReadsFalse) {
    // Channel 2: falling edge only; channel 1: rising edge.
    Review review(Log({DataLine("00001000", "A8 00 00 2C 00 00 00 00"), "tail"}));
    review.run('E');
    ASSERT_TRUE(review.state().CurrentEvent.ChTrig[2]);
    EXPECT_EQ(review.box("txtChTrig1"), "True");
    EXPECT_EQ(review.box("txtChTrig2"), "False");
    EXPECT_EQ(review.box("txtChTime2"), "0");
}

// Next Event tests against the progress its own last press left, not against
// lines read by other commands since, so after a Next Data Line it runs on
// through the following event.
TEST(NextEvent, AfterOtherCommandsRunsThroughTheFollowingEvent) {
    Review review(kBackToBack);
    review.run('D');  // line 2, the first event's first line
    review.run('E');
    EXPECT_EQ(review.view(), (Lines{Shown(4, " > ", DataLine("00002000", kOpen)),
                                    Shown(5, " - ", DataLine("00002001", kCont)), "", ""}));
}

struct EndCase {
    const char* name;
    std::string log;
    int presses;
    Lines expected;
};

class LastLine : public ::testing::TestWithParam<EndCase> {};

TEST_P(LastLine, ViewMovesUpAndShowsEndOfFile) {
    const EndCase& c = GetParam();
    Review review(c.log);
    for (int i = 0; i < c.presses; ++i)
        review.run('R');
    EXPECT_TRUE(review.state().EndOfInput);
    EXPECT_EQ(review.view(), c.expected);
    // Further presses show again without reading.
    review.run('R');
    EXPECT_EQ(review.view(), c.expected);
    EXPECT_EQ(review.box("txtLineNumber"), std::to_string(c.presses));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastLine,
    ::testing::Values(
        EndCase{"ContinuationLast",
                Log({Gate(1000), DataLine("00001000", kOpen), DataLine("00001001", kCont)}), 3,
                Lines{Shown(3, " - ", DataLine("00001001", kCont)), "", "", kEndOfFileLine}},
        EndCase{"LastLineStartsFreshView",
                Log({Gate(1000), DataLine("00001000", kOpen), DataLine("00002000", kOpen)}), 3,
                Lines{"", "", "", kEndOfFileLine}},
        EndCase{"HeaderLastAfterFullView", Log({"a", "b", "c", "d", "e"}), 5,
                Lines{Shown(3, " : ", "c"), Shown(4, " : ", "d"), Shown(5, " : ", "e"),
                      kEndOfFileLine}},
        EndCase{"NoLineEndAfterLastLine", "a\r\nb", 2,
                Lines{Shown(2, " : ", "b"), "", "", kEndOfFileLine}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AtEndCase {
    const char* name;
    std::string lastLine;
    char command;
    const char* dataRecord;
    const char* goodData;
};

class CommandAtEnd : public ::testing::TestWithParam<AtEndCase> {};

// At the end of the input the data and header commands show without reading,
// after setting the flag their loop tests.
TEST_P(CommandAtEnd, ShowsWithoutReading) {
    const AtEndCase& c = GetParam();
    Review review(Log({Gate(1000), c.lastLine}));
    review.runAll("RR");
    ASSERT_TRUE(review.state().EndOfInput);
    const Lines view = review.view();
    review.run(c.command);
    EXPECT_EQ(review.view(), view);
    EXPECT_EQ(review.state().RecordsRead, 2);
    EXPECT_EQ(review.box("txtLineNumber"), "2");
    EXPECT_EQ(review.box("txtDataRecord"), c.dataRecord);
    EXPECT_EQ(review.box("txtGoodData"), c.goodData);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandAtEnd,
    ::testing::Values(AtEndCase{"NextRecordAfterHeader", "tail", 'R', "No", "No"},
                      AtEndCase{"NextDataLineAfterGoodData", DataLine("00001000", kNoEdges), 'D',
                                "Yes", "No"},
                      AtEndCase{"NextHeaderLineAfterHeader", "tail", 'H', "Yes", "No"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NextHeaderLine, StopsOnFirstHeaderAfterData) {
    Review review(kEventsAndHeaders);
    review.runAll("E");
    review.run('H');  // the held header line is released unshown; stops on line 10
    EXPECT_EQ(review.view(), (Lines{Shown(7, " > ", kLine7), Shown(8, " - ", kLine8),
                                    Shown(9, " - ", kLine9), Shown(10, " : ", "DG")}));
    EXPECT_EQ(review.box("txtLineNumber"), "10");
}

// ---- The load ----

class CountingOutput : public EventOutput {
  public:
    void WriteEventLine(AnalysisState&) override { ++calls; }
    void WriteLifetimeLines(AnalysisState&) override { ++calls; }
    void EventCompleted(const AnalysisState&) override { ++calls; }
    int calls = 0;
};

TEST(Load, ReviewWritesNoOutputAndKeepsTheBatchOptions) {
    CountingOutput output;
    Review review(kEventsAndHeaders);
    review.state().WriteEvents = true;
    review.state().WriteLifetimes = true;
    review.state().Output = &output;
    review.load();
    review.runAll("EEEEE");
    ASSERT_GE(review.state().Counters.EventsCompleted, 2);
    EXPECT_EQ(output.calls, 0);
    EXPECT_TRUE(review.state().WriteEvents);
    EXPECT_TRUE(review.state().WriteLifetimes);
}

TEST(Load, StartsCleanAfterAnEarlierVisit) {
    Review review(kBackToBack);
    review.runAll("EE");
    review.flags().EventInProgress = true;
    review.flags().LineHeld = true;
    review.load();
    EXPECT_FALSE(review.flags().LineHeld);
    EXPECT_FALSE(review.flags().EventComplete);
    EXPECT_FALSE(review.flags().EventInProgress);
    review.run('E');  // shows the first event again, not a stale held line
    EXPECT_EQ(review.view(), (Lines{Shown(2, " > ", DataLine("00001000", kOpen)),
                                    Shown(3, " - ", DataLine("00001001", kCont)), "", ""}));
}

// ---- Slices ----

// A command cut into the smallest slices gives what it gives in one go.
TEST(Slices, SmallestSlicesGiveTheSameResult) {
    const std::string log = test::ReadFile(test::GoldenDir() / "review-small.txt");
    Review whole(log);
    Review sliced(log);
    for (char letter : std::string("RDEHERDHDEEH")) {
        whole.run(letter);
        ReviewCommandRun& run = sliced.session.commands();
        run.start(letter == 'R'   ? ReviewCommand::NextRecord
                  : letter == 'D' ? ReviewCommand::NextDataLine
                  : letter == 'E' ? ReviewCommand::NextEvent
                                  : ReviewCommand::NextHeaderLine);
        const std::int64_t readBefore = sliced.state().RecordsRead;
        std::int64_t slices = 1;
        while (!run.runSlice(std::chrono::nanoseconds(0)))
            ++slices;
        for (std::size_t i = 0; i < whole.boxes().all().size(); ++i) {
            ASSERT_EQ(sliced.boxes().all()[i].text, whole.boxes().all()[i].text)
                << letter << " " << whole.boxes().all()[i].key();
        }
        ASSERT_EQ(sliced.flags().LineHeld, whole.flags().LineHeld) << letter;
        ASSERT_EQ(sliced.state().RecordsRead, whole.state().RecordsRead) << letter;
        // A zero budget lets each slice read at most one line.
        EXPECT_GE(slices, sliced.state().RecordsRead - readBefore) << letter;
    }
}

// ---- UTF-16 ----

// A text editor's "Unicode" save of the log is reviewed as the log itself.
TEST(Utf16, StepsAsThePlainLog) {
    const std::string log = test::ReadFile(test::GoldenDir() / "review-small.txt");
    std::string wide = "\xFF\xFE";
    for (char c : log) {
        wide += c;
        wide += '\0';
    }
    Review plain(log);
    Review saved(wide);
    for (char letter : std::string("RDEHERDHDEEH")) {
        plain.run(letter);
        saved.run(letter);
        for (std::size_t i = 0; i < plain.boxes().all().size(); ++i) {
            ASSERT_EQ(saved.boxes().all()[i].text, plain.boxes().all()[i].text)
                << letter << " " << plain.boxes().all()[i].key();
        }
        ASSERT_EQ(saved.state().RecordsRead, plain.state().RecordsRead) << letter;
        ASSERT_EQ(saved.state().CurrentLine, plain.state().CurrentLine) << letter;
    }
}

}  // namespace
}  // namespace velk
