/*
 * Checks how ReadBoardLine sorts one line of board text into a reading, a command echo, a
 * non-record or an unreadable record, and which fields it fills for a reading. Each case in the
 * table is fed through one parameterised test. The test checks the fields only when the line is a
 * reading. Absent fields are expected through the NaN and -1 markers and the all-zero count array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/BoardRecord.h"

namespace velk {
namespace {

// Marks a pressure or temperature the reading must not have; the test checks it with std::isnan
// because NaN never compares equal.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// Marks a reading with no time, so the test expects hasTime to be false.
constexpr std::int64_t kNoTime = -1;

// 17 June 2020 17:46:42 UTC, the time of the real status line.
constexpr std::int64_t kStTime = 1592416002;
// Expected counts for every case that is not a scaler reading: the test still compares all five
// values, so those readings must leave counts and triggers at zero.
constexpr std::array<std::uint32_t, 5> kNoCounts{};
// The five values the scaler lines below spell in hex, in the order channel 0 to 3 and then
// triggers.
constexpr std::array<std::uint32_t, 5> kDsCounts{0x18A1, 0x167D, 0x1C32, 0x1AEA, 0x38};

// What a line reads as; the fields only for a reading (NaN: the reading has none).
struct LineCase {
    // Becomes the generated test's name, so it must be unique and made only of letters, digits and
    // underscores.
    const char* name;
    const char* line;
    BoardLine kind;
    // Checked only when kind is BoardLine::Reading; the default serves every case that never
    // reaches the field checks.
    BoardReadingKind reading = BoardReadingKind::Status;
    double pressure = kNone;
    double temperature = kNone;
    std::int64_t unixSeconds = kNoTime;
    // Four channel counts followed by the trigger count, the same layout the test builds from the
    // reading.
    std::array<std::uint32_t, 5> counts = kNoCounts;
    ScalerMode mode = ScalerMode::Unknown;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    return out << c.name;
}

// Holds no state of its own; each case comes from GetParam.
class BoardLineRead : public ::testing::TestWithParam<LineCase> {};

// A fresh BoardReading per case, so a field left unset by the reader shows up as its default
// rather than as a value from another case.
TEST_P(BoardLineRead, GivesTheKindAndTheFields) {
    const LineCase& c = GetParam();
    BoardReading r;
    // ASSERT rather than EXPECT: when the kind is wrong, the field checks below would only add
    // noise.
    ASSERT_EQ(ReadBoardLine(c.line, r), c.kind);
    if (c.kind != BoardLine::Reading)
        return;
    EXPECT_EQ(r.kind, c.reading);
    // The has-flags must agree with the markers in both directions, so a reading that invents a
    // field fails as well as one that drops it.
    EXPECT_EQ(r.hasPressure, !std::isnan(c.pressure));
    if (r.hasPressure) {
        EXPECT_DOUBLE_EQ(r.pressureMbar, c.pressure);
    }
    EXPECT_EQ(r.hasTemperature, !std::isnan(c.temperature));
    if (r.hasTemperature) {
        EXPECT_DOUBLE_EQ(r.temperatureC, c.temperature);
    }
    EXPECT_EQ(r.hasTime, c.unixSeconds != kNoTime);
    if (r.hasTime) {
        EXPECT_EQ(r.unixSeconds, c.unixSeconds);
    }
    // Joins the four channel counts and the separate triggers field into one array so that one
    // comparison covers all five, as laid out in LineCase::counts.
    const std::array<std::uint32_t, 5> counts{r.counts[0], r.counts[1], r.counts[2], r.counts[3],
                                              r.triggers};
    EXPECT_EQ(counts, c.counts);
    // Non-mode readings expect ScalerMode::Unknown, the LineCase default.
    EXPECT_EQ(r.scalerMode, c.mode);
}

using K = BoardLine;
using R = BoardReadingKind;

// Cases are filled by position in LineCase's field order, so reordering those fields would
// silently change every case. Several pairs differ by a single feature: "BA 1011.3" is a pressure
// while "BA 1011" is a command, and "ST 2 5" and "ST 3 5" give a scaler mode while "ST 1 5" stays
// a command. Status fields in tenths give 22.4 from "+224", and a zero pressure field leaves the
// reading without pressure.
const LineCase kLines[] = {
    // The board's own lines.
    {"Status13Fields",
     "ST 1011 +224 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F", K::Reading,
     R::Status, 1011, 22.4, kStTime},
    {"Status12Fields", "ST 1011 +224 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F",
     K::Reading, R::Status, 1011, 22.4, kStTime},
    {"StatusBelowZeroBehindPrompt",
     ">ST 0987 -052 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F\r", K::Reading,
     R::Status, 987, -5.2, kStTime},
    {"StatusBeforeTheFirstFix",
     "ST 1011 +224 +041 3353 000012 000000 V 00 868D772C 112 6165 00F2EE00 000A713F", K::Reading,
     R::Status, 1011, 22.4, kNoTime},
    // The short form with units has no time; the events around it time it.
    {"StatusUnitForm", "ST 5719 +27.9C 1014.0hPa 4.97V", K::Reading, R::Status, 1014.0, 27.9},
    {"StatusUnitFormBelowZero", "ST 7633 -3.5C 984.1hPa 4.97V", K::Reading, R::Status, 984.1, -3.5},
    {"StatusWithoutPressureSensor",
     "ST 0000 +224 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F", K::Reading,
     R::Status, kNone, 22.4, kStTime},
    {"Scalers", "DS 000018A1 0000167D 00001C32 00001AEA 00000038", K::Reading, R::Scalers, kNone,
     kNone, kNoTime, kDsCounts},
    {"ScalersOlderReply", "DS S0=000018A1 S1=0000167D S2=00001C32 S3=00001AEA S4=00000038",
     K::Reading, R::Scalers, kNone, kNone, kNoTime, kDsCounts},
    {"ScalersLowerCase", "DS 000018a1 0000167d 00001c32 00001aea 00000038", K::Reading, R::Scalers,
     kNone, kNone, kNoTime, kDsCounts},
    {"BarometerReply", " mBar now reads  = 913.3  (use cmd 'SA' when done)", K::Reading,
     R::Pressure, 913.3},
    {"PressureTenths", "BA 1011.3", K::Reading, R::Pressure, 1011.3},
    {"PressureWithUnit", "BA 1011.3 mbar", K::Reading, R::Pressure, 1011.3},
    {"PressureWithUnitJoined", "BA 1011.3mbar", K::Reading, R::Pressure, 1011.3},
    {"TemperatureDegrees", "TH 22.4", K::Reading, R::Temperature, kNone, 22.4},
    {"TemperatureTenthsAsInStatus", "TH +224", K::Reading, R::Temperature, kNone, 22.4},
    {"TemperatureBelowZero", "TH -3.5", K::Reading, R::Temperature, kNone, -3.5},
    // Commands the user typed, echoed by the board.
    {"StatusCommand", "ST", K::Command},
    {"StatusOnly", "ST 1 5", K::Command},
    {"PressureCommand", "BA", K::Command},
    // A calibration count the user typed is no pressure, however near one it is.
    {"CalibrationCount", "BA 1420", K::Command},
    {"CalibrationCountNearAPressure", "BA 1011", K::Command},
    {"CalibrationCountLarge", "BA 20000", K::Command},
    // The scaler mode, from the command and from the board's reply to it.
    {"ResettingScalersCommand", "ST 3 5", K::Reading, R::ScalerMode, kNone, kNone, kNoTime,
     kNoCounts, ScalerMode::Resetting},
    {"RunningScalersCommand", ">ST 2 5\r", K::Reading, R::ScalerMode, kNone, kNone, kNoTime,
     kNoCounts, ScalerMode::Running},
    {"RunningScalersReply", "ST Enabled, with scalar data.", K::Reading, R::ScalerMode, kNone,
     kNone, kNoTime, kNoCounts, ScalerMode::Running},
    {"ResettingScalersReply", "ST Enabled, scalar data plus reset counters", K::Reading,
     R::ScalerMode, kNone, kNone, kNoTime, kNoCounts, ScalerMode::Resetting},
    // Replies and help text that name no record.
    {"StatusDisabledReply", "ST Disabled", K::Command},
    {"HelpTextScalers", "DS     - Display Scalar, channel(S0-S3), trigger(S4), time(S5).",
     K::Command},
    {"HelpTextBarometer", "BA     - Display Barometer trim parameter, 'BA 1234' to set.",
     K::Command},
    {"HelpTextWithArguments", "ST n m - Status every m minutes, n = 3 resets the scalers",
     K::Command},
    {"CalibrationAdvice", " Adjust this count 1420 to calibrate sensor in mBar.", K::NotRecord},
    {"ScalerCommand", "DS", K::Command},
    {"TemperatureCommand", "TH", K::Command},
    // Lines that are no records at all.
    {"DataLineFromBA", "BA1B985E A6 37 28 38 28 3D 25 2A B913947F 235920.454 310813 A 08 0 +0129",
     K::NotRecord},
    {"DataLineFromDS", "DS0A1B2C 80 00 00 00 00 00 3D 00 B9605F7F 000212.456 010913 A 06 0 +0129",
     K::NotRecord},
    {"OtherWord", "STATUS OK", K::NotRecord},
    {"SettingsRow", "  Status: temp +22.4C  supply 4.95V  counters OK", K::NotRecord},
    {"Empty", "", K::NotRecord},
    // Lines that name a record but do not hold one.
    {"StatusCut", "ST 1011 +224 +041 3353 174642 170620 A 03 868D", K::Unreadable},
    {"StatusCutUnitForm", "ST 5719 +27.9C 1014.0hPa", K::Unreadable},
    {"StatusUnitFormWrongUnit", "ST 5719 +27.9C 1014.0mbar 4.97V", K::Unreadable},
    {"StatusBadDate", "ST 1011 +224 +041 3353 174642 171320 A 03 868D772C 112 6165 00F2EE00 0",
     K::Unreadable},
    {"StatusBadTime", "ST 1011 +224 +041 3353 176642 170620 A 03 868D772C 112 6165 00F2EE00 0",
     K::Unreadable},
    {"StatusGarbledPressure",
     "ST 1O11 +224 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F",
     K::Unreadable},
    {"StatusImplausiblePressure",
     "ST 9011 +224 +041 3353 174642 170620 A 03 868D772C 112 6165 00F2EE00 000A713F",
     K::Unreadable},
    {"ScalersCut", "DS 000018A1 0000167D 00001C32 00001AEA", K::Unreadable},
    {"ScalersShortCount", "DS 000018A1 0000167D 00001C32 00001AEA 0038", K::Unreadable},
    {"ScalersNotHex", "DS 000018A1 0000167D 00001C32 00001AEA 000000G8", K::Unreadable},
    {"ScalersLabelsOutOfOrder", "DS S1=000018A1 S0=0000167D S2=00001C32 S3=00001AEA S4=00000038",
     K::Unreadable},
    {"PressureWord", "BA high", K::Unreadable},
    {"PressureImplausible", "BA 2000.0", K::Unreadable},
    {"BarometerReplyCut", " mBar now reads  = ", K::Unreadable},
    {"PressureOtherUnit", "BA 1011.3 hPa", K::Unreadable},
    {"TemperatureImplausible", "TH 224.0", K::Unreadable},
};

// Names each instance after its case so that a failure reports, for example,
// Lines/BoardLineRead.ScalersCut.
INSTANTIATE_TEST_SUITE_P(Lines, BoardLineRead, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
