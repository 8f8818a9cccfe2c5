// The output's system calls on POSIX systems.
#include "OutputFile.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace velk {

namespace {

// How often a FIFO without a reader is tried again.
constexpr auto kReaderRetry = std::chrono::milliseconds(50);

std::FILE* Adopted(int fd) {
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    // The buffer of OutputFile is the only one: each chunk goes to the system in
    // one write.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace

// Opened without waiting: opening a FIFO for writing would otherwise wait, silent
// and past any Ctrl-C, until a program opens it for reading. Until then the open
// fails with ENXIO and is tried again while keepWaiting allows it.
std::FILE* OutputFile::OpenForWriting(const std::string& path,
                                      const std::function<bool()>& keepWaiting) {
    for (;;) {
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return Adopted(fd);
        }
        if (errno != ENXIO)
            return nullptr;
        if (keepWaiting && !keepWaiting()) {
            errno = EINTR;
            return nullptr;
        }
        std::this_thread::sleep_for(kReaderRetry);
    }
}

}  // namespace velk
