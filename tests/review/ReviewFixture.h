#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "review/ReviewSession.h"
#include "support/Logs.h"
#include "support/TestSupport.h"

namespace velk::test {

// Edge words of data lines: first lines carry the event trigger tag.
inline const std::string kOpen = "A8 00 28 00 00 00 00 00";  // ch 1 and 2 rising, TMC 8
inline const std::string kCont = "00 00 00 2A 00 00 00 00";  // ch 2 falling, TMC 10

// The review window's session without the window: its own pass state over bytes
// in memory, its stepping flags and the texts of its boxes.
struct Review {
    ReviewSession session;

    explicit Review(const std::string& bytes, const std::string& path = "fixture.txt") {
        session.openBytes(bytes, path);
        load();
    }

    // What the window's load does: a fresh pass and boxes that read "-".
    void load() { session.load(); }

    AnalysisState& state() { return session.state(); }
    ReviewFlags& flags() { return session.flags(); }
    const ReviewBoxes& boxes() const { return session.boxes(); }

    void run(ReviewCommand command) { session.run(command); }

    void run(char letter) {
        switch (letter) {
            case 'R':
                return run(ReviewCommand::NextRecord);
            case 'D':
                return run(ReviewCommand::NextDataLine);
            case 'E':
                return run(ReviewCommand::NextEvent);
            case 'H':
                return run(ReviewCommand::NextHeaderLine);
            case 'L':
                return load();
        }
        ADD_FAILURE() << "unknown command " << letter;
    }

    void runAll(const std::string& letters) {
        for (char c : letters)
            run(c);
    }

    const std::string& box(const std::string& key) const { return boxes().text(key); }

    std::vector<std::string> view() const {
        return {box("Record1"), box("Record2"), box("Record3"), box("Record4")};
    }
};

// How the view shows line `number` of a log.
inline std::string Shown(int number, const std::string& marker, const std::string& line) {
    std::string text = std::to_string(number);
    return std::string(8 - text.size(), ' ') + text + marker + line;
}

}  // namespace velk::test
