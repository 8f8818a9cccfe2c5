#include "QualityChecks.h"

#include "DataLineColumns.h"
#include "DataLineFields.h"

namespace velk::detail {

namespace {

// How far from midnight, and how far from a whole day, a misread date may lie.
constexpr std::int64_t kMidnightReach = 600;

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

}  // namespace

std::int64_t CheckUnusualEventTime(QualityCounters& quality, const EventTime& event) {
    // Without a GPS fix the time fields are not GPS time and tell nothing.
    if (!event.gpsValid)
        return 0;
    PreviousEventTime& previous = quality.Previous;
    if (!previous.Seen) {
        previous = PreviousEventTime{true, event.ppsCount, event.second, false,
                                     event.second * kNsPerSecond + event.nanoSeconds};
        quality.Clock.FirstLine = event.line;
        return 0;
    }
    const std::int64_t shift = DayShift(event.second, previous.Second);
    if (shift != 0)
        quality.DateRollover.add(event.line);
    return CompareEventTime(quality, event, event.second + shift, shift);
}

void NoteTimeFaults(QualityCounters& quality, std::int64_t line, std::int64_t rawStepNs,
                    std::int64_t fixedStepNs) {
    if (rawStepNs < -kBackStepNs)
        quality.TimeBackwards.add(line);
    if (fixedStepNs < -kBackStepNs)
        quality.BackwardsAfterFix += 1;
    if (fixedStepNs > kGapNs)
        quality.DataGap.add(line);
}

}  // namespace velk::detail

namespace velk {

namespace {

// Whether the GPS status field holds a letter with the blanks the board writes
// either side of it; a line cut before it, or whose columns moved, does not.
bool GpsStatusFieldWhole(std::string_view text) {
    constexpr std::size_t at = dataline::kGpsStatus.offset();
    if (text.size() <= at + 1 || text[at - 1] != ' ' || text[at + 1] != ' ')
        return false;
    const char c = text[at];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void NoteGpsFault(QualityCounters& quality, std::string_view text, char gpsStatus, int timingStatus,
                  std::int64_t line) {
    if (!GpsStatusFieldWhole(text)) {
        quality.CutLine.add(line);
        return;
    }
    if (gpsStatus != 'A')
        quality.GpsUnlocked.add(line);
    if (timingStatus != 0)
        quality.TimingStatus.add(line);
    quality.TimingStatusTwo += timingStatus == 2 ? 1 : 0;
}

void NoteLongLine(QualityCounters& quality, std::int64_t line) {
    quality.LongLine.add(line);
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
