/*
 * Checks the fixed column layout of a board's data line: each named field, read through FieldText
 * or FieldChar, must give its piece of a line as the board wrote it. The GPS satellites and timing
 * status are then decoded from edited or cut copies of that line. A parameter table drives that
 * check, and it compares the direct reads with HexLiteralValue applied to the same field text,
 * saturated to 32 bits.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/DataLineColumns.h"
#include "engine/Decoders.h"

namespace velk {
namespace {

// A line as a board wrote it.
const std::string kBoardLine =
    "C012DB2D AD 3B 2C 00 00 00 00 00 BFD4C14E 235834.105 290220 A 08 0 +0105";

TEST(DataLineColumns, NameEachFieldOfABoardLine) {
    EXPECT_EQ(FieldText(kBoardLine, dataline::kClock), "C012DB2D");
    EXPECT_EQ(FieldText(kBoardLine, dataline::RisingEdge(1)), "AD");
    EXPECT_EQ(FieldText(kBoardLine, dataline::FallingEdge(1)), "3B");
    EXPECT_EQ(FieldText(kBoardLine, dataline::RisingEdge(2)), "2C");
    EXPECT_EQ(FieldChar(kBoardLine, dataline::kNewEventTag), 'A');
    EXPECT_EQ(FieldText(kBoardLine, dataline::kPpsCount), "BFD4C14E");
    EXPECT_EQ(FieldText(kBoardLine, dataline::kGpsTime), "235834.105");
    EXPECT_EQ(FieldText(kBoardLine, dataline::kGpsDate), "290220");
    EXPECT_EQ(FieldChar(kBoardLine, dataline::kGpsStatus), 'A');
    EXPECT_EQ(FieldText(kBoardLine, dataline::kGpsSatellites), "08");
    EXPECT_EQ(FieldText(kBoardLine, dataline::kGpsTimingStatus), "0");
    EXPECT_EQ(FieldText(kBoardLine, dataline::kGpsDelay), "+0105");
    // The four edge pairs end at offset 32, which leaves column 33 as the blank before the 1PPS
    // count.
    EXPECT_EQ(dataline::FallingEdge(4).end(), 32u);
    // The GPS delay is the last field, so its end is the whole line's 72 bytes.
    EXPECT_EQ(dataline::kGpsDelay.end(), kBoardLine.size());
}

// The board's line with the satellites and the timing status replaced, or cut
// after `length` bytes.
struct GpsFieldCase {
    const char* name;
    const char* satellites;  // two characters
    const char* timing;      // one character
    std::size_t length;
    std::int32_t expectedSatellites;
    std::int32_t expectedTiming;
};

class GpsFieldTable : public ::testing::TestWithParam<GpsFieldCase> {};

// Read directly when they are plain digits, as the general decoder reads them
// otherwise: either way the value is that of HexLiteralValue.
TEST_P(GpsFieldTable, ReadAsTheGeneralDecoderReadsThem) {
    const GpsFieldCase& c = GetParam();
    std::string line = kBoardLine;
    // Both replacements keep the byte count, so the resize below alone decides where the line is
    // cut.
    line.replace(dataline::kGpsSatellites.offset(), 2, c.satellites);
    line.replace(dataline::kGpsTimingStatus.offset(), 1, c.timing);
    // With kWhole the resize changes nothing; shorter lengths drop the tail, so a field cut part
    // way keeps only its leading characters.
    line.resize(c.length);
    EXPECT_EQ(GpsSatellites(line), c.expectedSatellites) << line;
    EXPECT_EQ(GpsTimingStatus(line), c.expectedTiming) << line;
    EXPECT_EQ(GpsSatellites(line),
              SaturateInt32(HexLiteralValue(FieldText(line, dataline::kGpsSatellites))));
    EXPECT_EQ(GpsTimingStatus(line),
              SaturateInt32(HexLiteralValue(FieldText(line, dataline::kGpsTimingStatus))));
}

// Length of kBoardLine, so cases using it keep every field whole.
constexpr std::size_t kWhole = 72;

// Cut cases: at 63 bytes only the satellites' first digit '3' is left, giving 3, and the timing
// status is gone, giving 0. At 65 bytes '34' is read as hexadecimal 52. At 60 bytes neither field
// is present. A leading blank is skipped and a non-hex byte ends the number, so ' 9' gives 9 and
// '5x' gives 5.
INSTANTIATE_TEST_SUITE_P(DataLineColumns, GpsFieldTable,
                         ::testing::Values(GpsFieldCase{"PlainDigits", "08", "0", kWhole, 8, 0},
                                           GpsFieldCase{"UpperCaseHex", "1A", "F", kWhole, 26, 15},
                                           GpsFieldCase{"LowerCaseHex", "1a", "c", kWhole, 26, 12},
                                           GpsFieldCase{"BlankFirst", " 9", "2", kWhole, 9, 2},
                                           GpsFieldCase{"BlankSecond", "9 ", " ", kWhole, 9, 0},
                                           GpsFieldCase{"NotHex", "x5", "?", kWhole, 0, 0},
                                           GpsFieldCase{"HexThenNot", "5x", "7", kWhole, 5, 7},
                                           GpsFieldCase{"CutInSatellites", "34", "1", 63, 3, 0},
                                           GpsFieldCase{"CutBeforeTiming", "34", "1", 65, 52, 0},
                                           GpsFieldCase{"CutBeforeGps", "34", "1", 60, 0, 0}),
                         [](const ::testing::TestParamInfo<GpsFieldCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace velk
