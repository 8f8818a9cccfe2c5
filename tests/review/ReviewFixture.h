#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RecordReader.h"
#include "review/ReviewDisplay.h"
#include "support/Logs.h"
#include "support/TestSupport.h"

namespace velk::test {

// Edge words of data lines: first lines carry the event trigger tag.
inline const std::string kOpen = "A8 00 28 00 00 00 00 00";  // ch 1 and 2 rising, TMC 8
inline const std::string kCont = "00 00 00 2A 00 00 00 00";  // ch 2 falling, TMC 10

// The review window's state without the window: the one analysis state, the
// input over bytes in memory, and the texts of the boxes.
struct Review {
    AnalysisState state;
    RecordReader reader;
    ReviewBoxes boxes;

    explicit Review(const std::string& bytes, const std::string& path = "fixture.txt") {
        reader.openBytes(bytes);
        state.Input = &reader;
        state.InputPath = path;
        load();
    }

    // What the window's load does: a fresh pass and boxes that read "-".
    void load() {
        BeginReview(state);
        boxes = ReviewBoxes();
        boxes.setText("txtFilPath", state.InputPath);
    }

    void run(ReviewCommand command) { RunReviewCommand(state, boxes, command); }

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

    const std::string& box(const std::string& key) const { return boxes.text(key); }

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
