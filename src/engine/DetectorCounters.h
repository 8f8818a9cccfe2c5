#pragma once

#include <array>
#include <cstdint>

#include "FixedText.h"
#include "QualityCount.h"

namespace velk {

// What the findings about the detector itself (not about the log's faults) are
// worked out from: a few counts, whatever the log's size.

// Run time is cut into intervals of this many seconds to compare the event rate.
constexpr std::int64_t kRateIntervalSeconds = 600;

// A stretch of intervals whose rate stands far from the rate before it: from the
// first interval of a step between neighbours to the first that is back in line
// with the rate before (EndLine 0 while it lasts). Rates are events per interval.
struct RateEpisode {
    std::int64_t StartLine = 0;
    FixedText<6> StartDate;
    FixedText<10> StartTime;
    std::int64_t EndLine = 0;
    FixedText<6> EndDate;
    FixedText<10> EndTime;
    std::int64_t BeforeEvents = 0;  // of the intervals before, since the last episode
    std::int64_t BeforeIntervals = 0;
    std::int64_t DuringEvents = 0;
    std::int64_t DuringIntervals = 0;
    bool operator==(const RateEpisode&) const = default;
};

// The episodes told in detail; later ones are only counted.
constexpr std::size_t kRateEpisodesKept = 4;

// Events per interval of run time. Only neighbouring intervals are compared;
// a stretch of a whole interval without an event, a step back in time, or many
// events without a GPS time where an interval ends (they cannot be told to lie on
// either side) start the comparison afresh, as none of them is a change of rate.
struct RateWatch {
    // Before the first event no interval has begun: the first event begins one.
    static constexpr std::int64_t kNoInterval = -(std::int64_t{1} << 60);
    std::int64_t IntervalStart = kNoInterval;  // run seconds at which the current interval began
    std::int64_t EventsBefore = 0;             // events of the pass before the current interval
    std::int64_t LastEventsTotal = 0;          // events of the pass up to the one noted last
    std::int64_t Current = 0;                  // events in the interval closed last
    std::int64_t Previous = -1;  // events in the interval before; -1 when there is none
    std::int64_t CurrentFirstLine = 0;
    FixedText<6> CurrentDate;  // the GPS date and time of the current interval's first event
    FixedText<10> CurrentTime;
    // Steps far beyond chance; the first one in detail.
    std::int64_t Steps = 0;
    std::int64_t StepLine = 0;  // first line of the interval after the first step
    std::int64_t StepFrom = 0;  // events in the interval before it
    std::int64_t StepTo = 0;    // events in the interval after it
    FixedText<6> StepDate;
    FixedText<10> StepTime;
    // The intervals outside the episodes since the last one ended (held while one
    // lasts, as the rate it must come back to); the episodes, the first
    // kRateEpisodesKept of them in detail.
    std::int64_t SteadyEvents = 0;
    std::int64_t SteadyIntervals = 0;
    bool InEpisode = false;
    std::int64_t Episodes = 0;
    std::array<RateEpisode, kRateEpisodesKept> EpisodeList{};
    bool operator==(const RateWatch&) const = default;
};

// Rising edges that follow an earlier rising edge of the same channel within one
// event; indexed by channel 1 to 4 like the trigger counters.
struct AfterPulseWatch {
    std::array<std::int64_t, 5> Repeats{};  // every rising edge after a channel's first
    std::array<std::int64_t, 5> Events{};   // events with one 30-300 ns after the one before
    std::array<std::int64_t, 5> LastEventClock{-1, -1, -1, -1, -1};  // of the event counted last
    std::int64_t FirstLine = 0;
    bool operator==(const AfterPulseWatch&) const = default;
};

// The board's setup as the header lines set it, and whether it changed mid-run.
struct SetupWatch {
    bool SetupRead = false;        // a setup key has set something
    QualityCount Changed;          // lines after the first data line that changed the setup
    std::int64_t EnabledLine = 0;  // the line that last set which channels are enabled
    std::int32_t LongestGate = 0;  // ns, of the gates that the log set
    std::int64_t LongestGateLine = 0;
    bool operator==(const SetupWatch&) const = default;
};

}  // namespace velk
