// Plays a board session into the master side of a pseudo-terminal (POSIX), so that a program
// that opens the slave side sees a board: the log's bytes at a chosen rate, and replies to the
// commands it types. One pump() call does one round of work, so a test can drive it in the
// same thread as the reader.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "BoardSession.h"

namespace velk::board {

// A new pseudo-terminal in raw mode (no echo, no line editing, no CR/LF translation), so that
// bytes pass through it unchanged.
struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string slavePath;
};
std::optional<PtyPair> OpenRawPty(std::string* error = nullptr);

// Bytes the other side has not read yet from the slave side.
std::size_t UnreadBytes(int slaveFd);

struct SimulatorOptions {
    double bytesPerSecond = 0;  // 0: as fast as the other side reads
    SessionOptions session;
};

class BoardSimulator {
  public:
    // `masterFd` stays owned by the caller and is made non-blocking.
    BoardSimulator(int masterFd, std::string log, SimulatorOptions options = {});

    // Reads and answers what the other side typed, and writes the bytes now due; waits at
    // most `maxWait` for the pty to become ready. While nobody has the slave side open,
    // nothing is written. Returns false once the log has been played and every reply sent
    // (never when looping), or when the master side has failed.
    bool pump(std::chrono::milliseconds maxWait = std::chrono::milliseconds{0});

    // The slave side is open on the other end (as far as the last pump() could tell).
    bool peerConnected() const { return peerConnected_; }
    bool failed() const { return failed_; }
    const BoardSession& session() const { return session_; }

  private:
    using Clock = std::chrono::steady_clock;

    std::size_t allowance();
    void readTyped();
    void writeDue(std::size_t limit);
    std::chrono::milliseconds waitForNextByte(std::chrono::milliseconds maxWait) const;

    int fd_;
    BoardSession session_;
    double bytesPerSecond_;
    double credit_ = 0;  // bytes that may be sent now, when the rate is limited
    Clock::time_point lastRefill_;
    bool peerConnected_ = false;
    bool failed_ = false;
};

}  // namespace velk::board
