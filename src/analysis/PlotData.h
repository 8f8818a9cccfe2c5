#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LifetimeFit.h"
#include "RunSummaries.h"

namespace velk {

// The numbers behind one plot, as its CSV file holds them: a header row, then
// one row per bin. An empty cell (NaN) is a value the plot does not have, such as
// the fitted curve over bins left out of the fit. Notes are what the rows leave
// out, written after them as comment rows starting with "#".
struct PlotTable {
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;
    std::vector<std::string> notes;
};

// The plots of a pass, and the base of their file names.
enum class PlotKind { Lifetime, Rate, Tot, Flux, Tof };
constexpr PlotKind kPlotKinds[] = {PlotKind::Lifetime, PlotKind::Rate, PlotKind::Tot,
                                   PlotKind::Flux, PlotKind::Tof};
// "lifetime", "rate", "tot", "flux" or "tof".
const char* PlotFileStem(PlotKind kind);

struct FluxStudy;
struct TofStudy;

// The studies the flux and time-of-flight plots show; a study not given is made
// from the summaries with the default options.
struct PlotStudies {
    const FluxStudy* flux = nullptr;
    const TofStudy* tof = nullptr;
};

// The lifetime fit of a pass: the first candidate of each event, so that every
// count is an independent decay. Without a gate in `options`, the longest gate of
// the pass's events is the one that too few events are explained by.
LifetimeFitResult FitRunLifetimes(const RunSummaries& summaries, const FitOptions& options = {});

// start_ns, end_ns, events (first candidates, the fitted counts), candidates
// (every candidate, as the lifetimes file lists them), fit (the fitted model's
// count in the bin, over the fitted bins of a fit that was made).
PlotTable LifetimeTable(const RunSummaries& summaries, const LifetimeFitResult& fit);
// minute, events: completed events in each minute of run time.
PlotTable RateTable(const RunSummaries& summaries);

// One run's events per minute, from its first minute on a time line it shares
// with the other runs.
struct RateStretch {
    std::int64_t firstMinute = 0;
    std::vector<std::int64_t> eventsPerMinute;
};
// minute, events, run: several runs' events per minute on their common time line
// (minutes since 1970 with GPS time), run 1 the first stretch. The time between two
// runs is a gap: one row with its first minute and no events or run, so that a
// plotting program breaks the line there.
PlotTable RunsRateTable(const std::vector<RateStretch>& stretches);
// start_ns, end_ns, ch1 … ch4: time over threshold of the triggers whose width
// was measured. The notes count, per channel, the triggers without a measured
// width and the widths beyond the last row.
PlotTable TotTable(const RunSummaries& summaries);
// The triggers of all channels without a measured width, and those wider than the
// last bin; neither is drawn.
std::int64_t TotWithoutWidth(const RunSummaries& summaries);
std::int64_t TotBeyondRange(const RunSummaries& summaries);

// The widths of the bins in words: "245 ns", "490 or 491 ns", or "490 to 492 ns".
std::string BinWidthWords(const BinnedCounts& binned);
PlotTable MakePlotTable(PlotKind kind, const RunSummaries& summaries, const LifetimeFitResult& fit,
                        const PlotStudies& studies = {});

std::string TableCsv(const PlotTable& table);

// Writes the bytes of `text` to path, replacing the file (the target of a link); a
// device or a FIFO is written where it is. False, with a sentence in error naming
// path and the system's reason, when the file cannot be written completely.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

// The fit status as the JSON report names it: "ok", "too_few_candidates", ...
std::string FitStatusName(FitStatus status);

// The "analysis" member of the JSON report: the candidates and the fit figures.
std::string AnalysisJson(const RunSummaries& summaries, const LifetimeFitResult& fit,
                         const FitOptions& options);

}  // namespace velk
