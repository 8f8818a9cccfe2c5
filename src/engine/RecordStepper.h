#pragma once

#include "AnalysisState.h"

namespace velk {

// Reads one record line from state.Input and deals with it completely: header
// lines update the setup, data lines are validated and open or extend events,
// and events are closed one step after their successor opens. Must not be
// called once EndOfInput is set.
void StepRecord(AnalysisState& state);

// Steps up to `count` records, stopping early at the end of the input; returns the
// steps taken. The same as calling StepRecord for each, without a call per line.
int StepRecords(AnalysisState& state, int count);

// The parts of a step, exposed for tests.
bool ReadRecord(AnalysisState& state);  // false when no line was left to read
void ValidateDataLine(AnalysisState& state);
void OpenEvent(AnalysisState& state);
void ExtendEvent(AnalysisState& state);

// Starts a pass over the input: rewinds it, resets the state, clears EndOfInput.
bool BeginPass(AnalysisState& state);

}  // namespace velk
