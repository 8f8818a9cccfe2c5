#include "RunSummaries.h"

#include <algorithm>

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

}  // namespace

RunSummaries::RunSummaries(std::int32_t minLifetime, std::int32_t maxLifetime)
    : min_(minLifetime),
      max_(maxLifetime),
      lifetimes_(LifetimeBins(minLifetime, maxLifetime)),
      eventLifetimes_(LifetimeBins(minLifetime, maxLifetime)),
      tot_{TotBins(), TotBins(), TotBins(), TotBins(), TotBins()} {}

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
            tot_[n].add(kTotCountNs * event.ChTOT[n]);
        else
            totWithoutWidth_[n] += 1;
    }
}

}  // namespace velk
