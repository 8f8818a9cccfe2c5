#pragma once

#include "AnalysisState.h"

namespace velk {

// Counts a header line and takes any board settings it carries into the setup.
void ParseHeaderLine(AnalysisState& state);

}  // namespace velk
