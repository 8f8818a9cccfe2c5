#include "EventCompletion.h"

#include <array>
#include <bit>

#include "BoardClock.h"

namespace velk {

namespace {

// Channel n's flag as bit n of a small set; the tallies below count set bits, as
// the flags of completed events are as good as random and would defeat branches.
unsigned ChannelSet(const ChannelArray<bool>& flags) {
    unsigned set = 0;
    for (int n = 1; n <= kChannels; ++n)
        set |= unsigned{flags[n]} << n;
    return set;
}

constexpr unsigned kAllChannels = 0b11110;

// Number of channels in a set, looked up: std::popcount may become a library call.
constexpr std::array<int, 32> MakeChannelCounts() {
    std::array<int, 32> counts{};
    for (unsigned set = 0; set < counts.size(); ++set)
        counts[set] = std::popcount(set);
    return counts;
}
constexpr std::array<int, 32> kChannelCounts = MakeChannelCounts();

int Count(unsigned set) {
    return kChannelCounts[set];
}

// Channels whose rising edge came before their falling edge.
unsigned InOrderSet(const EventRecord& event) {
    unsigned set = 0;
    for (int n = 1; n <= kChannels; ++n)
        set |= unsigned{event.ChRisingTime[n] < event.ChFallingTime[n]} << n;
    return set;
}

void TallyTriggerQuality(const EventRecord& event, RunCounters& counters) {
    const unsigned rising = ChannelSet(event.ChRisingSeen);
    const unsigned falling = ChannelSet(event.ChFallingSeen);
    const unsigned inOrder = InOrderSet(event);
    counters.NormalTriggers += Count(rising & falling & inOrder);
    counters.FallingBefore += Count(rising & falling & ~inOrder & kAllChannels);
    counters.RisingOrphans += Count(rising & ~falling & kAllChannels);
    counters.FallingOrphans += Count(falling & ~rising & kAllChannels);
}

}  // namespace

void CopyEvent(AnalysisState& state) {
    state.LastEvent = state.CurrentEvent;
}

void CompleteEvent(AnalysisState& state) {
    EventRecord& event = state.LastEvent;
    RunCounters& counters = state.Counters;
    for (int n = 1; n <= kChannels; ++n) {
        event.ChRisingNs[n] = TmcCountsToNs(event.ChRisingTime[n], state.ClockHz);
        counters.ChTriggerCount[n] += event.ChTrig[n];
    }
    const unsigned triggeredSet = ChannelSet(event.ChTrig);
    const int triggered = Count(triggeredSet);
    counters.TriggersTotal += triggered;
    TallyTriggerQuality(event, counters);
    // At most one channel counts: the only one of the four that did not trigger.
    if (triggered == kChannels - 1)
        counters.MissingOnly[std::countr_zero(~triggeredSet & kAllChannels)] += 1;
    if (triggered >= 1)
        counters.CoincidenceCount[triggered] += 1;
    counters.EventsCompleted += 1;

    if (state.Output != nullptr) {
        if (state.WriteEvents)
            state.Output->WriteEventLine(state);
        if (state.WriteLifetimes)
            state.Output->WriteLifetimeLines(state);
        state.Output->EventCompleted(state);
    }
}

}  // namespace velk
