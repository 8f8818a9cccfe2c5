#pragma once

// The checks behind the findings about the detector and its setup: the event
// rate, after-pulses and changes of the setup mid-run. Internal to the engine:
// the stepper and the header parser call them.

#include <array>
#include <cstdint>
#include <string_view>

#include "AnalysisState.h"
#include "QualityChecks.h"

namespace velk {

namespace detail {
VELK_COLD void CloseRateInterval(RateWatch& rate, std::int64_t second, std::int64_t line,
                                 const EventRecord& event, std::int64_t eventsBefore);
}  // namespace detail

// Notes a newly opened event, at `second` of run time, for the rate intervals;
// `eventsTotal` counts every event so far, this one included. Events without a
// GPS fix count in the interval they fall in, as the rate is the detector's.
// Inline, as it runs for every event: one compare unless an interval ends.
inline void NoteEventRate(RateWatch& rate, std::int64_t second, std::int64_t line,
                          const EventRecord& event, std::int64_t eventsTotal) {
    if (static_cast<std::uint64_t>(second - rate.IntervalStart) >=
        static_cast<std::uint64_t>(kRateIntervalSeconds)) [[unlikely]]
        detail::CloseRateInterval(rate, second, line, event, eventsTotal - 1);
    rate.LastEventsTotal = eventsTotal;
}

// A rising edge of channel `n` at TMC time `later` in an event where the channel
// already rose at `earlier`.
VELK_COLD void NoteRepeatedRising(AnalysisState& state, int n, std::int32_t earlier,
                                  std::int32_t later);

// The settings that a setup key or a register write can change.
struct SetupKeys {
    std::array<bool, 4> enabled{};
    std::int32_t coincidence = 0;
    bool veto = false;
    std::int32_t preTrig = 0;
    std::int32_t gate = 0;
    bool operator==(const SetupKeys&) const = default;
};

SetupKeys SetupKeysOf(const DaqSetup& setup);

// After a header line was parsed, with the setup as it was before it: notes what
// the line set and whether it changed the setup after the data began.
void WatchSetupLine(AnalysisState& state, const SetupKeys& before, std::string_view line);

// True for a command that writes one of the board's registers ("WC 0 2F") or an
// older board's reply to one ("@0002=0096"), with or without prompts before it.
bool IsRegisterWrite(std::string_view line);

}  // namespace velk
