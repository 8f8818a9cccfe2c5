#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/AnalysisState.h"
#include "engine/BoxText.h"
#include "review/ReviewFlags.h"

namespace velk {

// The review window's rolling view and value boxes, and its four stepping
// commands, kept free of any window so that they can be replayed and tested on
// their own. The window only copies the box texts into its widgets.

// Text of a box that no show operation has filled yet.
inline constexpr const char* kUnfilledBox = "-";

// Text that replaces the view's bottom line once the input has no line left.
inline constexpr const char* kEndOfFileLine = "End of File";

// The line just read as the view shows it: line number in eight columns, the
// marker of its kind, then the record unchanged.
std::string DisplayLineText(const AnalysisState& state);

// Adds the line just read to the view (DisplayLines, DisplayCount); once the
// input has no further line, scrolls once more and shows "End of File".
void AppendDisplayLine(AnalysisState& state);

// The texts of the boxes, as pure functions of the state, in the order the
// window fills them. ShowEventData leaves out txtElapsedSeconds unless the line
// just read opened an event, so that the box keeps its earlier text.
std::vector<BoxText> ShowLineData(const AnalysisState& state);
std::vector<BoxText> ShowEventData(const AnalysisState& state);
std::vector<BoxText> ShowSetupData(const AnalysisState& state);
// The three in the order the commands run them.
std::vector<BoxText> ShowAll(const AnalysisState& state);

// The text every value box of the review window shows at the moment; all read
// "-" until something fills them.
class ReviewBoxes {
  public:
    ReviewBoxes();

    void apply(const std::vector<BoxText>& shown);
    void setText(std::string_view key, std::string text);
    const std::string& text(std::string_view key) const;
    const std::vector<BoxText>& all() const { return boxes_; }

  private:
    std::vector<BoxText> boxes_;
    std::unordered_map<std::string, std::size_t> byKey_;
};

// The review window's load: starts a pass that writes no output file, whatever
// the output options say, and forgets the flags of an earlier visit. False when
// the input could not be rewound.
bool BeginReview(AnalysisState& state, ReviewFlags& flags);

enum class ReviewCommand { NextRecord, NextDataLine, NextEvent, NextHeaderLine };

// One stepping command, run as a sequence of short passes so that a window can
// hand control back to its event loop between slices on a large log.
class ReviewCommandRun {
  public:
    ReviewCommandRun(AnalysisState& state, ReviewFlags& flags, ReviewBoxes& boxes)
        : state_(state), flags_(flags), boxes_(boxes) {}

    // Starts a command; a command still running is abandoned.
    void start(ReviewCommand command);
    // Runs passes until the command ends or `budget` has passed; true once it has ended.
    bool runSlice(std::chrono::nanoseconds budget);
    // Runs the command to its end.
    void runToEnd();
    bool running() const { return running_; }
    // The line number to show while the command runs: the last line it read (or,
    // for Next Event, showed); -1 before it has read any.
    std::int64_t progressLine() const { return progressLine_; }
    // Stops a running command where it is, as when its window closes.
    void abandon() { running_ = false; }

  private:
    bool pass();  // one pass of the command's loop; true once the command has ended
    bool nextRecordPass();
    bool stepUnless(bool reached);
    bool nextDataLinePass();
    bool nextHeaderLinePass();
    bool nextEventPass();
    void stepAndAppend();
    void showAll();
    void showEventStep();
    void showLastEventStep();

    AnalysisState& state_;
    ReviewFlags& flags_;
    ReviewBoxes& boxes_;
    ReviewCommand command_ = ReviewCommand::NextRecord;
    bool running_ = false;
    std::int64_t progressLine_ = -1;
    // Next Event shows the state after every line it shows. Only the last of
    // those shows survives in the boxes (the elapsed seconds aside), so the state
    // is kept and turned into texts once, when the command ends.
    AnalysisState lastShown_;
    bool showPending_ = false;
};

// Runs one whole command on the state; the boxes take what it shows.
void RunReviewCommand(AnalysisState& state, ReviewFlags& flags, ReviewBoxes& boxes,
                      ReviewCommand command);

}  // namespace velk
