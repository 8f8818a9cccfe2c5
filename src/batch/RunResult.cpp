/*
 * Assembles a RunResult from a pass's totals. MakeRunResult derives the figures, quality findings
 * and corrections from the totals, and adds flux findings only when summaries are kept. The path
 * accessors report a path only for an output actually chosen.
 */
#include "RunResult.h"

#include "FluxFindings.h"
#include "StatisticsFigures.h"

namespace velk {

std::string RunResult::csvPath() const {
    // Empty when the CSV was off, even when options still carry a path.
    return options.writeCsv ? options.csvPath : std::string();
}

std::string RunResult::eventsPath() const {
    return options.writeEvents ? options.eventsPath : std::string();
}

std::string RunResult::lifetimesPath() const {
    return options.writeLifetimes ? options.lifetimesPath : std::string();
}

RunResult MakeRunResult(const PassTotals& totals, const BatchOptions& options, BatchStatus status,
                        std::string message, std::shared_ptr<const RunSummaries> summaries) {
    RunResult result;
    result.status = status;
    result.message = std::move(message);
    result.options = options;
    result.totals = totals;
    result.figures = StatisticsFigures(totals);
    result.findings = DataQualityFindings(totals);
    result.corrections = AppliedCorrections(totals);
    // Without a completed event LastEvent holds no date of this pass.
    if (totals.Counters.EventsCompleted > 0) {
        result.endDate = totals.LastEvent.UTCDate.str();
        result.endTime = totals.LastEvent.UTCTime.str();
    }
    result.summaries = std::move(summaries);
    // Flux findings need the summaries, so a result made without them lists only the findings
    // derived from the totals.
    if (result.summaries) {
        for (QualityFinding& f : FluxFindings(StudyFlux(*result.summaries)))
            result.findings.push_back(std::move(f));
    }
    return result;
}

}  // namespace velk
