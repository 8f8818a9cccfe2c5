/*
 * Holds an input, its AnalysisState, the review flags and boxes, and a command run bound to all
 * three.
 */
#include "ReviewSession.h"

namespace velk {

ReviewSession::ReviewSession() : run_(state_, flags_, boxes_) {
    state_.Input = &input_;
}

bool ReviewSession::open(const std::string& path) {
    state_.InputPath = path;
    return input_.open(path);
}

void ReviewSession::openBytes(std::string bytes, const std::string& shownPath) {
    state_.InputPath = shownPath;
    input_.openBytes(std::move(bytes));
}

bool ReviewSession::load() {
    // Any running command stops before the rewind, and the fresh boxes show only the file path.
    run_.abandon();
    const bool rewound = BeginReview(state_, flags_);
    boxes_ = ReviewBoxes();
    boxes_.setText("txtFilPath", state_.InputPath);
    return rewound;
}

void ReviewSession::run(ReviewCommand command) {
    run_.start(command);
    run_.runToEnd();
}

}  // namespace velk
