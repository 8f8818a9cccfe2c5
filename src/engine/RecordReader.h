#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velk {

// The input log read one record line at a time through a large buffer. A record
// line ends at CR, CR LF or a lone LF; a last line without a line end is a line.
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
    // True when every byte has been read.
    bool atEnd();

    std::uint64_t length() const { return length_; }
    std::uint64_t bytesRead() const { return consumed_; }
    // Set when reading failed (the file vanished, a device error).
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    bool refill();
    bool peekByte(char& c);

    std::FILE* file_ = nullptr;
    bool memoryMode_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t consumed_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velk
