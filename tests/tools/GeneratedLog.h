// Logs from the generator, in memory, and the few reading helpers the tool tests share.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/LogGenerator.h"

namespace velk::test {

inline std::string GenerateLog(const loggen::Options& options) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file || !loggen::Generate(options, file.get()))
        throw std::runtime_error("the generator failed");
    std::rewind(file.get());
    std::string bytes;
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file.get())) > 0;)
        bytes.append(buf, n);
    return bytes;
}

// Lines as the log reader sees them: CR, LF and CR LF each end a line.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// The board's data-line shape: at least 42 characters with blanks between the fixed words.
inline bool IsDataLine(std::string_view line) {
    if (line.size() < 42)
        return false;
    for (std::size_t col : {9, 12, 15, 18, 21, 24, 27, 30, 33, 42}) {
        if (line[col - 1] != ' ')
            return false;
    }
    return true;
}

}  // namespace velk::test
