#include <gtest/gtest.h>

#include <cmath>

#include "Decoders.h"
#include "TestSupport.h"

namespace velk {
namespace {

const std::string kSample =
    "03388491 BC 00 3D 00 00 00 3F 00 0301E553 231211.018 301207 A 07 0 +0084";

TEST(Decoders, SampleLineDecodes) {
    AnalysisState state;
    state.CurrentLine = kSample;
    ClassifyLine(state);
    EXPECT_TRUE(state.IsDataLine);
    EXPECT_EQ(state.Counters.DataLines, 1);
    EXPECT_EQ(state.LineClock, 54035601);
    EXPECT_EQ(state.LineGPSStatus, 'A');
    EXPECT_EQ(state.LineGPSTimingStatus, 0);
    EXPECT_EQ(HexCount(Columns(kSample, 34, 8)), 50455891);
    EXPECT_TRUE(HexDigitBit("B", 3));
    EXPECT_EQ(TmcTime("BC", 0), 28);
    EXPECT_EQ(TmcTime("3D", 0), 29);
    EXPECT_EQ(TmcTime("3F", 0), 31);
    EXPECT_DOUBLE_EQ(DateTimeToSeconds("301207", "231211.018"), 33779531.018);
    EXPECT_EQ((state.LineClock - HexCount("0301E553")) * 40, 143188400);
}

struct LayoutCase {
    std::string line;
    bool data;
};

class DataLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DataLayout, TenSpaceColumnsAndLength) {
    EXPECT_EQ(HasDataLayout(GetParam().line), GetParam().data) << GetParam().line;
}

std::string With(std::string s, std::size_t col, char c) {
    s[col - 1] = c;
    return s;
}

const std::string k42 = "12345678 12 45 78 01 34 67 90 23 56789012 ";
INSTANTIATE_TEST_SUITE_P(
    Lines, DataLayout,
    ::testing::Values(LayoutCase{k42, true}, LayoutCase{kSample, true},
                      LayoutCase{k42.substr(0, 41), false}, LayoutCase{With(k42, 9, 'x'), false},
                      LayoutCase{With(k42, 33, '0'), false}, LayoutCase{With(k42, 42, '\t'), false},
                      LayoutCase{With(k42, 12, '\t'), false}, LayoutCase{"", false}));

TEST(Decoders, HexDigitBitReadsUpperCaseOnly) {
    EXPECT_TRUE(HexDigitBit("B", 3));
    EXPECT_TRUE(HexDigitBit("B", 1));
    EXPECT_FALSE(HexDigitBit("B", 2));
    for (int bit = 0; bit < 4; ++bit)
        EXPECT_FALSE(HexDigitBit("b", bit));
    EXPECT_TRUE(HexDigitBit("9", 0));
    EXPECT_TRUE(HexDigitBit("9", 3));
    EXPECT_FALSE(HexDigitBit("", 0));
    EXPECT_FALSE(HexDigitBit(" ", 1));
}

TEST(Decoders, TmcTimeUsesBitFourAndLineOffset) {
    EXPECT_EQ(TmcTime("3F", 0), 31);
    EXPECT_EQ(TmcTime("BC", 2), 92);
    EXPECT_EQ(TmcTime("E0", 5), 160);
    EXPECT_EQ(TmcTime("3f", 0), 31);  // lower-case digits decode here
    EXPECT_EQ(TmcTime("  ", 1), 32);
}

TEST(Decoders, HexCountIsUnsigned) {
    EXPECT_EQ(HexCount("FFFFFFFF"), 4294967295);
    EXPECT_EQ(HexCount("0000000a"), 10);
    EXPECT_EQ(HexCount("00000000"), 0);
}

TEST(Decoders, DateTimeCountsThirtyDayMonths) {
    EXPECT_EQ(DateTimeToSeconds("310108", "101010.500"), DateTimeToSeconds("010208", "101010.500"));
    EXPECT_DOUBLE_EQ(DateTimeToSeconds("010107", "000000.000"), (30 + 1) * 86400.0);
}

struct ValueCase {
    std::string text;
    double value;
};

class LeadingValueOf : public ::testing::TestWithParam<ValueCase> {};

TEST_P(LeadingValueOf, ReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(LeadingValue(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingValueOf,
    ::testing::Values(ValueCase{"  100 ns", 100}, ValueCase{"1 0 0", 100}, ValueCase{"", 0},
                      ValueCase{"&H0C", 12}, ValueCase{"&hff", 255}, ValueCase{"&H", 0},
                      ValueCase{"+0084", 84}, ValueCase{"-0012", -12}, ValueCase{"40,100", 40},
                      ValueCase{"On", 0}, ValueCase{"2.5E2x", 250}, ValueCase{"2e2", 2},
                      ValueCase{"1D3", 1000}, ValueCase{".5", 0.5}, ValueCase{"\t7\n", 7},
                      ValueCase{"1E", 1}, ValueCase{"9E9999", HUGE_VAL}, ValueCase{"9E-9999", 0}));

TEST(Decoders, NearestTakesHalvesToEven) {
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
    EXPECT_EQ(Nearest(-2.5), -2);
    EXPECT_EQ(Nearest(HUGE_VAL), INT64_MAX);
    EXPECT_EQ(SaturateInt16(99999), 32767);
    EXPECT_EQ(SaturateInt16(-99999), -32768);
}

// Lines with the data layout that cannot be decoded count as header lines.
class UndecodableLine : public ::testing::TestWithParam<std::string> {};

TEST_P(UndecodableLine, IsAHeaderLine) {
    AnalysisState state;
    state.CurrentLine = GetParam();
    ASSERT_TRUE(HasDataLayout(GetParam()));
    ClassifyLine(state);
    EXPECT_FALSE(state.IsDataLine);
    EXPECT_EQ(state.Counters.DataLines, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, UndecodableLine,
                         ::testing::Values(With(kSample, 3, 'G'), With(kSample, 8, ' '),
                                           With(kSample, 35, 'x'), With(kSample, 44, 'a'),
                                           With(kSample, 51, ' '), With(kSample, 59, '-')));

TEST(Decoders, UndecodedFieldsOfLinesThatOpenNoEventAreAccepted) {
    // Without the trigger tag, or with bad GPS status, the 1PPS count and the
    // date are never read, so the line is still a data line.
    for (const std::string& line :
         {With(With(kSample, 10, '3'), 44, 'a'), With(With(kSample, 61, 'V'), 35, 'x'),
          With(With(kSample, 66, '2'), 54, ' '), kSample.substr(0, 42)}) {
        AnalysisState state;
        state.CurrentLine = line;
        ClassifyLine(state);
        EXPECT_TRUE(state.IsDataLine) << line;
    }
}

}  // namespace
}  // namespace velk
