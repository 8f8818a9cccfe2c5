#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "RunSummaries.h"

namespace velk {

// What a status record's scalers counted over its own interval.
struct ScalerDelta {
    // False where the counts at the interval's start are unknown: the first record,
    // a record after one without scalers, or counts that dropped (a reset).
    bool known = false;
    std::array<std::int64_t, 4> counts{};
    std::int64_t triggers = 0;
};

// The board's scaler counts turned into counts per status interval. Resetting
// counts ("ST 3") are that already; running totals ("ST 2") give the difference to
// the record before. The mode is the one the log last named; where it names none,
// the counts tell, record by record: running totals never fall and keep growing. A running total
// below the one before has wrapped at 32 bits or was reset; the counts after a
// reset start afresh.
class ScalerSeries {
  public:
    explicit ScalerSeries(const std::vector<BoardRecordPoint>& records);

    // The counts of records[i] over its interval; unknown for a record without scalers.
    const ScalerDelta& delta(std::size_t i) const { return deltas_[i]; }
    std::int64_t runningRecords() const { return runningRecords_; }
    std::int64_t wraps() const { return wraps_; }
    std::int64_t resets() const { return resets_; }

  private:
    static constexpr std::size_t kCounters = 5;  // channels 1 to 4, then the triggers
    // Pairs of records on either side that judge a record's mode where the log names none.
    static constexpr std::size_t kModeWindow = 4;
    using Counts = std::array<std::uint32_t, kCounters>;

    std::vector<ScalerMode> resolveModes(const std::vector<BoardRecordPoint>& records) const;
    void take(const BoardRecordPoint& point, ScalerMode mode, ScalerDelta& delta);
    std::int64_t difference(std::size_t counter, std::uint32_t raw, std::int32_t interval,
                            bool& reset);

    std::vector<ScalerDelta> deltas_;
    Counts base_{};
    bool haveBase_ = false;
    std::array<double, kCounters> lastRate_{};
    bool haveRate_ = false;
    std::int64_t runningRecords_ = 0;
    std::int64_t wraps_ = 0;
    std::int64_t resets_ = 0;
};

}  // namespace velk
