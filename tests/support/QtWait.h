#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <functional>
#include <string>

namespace velk::test {

// Runs the event loop until `done` holds or `timeout` has passed; returns `done`.
// The timeout only keeps a broken test from hanging: nothing is timed by it.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop until what is due now has been done: queued calls, posted
// events, timers of no delay and deferred deletions, including those that these
// start in turn. For a test that checks that something did not happen.
inline void DrainEvents() {
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Reads `count` bytes from `board` (a PtyBoard) while the event loop runs: a serial
// port writes what it was given from that loop, so a read that blocked it would
// wait in vain. Fewer bytes when they have not all come within 10 s.
template <typename Board>
std::string ReadWhileEventLoopRuns(Board& board, std::size_t count) {
    using namespace std::chrono_literals;
    std::string got;
    WaitFor(
        [&] {
            got += board.read(count - got.size(), 5ms);
            return got.size() >= count;
        },
        10s);
    return got;
}

}  // namespace velk::test
