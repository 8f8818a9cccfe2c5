/*
 * Builds the review window's four-line view and value-box texts from AnalysisState, and runs its
 * stepping commands. A command run shares the state, the ReviewFlags and the ReviewBoxes by
 * reference. Each pass steps the engine one record with StepRecord, appends the line to the view,
 * and turns the state into box texts through the show functions, which ReviewBoxes stores by key.
 * start primes one state field so that a command does not stop on the line already in view.
 * ReviewFlags carry Next Event's position from one press to the next.
 */
#include "ReviewDisplay.h"

#include <initializer_list>
#include <utility>

#include "engine/Decoders.h"
#include "engine/RecordReader.h"
#include "engine/RecordStepper.h"

namespace velk {

namespace {

constexpr std::size_t kLineNumberWidth = 8;
constexpr int kViewLines = 4;

std::string YesNo(bool flag) {
    return flag ? "Yes" : "No";
}

std::string TrueFalse(bool flag) {
    return flag ? "True" : "False";
}

std::string Decimal(std::int64_t value) {
    return std::to_string(value);
}

// A fixed-width field that no line has filled yet is shown empty, as the board's
// own software showed its never-assigned fields; once filled it shows every
// character, trailing spaces included.
template <std::size_t N>
std::string AsStored(const FixedText<N>& field) {
    return field.isBlank() ? std::string() : field.str();
}

// The number is right-aligned in eight columns, so 42 becomes six spaces and then 42; a longer
// number is kept whole.
std::string LineNumberField(std::int64_t recordsRead) {
    std::string number = Decimal(recordsRead);
    if (number.size() < kLineNumberWidth)
        number.insert(0, kLineNumberWidth - number.size(), ' ');
    return number;
}

// The checks run in this order, so a line that opens an event shows " > " even though it also
// belongs to that event. A good data line outside any event gets no marker.
const char* Marker(const AnalysisState& state) {
    if (state.IsNewEvent)
        return " > ";
    if (state.BelongsToEvent)
        return " - ";
    if (!state.IsDataLine)
        return " : ";
    if (!state.IsGoodData)
        return " ? ";
    return "";
}

bool InputHasNoFurtherLine(AnalysisState& state) {
    return state.Input == nullptr || state.Input->atEnd();
}

void ScrollViewUp(AnalysisState& state) {
    for (int i = 1; i < kViewLines; ++i)
        state.DisplayLines[i] = std::move(state.DisplayLines[i + 1]);
}

void Add(std::vector<BoxText>& boxes, const char* name, std::string text, int index = -1) {
    boxes.push_back(BoxText{name, index, std::move(text)});
}

void AddChannelBoxes(std::vector<BoxText>& boxes, const EventRecord& event) {
    for (int n = 1; n <= kChannels; ++n) {
        Add(boxes, "txtChTrig", TrueFalse(event.ChRisingSeen[n]), n);
        Add(boxes, "txtChTime", Decimal(event.ChRisingTime[n]), n);
        Add(boxes, "txtChTOT", Decimal(event.ChTOT[n]), n);
    }
}

std::int64_t ElapsedSeconds(const AnalysisState& state) {
    const EventRecord& event = state.CurrentEvent;
    // Events without a GPS fix are timed by the run's own times, not their dates.
    if (state.Corrections.AcceptUnlockedGps)
        return event.Seconds;
    return Floor(DateTimeToSeconds(event.UTCDate.view(), event.UTCTime.view())) -
           state.BeginSeconds;
}

// Every box of the window in the order the show operations fill them.
std::vector<BoxText> UnfilledBoxes() {
    std::vector<BoxText> boxes;
    auto addArray = [&boxes](const char* name) {
        for (int n = 1; n <= kChannels; ++n)
            Add(boxes, name, kUnfilledBox, n);
    };
    addArray("Record");
    for (const char* name :
         {"txtLineNumber", "txtDataNumber", "txtHeaderNumber", "txtEventNumber", "txtEventNew",
          "txtDataRecord", "txtGoodData", "txtFPGAClock", "txtEventClock", "txtUTCDate",
          "txtUTCTime", "txtElapsedSeconds", "txtPPSOffset", "txtGPSSats", "txtGPSStatus",
          "txtGPSDelay", "txtGPSTimingStatus"})
        Add(boxes, name, kUnfilledBox);
    for (int n = 1; n <= kChannels; ++n) {
        Add(boxes, "txtChTrig", kUnfilledBox, n);
        Add(boxes, "txtChTime", kUnfilledBox, n);
        Add(boxes, "txtChTOT", kUnfilledBox, n);
    }
    Add(boxes, "txtSerialNumber", kUnfilledBox);
    addArray("txtChEnable");
    for (const char* name :
         {"txtCoincidenceLevel", "txtVetoEnabled", "txtPreTrigWindow", "txtGateWindow",
          "txtPostTrigWindow", "txtBeginDate", "txtBeginTime", "txtFilPath"})
        Add(boxes, name, kUnfilledBox);
    return boxes;
}

}  // namespace

std::string DisplayLineText(const AnalysisState& state) {
    return LineNumberField(state.RecordsRead) + Marker(state) + state.CurrentLine;
}

void AppendDisplayLine(AnalysisState& state) {
    std::string line = DisplayLineText(state);
    auto& lines = state.DisplayLines;
    if (state.DisplayCount == 0) {
        state.DisplayCount = 1;
        lines[1] = std::move(line);
        for (int i = 2; i <= kViewLines; ++i)
            lines[i].clear();
    } else if (state.DisplayCount >= kViewLines) {
        ScrollViewUp(state);
        lines[kViewLines] = std::move(line);
    } else {
        state.DisplayCount += 1;
        lines[state.DisplayCount] = std::move(line);
    }
    // This is checked after the append, so the last line read still enters the view before it
    // moves up.
    if (InputHasNoFurtherLine(state)) {
        ScrollViewUp(state);
        lines[kViewLines] = kEndOfFileLine;
    }
}

std::vector<BoxText> ShowLineData(const AnalysisState& state) {
    std::vector<BoxText> boxes;
    for (int i = 1; i <= kViewLines; ++i)
        Add(boxes, "Record", state.DisplayLines[i], i);
    Add(boxes, "txtLineNumber", Decimal(state.RecordsRead));
    Add(boxes, "txtDataNumber", Decimal(state.Counters.ValidDataLines));
    Add(boxes, "txtHeaderNumber", Decimal(state.Counters.HeaderLines));
    Add(boxes, "txtEventNumber", Decimal(state.Counters.ValidEvents));
    Add(boxes, "txtEventNew", YesNo(state.IsNewEvent));
    Add(boxes, "txtDataRecord", YesNo(state.IsDataLine));
    Add(boxes, "txtGoodData", YesNo(state.IsGoodData));
    return boxes;
}

std::vector<BoxText> ShowEventData(const AnalysisState& state) {
    const EventRecord& event = state.CurrentEvent;
    std::vector<BoxText> boxes;
    Add(boxes, "txtFPGAClock", Decimal(state.LineClock));
    Add(boxes, "txtEventClock", Decimal(event.EventClock));
    Add(boxes, "txtUTCDate", AsStored(event.UTCDate));
    Add(boxes, "txtUTCTime", AsStored(event.UTCTime));
    if (state.IsNewEvent)
        Add(boxes, "txtElapsedSeconds", Decimal(ElapsedSeconds(state)));
    Add(boxes, "txtPPSOffset", Decimal(event.PPSCount));
    Add(boxes, "txtGPSSats", Decimal(event.GPSSats));
    Add(boxes, "txtGPSStatus", AsStored(event.GPSStatus));
    Add(boxes, "txtGPSDelay", Decimal(event.GPSDelay));
    Add(boxes, "txtGPSTimingStatus", Decimal(event.GPSTimingStatus));
    AddChannelBoxes(boxes, event);
    return boxes;
}

std::vector<BoxText> ShowSetupData(const AnalysisState& state) {
    const DaqSetup& setup = state.Setup;
    std::vector<BoxText> boxes;
    Add(boxes, "txtSerialNumber", setup.SerialNumber);
    // ChEnabled is 0-based while box indices start at 1. An enabled channel shows its own number,
    // so channel 2 shows "2", and a disabled one stays blank.
    for (int n = 1; n <= kChannels; ++n)
        Add(boxes, "txtChEnable", setup.ChEnabled[n - 1] ? std::to_string(n) : std::string(), n);
    Add(boxes, "txtCoincidenceLevel", Decimal(setup.CoincidenceLevel));
    Add(boxes, "txtVetoEnabled", TrueFalse(setup.VetoEnabled));
    Add(boxes, "txtPreTrigWindow", Decimal(setup.PreTrigWindow));
    Add(boxes, "txtGateWindow", Decimal(setup.GateWindow));
    Add(boxes, "txtPostTrigWindow", Decimal(setup.PostTrigWindow));
    Add(boxes, "txtBeginDate", state.BeginDate);
    Add(boxes, "txtBeginTime", state.BeginTime);
    Add(boxes, "txtFilPath", state.InputPath);
    return boxes;
}

std::vector<BoxText> ShowAll(const AnalysisState& state) {
    std::vector<BoxText> boxes = ShowLineData(state);
    for (auto* show : {&ShowEventData, &ShowSetupData}) {
        std::vector<BoxText> more = show(state);
        boxes.insert(boxes.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    return boxes;
}

ReviewBoxes::ReviewBoxes() : boxes_(UnfilledBoxes()) {
    // Maps each box's key to its position. If two boxes ever share a key, emplace keeps the first
    // position.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        byKey_.emplace(boxes_[i].key(), i);
}

void ReviewBoxes::apply(const std::vector<BoxText>& shown) {
    for (const BoxText& box : shown)
        setText(box.key(), box.text);
}

// A key with no box is ignored, so show texts for boxes the window lacks are dropped.
void ReviewBoxes::setText(std::string_view key, std::string text) {
    const auto found = byKey_.find(std::string(key));
    if (found != byKey_.end())
        boxes_[found->second].text = std::move(text);
}

const std::string& ReviewBoxes::text(std::string_view key) const {
    // This is returned for an unknown key; because it is static, the reference stays valid after
    // the call.
    static const std::string none;
    const auto found = byKey_.find(std::string(key));
    return found == byKey_.end() ? none : boxes_[found->second].text;
}

bool BeginReview(AnalysisState& state, ReviewFlags& flags) {
    const bool rewound = BeginPass(state);
    // It is cleared after BeginPass, so the pass keeps no output sink whatever BeginPass set.
    state.Output = nullptr;
    flags = ReviewFlags{};
    return rewound;
}

void ReviewCommandRun::start(ReviewCommand command) {
    command_ = command;
    running_ = true;
    progressLine_ = -1;
    showPending_ = false;
    // Primes the stop test so that the line already in view cannot end the command at once: Next
    // Data Line needs a fresh good line and Next Header Line a fresh non-data line. LineHeld is
    // left as it was, so a held line carries into the new command.
    if (command == ReviewCommand::NextDataLine)
        state_.IsGoodData = false;
    else if (command == ReviewCommand::NextHeaderLine)
        state_.IsDataLine = true;
    else if (command == ReviewCommand::NextEvent)
        flags_.EventComplete = false;
}

bool ReviewCommandRun::runSlice(std::chrono::nanoseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // The deadline is checked only after a pass that did not end the command, so every slice runs
    // at least one pass, even with a zero budget.
    while (running_) {
        if (pass())
            running_ = false;
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (!running_)
        showLastEventStep();
    return !running_;
}

void ReviewCommandRun::runToEnd() {
    while (running_) {
        if (pass())
            running_ = false;
    }
    // Any remembered Next Event state is shown once here; with nothing pending, this does nothing.
    showLastEventStep();
}

bool ReviewCommandRun::pass() {
    switch (command_) {
        case ReviewCommand::NextRecord:
            return nextRecordPass();
        case ReviewCommand::NextDataLine:
            return nextDataLinePass();
        case ReviewCommand::NextHeaderLine:
            return nextHeaderLinePass();
        case ReviewCommand::NextEvent:
            return nextEventPass();
    }
    // An enum value outside the four cases ends the command at once.
    return true;
}

// Next Record is a single pass. A held line is released silently: it was read
// and processed by the engine but is never shown.
bool ReviewCommandRun::nextRecordPass() {
    if (flags_.LineHeld) {
        flags_.LineHeld = false;
        return true;
    }
    // At the end of input no step is taken, but the boxes are still refreshed.
    if (!state_.EndOfInput)
        stepAndAppend();
    showAll();
    return true;
}

// One pass of a command that steps until its kind of line is reached (or the input
// ends); a held line is released silently instead of a step.
bool ReviewCommandRun::stepUnless(bool reached) {
    // reached is read from the state left by the previous pass, so the matching line is stepped in
    // one pass and shown in the next. For Next Data Line: start clears IsGoodData, pass 1 steps
    // onto a good line, and pass 2 sees IsGoodData true and shows it.
    if (reached || state_.EndOfInput) {
        showAll();
        return true;
    }
    if (flags_.LineHeld)
        flags_.LineHeld = false;
    else
        stepAndAppend();
    // Progress follows the last line read, including when a held line was only released.
    progressLine_ = state_.RecordsRead;
    return false;
}

bool ReviewCommandRun::nextDataLinePass() {
    return stepUnless(state_.IsGoodData);
}

bool ReviewCommandRun::nextHeaderLinePass() {
    return stepUnless(!state_.IsDataLine);
}

// A line that ends the event in view is stepped over but held back: the next
// Next Event shows it first, so that a new event starts at the top of the view.
bool ReviewCommandRun::nextEventPass() {
    AnalysisState& s = state_;
    ReviewFlags& f = flags_;
    if (f.EventComplete) {
        if (!s.EndOfInput)
            f.LineHeld = true;
        return true;
    }
    if (s.EndOfInput)
        return true;
    if (f.LineHeld) {
        f.LineHeld = false;
        AppendDisplayLine(s);
        showEventStep();
        return false;
    }
    StepRecord(s);
    // The event in view ends on a new event while one is in progress, or on a line that neither
    // belongs to an event nor comes before the first one. EventInProgress is updated only after
    // this test, which must see the previous line's event. For example, A opens an event, B
    // belongs to it and C opens the next one: A and B are shown, C sets EventComplete without
    // being shown, the next pass sets LineHeld, and the next press shows C first.
    f.EventComplete =
        (s.IsNewEvent && f.EventInProgress) || !(s.BelongsToEvent || s.AwaitingFirstEvent);
    if (!f.EventComplete) {
        AppendDisplayLine(s);
        showEventStep();
    }
    if (!s.BelongsToEvent)
        f.EventInProgress = false;
    else if (s.IsNewEvent)
        f.EventInProgress = true;
    return false;
}

void ReviewCommandRun::stepAndAppend() {
    StepRecord(state_);
    AppendDisplayLine(state_);
}

void ReviewCommandRun::showAll() {
    boxes_.apply(ShowAll(state_));
}

// Elapsed seconds are the one text that a later show may leave in place, so a
// line that opens an event is shown at once; any other is only remembered.
void ReviewCommandRun::showEventStep() {
    progressLine_ = state_.RecordsRead;
    if (state_.IsNewEvent) {
        showAll();
        showPending_ = false;
        return;
    }
    // The whole state is copied so that the final show can still run after later steps have
    // changed state_.
    lastShown_ = state_;
    showPending_ = true;
}

void ReviewCommandRun::showLastEventStep() {
    if (showPending_)
        boxes_.apply(ShowAll(lastShown_));
    showPending_ = false;
}

void RunReviewCommand(AnalysisState& state, ReviewFlags& flags, ReviewBoxes& boxes,
                      ReviewCommand command) {
    // A fresh run is made per call and runs the command to its end here; only the flags and boxes
    // carry over to the next press.
    ReviewCommandRun run(state, flags, boxes);
    run.start(command);
    run.runToEnd();
}

}  // namespace velk
