#include "RecordReader.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#if defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace velk {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

#if defined(__SSE2__) || defined(_M_X64)
// The first CR or LF in [begin, end), or end. Sixteen bytes are tested at a time:
// record lines are short, so a library scan would spend more on starting than on
// scanning.
const char* FindLineEndSse2(const char* begin, const char* end) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const char* p = begin;
    for (; end - p >= 16; p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0)
            return p + std::countr_zero(mask);
    }
    for (; p != end; ++p) {
        if (*p == '\n' || *p == '\r')
            return p;
    }
    return end;
}

#if defined(__GNUC__) && !defined(__AVX2__)
// The same with thirty-two bytes at a time, for processors that can.
__attribute__((target("avx2"))) const char* FindLineEndAvx2(const char* begin, const char* end) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const char* p = begin;
    for (; end - p >= 32; p += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hits =
            _mm256_or_si256(_mm256_cmpeq_epi8(block, lf), _mm256_cmpeq_epi8(block, cr));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hits));
        if (mask != 0)
            return p + std::countr_zero(mask);
    }
    return FindLineEndSse2(p, end);
}

const char* FindLineEnd(const char* begin, const char* end) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? FindLineEndAvx2(begin, end) : FindLineEndSse2(begin, end);
}
#else
const char* FindLineEnd(const char* begin, const char* end) {
    return FindLineEndSse2(begin, end);
}
#endif
#else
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
#endif

// Asks the processor for the bytes some lines ahead. The read-ahead thread filled
// the buffer on another core, and the scan would otherwise wait for each line.
void PrefetchAhead(const char* p, const char* end) {
#if defined(__GNUC__) || defined(__clang__)
    constexpr std::ptrdiff_t kDistance = 1024;
    if (end - p > kDistance)
        __builtin_prefetch(p + kDistance);
#else
    (void)p;
    (void)end;
#endif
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
    std::FILE* file = OpenFile(path);
    if (file == nullptr) {
        error_ = "Cannot open \"" + path + "\": " + std::strerror(errno) + ".";
        return false;
    }
    adopt(file);
    return true;
}

bool RecordReader::openStandardInput() {
    close();
    std::FILE* file = OpenStandardInputFile();
    if (file == nullptr) {
        error_ = std::string("Cannot read the standard input: ") + std::strerror(errno) + ".";
        return false;
    }
    adopt(file);
    return true;
}

// A regular file is read from where it stands (the start, unless it is a standard
// input that a shell has partly read), and measured from there.
void RecordReader::adopt(std::FILE* file) {
    file_ = file;
    stream_ = !RegularFileSize(file).has_value();
    startOffset_ = stream_ ? 0 : FileOffset(file);
    measureLength();
    error_.clear();
}

void RecordReader::measureLength() {
    const std::optional<std::uint64_t> size = RegularFileSize(file_);
    length_ = size && *size > startOffset_ ? *size - startOffset_ : 0;
}

void RecordReader::openBytes(std::string bytes) {
    close();
    memoryMode_ = true;
    std::string text;
    narrower_.narrow(bytes, text);
    if (narrower_.isUtf16())
        bytes = std::move(text);
    length_ = bytes.size();
    buffer_.assign(bytes.begin(), bytes.end());
    fill_ = buffer_.size();
    eof_ = true;
}

void RecordReader::openFeed() {
    openBytes({});
    feeding_ = true;
    // Read once, as its bytes come, like a pipe: no pass can look ahead in it.
    stream_ = true;
}

void RecordReader::feed(std::string_view bytes) {
    // Bytes already read are dropped first, so that the buffer holds no more than
    // the lines not yet stepped, however long the capture runs.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    bufferStart_ += pos_;
    pos_ = 0;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    fill_ = buffer_.size();
    length_ += bytes.size();
    lineInBuffer_ = false;
}

void RecordReader::close() {
    dropReadAhead();
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    if (memoryMode_)
        buffer_.assign(kBufferSize, '\0');
    memoryMode_ = false;
    feeding_ = false;
    pos_ = fill_ = 0;
    length_ = bufferStart_ = startOffset_ = 0;
    lineInBuffer_ = false;
    stream_ = readStarted_ = anyByte_ = false;
    eof_ = failed_ = stopped_ = false;
    narrower_.reset();
}

bool RecordReader::rewind() {
    dropReadAhead();
    pos_ = 0;
    bufferStart_ = 0;
    lineInBuffer_ = false;
    failed_ = false;
    if (memoryMode_)
        return true;
    if (file_ == nullptr)
        return false;
    // The file may have changed since it was opened (a capture still running, a
    // log cut short): each pass is measured against the file as it is now.
    if (!readStarted_) {
        measureLength();
        return true;
    }
    if (stream_) {
        failed_ = true;
        error_ =
            "The input is a pipe or a FIFO, which can be read only once; save it to a "
            "file to read it again.";
        return false;
    }
    fill_ = 0;
    eof_ = stopped_ = false;
    narrower_.reset();
    std::clearerr(file_);
    if (!SeekFile(file_, startOffset_)) {
        failed_ = true;
        error_ =
            std::string("Cannot go back to the start of the input: ") + std::strerror(errno) + ".";
        return false;
    }
    readStarted_ = false;
    measureLength();
    return true;
}

RecordReader::Chunk RecordReader::ReadChunk(std::FILE* file, char* into, std::size_t size) {
    Chunk chunk;
    chunk.size = std::fread(into, 1, size, file);
    if (chunk.size == 0 && std::ferror(file)) {
        chunk.failed = true;
        chunk.errorNumber = errno;
    }
    return chunk;
}

void RecordReader::readAhead() {
    if (ahead_.size() != buffer_.size())
        ahead_.resize(buffer_.size());
    // When no thread can run, the next chunk is read when it is needed.
    std::FILE* const file = file_;
    char* const into = ahead_.data();
    const std::size_t size = ahead_.size();
    readAhead_.start([file, into, size] { return ReadChunk(file, into, size); });
}

void RecordReader::dropReadAhead() {
    if (readAhead_.pending())
        readAhead_.wait();
}

bool RecordReader::refill() {
    if (eof_ || file_ == nullptr)
        return false;
    lineInBuffer_ = false;
    readStarted_ = true;
    Chunk chunk;
    if (stream_) {
        chunk = readStream(buffer_.data(), buffer_.size());
    } else if (readAhead_.pending()) {
        chunk = readAhead_.wait();
        buffer_.swap(ahead_);
    } else {
        chunk = ReadChunk(file_, buffer_.data(), buffer_.size());
    }
    const std::size_t raw = chunk.size;
    chunk.size = narrowChunk(raw);
    bufferStart_ += fill_;
    pos_ = 0;
    fill_ = chunk.size;
    if (raw > 0 && chunk.size == 0)
        return refill();  // only a byte order mark, or half a code unit, so far
    if (chunk.size == 0) {
        eof_ = true;
        if (chunk.stopped) {
            stopped_ = true;
        } else if (chunk.failed) {
            failed_ = true;
            error_ =
                std::string("Reading the input failed: ") + std::strerror(chunk.errorNumber) + ".";
        } else if (bufferStart_ < length_) {
            // Cut short while it was read: the end found here is not the log's end,
            // and counts taken up to it would pass for the whole file's.
            failed_ = true;
            error_ =
                "The input file became shorter while it was read: " + std::to_string(bufferStart_) +
                " of its " + std::to_string(length_) + " bytes were read.";
        }
        return false;
    }
    // A full chunk: the file likely goes on, so the next one is read meanwhile.
    if (!stream_ && raw == buffer_.size())
        readAhead();
    return true;
}

// The plain text of a chunk of `raw` bytes just read into the buffer. A UTF-16
// input, found at its first chunk, is measured in the bytes of its text: one a
// code unit, after the byte order mark.
std::size_t RecordReader::narrowChunk(std::size_t raw) {
    if (narrower_.decided() && !narrower_.isUtf16())
        return raw;
    const bool first = !narrower_.decided();
    const std::size_t size = narrower_.narrow(buffer_.data(), raw, narrowScratch_);
    if (first && narrower_.isUtf16())
        length_ = length_ >= 2 ? (length_ - 2) / 2 : 0;
    return size;
}

bool RecordReader::peekByte(char& c) {
    if (pos_ == fill_ && !refill())
        return false;
    c = buffer_[pos_];
    return true;
}

bool RecordReader::readLine(std::string& line) {
    lineCut_ = false;
    if (pos_ == fill_ && !refill()) {
        line.clear();
        lineInBuffer_ = false;
        return false;
    }
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + fill_;
    PrefetchAhead(begin, end);
    const char* p = FindLineEnd(begin, end);
    if (p == end)
        return readLineAcrossFills(line);
    // The usual case: the whole line and its end are in the buffer. Most lines are
    // as long as the one before, and the string then keeps its length.
    std::size_t length = static_cast<std::size_t>(p - begin);
    if (length > kMaxLineBytes) [[unlikely]] {
        length = kMaxLineBytes;
        lineCut_ = true;
    }
    if (line.size() != length)
        line.resize(length);
    std::memcpy(line.data(), begin, length);
    lineStart_ = pos_;
    lineInBuffer_ = true;
    pos_ = static_cast<std::size_t>(p - buffer_.data()) + 1;
    if (*p == '\r')
        skipLfAfterCr();
    return true;
}

bool RecordReader::readLineAcrossFills(std::string& line) {
    line.clear();
    lineInBuffer_ = false;
    for (;;) {
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + fill_;
        const char* p = FindLineEnd(begin, end);
        const std::size_t room = kMaxLineBytes - line.size();
        const std::size_t length = static_cast<std::size_t>(p - begin);
        if (length > room)
            lineCut_ = true;
        line.append(begin, length > room ? room : length);
        pos_ += static_cast<std::size_t>(p - begin);
        if (p != end)
            break;
        if (!refill())
            return true;  // last line without a line end
    }
    if (buffer_[pos_++] == '\r')
        skipLfAfterCr();
    return true;
}

void RecordReader::skipLfAfterCr() {
    char next;
    if (peekByte(next) && next == '\n')
        ++pos_;
}

}  // namespace velk
