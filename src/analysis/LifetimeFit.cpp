#include "LifetimeFit.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multimin.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace velk {

namespace {

// The fitted bins, with times relative to the start of the fit.
struct FitData {
    std::vector<double> a;  // bin starts
    std::vector<double> b;  // bin ends
    std::vector<double> n;
    double width = 1;  // nominal bin width
};

using Params = std::array<double, 3>;  // A, τ, B
constexpr int kA = 0;
constexpr int kTau = 1;
constexpr int kB = 2;

// ∫ exp(−t/τ) dt over [a, b), without the cancellation of two nearly equal terms.
double DecayIntegral(double a, double b, double tau) {
    return -tau * std::exp(-a / tau) * std::expm1(-(b - a) / tau);
}

double Mu(const FitData& d, std::size_t k, const Params& p) {
    return (p[kA] * DecayIntegral(d.a[k], d.b[k], p[kTau]) + p[kB] * (d.b[k] - d.a[k])) / d.width;
}

// −ln L without the terms that do not depend on the parameters; +inf where the
// model is not a valid mean.
double NegLogLikelihood(const FitData& d, const Params& p) {
    if (!(p[kTau] > 0))
        return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t k = 0; k < d.n.size(); ++k) {
        const double mu = Mu(d, k, p);
        if (!(mu > 0)) {
            if (d.n[k] > 0 || mu < 0)
                return std::numeric_limits<double>::infinity();
            continue;
        }
        sum += mu - (d.n[k] > 0 ? d.n[k] * std::log(mu) : 0.0);
    }
    return sum;
}

double Chi2(const FitData& d, const Params& p) {
    double sum = 0;
    for (std::size_t k = 0; k < d.n.size(); ++k) {
        const double mu = Mu(d, k, p);
        sum += mu - d.n[k] + (d.n[k] > 0 ? d.n[k] * std::log(d.n[k] / mu) : 0.0);
    }
    return 2 * sum;
}

// ∂μ/∂A, ∂μ/∂τ and ∂μ/∂B of the mean count in [a, b), times relative to the start.
std::array<double, 3> MuGradient(double a, double b, double width, const Params& p) {
    const double tau = p[kTau];
    const auto h1 = [tau](double x) { return std::exp(-x / tau) * (1 + x / tau); };
    return {DecayIntegral(a, b, tau) / width, p[kA] * (h1(a) - h1(b)) / width, (b - a) / width};
}

// Gradient and Hessian of −ln L, from the derivatives of each bin's mean.
// With B held, its row and column are those of the identity, so that a Newton step
// leaves it alone.
void Derivatives(const FitData& d, const Params& p, bool fixB, std::array<double, 3>& grad,
                 std::array<std::array<double, 3>, 3>& hess) {
    grad = {};
    hess = {};
    const double tau = p[kTau];
    // d/dτ of τ·e^(−x/τ), and its second derivative.
    const auto h1 = [tau](double x) { return std::exp(-x / tau) * (1 + x / tau); };
    const auto h2 = [tau](double x) { return std::exp(-x / tau) * x * x / (tau * tau * tau); };
    for (std::size_t k = 0; k < d.n.size(); ++k) {
        const double mu = Mu(d, k, p);
        if (!(mu > 0))
            continue;  // an empty bin of zero mean, the only kind −ln L allows
        const double ak = d.a[k];
        const double bk = d.b[k];
        const std::array<double, 3> dmu = MuGradient(ak, bk, d.width, p);
        const double g1 = (h1(ak) - h1(bk)) / d.width;          // ∂²μ/∂A∂τ
        const double g2 = p[kA] * (h2(ak) - h2(bk)) / d.width;  // ∂²μ/∂τ²
        const double r = 1 - d.n[k] / mu;
        const double w = d.n[k] / (mu * mu);
        for (int i = 0; i < 3; ++i) {
            grad[i] += r * dmu[i];
            for (int j = 0; j < 3; ++j)
                hess[i][j] += w * dmu[i] * dmu[j];
        }
        hess[kA][kTau] += r * g1;
        hess[kTau][kA] += r * g1;
        hess[kTau][kTau] += r * g2;
    }
    if (fixB) {
        grad[kB] = 0;
        for (int i = 0; i < 3; ++i)
            hess[kB][i] = hess[i][kB] = 0;
        hess[kB][kB] = 1;
    }
}

struct Scaled {
    const FitData* data;
    Params scale;
    bool fixB;  // B held at 0: the simplex then moves A and τ only
};

double SimplexObjective(const gsl_vector* x, void* raw) {
    const auto* s = static_cast<const Scaled*>(raw);
    const Params p = {gsl_vector_get(x, 0) * s->scale[0], gsl_vector_get(x, 1) * s->scale[1],
                      s->fixB ? 0.0 : gsl_vector_get(x, 2) * s->scale[2]};
    const double v = NegLogLikelihood(*s->data, p);
    // The simplex needs a finite value to step back from.
    return std::isfinite(v) ? v : 1e300;
}

// Inverse of a symmetric matrix by Cholesky; false when it is not positive definite.
bool InvertPositive(const std::array<std::array<double, 3>, 3>& h,
                    std::array<std::array<double, 3>, 3>& inverse) {
    gsl_matrix* m = gsl_matrix_alloc(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            gsl_matrix_set(m, i, j, h[i][j]);
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    const int rc = gsl_linalg_cholesky_decomp1(m);
    bool ok = rc == GSL_SUCCESS && gsl_linalg_cholesky_invert(m) == GSL_SUCCESS;
    gsl_set_error_handler(previous);
    for (int i = 0; ok && i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            inverse[i][j] = gsl_matrix_get(m, i, j);
            ok = ok && std::isfinite(inverse[i][j]);
        }
    gsl_matrix_free(m);
    return ok;
}

// −ln L minimised from p: the simplex first, then Newton steps. True, with p at the
// minimum and cov the inverse curvature there, when it converged.
bool Minimise(const FitData& d, Params& p, bool fixB, std::array<std::array<double, 3>, 3>& cov) {
    const std::size_t dims = fixB ? 2 : 3;
    if (fixB)
        p[kB] = 0;
    Scaled scaled{&d, {p[kA], p[kTau], std::max(std::abs(p[kB]), 1.0)}, fixB};

    const gsl_multimin_fminimizer_type* type = gsl_multimin_fminimizer_nmsimplex2;
    std::unique_ptr<gsl_multimin_fminimizer, decltype(&gsl_multimin_fminimizer_free)> minimizer(
        gsl_multimin_fminimizer_alloc(type, dims), &gsl_multimin_fminimizer_free);
    gsl_vector* x = gsl_vector_alloc(dims);
    gsl_vector* step = gsl_vector_alloc(dims);
    for (std::size_t i = 0; i < dims; ++i) {
        gsl_vector_set(x, i, p[i] / scaled.scale[i]);
        gsl_vector_set(step, i, 0.3);
    }
    gsl_multimin_function f{&SimplexObjective, dims, &scaled};
    gsl_multimin_fminimizer_set(minimizer.get(), &f, x, step);
    for (int iter = 0; iter < 5000; ++iter) {
        if (gsl_multimin_fminimizer_iterate(minimizer.get()) != GSL_SUCCESS)
            break;
        if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(minimizer.get()), 1e-6) ==
            GSL_SUCCESS)
            break;
    }
    for (std::size_t i = 0; i < dims; ++i)
        p[i] = gsl_vector_get(minimizer->x, i) * scaled.scale[i];
    gsl_vector_free(x);
    gsl_vector_free(step);

    // Newton steps from there, halved while they do not lower −ln L. The simplex
    // cannot tell apart points whose −ln L differ by less than its rounding; the
    // fit has converged when the distance to the minimum that the curvature
    // foresees is far below the 0.5 of one standard error.
    std::array<double, 3> grad;
    std::array<std::array<double, 3>, 3> hess;
    double value = NegLogLikelihood(d, p);
    bool converged = false;
    for (int iter = 0; iter < 50 && std::isfinite(value); ++iter) {
        Derivatives(d, p, fixB, grad, hess);
        if (!InvertPositive(hess, cov))
            break;
        Params newton{};
        double edm = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                newton[i] -= cov[i][j] * grad[j];
                edm += 0.5 * grad[i] * cov[i][j] * grad[j];
            }
        if (edm < 1e-8) {
            converged = true;
            break;
        }
        bool moved = false;
        for (double scale = 1; scale > 1e-3 && !moved; scale /= 2) {
            Params next = p;
            for (int i = 0; i < 3; ++i)
                next[i] += scale * newton[i];
            const double nextValue = NegLogLikelihood(d, next);
            if (nextValue < value) {
                p = next;
                value = nextValue;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return converged;
}

LifetimeFitResult Fail(LifetimeFitResult r, FitStatus status, std::string message) {
    r.status = status;
    r.message = std::move(message);
    return r;
}

// The first bin that starts at or after `from`; the number of bins when none does.
std::size_t FirstBinFrom(const BinnedCounts& data, double from) {
    std::size_t first = 0;
    while (first < data.counts.size() && data.edges[first] < from)
        ++first;
    return first;
}

std::string Nanoseconds(double ns) {
    char text[40];
    std::snprintf(text, sizeof text, "%.0f ns", ns);
    return text;
}

bool GateEndsFirst(const BinnedCounts& data, const FitOptions& options) {
    return options.gateNs > 0 && !data.edges.empty() &&
           static_cast<double>(options.gateNs) + 1 < data.edges.back();
}

// The end of the bins to fit: those that end within the gate, as no decay later
// than the gate's end is recorded.
std::size_t EndBin(const BinnedCounts& data, const FitOptions& options) {
    std::size_t end = data.counts.size();
    if (!GateEndsFirst(data, options))
        return end;
    while (end > 0 && data.edges[end] > static_cast<double>(options.gateNs) + 1)
        --end;
    return end;
}

// Why there are too few events, when the gate is the cause: a decay comes after
// the gate has closed.
std::string ShortGateReason(const BinnedCounts& data, const FitOptions& options) {
    if (!GateEndsFirst(data, options))
        return {};
    return ": the gate of " + std::to_string(options.gateNs) +
           " ns is shorter than the lifetimes sought: " + ShortGateWords(options.gateNs) +
           "; a gate of 10 µs or more is needed";
}

// The fit over the bins from `first` on; `requestedStart` names the start in words
// when no bin is left.
LifetimeFitResult FitFromBin(const BinnedCounts& data, std::size_t first, double requestedStart,
                             const FitOptions& options) {
    const std::size_t end = EndBin(data, options);
    LifetimeFitResult r;
    r.binned = data;
    FitData d;
    d.width = data.nominalWidth();
    r.t0 = first < end ? data.edges[first] : 0;
    r.tEnd = data.counts.empty() ? 0 : data.edges[end];
    r.endsAtGate = end < data.counts.size();
    r.gateNs = options.gateNs;
    std::size_t occupied = 0;
    double total = 0;
    double sumT = 0;
    for (std::size_t k = first; k < end; ++k) {
        d.a.push_back(data.edges[k] - r.t0);
        d.b.push_back(data.edges[k + 1] - r.t0);
        d.n.push_back(data.counts[k]);
        occupied += data.counts[k] > 0;
        total += data.counts[k];
        sumT += data.counts[k] * 0.5 * (d.a.back() + d.b.back());
    }
    r.candidates = static_cast<std::int64_t>(std::llround(total));
    r.ndf = static_cast<int>(d.n.size()) - 3;
    if (total < static_cast<double>(options.minCandidates)) {
        const double start = first < end ? r.t0 : requestedStart;
        return Fail(r, FitStatus::TooFewCandidates,
                    "too few events to fit (" + std::to_string(r.candidates) +
                        " events with a candidate from " + Nanoseconds(start) + ", at least " +
                        std::to_string(options.minCandidates) + " needed)" +
                        ShortGateReason(data, options));
    }
    if (r.ndf < 1 || occupied < 3) {
        return Fail(r, FitStatus::TooFewBins,
                    "the candidates fill too few bins to fit three parameters");
    }

    // Start: the mean time for τ, the tail for B, the first bin for A.
    const std::size_t tail = std::max<std::size_t>(1, d.n.size() / 8);
    double tailCounts = 0;
    double tailWidth = 0;
    for (std::size_t k = d.n.size() - tail; k < d.n.size(); ++k) {
        tailCounts += d.n[k];
        tailWidth += d.b[k] - d.a[k];
    }
    const double range = d.b.back();
    Params p;
    p[kB] = tailCounts / tailWidth * d.width;
    p[kTau] = std::clamp(sumT / total, range / 50, range);
    p[kA] = std::max(d.n[0] * d.width / (d.b[0] - d.a[0]) - p[kB], 1.0);
    std::array<std::array<double, 3>, 3> cov;
    bool fixB = false;
    const Params start = p;
    bool converged = Minimise(d, p, false, cov);
    if (!converged && !(p[kB] > 0)) {
        // With next to no background the minimum can lie where the model reaches
        // zero in an empty bin, beyond which −ln L is not defined: B is held at 0.
        fixB = true;
        p = start;
        converged = Minimise(d, p, true, cov);
        r.ndf += 1;
    }
    if (!converged)
        return Fail(r, FitStatus::NoConvergence, "the fit did not converge");
    if (!(p[kTau] > 0))
        return Fail(r, FitStatus::NonPositiveLifetime, "the fit gave no positive lifetime");
    if (!(p[kA] > 0))
        return Fail(r, FitStatus::NoDecay, "the fit found no decaying part above the background");
    std::array<double, 3> grad;
    std::array<std::array<double, 3>, 3> hess;
    Derivatives(d, p, fixB, grad, hess);
    if (!InvertPositive(hess, cov) || !(cov[kTau][kTau] > 0)) {
        return Fail(r, FitStatus::SingularCurvature,
                    "the likelihood has no curvature to give the lifetime's error");
    }
    r.status = FitStatus::Ok;
    r.amplitude = p[kA];
    r.tau = p[kTau];
    r.background = p[kB];
    r.tauError = std::sqrt(cov[kTau][kTau]);
    r.backgroundFixed = fixB;
    r.backgroundError = fixB ? 0.0 : std::sqrt(std::max(cov[kB][kB], 0.0));
    r.covariance = cov;
    if (fixB) {
        for (int i = 0; i < 3; ++i)
            r.covariance[kB][i] = r.covariance[i][kB] = 0;
    }
    r.chi2 = Chi2(d, p);
    r.probability = gsl_cdf_chisq_Q(std::max(r.chi2, 0.0), r.ndf);
    return r;
}

// The bin the fit chooses to start at, as DefaultFitStart describes.
std::size_t DefaultStartBin(const BinnedCounts& data, const FitOptions& options) {
    const std::size_t bins = EndBin(data, options);
    std::size_t first = FirstBinFrom(data, kPromptEndNs);
    if (first >= bins)
        first = 0;  // the whole range lies before the end of the prompt region
    const std::size_t latest = std::max(first, bins / 2);
    for (; first < latest; ++first) {
        const LifetimeFitResult later = FitFromBin(data, first + 1, data.edges[first + 1], options);
        if (!later.ok())
            break;
        const double a = data.edges[first];
        const double b = data.edges[first + 1];
        const double mu = later.expected(a, b);
        const double sigma = std::sqrt(std::max(mu, 0.0) + later.expectedVariance(a, b));
        if (!(data.counts[first] - mu > kPromptExcessSigmas * sigma))
            break;
    }
    return first;
}

}  // namespace

double LifetimeFitResult::expected(double a, double b) const {
    const double w = binned.nominalWidth();
    if (!(tau > 0) || !(w > 0))
        return 0;
    return (amplitude * DecayIntegral(a - t0, b - t0, tau) + background * (b - a)) / w;
}

double LifetimeFitResult::expectedVariance(double a, double b) const {
    const double w = binned.nominalWidth();
    if (!(tau > 0) || !(w > 0))
        return 0;
    const std::array<double, 3> g = MuGradient(a - t0, b - t0, w, {amplitude, tau, background});
    double variance = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            variance += g[i] * covariance[i][j] * g[j];
    return std::max(variance, 0.0);
}

BinnedCounts Rebin(const Histogram& fine, std::size_t bins) {
    BinnedCounts out;
    const std::size_t n = fine.size();
    bins = std::clamp<std::size_t>(bins, 1, n);
    std::size_t from = 0;
    out.edges.push_back(fine.lowEdge(0));
    for (std::size_t k = 1; k <= bins; ++k) {
        const std::size_t to = (n * k + bins / 2) / bins;
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += static_cast<double>(fine.count(i));
        out.counts.push_back(sum);
        out.edges.push_back(to == n ? fine.hi() : fine.lowEdge(to));
        from = to;
    }
    return out;
}

LifetimeFitResult FitLifetime(const Histogram& fine, const FitOptions& options) {
    return FitLifetime(Rebin(fine, options.bins), options);
}

double DefaultFitStart(const BinnedCounts& data, const FitOptions& options) {
    if (data.counts.empty())
        return 0;
    return data.edges[DefaultStartBin(data, options)];
}

LifetimeFitResult FitLifetime(const BinnedCounts& data, const FitOptions& options) {
    if (options.fitFrom)
        return FitFromBin(data, FirstBinFrom(data, *options.fitFrom), *options.fitFrom, options);
    const std::size_t first = DefaultStartBin(data, options);
    LifetimeFitResult r =
        FitFromBin(data, first, data.counts.empty() ? 0 : data.edges[first], options);
    r.startChosen = true;
    return r;
}

int DecimalsOfError(double error) {
    constexpr int kMost = 6;
    if (!std::isfinite(error) || error <= 0)
        return kMost;
    // Two significant digits; counted again after rounding, as 0.0996 rounds to 0.10.
    const auto twoDigits = [](double e) { return 1 - static_cast<int>(std::floor(std::log10(e))); };
    const int first = std::clamp(twoDigits(error), -kMost, kMost);
    const double scale = std::pow(10.0, first);
    const double rounded = std::round(error * scale) / scale;
    return std::clamp(twoDigits(rounded), 0, kMost);
}

std::string DescribeFitResult(const LifetimeFitResult& fit) {
    if (!fit.ok())
        return "No lifetime fit: " + fit.message + ".";
    const double tau = fit.tau / 1000;
    const double err = fit.tauError / 1000;
    const int decimals = DecimalsOfError(err);
    char background[40] = "background held at 0";
    if (!fit.backgroundFixed)
        std::snprintf(background, sizeof background, "background %.1f per bin", fit.background);
    char text[200];
    std::snprintf(text, sizeof text, "τ = %.*f ± %.*f µs, %s, χ²/ndf = %.1f/%d, fitted from %s",
                  decimals, tau, decimals, err, background, fit.chi2, fit.ndf,
                  Nanoseconds(fit.t0).c_str());
    if (fit.endsAtGate)
        return text + (" to " + Nanoseconds(fit.tEnd) + " (the gate of " +
                       std::to_string(fit.gateNs) + " ns ends the fit)");
    return text;
}

std::string ShortGateWords(std::int32_t gateNs) {
    if (gateNs <= kPromptEndNs)
        return "it closes before the fit can start, so decays cannot be measured";
    const auto seenUpTo = [](double ns) {
        return 100 * (std::exp(-kPromptEndNs / kMuonLifetimeNs) - std::exp(-ns / kMuonLifetimeNs));
    };
    if (gateNs >= kDecayGateNs)
        return "it measures decays only up to " + std::to_string(gateNs) + " ns";
    char text[160];
    std::snprintf(text, sizeof text,
                  "it measures decays only up to %d ns (%.0f %% of all decays fall between "
                  "%.0f ns and the gate, against %.0f %% with a gate of 10 µs)",
                  gateNs, seenUpTo(gateNs), kPromptEndNs, seenUpTo(kDecayGateNs));
    return text;
}

std::string FitWarning(const LifetimeFitResult& fit) {
    return fit.poor() ? "poor fit: the model does not describe the data; try a later Fit from" : "";
}

std::string DescribeFit(const LifetimeFitResult& fit) {
    const std::string warning = FitWarning(fit);
    return DescribeFitResult(fit) + (warning.empty() ? "" : "; " + warning);
}

double ChiSquareProbability(double chi2, int ndf) {
    return ndf < 1 ? 1.0 : gsl_cdf_chisq_Q(chi2, ndf);
}

}  // namespace velk
