#include "RecordReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace velk {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
    return _wfopen(std::filesystem::u8path(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// The first CR or LF in [begin, end), or end. memchr scans many bytes at a time.
const char* FindLineEnd(const char* begin, const char* end) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', n));
    const std::size_t upToLf = lf ? static_cast<std::size_t>(lf - begin) : n;
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', upToLf));
    if (cr)
        return cr;
    return lf ? lf : end;
}

}  // namespace

RecordReader::RecordReader() : buffer_(kBufferSize) {}

RecordReader::~RecordReader() {
    close();
}

bool RecordReader::open(const std::string& path) {
    close();
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), ec)) {
        error_ = "\"" + path + "\" is a folder, not a file.";
        return false;
    }
    file_ = OpenForReading(path);
    if (file_ == nullptr) {
        error_ = "Cannot open \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    const auto size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
    length_ = ec ? 0 : static_cast<std::uint64_t>(size);
    error_.clear();
    return true;
}

void RecordReader::openBytes(std::string bytes) {
    close();
    memoryMode_ = true;
    length_ = bytes.size();
    buffer_.assign(bytes.begin(), bytes.end());
    fill_ = buffer_.size();
    eof_ = true;
}

void RecordReader::close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    if (memoryMode_)
        buffer_.assign(kBufferSize, '\0');
    memoryMode_ = false;
    pos_ = fill_ = 0;
    length_ = consumed_ = 0;
    eof_ = failed_ = false;
}

bool RecordReader::rewind() {
    pos_ = 0;
    consumed_ = 0;
    failed_ = false;
    if (memoryMode_)
        return true;
    if (file_ == nullptr)
        return false;
    fill_ = 0;
    eof_ = false;
    std::clearerr(file_);
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
        failed_ = true;
        error_ = std::string("Cannot go back to the start of the input: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool RecordReader::refill() {
    if (eof_ || file_ == nullptr)
        return false;
    const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    fill_ = n;
    if (n == 0) {
        eof_ = true;
        if (std::ferror(file_)) {
            failed_ = true;
            error_ = std::string("Reading the input failed: ") + std::strerror(errno);
        }
        return false;
    }
    return true;
}

bool RecordReader::peekByte(char& c) {
    if (pos_ == fill_ && !refill())
        return false;
    c = buffer_[pos_];
    return true;
}

bool RecordReader::atEnd() {
    char c;
    return !peekByte(c);
}

bool RecordReader::readLine(std::string& line) {
    line.clear();
    if (pos_ == fill_ && !refill())
        return false;
    for (;;) {
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + fill_;
        const char* p = FindLineEnd(begin, end);
        line.append(begin, p);
        consumed_ += static_cast<std::uint64_t>(p - begin);
        pos_ += static_cast<std::size_t>(p - begin);
        if (p != end)
            break;
        if (!refill())
            return true;  // last line without a line end
    }
    const char terminator = buffer_[pos_++];
    ++consumed_;
    char next;
    if (terminator == '\r' && peekByte(next) && next == '\n') {
        ++pos_;
        ++consumed_;
    }
    return true;
}

}  // namespace velk
