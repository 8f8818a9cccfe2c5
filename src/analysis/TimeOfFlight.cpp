#include "TimeOfFlight.h"

namespace velk {

// Placeholder until the edge differences are gathered.
TofStudy StudyTimeOfFlight(const RunSummaries&, const TofOptions& options) {
    TofStudy study;
    study.spacingCm = options.spacingCm;
    study.speedWhy = "no events";
    return study;
}

PlotTable TofTable(const TofStudy&) {
    return {};
}

std::string TofJson(const TofStudy&) {
    return "{\"offsets_ns\": [0, null, null, null]}";
}

std::string OffsetsFileText(const ChannelOffsets&) {
    return {};
}

bool ParseOffsetsFile(std::string_view, ChannelOffsets&, std::string& error) {
    error = "Offsets files are not read yet.";
    return false;
}

}  // namespace velk
