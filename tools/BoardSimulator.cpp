/*
 * Moves a BoardSession's bytes through the master side of a pseudo-terminal. Each pump() refills a
 * byte credit from the rate and peeks at the session's next bytes. It then polls for input, and
 * for output when bytes are due, reads typed bytes into the session, writes what the credit
 * allows, and tells the session how much went out.
 */
#include "BoardSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velk::board {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr double kBurstSeconds = 0.05;  // a rate-limited run never sends more at once
// While nobody has the slave side open, poll reports a hang-up at once; look again this often.
constexpr std::chrono::milliseconds kPeerCheck{20};

int Millis(std::chrono::milliseconds ms) {
    // poll takes an int timeout; clamping to 0 through 60000 ms keeps the cast in range.
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(ms.count(), 0, 60'000));
}

}  // namespace

std::optional<PtyPair> OpenRawPty(std::string* error) {
    // Closes whatever descriptors were opened so far; the message is built first, while errno
    // still holds the failing call's error.
    auto fail = [&](const char* what, PtyPair& pty) -> std::optional<PtyPair> {
        if (error != nullptr)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (pty.slave >= 0)
            ::close(pty.slave);
        if (pty.master >= 0)
            ::close(pty.master);
        return std::nullopt;
    };
    PtyPair pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0)
        return fail("posix_openpt", pty);
    if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0)
        return fail("unlockpt", pty);
    const char* name = ::ptsname(pty.master);
    if (name == nullptr)
        return fail("ptsname", pty);
    pty.slavePath = name;
    pty.slave = ::open(name, O_RDWR | O_NOCTTY);
    if (pty.slave < 0)
        return fail(name, pty);
    termios t{};
    if (::tcgetattr(pty.slave, &t) != 0)
        return fail("tcgetattr", pty);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    if (::tcsetattr(pty.slave, TCSANOW, &t) != 0)
        return fail("tcsetattr", pty);
    return pty;
}

std::size_t UnreadBytes(int slaveFd) {
    int n = 0;
    return ::ioctl(slaveFd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

BoardSimulator::BoardSimulator(int masterFd, std::string log, SimulatorOptions options)
    : fd_(masterFd),
      session_(std::move(log), std::move(options.session)),
      bytesPerSecond_(options.bytesPerSecond),
      lastRefill_(Clock::now()) {
    // Non-blocking, so a write larger than the pty buffer sends part of it and returns. A failure
    // here makes every pump() return false.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0)
        failed_ = true;
}

bool BoardSimulator::pump(std::chrono::milliseconds maxWait) {
    if (failed_)
        return false;
    const std::size_t limit = allowance();
    const bool haveBytes = !session_.next(limit).empty();
    // POLLOUT is asked for only when bytes are due, so a writable pty with nothing to send does
    // not end the wait at once.
    pollfd p{fd_, static_cast<short>(POLLIN | (haveBytes ? POLLOUT : 0)), 0};
    const std::chrono::milliseconds wait =
        haveBytes ? maxWait : (limit == 0 ? waitForNextByte(maxWait) : maxWait);
    const int ready = ::poll(&p, 1, Millis(wait));
    if (ready < 0) {
        failed_ = errno != EINTR;
        return !failed_;
    }
    if ((p.revents & (POLLNVAL | POLLERR)) != 0) {
        failed_ = true;
        return false;
    }
    peerConnected_ = (p.revents & POLLHUP) == 0;
    if (!peerConnected_) {
        ::poll(nullptr, 0, Millis(std::min(maxWait, kPeerCheck)));
        return !session_.finished();
    }
    if ((p.revents & POLLIN) != 0)
        readTyped();
    if ((p.revents & POLLOUT) != 0)
        writeDue(limit);
    return !failed_ && !session_.finished();
}

// Bytes that may be sent now: the rate's credit, up to a short burst.
std::size_t BoardSimulator::allowance() {
    if (bytesPerSecond_ <= 0)
        return kChunk;
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - lastRefill_).count();
    lastRefill_ = now;
    // The burst is 0.05 s of the rate but at least one byte: at 9600 bytes/s the credit tops out
    // at 480.
    const double burst = std::max(bytesPerSecond_ * kBurstSeconds, 1.0);
    credit_ = std::min(credit_ + bytesPerSecond_ * elapsed, burst);
    return static_cast<std::size_t>(std::min(std::floor(credit_), static_cast<double>(kChunk)));
}

std::chrono::milliseconds BoardSimulator::waitForNextByte(std::chrono::milliseconds maxWait) const {
    // Time until the credit reaches one byte: 0.25 bytes at 100 bytes/s gives 7.5 ms, rounded up
    // to 8, then kept between 1 ms and maxWait.
    const double seconds = (1.0 - credit_) / bytesPerSecond_;
    const auto due = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
    return std::min(std::max(due, std::chrono::milliseconds{1}), maxWait);
}

void BoardSimulator::readTyped() {
    char buf[4096];
    // At most 4096 bytes are read a round; the rest wait for the next pump().
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0)
        session_.receive(std::string_view(buf, static_cast<std::size_t>(n)));
    else if (n < 0 && errno == EIO)
        peerConnected_ = false;  // the slave side was closed just now
}

void BoardSimulator::writeDue(std::size_t limit) {
    // A partial write advances the session and debits the credit only by the bytes written, so the
    // rest goes out on a later round.
    const std::string_view chunk = session_.next(limit);
    if (chunk.empty())
        return;
    const ssize_t n = ::write(fd_, chunk.data(), chunk.size());
    if (n > 0) {
        session_.advance(static_cast<std::size_t>(n));
        credit_ -= static_cast<double>(n);
    } else if (n < 0 && errno == EIO) {
        peerConnected_ = false;
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        failed_ = true;
    }
}

}  // namespace velk::board
