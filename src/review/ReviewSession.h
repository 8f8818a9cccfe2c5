#pragma once

#include <string>

#include "ReviewDisplay.h"
#include "ReviewFlags.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"

namespace velk {

// One visit of the review: its own pass state, its own input, its stepping flags
// and the texts of its boxes. Nothing in it is shared with a batch pass, so a
// review never changes what a run gave.
class ReviewSession {
  public:
    ReviewSession();
    ReviewSession(const ReviewSession&) = delete;
    ReviewSession& operator=(const ReviewSession&) = delete;

    // Opens the log at `path`. False, with input().error(), when it cannot be read.
    bool open(const std::string& path);
    // Reviews bytes in memory, shown as `shownPath`.
    void openBytes(std::string bytes, const std::string& shownPath);

    // A fresh pass over the input with every box unfilled but the path. False when
    // the input could not be read from its start.
    bool load();

    // Starts, runs and ends stepping commands over this session.
    ReviewCommandRun& commands() { return run_; }
    const ReviewCommandRun& commands() const { return run_; }
    // Runs one whole command.
    void run(ReviewCommand command);

    const AnalysisState& state() const { return state_; }
    // For a caller that wires the pass itself, as a test that checks the review
    // writes nothing.
    AnalysisState& state() { return state_; }
    const ReviewFlags& flags() const { return flags_; }
    ReviewFlags& flags() { return flags_; }
    const ReviewBoxes& boxes() const { return boxes_; }
    const RecordReader& input() const { return input_; }

  private:
    AnalysisState state_;
    RecordReader input_;
    ReviewFlags flags_;
    ReviewBoxes boxes_;
    ReviewCommandRun run_;
};

}  // namespace velk
