/*
 * Drives the review window's session from the page. Command words are mapped to review commands by
 * ReviewCommandNamed; run either steps the session or loads it again, and json writes the boxes
 * and flags as they stand. The constructor loads once, so json is valid before any command.
 */
#include "WebReview.h"

#include <utility>

#include "engine/JsonText.h"

namespace velk {

namespace {

struct CommandName {
    const char* letter;
    const char* name;
    std::optional<ReviewCommand> command;  // none: load again
};

// Each command is known by its letter and by its name; "L" / "load" has no command, which tells
// run to load again.
const CommandName kCommands[] = {
    {"R", "record", ReviewCommand::NextRecord},
    {"D", "data", ReviewCommand::NextDataLine},
    {"E", "event", ReviewCommand::NextEvent},
    {"H", "header", ReviewCommand::NextHeaderLine},
    {"L", "load", std::nullopt},
};

std::string Member(const char* name, bool value) {
    return JsonString(name) + ": " + (value ? "true" : "false");
}

}  // namespace

// Matching is exact and case-sensitive, so "r" or "Record" is unknown. `known` tells load (known,
// nothing returned) apart from an unknown word (not known, nothing returned).
std::optional<ReviewCommand> ReviewCommandNamed(const std::string& command, bool& known) {
    for (const CommandName& entry : kCommands) {
        if (command == entry.letter || command == entry.name) {
            known = true;
            return entry.command;
        }
    }
    known = false;
    return std::nullopt;
}

WebReview::WebReview(std::string bytes, const std::string& shownName) {
    session_.openBytes(std::move(bytes), shownName);
    // Loaded at once, so the boxes hold the path before the first command.
    session_.load();
}

bool WebReview::run(const std::string& command) {
    bool known = false;
    const std::optional<ReviewCommand> step = ReviewCommandNamed(command, known);
    // An unknown command changes nothing.
    if (!known)
        return false;
    if (step)
        session_.run(*step);
    else
        session_.load();
    return true;
}

std::string WebReview::json() const {
    // The boxes are written in the order all() gives, each under its key.
    std::string out = "{\"boxes\": {";
    bool first = true;
    for (const BoxText& box : session_.boxes().all()) {
        out += (first ? "" : ", ") + JsonString(box.key()) + ": " + JsonString(box.text);
        first = false;
    }
    const AnalysisState& state = session_.state();
    const ReviewFlags& flags = session_.flags();
    // The first three flags are the review's own stepping flags; the other six come from the pass
    // state.
    out += "}, \"flags\": {" + Member("LineHeld", flags.LineHeld) + ", " +
           Member("EventComplete", flags.EventComplete) + ", " +
           Member("EventInProgress", flags.EventInProgress) + ", " +
           Member("EndOfInput", state.EndOfInput) + ", " +
           Member("AwaitingFirstEvent", state.AwaitingFirstEvent) + ", " +
           Member("IsDataLine", state.IsDataLine) + ", " + Member("IsGoodData", state.IsGoodData) +
           ", " + Member("IsNewEvent", state.IsNewEvent) + ", " +
           Member("BelongsToEvent", state.BelongsToEvent) + "}}";
    return out;
}

}  // namespace velk
