/*
 * Parses a typed lifetime limit into a 32-bit integer by way of a double, after trimming spaces,
 * tabs and one leading plus.
 */
#include "LimitText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/CharsConv.h"

namespace velk {

std::optional<std::int32_t> ParseLimit(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // Only digits, a sign, a point and an exponent: from_chars alone would also
    // take "inf" and "nan".
    for (char c : text) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+';
        if (!allowed)
            return std::nullopt;
    }
    double value = 0.0;
    const auto [ptr, ec] = DoubleFromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    // nearbyint follows the current rounding mode, ties to even by default: "2.5" gives 2, "3.5"
    // gives 4. The range is checked after rounding, so "2147483647.4" still fits.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

}  // namespace velk
