#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velk {

namespace {

constexpr std::size_t kFlushThreshold = 1 << 18;

std::FILE* OpenForWriting(const std::string& path) {
#ifdef _WIN32
    return _wfopen(std::filesystem::u8path(path).c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

OutputFile::OutputFile() {
    buffer_.reserve(kFlushThreshold + 4096);
}

OutputFile::~OutputFile() {
    close();
}

bool OutputFile::open(const std::string& path) {
    close();
    path_ = path;
    failed_ = false;
    error_.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), ec)) {
        failed_ = true;
        error_ = "Cannot write \"" + path + "\": it is a folder.";
        return false;
    }
    file_ = OpenForWriting(path);
    if (file_ == nullptr) {
        fail("Cannot open");
        return false;
    }
    return true;
}

void OutputFile::fail(const char* what) {
    const int err = errno;
    if (!failed_)
        error_ = std::string(what) + " \"" + path_ + "\": " + std::strerror(err) + ".";
    failed_ = true;
}

void OutputFile::write(std::string_view bytes) {
    if (file_ == nullptr)
        return;
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushThreshold)
        flush();
}

bool OutputFile::flush() {
    if (file_ == nullptr)
        return !failed_;
    if (!buffer_.empty() && !failed_) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            fail("Cannot write to");
        }
    }
    buffer_.clear();
    if (!failed_ && std::fflush(file_) != 0)
        fail("Cannot write to");
    return !failed_;
}

bool OutputFile::close() {
    if (file_ == nullptr)
        return !failed_;
    flush();
    if (std::fclose(file_) != 0)
        fail("Cannot close");
    file_ = nullptr;
    return !failed_;
}

}  // namespace velk
