#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "OpenFileAtPath.h"

namespace velk {

namespace {

std::FILE* OpenForWriting(const std::string& path) {
#ifdef _WIN32
    return _wfopen(std::filesystem::u8path(path).c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

std::FILE* OpenForAppending(const std::string& path) {
#ifdef _WIN32
    return _wfopen(std::filesystem::u8path(path).c_str(), L"ab");
#else
    return std::fopen(path.c_str(), "ab");
#endif
}

std::string FolderMessage(const std::string& path) {
    return "Cannot write \"" + path + "\": it is a folder.";
}

}  // namespace

bool OutputFile::CanOpen(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::u8path(path);
    if (std::filesystem::is_directory(p, ec)) {
        error = FolderMessage(path);
        return false;
    }
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(p, ec));
    std::FILE* probe = OpenForAppending(path);
    if (probe == nullptr) {
        error = "Cannot open \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    std::fclose(probe);
    if (!existed)
        std::filesystem::remove(p, ec);
    return true;
}

OutputFile::OutputFile()
    : buffer_(new char[kFlushThreshold + kLineRoom]),
      capacity_(kFlushThreshold + kLineRoom),
      spare_(new char[kFlushThreshold + kLineRoom]),
      spareCapacity_(kFlushThreshold + kLineRoom) {}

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
        error_ = FolderMessage(path);
        return false;
    }
    file_ = OpenForWriting(path);
    if (file_ == nullptr) {
        fail("Cannot open", errno);
        return false;
    }
    // The buffer here is the only one: each chunk goes to the system in one write.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

void OutputFile::fail(const char* what, int errorNumber) {
    if (!failed_)
        error_ = std::string(what) + " \"" + path_ + "\": " + std::strerror(errorNumber) + ".";
    failed_ = true;
}

void OutputFile::note(const Written& written) {
    if (written.failed)
        fail("Cannot write to", written.errorNumber);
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

OutputFile::Written OutputFile::WriteChunk(std::FILE* file, const char* from, std::size_t size) {
    Written written;
    if (std::fwrite(from, 1, size, file) != size) {
        written.failed = true;
        written.errorNumber = errno;
    }
    return written;
}

void OutputFile::finishPending() {
    if (writer_.pending())
        note(writer_.wait());
}

void OutputFile::writeNow(const char* from, std::size_t size) {
    if (!failed_)
        note(WriteChunk(file_, from, size));
}

void OutputFile::handOver() {
    // Whole chunks only, so that every write covers whole pages of the file from a
    // page boundary on, which the system stores with the least work; the rest
    // starts the next buffer, free once the write before has ended.
    const std::size_t whole = used_ / kFlushThreshold * kFlushThreshold;
    const std::size_t rest = used_ - whole;
    finishPending();
    std::memcpy(spare_.get(), buffer_.get() + whole, rest);
    std::swap(buffer_, spare_);
    std::swap(capacity_, spareCapacity_);
    used_ = rest;
    if (failed_)
        return;
    // When no thread can run, the chunk is written here and now.
    std::FILE* const file = file_;
    const char* const from = spare_.get();
    if (!writer_.start([file, from, whole] { return WriteChunk(file, from, whole); }))
        writeNow(spare_.get(), whole);
}

bool OutputFile::flush() {
    if (file_ == nullptr)
        return !failed_;
    finishPending();
    if (used_ != 0)
        writeNow(buffer_.get(), used_);
    used_ = 0;
    if (!failed_ && std::fflush(file_) != 0)
        fail("Cannot write to", errno);
    return !failed_;
}

bool OutputFile::close() {
    if (file_ == nullptr)
        return !failed_;
    flush();
    // Closing raises no error for a file whose folder was deleted meanwhile, yet
    // all it holds is then gone.
    if (!failed_ && !OpenFileAtPath(file_, path_)) {
        error_ = "The file \"" + path_ +
                 "\" was removed during the run; what was written to it is lost.";
        failed_ = true;
    }
    if (std::fclose(file_) != 0)
        fail("Cannot close", errno);
    file_ = nullptr;
    return !failed_;
}

}  // namespace velk
