#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace velk::test {

// A pseudo-terminal standing in for the board. The capture opens path(), a link to
// the terminal's slave side, as it would open /dev/serial/by-id/...; the test plays
// the board's bytes into the master side and reads what the capture sends.
//
// Unplugging closes the master, which hangs the slave up and removes it, as
// pulling a USB adapter does. A slave path cannot be opened again once its master
// is gone, so plugging in makes a new terminal and points the link at it: the
// same path comes back with a new device behind it, as the system's
// /dev/serial/by-id links do.
class PtyBoard {
  public:
    explicit PtyBoard(std::filesystem::path link) : link_(std::move(link)) { plugIn(); }
    ~PtyBoard() { unplug(); }
    PtyBoard(const PtyBoard&) = delete;
    PtyBoard& operator=(const PtyBoard&) = delete;

    std::string path() const { return link_.string(); }
    bool pluggedIn() const { return master_ >= 0; }

    void plugIn() {
        if (master_ >= 0)
            return;
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::system_error(errno, std::generic_category(), "openpty");
        // Raw from the start: bytes written before the capture sets its own modes
        // must not be echoed or have their line ends changed.
        termios modes{};
        tcgetattr(slave, &modes);
        cfmakeraw(&modes);
        tcsetattr(slave, TCSANOW, &modes);
        const std::string slavePath = ttyname(slave);
        // Kept open so that the test can see how many bytes wait at the port.
        slave_ = slave;
        std::error_code ec;
        std::filesystem::remove(link_, ec);
        std::filesystem::create_symlink(slavePath, link_);
    }

    void unplug() {
        if (master_ < 0)
            return;
        ::close(master_);
        master_ = -1;
        ::close(slave_);
        slave_ = -1;
        std::error_code ec;
        std::filesystem::remove(link_, ec);
    }

    // Writes every byte, waiting while the terminal's buffer is full.
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::system_error(errno, std::generic_category(), "write to pty");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Writes at about `bytesPerSecond` in pieces of a hundredth of a second, as a
    // serial line delivers them; 0 writes as fast as the reader takes them.
    void play(std::string_view bytes, double bytesPerSecond) {
        if (bytesPerSecond <= 0) {
            write(bytes);
            return;
        }
        const auto piece = static_cast<std::size_t>(bytesPerSecond / 100) + 1;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t n = std::min(piece, bytes.size() - done);
            write(bytes.substr(done, n));
            done += n;
            const auto due = start + std::chrono::duration<double>(done / bytesPerSecond);
            std::this_thread::sleep_until(
                std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        }
    }

    // The bytes the capture sent, read until `count` have come or `timeout` passed.
    std::string read(std::size_t count, std::chrono::milliseconds timeout) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0 || !(p.revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    // How many bytes the board sent that wait at the port, not yet read by the capture.
    std::size_t waitingAtPort() const {
        int waiting = 0;
        if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &waiting) != 0)
            return 0;
        return static_cast<std::size_t>(waiting);
    }

  private:
    std::filesystem::path link_;
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace velk::test
