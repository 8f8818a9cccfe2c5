#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velk {

// A sequential output file written through a buffer. Opening creates the file
// or empties it. A failed write is remembered, never ignored.
class OutputFile {
  public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void write(std::string_view bytes);
    // Hands the buffered bytes to the system, so other programs see the whole file.
    bool flush();
    bool close();

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    void fail(const char* what);

    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::string path_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace velk
