#pragma once

#include "AnalysisState.h"
#include "OutputFile.h"
#include "PrintList.h"

namespace velk {

// The lifetimes writer's pair search over one event: for each triggered channel in
// turn, the first triggered channel from itself on whose rising edge lies within
// [minNs, maxNs] of its own gives a candidate. Returns the last difference tried,
// or `lastTried` when no channel triggered, as the writer keeps in LifetimeNs.
template <typename OnCandidate>
std::int64_t SearchLifetimePairs(const EventRecord& event, std::int32_t minNs, std::int32_t maxNs,
                                 std::int64_t lastTried, OnCandidate&& onCandidate) {
    for (int i = 1; i <= kChannels; ++i) {
        if (!event.ChTrig[i])
            continue;
        for (int j = i; j <= kChannels; ++j) {
            if (!event.ChTrig[j])
                continue;
            const std::int64_t d = event.ChRisingNs[i] - event.ChRisingNs[j];
            lastTried = d < 0 ? -d : d;
            if (minNs <= lastTried && lastTried <= maxNs) {
                onCandidate(lastTried);
                break;
            }
        }
    }
    return lastTried;
}

// The events file (file 2) and the lifetimes file (file 3), and the writers
// that fill them from completed events.
class OutputWriters : public EventOutput {
  public:
    OutputFile& eventsFile() { return events_; }
    OutputFile& lifetimesFile() { return lifetimes_; }

    void WriteEventsHeading(const AnalysisState& state);
    void WriteLifetimesHeading(const AnalysisState& state);
    void WriteEventLine(AnalysisState& state) override;
    void WriteLifetimeLines(AnalysisState& state) override;

    // True when a file that is open has had a write fail.
    bool failed() const { return events_.failed() || lifetimes_.failed(); }
    bool flushAll();
    bool closeAll();

  private:
    OutputFile events_;
    OutputFile lifetimes_;
    PrintList line_;
};

}  // namespace velk
