#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// The events CSV's rows of a run that began without a GPS fix, held until its first
// fix places the run's start on UTC, so that they can be given UTC back from it by
// the counter. A run that never locks gives them without. The rows held are bounded:
// past the bound they are given up without UTC, so that memory stays flat.
class CsvRowsBeforeFix {
  public:
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // Holds the row of an event at `runNs` whose fields between utc_time and
    // utc_source are `fields` (AppendEventsCsvFields). False, with nothing held,
    // once the bound is reached: the rows held are then to be released without UTC.
    bool hold(std::int64_t runNs, std::string_view fields);
    // Appends every row held, each with the UTC time of `startNs` (ns since 1970 of
    // the run's time 0) plus its run time when given, and lets them go.
    void release(std::string& out, const std::int64_t* startNs);
    bool empty() const { return runNs_.empty(); }
    // Once full, rows go out without UTC for the rest of the run.
    bool full() const { return full_; }

  private:
    std::vector<std::int64_t> runNs_;
    std::vector<std::size_t> ends_;
    std::string fields_;
    bool full_ = false;
};

}  // namespace velk
