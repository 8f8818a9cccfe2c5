#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace velk::test {

// Waits until `ready` holds or `timeout` has passed; returns `ready`. For conditions
// that nothing signals (a file that appears, a pipe that drains): they are checked
// again at short intervals. The timeout only keeps a broken test from hanging.
inline bool WaitUntil(const std::function<bool()>& ready,
                      std::chrono::milliseconds timeout = std::chrono::minutes(1)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(100);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
    return true;
}

// Waits for child `pid` to end, for at most `timeout`; its status goes to `status`.
// The system says when it ends, so nothing is polled.
inline bool WaitForExit(pid_t pid, std::chrono::milliseconds timeout, int& status) {
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        pollfd ended{handle, POLLIN, 0};
        int polled;
        do {
            polled = ::poll(&ended, 1, static_cast<int>(timeout.count()));
        } while (polled < 0 && errno == EINTR);
        ::close(handle);
        if (polled == 0)
            return false;
        return ::waitpid(pid, &status, 0) == pid;
    }
    // A system without process handles: ask until it has ended.
    return WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout);
}

}  // namespace velk::test
