#include "Utf16Narrower.h"

#include <algorithm>
#include <utility>

namespace velk {

std::size_t Utf16Narrower::decide(std::string_view first) {
    // The mark and, where it has come, a first character of ASCII: noise on a serial
    // line that starts with the mark's bytes is not taken for one.
    const auto asciiAt = [first](std::size_t zero) {
        return first.size() <= zero || first[zero] == '\0';
    };
    if (first.starts_with("\xFF\xFE") && asciiAt(3)) {
        order_ = Order::Little;
        return 2;
    }
    if (first.starts_with("\xFE\xFF") && asciiAt(2)) {
        order_ = Order::Big;
        return 2;
    }
    order_ = Order::Plain;
    return 0;
}

std::size_t Utf16Narrower::units(std::string_view bytes, char* out) {
    std::size_t written = 0;
    for (const char c : bytes) {
        const int byte = static_cast<unsigned char>(c);
        if (held_ < 0) {
            held_ = byte;
            continue;
        }
        const int unit = order_ == Order::Little ? held_ | byte << 8 : held_ << 8 | byte;
        held_ = -1;
        out[written++] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return written;
}

std::size_t Utf16Narrower::narrow(char* data, std::size_t size, std::vector<char>& scratch) {
    std::size_t skip = 0;
    if (!decided() && size > 0)
        skip = decide({data, size});
    if (!isUtf16())
        return size;
    scratch.resize(size / 2 + 1);
    const std::size_t written = units({data + skip, size - skip}, scratch.data());
    std::copy_n(scratch.data(), written, data);
    return written;
}

void Utf16Narrower::finish(std::string& out) {
    out += std::exchange(opening_, {});
}

void Utf16Narrower::narrow(std::string_view bytes, std::string& out) {
    std::size_t skip = 0;
    std::string first;
    if (!decided()) {
        // Pieces too short to show a mark and a character are held until they have come.
        first = std::exchange(opening_, {}) + std::string(bytes);
        if (first.size() < kDecidingBytes) {
            opening_ = first;
            return;
        }
        bytes = first;
        skip = decide(bytes);
    }
    if (!isUtf16()) {
        out.append(bytes);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + bytes.size() / 2 + 1);
    out.resize(start + units(bytes.substr(skip), out.data() + start));
}

}  // namespace velk
