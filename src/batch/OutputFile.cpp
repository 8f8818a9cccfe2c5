#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "OpenFileAtPath.h"

namespace velk {

namespace {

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

// A FIFO's reader would take the probe's close for the end of the output, and a
// device may act on being opened; the run opens these once, and reports its errors.
bool IsStreamDevice(const std::filesystem::file_status& status) {
    return std::filesystem::is_fifo(status) || std::filesystem::is_character_file(status) ||
           std::filesystem::is_socket(status);
}

// The file the probe made, through a link whose target did not exist too.
void RemoveMadeFile(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path made = std::filesystem::canonical(path, ec);
    if (!ec)
        std::filesystem::remove(made, ec);
}

}  // namespace

bool OutputFile::CanOpen(const std::string& path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::u8path(path);
    const std::filesystem::file_status target = std::filesystem::status(p, ec);
    if (std::filesystem::is_directory(target)) {
        error = FolderMessage(path);
        return false;
    }
    if (IsStreamDevice(target))
        return true;
    const bool existed = std::filesystem::exists(target);
    std::FILE* probe = OpenForAppending(path);
    if (probe == nullptr) {
        error = "Cannot open \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    std::fclose(probe);
    if (!existed)
        RemoveMadeFile(p);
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

bool OutputFile::open(const std::string& path, const std::function<bool()>& keepWaiting) {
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
    file_ = OpenForWriting(path, keepWaiting);
    if (file_ == nullptr && errno == EINTR) {
        failed_ = true;
        error_ = "Stopped while waiting for a program to read \"" + path + "\".";
        return false;
    }
    if (file_ == nullptr) {
        fail("Cannot open", errno);
        return false;
    }
    return true;
}

void OutputFile::openSink(Sink sink, const std::string& name) {
    close();
    path_ = name;
    failed_ = false;
    error_.clear();
    sink_ = std::move(sink);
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
    if (!isOpen() || bytes.empty())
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
    if (failed_)
        return;
    if (sink_)
        sink_(std::string_view(from, size));
    else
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
    // When no thread can run, or the bytes go to a sink, the chunk is written here
    // and now.
    std::FILE* const file = file_;
    const char* const from = spare_.get();
    if (sink_ || !writer_.start([file, from, whole] { return WriteChunk(file, from, whole); }))
        writeNow(spare_.get(), whole);
}

bool OutputFile::flush() {
    if (!isOpen())
        return !failed_;
    finishPending();
    if (used_ != 0)
        writeNow(buffer_.get(), used_);
    used_ = 0;
    if (!failed_ && file_ != nullptr && std::fflush(file_) != 0)
        fail("Cannot write to", errno);
    return !failed_;
}

bool OutputFile::close() {
    if (!isOpen())
        return !failed_;
    flush();
    if (sink_) {
        sink_ = nullptr;
        return !failed_;
    }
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
