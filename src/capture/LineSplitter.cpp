/*
 * Splits a byte stream into display lines, keeping the unended line and a trailing CR between
 * calls so that reads may end anywhere.
 */
#include "LineSplitter.h"

namespace velk {

void LineSplitter::take(std::string_view bytes, std::vector<std::string>& lines) {
    for (const char c : bytes) {
        // The LF of a CR LF was already ended by its CR: "a\r\nb" gives "a" and not an extra empty
        // line.
        const bool lfOfCrLf = afterCr_ && c == '\n';
        afterCr_ = c == '\r';
        if (lfOfCrLf)
            continue;
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(partial_));
            partial_.clear();
            continue;
        }
        partial_.push_back(c);
        if (partial_.size() >= maxLine_) {
            lines.push_back(std::move(partial_));
            partial_.clear();
        }
    }
}

}  // namespace velk
