// What a simulated board sends: a recorded log played back, with the echo and reply of each
// command the other side types put in between two of its lines. No I/O here; the board
// simulator moves the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BoardReplies.h"

namespace velk::board {

struct SessionOptions {
    bool loop = false;                   // play the log again from the start when it ends
    Settings settings;                   // what V1 and DC report
    std::uint32_t clockHz = 25'000'000;  // what DG reports
};

class BoardSession {
  public:
    explicit BoardSession(std::string log, SessionOptions options = {});

    // Bytes typed by the other side. Each command ends with CR (or LF); its echo and reply
    // are sent at the next line boundary of the log.
    void receive(std::string_view bytes);

    // The next bytes to send, at most `limit`; empty while there is nothing to send
    // (counting is off and a data line is next, or the log has been played).
    std::string_view next(std::size_t limit);

    // `n` bytes of what the last next() gave have been sent.
    void advance(std::size_t n);

    // The log has been played and every reply sent; never true when looping.
    bool finished() const;

    bool counting() const { return counting_; }
    std::uint64_t logBytesSent() const { return logBytesSent_; }

    // The echo and reply block for one command, as the board sends them.
    std::string replyTo(std::string_view command) const;

  private:
    bool atLineStart(std::size_t pos) const;
    std::size_t lineEnd(std::size_t pos) const;
    bool dataLineAt(std::size_t pos) const;
    GpsReport lastGpsReport() const;
    void runCommand(std::string command);

    std::string log_;
    SessionOptions options_;
    std::size_t pos_ = 0;        // next log byte to send
    std::string replies_;        // echoes and replies waiting to be sent
    std::size_t replySent_ = 0;  // bytes of replies_ already sent
    bool nextIsReply_ = false;   // what next() gave last came from replies_
    std::string typed_;          // the command being typed
    bool counting_ = true;
    std::uint64_t logBytesSent_ = 0;
};

}  // namespace velk::board
