/*
 * Tests the line decoders: the hexadecimal, bit and edge-time readers, the date and time
 * conversion against the real calendar, and the leading-number reader with its rounding helpers.
 * It also tests ClassifyLine, which decides whether a line is a data line. ClassifyLine is checked
 * against ClassifyPlainly, a slow reference written here, over lines damaged at random. The fast
 * readers in detail, ReadHex8 and ReadOpeningFields, are swept over every byte or every two-digit
 * value and compared with the general decoders. Random inputs come from fixed seeds, so each run
 * sees the same lines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "engine/DataLineFields.h"
#include "engine/Decoders.h"
#include "support/Logs.h"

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
    // The clock 0x03388491 read as hexadecimal is 54035601.
    EXPECT_EQ(state.LineClock, 54035601);
    EXPECT_EQ(state.LineGPSStatus, 'A');
    EXPECT_EQ(state.LineGPSTimingStatus, 0);
    EXPECT_EQ(HexCount(Columns(kSample, 34, 8)), 50455891);
    EXPECT_TRUE(HexDigitBit("B", 3));
    // The edge time is the first digit's lowest bit times 16 plus the second digit: B is 1011, so
    // BC gives 16 + 12 = 28.
    EXPECT_EQ(TmcTime("BC", 0), 28);
    EXPECT_EQ(TmcTime("3D", 0), 29);
    EXPECT_EQ(TmcTime("3F", 0), 31);
    // Seconds since 1970 leave about a microsecond for the milliseconds.
    EXPECT_NEAR(
        DateTimeToSeconds("301207", "231211.018") - DateTimeToSeconds("301207", "000000.000"),
        83531.018, 1e-6);
    // Clock minus 1PPS count is 54035601 - 50455891 = 3579710, and 40 times that is 143188400.
    EXPECT_EQ((state.LineClock - HexCount("0301E553")) * 40, 143188400);
}

struct LayoutCase {
    const char* name;
    std::string line;
    bool data;
};

class DataLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DataLayout, TenSpaceColumnsAndLength) {
    EXPECT_EQ(HasDataLayout(GetParam().line), GetParam().data) << GetParam().line;
}

// Returns a copy with the 1-based column col set to c; col must be at least 1 and inside the
// string.
std::string With(std::string s, std::size_t col, char c) {
    s[col - 1] = c;
    return s;
}

// The shortest line with the data layout: 42 bytes, with blanks at columns 9, 12, 15, 18, 21, 24,
// 27, 30, 33 and 42 and digits everywhere else.
const std::string k42 = "12345678 12 45 78 01 34 67 90 23 56789012 ";
// A missing byte, a non-blank in a blank column, or a tab where a space belongs each break the
// layout.
INSTANTIATE_TEST_SUITE_P(Lines, DataLayout,
                         ::testing::Values(LayoutCase{"FortyTwoColumns", k42, true},
                                           LayoutCase{"SampleLine", kSample, true},
                                           LayoutCase{"FortyOneColumns", k42.substr(0, 41), false},
                                           LayoutCase{"LetterInColumn9", With(k42, 9, 'x'), false},
                                           LayoutCase{"DigitInColumn33", With(k42, 33, '0'), false},
                                           LayoutCase{"TabInColumn42", With(k42, 42, '\t'), false},
                                           LayoutCase{"TabInColumn12", With(k42, 12, '\t'), false},
                                           LayoutCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// B is 1011 in binary, so bits 3 and 1 are set and bit 2 is not; lower-case b, an empty string and
// a blank give no bits at all.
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

// Each unit of line offset adds 32: BC at offset 2 gives 28 + 64 = 92, and E0, whose first digit
// has its low bit clear, gives 0 + 160 at offset 5. Blanks read as zero, so two blanks at offset 1
// give 32.
TEST(Decoders, TmcTimeUsesBitFourAndLineOffset) {
    EXPECT_EQ(TmcTime("3F", 0), 31);
    EXPECT_EQ(TmcTime("BC", 2), 92);
    EXPECT_EQ(TmcTime("E0", 5), 160);
    EXPECT_EQ(TmcTime("3f", 0), 31);  // lower-case digits decode here
    EXPECT_EQ(TmcTime("  ", 1), 32);
}

// Eight F digits give 4294967295, above any 32-bit signed value, and lower-case digits are read as
// well.
TEST(Decoders, HexCountIsUnsigned) {
    EXPECT_EQ(HexCount("FFFFFFFF"), 4294967295);
    EXPECT_EQ(HexCount("0000000a"), 10);
    EXPECT_EQ(HexCount("00000000"), 0);
}

struct CalendarCase {
    std::string name;
    std::string fromDate, fromTime, toDate, toTime;
    double seconds;  // from the first to the second, on the real calendar
};

class CalendarStep : public ::testing::TestWithParam<CalendarCase> {};

// Only differences are compared, so the result depends on the lengths of days, months and years
// and not on the epoch.
TEST_P(CalendarStep, DifferencesFollowTheRealCalendar) {
    const CalendarCase& c = GetParam();
    EXPECT_NEAR(DateTimeToSeconds(c.toDate, c.toTime) - DateTimeToSeconds(c.fromDate, c.fromTime),
                c.seconds, 1e-6);
}

constexpr double kDay = 86400;
// UnlockedDate: month 0 of year 00 is December 1999, and day 0 of it is 30 November 1999, so the
// first of January 2000 is 1 + 31 = 32 days later.
INSTANTIATE_TEST_SUITE_P(
    Dates, CalendarStep,
    ::testing::Values(
        CalendarCase{"WithinAMonth", "030522", "101010.500", "170522", "101011.250",
                     14 * kDay + 0.75},
        CalendarCase{"LeapDayToMarch", "290208", "235834.000", "010308", "000048.000", 134},
        CalendarCase{"MonthEndAtMidnight", "310122", "235959.900", "010222", "000000.100", 0.2},
        CalendarCase{"ThirtyFirstIsADay", "300122", "120000.000", "010222", "120000.000", 2 * kDay},
        CalendarCase{"FebruaryOfACommonYear", "280223", "000000.000", "010323", "000000.000", kDay},
        CalendarCase{"Year2000IsALeapYear", "280200", "000000.000", "010300", "000000.000",
                     2 * kDay},
        CalendarCase{"LeapYear", "010100", "000000.000", "010101", "000000.000", 366 * kDay},
        CalendarCase{"CommonYear", "010101", "000000.000", "010102", "000000.000", 365 * kDay},
        CalendarCase{"NewYear", "311221", "235959.000", "010122", "000000.000", 1},
        // Pieces out of range carry on: month 13 is January of the next year, month
        // 0 December of the year before, day 0 the last day of the month before.
        CalendarCase{"MonthThirteen", "011322", "000000.000", "010123", "000000.000", 0},
        CalendarCase{"MonthZero", "010022", "000000.000", "011221", "000000.000", 0},
        CalendarCase{"DayZero", "000322", "000000.000", "280222", "000000.000", 0},
        CalendarCase{"DayThirtyTwo", "320122", "000000.000", "010222", "000000.000", 0},
        CalendarCase{"UnlockedDate", "000000", "000000.000", "010100", "000000.000", 32 * kDay}),
    [](const auto& info) { return info.param.name; });

// The short way for the board's own years agrees with the calendar everywhere.
TEST(Decoders, BoardDaysAgreeWithTheCalendar) {
    static_assert(CalendarDays(1970, 1, 1) == 0);
    static_assert(CalendarDays(2000, 3, 1) - CalendarDays(2000, 2, 28) == 2);
    // Years, months and days far out of range check that the short way also carries out-of-range
    // pieces as the calendar does, not only valid dates.
    for (int year = -9; year <= 99; ++year) {
        for (int month = -9; month <= 99; ++month) {
            for (int day : {-9, 0, 1, 28, 29, 31, 45, 99}) {
                ASSERT_EQ(BoardDays(year, month, day), CalendarDays(2000 + year, month, day))
                    << year << " " << month << " " << day;
            }
        }
    }
}

struct ValueCase {
    const char* name;
    std::string text;
    double value;
};

class LeadingValueOf : public ::testing::TestWithParam<ValueCase> {};

// Blanks, tabs and line feeds inside the number are skipped, &H starts a hexadecimal number, and E
// or D in either case starts an exponent. The first other byte ends the number, and text with no
// number gives 0.
TEST_P(LeadingValueOf, ReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(LeadingValue(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingValueOf,
    ::testing::Values(
        ValueCase{"BlanksBeforeAndUnitAfter", "  100 ns", 100},
        ValueCase{"BlanksBetweenDigits", "1 0 0", 100}, ValueCase{"Empty", "", 0},
        ValueCase{"HexUpperCase", "&H0C", 12}, ValueCase{"HexLowerCase", "&hff", 255},
        ValueCase{"HexWithoutDigits", "&H", 0}, ValueCase{"PlusSign", "+0084", 84},
        ValueCase{"MinusSign", "-0012", -12}, ValueCase{"CommaEndsTheNumber", "40,100", 40},
        ValueCase{"Word", "On", 0}, ValueCase{"ExponentThenLetter", "2.5E2x", 250},
        ValueCase{"LowerCaseExponent", "2e2", 200},
        ValueCase{"DoublePrecisionExponent", "1D3", 1000},
        ValueCase{"LowerCaseDoublePrecisionExponent", "1d3", 1000},
        ValueCase{"NegativeLowerCaseExponent", "25e-1", 2.5}, ValueCase{"NoLeadingZero", ".5", 0.5},
        ValueCase{"TabAndLineFeed", "\t7\n", 7}, ValueCase{"ExponentWithoutDigits", "1E", 1},
        ValueCase{"ExponentOverflows", "9E9999", HUGE_VAL},
        ValueCase{"ExponentUnderflows", "9E-9999", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Exact halves go to the even neighbour, and values beyond the 64-bit range clamp to its end, as
// SaturateInt16 clamps to the 16-bit range.
TEST(Decoders, NearestTakesHalvesToEven) {
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
    EXPECT_EQ(Nearest(-2.5), -2);
    EXPECT_EQ(Nearest(HUGE_VAL), INT64_MAX);
    EXPECT_EQ(SaturateInt16(99999), 32767);
    EXPECT_EQ(SaturateInt16(-99999), -32768);
}

// Lines with the data layout that cannot be decoded count as header lines.
struct DamageCase {
    const char* name;
    std::size_t column;
    char with;
};

class UndecodableLine : public ::testing::TestWithParam<DamageCase> {};

// kSample opens an event, so its clock, 1PPS count, time and date are all read; a damaged one
// makes the line undecodable even though it still passes HasDataLayout.
TEST_P(UndecodableLine, IsAHeaderLine) {
    const std::string line = With(kSample, GetParam().column, GetParam().with);
    AnalysisState state;
    state.CurrentLine = line;
    ASSERT_TRUE(HasDataLayout(line));
    ClassifyLine(state);
    EXPECT_FALSE(state.IsDataLine);
    EXPECT_EQ(state.Counters.DataLines, 0);
}

// Column 3 and column 8 lie in the clock, 35 in the 1PPS count, 44 in the hours, 51 in the
// milliseconds and 59 in the year.
INSTANTIATE_TEST_SUITE_P(Lines, UndecodableLine,
                         ::testing::Values(DamageCase{"ClockWithG", 3, 'G'},
                                           DamageCase{"ClockWithBlank", 8, ' '},
                                           DamageCase{"PpsCountWithX", 35, 'x'},
                                           DamageCase{"TimeWithA", 44, 'a'},
                                           DamageCase{"MillisecondsWithBlank", 51, ' '},
                                           DamageCase{"DateWithMinus", 59, '-'}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each line breaks one condition for opening an event and damages a field that is read only when
// one opens. '3' in column 10 clears the trigger bit, 'V' in column 61 is a GPS status other than
// A, '2' in column 66 is a non-zero timing status, and the 42-byte line has no GPS status at all.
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

// True for the 22 hexadecimal digit bytes, in either case.
bool IsHexByte(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Every byte value at each of the eight positions: ReadHex8 must accept exactly the hexadecimal
// bytes, and on success give HexCount's value.
TEST(Decoders, EightHexDigitsAreReadAsHexCountReadsThem) {
    for (int pos = 0; pos < 8; ++pos) {
        for (int c = 0; c < 256; ++c) {
            std::string text = "0123abCD";
            text[pos] = static_cast<char>(c);
            std::int64_t value = -1;
            ASSERT_EQ(detail::ReadHex8(text.data(), value), IsHexByte(c)) << pos << " " << c;
            if (IsHexByte(c)) {
                EXPECT_EQ(value, HexCount(text)) << text;
            }
        }
    }
    std::int64_t value = 0;
    ASSERT_TRUE(detail::ReadHex8("ffffFFFF", value));
    EXPECT_EQ(value, 4294967295);
}

// Zero-padded decimal of the given width; the 8-byte buffer fits the widths 2 and 3 used here.
std::string Digits(int value, int width) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// The opening fields read directly must be what the general decoders give, for
// every value of every two-digit field (years before 2007 give negative seconds)
// and for milliseconds that come close to a whole second.
TEST(Decoders, OpeningFieldsAgreeWithTheGeneralDecoders) {
    // The fixed seed keeps the random pieces the same on every run.
    std::mt19937 random(7);
    const int milliseconds[] = {0, 1, 500, 998, 999};
    // Fields 0 to 2 are day, month and year and 3 to 5 are hours, minutes and seconds; the chosen
    // one takes each value while the other five are random.
    for (int field = 0; field < 6; ++field) {
        for (int value = 0; value < 100; ++value) {
            int numbers[6];
            for (int& number : numbers)
                number = static_cast<int>(random() % 100);
            numbers[field] = value;
            const std::string date =
                Digits(numbers[0], 2) + Digits(numbers[1], 2) + Digits(numbers[2], 2);
            const std::string time = Digits(numbers[3], 2) + Digits(numbers[4], 2) +
                                     Digits(numbers[5], 2) + "." +
                                     Digits(milliseconds[value % 5], 3);
            const std::string pps = value % 2 ? "0a1B2c3D" : "FFFFFFFF";
            const std::string line =
                test::DataLine("00001000", "BC 00 00 00 00 00 00 00", pps, time, date);
            detail::OpeningFields fields;
            ASSERT_TRUE(detail::ReadOpeningFields(line, fields)) << line;
            EXPECT_EQ(fields.ppsCount, HexCount(pps));
            // ReadOpeningFields keeps whole seconds only, so it is compared with the floor of the
            // general decoder's value; milliseconds of 998 and 999 check that nothing lifts the
            // result into the next second.
            EXPECT_EQ(fields.seconds, Floor(DateTimeToSeconds(date, time))) << date << " " << time;
        }
    }
}

TEST(Decoders, OpeningFieldsWithOtherBytesAreLeftToTheGeneralDecoders) {
    detail::OpeningFields fields;
    ASSERT_TRUE(detail::ReadOpeningFields(kSample, fields));
    // Columns 34 to 59 span the 1PPS count, the time and the date.
    for (std::size_t col = 34; col <= 59; ++col) {
        // Columns 42 and 53 are blanks and 49 is the decimal point: never read.
        const bool read = col != 42 && col != 49 && col != 53;
        for (char c : {'x', ' ', 'g', '/', ':', '\xff'})
            EXPECT_EQ(detail::ReadOpeningFields(With(kSample, col, c), fields), !read) << col;
        const char valid = col <= 41 ? 'a' : '7';  // the 1PPS count is hexadecimal
        // A valid digit is accepted anywhere, even where it makes a piece out of range, such as a
        // month of 72.
        EXPECT_TRUE(detail::ReadOpeningFields(With(kSample, col, valid), fields)) << col;
    }
    // Cut at 58 bytes the year is incomplete, so the fast reader refuses.
    EXPECT_FALSE(detail::ReadOpeningFields(kSample.substr(0, 58), fields));
}

// The classifier's rules written out plainly, to check the quick one against.
struct Classified {
    bool data = false;
    std::int64_t clock = 0;
    char gps = ' ';
    int timing = 0;
};

// Checks the conditions one by one in 1-based columns. First the layout and a hexadecimal clock;
// then, only when the line opens an event, a hexadecimal 1PPS count and decimal time, milliseconds
// and date.
Classified ClassifyPlainly(const std::string& line) {
    // allOf is false when any column of the run lies beyond the line's end, so a short line fails
    // every field check.
    auto allOf = [&line](std::size_t col, std::size_t width, auto test) {
        for (std::size_t i = col - 1; i < col - 1 + width; ++i) {
            if (i >= line.size() || !test(static_cast<unsigned char>(line[i])))
                return false;
        }
        return true;
    };
    const auto hex = [](int c) { return IsHexByte(c); };
    const auto digit = [](int c) { return c >= '0' && c <= '9'; };
    Classified result;
    if (line.size() < 42)
        return result;
    for (std::size_t col : {9, 12, 15, 18, 21, 24, 27, 30, 33, 42}) {
        if (line[col - 1] != ' ')
            return result;
    }
    if (!allOf(1, 8, hex))
        return result;
    result.clock = HexCount(line.substr(0, 8));
    // These are read before deciding whether the line opens an event, so a data line reports them
    // even when they hold unexpected bytes.
    result.gps = ColumnChar(line, 61);
    result.timing = static_cast<int>(HexLiteralValue(std::string(1, ColumnChar(line, 66))));
    // line[9] is column 10, the first digit of the first rising edge, and its bit 3 is the trigger
    // tag; the size check above keeps the index in range.
    const bool opens = HexDigitBit(std::string(1, line[9]), 3) && result.clock != 0 &&
                       result.gps == 'A' && result.timing == 0;
    if (opens &&
        !(allOf(34, 8, hex) && allOf(43, 6, digit) && allOf(50, 3, digit) && allOf(54, 6, digit)))
        return result;
    result.data = true;
    return result;
}

TEST(Decoders, ClassifierFollowsItsRulesOnDamagedLines) {
    std::mt19937 random(11);
    const std::string bytes = "0123456789ABCDEFabcdefxX &H+-.\t\xff:A";
    int dataLines = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line = kSample;
        // Each round makes one to three edits; one edit in eight cuts the line at a random point
        // instead of changing a byte.
        for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes) {
            const std::size_t at = random() % line.size();
            if (random() % 8 == 0)
                line.resize(at);
            else
                line[at] = bytes[random() % bytes.size()];
            // An empty line would make the modulo by its size divide by zero.
            if (line.empty())
                break;
        }
        AnalysisState state;
        state.CurrentLine = line;
        ClassifyLine(state);
        const Classified expected = ClassifyPlainly(line);
        ASSERT_EQ(state.IsDataLine, expected.data) << line;
        EXPECT_EQ(state.Counters.DataLines, expected.data ? 1 : 0);
        if (expected.data) {
            ++dataLines;
            EXPECT_EQ(state.LineClock, expected.clock) << line;
            EXPECT_EQ(state.LineGPSStatus, expected.gps) << line;
            EXPECT_EQ(state.LineGPSTimingStatus, expected.timing) << line;
        }
    }
    EXPECT_GT(dataLines, 1000);  // both kinds of line were met
}

}  // namespace
}  // namespace velk
