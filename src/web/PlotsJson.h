#pragma once

#include <string>

#include "analysis/PlotData.h"

namespace velk {

// The plot tables of a pass as one JSON object, keyed by their file names
// ("lifetime", "rate", "tot", "flux", "tof"): each {"columns": [...], "rows":
// [[...], ...], "notes": [...]}, an empty cell as null, the numbers in full. The
// lifetime table also holds the fitted curve's parameters, as "fit".
std::string PlotsJson(const RunSummaries& summaries, const LifetimeFitResult& fit,
                      const PlotStudies& studies);

}  // namespace velk
