#include "FluxStudy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/JsonText.h"

namespace velk {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kSecondsPerMinute = 60;
// Status records further than this from the run's events belong to another time
// (a receiver that had not yet found the date) and are left out.
constexpr std::int64_t kRecordMarginSeconds = 24 * 3600;
// The fit needs a slope and an offset, and a degree of freedom to judge it by.
constexpr std::size_t kLeastFitPoints = 3;

std::int64_t FloorTo(std::int64_t value, std::int64_t step) {
    const std::int64_t q = value / step;
    return (q * step > value ? q - 1 : q) * step;
}

// A reading kept as float back as the board wrote it: none has more than three
// decimals, and the float's own digits beyond them are noise.
double AsWritten(float value) {
    return std::round(static_cast<double>(value) * 1000) / 1000;
}

// Sums of the pressure and temperature readings that fall in an interval.
struct Readings {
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
        statusRecords += p.kind == BoardRecordPoint::Kind::Status ? 1 : 0;
    }
    void into(FluxInterval& interval) const {
        interval.pressureMbar = pressures > 0 ? pressureSum / static_cast<double>(pressures) : kNaN;
        interval.temperatureC =
            temperatures > 0 ? temperatureSum / static_cast<double>(temperatures) : kNaN;
        interval.statusRecords = statusRecords;
    }
};

// The scaler counts of the status records in an interval, with the time they cover.
struct Scalers {
    std::int64_t seconds = 0;
    std::int64_t triggers = 0;
    std::array<std::int64_t, 4> counts{};

    void add(const BoardRecordPoint& p) {
        seconds += p.interval;
        triggers += p.triggers;
        for (std::size_t i = 0; i < 4; ++i)
            counts[i] += p.counts[i];
    }
};

// A status record whose scaler counts cover a known time.
bool ScalersTimed(const BoardRecordPoint& p) {
    return p.kind == BoardRecordPoint::Kind::Status && p.hasScalers && p.interval > 0;
}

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
    if (interval.seconds <= 0)
        return;
    const double events = static_cast<double>(interval.events);
    interval.rateHz = events / interval.seconds;
    interval.rateErrorHz = std::sqrt(events) / interval.seconds;
    for (std::size_t i = 0; i < 4; ++i)
        interval.singlesHz[i] = static_cast<double>(interval.singles[i]) / interval.seconds;
}

// The run's events and status records on one time line, cut into intervals of a
// whole number of minutes that start on the clock's multiples of their length.
class FixedIntervals {
  public:
    FixedIntervals(const RunSummaries& summaries, std::int64_t length, bool useRecords)
        : s_(summaries), length_(length), useRecords_(useRecords) {}

    std::vector<FluxInterval> make(std::int64_t origin) const {
        std::int64_t begin = 0;
        std::int64_t end = 0;
        if (!span(begin, end))
            return {};
        const std::int64_t first = FloorTo(begin, length_);
        const std::int64_t count = std::min<std::int64_t>((end - first + length_ - 1) / length_,
                                                          RunSummaries::kMaxMinutes * 60 / length_);
        std::vector<std::size_t> recordsAt = recordIndex(first, count);
        std::vector<FluxInterval> intervals;
        for (std::int64_t k = 0; k < count; ++k) {
            FluxInterval interval = one(first + k * length_, recordsAt, k);
            if (interval.seconds > 0) {
                interval.start -= static_cast<double>(origin);
                intervals.push_back(interval);
            }
        }
        return intervals;
    }

  private:
    bool usable(const BoardRecordPoint& p) const {
        if (!useRecords_ || !p.hasTime)
            return false;
        return !hasEvents() || (p.time >= s_.firstEventSecond() - kRecordMarginSeconds &&
                                p.time <= s_.lastEventSecond() + kRecordMarginSeconds);
    }
    bool hasEvents() const { return s_.lastEventSecond() >= s_.firstEventSecond(); }

    bool span(std::int64_t& begin, std::int64_t& end) const {
        bool any = hasEvents();
        begin = s_.firstEventSecond();
        end = s_.lastEventSecond() + 1;
        for (const BoardRecordPoint& p : s_.boardRecords()) {
            if (!usable(p))
                continue;
            const std::int64_t from = p.time - std::max<std::int32_t>(p.interval, 0);
            begin = any ? std::min(begin, from) : from;
            end = any ? std::max(end, p.time + 1) : p.time + 1;
            any = true;
        }
        return any;
    }

    // For each interval, the records in it are records[recordsAt[k]..recordsAt[k+1]).
    std::vector<std::size_t> recordIndex(std::int64_t first, std::int64_t count) const {
        std::vector<std::size_t> at(static_cast<std::size_t>(count) + 1, 0);
        for (const BoardRecordPoint& p : s_.boardRecords()) {
            const std::int64_t k = usable(p) ? (p.time - first) / length_ : -1;
            if (k >= 0 && k < count)
                at[static_cast<std::size_t>(k) + 1] += 1;
        }
        for (std::size_t k = 1; k < at.size(); ++k)
            at[k] += at[k - 1];
        order_.assign(at.back(), 0);
        std::vector<std::size_t> next(at.begin(), at.end() - 1);
        const std::vector<BoardRecordPoint>& records = s_.boardRecords();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::int64_t k = usable(records[i]) ? (records[i].time - first) / length_ : -1;
            if (k >= 0 && k < count)
                order_[next[static_cast<std::size_t>(k)]++] = i;
        }
        return at;
    }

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
            if (ScalersTimed(p))
                scalers.add(p);
        }
        readings.into(interval);
        interval.fromScalers = scalers.seconds > 0;
        const std::int64_t firstMinute = start / kSecondsPerMinute - s_.firstMinute();
        const std::vector<DataLineCounts>& minutes = s_.countsPerMinute();
        for (std::int64_t m = 0; m < length_ / kSecondsPerMinute; ++m) {
            const std::int64_t index = firstMinute + m;
            if (index >= 0 && index < static_cast<std::int64_t>(minutes.size()))
                AddDataLines(interval, minutes[static_cast<std::size_t>(index)]);
        }
        double dataSeconds = 0;
        if (hasEvents()) {
            const std::int64_t covered = std::min(start + length_, s_.lastEventSecond() + 1) -
                                         std::max(start, s_.firstEventSecond());
            dataSeconds = static_cast<double>(std::max<std::int64_t>(covered, 0));
        }
        SetRates(interval, scalers, dataSeconds);
        return interval;
    }

    const RunSummaries& s_;
    std::int64_t length_;
    bool useRecords_;
    mutable std::vector<std::size_t> order_;
};

// One interval per status record whose interval is known: its scalers, else the
// data lines' events between it and the status record before.
std::vector<FluxInterval> StatusIntervals(const RunSummaries& summaries, std::int64_t origin) {
    std::vector<FluxInterval> intervals;
    for (const BoardRecordPoint& p : summaries.boardRecords()) {
        if (p.kind != BoardRecordPoint::Kind::Status || !p.hasTime || p.interval <= 0)
            continue;
        FluxInterval interval;
        interval.start = static_cast<double>(p.time - p.interval - origin);
        Readings readings;
        readings.add(p);
        readings.into(interval);
        Scalers scalers;
        interval.fromScalers = p.hasScalers;
        if (p.hasScalers)
            scalers.add(p);
        AddDataLines(interval, p.dataLines);
        SetRates(interval, scalers, static_cast<double>(p.interval));
        intervals.push_back(interval);
    }
    return intervals;
}

std::string SpanWords(double mbar) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mbar);
    return text;
}

// ln R = a + beta (P - Pref), each interval weighted by its count (the variance of
// ln N is 1/N for a Poisson count N).
BarometricFit FitPressure(const std::vector<FluxInterval>& intervals, double minSpan) {
    BarometricFit fit;
    double sw = 0;
    double swp = 0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    std::size_t points = 0;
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
    fit.pressureSpanMbar = high - low;
    if (points < kLeastFitPoints) {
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
    fit.coefficientError = 1 / std::sqrt(swxx);
    fit.referencePressureMbar = pref;
    fit.lnRateAtReference = a;
    fit.chi2 = chi2;
    fit.ndf = static_cast<std::int64_t>(points) - 2;
    return fit;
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
    study.records = summaries.statusRecords();
    study.scalerRecords = summaries.scalerRecords();
    study.replies = summaries.replies();
    study.intervalSeconds = options.intervalSeconds;
    study.utcTimes = summaries.gpsTime();
    // Without GPS time the events lie on the run's own time line, where the status
    // records' GPS times cannot be placed; times are then seconds since the first event.
    const std::int64_t origin = study.utcTimes ? 0 : summaries.firstEventSecond();
    if (options.intervalSeconds > 0) {
        const std::int64_t length =
            std::max<std::int64_t>(1, options.intervalSeconds / kSecondsPerMinute) *
            kSecondsPerMinute;
        study.intervalSeconds = length;
        study.intervals = FixedIntervals(summaries, length, study.utcTimes).make(origin);
    } else if (study.utcTimes) {
        study.intervals = StatusIntervals(summaries, origin);
    }
    if (study.records == 0 && summaries.replies() == 0)
        study.fit.why = "the log has no status records (the board writes them after \"ST 3 5\")";
    else if (!study.utcTimes)
        study.fit.why = "the run has no GPS time to place the status records by";
    else
        study.fit = FitPressure(study.intervals, options.minPressureSpanMbar);
    return study;
}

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
        combined.intervalSeconds = run.intervalSeconds;
        combined.intervals.insert(combined.intervals.end(), run.intervals.begin(),
                                  run.intervals.end());
    }
    std::stable_sort(
        combined.intervals.begin(), combined.intervals.end(),
        [](const FluxInterval& a, const FluxInterval& b) { return a.start < b.start; });
    combined.utcTimes = placed;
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
    table.columns = {"start",       "seconds",       "source",        "events",
                     "rate_hz",     "rate_error_hz", "fold1",         "fold2",
                     "fold3",       "fold4",         "singles1_hz",   "singles2_hz",
                     "singles3_hz", "singles4_hz",   "pressure_mbar", "temperature_c"};
    for (const FluxInterval& i : study.intervals) {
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
    std::string out = "{\n  \"records\": " + std::to_string(study.records) +
                      ",\n  \"scaler_records\": " + std::to_string(study.scalerRecords) +
                      ",\n  \"replies\": " + std::to_string(study.replies) +
                      ",\n  \"interval_seconds\": " + std::to_string(study.intervalSeconds) +
                      ",\n  \"time\": " + (study.utcTimes ? "\"utc\"" : "\"run_seconds\"") +
                      ",\n  \"intervals\": [";
    for (std::size_t k = 0; k < study.intervals.size(); ++k)
        out += (k == 0 ? "\n   " : ",\n   ") + IntervalJson(study.intervals[k]);
    out += study.intervals.empty() ? "]" : "\n  ]";
    const BarometricFit& fit = study.fit;
    out += ",\n  \"pressure_coefficient\": ";
    if (fit.made) {
        out += "{\"value\": " + JsonNumber(fit.coefficientPerMbar) +
               ", \"error\": " + JsonNumber(fit.coefficientError) + ", \"unit\": \"1/mbar\"" +
               ", \"reference_mbar\": " + JsonNumber(fit.referencePressureMbar) +
               ", \"chi2\": " + JsonNumber(fit.chi2) + ", \"ndf\": " + std::to_string(fit.ndf) +
               ", \"pressure_span_mbar\": " + JsonNumber(fit.pressureSpanMbar) + "}";
    } else {
        out += "null,\n  \"why_no_coefficient\": " + JsonString(fit.why);
    }
    return out + "\n }";
}

namespace {

std::string Fixed(double value, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string IntervalWords(std::int64_t seconds) {
    return seconds > 0 ? std::to_string(seconds / kSecondsPerMinute) + "-minute intervals"
                       : "status intervals";
}

std::string SourceWords(const std::vector<FluxInterval>& intervals) {
    const auto scalers = std::count_if(intervals.begin(), intervals.end(),
                                       [](const FluxInterval& i) { return i.fromScalers; });
    if (scalers == 0)
        return "from the data lines";
    if (scalers == static_cast<std::ptrdiff_t>(intervals.size()))
        return "from the scalers";
    return "from the scalers, else the data lines";
}

}  // namespace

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
        out += Fixed(100 * fit.coefficientPerMbar, 3) + " +- " +
               Fixed(100 * fit.coefficientError, 3) + " % per mbar (chi2 " + Fixed(fit.chi2, 1) +
               " for " + std::to_string(fit.ndf) + " degrees of freedom, pressure span " +
               Fixed(fit.pressureSpanMbar, 1) + " mbar).\n";
    } else {
        out += "none, " + fit.why + ".\n";
    }
    return out;
}

}  // namespace velk
