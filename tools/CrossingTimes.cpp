#include "CrossingTimes.h"

#include <algorithm>
#include <cmath>

#include "LogGenerator.h"

namespace velk::loggen {

namespace {

constexpr double kSpeedOfLightCmPerNs = 29.9792458;
// A stream of its own, after those of the plan, physics, GPS, faults, arrivals and quirks.
constexpr std::uint64_t kCrossingStream = 7;

}  // namespace

CrossingTimes::CrossingTimes(const Options& options, double finePerNs)
    : rng_(options.seed, kCrossingStream),
      offsetsNs_(options.channelOffsetsNs),
      stepNs_(options.spacingCm / (options.muonSpeed * kSpeedOfLightCmPerNs)),
      upFraction_(options.upFraction),
      jitterNs_(options.timeJitterNs),
      finePerNs_(finePerNs) {}

void CrossingTimes::draw() {
    const bool up = rng_.chance(upFraction_);
    // Where the muon's time falls within a TMC count: the board's counts then round each
    // edge down by a fraction that averages out, as a real muon's do.
    const double phase = rng_.uniform();
    std::array<double, 4> fine{};
    for (int c = 0; c < 4; ++c) {
        const double paddles = up ? 3 - c : c;  // paddles crossed before this one
        const double ns =
            offsetsNs_[static_cast<std::size_t>(c)] + paddles * stepNs_ + jitterNs_ * gaussian();
        fine[static_cast<std::size_t>(c)] = ns * finePerNs_;
    }
    const double earliest = *std::min_element(fine.begin(), fine.end());
    for (std::size_t c = 0; c < fine.size(); ++c)
        delays_[c] = static_cast<std::int64_t>(std::floor(phase + fine[c] - earliest));
}

// Marsaglia's polar method: only + - * /, sqrt and the portable log, so that a seed gives
// the same draws everywhere.
double CrossingTimes::gaussian() {
    for (;;) {
        const double u = rng_.uniform(-1.0, 1.0);
        const double v = rng_.uniform(-1.0, 1.0);
        const double s = u * u + v * v;
        if (s > 0 && s < 1)
            return u * std::sqrt(-2.0 * PortableLog(s) / s);
    }
}

}  // namespace velk::loggen
