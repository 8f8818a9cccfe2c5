#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "AnalysisState.h"

namespace velk {

// Text of `width` columns starting at the 1-based column `col`; columns beyond the
// end of the line read as nothing, so the result may be shorter or empty.
inline std::string_view Columns(std::string_view line, std::size_t col, std::size_t width) {
    const std::size_t start = col - 1;
    if (start >= line.size())
        return {};
    return line.substr(start, width);
}

// The one character at a 1-based column, or a space beyond the end of the line.
inline char ColumnChar(std::string_view line, std::size_t col) {
    return col - 1 < line.size() ? line[col - 1] : ' ';
}

namespace detail {
// Value of a digit as HexDigitBit reads it: "0"-"9" and upper-case "A"-"F"; any
// other character reads as 0. A table, as the engine looks up several per line.
constexpr std::array<std::uint8_t, 256> MakeUpperHexTable() {
    std::array<std::uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kUpperHexTable = MakeUpperHexTable();

// Digit values with lower-case letters too; other characters read as 0.
constexpr std::array<std::uint8_t, 256> MakeAnyHexTable() {
    std::array<std::uint8_t, 256> t = MakeUpperHexTable();
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kAnyHexTable = MakeAnyHexTable();

// Digit values of every byte, either case, and -1 for bytes that are not
// hexadecimal digits, so that one lookup both reads and checks a digit.
constexpr std::array<std::int8_t, 256> MakeHexValueTable() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = 0; c < 256; ++c) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            t[c] = static_cast<std::int8_t>(kAnyHexTable[c]);
    }
    return t;
}
inline constexpr std::array<std::int8_t, 256> kHexValueTable = MakeHexValueTable();
}  // namespace detail

// HexDigitBit for one character.
inline bool HexCharBit(char digit, int bit) {
    return ((detail::kUpperHexTable[static_cast<unsigned char>(digit)] >> bit) & 1) != 0;
}

// Whole-number rules. Results saturate at the limits of their type.
std::int64_t Nearest(double value);  // ties to the even integer
std::int64_t Floor(double value);
inline std::int32_t SaturateInt16(std::int64_t value) {
    return static_cast<std::int32_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}
inline std::int32_t SaturateInt32(std::int64_t value) {
    constexpr std::int64_t kMax = 2147483647;
    constexpr std::int64_t kMin = -kMax - 1;
    return static_cast<std::int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
}

// True when the line has the column layout of a data line.
bool HasDataLayout(std::string_view line);

// The number the text begins with, spaces, tabs and line feeds ignored anywhere;
// "&H" starts a hexadecimal number. 0 when there is no number.
double LeadingValue(std::string_view text);

// Value of "&H" followed by `digits`, as LeadingValue reads it.
std::int64_t HexLiteralValue(std::string_view digits);

// Eight hexadecimal digits as an unsigned 32-bit count.
std::int64_t HexCount(std::string_view text);

// Bit `bit` (0 lowest) of one hexadecimal digit; only upper-case letters count.
bool HexDigitBit(std::string_view digit, int bit);

// Edge time in TMC counts from the event clock, for a two-character edge word of
// a line `lineClockOffset` FPGA ticks after the event's first line. Lower-case
// digits count here; other characters read as 0.
inline std::int32_t TmcTime(std::string_view word, std::int64_t lineClockOffset) {
    const char first = word.size() > 0 ? word[0] : ' ';
    const char second = word.size() > 1 ? word[1] : ' ';
    const std::int64_t low = detail::kAnyHexTable[static_cast<unsigned char>(second)];
    const std::int64_t high = detail::kAnyHexTable[static_cast<unsigned char>(first)] & 1;
    return SaturateInt32(lineClockOffset * 32 + low + 16 * high);
}

// Days from 1 January 1970 to a day of the Gregorian calendar. A month outside
// 1-12 carries into the year and the day counts on from the first of the month,
// so that whatever a damaged date holds it still has a day number.
constexpr std::int64_t CalendarDays(std::int64_t year, std::int64_t month, std::int64_t day) {
    auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); };
    // Counted from March, so that the leap day ends the year.
    const std::int64_t fromMarch = month - 3;
    const std::int64_t y = year + floorDiv(fromMarch, 12);
    const std::int64_t monthIndex = fromMarch - 12 * floorDiv(fromMarch, 12);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

namespace detail {
// The day number of the first of every month from 2000 to 2099, looked up: every
// event's date is read.
constexpr std::array<std::int32_t, 1200> MakeMonthStarts() {
    std::array<std::int32_t, 1200> starts{};
    for (int year = 0; year < 100; ++year) {
        for (int month = 1; month <= 12; ++month)
            starts[year * 12 + month - 1] =
                static_cast<std::int32_t>(CalendarDays(2000 + year, month, 1));
    }
    return starts;
}
inline constexpr std::array<std::int32_t, 1200> kMonthStarts = MakeMonthStarts();
}  // namespace detail

// The day number of the board's date pieces: a two-digit year is 20YY.
constexpr std::int64_t BoardDays(std::int64_t year, std::int64_t month, std::int64_t day) {
    if (static_cast<std::uint64_t>(year) < 100 && static_cast<std::uint64_t>(month - 1) < 12)
        return detail::kMonthStarts[static_cast<std::size_t>(year * 12 + month - 1)] + day - 1;
    return CalendarDays(2000 + year, month, day);
}

constexpr std::int64_t SecondsOfDay(std::int64_t days, std::int64_t hour, std::int64_t minute,
                                    std::int64_t second) {
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// Board date "DDMMYY" and time "HHMMSS.sss" as seconds since 1970 on the real
// calendar. Only differences and whole seconds of it are used.
double DateTimeToSeconds(std::string_view date, std::string_view time);

// Tests CurrentLine for the data-line layout and decodes its quick fields.
void ClassifyLine(AnalysisState& state);

}  // namespace velk
