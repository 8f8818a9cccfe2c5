#pragma once

#include <vector>

#include "DataQuality.h"
#include "engine/PassTotals.h"

namespace velk {

// The findings about the detector and its setup rather than about faults of the
// log: a dead channel, a step of the event rate, after-pulses, a gate too short
// for decays, a setup changed mid-run. In a fixed order; none for a sound run.
std::vector<QualityFinding> DetectorFindings(const PassTotals& state);

}  // namespace velk
