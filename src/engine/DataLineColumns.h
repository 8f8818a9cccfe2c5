#pragma once

// The fixed columns of a data line, as the board writes it:
//
//   C012DB2D AD 3B 2C 00 00 00 00 00 BFD4C14E 235834.105 290220 A 08 0 +0105
//   clock    edge words, rising      1PPS     time       date   S N  T delay
//            and falling, x 4        count
// S the GPS status, N the satellites in view, T the GPS timing status.
//
// Every reader of a data line names its fields here, so that the engine and the
// live figures of a capture cannot read a field from different columns. The
// offsets are constants: the engine reads several fields of every line.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Decoders.h"

namespace velk {

// A field of a line: its first column, counted from 1 as the board's manual
// counts, and its width in characters.
struct LineField {
    std::size_t column;
    std::size_t width;

    // The index of the field's first byte in the line, and of the byte after it.
    constexpr std::size_t offset() const { return column - 1; }
    constexpr std::size_t end() const { return column - 1 + width; }
};

namespace dataline {

inline constexpr LineField kClock{1, 8};  // the FPGA clock, hexadecimal

// The edge words of channel 1 to 4, two hexadecimal digits each; the first digit
// of channel 1's rising edge word also tags the first line of an event.
constexpr LineField RisingEdge(int channel) {
    return {static_cast<std::size_t>(6 * channel + 4), 2};
}
constexpr LineField FallingEdge(int channel) {
    return {static_cast<std::size_t>(6 * channel + 7), 2};
}
inline constexpr LineField kNewEventTag{RisingEdge(1).column, 1};

inline constexpr LineField kPpsCount{34, 8};         // FPGA clock at the last 1PPS, hexadecimal
inline constexpr LineField kGpsTime{43, 10};         // "HHMMSS.sss", UTC
inline constexpr LineField kGpsDate{54, 6};          // "DDMMYY"
inline constexpr LineField kGpsStatus{61, 1};        // 'A' valid, 'V' no fix
inline constexpr LineField kGpsSatellites{63, 2};    // satellites in view, hexadecimal
inline constexpr LineField kGpsTimingStatus{66, 1};  // 0 when the board knows no problem
inline constexpr LineField kGpsDelay{68, 5};         // "+dddd" ms

// The columns every data line has: up to the blank after the 1PPS count.
inline constexpr std::size_t kLayoutLength = kPpsCount.end() + 1;

static_assert(FallingEdge(4).end() < kPpsCount.column, "edge words before the 1PPS count");
static_assert(kGpsDate.column == kGpsTime.end() + 2, "time, one blank, date");

}  // namespace dataline

// The text of a field; columns beyond the end of the line read as nothing.
inline std::string_view FieldText(std::string_view line, LineField field) {
    return Columns(line, field.column, field.width);
}

// The first character of a field, or a space beyond the end of the line.
inline char FieldChar(std::string_view line, LineField field) {
    return ColumnChar(line, field.column);
}

// The GPS fields as an event keeps them: read as HexLiteralValue reads them, the
// board's usual plain digits read directly.
inline std::int32_t GpsSatellites(std::string_view line) {
    constexpr LineField f = dataline::kGpsSatellites;
    if (line.size() >= f.end()) {
        const int high = detail::kHexValueTable[static_cast<unsigned char>(line[f.offset()])];
        const int low = detail::kHexValueTable[static_cast<unsigned char>(line[f.offset() + 1])];
        if ((high | low) >= 0)
            return high * 16 + low;
    }
    return SaturateInt32(HexLiteralValue(FieldText(line, f)));
}

inline std::int32_t GpsTimingStatus(std::string_view line) {
    constexpr LineField f = dataline::kGpsTimingStatus;
    if (line.size() >= f.end()) {
        const int digit = detail::kHexValueTable[static_cast<unsigned char>(line[f.offset()])];
        if (digit >= 0)
            return digit;
    }
    return SaturateInt32(HexLiteralValue(FieldText(line, f)));
}

}  // namespace velk
