#pragma once

#include <string>
#include <string_view>

#include "engine/AnalysisState.h"

namespace velk {

// The events CSV: one header row and one row per event, comma-separated, LF line
// ends, for spreadsheets and scripts. Its rows are the events file's events.

// The header row, LF included.
std::string_view EventsCsvHeader();

// The corrections chosen for a run as flags joined by ";", e.g.
// "fix-time;accept-unlocked-gps"; empty when none was chosen.
std::string CorrectionFlags(const CorrectionOptions& options);

// True when the run's event times are GPS times, so that its start plus an event's
// seconds is a UTC time; false for a run timed by the counter from its start.
bool RunHasGpsTime(const AnalysisState& state);

// Appends the row of the event just completed (state.LastEvent), LF included.
void AppendEventsCsvRow(std::string& out, const AnalysisState& state, std::string_view flags);

}  // namespace velk
