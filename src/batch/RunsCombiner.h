#pragma once

#include <memory>
#include <vector>

#include "CombinedRuns.h"

namespace velk {

// Combines runs folded in one at a time, in any order, keeping of each only what
// the combination needs: its table row, its flux intervals and its events per
// minute. The distributions (lifetimes, pulse widths, rising-edge differences)
// are summed as the runs come, so a run's summaries can be let go once folded in
// and the memory of many runs stays that of a few.
class RunsCombiner {
  public:
    explicit RunsCombiner(FitOptions options, CombinedStudyOptions studies = {});

    // A run that finished with summaries; any other is not combined. A run not
    // included is only in the table.
    void add(const RunResult& result, bool included);

    // The runs so far, ordered by first event, then file, whatever order they came in.
    CombinedRuns combined() const;

  private:
    struct Digest {
        CombinedRunRow row;
        FluxStudy flux;
        CombinedRateSpan rate;
        RunCounters counters;
        std::int64_t candidates = 0;
        std::int64_t eventsWithCandidate = 0;
        std::int32_t longestGate = 0;
    };

    FitOptions options_;
    CombinedStudyOptions studies_;
    std::vector<Digest> digests_;
    // The included runs' distributions; null before the first.
    std::shared_ptr<RunSummaries> distributions_;
};

}  // namespace velk
