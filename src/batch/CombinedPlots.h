#pragma once

#include <string>
#include <vector>

#include "CombinedRuns.h"
#include "analysis/PlotData.h"

namespace velk {

// The plots of several runs combined, as the single run's plots show one run: the
// lifetime of the summed first candidates with the combined fit, the runs' rates
// on one time line with the time between them left empty, the summed pulse
// widths, the combined flux and the time of flight of the summed differences.
PlotTable CombinedPlotTable(PlotKind kind, const CombinedRuns& combined);

// Each combined run's events per minute from its first minute, in the runs' order.
std::vector<RateStretch> CombinedRateStretches(const CombinedRuns& combined);

// The run table as CSV, one row per run in the report's order: file, included,
// serial, begin_utc, end_utc (readable UTC, empty without GPS time), begin, end
// (as the board wrote them), hours, events, rate_per_s, events_with_candidate,
// tau_ns, tau_error_ns (empty without a fit of its own), pull, disagrees, gate_ns,
// coincidence_level, findings (codes joined by ";"). A field holding a comma or a
// quote is quoted.
std::string CombinedRunsCsv(const CombinedRuns& combined);

}  // namespace velk
