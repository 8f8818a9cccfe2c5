#pragma once

#include <cstdint>

#include "batch/DataQuality.h"
#include "engine/QualityCounters.h"

namespace velk {

// The gate put in the box when a log sets none and the finding suggests none:
// the gate width the boards are usually set to.
inline constexpr std::int32_t kSuggestedGateNs = 640;

// Whether that correction was already on in a run.
bool CorrectionWasOn(Remedy correction, const CorrectionOptions& options);

}  // namespace velk
