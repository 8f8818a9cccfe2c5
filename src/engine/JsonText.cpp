/*
 * Turns text and numbers into JSON literals. JsonString walks the bytes once, escaping quotes,
 * backslashes and control bytes, copying each whole valid UTF-8 sequence that Utf8SequenceLength
 * accepts, and escaping each other byte above 0x7F.
 */
#include "JsonText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velk {

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when the byte
// there does not start one.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Leads C0, C1 and F5 upward fall to the else branch, as they could only start overlong or
    // out-of-range forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut by the end of the text counts as invalid.
    if (text.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // For example E0 80 80 decodes to 0, below 0x800, so it is overlong and rejected.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

void AppendEscaped(std::string& out, unsigned char c) {
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\u%04x", c);
    out += esc;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            AppendEscaped(out, c);
        } else if (c > 0x7F) {
            const std::size_t length = Utf8SequenceLength(text, i);
            // Only the lead byte is escaped here; its continuation bytes (0x80 to 0xBF) never
            // start a sequence, so each is escaped on later passes.
            if (length == 0) {
                AppendEscaped(out, c);
            } else {
                out.append(text, i, length);
                i += length;
                continue;
            }
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace velk
