#pragma once

// Readers of the fixed columns of a data line. They run for every line of a log,
// so they are inline, and the classifier and the stepper share them so that each
// field of a line is read only once. Internal to the engine.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "AnalysisState.h"
#include "DataLineColumns.h"
#include "Decoders.h"

namespace velk::detail {

constexpr std::size_t kDataLayoutLength = dataline::kLayoutLength;

// Eight bytes of text as one word, in memory order.
inline std::uint64_t Word8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// A word holding `c` in the bytes where `pattern` has an 'x' and 0 elsewhere. Built
// from bytes, so that it lines up with Word8 whatever the machine's byte order.
constexpr std::uint64_t BytePattern(const char (&pattern)[9], char c) {
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = pattern[i] == 'x' ? c : '\0';
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<std::uint64_t>(bytes);
#else
    // A standard library without std::bit_cast (the WebAssembly build's): its builtin.
    return __builtin_bit_cast(std::uint64_t, bytes);
#endif
}

// True when the ten blank columns of the data layout (9, 12, ..., 33 and 42) are
// spaces; `p` must hold at least 42 bytes. Three word tests and one byte test.
inline bool HasDataBlanks(const char* p) {
    constexpr std::uint64_t kSpaces = BytePattern("xxxxxxxx", ' ');
    constexpr std::uint64_t kFirstOfThree = BytePattern("x..x..x.", '\xff');
    constexpr std::uint64_t kSecondOfThree = BytePattern(".x..x..x", '\xff');
    const std::uint64_t wrong = ((Word8(p + 8) ^ kSpaces) & kFirstOfThree) |    // 9, 12, 15
                                ((Word8(p + 16) ^ kSpaces) & kSecondOfThree) |  // 18, 21, 24
                                ((Word8(p + 25) ^ kSpaces) & kSecondOfThree);   // 27, 30, 33
    return wrong == 0 && p[41] == ' ';
}

// Reads eight hexadecimal digits (either case) at `p`; false when a byte is not one.
inline bool ReadHex8(const char* p, std::int64_t& value) {
    std::int64_t v = 0;
    int check = 0;
    for (int i = 0; i < 8; ++i) {
        const int digit = kHexValueTable[static_cast<unsigned char>(p[i])];
        check |= digit;
        v = v * 16 + digit;
    }
    value = v;
    return check >= 0;
}

// A word with `byte` in each of its eight bytes.
constexpr std::uint64_t Repeat(std::uint8_t byte) {
    return 0x0101010101010101u * byte;
}

// True when the bytes of `word` are decimal digits wherever `where` has 0xFF. A
// digit is a byte whose high half is 3 both before and after adding 6; a carry
// out of a byte can only come from a byte that already failed.
inline bool DigitsWhere(std::uint64_t word, std::uint64_t where) {
    const std::uint64_t x = (word & where) | (Repeat('0') & ~where);
    const std::uint64_t plus6 = x + Repeat(0x06);
    return ((x & Repeat(0xF0)) | ((plus6 & Repeat(0xF0)) >> 4)) == Repeat(0x33);
}

// True when the `n` bytes at `p` are all decimal digits.
inline bool AllDigitsAt(const char* p, int n) {
    bool digits = true;
    for (int i = 0; i < n; ++i)
        digits &= static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0') <= 9u;
    return digits;
}

// Two decimal digits known to be digits.
inline int TwoDigits(const char* p) {
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// What the first line of an event gives beyond the quick fields of every line.
struct OpeningFields {
    std::int64_t ppsCount = 0;
    std::int64_t seconds = 0;  // the board's date and time in whole seconds
};

// Reads the 1PPS count, the time and the date when all their digits are digits,
// as the board writes them; false otherwise. The seconds equal
// Floor(DateTimeToSeconds(date, time)): all its steps are exact whole numbers, and
// the milliseconds can never round up to a whole second.
inline bool ReadOpeningFields(std::string_view line, OpeningFields& fields) {
    if (line.size() < dataline::kGpsDate.end())
        return false;
    const char* time = line.data() + dataline::kGpsTime.offset();
    const char* date = line.data() + dataline::kGpsDate.offset();
    // The second word runs on from the time over the blank into the date.
    constexpr std::uint64_t kTimeDigits = BytePattern("xxxxxx.x", '\xff');    // HHMMSS.s
    constexpr std::uint64_t kMsDateDigits = BytePattern("xx.xxxxx", '\xff');  // ss DDMMY
    const bool digits = DigitsWhere(Word8(time), kTimeDigits) &&
                        DigitsWhere(Word8(time + 8), kMsDateDigits) && AllDigitsAt(date + 5, 1);
    if (!digits || !ReadHex8(line.data() + dataline::kPpsCount.offset(), fields.ppsCount))
        return false;
    const std::int64_t days = BoardDays(TwoDigits(date + 4), TwoDigits(date + 2), TwoDigits(date));
    fields.seconds = SecondsOfDay(days, TwoDigits(time), TwoDigits(time + 2), TwoDigits(time + 4));
    return true;
}

// GPS status "A" is good; "V" too when the user accepts a run without a GPS fix.
inline bool GpsStatusGood(const AnalysisState& state, char status) {
    return status == 'A' || (status == 'V' && state.Corrections.AcceptUnlockedGps);
}

// Timing status 0 is good. Timing status 8 says only that no 1PPS came, which is
// what a line without a GPS fix shows, so it is good where such lines are accepted.
inline bool TimingStatusGood(const AnalysisState& state, char gpsStatus, int timingStatus) {
    constexpr int kNoPpsOnly = 8;
    return timingStatus == 0 ||
           (timingStatus == kNoPpsOnly && gpsStatus == 'V' && state.Corrections.AcceptUnlockedGps);
}

inline void MarkNotData(AnalysisState& state) {
    state.IsDataLine = false;
    state.IsGoodData = false;
    state.BelongsToEvent = false;
    state.IsNewEvent = false;
}

// ClassifyLine's work on the text of CurrentLine. A line that would open an event
// must carry a 1PPS count, a time and a date that can be read (the board never
// writes one that cannot); they are left in `opening`, and the result says whether
// they were read.
inline bool ClassifyDataLine(AnalysisState& state, std::string_view line, OpeningFields& opening) {
    std::int64_t lineClock = 0;
    if (line.size() < kDataLayoutLength || !HasDataBlanks(line.data()) ||
        !ReadHex8(line.data(), lineClock)) {
        MarkNotData(state);
        return false;
    }
    const char gpsStatus = FieldChar(line, dataline::kGpsStatus);
    int timingStatus =
        kAnyHexTable[static_cast<unsigned char>(FieldChar(line, dataline::kGpsTimingStatus))];
    // The older series writes 2 on each line that more of its event follows.
    if (timingStatus == 2 && state.Corrections.OldBoard) [[unlikely]] {
        timingStatus = 0;
        state.Quality.OldBoardLines += 1;
    }
    const bool opens = HexCharBit(line[dataline::kNewEventTag.offset()], 3) && lineClock != 0 &&
                       GpsStatusGood(state, gpsStatus) &&
                       TimingStatusGood(state, gpsStatus, timingStatus);
    if (opens && !ReadOpeningFields(line, opening)) {
        MarkNotData(state);
        return false;
    }
    state.Counters.DataLines += 1;
    state.IsDataLine = true;
    state.LineClock = lineClock;
    state.LineGPSStatus = gpsStatus;
    state.LineGPSTimingStatus = timingStatus;
    return opens;
}

// A line of the older series behind one or more of the board's prompts ">", read
// without them; any other line as it is.
inline std::string_view WithoutPrompts(const AnalysisState& state, std::string_view line) {
    if (line.empty() || line[0] != '>' || !state.Corrections.OldBoard) [[likely]]
        return line;
    const std::size_t start = line.find_first_not_of('>');
    return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

// Per byte of an edge word: bits 0-3 its digit value (either case; 0 for other
// bytes) as TmcTime reads it, bit 4 the edge tag that a first digit carries
// (bit 1 of an upper-case digit, as HexCharBit reads it).
constexpr std::array<std::uint8_t, 256> MakeEdgeTable() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const int tag = (kUpperHexTable[c] >> 1) & 1;
        t[c] = static_cast<std::uint8_t>(kAnyHexTable[c] | (tag << 4));
    }
    return t;
}
inline constexpr std::array<std::uint8_t, 256> kEdgeTable = MakeEdgeTable();

// Whether the edge of a two-digit edge word was seen.
inline bool EdgeSeen(const char* word) {
    return (kEdgeTable[static_cast<unsigned char>(word[0])] & 0x10) != 0;
}

// The TMC counts of a two-digit edge word within the line's clock tick (0 to 31),
// which TmcTime adds to the line's offset.
inline std::int32_t EdgeCounts(const char* word) {
    const unsigned first = kEdgeTable[static_cast<unsigned char>(word[0])];
    const unsigned second = kEdgeTable[static_cast<unsigned char>(word[1])];
    return static_cast<std::int32_t>(((first & 1) << 4) | (second & 0xF));
}

}  // namespace velk::detail
