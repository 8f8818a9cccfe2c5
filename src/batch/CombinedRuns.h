#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataQuality.h"
#include "RunResult.h"
#include "analysis/FluxStudy.h"
#include "analysis/Histogram.h"
#include "analysis/LifetimeFit.h"
#include "analysis/RunSummaries.h"
#include "analysis/TimeOfFlight.h"

namespace velk {

// One run of a combination, as its table row shows it.
struct CombinedRunRow {
    std::string file;
    std::string serial;
    std::string beginDate;  // as the statistics show them
    std::string beginTime;
    std::string endDate;
    std::string endTime;
    // The same as readable UTC, "2024-05-01 12:00:00"; empty where the board gave
    // no date (no GPS fix).
    std::string beginUtc;
    std::string endUtc;
    // The first and last event's second (since 1970 with GPS time, else on the
    // run's own line); the runs are ordered by the first, then by file.
    std::int64_t firstSecond = 0;
    std::int64_t lastSecond = -1;
    bool gpsTime = false;
    double hours = 0;
    std::int64_t events = 0;  // valid events
    double ratePerSecond = 0;
    std::int64_t candidates = 0;  // first candidate per event, as the fit counts them
    // The run's own fit; ok() only where the run alone can be fitted.
    LifetimeFitResult fit;
    std::vector<QualityFinding> findings;
    std::int32_t gateNs = 0;
    std::int32_t coincidenceLevel = 0;
    bool included = true;
    // (τ_run − τ_combined) / σ_run, for an included run with a fit of its own and
    // a combined fit; none otherwise.
    std::optional<double> pull;
    // Its τ lies more than kDisagreeSigmas of its error from the combined τ.
    bool disagrees = false;
};

// A run's events per minute on the absolute time line, from `firstMinute`
// (minutes since 1970 with GPS time). The time between two runs' spans is a gap.
struct CombinedRateSpan {
    std::string file;
    std::int64_t firstMinute = 0;
    bool gpsTime = false;
    std::vector<std::int64_t> eventsPerMinute;
};

inline constexpr double kDisagreeSigmas = 3;

// The run's begin and end for a reader: readable UTC, else as the board wrote them.
std::string RunBeginText(const CombinedRunRow& row);
std::string RunEndText(const CombinedRunRow& row);

// The options of the studies made over the combined runs, the same for each run.
struct CombinedStudyOptions {
    FluxOptions flux;
    TofOptions tof;
};

// Many runs as one measurement. Built only from the runs' frozen results, so it
// can be made again, with other runs left out, without reading any log.
struct CombinedRuns {
    // Every run given, ordered by first event, then file, whatever the input order.
    std::vector<CombinedRunRow> runs;
    std::size_t includedRuns = 0;
    // The included runs' first candidate per event, summed bin by bin.
    Histogram eventLifetimes{0, 1, 1};
    std::int32_t minLifetime = 0;
    std::int32_t maxLifetime = 0;
    std::int64_t candidates = 0;           // every candidate
    std::int64_t eventsWithCandidate = 0;  // one per event
    LifetimeFitResult fit;
    // χ² of the runs' own τ about the combined τ, over the runs with a fit; with
    // none (fittedRuns 0) there is nothing to compare.
    int fittedRuns = 0;
    double consistencyChi2 = 0;
    int consistencyNdf = 0;
    double consistencyProbability = 1;
    // The included runs come from more than one board, or differ in gate or
    // coincidence level.
    bool mixedBoards = false;
    bool mixedSetups = false;
    // The included runs' statistics counters, summed.
    RunCounters totals;
    std::vector<CombinedRateSpan> rate;
    // The included runs' distributions summed: lifetime candidates, pulse widths
    // and rising-edge differences; its time series are empty. Never null.
    std::shared_ptr<const RunSummaries> distributions;
    // Each included run's flux intervals on the common time line, fitted together.
    FluxStudy flux;
    // The time of flight of the summed rising-edge differences.
    TofStudy tof;
};

// Combines the runs that have a result with summaries; `included[i]` leaves run
// i out of everything but the table when false (missing entries count as true).
CombinedRuns CombineRuns(const std::vector<std::shared_ptr<const RunResult>>& results,
                         const std::vector<bool>& included, const FitOptions& options,
                         const CombinedStudyOptions& studies = {});

// The "runs" and "combined" members of the JSON report, as
// "\"runs\": [...],\n \"combined\": {...}"; the combined fit has the keys of the
// single run's fit, its "flux" and "time_of_flight" those of the single run's report.
std::string CombinedRunsJson(const CombinedRuns& combined, const FitOptions& options);

}  // namespace velk
