/*
 * Turns the text fields of board log lines into numbers. LeadingValue is the general reader: after
 * leading blanks it sends "&H" text to HexLiteralValue and anything else to a fast integer check
 * or to a gathered decimal string parsed without the locale. HexCount, HexDigitBit and
 * DateTimeToSeconds first try a fixed-width read and fall back on LeadingValue when a field is
 * damaged, so each input still yields a number. Nearest and Floor clamp doubles into the int64
 * range, and ClassifyLine passes CurrentLine, with old-board prompts removed, to the shared
 * data-line classifier.
 */
#include "Decoders.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "CharsConv.h"
#include "DataLineFields.h"

namespace velk {

namespace {

// Skipped anywhere in a number, even between its digits, so "1 2" reads as 12.
bool IsIgnoredBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

int HexDigitValue(char c) {
    return detail::kHexValueTable[static_cast<unsigned char>(c)];
}

// The width must match exactly, so a short or long field fails and takes the slower reading.
bool AllDecimalDigits(std::string_view text, std::size_t width) {
    if (text.size() != width)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Parses the decimal number text gathered by LeadingValue; never depends on the locale.
double ParseDecimal(const std::string& number, bool negativeExponent) {
    double value = 0.0;
    const auto [ptr, ec] = DoubleFromChars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    // Out of range after a negative exponent means underflow and reads as 0; otherwise the value
    // overflowed and keeps its sign as an infinity. Any other failure reads as 0.
    if (ec == std::errc::result_out_of_range) {
        if (negativeExponent)
            return 0.0;
        return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return ec == std::errc() ? value : 0.0;
}

// Gathers sign, digits, point and exponent of a decimal number from text whose
// blanks are skipped, stopping at the first character that cannot continue it.
// The common case: an optional sign and a few digits, nothing else.
bool PlainInteger(std::string_view text, double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // At most fifteen digits stay below 2^53, so the integer and its double are exact. An empty
    // text, a lone sign, or any non-digit (blanks included) falls back to the full reader.
    if (i == text.size() || text.size() - i > 15)
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = static_cast<double>(negative ? -v : v);
    return true;
}

double DecimalLeadingValue(std::string_view text) {
    double plain = 0.0;
    if (PlainInteger(text, plain))
        return plain;
    std::string number;
    std::size_t i = 0;
    // Returns the next non-blank character without consuming it, or '\0' at the end; each step
    // past a character is the caller's ++i.
    auto next = [&]() -> char {
        while (i < text.size() && IsIgnoredBlank(text[i]))
            ++i;
        return i < text.size() ? text[i] : '\0';
    };
    char c = next();
    if (c == '+' || c == '-') {
        if (c == '-')
            number += '-';
        ++i;
        c = next();
    }
    bool digits = false;
    while (c >= '0' && c <= '9') {
        number += c;
        digits = true;
        ++i;
        c = next();
    }
    if (c == '.') {
        ++i;
        c = next();
        std::string fraction;
        while (c >= '0' && c <= '9') {
            fraction += c;
            ++i;
            c = next();
        }
        // ".5" is written as "0.5". A point with no digits after it is dropped, so "5." reads as 5
        // and "5.E2" as 500.
        if (!fraction.empty()) {
            if (!digits)
                number += '0';
            number += '.' + fraction;
            digits = true;
        }
    }
    // No digit before or after a point gives 0, as for "-" or "abc".
    if (!digits)
        return 0.0;
    bool negativeExponent = false;
    // D works like E. An exponent letter with no digits after it is dropped, so "3E" reads as 3,
    // and "1.5D2" becomes "1.5e2", which is 150.
    if (c == 'E' || c == 'D' || c == 'e' || c == 'd') {
        ++i;
        c = next();
        std::string exponent = "e";
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            exponent += c;
            ++i;
            c = next();
        }
        bool expDigits = false;
        while (c >= '0' && c <= '9') {
            exponent += c;
            expDigits = true;
            ++i;
            c = next();
        }
        if (expDigits)
            number += exponent;
    }
    return ParseDecimal(number, negativeExponent);
}

}  // namespace

std::int64_t Nearest(double value) {
    // This bound lies below 2^63 (about 9.223e18), so every value that reaches the cast fits int64
    // and the cast is defined.
    constexpr double kMax = 9.2e18;
    if (std::isnan(value))
        return 0;
    if (value >= kMax)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kMax)
        return std::numeric_limits<std::int64_t>::min();
    // nearbyint under the default rounding mode takes halves to the even integer.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

std::int64_t Floor(double value) {
    constexpr double kMax = 9.2e18;
    if (std::isnan(value))
        return 0;
    if (value >= kMax)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kMax)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::floor(value));
}

bool HasDataLayout(std::string_view line) {
    return line.size() >= detail::kDataLayoutLength && detail::HasDataBlanks(line.data());
}

std::int64_t HexLiteralValue(std::string_view digits) {
    // Up to 15 digits fit a whole number; longer ones are summed as a double.
    std::int64_t whole = 0;
    double value = 0.0;
    int count = 0;
    for (char c : digits) {
        if (IsIgnoredBlank(c))
            continue;
        const int v = HexDigitValue(c);
        if (v < 0)
            break;
        // 16^15 is 2^60, so fifteen digits fit int64. At the sixteenth digit the number moves into
        // the double, losing exactness past 2^53, and Nearest saturates huge results. Reading
        // stops at the first character that is neither a digit nor a blank, so "FFG1" gives 255.
        if (++count <= 15)
            whole = whole * 16 + v;
        else
            value = (count == 16 ? static_cast<double>(whole) : value) * 16.0 + v;
    }
    return count <= 15 ? whole : Nearest(value);
}

double LeadingValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsIgnoredBlank(text[i]))
        ++i;
    // '&' must be followed (blanks allowed) by H or h; otherwise the text reads as 0, not as a
    // decimal.
    if (i < text.size() && text[i] == '&') {
        std::size_t j = i + 1;
        while (j < text.size() && IsIgnoredBlank(text[j]))
            ++j;
        if (j < text.size() && (text[j] == 'H' || text[j] == 'h')) {
            return static_cast<double>(HexLiteralValue(text.substr(j + 1)));
        }
        return 0.0;
    }
    return DecimalLeadingValue(text.substr(i));
}

std::int64_t HexCount(std::string_view text) {
    // The fast path takes exactly eight hexadecimal digits; bad turns negative when any lookup
    // returns -1.
    if (text.size() == 8) {
        std::int64_t value = 0;
        int bad = 0;
        for (char c : text) {
            const int v = HexDigitValue(c);
            bad |= v;
            value = value * 16 + v;
        }
        if (bad >= 0)
            return value;
    }
    // Otherwise the first seven characters and the eighth are read separately, each stopping at
    // its first bad character. A short "FF" reads as 255 * 16, which is 4080, and an empty text
    // reads as 0.
    const std::string_view high = text.substr(0, 7);
    const std::string_view low = text.size() > 7 ? text.substr(7, 1) : std::string_view{};
    return HexLiteralValue(high) * 16 + HexLiteralValue(low);
}

bool HexDigitBit(std::string_view digit, int bit) {
    int value = 0;
    if (digit.size() == 1 && digit[0] >= 'A' && digit[0] <= 'F') {
        value = digit[0] - 'A' + 10;
    } else if (digit.size() == 1) {
        return HexCharBit(digit[0], bit);
    } else {
        // Longer or empty text takes the low four bits of its rounded leading value. "12" gives 12
        // (binary 1100, so bit 2 is set), and "-1" gives 15 by two's complement.
        const std::int64_t v = Nearest(LeadingValue(digit));
        value = static_cast<int>(v & 0xF);
    }
    return ((value >> bit) & 1) != 0;
}

namespace {

// Decimal value of a run of digits known to be digits.
int Digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

}  // namespace

double DateTimeToSeconds(std::string_view date, std::string_view time) {
    // The fast path checks the DDMMYY and HHMMSS.sss digits; the character at the point's place is
    // not checked. For "010100" and "000000.500", BoardDays(0, 1, 1) is 10957 days, so the result
    // is 946684800 seconds plus 0.5.
    if (AllDecimalDigits(date, 6) && time.size() == 10 && AllDecimalDigits(time.substr(0, 6), 6) &&
        AllDecimalDigits(time.substr(7, 3), 3)) {
        const std::int64_t days = BoardDays(Digits(date.data() + 4, 2), Digits(date.data() + 2, 2),
                                            Digits(date.data(), 2));
        const std::int64_t seconds = SecondsOfDay(
            days, Digits(time.data(), 2), Digits(time.data() + 2, 2), Digits(time.data() + 4, 2));
        return static_cast<double>(seconds) + Digits(time.data() + 7, 3) / 1000.0;
    }
    // Each piece is at most two characters (three for the milliseconds), so its
    // value is small whatever the text holds.
    auto piece = [](std::string_view text, std::size_t col, std::size_t width) -> std::int64_t {
        // Columns counts from 1 and may return less than the width near the end of the text. Such
        // a piece, or one with non-digits, goes through LeadingValue and Nearest, and empty text
        // gives 0.
        const std::string_view digits = Columns(text, col, width);
        if (AllDecimalDigits(digits, width)) {
            int value = 0;
            for (char c : digits)
                value = value * 10 + (c - '0');
            return value;
        }
        return Nearest(LeadingValue(digits));
    };
    const std::int64_t days = BoardDays(piece(date, 5, 2), piece(date, 3, 2), piece(date, 1, 2));
    const std::int64_t seconds =
        SecondsOfDay(days, piece(time, 1, 2), piece(time, 3, 2), piece(time, 5, 2));
    return static_cast<double>(seconds) + static_cast<double>(piece(time, 8, 3)) / 1000.0;
}

void ClassifyLine(AnalysisState& state) {
    detail::OpeningFields opening;
    // Only the state's flags and line fields are kept; the opening fields read here and the
    // returned bool are discarded.
    detail::ClassifyDataLine(state, detail::WithoutPrompts(state, state.CurrentLine), opening);
}

}  // namespace velk
