#pragma once

// Event times that the pass rebuilds instead of reading them from the time string:
// events without a GPS fix are timed by the board's counter, and under the time fix
// every GPS-valid event by its 1PPS count. Internal to the engine: the stepper calls
// it for a newly opened event, only where one of these applies.

#include "AnalysisState.h"
#include "QualityChecks.h"

namespace velk {

// Sets CurrentEvent's Seconds (still whole seconds of its date, before BeginSeconds
// is taken off) and NanoSeconds; `time` is what the time checks were given, after
// they have run. A run that began without a fix places its start on UTC where its
// first event with a fix joins the run's timeline (BeginSeconds and Rebuilt.BeginNs),
// and moves the GPS times after it onto that timeline.
VELK_COLD void RebuildEventTime(AnalysisState& state, const EventTime& time);

}  // namespace velk
