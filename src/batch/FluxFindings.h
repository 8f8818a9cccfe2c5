#pragma once

#include <vector>

#include "DataQuality.h"
#include "analysis/FluxStudy.h"

namespace velk {

// The findings the flux study makes of a run: a coincidence rate of the scalers
// more than 3 sigma from the data lines', and events or records so far from the
// rest of the run that they were left out. None for a sound run.
std::vector<QualityFinding> FluxFindings(const FluxStudy& study);

}  // namespace velk
