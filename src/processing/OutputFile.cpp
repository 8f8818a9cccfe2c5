/*
 * Writes one file sequentially through an in-memory buffer that is passed to stdio in whole
 * chunks. open resets the error state, write fills the buffer, and flush and close empty it. The
 * first failure is kept as a message, and once it is set no further bytes reach the file.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velk {

namespace {

std::FILE* OpenForWriting(const std::string& path) {
#ifdef _WIN32
    // On Windows the UTF-8 path is widened so that non-ASCII names open; "wb" creates the file or
    // empties it.
    return _wfopen(std::filesystem::u8path(path).c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

OutputFile::OutputFile()
    : buffer_(new char[kFlushThreshold + kLineRoom]), capacity_(kFlushThreshold + kLineRoom) {}

OutputFile::~OutputFile() {
    close();
}

bool OutputFile::open(const std::string& path) {
    close();
    path_ = path;
    failed_ = false;
    error_.clear();
    std::error_code ec;
    // A path that does not exist yet gives false here, so it goes on to be created.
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
    // The buffer here is the only one: each chunk goes to the system in one write.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

void OutputFile::fail(const char* what) {
    // errno is read first, before building the message can change it. Only the first failure's
    // text is kept.
    const int err = errno;
    if (!failed_)
        error_ = std::string(what) + " \"" + path_ + "\": " + std::strerror(err) + ".";
    failed_ = true;
}

void OutputFile::write(std::string_view bytes) {
    if (file_ == nullptr || bytes.empty())
        return;
    char* start = reserve(bytes.size());
    std::memcpy(start, bytes.data(), bytes.size());
    commit(start + bytes.size());
}

void OutputFile::grow(std::size_t size) {
    std::unique_ptr<char[]> larger(new char[used_ + size]);
    std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = used_ + size;
}

void OutputFile::writeChunks() {
    // Whole chunks only, so that every write covers whole pages of the file from a
    // page boundary on, which the system stores with the least work; the rest waits.
    const std::size_t whole = used_ / kFlushThreshold * kFlushThreshold;
    // With a threshold of 4096 and 10000 bytes used, whole is 8192: those bytes are written and
    // the other 1808 move to the front.
    if (!failed_ && std::fwrite(buffer_.get(), 1, whole, file_) != whole)
        fail("Cannot write to");
    // The written bytes are dropped even after a failure, so the buffer does not keep growing once
    // writing has stopped.
    used_ -= whole;
    std::memmove(buffer_.get(), buffer_.get() + whole, used_);
}

bool OutputFile::flush() {
    if (file_ == nullptr)
        return !failed_;
    if (used_ != 0 && !failed_) {
        if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) {
            fail("Cannot write to");
        }
    }
    used_ = 0;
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
