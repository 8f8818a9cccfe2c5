#pragma once

#include <optional>
#include <string>

#include "review/ReviewSession.h"

namespace velk {

// The review of the browser edition: the review window's session over the bytes
// of a log, stepped by the window's commands, each answered with the texts of the
// boxes and the stepping flags as JSON.
class WebReview {
  public:
    WebReview(std::string bytes, const std::string& shownName);

    // Runs one command, by the letter of the window's keys ("R" Next Record, "D"
    // Next Data Line, "E" Next Event, "H" Next Header Line, "L" load again) or a
    // readable name ("record", "data", "event", "header", "load"). False for a
    // command of neither kind.
    bool run(const std::string& command);
    // {"boxes": {...}, "flags": {...}} as the review stands.
    std::string json() const;

  private:
    ReviewSession session_;
};

// The command a letter or name stands for; nothing for "L" / "load", and for an
// unknown one `known` is set false.
std::optional<ReviewCommand> ReviewCommandNamed(const std::string& command, bool& known);

}  // namespace velk
