// The weather a generated log's board sees: air pressure and temperature over the run,
// and the muon rate that follows the pressure.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "LogRandom.h"

namespace velk::loggen {

struct WeatherOptions {
    double pressureMeanMbar = 1013;
    double pressureAmplitudeMbar = 8;
    // 1/mbar: the event rate is the mean rate times exp(B (P - mean)).
    double pressureCoefficient = 0;
    double temperatureMeanC = 20;
    double temperatureAmplitudeC = 4;
};

class BoardWeather {
  public:
    // `startUtc` is the run's first second (seconds since 1970); times below are
    // seconds since it. Draws come from their own streams of `seed`.
    BoardWeather(const WeatherOptions& options, std::uint64_t seed, std::uint64_t startUtc);

    // A wave with a period of two days, plus a small random walk drawn to the
    // minute that pulls back to the wave within about a day.
    double pressureMbar(double t);
    // A daily wave, warmest at 15:00 UTC.
    double temperatureC(double t) const;
    // exp(B (P(t) - mean)), at most maxRateFactor().
    double rateFactor(double t);
    double maxRateFactor() const { return maxFactor_; }
    // True with probability rateFactor(t) / maxRateFactor(): thins candidate
    // arrivals drawn at the highest rate to the rate of the moment.
    bool keepArrival(double t);

  private:
    double walkAt(double t);

    WeatherOptions options_;
    std::uint64_t startUtc_;
    Rng walkRng_;
    Rng thinRng_;
    std::vector<double> walk_;  // the walk's value at each whole minute since the start
    double maxFactor_ = 1;
};

// A Poisson count of mean `mean`: counted for small means, the normal approximation
// (rounded, at least 0) for large ones.
std::uint64_t PoissonCount(Rng& rng, double mean);

}  // namespace velk::loggen
