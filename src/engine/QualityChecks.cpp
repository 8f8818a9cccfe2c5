#include "QualityChecks.h"

#include <cmath>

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

// The seconds that a date read across midnight is off: the date rolled over
// before the time did (a day late) or the time before the date (a day early). A
// step of about a day that the 1PPS count also made is a real gap, not a misread.
std::int64_t DayShift(const EventTime& event, const PreviousEventTime& previous, double clockHz) {
    if (!NearMidnight(event.second))
        return 0;
    const std::int64_t step = event.second - previous.Second;
    std::int64_t shift = 0;
    if (Distance(step, kDay) <= kMidnightReach)
        shift = -kDay;
    else if (Distance(step, -kDay) <= kMidnightReach)
        shift = kDay;
    const std::int64_t ppsStep = (event.ppsCount - previous.PPSCount) & kCounterMask;
    if (shift != 0 && !PpsCountMoved(ppsStep, step + shift, clockHz))
        return 0;
    return shift;
}

}  // namespace

double TimelineClockHz(const QualityCounters& quality, std::int64_t assumedHz) {
    constexpr std::int64_t kSecondsNeeded = 60;
    // A 1PPS count that never moved measures no clock.
    constexpr double kLeastClockHz = 1e6;
    // Near the assumed clock, the assumed one is the better: a glitch's second that
    // its next pair has not yet made up puts a short measure off by percents.
    constexpr double kClearlyOther = 0.05;
    const double assumed = static_cast<double>(assumedHz);
    const double measured = quality.Clock.frequency();
    const bool other = std::fabs(measured - assumed) > kClearlyOther * assumed;
    return quality.Clock.Seconds >= kSecondsNeeded && measured >= kLeastClockHz && other ? measured
                                                                                         : assumed;
}

void MeasureClock(ClockMeasure& clock, std::int64_t ticks, std::int64_t seconds,
                  std::int64_t assumedHz) {
    if (static_cast<std::uint64_t>(seconds) > static_cast<std::uint64_t>(kClockPairSeconds))
        return;
    // A lagging time string or a missed 1PPS moves a second between two pairs.
    constexpr double kGlitchSeconds = 1.5;
    const double t = static_cast<double>(ticks);
    const double s = static_cast<double>(seconds);
    const auto near = [&](double hz) {
        return hz > 0 && std::fabs(t - s * hz) <= kGlitchSeconds * hz;
    };
    const bool agrees =
        near(static_cast<double>(assumedHz)) || near(clock.LastPairHz) || near(clock.frequency());
    if (seconds != 0)
        clock.LastPairHz = t / s;
    if (!agrees)
        return;
    clock.Ticks += ticks;
    clock.Seconds += seconds;
}

bool PpsCountMoved(std::int64_t ppsStep, std::int64_t seconds, double clockHz) {
    constexpr double kWrap = 4294967296.0;
    double off =
        std::fmod(static_cast<double>(ppsStep) - static_cast<double>(seconds) * clockHz, kWrap);
    if (off >= kWrap / 2)
        off -= kWrap;
    else if (off < -kWrap / 2)
        off += kWrap;
    // A second either way: a time string that lagged its 1PPS count.
    return std::fabs(off) <= 1.5 * clockHz;
}

std::int64_t CheckUnusualEventTime(QualityCounters& quality, const EventTime& event) {
    // Without a GPS fix the time fields are not GPS time and tell nothing.
    if (!event.gpsValid)
        return 0;
    PreviousEventTime& previous = quality.Previous;
    if (!previous.Seen) {
        previous = PreviousEventTime{true,
                                     event.ppsCount,
                                     event.second,
                                     false,
                                     event.second * kNsPerSecond + event.nanoSeconds,
                                     event.line};
        quality.Clock.FirstLine = event.line;
        return 0;
    }
    const std::int64_t shift = DayShift(event, previous, TimelineClockHz(quality, event.clockHz));
    if (shift != 0)
        quality.DateRollover.add(event.line);
    return CompareEventTime(quality, event, event.second + shift, shift);
}

void NoteMissedPps(QualityCounters& quality, const EventTime& event) {
    // Without a fix the 1PPS count does not move, so its distance says nothing.
    if (event.gpsValid)
        quality.MissedPps.add(event.line);
}

void NoteTimeFaults(QualityCounters& quality, std::int64_t line, std::int64_t rawStepNs,
                    std::int64_t fixedStepNs) {
    if (rawStepNs < -kBackStepNs)
        quality.TimeBackwards.add(line);
    // Data lines without a fix in between show that the board went on sending.
    if (fixedStepNs > kGapNs && quality.LastLineWithoutFix < quality.Previous.Line)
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
    quality.LastLineWithoutFix = line;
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

bool LooksLikeUtf16(std::string_view line) {
    if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF"))
        return true;
    // Without a mark: zero bytes at every other place of an ASCII line.
    constexpr std::size_t kShortest = 8;
    if (line.size() < kShortest)
        return false;
    std::size_t zeros[2] = {0, 0};
    for (std::size_t i = 0; i < line.size(); ++i)
        zeros[i % 2] += line[i] == '\0';
    const std::size_t half = line.size() / 2;
    return zeros[0] >= half || zeros[1] >= half;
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
