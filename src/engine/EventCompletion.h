#pragma once

#include "AnalysisState.h"

namespace velk {

// Moves the event in hand into LastEvent, freeing CurrentEvent for the next one.
void CopyEvent(AnalysisState& state);

// Tallies LastEvent into the run counters and hands it to the enabled writers.
void CompleteEvent(AnalysisState& state);

}  // namespace velk
