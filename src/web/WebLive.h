#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/LiveFigures.h"

namespace velk {

// The live figures of a capture in the browser edition (the page reads the board
// through Web Serial): the capture window's figures as JSON.
class WebLive {
  public:
    // Takes the bytes as received.
    void feed(std::string_view bytes);
    // The capture has ended: the figures become those of a batch pass.
    void finish() { figures_.finish(); }
    // {"elapsed_seconds", "bytes", "lines", "data_lines", "events", "triggers"
    // (channels 1 to 4), "coincidences_last_minute" and "coincidences_since_start"
    // (each rate {"count", "seconds", "per_second"}), "gps"
    // ({"seen", "status", "satellites", "timing_status", "utc_time", "utc_date"}),
    // "counters" (the capture window's fault counts), "findings" ([{"code",
    // "count"}], without "no-data") and "events_per_minute"}.
    std::string json() const;

  private:
    LiveFigures figures_;
    std::uint64_t bytes_ = 0;
};

}  // namespace velk
