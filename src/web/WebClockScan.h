#pragma once

#include <cstdint>
#include <string_view>

#include "batch/LineFeed.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"

namespace velk {

// The scan for the board's clock that velk-batch makes before a pass over a file
// with --clock-hz auto (or --old-board), over slices of the log fed from the page:
// it steps the same lines and stops where velk-batch's scan stops, so that the
// pass that follows, told the clock found, gives velk-batch's bytes.
class WebClockScan {
  public:
    explicit WebClockScan(const CorrectionOptions& corrections);
    WebClockScan(const WebClockScan&) = delete;
    WebClockScan& operator=(const WebClockScan&) = delete;

    // Takes the next bytes of the log; true once the scan needs no more.
    bool feed(std::string_view bytes);
    // The log has ended before the scan was done.
    void finish();
    bool done() const { return done_; }
    // The clock found; 25 MHz when nothing told another.
    std::int64_t clockHz() const;

  private:
    void step(std::int64_t lines);

    RecordReader reader_;
    LineFeed lines_{reader_};
    AnalysisState state_;
    bool done_ = false;
};

}  // namespace velk
