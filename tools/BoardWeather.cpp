#include "BoardWeather.h"

#include <algorithm>
#include <cmath>

namespace velk::loggen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDay = 86400;
constexpr double kPressurePeriod = 2 * kDay;
// 15:00 UTC: the daily wave's warmest hour.
constexpr double kWarmestSecond = 15 * 3600;
// The walk: steps of 0.05 mbar a minute, pulled back with a time constant of a day,
// so it wanders about 1.3 mbar around the wave.
constexpr double kWalkStepMbar = 0.05;
constexpr double kWalkMinutes = 24 * 60;
// The walk stays well inside this, so that the highest rate bounds every rate.
constexpr double kWalkBoundMbar = 20;

// Streams of their own, so that the events of a seed stay those of the same seed
// without the weather.
constexpr std::uint64_t kWalkStream = 21;
constexpr std::uint64_t kThinStream = 22;

// sin and exp from + - * / only (fmod is exact), so that a seed gives the same log
// with any maths library, as LogRandom.h explains.
double PortableSin(double x) {
    x = std::fmod(x, 2 * kPi);
    if (x > kPi)
        x -= 2 * kPi;
    else if (x < -kPi)
        x += 2 * kPi;
    const double x2 = x * x;
    double term = x;
    double sum = 0;
    for (int k = 1; k < 40; k += 2) {
        sum += term;
        term *= -x2 / ((k + 1) * (k + 2));
    }
    return sum;
}

double PortableExp(double x) {
    int halvings = 0;
    while (std::fabs(x) > 0.5) {
        x /= 2;
        ++halvings;
    }
    double term = 1;
    double sum = 0;
    for (int k = 1; k < 30; ++k) {
        sum += term;
        term *= x / k;
    }
    for (int i = 0; i < halvings; ++i)
        sum *= sum;
    return sum;
}

// A standard normal draw (Box-Muller).
double NormalDraw(Rng& rng) {
    const double u = 1.0 - rng.uniform();
    const double v = rng.uniform();
    return std::sqrt(-2 * PortableLog(u)) * PortableSin(2 * kPi * v + kPi / 2);
}

}  // namespace

BoardWeather::BoardWeather(const WeatherOptions& options, std::uint64_t seed,
                           std::uint64_t startUtc)
    : options_(options),
      startUtc_(startUtc),
      walkRng_(seed, kWalkStream),
      thinRng_(seed, kThinStream),
      walk_{0.0},
      maxFactor_(PortableExp(std::fabs(options.pressureCoefficient) *
                             (std::fabs(options.pressureAmplitudeMbar) + kWalkBoundMbar))) {}

double BoardWeather::walkAt(double t) {
    const double minutes = std::max(t, 0.0) / 60;
    const std::size_t below = static_cast<std::size_t>(minutes);
    while (walk_.size() < below + 2) {
        const double next =
            walk_.back() * (1 - 1 / kWalkMinutes) + kWalkStepMbar * NormalDraw(walkRng_);
        walk_.push_back(std::clamp(next, -kWalkBoundMbar, kWalkBoundMbar));
    }
    const double f = minutes - static_cast<double>(below);
    return walk_[below] * (1 - f) + walk_[below + 1] * f;
}

double BoardWeather::pressureMbar(double t) {
    const double utc = static_cast<double>(startUtc_) + t;
    return options_.pressureMeanMbar +
           options_.pressureAmplitudeMbar * PortableSin(2 * kPi * utc / kPressurePeriod) +
           walkAt(t);
}

double BoardWeather::temperatureC(double t) const {
    const double utc = static_cast<double>(startUtc_) + t;
    const double secondOfDay = std::fmod(utc, kDay);
    return options_.temperatureMeanC +
           options_.temperatureAmplitudeC *
               PortableSin(2 * kPi * (secondOfDay - kWarmestSecond) / kDay + kPi / 2);
}

double BoardWeather::rateFactor(double t) {
    const double factor =
        PortableExp(options_.pressureCoefficient * (pressureMbar(t) - options_.pressureMeanMbar));
    return std::min(factor, maxFactor_);
}

bool BoardWeather::keepArrival(double t) {
    return thinRng_.uniform() * maxFactor_ < rateFactor(t);
}

std::uint64_t PoissonCount(Rng& rng, double mean) {
    if (mean <= 0)
        return 0;
    if (mean < 30) {
        // Counts the uniform draws whose product stays above exp(-mean).
        const double limit = PortableExp(-mean);
        std::uint64_t count = 0;
        double product = rng.uniform();
        while (product > limit) {
            ++count;
            product *= rng.uniform();
        }
        return count;
    }
    const double draw = mean + std::sqrt(mean) * NormalDraw(rng);
    return draw <= 0 ? 0 : static_cast<std::uint64_t>(draw + 0.5);
}

}  // namespace velk::loggen
