#pragma once

#include <string>
#include <vector>

#include "RunResult.h"
#include "analysis/FluxStudy.h"
#include "analysis/LifetimeFit.h"
#include "analysis/TimeOfFlight.h"

namespace velk {

// The studies of a pass as velk-batch --json shows them.
struct RunJsonStudies {
    LifetimeFitResult fit;
    FitOptions fitOptions;
    TofStudy tof;
    FluxOptions flux;
};

// The JSON object that velk-batch --json prints for one pass: {"boxes", "counters",
// "analysis", "quality", "corrections", "time_of_flight", "flux"}, the findings'
// remedies named as velk-batch's options. The browser edition gives the same text,
// so that the two cannot drift apart. The result must hold its summaries.
std::string RunJson(const RunResult& result, const RunJsonStudies& studies);

// The member "corrections": [...] of a JSON object, without a separating comma.
std::string CorrectionsJsonMember(const std::vector<std::string>& corrections);

}  // namespace velk
