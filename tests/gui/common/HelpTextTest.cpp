/*
 * Checks the fixed data-format help text from DataFormatHelpText: how many lines it has, that each
 * ends in CR LF, which lines are blank, where tabs sit, and that a sample data line lines up with
 * the numbered column ruler beneath it. HelpLines splits the text, and TabPositions and
 * WordColumns turn one line into positions that the tests compare with hand-written tables. Every
 * test that indexes lines first asserts there are 42 of them, so a changed count gives one clear
 * failure instead of out-of-range reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gui/common/HelpText.h"

namespace velk {
namespace {

// The text split at its CR LF line ends; the part after the last one is dropped
// once it has been checked to be empty.
std::vector<std::string> HelpLines() {
    const std::string& text = DataFormatHelpText();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each search starts just past the previous CR LF, so a lone '\r' or '\n' never splits a line.
    // For "a\r\nb\r\n" the lines are "a" and "b", and start ends at 6, which is the text size.
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // EXPECT rather than ASSERT, so the lines found so far are still returned and any unended text
    // after them is reported but dropped.
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// Zero-based indexes of the tabs in ascending order, or an empty list for a line without tabs.
std::vector<std::size_t> TabPositions(const std::string& line) {
    std::vector<std::size_t> tabs;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t')
            tabs.push_back(i);
    }
    return tabs;
}

// Column (from 1) where each space-separated word of a line starts.
std::vector<std::size_t> WordColumns(const std::string& line) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Only spaces separate words here; a tab does not, so "a\tb" is a single word. The columns
        // are 1-based to match the ruler, so "ab  cd" gives {1, 5}.
        if (line[i] != ' ' && (i == 0 || line[i - 1] == ' '))
            columns.push_back(i + 1);
    }
    return columns;
}

TEST(HelpText, HasFortyTwoLinesEachEndedByCrLf) {
    const std::string& text = DataFormatHelpText();
    std::size_t lineFeeds = 0;
    std::size_t returns = 0;
    for (char c : text) {
        lineFeeds += c == '\n';
        returns += c == '\r';
    }
    // Counting '\r' and '\n' on their own as well as the 42 split lines proves there is no stray
    // bare CR or LF anywhere: 42 CR LF pairs use up all of each.
    EXPECT_EQ(HelpLines().size(), 42u);
    EXPECT_EQ(lineFeeds, 42u);
    EXPECT_EQ(returns, 42u);
}

TEST(HelpText, FirstAndLastLines) {
    const auto lines = HelpLines();
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines.front(), "*******************  Data Format: *******************");
    EXPECT_EQ(lines.back(),
              "Header Line: any record line that is NOT a data line.  Each header line is "
              "searched for information from commands such as H1 & V1.");
}

TEST(HelpText, EmptyLinesAreTheSeparators) {
    const auto lines = HelpLines();
    ASSERT_EQ(lines.size(), 42u);
    // These are 1-based help-line numbers, and the loop reads each one as lines[n - 1].
    const std::vector<int> empty = {2, 4, 6, 7, 12, 13, 41};
    for (int n = 1; n <= 42; ++n) {
        const bool shouldBeEmpty = std::find(empty.begin(), empty.end(), n) != empty.end();
        EXPECT_EQ(lines[n - 1].empty(), shouldBeEmpty) << "line " << n;
    }
}

TEST(HelpText, DataLineDescriptionEndsWithOneEllipsisCharacter) {
    const auto lines = HelpLines();
    ASSERT_EQ(lines.size(), 42u);
    // The line must end with the encoded character spelled out in `ending`, and the find below
    // rejects three ASCII dots anywhere on the line.
    const std::string ending = "positions 9, 12, 15, 18, 21, 24, \xE2\x80\xA6)";
    const std::string& line = lines[4];
    // ASSERT here because size() - ending.size() would wrap around for a shorter line.
    ASSERT_GE(line.size(), ending.size());
    EXPECT_EQ(line.substr(line.size() - ending.size()), ending);
    EXPECT_EQ(line.find("..."), std::string::npos);
}

// One expected layout: a 1-based help-line number and the zero-based indexes of its tabs.
struct TabCase {
    int line;
    std::vector<std::size_t> tabs;
};

class HelpTextTabs : public ::testing::TestWithParam<TabCase> {};

TEST_P(HelpTextTabs, StandWhereTheLayoutNeedsThem) {
    const auto lines = HelpLines();
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(TabPositions(lines[GetParam().line - 1]), GetParam().tabs);
}

// The lambda names each case "line<N>". gtest needs the names to be unique, so each help line can
// appear only once. The first and last lines must contain no tabs.
INSTANTIATE_TEST_SUITE_P(Lines, HelpTextTabs,
                         ::testing::Values(TabCase{1, {}}, TabCase{3, {13, 14}},
                                           TabCase{5, {11, 12}}, TabCase{8, {3}}, TabCase{9, {4}},
                                           TabCase{10, {4}}, TabCase{11, {0}},
                                           TabCase{14, {4, 8, 12, 17}}, TabCase{15, {1, 3, 5, 15}},
                                           TabCase{16, {52}}, TabCase{18, {0, 1, 2}},
                                           TabCase{19, {0, 1, 2, 32}}, TabCase{21, {0, 1, 2, 31}},
                                           TabCase{34, {2, 5, 7, 36}}, TabCase{38, {2, 5, 7, 15}},
                                           TabCase{40, {2, 5, 7, 35, 38, 39}}, TabCase{42, {}}),
                         [](const ::testing::TestParamInfo<TabCase>& info) {
                             return "line" + std::to_string(info.param.line);
                         });

// The sample data line is read against the column ruler below it: its words
// start in the columns of the data-line format, and the word row numbers them.
TEST(HelpText, SampleLineFitsTheRuler) {
    const auto lines = HelpLines();
    ASSERT_EQ(lines.size(), 42u);
    // Each of the three lines is taken from just after its first tab. If a line had no tab, npos +
    // 1 would wrap to 0 and the whole line would be used.
    const std::string sample = lines[7].substr(lines[7].find('\t') + 1);
    const std::string numbers = lines[8].substr(lines[8].find('\t') + 1);
    const std::string ruler = lines[9].substr(lines[9].find('\t') + 1);
    // The 16 start columns match the 16 numbers that the row below must hold.
    const std::vector<std::size_t> wordStarts = {1,  10, 13, 16, 19, 22, 25, 28,
                                                 31, 34, 43, 54, 61, 63, 66, 68};
    EXPECT_EQ(sample.size(), 72u);
    EXPECT_EQ(ruler.size(), 72u);
    EXPECT_EQ(WordColumns(sample), wordStarts);
    std::istringstream words(numbers);
    int number = 0;
    // Reads whitespace-separated integers, each of which must equal its count; the check after the
    // loop makes sure the last one read is 16.
    for (int expected = 1; words >> number; ++expected)
        EXPECT_EQ(number, expected);
    EXPECT_EQ(number, 16);
    // The digit in 1-based column c is c mod 10, so column 1 holds '1', column 10 holds '0' and
    // column 72 holds '2'.
    for (std::size_t i = 0; i < ruler.size(); ++i)
        EXPECT_EQ(ruler[i], static_cast<char>('0' + (i + 1) % 10)) << "column " << i + 1;
}

}  // namespace
}  // namespace velk
