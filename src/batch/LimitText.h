#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velk {

// A lifetime limit typed by the user: a number, a fraction taken to the nearest
// whole number with halves to the even neighbour. Nothing when the text is not a
// number or the value does not fit 32 bits.
std::optional<std::int32_t> ParseLimit(std::string_view text);

}  // namespace velk
