#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/BackgroundWorker.h"

namespace velk {

// A sequential output file written through a buffer. Opening creates the file
// or empties it. A failed write is remembered, never ignored. Each full chunk is
// written on a second thread while the next one is laid out, so that the system's
// copying of the bytes overlaps the analysis.
class OutputFile {
  public:
    // Takes each chunk of an output that goes to the caller instead of a file, in order.
    using Sink = std::function<void(std::string_view)>;

    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A FIFO that no program reads yet is waited for while `keepWaiting` says so
    // (always when it is empty); a stop ends the wait with the open failed.
    bool open(const std::string& path, const std::function<bool()>& keepWaiting = {});
    // True when `path` can be opened for writing; checked without emptying or
    // creating anything that stays, so that a run refused later changes no file. A
    // FIFO, a terminal or another device is not opened to check it.
    static bool CanOpen(const std::string& path, std::string& error);
    // Hands the bytes to `sink` instead of a file, in chunks of the same size as
    // the writes to a file, so that the caller can stream them on (the browser
    // edition has no files); `name` is what messages call the output.
    void openSink(Sink sink, const std::string& name);
    bool isOpen() const { return file_ != nullptr || sink_ != nullptr; }
    void write(std::string_view bytes);
    // Room for `size` bytes after the buffered output, so that a writer can lay out
    // its line in place; commit() then keeps the bytes up to `end`. Nothing is kept
    // while the file is not open.
    char* reserve(std::size_t size) {
        if (capacity_ - used_ < size)
            grow(size);
        return buffer_.get() + used_;
    }
    void commit(const char* end) {
        if (!isOpen())
            return;
        used_ = static_cast<std::size_t>(end - buffer_.get());
        if (used_ >= kFlushThreshold)
            handOver();
    }
    // Hands all buffered bytes to the system and waits until they are there, so
    // that other programs see the whole file.
    bool flush();
    bool close();

    // A failed write on the second thread shows here by the next chunk's hand-over.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    // Bytes gathered before they are handed to the system in one write.
    static constexpr std::size_t kFlushThreshold = 1 << 19;
    // Room beyond it, so that reserving a line seldom needs a larger buffer.
    static constexpr std::size_t kLineRoom = 4096;

    // How one write went.
    struct Written {
        bool failed = false;
        int errorNumber = 0;
    };
    static Written WriteChunk(std::FILE* file, const char* from, std::size_t size);
    // The system's open, unbuffered; null with errno set when it fails, EINTR when
    // `keepWaiting` ended the wait for a FIFO's reader.
    static std::FILE* OpenForWriting(const std::string& path,
                                     const std::function<bool()>& keepWaiting);

    void fail(const char* what, int errorNumber);
    void note(const Written& written);
    void grow(std::size_t size);
    void handOver();
    void writeNow(const char* from, std::size_t size);
    void finishPending();

    std::FILE* file_ = nullptr;
    Sink sink_;  // set instead of file_ for an output that goes to the caller
    // Left uninitialised, so that the pages of an unused buffer cost no memory.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;  // bytes waiting to be written
    // The chunk being written on the thread, or free for the next one.
    std::unique_ptr<char[]> spare_;
    std::size_t spareCapacity_ = 0;
    BackgroundWorker<Written> writer_;  // after the buffers: its thread ends before they go
    std::string path_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velk
