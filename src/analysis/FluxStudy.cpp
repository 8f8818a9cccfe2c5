#include "FluxStudy.h"

namespace velk {

// Placeholder until the board records are read: no records, no intervals.
FluxStudy StudyFlux(const RunSummaries&, const FluxOptions& options) {
    FluxStudy study;
    study.intervalSeconds = options.intervalSeconds;
    study.fit.why = "no status records";
    return study;
}

PlotTable FluxTable(const FluxStudy&) {
    return {};
}

std::string FluxJson(const FluxStudy& study) {
    return "{\"records\": " + std::to_string(study.records) +
           ", \"intervals\": [], \"pressure_coefficient\": null}";
}

}  // namespace velk
