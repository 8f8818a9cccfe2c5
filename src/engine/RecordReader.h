#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velk {

// The input log read one record line at a time through a large buffer, the next
// part of a file being read meanwhile on a second thread. A record line ends at
// CR, CR LF or a lone LF; a last line without a line end is a line.
class RecordReader {
  public:
    RecordReader();
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Opens a file; false (with a message in error()) when it cannot be read.
    bool open(const std::string& path);
    // Reads from bytes held in memory, as if they were a file.
    void openBytes(std::string bytes);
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
    // True when every byte has been read.
    bool atEnd() { return pos_ == fill_ && !refill(); }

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

    // A thread that reads one chunk at a time when asked, started with the first
    // chunk read ahead and kept until the reader goes.
    class ReadAheadThread {
      public:
        ReadAheadThread() = default;
        ~ReadAheadThread();
        ReadAheadThread(const ReadAheadThread&) = delete;
        ReadAheadThread& operator=(const ReadAheadThread&) = delete;

        // Starts reading a chunk; false (and nothing pending) when no thread can run.
        bool start(std::FILE* file, char* into, std::size_t size);
        bool pending() const { return pending_; }
        // The chunk started last, once it is read.
        Chunk wait();

      private:
        void run();

        std::thread thread_;
        std::mutex mutex_;
        std::condition_variable toThread_;    // asked for a chunk, or to end
        std::condition_variable fromThread_;  // the chunk asked for is read
        std::FILE* file_ = nullptr;
        char* into_ = nullptr;
        std::size_t size_ = 0;
        bool asked_ = false;
        bool answered_ = false;
        bool quitting_ = false;
        Chunk chunk_;
        bool pending_ = false;  // started and not yet waited for
    };

    void readAhead();
    void dropReadAhead();

    bool refill();
    bool peekByte(char& c);
    bool readLineAcrossFills(std::string& line);
    void skipLfAfterCr();

    std::FILE* file_ = nullptr;
    bool memoryMode_ = false;
    std::vector<char> buffer_;
    // The next chunk, read on another thread while the current one is worked
    // through, so that the system's copying of the file overlaps the analysis.
    std::vector<char> ahead_;
    ReadAheadThread readAhead_;  // after the buffers: its thread ends before they go
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    std::uint64_t length_ = 0;
    std::size_t lineStart_ = 0;  // of the line last read, while lineInBuffer_
    bool lineInBuffer_ = false;
    std::uint64_t bufferStart_ = 0;  // bytes of the input before the buffer's first
    bool eof_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velk
