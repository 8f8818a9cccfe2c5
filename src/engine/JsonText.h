#pragma once

#include <string>

namespace velk {

// Bytes read from a log (a serial number, a box text, a path) as a JSON string
// literal. Bytes above 0x7F are written as the Latin-1
// character of that value, so the result is valid UTF-8 whatever a log holds.
std::string JsonString(const std::string& text);

// The program's own UTF-8 text (the fit's words, with their Greek letters) as a
// JSON string literal: bytes above 0x7F are kept as they are.
std::string JsonUtf8String(const std::string& text);

}  // namespace velk
