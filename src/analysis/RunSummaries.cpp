#include "RunSummaries.h"

#include <algorithm>
#include <bit>

#include "engine/BoardClock.h"
#include "engine/BoardRecord.h"

namespace velk {

namespace {

Histogram LifetimeBins(std::int32_t minLifetime, std::int32_t maxLifetime) {
    // Candidates are whole ns from min to max: bin i holds min + i.
    const std::int64_t values =
        std::max<std::int64_t>(1, std::int64_t{maxLifetime} - std::int64_t{minLifetime} + 1);
    const std::int64_t bins = std::min(values, RunSummaries::kMaxLifetimeBins);
    return Histogram(minLifetime, static_cast<double>(minLifetime) + static_cast<double>(values),
                     static_cast<std::size_t>(bins));
}

// Both edges seen, the rising one first: only then is ChTOT a width.
bool WidthMeasured(const EventRecord& event, int channel) {
    return event.ChRisingSeen[channel] && event.ChFallingSeen[channel] &&
           event.ChRisingTime[channel] < event.ChFallingTime[channel];
}

Histogram TotBins() {
    return Histogram(0, RunSummaries::kTotCountNs * RunSummaries::kTotBins, RunSummaries::kTotBins);
}

std::int64_t MinuteOf(std::int64_t second) {
    return second >= 0 ? second / 60 : -((-second + 59) / 60);
}

// A week of minutes: the per-minute counts grow by this much at a time, so that a
// long run holds little more than it uses.
constexpr std::size_t kMinutesGrowth = 7 * 24 * 60;

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// Seconds of a run without a fix whose events are held for a later fix.
constexpr std::int64_t kSecondsHeldBeforeFix = 24 * 3600;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

void AddCounts(DataLineCounts& to, const DataLineCounts& counts) {
    for (std::size_t i = 0; i < 4; ++i) {
        to.folds[i] += counts.folds[i];
        to.triggers[i] += counts.triggers[i];
    }
}

Histogram EdgeDifferenceBins() {
    const double half = RunSummaries::kEdgeBinNs / 2;
    const auto bins =
        static_cast<std::size_t>(2 * RunSummaries::kEdgeRangeNs / RunSummaries::kEdgeBinNs + 1.5);
    return Histogram(-RunSummaries::kEdgeRangeNs - half, RunSummaries::kEdgeRangeNs + half, bins);
}

std::vector<Histogram> PairHistograms() {
    return std::vector<Histogram>(kChannelPairCount, EdgeDifferenceBins());
}

void TakeWeather(BoardRecordPoint& point, const BoardReading& reading) {
    point.hasPressure = reading.hasPressure;
    point.pressureMbar = static_cast<float>(reading.pressureMbar);
    point.hasTemperature = reading.hasTemperature;
    point.temperatureC = static_cast<float>(reading.temperatureC);
}

void TakeScalers(BoardRecordPoint& point, const BoardReading& reading, ScalerMode mode) {
    point.hasScalers = true;
    point.scalerMode = mode;
    point.counts = reading.counts;
    point.triggers = reading.triggers;
}

}  // namespace

RunSummaries::RunSummaries(std::int32_t minLifetime, std::int32_t maxLifetime)
    : min_(minLifetime),
      max_(maxLifetime),
      lifetimes_(LifetimeBins(minLifetime, maxLifetime)),
      eventLifetimes_(LifetimeBins(minLifetime, maxLifetime)),
      tot_{TotBins(), TotBins(), TotBins(), TotBins(), TotBins()},
      edgeDifferences_(PairHistograms()),
      outermost_(PairHistograms()) {}

bool RunSummaries::mergeDistributions(const RunSummaries& other) {
    if (other.min_ != min_ || other.max_ != max_)
        return false;
    lifetimes_.merge(other.lifetimes_);
    candidates_ += other.candidates_;
    eventLifetimes_.merge(other.eventLifetimes_);
    eventsWithCandidate_ += other.eventsWithCandidate_;
    longestGate_ = std::max(longestGate_, other.longestGate_);
    for (int n = 1; n <= kChannels; ++n) {
        tot_[n].merge(other.tot_[n]);
        totWithoutWidth_[n] += other.totWithoutWidth_[n];
    }
    for (std::size_t p = 0; p < edgeDifferences_.size(); ++p) {
        edgeDifferences_[p].merge(other.edgeDifferences_[p]);
        outermost_[p].merge(other.outermost_[p]);
    }
    for (std::size_t set = 0; set < risingSets_.size(); ++set)
        risingSets_[set] += other.risingSets_[set];
    repeatedRisingEvents_ += other.repeatedRisingEvents_;
    return true;
}

void RunSummaries::shrinkToFit() {
    beforeFix_ = {};
    const auto firstCounted = std::find_if(countsPerMinute_.begin(), countsPerMinute_.end(),
                                           [](const DataLineCounts& m) { return m.events() > 0; });
    firstMinute_ += firstCounted - countsPerMinute_.begin();
    countsPerMinute_.erase(countsPerMinute_.begin(), firstCounted);
    perMinute_.shrink_to_fit();
    countsPerMinute_.shrink_to_fit();
    records_.shrink_to_fit();
}

std::size_t RunSummaries::heldBytes() const {
    const auto histogramBytes = [](const Histogram& h) {
        return sizeof(Histogram) + h.counts().capacity() * sizeof(std::int64_t);
    };
    std::size_t bytes = sizeof(RunSummaries) + histogramBytes(lifetimes_) +
                        histogramBytes(eventLifetimes_) +
                        perMinute_.capacity() * sizeof(std::int64_t) +
                        countsPerMinute_.capacity() * sizeof(DataLineCounts) +
                        beforeFix_.capacity() * sizeof(DataLineCounts) +
                        records_.capacity() * sizeof(BoardRecordPoint);
    for (int n = 1; n <= kChannels; ++n)
        bytes += histogramBytes(tot_[n]);
    for (std::size_t p = 0; p < edgeDifferences_.size(); ++p)
        bytes += histogramBytes(edgeDifferences_[p]) + histogramBytes(outermost_[p]);
    return bytes;
}

void RunSummaries::add(const AnalysisState& state) {
    const EventRecord& event = state.LastEvent;
    bool first = true;
    SearchLifetimePairs(event, min_, max_, 0, [&](std::int64_t ns) {
        lifetimes_.add(static_cast<double>(ns));
        candidates_ += 1;
        if (first)
            eventLifetimes_.add(static_cast<double>(ns));
        first = false;
    });
    eventsWithCandidate_ += first ? 0 : 1;
    longestGate_ = std::max(longestGate_, state.Setup.GateWindow);

    countEvent(state);

    const std::int64_t minute = event.Seconds >= 0 ? event.Seconds / 60 : -1;
    if (minute < 0 || minute >= kMaxMinutes) {
        outsideMinutes_ += 1;
    } else {
        if (static_cast<std::size_t>(minute) >= perMinute_.size())
            perMinute_.resize(static_cast<std::size_t>(minute) + 1, 0);
        perMinute_[static_cast<std::size_t>(minute)] += 1;
    }

    for (int n = 1; n <= kChannels; ++n) {
        if (!event.ChTrig[n])
            continue;
        if (WidthMeasured(event, n))
            tot_[n].add(TmcCountNs(state.ClockHz) * event.ChTOT[n]);
        else
            totWithoutWidth_[n] += 1;
    }
    addEdgeDifferences(state);
}

void RunSummaries::addEdgeDifferences(const AnalysisState& state) {
    // The pass counts each repeated rising edge as it reads the event's lines, so
    // the count's rise since the last completed event is this event's.
    const std::int64_t repeated = state.Counters.MultipleTriggers - multipleTriggersSeen_;
    multipleTriggersSeen_ = state.Counters.MultipleTriggers;
    if (repeated > 0) {
        repeatedRisingEvents_ += 1;
        return;
    }
    const EventRecord& event = state.LastEvent;
    // The TMC counts, not the whole ns of ChRisingNs: rounding each edge down
    // would shift the mean differences by a fraction of a count.
    const double countNs = TmcCountNs(state.ClockHz);
    unsigned set = 0;
    for (int n = 1; n <= kChannels; ++n)
        set |= unsigned{event.ChTrig[n] && event.ChRisingSeen[n]} << (n - 1);
    risingSets_[set] += 1;
    const int top = set == 0 ? 0 : std::countr_zero(set) + 1;
    const int bottom = set == 0 ? 0 : 32 - std::countl_zero(set);
    for (int i = 0; i < kChannelPairCount; ++i) {
        const auto [first, second] = kChannelPairs[i];
        if ((set >> (first - 1) & 1u) == 0 || (set >> (second - 1) & 1u) == 0)
            continue;
        const std::int64_t counts =
            std::int64_t{event.ChRisingTime[second]} - std::int64_t{event.ChRisingTime[first]};
        const double ns = static_cast<double>(counts) * countNs;
        edgeDifferences_[i].add(ns);
        if (first == top && second == bottom)
            outermost_[i].add(ns);
    }
}

// The flux study's counts: by fold and channel, per minute of the run's time line
// and since the last status record.
void RunSummaries::countEvent(const AnalysisState& state) {
    const EventRecord& event = state.LastEvent;
    DataLineCounts counts;
    int fold = 0;
    for (int n = 1; n <= kChannels; ++n) {
        if (event.ChTrig[n]) {
            fold += 1;
            counts.triggers[static_cast<std::size_t>(n - 1)] = 1;
        }
    }
    if (fold == 0)
        return;
    counts.folds[static_cast<std::size_t>(fold - 1)] = 1;
    AddCounts(sinceStatus_, counts);

    const RebuiltTime& rebuilt = state.Quality.Rebuilt;
    if (rebuilt.StartedWithoutFix && rebuilt.JoinPending)
        holdBeforeFix(event, counts);
    else if (!beforeFix_.empty())
        placeBeforeFix(state);
    gpsTime_ = RunHasUtc(state);
    const std::int64_t second = gpsTime_ ? FloorDiv(UtcNsOf(state, event), kNsPerSecond)
                                         : state.BeginSeconds + event.Seconds;
    countAt(second, counts);
}

void RunSummaries::countAt(std::int64_t second, const DataLineCounts& counts) {
    if (!anyEvent_) {
        anyEvent_ = true;
        firstEventSecond_ = second;
        lastEventSecond_ = second;
        firstMinute_ = MinuteOf(second);
    }
    firstEventSecond_ = std::min(firstEventSecond_, second);
    lastEventSecond_ = std::max(lastEventSecond_, second);
    const std::int64_t minute = placeMinute(MinuteOf(second));
    if (minute < 0) {
        outsideCountMinutes_ += counts.events();
        return;
    }
    eventsInMinutes_ += counts.events();
    const std::size_t index = static_cast<std::size_t>(minute);
    if (index >= countsPerMinute_.size()) {
        if (index >= countsPerMinute_.capacity())
            countsPerMinute_.reserve(index + 1 + kMinutesGrowth);
        countsPerMinute_.resize(index + 1);
    }
    AddCounts(countsPerMinute_[index], counts);
}

void RunSummaries::holdBeforeFix(const EventRecord& event, const DataLineCounts& counts) {
    if (beforeFixGivenUp_)
        return;
    if (event.Seconds < 0 || event.Seconds >= kSecondsHeldBeforeFix) {
        beforeFix_ = {};
        beforeFixGivenUp_ = true;
        return;
    }
    const std::size_t at = static_cast<std::size_t>(event.Seconds);
    if (at >= beforeFix_.size())
        beforeFix_.resize(at + 1);
    AddCounts(beforeFix_[at], counts);
}

// The run has locked: the events held are counted again where UTC puts them, each
// second of run time at the UTC second its middle falls in.
void RunSummaries::placeBeforeFix(const AnalysisState& state) {
    const std::vector<DataLineCounts> held = std::move(beforeFix_);
    beforeFix_ = {};
    countsPerMinute_.clear();
    outsideCountMinutes_ = 0;
    eventsInMinutes_ = 0;
    anyEvent_ = false;
    firstEventSecond_ = 0;
    lastEventSecond_ = -1;
    const std::int64_t startNs = UtcNsOf(state, EventRecord{});
    for (std::size_t s = 0; s < held.size(); ++s) {
        if (held[s].events() == 0)
            continue;
        const std::int64_t middleNs =
            startNs + static_cast<std::int64_t>(s) * kNsPerSecond + kNsPerSecond / 2;
        countAt(FloorDiv(middleNs, kNsPerSecond), held[s]);
    }
}

// The index of an event's minute in the per-minute counts, which grow at the front
// for an event before the first within their span. A first few events far from the
// rest (a misread date) give way to the run: they are counted outside, and the
// minutes start again. -1 for an event left outside.
std::int64_t RunSummaries::placeMinute(std::int64_t absoluteMinute) {
    const std::int64_t minute = absoluteMinute - firstMinute_;
    if (minute >= 0 && minute < kMaxMinutes)
        return minute;
    const auto held = static_cast<std::int64_t>(countsPerMinute_.size());
    if (minute < 0 && held - minute <= kMaxMinutes) {
        // Room for as many minutes again as are held, so that a run that keeps going
        // back in time grows in few steps; shrinkToFit() gives back what stays empty.
        const std::int64_t room = std::min(std::max(-minute, held), kMaxMinutes - held);
        countsPerMinute_.insert(countsPerMinute_.begin(), static_cast<std::size_t>(room),
                                DataLineCounts{});
        firstMinute_ -= room;
        return room + minute;
    }
    if (eventsInMinutes_ >= kFewFarEvents)
        return -1;
    outsideCountMinutes_ += eventsInMinutes_;
    eventsInMinutes_ = 0;
    countsPerMinute_.clear();
    firstMinute_ = absoluteMinute;
    return 0;
}

void RunSummaries::addBoardRecord(const AnalysisState& state, const BoardReading& reading) {
    switch (reading.kind) {
        case BoardReadingKind::Status:
            addStatus(state, reading);
            break;
        case BoardReadingKind::Scalers:
            addScalers(state, reading);
            break;
        case BoardReadingKind::Pressure:
        case BoardReadingKind::Temperature:
            addReply(state, reading);
            break;
        case BoardReadingKind::ScalerMode:
            scalerModeLines_ += 1;
            scalerMode_ = reading.scalerMode;
            break;
    }
}

bool RunSummaries::keep(BoardRecordPoint point) {
    if (records_.size() >= kMaxBoardRecords) {
        recordsNotKept_ += 1;
        return false;
    }
    records_.push_back(point);
    return true;
}

void RunSummaries::stampWithLastEvent(const AnalysisState& state, BoardRecordPoint& point) const {
    point.hasTime = anyEvent_ && gpsTime_;
    point.time = state.BeginSeconds + state.LastEvent.Seconds;
    stampRunTime(state, point);
}

void RunSummaries::stampRunTime(const AnalysisState& state, BoardRecordPoint& point) const {
    point.hasRunTime = anyEvent_;
    point.runTime = state.BeginSeconds + state.LastEvent.Seconds;
}

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// A status period longer than this is no period: a record was lost or the board
// was off, and the counts cover an unknown time.
constexpr std::int64_t kLongestStatusInterval = std::int64_t{1} << 30;

const BoardRecordPoint* LastStatus(const std::vector<BoardRecordPoint>& records) {
    const auto before = std::find_if(
        records.rbegin(), records.rend(),
        [](const BoardRecordPoint& p) { return p.kind == BoardRecordPoint::Kind::Status; });
    return before == records.rend() ? nullptr : &*before;
}

}  // namespace

// Seconds since the status record before: by the GPS date and time, else by the
// receiver's time of day (a board that never had a fix still counts it), else by
// the events on either side; -1 when none tells.
std::int32_t RunSummaries::statusInterval(const BoardRecordPoint& point,
                                          const BoardReading& reading) {
    const BoardRecordPoint* before = LastStatus(records_);
    std::int64_t seconds = -1;
    if (before != nullptr && before->hasTime && point.hasTime) {
        seconds = point.time - before->time;
    } else if (before != nullptr && !point.hasTime && reading.hasTimeOfDay &&
               lastSecondOfDay_ >= 0 && reading.secondOfDay != lastSecondOfDay_) {
        seconds = (reading.secondOfDay - lastSecondOfDay_ + kSecondsPerDay) % kSecondsPerDay;
    } else if (before != nullptr && before->hasRunTime && point.hasRunTime) {
        seconds = point.runTime - before->runTime;
    }
    lastSecondOfDay_ = reading.hasTimeOfDay && !reading.hasTime ? reading.secondOfDay : -1;
    if (seconds <= 0)
        return -1;
    return static_cast<std::int32_t>(std::min(seconds, kLongestStatusInterval));
}

void RunSummaries::addStatus(const AnalysisState& state, const BoardReading& reading) {
    statusRecords_ += 1;
    BoardRecordPoint point;
    point.kind = BoardRecordPoint::Kind::Status;
    point.hasTime = reading.hasTime;
    point.time = reading.unixSeconds;
    if (reading.timedByEvents)
        stampWithLastEvent(state, point);
    stampRunTime(state, point);
    TakeWeather(point, reading);
    point.supplyMv = reading.supplyMv;
    point.line = state.RecordsRead;
    point.dataLines = sinceStatus_;
    sinceStatus_ = {};
    point.interval = statusInterval(point, reading);
    keep(point);
}

void RunSummaries::addScalers(const AnalysisState& state, const BoardReading& reading) {
    scalerRecords_ += 1;
    if (!records_.empty() && records_.back().kind == BoardRecordPoint::Kind::Status &&
        !records_.back().hasScalers) {
        TakeScalers(records_.back(), reading, scalerMode_);
        return;
    }
    BoardRecordPoint point;
    point.kind = BoardRecordPoint::Kind::Scalers;
    stampWithLastEvent(state, point);
    TakeScalers(point, reading, scalerMode_);
    point.line = state.RecordsRead;
    keep(point);
}

void RunSummaries::addReply(const AnalysisState& state, const BoardReading& reading) {
    replies_ += 1;
    BoardRecordPoint point;
    point.kind = BoardRecordPoint::Kind::Reply;
    stampWithLastEvent(state, point);
    TakeWeather(point, reading);
    point.line = state.RecordsRead;
    keep(point);
}

}  // namespace velk
