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

// Appends the row of the event just completed (state.LastEvent), LF included. Its
// utc_time is the run's start plus its run time, where the run has UTC (RunHasUtc);
// utc_source says whether that is the event's own GPS time ("gps") or the board's
// counter counted from the nearest event with a fix ("counter"), and is empty with
// utc_time.
void AppendEventsCsvRow(std::string& out, const AnalysisState& state, std::string_view flags);

// The fields of the row between utc_time and utc_source, the commas around them
// included: ",run_seconds,...,corrections,".
void AppendEventsCsvFields(std::string& out, const AnalysisState& state, std::string_view flags);

// The rest of a row whose fields are `fields`: its UTC time in ns since 1970, or
// none, before them, and the source of that time after them.
void AppendEventsCsvRowAround(std::string& out, const std::int64_t* utcNs, std::string_view fields,
                              std::string_view source);

}  // namespace velk
