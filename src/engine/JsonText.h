#pragma once

#include <string>

namespace velk {

// Text as a JSON string literal: the program's words, and the bytes of a log or a
// path as they were read. Valid UTF-8 is kept as it is; each byte that is not part
// of a valid UTF-8 sequence (an overlong form, a surrogate, a code point above
// U+10FFFF, a cut sequence) is written as \u00XX of its value, so the result is
// valid UTF-8 whatever a log holds. Control characters are escaped.
std::string JsonString(const std::string& text);

// A number as JSON: ten significant digits, and null for NaN or infinity, which JSON
// has no word for.
std::string JsonNumber(double value);

}  // namespace velk
