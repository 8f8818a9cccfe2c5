#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/RecordReader.h"
#include "engine/Utf16Narrower.h"

namespace velk {

// Bytes that come in pieces of any size (a capture's, a browser's slices of a
// file), handed to a fed reader (RecordReader::openFeed) one whole line at a time.
//
// A line is ready for the engine once the next line has begun, because the engine
// treats the last line of an input apart (it closes the event in hand before that
// line); only finish() knows which line is the last.
class LineFeed {
  public:
    explicit LineFeed(RecordReader& reader) : reader_(reader) {}
    LineFeed(const LineFeed&) = delete;
    LineFeed& operator=(const LineFeed&) = delete;

    // Takes bytes exactly as they came; those of a UTF-16 input as the plain text
    // they hold.
    void feed(std::string_view bytes);
    // The lines that may be stepped now, each counted once: every line handed
    // over but the last.
    std::int64_t takeReadyLines();
    // No more bytes will come: hands over the rest and ends the reader's input, so
    // that the engine can step to its end.
    void finish();

    // Bytes not yet handed to the reader: the start of a line not yet ended, cut
    // one byte beyond what the reader keeps of a line (and a CR that may pair with
    // an LF), so that bytes without a line end take no more memory.
    std::size_t pendingBytes() const { return pending_.size(); }

  private:
    void handOverCompleteLines(std::size_t scanFrom);
    void capPendingLine();

    RecordReader& reader_;
    std::string pending_;         // bytes not yet handed to the reader
    std::int64_t linesHeld_ = 0;  // complete lines handed over, not yet taken
    Utf16Narrower narrower_;
};

// The end of the bytes that surely hold complete lines: just after the last line
// end, except that a CR as the very last byte is not known to end its line
// before the next byte shows whether an LF belongs to it.
std::size_t CompleteLinesEnd(std::string_view bytes);

// Line ends in bytes that hold complete lines: CR, LF and CR LF count one each.
std::int64_t CountLineEnds(std::string_view bytes);

}  // namespace velk
