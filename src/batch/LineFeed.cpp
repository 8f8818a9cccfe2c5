#include "LineFeed.h"

namespace velk {

std::size_t CompleteLinesEnd(std::string_view bytes) {
    if (bytes.empty())
        return 0;
    const std::string_view known = bytes.back() == '\r' ? bytes.substr(0, bytes.size() - 1) : bytes;
    const std::size_t lastEnd = known.find_last_of("\r\n");
    return lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
}

std::int64_t CountLineEnds(std::string_view bytes) {
    std::int64_t ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')))
            ++ends;
    }
    return ends;
}

void LineFeed::feed(std::string_view bytes) {
    // What was pending holds no line end, except perhaps a last CR waiting for its
    // LF: only that CR and the new bytes need looking at, however long the line.
    const std::size_t scanFrom = pending_.empty() ? 0 : pending_.size() - 1;
    narrower_.narrow(bytes, pending_);
    handOverCompleteLines(scanFrom);
    capPendingLine();
}

std::int64_t LineFeed::takeReadyLines() {
    if (linesHeld_ <= 1)
        return 0;
    const std::int64_t ready = linesHeld_ - 1;
    linesHeld_ = 1;
    return ready;
}

void LineFeed::handOverCompleteLines(std::size_t scanFrom) {
    const std::size_t endInNew = CompleteLinesEnd(std::string_view(pending_).substr(scanFrom));
    if (endInNew == 0)
        return;
    const std::size_t end = scanFrom + endInNew;
    const std::string_view lines = std::string_view(pending_).substr(0, end);
    linesHeld_ += CountLineEnds(lines);
    reader_.feed(lines);
    pending_.erase(0, end);
}

// The reader keeps kMaxLineBytes of a line and marks a longer one as cut; one byte
// more than it keeps is enough for it to see the cut, so the rest of a line without
// an end is dropped here rather than held for ever.
void LineFeed::capPendingLine() {
    constexpr std::size_t kKept = RecordReader::kMaxLineBytes + 1;
    const bool crHeld = !pending_.empty() && pending_.back() == '\r';
    const std::size_t lineBytes = pending_.size() - (crHeld ? 1 : 0);
    if (lineBytes > kKept)
        pending_.erase(kKept, lineBytes - kKept);
}

void LineFeed::finish() {
    narrower_.finish(pending_);
    reader_.feed(pending_);
    pending_.clear();
    reader_.endFeed();
    linesHeld_ = 0;
}

}  // namespace velk
