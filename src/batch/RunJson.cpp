/*
 * Builds the JSON text that velk-batch --json prints for one pass. RunJson hands StatisticsJson
 * the totals, figures and analysis, plus four more members (quality, corrections, time of flight,
 * flux), each already written as a "name": value string.
 */
#include "RunJson.h"

#include "BatchWords.h"
#include "StatisticsReport.h"
#include "analysis/PlotData.h"
#include "engine/JsonText.h"

namespace velk {

// Each correction goes through JsonString, with ", " before every entry but the first. No
// corrections give "corrections": [] and two give "corrections": [A, B].
std::string CorrectionsJsonMember(const std::vector<std::string>& corrections) {
    std::string out = "\"corrections\": [";
    for (std::size_t i = 0; i < corrections.size(); ++i)
        out += (i == 0 ? "" : ", ") + JsonString(corrections[i]);
    return out + "]";
}

std::string RunJson(const RunResult& result, const RunJsonStudies& studies) {
    // The analysis and the flux study both read these summaries.
    const RunSummaries& summaries = *result.summaries;
    return StatisticsJson(
        result.totals, result.figures, AnalysisJson(summaries, studies.fit, studies.fitOptions),
        {QualityJsonMember(result.findings, BatchRemedyWords()),
         CorrectionsJsonMember(result.corrections), "\"time_of_flight\": " + TofJson(studies.tof),
         "\"flux\": " + FluxJson(StudyFlux(summaries, studies.flux))});
}

}  // namespace velk
