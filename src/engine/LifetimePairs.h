#pragma once

#include <cstdint>

#include "AnalysisState.h"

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

}  // namespace velk
