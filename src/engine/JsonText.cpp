#include "JsonText.h"

#include <cstdio>

namespace velk {

namespace {

std::string Quoted(const std::string& text, bool escapeHighBytes) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (escapeHighBytes && c > 0x7F)) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

std::string JsonString(const std::string& text) {
    return Quoted(text, true);
}

std::string JsonUtf8String(const std::string& text) {
    return Quoted(text, false);
}

}  // namespace velk
