#include "EventCompletion.h"

namespace velk {

namespace {

void TallyTriggerQuality(const EventRecord& event, int n, RunCounters& counters) {
    const bool rising = event.ChRisingSeen[n];
    const bool falling = event.ChFallingSeen[n];
    if (rising && falling) {
        if (event.ChRisingTime[n] < event.ChFallingTime[n]) {
            counters.NormalTriggers += 1;
        } else {
            counters.FallingBefore += 1;
        }
    } else if (rising) {
        counters.RisingOrphans += 1;
    } else if (falling) {
        counters.FallingOrphans += 1;
    }
}

// At most one channel counts: the first, in channel order, that alone of the
// four did not trigger.
void TallyMissingOnly(const EventRecord& event, RunCounters& counters) {
    for (int missing = 1; missing <= kChannels; ++missing) {
        bool othersTriggered = true;
        for (int n = 1; n <= kChannels; ++n) {
            if (n != missing && !event.ChTrig[n])
                othersTriggered = false;
        }
        if (!event.ChTrig[missing] && othersTriggered) {
            counters.MissingOnly[missing] += 1;
            return;
        }
    }
}

}  // namespace

void CopyEvent(AnalysisState& state) {
    state.LastEvent = state.CurrentEvent;
}

void CompleteEvent(AnalysisState& state) {
    EventRecord& event = state.LastEvent;
    RunCounters& counters = state.Counters;
    int triggered = 0;
    for (int n = 1; n <= kChannels; ++n) {
        // 1.25 ns per TMC count: floor(t * 5 / 4), exact in integers.
        const std::int64_t t = event.ChRisingTime[n];
        event.ChRisingNs[n] = (t * 5 >= 0) ? (t * 5) / 4 : -((-t * 5 + 3) / 4);
        if (event.ChTrig[n]) {
            ++triggered;
            counters.TriggersTotal += 1;
            counters.ChTriggerCount[n] += 1;
        }
        TallyTriggerQuality(event, n, counters);
    }
    TallyMissingOnly(event, counters);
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
