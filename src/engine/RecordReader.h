#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BackgroundWorker.h"
#include "Utf16Narrower.h"

namespace velk {

// How a read from a pipe, a FIFO or a terminal waits while no byte comes.
struct StreamWait {
    std::chrono::milliseconds period{200};
    // Called about every `period` of waiting, and once more when the input ends,
    // with the time this read has waited and whether any byte has come since the
    // input was opened. Returning false ends the input there, and stopped() is set.
    // Without it a read waits as long as it takes.
    std::function<bool(std::chrono::milliseconds waited, bool anyByteYet)> keepWaiting;
};

// The input log read one record line at a time through a large buffer, the next
// part of a file being read meanwhile on a second thread. A record line ends at
// CR, CR LF or a lone LF; a last line without a line end is a line. A file or a
// stream saved as UTF-16 (it starts with a byte order mark) is read as the plain
// text it holds; its length and the bytes read count that text's bytes.
//
// A pipe, a FIFO or a terminal (a stream) is read as its bytes come, without the
// second thread, and can be read once: only a regular file can be rewound once
// reading has begun.
class RecordReader {
  public:
    // A record line keeps at most this many bytes; the rest of a longer one is
    // dropped, so that a file without line ends cannot take all memory.
    static constexpr std::size_t kMaxLineBytes = 65536;

    RecordReader();
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Opens a file; false (with a message in error()) when it cannot be read. A
    // FIFO is opened without waiting for a program to write to it.
    bool open(const std::string& path);
    // Reads the program's standard input from where it stands.
    bool openStandardInput();
    // The path the system shows the standard input at, so that an output named as
    // the file it was redirected from can be refused; empty where there is none.
    static std::string StandardInputPath();
    // Sets how a stream waits for its bytes; kept across open() and close().
    void setStreamWait(StreamWait wait) { wait_ = std::move(wait); }
    // True when the input is UTF-16 text, read as the plain text it holds.
    bool utf16() const { return narrower_.isUtf16(); }
    // Reads from bytes held in memory, as if they were a file.
    void openBytes(std::string bytes);
    // Reads bytes handed over as they arrive (a live capture, the browser edition),
    // as a stream (isStream()). Until endFeed() the input does not end when the
    // bytes given so far run out, so the stepper keeps an event open between feeds.
    // The caller feeds complete lines only, and never a CR as the last byte, so that
    // a CR LF pair is never read as two line ends.
    void openFeed();
    void feed(std::string_view bytes);
    // No more bytes will come: the input ends where the bytes fed so far end.
    void endFeed() { feeding_ = false; }
    void close();
    bool isOpen() const { return file_ != nullptr || memoryMode_; }

    // Moves back to the first byte. Before anything has been read this asks
    // nothing of the input, so a stream can be read once.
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
    // Set when the stream wait's keepWaiting ended the input.
    bool stopped() const { return stopped_; }
    // True for a pipe, a FIFO, a terminal or a device, which are read as a stream.
    bool isStream() const { return stream_; }
    const std::string& error() const { return error_; }

  private:
    // One chunk read from the file.
    struct Chunk {
        std::size_t size = 0;
        bool failed = false;
        bool stopped = false;
        int errorNumber = 0;
    };
    static Chunk ReadChunk(std::FILE* file, char* into, std::size_t size);

    // The system's calls, in one source file per platform (RecordReader_posix.cpp,
    // RecordReader_windows.cpp).
    static std::FILE* OpenFile(const std::string& path);
    // A copy of the standard input, so that closing the input leaves the program's own open.
    static std::FILE* OpenStandardInputFile();
    static bool SeekFile(std::FILE* file, std::uint64_t offset);
    static std::uint64_t FileOffset(std::FILE* file);
    // The size of an open regular file now; nothing for a pipe, a FIFO or a device.
    static std::optional<std::uint64_t> RegularFileSize(std::FILE* file);
    Chunk readStream(char* into, std::size_t size);
    void adopt(std::FILE* file);
    void measureLength();

    void readAhead();
    void dropReadAhead();

    bool refill();
    std::size_t narrowChunk(std::size_t raw);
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
    std::uint64_t startOffset_ = 0;  // where a regular file stood when opened
    bool stream_ = false;
    bool readStarted_ = false;  // a byte has been asked of the file since it was opened or rewound
    bool anyByte_ = false;      // a stream has given a byte since it was opened
    StreamWait wait_;
    bool eof_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    std::string error_;
    Utf16Narrower narrower_;
    std::vector<char> narrowScratch_;
};

}  // namespace velk
