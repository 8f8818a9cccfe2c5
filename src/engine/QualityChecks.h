#pragma once

// The data-quality checks that the stepper makes beyond its counters. Internal to
// the engine: the stepper calls them, the counters they fill are in AnalysisState.

#include <cstdint>
#include <string_view>

#include "QualityCounters.h"

// For what runs only on faulty lines: kept out of the stepper's loop, it costs the
// loop nothing on a clean log.
#if defined(__GNUC__) || defined(__clang__)
#define VELK_COLD [[gnu::cold, gnu::noinline]]
#else
#define VELK_COLD
#endif

namespace velk {

// An event as the time checks see it.
struct EventTime {
    std::int64_t second = 0;  // whole seconds of its date and time (DateTimeToSeconds)
    std::int64_t ppsCount = 0;
    std::int64_t nanoSeconds = 0;
    bool gpsValid = false;                   // GPS status "A": its time is GPS time
    std::int64_t line = 0;                   // record number of its first line
    std::int64_t clockHz = kNominalClockHz;  // the clock the pass assumes
};

namespace detail {
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kBackStepNs = kNsPerSecond / 2;
constexpr std::int64_t kGapNs = 600 * kNsPerSecond;
constexpr std::int64_t kCounterMask = 0xFFFFFFFF;
constexpr std::int64_t kClockPairSeconds = 60;

VELK_COLD std::int64_t CheckUnusualEventTime(QualityCounters& quality, const EventTime& event);
VELK_COLD void NoteMissedPps(QualityCounters& quality, const EventTime& event);
// Adds a pair of events `seconds` apart whose 1PPS counts stepped by `ticks` to the
// clock's sums, unless the step is a jump of the counter (ClockMeasure).
void MeasureClock(ClockMeasure& clock, std::int64_t ticks, std::int64_t seconds,
                  std::int64_t assumedHz);

// The clock that event times are rebuilt by: the one measured from the 1PPS counts
// once enough seconds are measured, else the one the pass assumes.
double TimelineClockHz(const QualityCounters& quality, std::int64_t assumedHz);
// Whether a 32-bit 1PPS count step of `ppsStep` ticks is `seconds` seconds, within a
// second, at `clockHz`; the count's wraps are not seen.
bool PpsCountMoved(std::int64_t ppsStep, std::int64_t seconds, double clockHz);
VELK_COLD void NoteTimeFaults(QualityCounters& quality, std::int64_t line, std::int64_t rawStepNs,
                              std::int64_t fixedStepNs);

// Compares an event, its date read as `second`, with the event before it. What is
// as good as random from one event to the next is worked out without branches.
inline std::int64_t CompareEventTime(QualityCounters& quality, const EventTime& event,
                                     std::int64_t second, std::int64_t shift) {
    PreviousEventTime& previous = quality.Previous;
    // The 1PPS count moved on (or went on from a time string that lagged) while the
    // time string still shows the second before.
    const bool stale =
        (second == previous.Second) & ((event.ppsCount != previous.PPSCount) | previous.Stale);
    const std::int64_t timeNs = second * kNsPerSecond + event.nanoSeconds;
    const std::int64_t rawStepNs = timeNs - previous.TimeNs;
    const std::int64_t fixedStepNs =
        rawStepNs + (std::int64_t{stale} - std::int64_t{previous.Stale}) * kNsPerSecond;
    // A step back before or after the fix, or a gap, in two tests.
    const bool outside = static_cast<std::uint64_t>(fixedStepNs + kBackStepNs) >
                         static_cast<std::uint64_t>(kGapNs + kBackStepNs);
    if ((rawStepNs < -kBackStepNs) | outside) [[unlikely]]
        NoteTimeFaults(quality, event.line, rawStepNs, fixedStepNs);
    const std::int64_t secondStep =
        second - previous.Second + std::int64_t{stale} - std::int64_t{previous.Stale};
    const std::int64_t ticks = (event.ppsCount - previous.PPSCount) & kCounterMask;
    if ((secondStep | ticks) != 0)
        MeasureClock(quality.Clock, ticks, secondStep, event.clockHz);
    previous.PPSCount = event.ppsCount;
    previous.Second = second;
    previous.Stale = stale;
    previous.TimeNs = timeNs;
    previous.Line = event.line;
    return shift + (stale ? 1 : 0);
}
}  // namespace detail

// Checks a newly opened event's time against the event before it and counts what
// is wrong. Returns the seconds to add to the event's time to set it right (a day
// for a date read across midnight, one second for a time string that lagged its
// 1PPS count); 0 when nothing is to be set right or the log cannot tell. That is what
// the time string alone tells: the time fix itself goes by the 1PPS count
// (RebuiltTimes.h). Inline, as it runs for every event.
inline std::int64_t CheckEventTime(QualityCounters& quality, const EventTime& event) {
    using namespace detail;
    if (event.nanoSeconds >= kNsPerSecond) [[unlikely]]
        NoteMissedPps(quality, event);
    const PreviousEventTime& previous = quality.Previous;
    const std::int64_t step = event.second - previous.Second;
    // One test for all that is rare: no GPS fix, the first event, a step of half a
    // day or more.
    const bool farStep =
        static_cast<std::uint64_t>(step + kDay / 2) > static_cast<std::uint64_t>(kDay);
    if (!event.gpsValid | !previous.Seen | farStep) [[unlikely]]
        return CheckUnusualEventTime(quality, event);
    return CompareEventTime(quality, event, event.second, 0);
}

// Counts a data line whose GPS status is not "A" or whose timing status is not 0.
// A line whose GPS status field is not a letter between blanks was cut short or
// broken: it counts as a cut line only, as its GPS fields tell nothing.
VELK_COLD void NoteGpsFault(QualityCounters& quality, std::string_view text, char gpsStatus,
                            int timingStatus, std::int64_t line);

VELK_COLD void NoteLongLine(QualityCounters& quality, std::int64_t line);
// True for one of a log's first lines in UTF-16, as a text editor's "Unicode" save
// writes it: a byte order mark FF FE or FE FF, or characters each followed or led
// by a zero byte. The first kUtf16ProbeLines lines are looked at, as a log's first
// lines may be empty or short.
inline constexpr std::int64_t kUtf16ProbeLines = 8;
VELK_COLD bool LooksLikeUtf16(std::string_view line);

// True when the line would be a data line without its first one to three
// characters: a prompt or keys typed while the board printed.
bool IsSplicedDataLine(std::string_view line);

}  // namespace velk
