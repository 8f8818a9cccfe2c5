// The input's system calls on POSIX systems.
#include "RecordReader.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {

namespace {

std::FILE* Adopted(int fd) {
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

// Opened without waiting: opening a FIFO for reading would otherwise wait, silent and
// past any Ctrl-C, until a program opens it for writing. Its reads wait instead.
std::FILE* RecordReader::OpenFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return Adopted(fd);
}

std::FILE* RecordReader::OpenStandardInputFile() {
    return Adopted(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
}

std::string RecordReader::StandardInputPath() {
    return "/dev/stdin";
}

bool RecordReader::SeekFile(std::FILE* file, std::uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::uint64_t RecordReader::FileOffset(std::FILE* file) {
    const off_t at = ftello(file);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> RecordReader::RegularFileSize(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// What has come, up to `size` bytes, once some has: a live source is analysed as
// it writes, not a megabyte later. While nothing comes, keepWaiting is asked each
// period; a signal cuts the wait short, so that Ctrl-C is seen at once.
RecordReader::Chunk RecordReader::readStream(char* into, std::size_t size) {
    using std::chrono::milliseconds;
    Chunk chunk;
    const int fd = fileno(file_);
    const auto began = std::chrono::steady_clock::now();
    const bool watched = static_cast<bool>(wait_.keepWaiting);
    const int timeout = watched ? static_cast<int>(wait_.period.count()) : -1;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, timeout);
        if (polled < 0 && errno != EINTR) {
            chunk.failed = true;
            chunk.errorNumber = errno;
            return chunk;
        }
        if (polled > 0) {
            const ssize_t n = ::read(fd, into, size);
            if (n > 0) {
                anyByte_ = true;
                chunk.size = static_cast<std::size_t>(n);
                return chunk;
            }
            if (n == 0) {
                // The writer has gone; a stop asked for meanwhile still counts, since
                // the same Ctrl-C may well have ended the writer.
                chunk.stopped = watched && !wait_.keepWaiting(milliseconds(0), anyByte_);
                return chunk;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                chunk.failed = true;
                chunk.errorNumber = errno;
                return chunk;
            }
        }
        const auto waited =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
        if (watched && !wait_.keepWaiting(waited, anyByte_)) {
            chunk.stopped = true;
            return chunk;
        }
    }
}

}  // namespace velk
