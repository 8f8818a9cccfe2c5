#include "RebuiltTimes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "BoardClock.h"

namespace velk {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kCounterMask = 0xFFFFFFFF;
constexpr double kCounterWrap = 4294967296.0;
// How far from whole seconds a 1PPS count step may be and still count as seconds:
// the measured clock is good to a few parts per million.
constexpr double kWholeSecondReach = 0.1;
constexpr double kWholeSecondDrift = 1e-5;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Nanoseconds of `ticks` clock ticks, exact to the ns, for any count of ticks.
std::int64_t LongTicksToNs(std::int64_t ticks, std::int64_t clockHz) {
    return ticks / clockHz * kNsPerSecond + ticks % clockHz * kNsPerSecond / clockHz;
}

// An event's time in the events file: ns from the run's first second.
std::int64_t RunNs(const EventRecord& event) {
    return event.Seconds * kNsPerSecond + event.NanoSeconds;
}

// Whole seconds and ns within the second, from ns since the run's first second.
void SetRunTime(AnalysisState& state, std::int64_t runNs) {
    EventRecord& event = state.CurrentEvent;
    event.Seconds = state.BeginSeconds + FloorDiv(runNs, kNsPerSecond);
    event.NanoSeconds = runNs - FloorDiv(runNs, kNsPerSecond) * kNsPerSecond;
}

// The current event's run time by the board's counter, counted on from the last
// event with a fix (or the run's first event) through the events since without one.
// A silence longer than one counter period cannot be seen.
std::int64_t CounterRunNs(AnalysisState& state) {
    RebuiltTime& rebuilt = state.Quality.Rebuilt;
    const EventRecord& previous = state.LastEvent;
    if (previous.GPSStatus.view() == "A") {
        rebuilt.CounterAnchorNs = RunNs(previous);
        rebuilt.CounterTicks = 0;
    }
    rebuilt.CounterTicks += (state.CurrentEvent.EventClock - previous.EventClock) & kCounterMask;
    return rebuilt.CounterAnchorNs +
           LongTicksToNs(rebuilt.CounterTicks, TimingClockHz(state.ClockHz));
}

void TimeFromCounter(AnalysisState& state) {
    if (state.AwaitingFirstEvent) {
        // The run's first event is its time 0.
        state.Quality.Rebuilt.StartedWithoutFix = true;
        state.Quality.Rebuilt.JoinPending = true;
        state.Quality.Rebuilt.CounterAnchorNs = 0;
        state.Quality.Rebuilt.CounterTicks = 0;
        state.CurrentEvent.NanoSeconds = 0;
        return;
    }
    SetRunTime(state, CounterRunNs(state));
}

// The GPS second of the 1PPS pulse that latched `ppsCount`, counted from the last
// GPS-valid event's; the time string's second (`stringSecond`) chooses how often the
// 32-bit count wrapped. Nothing where the count's step is no whole number of seconds
// (a clock not yet known, a damaged count).
std::optional<std::int64_t> SecondOfPps(const RebuiltTime& rebuilt, std::int64_t ppsCount,
                                        std::int64_t stringSecond, double clockHz) {
    const double ppsStep = static_cast<double>((ppsCount - rebuilt.PpsCount) & kCounterMask);
    const double stringStep = static_cast<double>(stringSecond - rebuilt.PpsSecond);
    const double wraps =
        std::max(0.0, std::nearbyint((stringStep * clockHz - ppsStep) / kCounterWrap));
    const double seconds = (ppsStep + wraps * kCounterWrap) / clockHz;
    const double whole = std::nearbyint(seconds);
    if (!(std::fabs(seconds - whole) <= kWholeSecondReach + kWholeSecondDrift * whole))
        return std::nullopt;
    return rebuilt.PpsSecond + static_cast<std::int64_t>(whole);
}

// Whether the 1PPS count's second `counted` may stand against `stringPps`, the second
// the time string gives the pulse: where they agree, or where the string lags the
// count by the one second it does for a moment after a pulse, before the receiver's
// time string for it came (`sincePulseNs` from the count's pulse to the event).
bool CountMayStand(std::int64_t counted, std::int64_t stringPps, std::int64_t sincePulseNs) {
    constexpr std::int64_t kStringLagNs = kNsPerSecond / 2;
    return counted == stringPps || (counted == stringPps + 1 && sincePulseNs < kStringLagNs);
}

// The GPS second of the event's 1PPS pulse: by the 1PPS count where it tells, else
// the time string's. NanoSeconds of a second or more say that the 1PPS count is that
// many seconds older than the time string. The time string's step between two
// events chooses how often the count wrapped; the count then checks the string.
std::int64_t PpsSecondOf(const QualityCounters& quality, const EventTime& time,
                         std::int64_t missed) {
    const RebuiltTime& rebuilt = quality.Rebuilt;
    // The checks left the time string's second there, a misread day set right.
    const std::int64_t stringPps = quality.Previous.Second - missed;
    if (!rebuilt.PpsSeen)
        return stringPps;
    const std::optional<std::int64_t> second = SecondOfPps(
        rebuilt, time.ppsCount, stringPps, detail::TimelineClockHz(quality, time.clockHz));
    // Where the count tells nothing, or more than a lagging string explains (a jump
    // of the counter), the event stays as the log gives it, and the count is counted
    // on from it.
    const std::int64_t sincePulseNs = time.nanoSeconds - missed * kNsPerSecond;
    if (!second || !CountMayStand(*second, stringPps, sincePulseNs))
        return stringPps;
    return *second;
}

void TimeFromPpsCount(AnalysisState& state, const EventTime& time) {
    EventRecord& event = state.CurrentEvent;
    QualityCounters& quality = state.Quality;
    const std::int64_t missed = event.NanoSeconds / kNsPerSecond;
    const std::int64_t ppsSecond = PpsSecondOf(quality, time, missed);
    quality.Rebuilt.PpsSeen = true;
    quality.Rebuilt.PpsCount = time.ppsCount;
    quality.Rebuilt.PpsSecond = ppsSecond;
    // Where the time stays what the log says (NanoSeconds of a second or more that a
    // clock other than 25 MHz gives), the event stays as it is read.
    if (ppsSecond == time.second)
        return;
    quality.TimesFixed += 1;
    quality.MissedPpsFixed += missed > 0 ? 1 : 0;
    event.Seconds = ppsSecond + missed;
    event.NanoSeconds -= missed * kNsPerSecond;
}

// The first event with a fix in a run that began without one: the run's start is
// placed on UTC so that this event lies where the counter puts it, to the ns. The
// receiver's time jumps at the lock by a fraction of a second; the counter does not.
void JoinRunTimeline(AnalysisState& state) {
    const std::int64_t counterNs = CounterRunNs(state);
    const EventRecord& event = state.CurrentEvent;
    const std::int64_t startNs = event.Seconds * kNsPerSecond + event.NanoSeconds - counterNs;
    state.BeginSeconds = FloorDiv(startNs, kNsPerSecond);
    state.Quality.Rebuilt.BeginNs = startNs - state.BeginSeconds * kNsPerSecond;
    state.Quality.Rebuilt.JoinPending = false;
}

// A GPS time of a run that locked late, moved onto the run's time line.
void ShiftOntoRunTimeline(AnalysisState& state) {
    EventRecord& event = state.CurrentEvent;
    event.NanoSeconds -= state.Quality.Rebuilt.BeginNs;
    if (event.NanoSeconds < 0) {
        event.NanoSeconds += kNsPerSecond;
        event.Seconds -= 1;
    }
}

void NoteBackStepAfterFix(AnalysisState& state) {
    const EventRecord& event = state.CurrentEvent;
    const std::int64_t runNs =
        (event.Seconds - state.BeginSeconds) * kNsPerSecond + event.NanoSeconds;
    if (runNs < RunNs(state.LastEvent) - kNsPerSecond / 2)
        state.Quality.BackwardsAfterFix += 1;
}

}  // namespace

void RebuildEventTime(AnalysisState& state, const EventTime& time) {
    if (!time.gpsValid) {
        TimeFromCounter(state);
        return;
    }
    if (state.Corrections.FixTime)
        TimeFromPpsCount(state, time);
    if (state.AwaitingFirstEvent)
        return;
    if (state.Quality.Rebuilt.JoinPending)
        JoinRunTimeline(state);
    if (state.Quality.Rebuilt.StartedWithoutFix)
        ShiftOntoRunTimeline(state);
    if (state.Corrections.FixTime)
        NoteBackStepAfterFix(state);
}

}  // namespace velk
