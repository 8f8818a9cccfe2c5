#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "BackgroundWorker.h"

namespace velk {

// The input log read one record line at a time through a large buffer, the next
// part of a file being read meanwhile on a second thread. A record line ends at
// CR, CR LF or a lone LF; a last line without a line end is a line.
class RecordReader {
  public:
    // A record line keeps at most this many bytes; the rest of a longer one is
    // dropped, so that a file without line ends cannot take all memory.
    static constexpr std::size_t kMaxLineBytes = 65536;

    RecordReader();
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Opens a file; false (with a message in error()) when it cannot be read.
    bool open(const std::string& path);
    // Reads from bytes held in memory, as if they were a file.
    void openBytes(std::string bytes);
    // Reads bytes handed over as they arrive (a live capture). Until endFeed() the
    // input does not end when the bytes given so far run out, so the stepper keeps
    // an event open between feeds. The caller feeds complete lines only, and never
    // a CR as the last byte, so that a CR LF pair is never read as two line ends.
    void openFeed();
    void feed(std::string_view bytes);
    // No more bytes will come: the input ends where the bytes fed so far end.
    void endFeed() { feeding_ = false; }
    void close();
    bool isOpen() const { return file_ != nullptr || memoryMode_; }

    // Moves back to the first byte.
    bool rewind();
    // Reads the next line without its line end; false when there is none left.
    bool readLine(std::string& line);
    // The line that readLine(line) has just given: its bytes where they lie in the
    // reader's buffer while they are still there, else `line` itself. Examining
    // the buffer spares the processor from waiting for the copy just made.
    std::string_view lineView(const std::string& line) const {
        if (!lineInBuffer_)
            return line;
        return {buffer_.data() + lineStart_, line.size()};
    }
    // True when the line last read was longer than kMaxLineBytes and was cut.
    bool lineCut() const { return lineCut_; }
    // True when every byte has been read (and, in feed mode, no more will come).
    bool atEnd() { return pos_ == fill_ && !refill() && !feeding_; }

    std::uint64_t length() const { return length_; }
    std::uint64_t bytesRead() const { return bufferStart_ + pos_; }
    // Set when reading failed (the file vanished, a device error).
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    // One chunk read from the file.
    struct Chunk {
        std::size_t size = 0;
        bool failed = false;
        int errorNumber = 0;
    };
    static Chunk ReadChunk(std::FILE* file, char* into, std::size_t size);

    void readAhead();
    void dropReadAhead();

    bool refill();
    bool peekByte(char& c);
    bool readLineAcrossFills(std::string& line);
    void skipLfAfterCr();

    std::FILE* file_ = nullptr;
    bool memoryMode_ = false;
    bool feeding_ = false;
    std::vector<char> buffer_;
    // The next chunk, read on another thread while the current one is worked
    // through, so that the system's copying of the file overlaps the analysis.
    std::vector<char> ahead_;
    BackgroundWorker<Chunk> readAhead_;  // after the buffers: its thread ends before they go
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    std::uint64_t length_ = 0;
    std::size_t lineStart_ = 0;  // of the line last read, while lineInBuffer_
    bool lineInBuffer_ = false;
    bool lineCut_ = false;
    std::uint64_t bufferStart_ = 0;  // bytes of the input before the buffer's first
    bool eof_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velk
