#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "DataQuality.h"
#include "analysis/RunSummaries.h"
#include "engine/BoxText.h"
#include "engine/PassTotals.h"

namespace velk {

// What one batch pass gave, frozen when the pass settled: the windows and the
// command-line printer show this and never reach back into the pass, so nothing
// they show changes after it, whatever runs next.
struct RunResult {
    BatchStatus status = BatchStatus::Failed;
    // Why the pass failed or stopped, in words for the user; empty after a run that
    // finished.
    std::string message;
    BatchOptions options;

    // The setup, counters, times and quality counters the pass left behind.
    PassTotals totals;
    // Every value box of the statistics, with '.' as the decimal separator.
    std::vector<BoxText> figures;
    std::vector<QualityFinding> findings;
    std::vector<std::string> corrections;
    // Date and time of the last completed event; empty when none completed.
    std::string endDate;
    std::string endTime;
    // Null when the pass gathered none.
    std::shared_ptr<const RunSummaries> summaries;

    const std::string& inputPath() const { return totals.InputPath; }
    // The outputs the pass wrote; empty for one not asked for.
    std::string eventsPath() const;
    std::string csvPath() const;
    std::string lifetimesPath() const;
    const RunCounters& counters() const { return totals.Counters; }
};

// The result of a pass from the totals it left behind.
RunResult MakeRunResult(const PassTotals& totals, const BatchOptions& options, BatchStatus status,
                        std::string message, std::shared_ptr<const RunSummaries> summaries);

}  // namespace velk
