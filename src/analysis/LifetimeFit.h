#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Histogram.h"

namespace velk {

// Counts in bins of any widths; edges has one more element than counts.
struct BinnedCounts {
    std::vector<double> edges;
    std::vector<double> counts;
    // The width that "per bin" refers to: the whole range over the number of bins.
    double nominalWidth() const {
        return counts.empty() ? 0.0 : (edges.back() - edges.front()) / counts.size();
    }
};

// The fine histogram gathered into `bins` bins whose edges fall on its own edges,
// as equal as its bins allow.
BinnedCounts Rebin(const Histogram& fine, std::size_t bins);

struct FitOptions {
    std::size_t bins = 40;
    // Bins that start before this time (ns) are left out of the fit, so that the
    // prompt region can be skipped; the first bin edge at or after it starts the fit.
    // Without it the fit chooses its start (DefaultFitStart).
    std::optional<double> fitFrom;
    // Fewer candidates than this in the fitted bins give no fit.
    std::int64_t minCandidates = 20;
    // The longest gate (ns) the run's events were taken with; 0 when unknown. With
    // too few events, a gate shorter than the lifetimes sought is named as the cause.
    std::int32_t gateNs = 0;
};

// The start a fit chooses for itself. Pulses that follow the muon's own pulses
// within a few hundred ns (after-pulses, a second particle) pile up at short
// times, above the decay curve. The fit starts at the first bin edge at or after
// kPromptEndNs (at the lower limit when the whole range lies before it). While the
// first fitted bin holds more than kPromptExcessSigmas standard deviations above
// what the fit of the bins after it expects there (the Poisson spread of that
// count and the fit's own uncertainty together), the start moves one bin later,
// but no later than halfway through the bins.
inline constexpr double kPromptEndNs = 500;
inline constexpr double kPromptExcessSigmas = 3;
double DefaultFitStart(const BinnedCounts& data, const FitOptions& options = {});

// Below this χ² probability the model does not describe the data.
inline constexpr double kPoorFitProbability = 0.001;

enum class FitStatus {
    Ok,
    TooFewCandidates,
    TooFewBins,
    NoConvergence,
    NonPositiveLifetime,
    NoDecay,
    SingularCurvature,
};

// N(t) = A·exp(−(t − t0)/τ) + B in counts per nominal bin width, t0 being the
// start of the fit. The numbers mean something only when status is Ok.
struct LifetimeFitResult {
    FitStatus status = FitStatus::TooFewCandidates;
    std::string message;
    double t0 = 0;            // ns
    double tEnd = 0;          // ns, the end of the last bin fitted
    bool endsAtGate = false;  // the gate ended the fit before the last bin
    std::int32_t gateNs = 0;  // that gate
    double tau = 0;           // ns
    double tauError = 0;      // ns
    double amplitude = 0;     // per bin at t0
    double background = 0;    // per bin
    double backgroundError = 0;
    bool backgroundFixed = false;  // held at 0: a free background ran below zero
    double chi2 = 0;               // likelihood ratio
    int ndf = 0;
    double probability = 0;  // of a χ² at least this large, were the model right
    // Of A, τ and B, in that order; B's row and column are 0 when it is held.
    std::array<std::array<double, 3>, 3> covariance{};
    bool startChosen = false;     // the fit chose its start (no fitFrom was given)
    std::int64_t candidates = 0;  // in the fitted bins
    BinnedCounts binned;          // every bin, fitted or not, for the plot

    bool ok() const { return status == FitStatus::Ok; }
    bool poor() const { return ok() && probability < kPoorFitProbability; }
    // Expected count of the model in [a, b), per nominal bin width.
    double expected(double a, double b) const;
    // The variance of expected(a, b) that the parameters' errors give.
    double expectedVariance(double a, double b) const;
};

// The probability of a χ² at least `chi2` with `ndf` degrees of freedom; 1 for ndf < 1.
double ChiSquareProbability(double chi2, int ndf);

// Binned Poisson maximum likelihood, the model integrated over each bin. With a
// gate shorter than the range, the fit ends with the last bin that ends within it:
// no decay later than the gate is recorded, so the bins beyond are empty by design.
LifetimeFitResult FitLifetime(const BinnedCounts& data, const FitOptions& options = {});
LifetimeFitResult FitLifetime(const Histogram& fine, const FitOptions& options = {});

// "τ = 2.130 ± 0.050 µs, background 0.8 per bin, χ²/ndf = 36.2/37, fitted from 690 ns"
// (and "to 4855 ns (the gate of 5000 ns ends the fit)" when the gate ends it),
// followed by FitWarning's words when there are any, or why there is no fit. The
// error is shown to two significant digits and τ to the same decimal place.
std::string DescribeFit(const LifetimeFitResult& fit);
// DescribeFit without the warning.
std::string DescribeFitResult(const LifetimeFitResult& fit);
// The decimals that show `error` to two significant digits once rounded to them
// (0.112 → 2, 1.2 → 1, 0.0996 → 2 as it shows 0.10), from 0 to 6.
int DecimalsOfError(double error);
// The mean lifetime of a muon at rest, ns; what a gate's reach is measured by.
inline constexpr double kMuonLifetimeNs = 2197;
// A gate this long measures nearly every decay.
inline constexpr std::int32_t kDecayGateNs = 10000;
// What a gate of `gateNs` shorter than the range sought means for decays: "it
// measures decays only up to 5000 ns (69 % of all decays …)", or that it measures
// none when it closes before the fit's own start.
std::string ShortGateWords(std::int32_t gateNs);
// "poor fit: …" for a fit whose χ² probability is below kPoorFitProbability; else empty.
std::string FitWarning(const LifetimeFitResult& fit);

}  // namespace velk
