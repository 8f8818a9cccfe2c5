#pragma once

// The data-quality checks that the stepper makes beyond its counters. Internal to
// the engine: the stepper calls them, the counters they fill are in AnalysisState.

#include <cstdint>
#include <string_view>

#include "QualityCounters.h"

namespace velk {

// An event as the time checks see it.
struct EventTime {
    std::int64_t second = 0;  // whole seconds of its date and time (DateTimeToSeconds)
    std::int64_t ppsCount = 0;
    std::int64_t nanoSeconds = 0;
    bool gpsValid = false;  // GPS status "A": its time is GPS time
    std::int64_t line = 0;  // record number of its first line
};

// Checks a newly opened event's time against the event before it and counts what
// is wrong. Returns the seconds to add to the event's time to set it right (a day
// for a date read across midnight, one second for a time string that lagged its
// 1PPS count); 0 when nothing is to be set right or the log cannot tell.
std::int64_t CheckEventTime(QualityCounters& quality, const EventTime& event);

// True when the line would be a data line without its first one to three
// characters: a prompt or keys typed while the board printed.
bool IsSplicedDataLine(std::string_view line);

}  // namespace velk
