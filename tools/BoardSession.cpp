/*
 * Plays back a recorded log while collecting typed bytes, turning each finished command into an
 * echo and reply queued in replies_. The sender calls next() to see the bytes due and then
 * advance() with how many went out. Queued replies start only at a log line start, data lines are
 * held while counting is off, and DG reads its GPS fields back from the last data line already
 * sent.
 */
#include "BoardSession.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace velk::board {
namespace {

constexpr std::size_t kLookBack = 8192;  // how far back DG looks for the last data line
constexpr std::size_t kMaxTyped = 80;

// The board's data-line shape: at least 42 characters, blanks between the fixed words.
bool IsDataLine(std::string_view line) {
    if (line.size() < 42)
        return false;
    // Columns are counted from 1, so column 9 is line[8].
    for (std::size_t col : {9, 12, 15, 18, 21, 24, 27, 30, 33, 42}) {
        if (line[col - 1] != ' ')
            return false;
    }
    return true;
}

int Digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        // Any non-digit makes the whole field read 0, and so does an empty field.
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

BoardSession::BoardSession(std::string log, SessionOptions options)
    : log_(std::move(log)), options_(std::move(options)) {}

void BoardSession::receive(std::string_view bytes) {
    for (char c : bytes) {
        // A CR LF pair ends a command at the CR; the LF then finds typed_ empty and runs nothing.
        if (c == '\r' || c == '\n') {
            std::string command = Trimmed(typed_);
            typed_.clear();
            if (!command.empty())
                runCommand(std::move(command));
        } else if (c == '\b' || c == 0x7F) {
            if (!typed_.empty())
                typed_.pop_back();
        } else if (std::isprint(static_cast<unsigned char>(c)) && typed_.size() < kMaxTyped) {
            typed_ += c;
        }
    }
}

void BoardSession::runCommand(std::string command) {
    std::transform(command.begin(), command.end(), command.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The reply is built before CE or CD changes counting_; commands other than V1, DC, DG, ST and
    // CD get only their echo. Replies of several commands queue in order.
    replies_ += replyTo(command);
    if (command == "CE")
        counting_ = true;
    else if (command == "CD")
        counting_ = false;
}

std::string BoardSession::replyTo(std::string_view command) const {
    std::vector<std::string> rows;
    if (command == "V1")
        rows = V1Reply(options_.settings, counting_, true);
    else if (command == "DC")
        rows.push_back(DcReply(options_.settings.gateNs));
    else if (command == "DG")
        rows = DgReply(lastGpsReport(), -1, options_.clockHz);
    else if (command == "ST")
        rows.push_back(StLine(245, 495));
    else if (command == "CD")
        rows.emplace_back("  Counters disabled");
    // The board echoes the typed CR, then starts a new line.
    std::string reply = std::string(command) + "\r\r\n";
    for (const std::string& row : rows)
        reply += row + "\r\n";
    return reply;
}

std::string_view BoardSession::next(std::size_t limit) {
    const bool replyWaiting = replySent_ < replies_.size();
    if (limit == 0)
        return {};
    // A reply may start only where a log line starts, and once begun (replySent_ above 0) it keeps
    // going, so no log bytes land inside it.
    nextIsReply_ = replyWaiting && (replySent_ > 0 || atLineStart(pos_));
    if (nextIsReply_)
        return std::string_view(replies_).substr(replySent_, limit);
    if (pos_ == log_.size() && options_.loop)
        pos_ = 0;
    if (pos_ == log_.size())
        return {};
    // With counting off, the next data line is held and nothing more of the log is sent until CE;
    // a waiting reply still goes out, since it is checked first.
    if (!counting_ && atLineStart(pos_) && dataLineAt(pos_))
        return {};
    std::size_t end = pos_ + std::min(limit, log_.size() - pos_);
    // Cutting the chunk at the line end brings the next call to a line start, where a waiting
    // reply can go in or a data line can be held.
    if (replyWaiting || !counting_)
        end = std::min(end, lineEnd(pos_));
    return std::string_view(log_).substr(pos_, end - pos_);
}

void BoardSession::advance(std::size_t n) {
    if (nextIsReply_) {
        replySent_ += n;
        if (replySent_ >= replies_.size()) {
            // Clearing the buffer once it is all sent keeps replySent_ at 0 between replies, which
            // next() reads as no reply in progress.
            replies_.clear();
            replySent_ = 0;
        }
        return;
    }
    pos_ += n;
    logBytesSent_ += n;
}

bool BoardSession::finished() const {
    return !options_.loop && pos_ == log_.size() && replies_.empty();
}

bool BoardSession::atLineStart(std::size_t pos) const {
    if (pos == 0 || log_[pos - 1] == '\n')
        return true;
    // A CR counts as a line end only when no LF follows it, so the spot between CR and LF is not a
    // line start.
    return log_[pos - 1] == '\r' && (pos == log_.size() || log_[pos] != '\n');
}

// Just past the line end of the line holding `pos` (CR, LF or CR LF), or the end of the log.
std::size_t BoardSession::lineEnd(std::size_t pos) const {
    const std::size_t at = log_.find_first_of("\r\n", pos);
    if (at == std::string::npos)
        return log_.size();
    if (log_[at] == '\r' && at + 1 < log_.size() && log_[at + 1] == '\n')
        return at + 2;
    return at + 1;
}

bool BoardSession::dataLineAt(std::size_t pos) const {
    const std::size_t end = log_.find_first_of("\r\n", pos);
    const std::size_t len = (end == std::string::npos ? log_.size() : end) - pos;
    return IsDataLine(std::string_view(log_).substr(pos, len));
}

// The GPS fields of the last data line sent, as the receiver would report them now.
GpsReport BoardSession::lastGpsReport() const {
    // Looks back at most 8192 bytes, then skips to the next line start so that a cut line is not
    // read.
    std::size_t at = pos_ > kLookBack ? pos_ - kLookBack : 0;
    if (!atLineStart(at))
        at = lineEnd(at);
    GpsReport report;
    // Only whole lines ending at or before pos_ count. Each qualifying line overwrites the report,
    // so the last one wins; with none, the report stays all zero and invalid.
    for (std::size_t end = lineEnd(at); at < pos_ && end <= pos_; at = end, end = lineEnd(at)) {
        const std::size_t textEnd = log_.find_first_of("\r\n", at);
        const std::string_view line = std::string_view(log_).substr(
            at, (textEnd == std::string::npos ? log_.size() : textEnd) - at);
        if (!IsDataLine(line) || line.size() < 64)
            continue;
        // Fixed columns: HHMMSS at 42, DDMMYY at 53, the status letter at 60 and the satellite
        // count at 62. Lines shorter than 64 were skipped, so these reads stay in range.
        const std::string_view time = line.substr(42, 6);
        const std::string_view date = line.substr(53, 6);
        report.secondOfDay = Digits(time.substr(0, 2)) * 3600 + Digits(time.substr(2, 2)) * 60 +
                             Digits(time.substr(4, 2));
        report.day = Digits(date.substr(0, 2));
        report.month = Digits(date.substr(2, 2));
        report.year = Digits(date.substr(4, 2));
        report.valid = line[60] == 'A';
        report.sats = Digits(line.substr(62, 2));
    }
    return report;
}

}  // namespace velk::board
