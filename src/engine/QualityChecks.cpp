#include "QualityChecks.h"

#include "DataLineFields.h"

namespace velk {

namespace {

constexpr std::int64_t kDay = 86400;
// How far from midnight, and how far from a whole day, a misread date may lie.
constexpr std::int64_t kMidnightReach = 600;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kBackStepNs = kNsPerSecond / 2;
constexpr std::int64_t kGapNs = 600 * kNsPerSecond;
constexpr std::int64_t kCounterMask = 0xFFFFFFFF;

bool NearMidnight(std::int64_t second) {
    const std::int64_t ofDay = ((second % kDay) + kDay) % kDay;
    return ofDay < kMidnightReach || ofDay >= kDay - kMidnightReach;
}

std::int64_t Distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

// The seconds that set right a date read across midnight: the date rolled over
// before the time did (a day late) or the time before the date (a day early).
std::int64_t DayShift(std::int64_t second, std::int64_t previousSecond) {
    if (!NearMidnight(second))
        return 0;
    const std::int64_t step = second - previousSecond;
    if (Distance(step, kDay) <= kMidnightReach)
        return -kDay;
    if (Distance(step, -kDay) <= kMidnightReach)
        return kDay;
    return 0;
}

// Two events whose 1PPS counts lie one second apart measure the board's clock.
void MeasureClock(QualityCounters& quality, const EventTime& event, std::int64_t fixedSecond) {
    const PreviousEventTime& previous = quality.Previous;
    const std::int64_t previousFixed = previous.Second + (previous.Stale ? 1 : 0);
    if (fixedSecond - previousFixed != 1 || event.ppsCount == previous.PPSCount)
        return;
    const std::int64_t ticks = (event.ppsCount - previous.PPSCount) & kCounterMask;
    quality.Clock.add(ticks);
    if (!ClockInTolerance(static_cast<double>(ticks)))
        quality.ClockFrequency.add(event.line);
}

}  // namespace

std::int64_t CheckEventTime(QualityCounters& quality, const EventTime& event) {
    if (event.nanoSeconds >= kNsPerSecond)
        quality.MissedPps.add(event.line);
    // Without a GPS fix the time fields are not GPS time and tell nothing.
    if (!event.gpsValid)
        return 0;
    PreviousEventTime& previous = quality.Previous;
    std::int64_t shift = 0;
    if (previous.Seen && Distance(event.second, previous.Second) > kDay / 2) {
        shift = DayShift(event.second, previous.Second);
        if (shift != 0)
            quality.DateRollover.add(event.line);
    }
    const std::int64_t second = event.second + shift;
    // The 1PPS count moved on (or went on from a time string that lagged) while the
    // time string still shows the second before.
    const bool stale = previous.Seen && second == previous.Second &&
                       (event.ppsCount != previous.PPSCount || previous.Stale);
    const std::int64_t timeNs = second * kNsPerSecond + event.nanoSeconds;
    const std::int64_t fixedNs = timeNs + (stale ? kNsPerSecond : 0);
    if (previous.Seen) {
        if (timeNs < previous.TimeNs - kBackStepNs)
            quality.TimeBackwards.add(event.line);
        if (fixedNs < previous.FixedTimeNs - kBackStepNs)
            quality.BackwardsAfterFix += 1;
        if (fixedNs - previous.FixedTimeNs > kGapNs)
            quality.DataGap.add(event.line);
        MeasureClock(quality, event, second + (stale ? 1 : 0));
    }
    previous = PreviousEventTime{true, event.ppsCount, second, stale, timeNs, fixedNs};
    return shift + (stale ? 1 : 0);
}

bool IsSplicedDataLine(std::string_view line) {
    for (std::size_t skip = 1; skip <= 3; ++skip) {
        if (line.size() < detail::kDataLayoutLength + skip)
            return false;
        const char* text = line.data() + skip;
        std::int64_t clock = 0;
        if (detail::HasDataBlanks(text) && detail::ReadHex8(text, clock))
            return true;
    }
    return false;
}

}  // namespace velk
