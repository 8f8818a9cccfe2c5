/*
 * Turns one run's summaries, meaning per-minute data-line counts and board records, into a flux
 * study: rate intervals, a scaler-against-data-line comparison and a barometric coefficient.
 * StudyFlux builds a ScalerSeries over the board records and a DataExtent that picks the stretch
 * of time holding the run's data. It then cuts that stretch either into fixed whole-minute
 * intervals (FixedIntervals) or into one interval per status record (StatusIntervals), and fits ln
 * rate against pressure with FitPressure. CombineFluxStudies pools the studies of runs that have
 * GPS time and fits again. FluxTable, FluxJson and FluxReportText only render a finished study.
 */
#include "FluxStudy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "ScalerSeries.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

// Marks a mean with no readings behind it; FitPressure skips any interval whose pressure is not
// finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kSecondsPerMinute = 60;
// Status records further than this from the run's events belong to another time
// (a receiver that had not yet found the date) and are left out.
constexpr std::int64_t kRecordMarginSeconds = 24 * 3600;
// The fit needs a slope and an offset, and a degree of freedom to judge it by.
constexpr std::size_t kLeastFitPoints = 3;
// Scatter about the fitted line this far beyond the counts' own: something other
// than the pressure moved the rate.
constexpr double kOtherCauseChi2PerNdf = 3;

// Division rounded toward minus infinity, where C++ `/` truncates toward zero. With step 5: value
// 7 gives 5, and value -7 gives q = -1, whose -5 exceeds -7, so the result is -10. Step must be
// positive.
std::int64_t FloorTo(std::int64_t value, std::int64_t step) {
    const std::int64_t q = value / step;
    return (q * step > value ? q - 1 : q) * step;
}

// A reading kept as float back as the board wrote it: none has more than three
// decimals, and the float's own digits beyond them are noise.
double AsWritten(float value) {
    // Rounds to three decimals after widening. A float 1013.2 widens to about 1013.2000122, which
    // becomes 1013200.0122 after multiplying, 1013200 after rounding, and 1013.2 after dividing.
    return std::round(static_cast<double>(value) * 1000) / 1000;
}

// Sums of the pressure and temperature readings that fall in an interval.
struct Readings {
    // Pressure and temperature are counted apart, since a record may carry one reading without the
    // other.
    double pressureSum = 0;
    std::int64_t pressures = 0;
    double temperatureSum = 0;
    std::int64_t temperatures = 0;
    std::int64_t statusRecords = 0;

    void add(const BoardRecordPoint& p) {
        if (p.hasPressure) {
            pressureSum += AsWritten(p.pressureMbar);
            pressures += 1;
        }
        if (p.hasTemperature) {
            temperatureSum += AsWritten(p.temperatureC);
            temperatures += 1;
        }
        // Only Status records are counted here, although readings are summed from records of any
        // kind.
        statusRecords += p.kind == BoardRecordPoint::Kind::Status ? 1 : 0;
    }
    void into(FluxInterval& interval) const {
        // With no pressure reading the mean stays NaN, and the interval is left out of the fit.
        interval.pressureMbar = pressures > 0 ? pressureSum / static_cast<double>(pressures) : kNaN;
        interval.temperatureC =
            temperatures > 0 ? temperatureSum / static_cast<double>(temperatures) : kNaN;
        interval.statusRecords = statusRecords;
    }
};

// The scaler counts of the status records in an interval, with the time they cover.
struct Scalers {
    // Seconds is the sum of the records' own intervals, so it is the time the summed counts cover.
    std::int64_t seconds = 0;
    std::int64_t triggers = 0;
    std::array<std::int64_t, 4> counts{};

    void add(const BoardRecordPoint& p, const ScalerDelta& d) {
        seconds += p.interval;
        triggers += d.triggers;
        for (std::size_t i = 0; i < 4; ++i)
            counts[i] += d.counts[i];
    }
};

// A status record whose scaler counts over a known time are known.
bool ScalersTimed(const BoardRecordPoint& p, const ScalerDelta& d) {
    // All four conditions are needed: a status record, scaler fields present, a positive interval,
    // and a delta the series could work out.
    return p.kind == BoardRecordPoint::Kind::Status && p.hasScalers && p.interval > 0 && d.known;
}

// Where a record lies on the time line of the run's events: its GPS time in a run
// with GPS time, else the time of the event before it. False when it has none.
bool RecordTime(const BoardRecordPoint& p, bool utc, std::int64_t& time) {
    // Time is written even when the answer is false, so callers must test the result before using
    // it.
    time = utc ? p.time : p.runTime;
    return utc ? p.hasTime : p.hasRunTime;
}

// Fold counts are always added. Singles come from the data lines only when the interval has no
// scalers, so fromScalers must be set before this is called, as both callers do.
void AddDataLines(FluxInterval& interval, const DataLineCounts& counts) {
    for (std::size_t i = 0; i < 4; ++i) {
        interval.eventsByFold[i] += counts.folds[i];
        if (!interval.fromScalers)
            interval.singles[i] += counts.triggers[i];
    }
}

// Events, rate and singles from what the interval holds: the scalers where there are
// any, else the data lines over `dataSeconds`.
void SetRates(FluxInterval& interval, const Scalers& scalers, double dataSeconds) {
    // With scalers, the events and singles are replaced outright by the scaler totals over the
    // scaler seconds. Without them, the events are the sum of the four folds over `dataSeconds`.
    if (interval.fromScalers) {
        interval.seconds = static_cast<double>(scalers.seconds);
        interval.events = scalers.triggers;
        for (std::size_t i = 0; i < 4; ++i)
            interval.singles[i] = scalers.counts[i];
    } else {
        interval.seconds = dataSeconds;
        interval.events = interval.eventsByFold[0] + interval.eventsByFold[1] +
                          interval.eventsByFold[2] + interval.eventsByFold[3];
    }
    // With no time covered the rates are left unset. FixedIntervals drops such intervals
    // afterwards.
    if (interval.seconds <= 0)
        return;
    const double events = static_cast<double>(interval.events);
    interval.rateHz = events / interval.seconds;
    // Poisson error: 400 events over 100 s give 4 Hz with an error of sqrt(400)/100 = 0.2 Hz.
    interval.rateErrorHz = std::sqrt(events) / interval.seconds;
    for (std::size_t i = 0; i < 4; ++i)
        interval.singlesHz[i] = static_cast<double>(interval.singles[i]) / interval.seconds;
}

// Data further than this from the rest of the run lies on another time (a misread
// date) rather than in a pause of the run.
constexpr std::int64_t kFarGapSeconds = 24 * 3600;
// A group of data apart from the rest is kept when it holds at least this share of
// the run's events and records (1/20); the largest is kept always.
constexpr std::int64_t kKeptShareDivisor = 20;

// The part of the run's time line that holds its data: the minutes with events
// and the records, grouped where more than a day lies between them, the groups
// with little data left out.
class DataExtent {
  public:
    // The order matters: collect fills marks_, keepGroups sets low_, high_ and any_ from them, and
    // bound reads all of those.
    DataExtent(const RunSummaries& summaries, bool utc) : s_(summaries), utc_(utc) {
        collect();
        keepGroups();
        bound();
    }

    bool any() const { return any_; }
    std::int64_t begin() const { return begin_; }
    std::int64_t end() const { return end_; }
    // The events' own first second and the second after their last, within the extent.
    std::int64_t eventsBegin() const { return eventsBegin_; }
    std::int64_t eventsEnd() const { return eventsEnd_; }
    // The test is inclusive and spans from the lowest to the highest kept mark. A dropped group
    // lying between two kept ones therefore still falls inside it.
    bool keeps(std::int64_t time) const { return any_ && time >= low_ && time <= high_; }
    const FarOffData& farOff() const { return far_; }

  private:
    // A minute mark's time is the minute's first second, and its weight is the events in that
    // minute. A record mark has weight 1.
    struct Mark {
        std::int64_t time = 0;
        std::int64_t weight = 0;
        bool record = false;
    };

    // False when the summaries put the last event second before the first, the case of a run
    // without events.
    bool hasEvents() const { return s_.lastEventSecond() >= s_.firstEventSecond(); }

    // Minutes with no events give no mark. A record more than a day outside the events' span is
    // counted as far off and skipped, but only when there are events; without them, every timed
    // record becomes a mark.
    void collect() {
        const std::vector<DataLineCounts>& minutes = s_.countsPerMinute();
        for (std::size_t m = 0; m < minutes.size(); ++m) {
            const std::int64_t events = minutes[m].events();
            if (events > 0)
                marks_.push_back(
                    {(s_.firstMinute() + static_cast<std::int64_t>(m)) * kSecondsPerMinute, events,
                     false});
        }
        for (const BoardRecordPoint& p : s_.boardRecords()) {
            std::int64_t time = 0;
            if (!RecordTime(p, utc_, time))
                continue;
            if (hasEvents() && (time < s_.firstEventSecond() - kRecordMarginSeconds ||
                                time > s_.lastEventSecond() + kRecordMarginSeconds)) {
                far_.records += 1;
                continue;
            }
            marks_.push_back({time, 1, true});
        }
        // The stable sort keeps marks of equal time in the order pushed, so minute marks come
        // before records at the same second.
        std::stable_sort(marks_.begin(), marks_.end(),
                         [](const Mark& a, const Mark& b) { return a.time < b.time; });
    }

    // Groups of marks no more than a day apart: where each begins in marks_, and its weight.
    struct Group {
        std::size_t from = 0;
        std::size_t to = 0;
        std::int64_t weight = 0;
    };

    // A new group starts wherever consecutive sorted marks lie more than a day apart. On equal
    // weights the strict `>` keeps the earliest group as the largest. With a total weight of 1000,
    // a group of 50 is kept (50 × 20 = 1000) and a group of 49 is dropped.
    void keepGroups() {
        std::vector<Group> groups;
        std::int64_t total = 0;
        for (std::size_t i = 0; i < marks_.size(); ++i) {
            if (i == 0 || marks_[i].time - marks_[i - 1].time > kFarGapSeconds)
                groups.push_back({i, i, 0});
            groups.back().to = i + 1;
            groups.back().weight += marks_[i].weight;
            total += marks_[i].weight;
        }
        std::size_t largest = 0;
        for (std::size_t g = 1; g < groups.size(); ++g)
            largest = groups[g].weight > groups[largest].weight ? g : largest;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const bool kept = g == largest || groups[g].weight * kKeptShareDivisor >= total;
            for (std::size_t i = groups[g].from; i < groups[g].to; ++i)
                kept ? keepMark(marks_[i]) : dropMark(marks_[i]);
        }
    }

    // A minute mark reaches to the minute's last second, so a minute at 600 covers up to 659. A
    // record covers only its own second.
    void keepMark(const Mark& m) {
        const std::int64_t last = m.time + (m.record ? 0 : kSecondsPerMinute - 1);
        low_ = any_ ? std::min(low_, m.time) : m.time;
        high_ = any_ ? std::max(high_, last) : last;
        any_ = true;
    }

    // A dropped minute adds its event count to the far-off events; a dropped record adds one to
    // the far-off records.
    void dropMark(const Mark& m) { (m.record ? far_.records : far_.events) += m.weight; }

    // The intervals begin where the kept events or the first kept record's
    // interval begins, and end after the last of either.
    void bound() {
        // Events that lie outside the counted minutes are far off in every case, even when nothing
        // is kept.
        far_.events += s_.eventsOutsideCountMinutes();
        if (!any_)
            return;
        // The clamp needs low_ <= high_, which any_ guarantees. The events' end is exclusive, one
        // past the last event second.
        eventsBegin_ = std::clamp(s_.firstEventSecond(), low_, high_);
        eventsEnd_ = std::clamp(s_.lastEventSecond(), low_, high_) + 1;
        // Without events, begin starts at high_ and end at low_, reversed, so that the record loop
        // below narrows them onto the records alone.
        begin_ = hasEvents() ? eventsBegin_ : high_;
        end_ = hasEvents() ? eventsEnd_ : low_;
        for (const BoardRecordPoint& p : s_.boardRecords()) {
            std::int64_t time = 0;
            if (!RecordTime(p, utc_, time) || !keeps(time))
                continue;
            // A kept record reaches back by its own interval, a negative one counting as zero. A
            // record at 1000 covering 300 s pulls begin to at most 700 and end to at least 1001.
            begin_ = std::min(begin_, time - std::max<std::int32_t>(p.interval, 0));
            end_ = std::max(end_, time + 1);
        }
        // Zeroed so that the overlap worked out in FixedIntervals::one is never positive, and
        // data-line seconds are 0 for a run without events.
        if (!hasEvents()) {
            eventsBegin_ = 0;
            eventsEnd_ = 0;
        }
    }

    const RunSummaries& s_;
    bool utc_;
    std::vector<Mark> marks_;
    bool any_ = false;
    std::int64_t low_ = 0;
    std::int64_t high_ = 0;
    std::int64_t begin_ = 0;
    std::int64_t end_ = 0;
    std::int64_t eventsBegin_ = 0;
    std::int64_t eventsEnd_ = 0;
    FarOffData far_;
};

// The run's events and status records on one time line, cut into intervals of a
// whole number of minutes that start on the clock's multiples of their length. A
// record's scaler counts go to the interval that holds the middle of their time.
class FixedIntervals {
  public:
    // Keeps references only, so the summaries, the series and the extent must outlive the object.
    // StudyFlux uses it as a temporary.
    FixedIntervals(const RunSummaries& summaries, const ScalerSeries& series,
                   const DataExtent& extent, std::int64_t length, bool utc)
        : s_(summaries), series_(series), extent_(extent), length_(length), utc_(utc) {}

    // Nothing kept means no intervals at all.
    std::vector<FluxInterval> make(std::int64_t origin) const {
        if (!extent_.any())
            return {};
        // The first interval starts on a multiple of the length. With begin 1000, end 2001 and
        // length 300: first is 900 and count is (2001 - 900 + 299) / 300 = 4, giving [900,1200)
        // through [1800,2100). The count is also capped by RunSummaries::kMaxMinutes.
        const std::int64_t first = FloorTo(extent_.begin(), length_);
        const std::int64_t count =
            std::min<std::int64_t>((extent_.end() - first + length_ - 1) / length_,
                                   RunSummaries::kMaxMinutes * 60 / length_);
        std::vector<std::size_t> recordsAt = recordIndex(first, count);
        std::vector<FluxInterval> intervals;
        for (std::int64_t k = 0; k < count; ++k) {
            FluxInterval interval = one(first + k * length_, recordsAt, k);
            // Intervals that cover no time are dropped. The origin is taken off only after the
            // interval is built, so minute lookups use the absolute start.
            if (interval.seconds > 0) {
                interval.start -= static_cast<double>(origin);
                intervals.push_back(interval);
            }
        }
        return intervals;
    }

  private:
    // The interval a record falls in; -1 for one left out.
    std::int64_t slot(std::size_t i, std::int64_t first, std::int64_t count) const {
        const BoardRecordPoint& p = s_.boardRecords()[i];
        std::int64_t time = 0;
        if (!RecordTime(p, utc_, time) || !extent_.keeps(time))
            return -1;
        if (ScalersTimed(p, series_.delta(i)))
            time -= p.interval / 2;
        const std::int64_t k = FloorTo(time - first, length_) / length_;
        return k >= 0 && k < count ? k : -1;
    }

    // For each interval, the records in it are records[recordsAt[k]..recordsAt[k+1]).
    std::vector<std::size_t> recordIndex(std::int64_t first, std::int64_t count) const {
        std::vector<std::size_t> at(static_cast<std::size_t>(count) + 1, 0);
        const std::size_t records = s_.boardRecords().size();
        std::vector<std::int64_t> slots(records);
        for (std::size_t i = 0; i < records; ++i) {
            slots[i] = slot(i, first, count);
            if (slots[i] >= 0)
                at[static_cast<std::size_t>(slots[i]) + 1] += 1;
        }
        for (std::size_t k = 1; k < at.size(); ++k)
            at[k] += at[k - 1];
        // order_ is mutable because make is const. recordIndex fills it and `one` reads it, so it
        // must run first, as make does.
        order_.assign(at.back(), 0);
        std::vector<std::size_t> next(at.begin(), at.end() - 1);
        for (std::size_t i = 0; i < records; ++i) {
            if (slots[i] >= 0)
                order_[next[static_cast<std::size_t>(slots[i])]++] = i;
        }
        return at;
    }

    // Readings come from every record in the slot, but scaler totals only from records with timed
    // scalers. One such record is enough to make the whole interval scaler-based.
    FluxInterval one(std::int64_t start, const std::vector<std::size_t>& recordsAt,
                     std::int64_t k) const {
        FluxInterval interval;
        interval.start = static_cast<double>(start);
        Readings readings;
        Scalers scalers;
        const std::size_t from = recordsAt[static_cast<std::size_t>(k)];
        const std::size_t to = recordsAt[static_cast<std::size_t>(k) + 1];
        for (std::size_t j = from; j < to; ++j) {
            const BoardRecordPoint& p = s_.boardRecords()[order_[j]];
            readings.add(p);
            if (ScalersTimed(p, series_.delta(order_[j])))
                scalers.add(p, series_.delta(order_[j]));
        }
        readings.into(interval);
        interval.fromScalers = scalers.seconds > 0;
        // Exact, because start is a multiple of the length and the length a multiple of 60.
        // Minutes before or after the counted ones are skipped.
        const std::int64_t firstMinute = start / kSecondsPerMinute - s_.firstMinute();
        const std::vector<DataLineCounts>& minutes = s_.countsPerMinute();
        for (std::int64_t m = 0; m < length_ / kSecondsPerMinute; ++m) {
            const std::int64_t index = firstMinute + m;
            if (index >= 0 && index < static_cast<std::int64_t>(minutes.size()))
                AddDataLines(interval, minutes[static_cast<std::size_t>(index)]);
        }
        // The overlap of the interval with the events' span. Start 900, length 300, events over
        // [1000, 2001) give 1200 - 1000 = 200 s; the interval at 1800 gives 2001 - 1800 = 201 s.
        // No overlap comes out negative and is clamped to 0.
        const std::int64_t covered =
            std::min(start + length_, extent_.eventsEnd()) - std::max(start, extent_.eventsBegin());
        const double dataSeconds = static_cast<double>(std::max<std::int64_t>(covered, 0));
        SetRates(interval, scalers, dataSeconds);
        return interval;
    }

    const RunSummaries& s_;
    const ScalerSeries& series_;
    const DataExtent& extent_;
    std::int64_t length_;
    bool utc_;
    mutable std::vector<std::size_t> order_;
};

// One interval per status record whose interval is known: its scalers, else the
// data lines' events between it and the status record before.
std::vector<FluxInterval> StatusIntervals(const RunSummaries& summaries, const ScalerSeries& series,
                                          const DataExtent& extent, bool utc, std::int64_t origin) {
    // Only status records kept by the extent and with a positive interval qualify, so every
    // interval here has time. Neighbouring intervals are not checked against each other for
    // overlap or gaps.
    std::vector<FluxInterval> intervals;
    const std::vector<BoardRecordPoint>& records = summaries.boardRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const BoardRecordPoint& p = records[i];
        std::int64_t time = 0;
        if (p.kind != BoardRecordPoint::Kind::Status || !RecordTime(p, utc, time) ||
            !extent.keeps(time) || p.interval <= 0)
            continue;
        FluxInterval interval;
        // The record's time is taken as the end of its interval, so the interval starts its length
        // earlier.
        interval.start = static_cast<double>(time - p.interval - origin);
        // Pressure and temperature come from this one record alone.
        Readings readings;
        readings.add(p);
        readings.into(interval);
        Scalers scalers;
        interval.fromScalers = ScalersTimed(p, series.delta(i));
        if (interval.fromScalers)
            scalers.add(p, series.delta(i));
        AddDataLines(interval, p.dataLines);
        // Without scalers the data lines the record carries are spread over its own interval
        // length.
        SetRates(interval, scalers, static_cast<double>(p.interval));
        intervals.push_back(interval);
    }
    return intervals;
}

// The trigger scaler against the data lines' events over the same status intervals.
CoincidenceComparison CompareCoincidences(const RunSummaries& summaries, const ScalerSeries& series,
                                          const DataExtent& extent, bool utc) {
    // Only records with timed scalers that the extent keeps take part, so both counts cover the
    // same seconds. firstLine is the line of the first one.
    CoincidenceComparison c;
    const std::vector<BoardRecordPoint>& records = summaries.boardRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const BoardRecordPoint& p = records[i];
        std::int64_t time = 0;
        if (!ScalersTimed(p, series.delta(i)) || !RecordTime(p, utc, time) || !extent.keeps(time))
            continue;
        c.firstLine = c.intervals == 0 ? p.line : c.firstLine;
        c.intervals += 1;
        c.seconds += p.interval;
        c.scalerEvents += series.delta(i).triggers;
        c.dataLineEvents += p.dataLines.events();
    }
    // The difference over its Poisson spread: 1050 scaler events against 950 data-line events give
    // 100 / sqrt(2000) ≈ 2.24. It is zero when both counts are zero.
    const double both = static_cast<double>(c.scalerEvents + c.dataLineEvents);
    c.sigmas =
        both > 0 ? static_cast<double>(c.scalerEvents - c.dataLineEvents) / std::sqrt(both) : 0;
    return c;
}

std::string SpanWords(double mbar) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mbar);
    return text;
}

// ln R = a + beta (P - Pref), each interval weighted by its count (the variance of
// ln N is 1/N for a Poisson count N).
BarometricFit FitPressure(const std::vector<FluxInterval>& intervals, double minSpan) {
    // Weighted least squares of ln rate on pressure, with reference pressure Pref equal to the
    // weighted mean pressure. Because x is centred, the weighted sum of x is zero, so the offset
    // is the weighted mean of ln rate and the slope is swxy / swxx, independent of it.
    BarometricFit fit;
    double sw = 0;
    double swp = 0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    std::size_t points = 0;
    // Events > 0 and seconds > 0 make the rate positive, so the log below is finite.
    auto usable = [](const FluxInterval& i) {
        return std::isfinite(i.pressureMbar) && i.events > 0 && i.seconds > 0;
    };
    for (const FluxInterval& i : intervals) {
        if (!usable(i))
            continue;
        const double w = static_cast<double>(i.events);
        sw += w;
        swp += w * i.pressureMbar;
        low = std::min(low, i.pressureMbar);
        high = std::max(high, i.pressureMbar);
        points += 1;
    }
    if (points == 0) {
        fit.why = "no interval has both a pressure reading and events";
        return fit;
    }
    // The span is recorded even when the fit is refused for too few points.
    fit.pressureSpanMbar = high - low;
    if (points < kLeastFitPoints) {
        // The text names 3 to match kLeastFitPoints.
        fit.why = "fewer than 3 intervals have both a pressure reading and events";
        return fit;
    }
    if (fit.pressureSpanMbar < minSpan) {
        fit.why = "the pressure spans only " + SpanWords(fit.pressureSpanMbar) +
                  " mbar, less than the " + SpanWords(minSpan) + " mbar a coefficient needs";
        return fit;
    }
    const double pref = swp / sw;
    double swy = 0;
    double swxx = 0;
    double swxy = 0;
    for (const FluxInterval& i : intervals) {
        if (!usable(i))
            continue;
        const double w = static_cast<double>(i.events);
        const double x = i.pressureMbar - pref;
        const double y = std::log(i.rateHz);
        swy += w * y;
        swxx += w * x * x;
        swxy += w * x * y;
    }
    // Reached only when minSpan is zero or less, since a positive minimum span already refuses
    // equal pressures.
    if (swxx <= 0) {
        fit.why = "every interval has the same pressure";
        return fit;
    }
    const double a = swy / sw;
    const double beta = swxy / swxx;
    double chi2 = 0;
    for (const FluxInterval& i : intervals) {
        if (!usable(i))
            continue;
        const double r = std::log(i.rateHz) - a - beta * (i.pressureMbar - pref);
        chi2 += static_cast<double>(i.events) * r * r;
    }
    fit.made = true;
    fit.coefficientPerMbar = beta;
    // The slope's error, 1/sqrt(swxx), follows from the weights being the inverse variances.
    fit.coefficientError = 1 / std::sqrt(swxx);
    fit.referencePressureMbar = pref;
    fit.lnRateAtReference = a;
    fit.chi2 = chi2;
    // At least 1, since there are at least three points, so the division below is safe from zero.
    fit.ndf = static_cast<std::int64_t>(points) - 2;
    // Scatter beyond the counts' own says the errors are too small by its root.
    const double chi2PerNdf = chi2 / static_cast<double>(fit.ndf);
    // chi2 = 8 over 2 degrees of freedom gives 4: the error is doubled, and as 4 exceeds 3 the
    // rate is also flagged as moved by something else.
    fit.errorScaled = chi2PerNdf > 1;
    if (fit.errorScaled)
        fit.coefficientError *= std::sqrt(chi2PerNdf);
    fit.rateFollowedOtherCause = chi2PerNdf > kOtherCauseChi2PerNdf;
    return fit;
}

// Zero rather than infinity when no time is covered. RateErrorOf does the same.
double RateOf(std::int64_t events, double seconds) {
    return seconds > 0 ? static_cast<double>(events) / seconds : 0;
}

double RateErrorOf(std::int64_t events, double seconds) {
    return seconds > 0 ? std::sqrt(static_cast<double>(events)) / seconds : 0;
}

// The key order here is what readers of the JSON see.
std::string CoincidenceJson(const CoincidenceComparison& c) {
    if (!c.made())
        return "null";
    return "{\"seconds\": " + JsonNumber(c.seconds) +
           ", \"scalers\": " + std::to_string(c.scalerEvents) +
           ", \"scalers_hz\": " + JsonNumber(RateOf(c.scalerEvents, c.seconds)) +
           ", \"scalers_error_hz\": " + JsonNumber(RateErrorOf(c.scalerEvents, c.seconds)) +
           ", \"data_lines\": " + std::to_string(c.dataLineEvents) +
           ", \"data_lines_hz\": " + JsonNumber(RateOf(c.dataLineEvents, c.seconds)) +
           ", \"data_lines_error_hz\": " + JsonNumber(RateErrorOf(c.dataLineEvents, c.seconds)) +
           ", \"sigmas\": " + JsonNumber(c.sigmas) + "}";
}

std::string IntervalJson(const FluxInterval& i) {
    std::string out =
        "{\"start\": " + JsonNumber(i.start) + ", \"seconds\": " + JsonNumber(i.seconds) +
        ", \"source\": " + (i.fromScalers ? "\"scalers\"" : "\"data_lines\"") +
        ", \"events\": " + std::to_string(i.events) + ", \"rate_hz\": " + JsonNumber(i.rateHz) +
        ", \"rate_error_hz\": " + JsonNumber(i.rateErrorHz) + ", \"events_by_fold\": [";
    for (std::size_t k = 0; k < 4; ++k)
        out += (k == 0 ? "" : ", ") + std::to_string(i.eventsByFold[k]);
    out += "], \"singles_hz\": [";
    for (std::size_t k = 0; k < 4; ++k)
        out += (k == 0 ? "" : ", ") + JsonNumber(i.singlesHz[k]);
    return out + "], \"pressure_mbar\": " + JsonNumber(i.pressureMbar) +
           ", \"temperature_c\": " + JsonNumber(i.temperatureC) +
           ", \"status_records\": " + std::to_string(i.statusRecords) + "}";
}

}  // namespace

FluxStudy StudyFlux(const RunSummaries& summaries, const FluxOptions& options) {
    FluxStudy study;
    // Counts are copied from the summaries whatever the fit finds.
    study.records = summaries.statusRecords();
    study.scalerRecords = summaries.scalerRecords();
    study.replies = summaries.replies();
    study.intervalSeconds = options.intervalSeconds;
    // Without GPS time, starts are shifted by the first event second, so the intervals begin near
    // zero.
    study.utcTimes = summaries.gpsTime();
    // Without GPS time the events lie on the run's own time line, and the records
    // with them, by the event before each; times are then seconds since the first event.
    const std::int64_t origin = study.utcTimes ? 0 : summaries.firstEventSecond();
    // The series is built once and indexed like boardRecords by every step that follows.
    const ScalerSeries series(summaries.boardRecords());
    study.runningScalerRecords = series.runningRecords();
    study.scalerWraps = series.wraps();
    study.scalerResets = series.resets();
    const DataExtent extent(summaries, study.utcTimes);
    study.farOff = extent.farOff();
    study.coincidences = CompareCoincidences(summaries, series, extent, study.utcTimes);
    if (options.intervalSeconds > 0) {
        // The length is rounded down to whole minutes, with at least one: 90 s gives 60, 30 s
        // gives 60, and 600 stays 600. The rounded length replaces the requested one in the study.
        const std::int64_t length =
            std::max<std::int64_t>(1, options.intervalSeconds / kSecondsPerMinute) *
            kSecondsPerMinute;
        study.intervalSeconds = length;
        study.intervals =
            FixedIntervals(summaries, series, extent, length, study.utcTimes).make(origin);
    } else {
        // An interval setting of zero or less means one interval per status record.
        study.intervals = StatusIntervals(summaries, series, extent, study.utcTimes, origin);
    }
    // With no status records and no replies the fit is not tried, and the reason says so.
    // Otherwise FitPressure gives its own reason.
    if (study.records == 0 && summaries.replies() == 0)
        study.fit.why = "the log has no status records (the board writes them after \"ST 3 5\")";
    else
        study.fit = FitPressure(study.intervals, options.minPressureSpanMbar);
    return study;
}

// Only runs with GPS time are pooled, since run-second times of different runs do not share a time
// line.
FluxStudy CombineFluxStudies(const std::vector<FluxStudy>& runs, const FluxOptions& options) {
    FluxStudy combined;
    combined.intervalSeconds = options.intervalSeconds;
    bool placed = false;
    for (const FluxStudy& run : runs) {
        if (!run.utcTimes)
            continue;
        placed = true;
        combined.records += run.records;
        combined.scalerRecords += run.scalerRecords;
        combined.replies += run.replies;
        // The interval length reported is that of the last run pooled.
        combined.intervalSeconds = run.intervalSeconds;
        combined.intervals.insert(combined.intervals.end(), run.intervals.begin(),
                                  run.intervals.end());
        // Counts are summed. firstLine is not carried over, and sigmas are worked out again below
        // from the summed counts.
        CoincidenceComparison& c = combined.coincidences;
        c.intervals += run.coincidences.intervals;
        c.seconds += run.coincidences.seconds;
        c.scalerEvents += run.coincidences.scalerEvents;
        c.dataLineEvents += run.coincidences.dataLineEvents;
        combined.farOff.events += run.farOff.events;
        combined.farOff.records += run.farOff.records;
        combined.runningScalerRecords += run.runningScalerRecords;
        combined.scalerWraps += run.scalerWraps;
        combined.scalerResets += run.scalerResets;
    }
    // A stable sort by start puts the runs' intervals on one time line, keeping run order for
    // equal starts.
    std::stable_sort(
        combined.intervals.begin(), combined.intervals.end(),
        [](const FluxInterval& a, const FluxInterval& b) { return a.start < b.start; });
    combined.utcTimes = placed;
    const CoincidenceComparison& c = combined.coincidences;
    const double both = static_cast<double>(c.scalerEvents + c.dataLineEvents);
    combined.coincidences.sigmas =
        both > 0 ? static_cast<double>(c.scalerEvents - c.dataLineEvents) / std::sqrt(both) : 0;
    // The fit on the pooled intervals is refused when no run was placed or none had status records
    // or replies.
    if (!placed)
        combined.fit.why = "no run has GPS time to place the status records by";
    else if (combined.records == 0 && combined.replies == 0)
        combined.fit.why =
            "the logs have no status records (the board writes them after \"ST 3 5\")";
    else
        combined.fit = FitPressure(combined.intervals, options.minPressureSpanMbar);
    return combined;
}

PlotTable FluxTable(const FluxStudy& study) {
    PlotTable table;
    // Sixteen columns: six fixed values, four folds, four singles, then pressure and temperature.
    // The rows fill them in that order, given four entries each in eventsByFold and singlesHz.
    table.columns = {"start",       "seconds",       "source",        "events",
                     "rate_hz",     "rate_error_hz", "fold1",         "fold2",
                     "fold3",       "fold4",         "singles1_hz",   "singles2_hz",
                     "singles3_hz", "singles4_hz",   "pressure_mbar", "temperature_c"};
    for (const FluxInterval& i : study.intervals) {
        // The source column is 1 for a scaler-based interval and 0 for a data-line one.
        std::vector<double> row = {
            i.start,  i.seconds,    i.fromScalers ? 1.0 : 0.0, static_cast<double>(i.events),
            i.rateHz, i.rateErrorHz};
        for (std::int64_t n : i.eventsByFold)
            row.push_back(static_cast<double>(n));
        for (double hz : i.singlesHz)
            row.push_back(hz);
        row.push_back(i.pressureMbar);
        row.push_back(i.temperatureC);
        table.rows.push_back(std::move(row));
    }
    // The note tells which time line the start column uses.
    table.notes.push_back(study.utcTimes ? "start: seconds since 1970 UTC"
                                         : "start: seconds since the first event");
    if (study.fit.made) {
        table.notes.push_back("pressure coefficient " + JsonNumber(study.fit.coefficientPerMbar) +
                              " +- " + JsonNumber(study.fit.coefficientError) + " per mbar");
    } else {
        table.notes.push_back("no pressure coefficient: " + study.fit.why);
    }
    return table;
}

std::string FluxJson(const FluxStudy& study) {
    // The time key is "utc" with GPS time, else "run_seconds", matching the origin StudyFlux
    // chose.
    std::string out = "{\n  \"records\": " + std::to_string(study.records) +
                      ",\n  \"scaler_records\": " + std::to_string(study.scalerRecords) +
                      ",\n  \"replies\": " + std::to_string(study.replies) +
                      ",\n  \"interval_seconds\": " + std::to_string(study.intervalSeconds) +
                      ",\n  \"time\": " + (study.utcTimes ? "\"utc\"" : "\"run_seconds\"") +
                      ",\n  \"intervals\": [";
    for (std::size_t k = 0; k < study.intervals.size(); ++k)
        out += (k == 0 ? "\n   " : ",\n   ") + IntervalJson(study.intervals[k]);
    // An empty list is written as "[]", with no line break inside.
    out += study.intervals.empty() ? "]" : "\n  ]";
    const BarometricFit& fit = study.fit;
    out += ",\n  \"pressure_coefficient\": ";
    // rate_followed_pressure is written as the negation of rateFollowedOtherCause.
    if (fit.made) {
        out += "{\"value\": " + JsonNumber(fit.coefficientPerMbar) +
               ", \"error\": " + JsonNumber(fit.coefficientError) + ", \"unit\": \"1/mbar\"" +
               ", \"reference_mbar\": " + JsonNumber(fit.referencePressureMbar) +
               ", \"chi2\": " + JsonNumber(fit.chi2) + ", \"ndf\": " + std::to_string(fit.ndf) +
               ", \"pressure_span_mbar\": " + JsonNumber(fit.pressureSpanMbar) +
               ", \"error_scaled\": " + (fit.errorScaled ? "true" : "false") +
               ", \"rate_followed_pressure\": " + (fit.rateFollowedOtherCause ? "false" : "true") +
               "}";
    } else {
        // A refused fit is written as null, followed by its reason as a string.
        out += "null,\n  \"why_no_coefficient\": " + JsonString(fit.why);
    }
    out += ",\n  \"coincidence_rates\": " + CoincidenceJson(study.coincidences);
    out += ",\n  \"scalers\": {\"running_total_records\": " +
           std::to_string(study.runningScalerRecords) +
           ", \"wraps\": " + std::to_string(study.scalerWraps) +
           ", \"resets\": " + std::to_string(study.scalerResets) + "}";
    out += ",\n  \"far_off\": {\"events\": " + std::to_string(study.farOff.events) +
           ", \"records\": " + std::to_string(study.farOff.records) + "}";
    return out + "\n }";
}

namespace {

std::string Fixed(double value, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// 600 gives "10-minute intervals". Zero or less means status intervals.
std::string IntervalWords(std::int64_t seconds) {
    return seconds > 0 ? std::to_string(seconds / kSecondsPerMinute) + "-minute intervals"
                       : "status intervals";
}

// Tells whether the intervals' rates came from the scalers, the data lines, or a mix of the two.
std::string SourceWords(const std::vector<FluxInterval>& intervals) {
    const auto scalers = std::count_if(intervals.begin(), intervals.end(),
                                       [](const FluxInterval& i) { return i.fromScalers; });
    if (scalers == 0)
        return "from the data lines";
    if (scalers == static_cast<std::ptrdiff_t>(intervals.size()))
        return "from the scalers";
    return "from the scalers, else the data lines";
}

std::string CoincidenceText(const CoincidenceComparison& c) {
    if (!c.made())
        return "";
    return "Coincidence rate over " + Fixed(c.seconds, 0) +
           " s of status intervals: " + Fixed(RateOf(c.scalerEvents, c.seconds), 4) + " +- " +
           Fixed(RateErrorOf(c.scalerEvents, c.seconds), 4) + " Hz from the scalers, " +
           Fixed(RateOf(c.dataLineEvents, c.seconds), 4) + " +- " +
           Fixed(RateErrorOf(c.dataLineEvents, c.seconds), 4) + " Hz from the data lines (" +
           std::to_string(c.scalerEvents) + " and " + std::to_string(c.dataLineEvents) +
           " events).\n";
}

std::string FarOffText(const FarOffData& far) {
    if (far.events == 0 && far.records == 0)
        return "";
    return "Left out, more than a day from the rest of the run: " + std::to_string(far.events) +
           " events and " + std::to_string(far.records) + " records.\n";
}

}  // namespace

// The mean rate is the total events over the total seconds of all intervals, so longer intervals
// weigh more. It is left out when no time is covered.
std::string FluxReportText(const FluxStudy& study) {
    std::string out = "Flux (" + IntervalWords(study.intervalSeconds) +
                      "): " + std::to_string(study.records) + " status records, " +
                      std::to_string(study.intervals.size()) + " intervals";
    double events = 0;
    double seconds = 0;
    for (const FluxInterval& i : study.intervals) {
        events += static_cast<double>(i.events);
        seconds += i.seconds;
    }
    if (seconds > 0)
        out += ", mean rate " + Fixed(events / seconds, 4) + " Hz " + SourceWords(study.intervals);
    out += ".\nBarometric coefficient: ";
    const BarometricFit& fit = study.fit;
    if (fit.made) {
        // Shown as a percentage: a coefficient of -0.0012 per mbar prints as -0.120 % per mbar.
        out += Fixed(100 * fit.coefficientPerMbar, 3) + " +- " +
               Fixed(100 * fit.coefficientError, 3) + " % per mbar (chi2 " + Fixed(fit.chi2, 1) +
               " for " + std::to_string(fit.ndf) + " degrees of freedom, pressure span " +
               Fixed(fit.pressureSpanMbar, 1) + " mbar" +
               (fit.errorScaled ? "; error scaled by sqrt(chi2/ndf)" : "") + ").\n";
        if (fit.rateFollowedOtherCause)
            out +=
                "The rate did not follow the pressure alone (chi2/ndf above 3): another cause "
                "changed it, and the coefficient does not measure the pressure's effect.\n";
    } else {
        out += "none, " + fit.why + ".\n";
    }
    return out + CoincidenceText(study.coincidences) + FarOffText(study.farOff);
}

}  // namespace velk
