// velk-loggen: the times at which one muon crosses the four paddles, when a log is asked for
// known cable offsets, paddle spacing, speed, direction and timing spread.
#pragma once

#include <array>
#include <cstdint>

#include "LogRandom.h"

namespace velk::loggen {

struct Options;

class CrossingTimes {
  public:
    // `finePerNs`: TMC counts per ns of the board's clock. Draws from its own stream, so
    // that the other draws of a seed stay as they are.
    CrossingTimes(const Options& options, double finePerNs);

    // Draws the next muon: its direction, each channel's spread and where its edges fall
    // within a TMC count.
    void draw();

    // TMC counts from the muon's earliest edge to channel c's (0..3).
    std::int64_t delay(int c) const { return delays_[static_cast<std::size_t>(c)]; }

  private:
    double gaussian();

    Rng rng_;
    std::array<double, 4> offsetsNs_;
    double stepNs_;  // from one paddle to the next
    double upFraction_;
    double jitterNs_;
    double finePerNs_;
    std::array<std::int64_t, 4> delays_{};
};

}  // namespace velk::loggen
