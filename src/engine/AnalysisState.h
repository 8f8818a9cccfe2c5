#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "PassTotals.h"

namespace velk {

class RecordReader;
class EventOutput;
struct BoardReading;

// Everything the engine knows during a pass. There is one instance per pass:
// the pass that owns it (a batch session, a review session, a capture's live
// figures) sets its wiring and nothing else shares it.
struct AnalysisState : PassTotals {
    // Quick fields of the current data line.
    std::int64_t LineClock = 0;
    std::int64_t LineClockOffset = 0;
    char LineGPSStatus = ' ';
    std::int32_t LineGPSTimingStatus = 0;

    EventRecord CurrentEvent;

    // Line and event flags.
    bool EndOfInput = false;
    bool IsDataLine = false;
    bool IsGoodData = false;
    bool AwaitingFirstEvent = false;
    bool IsNewEvent = false;
    bool BelongsToEvent = false;

    // What the writers are asked for in this pass.
    bool WriteEvents = false;
    bool WriteLifetimes = false;

    std::string CurrentLine;
    std::array<std::string, 5> DisplayLines;  // 1..4
    std::int32_t DisplayCount = 0;

    std::int64_t LifetimeNs = 0;

    // The input file (file 1) and the receiver of completed events. Neither is
    // owned here: the pass that owns the state sets them.
    RecordReader* Input = nullptr;
    EventOutput* Output = nullptr;
};

// Receives every completed event; the output-file writers implement it.
class EventOutput {
  public:
    virtual ~EventOutput() = default;
    virtual void WriteEventLine(AnalysisState& state) = 0;
    virtual void WriteLifetimeLines(AnalysisState& state) = 0;
    // Called for every completed event after the writers, whatever the options say.
    virtual void EventCompleted(const AnalysisState&) {}
    // Called for every status, scaler, pressure or temperature record read from a
    // header line.
    virtual void BoardRecordRead(const AnalysisState&, const BoardReading&) {}
};

// Prepares the state for a new pass, so that a pass gives the same result
// whatever ran before it.
void ResetAnalysis(AnalysisState& state);

}  // namespace velk
