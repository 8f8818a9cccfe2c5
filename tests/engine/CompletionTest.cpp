/*
 * Checks CompleteEvent on events built from per-channel edge times. It covers the nanosecond
 * conversion, the edge-quality, coincidence and missing-channel counters, and which EventOutput
 * hooks are called. Each check runs on a fresh AnalysisState, so the counters reflect one event
 * only. Channels are indexed 1 to 4, and index 0 of every ChannelArray is expected to stay zero.
 */
#include <gtest/gtest.h>

#include "engine/EventCompletion.h"

namespace velk {
namespace {

// An event from per-channel edges: rising and falling TMC times, -1 for none.
EventRecord Event(std::array<int, 4> rising, std::array<int, 4> falling) {
    // A channel counts as triggered when either edge was seen; an unseen edge keeps time 0 and its
    // Seen flag false.
    EventRecord e;
    for (int n = 1; n <= 4; ++n) {
        e.ChRisingSeen[n] = rising[n - 1] >= 0;
        e.ChFallingSeen[n] = falling[n - 1] >= 0;
        e.ChTrig[n] = e.ChRisingSeen[n] || e.ChFallingSeen[n];
        e.ChRisingTime[n] = e.ChRisingSeen[n] ? rising[n - 1] : 0;
        e.ChFallingTime[n] = e.ChFallingSeen[n] ? falling[n - 1] : 0;
    }
    return e;
}

// Calls CopyEvent before CompleteEvent, then reads the completed record from LastEvent.
RunCounters Complete(const EventRecord& e, EventRecord* completed = nullptr) {
    AnalysisState state;
    state.CurrentEvent = e;
    CopyEvent(state);
    CompleteEvent(state);
    if (completed)
        *completed = state.LastEvent;
    return state.Counters;
}

// The expected nanoseconds match the count × 1.25 rounded down, e.g. 29 × 1.25 = 36.25 gives 36.
// Three hit channels give coincidence class 3, with channel 3 as the one missing. None of the
// three has a falling edge, so all three are rising orphans.
TEST(Completion, SampleLineEvent) {
    EventRecord done;
    const RunCounters c = Complete(Event({28, 29, -1, 31}, {-1, -1, -1, -1}), &done);
    EXPECT_EQ(done.ChRisingNs, (ChannelArray<std::int64_t>{0, 35, 36, 0, 38}));
    EXPECT_EQ(c.CoincidenceCount, (ChannelArray<std::int64_t>{0, 0, 0, 1, 0}));
    EXPECT_EQ(c.MissingOnly, (ChannelArray<std::int64_t>{0, 0, 0, 1, 0}));
    EXPECT_EQ(c.TriggersTotal, 3);
    EXPECT_EQ(c.ChTriggerCount, (ChannelArray<std::int64_t>{0, 1, 1, 0, 1}));
    EXPECT_EQ(c.RisingOrphans, 3);
    EXPECT_EQ(c.NormalTriggers + c.FallingBefore + c.FallingOrphans, 0);
}

// Channel 1 rises at 5 and falls at 20 (normal). Channels 2 and 3 fall at or before their rise, so
// equal times count as falling-before. Channel 4 has only a falling edge. All four are triggered,
// so nothing is missing.
TEST(Completion, TriggerQualityByEdges) {
    // Normal, equal times, falling before rising, falling only.
    const RunCounters c = Complete(Event({5, 9, 9, -1}, {20, 9, 3, 7}));
    EXPECT_EQ(c.NormalTriggers, 1);
    EXPECT_EQ(c.FallingBefore, 2);
    EXPECT_EQ(c.FallingOrphans, 1);
    EXPECT_EQ(c.TriggersTotal, 4);
    EXPECT_EQ(c.CoincidenceCount[4], 1);
    EXPECT_EQ(c.MissingOnly, (ChannelArray<std::int64_t>{}));
}

// Coincidence is the number of triggered channels; MissingOnly is set only with exactly three
// hits, at the index of the absent channel. An event with no hits is still completed.
TEST(Completion, MissingOnlyAndCoincidenceClasses) {
    struct Case {
        std::array<int, 4> rising;
        int coincidence;  // 0: none
        int missing;      // 0: none
    };
    for (const Case& k :
         {Case{{1, 1, -1, -1}, 2, 0}, Case{{-1, 1, 1, 1}, 3, 1}, Case{{1, -1, 1, 1}, 3, 2},
          Case{{1, 1, 1, -1}, 3, 4}, Case{{-1, -1, -1, -1}, 0, 0}, Case{{-1, -1, 1, -1}, 1, 0}}) {
        const RunCounters c = Complete(Event(k.rising, {-1, -1, -1, -1}));
        ChannelArray<std::int64_t> coincidence{}, missing{};
        if (k.coincidence)
            coincidence[k.coincidence] = 1;
        if (k.missing)
            missing[k.missing] = 1;
        EXPECT_EQ(c.CoincidenceCount, coincidence);
        EXPECT_EQ(c.MissingOnly, missing);
        EXPECT_EQ(c.EventsCompleted, 1);
    }
}

// 26239 × 1.25 = 32798.75, so a 16-bit result would have wrapped.
TEST(Completion, RisingNanosecondsStayExactForLargeTimes) {
    EventRecord done;
    Complete(Event({26239, 26214, 3, 0}, {-1, -1, -1, -1}), &done);
    EXPECT_EQ(done.ChRisingNs[1], 32798);  // beyond 16 bits, not wrapped
    EXPECT_EQ(done.ChRisingNs[2], 32767);
    EXPECT_EQ(done.ChRisingNs[3], 3);
}

// Counts each hook call, without looking at the state.
class CountingOutput : public EventOutput {
  public:
    int events = 0, lifetimes = 0, completed = 0;
    void WriteEventLine(AnalysisState&) override { ++events; }
    void WriteLifetimeLines(AnalysisState&) override { ++lifetimes; }
    void EventCompleted(const AnalysisState&) override { ++completed; }
};

// Runs all four combinations of the two flags: each writer is called only when its flag is set,
// while EventCompleted is called every time.
TEST(Completion, WritersAreCalledOnlyWhenAsked) {
    for (bool events : {false, true}) {
        for (bool lifetimes : {false, true}) {
            AnalysisState state;
            CountingOutput out;
            state.Output = &out;
            state.WriteEvents = events;
            state.WriteLifetimes = lifetimes;
            CompleteEvent(state);  // an event with no triggered channel is still written
            EXPECT_EQ(out.events, events ? 1 : 0);
            EXPECT_EQ(out.lifetimes, lifetimes ? 1 : 0);
            EXPECT_EQ(out.completed, 1);
        }
    }
}

}  // namespace
}  // namespace velk
