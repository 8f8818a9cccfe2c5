#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "PrintList.h"

namespace velk {

namespace detail {

// "00" to "99", two characters per number.
constexpr std::array<char, 200> MakeDigitPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
inline constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

constexpr std::array<std::uint64_t, 20> MakePowersOfTen() {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = MakePowersOfTen();

// Number of decimal digits: 1233 / 4096 is just over log10(2), so the bit width
// gives the digits of the value's power of two; one more when the value reaches
// the next power of ten. (0 counts as 1, like the odd values: no power of ten
// lies between an even value and the odd value above it.)
inline int DecimalLength(std::uint64_t value) {
    const std::uint64_t odd = value | 1;
    const int guess = (std::bit_width(odd) * 1233) >> 12;
    return guess + (odd >= kPowersOfTen[guess] ? 1 : 0);
}

// Writes the digits of `value` from the right, two at a time, ending at `end`.
template <typename Unsigned>
inline void WriteDigitsBefore(char* end, Unsigned value) {
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(end - 2, &kDigitPairs[2 * value], 2);
    } else {
        end[-1] = static_cast<char>('0' + value);
    }
}

// Writes the decimal digits of `value` at `out`; returns the end. Values that fit
// 32 bits (nearly all) are divided in 32 bits, which is quicker.
inline char* WriteDigits(char* out, std::uint64_t value) {
    if (value < 100) {
        if (value < 10) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        std::memcpy(out, &kDigitPairs[2 * value], 2);
        return out + 2;
    }
    char* const end = out + DecimalLength(value);
    if (value <= 0xFFFFFFFFu)
        WriteDigitsBefore(end, static_cast<std::uint32_t>(value));
    else
        WriteDigitsBefore(end, value);
    return end;
}

// Writes a number's sign position ("-", or nothing over a space already there)
// and its digits at `out`; returns the end of the digits.
inline char* PutNumber(char* out, std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0)
        *out = '-';
    return WriteDigits(out + 1, magnitude);
}

}  // namespace detail

// Lays out one line of an output file straight into the file's buffer, by the
// rules of PrintList (same items, same print zones, same bytes), for the lines
// written for every event, where building a string first and copying it would
// cost more than the analysis itself. Writes a few bytes past the line's end,
// inside the room reserved for it.
class ZonedLine {
  public:
    static constexpr std::size_t kZoneWidth = PrintList::kZoneWidth;

    // Room to reserve for a line of `items` items, none of them wider than two
    // zones (the widest number has 21 columns); the padding is stored in blocks
    // of up to kPadding bytes.
    static constexpr std::size_t RoomFor(std::size_t items) {
        return items * 2 * kZoneWidth + kPadding;
    }

    explicit ZonedLine(char* start) : start_(start), end_(start), itemStart_(start) {}

    ZonedLine& text(std::string_view item) {
        itemStart_ = end_;
        std::memcpy(end_, item.data(), item.size());
        end_ += item.size();
        return *this;
    }

    // A sign position (space or "-"), the digits, then one space.
    ZonedLine& number(std::int64_t value) {
        itemStart_ = end_;
        *end_ = ' ';
        end_ = detail::PutNumber(end_, value);
        *end_++ = ' ';
        return *this;
    }

    ZonedLine& flag(bool value) {
        itemStart_ = end_;
        std::memcpy(end_, value ? "True " : "False", 5);
        end_ += value ? 4 : 5;
        return *this;
    }

    // The next item starts at the next print zone after the one this item began
    // in, or, when this item reached it, at the first zone start after the item.
    ZonedLine& nextZone() {
        const std::size_t column = static_cast<std::size_t>(end_ - start_);
        const std::size_t itemColumn = static_cast<std::size_t>(itemStart_ - start_);
        // Items usually begin where the last zone step put them: no division then.
        const std::size_t itemZone =
            itemColumn == zone_ ? zone_ : itemColumn / kZoneWidth * kZoneWidth;
        zone_ = itemZone + kZoneWidth;
        if (zone_ < column)
            zone_ = (column + kZoneWidth - 1) / kZoneWidth * kZoneWidth;
        // The gap is at most one zone wide: one fixed-size store fills it.
        std::memcpy(end_, kSpaces, kPadding);
        end_ = start_ + zone_;
        return *this;
    }

    ZonedLine& endLine() {
        std::memcpy(end_, "\r\n", 2);
        end_ += 2;
        start_ = end_;
        itemStart_ = end_;
        zone_ = 0;
        return *this;
    }

    char* end() const { return end_; }

  private:
    static constexpr std::size_t kPadding = 16;
    static constexpr char kSpaces[kPadding + 1] = "                ";

    char* start_;  // of the current line
    char* end_;
    char* itemStart_;
    std::size_t zone_ = 0;  // column of the zone start the last step went to
};

}  // namespace velk
