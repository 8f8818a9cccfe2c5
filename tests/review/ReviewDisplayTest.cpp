/*
 * Checks how the review window turns pass state into text. DisplayLineText builds a line from the
 * record number, right-aligned in 8 columns, then a marker chosen from the event and data flags,
 * then the record itself. AppendDisplayLine keeps a four-line rolling view in DisplayLines[1..4]:
 * it restarts when DisplayCount is 0, fills downwards, scrolls once full, and at end of input
 * scrolls once more and adds the end-of-file line. The show operations return box texts, which
 * ByKey collects so that single boxes can be checked by key.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/Decoders.h"
#include "review/ReviewFixture.h"

namespace velk {
namespace {

using test::DataLine;

// If two boxes share a key, the later one overwrites the earlier here, which is why the last test
// checks separately that keys are unique.
std::map<std::string, std::string> ByKey(const std::vector<BoxText>& boxes) {
    std::map<std::string, std::string> texts;
    for (const BoxText& box : boxes)
        texts[box.key()] = box.text;
    return texts;
}

// ---- The display line: line number, marker, record ----

struct LineCase {
    const char* name;
    std::int64_t recordsRead;
    bool isNewEvent, belongsToEvent, isDataLine, isGoodData;
    std::string expected;
};

class DisplayLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DisplayLine, ComposesNumberMarkerAndRecord) {
    const LineCase& c = GetParam();
    AnalysisState state;
    state.RecordsRead = c.recordsRead;
    state.IsNewEvent = c.isNewEvent;
    state.BelongsToEvent = c.belongsToEvent;
    state.IsDataLine = c.isDataLine;
    state.IsGoodData = c.isGoodData;
    // The trailing space shows that the record is appended exactly as it stands, with no trimming.
    state.CurrentLine = "REC ";
    EXPECT_EQ(DisplayLineText(state), c.expected);
}

// Markers: " > " for an event's first line, " - " for other lines of an event, " : " for header
// lines, " ? " for bad data outside an event, and none for good data outside an event. The number
// is padded to 8 columns, and a ninth digit widens the line instead of being cut.
INSTANTIATE_TEST_SUITE_P(
    Markers, DisplayLine,
    ::testing::Values(
        LineCase{"FirstLineOfEvent", 17, true, true, true, true, "      17 > REC "},
        LineCase{"ContinuationThatIsNotGoodData", 3, false, true, true, false, "       3 - REC "},
        LineCase{"HeaderLine", 1, false, false, false, false, "       1 : REC "},
        LineCase{"BadDataOutsideEvent", 4, false, false, true, false, "       4 ? REC "},
        LineCase{"GoodDataOutsideEventHasNoMarker", 5, false, false, true, true, "       5REC "},
        LineCase{"EightDigitNumberFillsField", 12345678, false, false, false, false,
                 "12345678 : REC "},
        LineCase{"NineDigitNumberWidensLine", 123456789, false, false, false, false,
                 "123456789 : REC "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The rolling view ----

class View : public ::testing::Test {
  protected:
    View() {
        reader.openBytes("more\r\nlines\r\n");  // never read: the input is not at its end
        state.Input = &reader;
        state.IsDataLine = false;  // header lines: marker " : "
    }
    // The record number shown comes from RecordsRead, so each append poses as line n of the input.
    void append(std::int64_t number) {
        state.RecordsRead = number;
        state.CurrentLine = "L" + std::to_string(number);
        AppendDisplayLine(state);
    }
    std::vector<std::string> lines() const {
        // The view is slots 1 to 4; slot 0 is not part of what is compared.
        return {state.DisplayLines[1], state.DisplayLines[2], state.DisplayLines[3],
                state.DisplayLines[4]};
    }
    static std::string shown(int n) { return test::Shown(n, " : ", "L" + std::to_string(n)); }

    AnalysisState state;
    RecordReader reader;
};

TEST_F(View, FirstAppendAfterRestartPutsLineAtTopAndEmptiesTheRest) {
    state.DisplayLines = {"", "old 1", "old 2", "old 3", "old 4"};
    state.DisplayCount = 0;
    append(9);
    // A DisplayCount of 0 puts the new line in slot 1, blanks slots 2 to 4 whatever they held, and
    // sets the count to 1.
    EXPECT_EQ(lines(), (std::vector<std::string>{shown(9), "", "", ""}));
    EXPECT_EQ(state.DisplayCount, 1);
}

TEST_F(View, FillsDownwardsThenScrollsOneLinePerAppend) {
    for (int n = 1; n <= 4; ++n)
        append(n);
    EXPECT_EQ(lines(), (std::vector<std::string>{shown(1), shown(2), shown(3), shown(4)}));
    append(5);
    append(6);
    EXPECT_EQ(lines(), (std::vector<std::string>{shown(3), shown(4), shown(5), shown(6)}));
    EXPECT_EQ(state.DisplayCount, 4);
}

TEST_F(View, NewEventRestartsViewEvenWhenEarlierOneWasNotFull) {
    append(1);
    append(2);
    state.DisplayCount = 0;  // as opening an event leaves it
    append(3);
    EXPECT_EQ(lines(), (std::vector<std::string>{shown(3), "", "", ""}));
}

struct EndCase {
    const char* name;
    int linesBefore;                   // appended since the view was last restarted
    std::vector<int> expectedNumbers;  // 0: an empty line
    int expectedCount;
};

// Reuses the View fixture's state and reader helpers with a parameter per end case.
class ViewAtEnd : public View, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ViewAtEnd, LastLineScrollsOnceMoreAndShowsEndOfFile) {
    const EndCase& c = GetParam();
    for (int n = 1; n <= c.linesBefore; ++n)
        append(n);
    // A null Input counts as end of input, so the next append takes the end-of-file path.
    state.Input = nullptr;  // no line left to read
    append(c.linesBefore + 1);
    std::vector<std::string> expected;
    for (int n : c.expectedNumbers)
        expected.push_back(n == 0 ? "" : shown(n));
    expected.push_back(kEndOfFileLine);
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(state.DisplayCount, c.expectedCount);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewAtEnd,
                         ::testing::Values(EndCase{"LastLineStartedFreshView", 0, {0, 0, 0}, 1},
                                           EndCase{"ViewHalfFull", 2, {2, 3, 0}, 3},
                                           EndCase{"ViewFull", 4, {3, 4, 5}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The show operations ----

TEST(ShowOperations, BeforeAnyEventShowZeroValuesAndEmptyTexts) {
    test::Review review(test::Log({"H1"}));
    // A log of one header line, read once, means no event has been decoded.
    StepRecord(review.state());
    const auto texts = ByKey(ShowEventData(review.state()));
    EXPECT_EQ(texts.at("txtEventClock"), "0");
    EXPECT_EQ(texts.at("txtPPSOffset"), "0");
    EXPECT_EQ(texts.at("txtUTCDate"), "");
    EXPECT_EQ(texts.at("txtUTCTime"), "");
    EXPECT_EQ(texts.at("txtGPSStatus"), "");
    for (int n = 1; n <= kChannels; ++n) {
        EXPECT_EQ(texts.at("txtChTrig" + std::to_string(n)), "False");
        EXPECT_EQ(texts.at("txtChTime" + std::to_string(n)), "0");
    }
    EXPECT_FALSE(texts.count("txtElapsedSeconds")) << "kept until an event opens";
}

TEST(ShowOperations, FixedWidthFieldShowsAllItsCharacters) {
    AnalysisState state;
    state.CurrentEvent.UTCTime.assign("1200");
    // The time field is fixed-width, so "1200" shows with six trailing spaces to fill its 10
    // characters.
    EXPECT_EQ(ByKey(ShowEventData(state)).at("txtUTCTime"), "1200      ");
}

TEST(ShowOperations, ElapsedSecondsOnlyOnFirstLineOfEventAndRoundedDown) {
    AnalysisState state;
    state.CurrentEvent.UTCDate.assign("010120");
    state.CurrentEvent.UTCTime.assign("120005.900");
    // The start is 12:00:00 and the event is at 12:00:05.900, so 5.9 seconds have elapsed, shown
    // rounded down as 5.
    state.BeginSeconds = Floor(DateTimeToSeconds("010120", "120000.000"));
    state.IsNewEvent = true;
    EXPECT_EQ(ByKey(ShowEventData(state)).at("txtElapsedSeconds"), "5");
    state.IsNewEvent = false;
    EXPECT_FALSE(ByKey(ShowEventData(state)).count("txtElapsedSeconds"));
}

TEST(ShowOperations, NumbersAreDecimalAndSigned) {
    test::Review review(test::Log({test::Gate(1000),
                                   // ch 1: rising TMC 20, falling TMC 5 on the first line
                                   DataLine("0000ABCD", "B4 25 00 00 00 00 00 00", "00000010",
                                            "120000.000", "010120", 'A', '0', "0A", "-0012")}));
    StepRecord(review.state());
    // The first step reads the Gate line and the second reads the data line whose fields are
    // checked.
    StepRecord(review.state());
    const auto texts = ByKey(ShowAll(review.state()));
    // Hex fields show as decimal (0000ABCD is 43981), and signed fields keep their sign, so -0012
    // shows as -12.
    EXPECT_EQ(texts.at("txtFPGAClock"), "43981");
    EXPECT_EQ(texts.at("txtGPSSats"), "10");
    EXPECT_EQ(texts.at("txtGPSDelay"), "-12");
    EXPECT_EQ(texts.at("txtChTOT1"), "-15");
    EXPECT_EQ(texts.at("txtElapsedSeconds"), "0");
}

struct EnabledCase {
    const char* name;
    std::array<bool, 4> boardChannels;
    std::array<const char*, 4> expected;
};

class ChannelsEnabled : public ::testing::TestWithParam<EnabledCase> {};

TEST_P(ChannelsEnabled, BoxShowsItsOwnIndexOrNothing) {
    AnalysisState state;
    // The mask is indexed from 0, and box n reads mask[n-1] and shows its own number n, so setting
    // index 2 lights box 3.
    state.Setup.ChEnabled = GetParam().boardChannels;
    const auto texts = ByKey(ShowSetupData(state));
    for (int n = 1; n <= kChannels; ++n)
        EXPECT_EQ(texts.at("txtChEnable" + std::to_string(n)), GetParam().expected[n - 1]) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ChannelsEnabled,
    ::testing::Values(EnabledCase{"None", {false, false, false, false}, {"", "", "", ""}},
                      EnabledCase{
                          "BoardChannelTwoOnly", {false, false, true, false}, {"", "", "3", ""}},
                      EnabledCase{"All", {true, true, true, true}, {"1", "2", "3", "4"}},
                      EnabledCase{"Alternate", {true, false, true, false}, {"1", "", "3", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowOperations, FlagsReadTheirWords) {
    AnalysisState state;
    state.IsNewEvent = true;
    state.IsDataLine = true;
    state.IsGoodData = false;
    state.Setup.VetoEnabled = true;
    const auto texts = ByKey(ShowAll(state));
    // Line flags read Yes or No, whereas the setup flag below reads True or False.
    EXPECT_EQ(texts.at("txtEventNew"), "Yes");
    EXPECT_EQ(texts.at("txtDataRecord"), "Yes");
    EXPECT_EQ(texts.at("txtGoodData"), "No");
    EXPECT_EQ(texts.at("txtVetoEnabled"), "True");
}

TEST(ReviewBoxesTest, EveryBoxStartsUnfilledAndHasAUniqueKey) {
    ReviewBoxes boxes;
    std::map<std::string, int> seen;
    for (const BoxText& box : boxes.all()) {
        EXPECT_EQ(box.text, kUnfilledBox) << box.key();
        seen[box.key()] += 1;
    }
    for (const auto& [key, count] : seen)
        EXPECT_EQ(count, 1) << key;
    // On the first line of an event the show operations fill every box once, and
    // only boxes that exist.
    AnalysisState state;
    // Needed because txtElapsedSeconds is filled only on an event's first line, and without it the
    // final loop would report that box as never filled.
    state.IsNewEvent = true;
    std::map<std::string, int> filled;
    for (const BoxText& box : ShowAll(state))
        filled[box.key()] += 1;
    for (const auto& [key, count] : filled) {
        EXPECT_TRUE(seen.count(key)) << key;
        EXPECT_EQ(count, 1) << key;
    }
    for (const auto& [key, count] : seen)
        EXPECT_TRUE(filled.count(key)) << key << " is never filled";
}

}  // namespace
}  // namespace velk
