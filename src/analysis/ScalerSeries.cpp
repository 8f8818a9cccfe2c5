#include "ScalerSeries.h"

#include <algorithm>
#include <cmath>

namespace velk {

namespace {

constexpr std::int64_t kCounterSpan = std::int64_t{1} << 32;
constexpr std::uint32_t kUpperHalf = 1u << 31;

bool CarriesScalers(const BoardRecordPoint& p) {
    return p.kind == BoardRecordPoint::Kind::Status && p.hasScalers;
}

std::array<std::uint32_t, 5> RawCounts(const BoardRecordPoint& p) {
    return {p.counts[0], p.counts[1], p.counts[2], p.counts[3], p.triggers};
}

// Running totals of the record after: no counter falls, and together they grow.
bool LooksRunning(const BoardRecordPoint& before, const BoardRecordPoint& after) {
    const auto a = RawCounts(before);
    const auto b = RawCounts(after);
    std::int64_t growth = 0;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (b[c] < a[c])
            return false;
        growth += std::int64_t{b[c]} - std::int64_t{a[c]};
    }
    return growth > 0;
}

}  // namespace

ScalerSeries::ScalerSeries(const std::vector<BoardRecordPoint>& records) : deltas_(records.size()) {
    const std::vector<ScalerMode> modes = resolveModes(records);
    ScalerMode lastMode = ScalerMode::Unknown;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const BoardRecordPoint& p = records[i];
        if (p.kind != BoardRecordPoint::Kind::Status)
            continue;
        if (!p.hasScalers) {
            // Resetting counts start afresh at this record all the same; running ones
            // are lost with its scaler line.
            haveBase_ = lastMode == ScalerMode::Resetting;
            base_ = {};
            continue;
        }
        lastMode = modes[i];
        take(p, modes[i], deltas_[i]);
    }
}

// Each record's mode as the log named it. In a stretch the log names none for, a
// record's counts ran on when those of the record after look like running totals;
// each record takes the mode most of the nine pairs around it show, so that chance
// rises of every counter (one pair in 25 of resetting counts) make no switch, while
// a switch midway is found.
std::vector<ScalerMode> ScalerSeries::resolveModes(
    const std::vector<BoardRecordPoint>& records) const {
    std::vector<ScalerMode> modes(records.size(), ScalerMode::Unknown);
    std::vector<std::size_t> stretch;
    auto settle = [&]() {
        std::vector<bool> runningPair;
        for (std::size_t k = 1; k < stretch.size(); ++k)
            runningPair.push_back(LooksRunning(records[stretch[k - 1]], records[stretch[k]]));
        const std::size_t width = std::min(2 * kModeWindow + 1, runningPair.size());
        for (std::size_t k = 0; k < stretch.size(); ++k) {
            // As many pairs for a record near either end as for one in the middle.
            const std::size_t from =
                std::min(k > kModeWindow ? k - kModeWindow : 0, runningPair.size() - width);
            const std::size_t to = from + width;
            std::size_t running = 0;
            for (std::size_t j = from; j < to; ++j)
                running += runningPair[j] ? 1 : 0;
            const bool run = to > from && 2 * running > to - from;
            modes[stretch[k]] = run ? ScalerMode::Running : ScalerMode::Resetting;
        }
        stretch.clear();
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!CarriesScalers(records[i]))
            continue;
        if (records[i].scalerMode == ScalerMode::Unknown) {
            stretch.push_back(i);
            continue;
        }
        settle();
        modes[i] = records[i].scalerMode;
    }
    settle();
    return modes;
}

void ScalerSeries::take(const BoardRecordPoint& point, ScalerMode mode, ScalerDelta& delta) {
    const Counts raw = RawCounts(point);
    runningRecords_ += mode == ScalerMode::Running ? 1 : 0;
    if (haveBase_) {
        bool reset = false;
        std::array<std::int64_t, kCounters> counted{};
        for (std::size_t c = 0; c < kCounters; ++c)
            counted[c] = difference(c, raw[c], point.interval, reset);
        resets_ += reset ? 1 : 0;
        delta.known = !reset;
        for (std::size_t c = 0; c < 4; ++c)
            delta.counts[c] = counted[c];
        delta.triggers = counted[4];
        haveRate_ = delta.known && point.interval > 0;
        for (std::size_t c = 0; haveRate_ && c < kCounters; ++c)
            lastRate_[c] = static_cast<double>(counted[c]) / point.interval;
    }
    // Resetting counts start from zero after the record; running ones go on from it.
    haveBase_ = true;
    if (mode == ScalerMode::Resetting)
        base_ = {};
    else
        base_ = raw;
}

// A counter's rise since the interval's start. Below the start it either wrapped
// past 2^32 or was reset: whichever is nearer the count the rate before would give,
// and without a rate, a wrap only from the upper half of the range.
std::int64_t ScalerSeries::difference(std::size_t counter, std::uint32_t raw, std::int32_t interval,
                                      bool& reset) {
    const std::uint32_t base = base_[counter];
    if (raw >= base)
        return std::int64_t{raw} - std::int64_t{base};
    const std::int64_t wrapped = std::int64_t{raw} + kCounterSpan - std::int64_t{base};
    bool wrap = base >= kUpperHalf;
    if (haveRate_ && interval > 0) {
        const double expected = lastRate_[counter] * interval;
        wrap = std::fabs(static_cast<double>(wrapped) - expected) <
               std::fabs(static_cast<double>(raw) - expected);
    }
    if (wrap) {
        wraps_ += 1;
        return wrapped;
    }
    reset = true;
    return std::int64_t{raw};
}

}  // namespace velk
