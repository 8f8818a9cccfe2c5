#include "RunSummaries.h"

#include <algorithm>
#include <bit>

#include "engine/BoardClock.h"

namespace velk {

namespace {

Histogram LifetimeBins(std::int32_t minLifetime, std::int32_t maxLifetime) {
    // Candidates are whole ns from min to max: bin i holds min + i.
    const std::int64_t values =
        std::max<std::int64_t>(1, std::int64_t{maxLifetime} - std::int64_t{minLifetime} + 1);
    const std::int64_t bins = std::min(values, RunSummaries::kMaxLifetimeBins);
    return Histogram(minLifetime, static_cast<double>(minLifetime) + static_cast<double>(values),
                     static_cast<std::size_t>(bins));
}

// Both edges seen, the rising one first: only then is ChTOT a width.
bool WidthMeasured(const EventRecord& event, int channel) {
    return event.ChRisingSeen[channel] && event.ChFallingSeen[channel] &&
           event.ChRisingTime[channel] < event.ChFallingTime[channel];
}

Histogram TotBins() {
    return Histogram(0, RunSummaries::kTotCountNs * RunSummaries::kTotBins, RunSummaries::kTotBins);
}

Histogram EdgeDifferenceBins() {
    const double half = RunSummaries::kEdgeBinNs / 2;
    const auto bins =
        static_cast<std::size_t>(2 * RunSummaries::kEdgeRangeNs / RunSummaries::kEdgeBinNs + 1.5);
    return Histogram(-RunSummaries::kEdgeRangeNs - half, RunSummaries::kEdgeRangeNs + half, bins);
}

std::vector<Histogram> PairHistograms() {
    return std::vector<Histogram>(kChannelPairCount, EdgeDifferenceBins());
}

}  // namespace

RunSummaries::RunSummaries(std::int32_t minLifetime, std::int32_t maxLifetime)
    : min_(minLifetime),
      max_(maxLifetime),
      lifetimes_(LifetimeBins(minLifetime, maxLifetime)),
      eventLifetimes_(LifetimeBins(minLifetime, maxLifetime)),
      tot_{TotBins(), TotBins(), TotBins(), TotBins(), TotBins()},
      edgeDifferences_(PairHistograms()),
      outermost_(PairHistograms()) {}

void RunSummaries::add(const AnalysisState& state) {
    const EventRecord& event = state.LastEvent;
    bool first = true;
    SearchLifetimePairs(event, min_, max_, 0, [&](std::int64_t ns) {
        lifetimes_.add(static_cast<double>(ns));
        candidates_ += 1;
        if (first)
            eventLifetimes_.add(static_cast<double>(ns));
        first = false;
    });
    eventsWithCandidate_ += first ? 0 : 1;
    longestGate_ = std::max(longestGate_, state.Setup.GateWindow);

    const std::int64_t minute = event.Seconds >= 0 ? event.Seconds / 60 : -1;
    if (minute < 0 || minute >= kMaxMinutes) {
        outsideMinutes_ += 1;
    } else {
        if (static_cast<std::size_t>(minute) >= perMinute_.size())
            perMinute_.resize(static_cast<std::size_t>(minute) + 1, 0);
        perMinute_[static_cast<std::size_t>(minute)] += 1;
    }

    for (int n = 1; n <= kChannels; ++n) {
        if (!event.ChTrig[n])
            continue;
        if (WidthMeasured(event, n))
            tot_[n].add(TmcCountNs(state.ClockHz) * event.ChTOT[n]);
        else
            totWithoutWidth_[n] += 1;
    }
    addEdgeDifferences(state);
}

void RunSummaries::addEdgeDifferences(const AnalysisState& state) {
    // The pass counts each repeated rising edge as it reads the event's lines, so
    // the count's rise since the last completed event is this event's.
    const std::int64_t repeated = state.Counters.MultipleTriggers - multipleTriggersSeen_;
    multipleTriggersSeen_ = state.Counters.MultipleTriggers;
    if (repeated > 0) {
        repeatedRisingEvents_ += 1;
        return;
    }
    const EventRecord& event = state.LastEvent;
    // The TMC counts, not the whole ns of ChRisingNs: rounding each edge down
    // would shift the mean differences by a fraction of a count.
    const double countNs = TmcCountNs(state.ClockHz);
    unsigned set = 0;
    for (int n = 1; n <= kChannels; ++n)
        set |= unsigned{event.ChTrig[n] && event.ChRisingSeen[n]} << (n - 1);
    risingSets_[set] += 1;
    const int top = set == 0 ? 0 : std::countr_zero(set) + 1;
    const int bottom = set == 0 ? 0 : 32 - std::countl_zero(set);
    for (int i = 0; i < kChannelPairCount; ++i) {
        const auto [first, second] = kChannelPairs[i];
        if ((set >> (first - 1) & 1u) == 0 || (set >> (second - 1) & 1u) == 0)
            continue;
        const std::int64_t counts =
            std::int64_t{event.ChRisingTime[second]} - std::int64_t{event.ChRisingTime[first]};
        const double ns = static_cast<double>(counts) * countNs;
        edgeDifferences_[i].add(ns);
        if (first == top && second == bottom)
            outermost_[i].add(ns);
    }
}

}  // namespace velk
