#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/LifetimeFit.h"
#include "batch/CombinedRuns.h"
#include "batch/RunPool.h"

namespace velk {

// velk-batch over many logs: one pass per log on a pool of workers, then the
// per-run table and the combined measurement.
struct RunsRequest {
    // The names given: logs and folders (a folder gives its regular files, sorted
    // by name, not those of its subfolders).
    std::vector<std::string> inputs;
    // A file of log names, one per line; "-" is the standard input. Empty: none.
    std::string runsFrom;
    RunPoolOptions pool;
    FitOptions fitOptions;
    bool json = false;
    // The combined plots, their data and runs.csv go to this folder; empty: none.
    std::string plotsDir;
    // The flux intervals and the time-of-flight spacing and offsets, the same for
    // every run; the report shows those studies when asked for.
    CombinedStudyOptions studies;
    bool fluxReport = false;
    bool tofReport = false;
};

// Returns the exit status, as RunBatchCommand does.
int RunRunsCommand(const RunsRequest& request, std::ostream& out, std::ostream& err,
                   bool showProgress);

}  // namespace velk
