#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/LifetimeFit.h"

namespace velk {
namespace {

// Expected counts of A·exp(−(t − t0)/τ) + B per nominal bin, written out here
// rather than taken from the fit's own code.
BinnedCounts ModelCounts(double lo, double hi, int bins, double t0, double a, double tau,
                         double b) {
    BinnedCounts out;
    const double w = (hi - lo) / bins;
    for (int k = 0; k <= bins; ++k)
        out.edges.push_back(lo + w * k);
    for (int k = 0; k < bins; ++k) {
        const double x0 = out.edges[k] - t0;
        const double x1 = out.edges[k + 1] - t0;
        out.counts.push_back((a * tau * (std::exp(-x0 / tau) - std::exp(-x1 / tau)) + b * w) / w);
    }
    return out;
}

struct KnownCase {
    const char* name;
    double lo, hi;
    int bins;
    double fitFrom;
    double a, tau, b;
};

class FitKnownAnswer : public ::testing::TestWithParam<KnownCase> {};

TEST_P(FitKnownAnswer, GivesBackTheModelThatMadeTheCounts) {
    const KnownCase& c = GetParam();
    FitOptions options;
    options.bins = static_cast<std::size_t>(c.bins);
    options.fitFrom = c.fitFrom;
    // The fit starts at the first edge at or after fitFrom; the model is made relative to it.
    const double w = (c.hi - c.lo) / c.bins;
    const double t0 = c.fitFrom <= c.lo ? c.lo : c.lo + w * std::ceil((c.fitFrom - c.lo) / w);
    const BinnedCounts data = ModelCounts(c.lo, c.hi, c.bins, t0, c.a, c.tau, c.b);
    const LifetimeFitResult fit = FitLifetime(data, options);
    ASSERT_TRUE(fit.ok()) << fit.message;
    EXPECT_DOUBLE_EQ(fit.t0, t0);
    EXPECT_NEAR(fit.tau, c.tau, 1e-5 * c.tau);
    EXPECT_NEAR(fit.amplitude, c.a, 1e-5 * c.a);
    EXPECT_NEAR(fit.background, c.b, 1e-5 * c.a);
    EXPECT_NEAR(fit.chi2, 0, 1e-7);
    EXPECT_EQ(fit.ndf, c.bins - static_cast<int>(std::lround((t0 - c.lo) / w)) - 3);
    EXPECT_GT(fit.tauError, 0);
    EXPECT_LT(fit.tauError, c.tau);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitKnownAnswer,
    ::testing::Values(KnownCase{"MuonWithBackground", 200, 10000, 40, -1e9, 400, 2197, 5},
                      KnownCase{"NoBackground", 200, 10000, 40, -1e9, 400, 1500, 0},
                      KnownCase{"FewCountsPerBin", 200, 10000, 40, -1e9, 3, 2197, 0.5},
                      KnownCase{"BackgroundDominates", 0, 20000, 50, -1e9, 20, 2000, 80},
                      KnownCase{"LateFitStart", 200, 10000, 40, 500, 400, 2197, 5},
                      KnownCase{"ShortLifetimeFewBins", 0, 1000, 8, -1e9, 1000, 150, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A prompt excess in the first bins must not pull τ once the fit starts after it;
// fitted from the lower limit, the fit is poor and says so.
TEST(FitLifetime, LaterStartLeavesOutThePromptBins) {
    BinnedCounts data = ModelCounts(200, 10000, 40, 690, 400, 2197, 5);
    data.counts[0] += 5000;
    data.counts[1] += 2000;
    FitOptions options;
    options.fitFrom = 500;
    const LifetimeFitResult late = FitLifetime(data, options);
    ASSERT_TRUE(late.ok()) << late.message;
    EXPECT_DOUBLE_EQ(late.t0, 690);
    EXPECT_NEAR(late.tau, 2197, 1e-3);
    EXPECT_FALSE(late.poor());
    EXPECT_EQ(FitWarning(late), "");
    EXPECT_FALSE(late.startChosen);

    options.fitFrom = 200;
    const LifetimeFitResult all = FitLifetime(data, options);
    ASSERT_TRUE(all.ok()) << all.message;
    EXPECT_GT(std::abs(all.tau - 2197), 100);
    EXPECT_LT(all.probability, kPoorFitProbability);
    EXPECT_TRUE(all.poor());
    const std::string words = DescribeFit(all);
    EXPECT_EQ(words, DescribeFitResult(all) +
                         "; poor fit: the model does not describe the data; try a later Fit from");
}

// Without a start of the user's, the fit starts at the first bin edge at or after
// 500 ns, and later while the first bin stands well above the decay that the later
// bins show. The prompt part here is an exponential of its own, computed apart
// from the fit; the data are its expected counts, with no noise.
struct StartCase {
    const char* name;
    double lo, hi;
    int bins;
    double promptPerNs;  // at the lower limit
    double promptTau;    // ns
    double tau;
    double firstEdgeAfter500;
    bool later;  // the prompt part has not ended there
};

class DefaultStart : public ::testing::TestWithParam<StartCase> {};

double PromptCount(const StartCase& c, double a, double b) {
    return c.promptPerNs * c.promptTau *
           (std::exp(-(a - c.lo) / c.promptTau) - std::exp(-(b - c.lo) / c.promptTau));
}

TEST_P(DefaultStart, StartsAfterThePromptPeak) {
    const StartCase& c = GetParam();
    BinnedCounts data = ModelCounts(c.lo, c.hi, c.bins, c.lo, 400, c.tau, 5);
    for (std::size_t k = 0; k < data.counts.size(); ++k)
        data.counts[k] += PromptCount(c, data.edges[k], data.edges[k + 1]);
    const LifetimeFitResult fit = FitLifetime(data);
    ASSERT_TRUE(fit.ok()) << fit.message;
    EXPECT_TRUE(fit.startChosen);
    EXPECT_EQ(fit.t0, DefaultFitStart(data));
    EXPECT_EQ(fit.t0 > c.firstEdgeAfter500, c.later) << fit.t0;
    EXPECT_GE(fit.t0, c.firstEdgeAfter500);
    EXPECT_LE(fit.t0, c.lo + (c.hi - c.lo) / 2);
    const std::size_t first = static_cast<std::size_t>(
        std::find(data.edges.begin(), data.edges.end(), fit.t0) - data.edges.begin());
    // Beyond the first edge after 500 ns only because the bin before was far above the
    // decay alone; what the prompt part adds in the first fitted bin is within the
    // bin's own Poisson spread.
    if (fit.t0 > c.firstEdgeAfter500) {
        const double before = PromptCount(c, data.edges[first - 1], data.edges[first]);
        EXPECT_GT(before, 2 * std::sqrt(data.counts[first - 1]));
    }
    EXPECT_LT(PromptCount(c, data.edges[first], data.edges[first + 1]),
              4 * std::sqrt(data.counts[first]));
    // What the prompt part leaves in the fitted bins pulls τ by less than its error.
    EXPECT_LT(std::abs(fit.tau - c.tau), 3 * fit.tauError) << DescribeFit(fit);
    EXPECT_FALSE(fit.poor()) << DescribeFit(fit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultStart,
    ::testing::Values(
        // 245 ns bins: edges 200, 445, 690, …
        StartCase{"NoPromptPeak", 200, 10000, 40, 0, 100, 2197, 690, false},
        StartCase{"PromptPeakOverBy690", 200, 10000, 40, 50, 60, 2197, 690, false},
        StartCase{"PromptPeakPastTheFirstEdge", 200, 10000, 40, 200, 150, 2197, 690, true},
        StartCase{"SmallPromptPeakPastTheFirstEdge", 200, 10000, 40, 20, 150, 2197, 690, true},
        StartCase{"PromptPeakPastTheFirstEdgeFineBins", 200, 10000, 200, 200, 150, 2197, 543, true},
        StartCase{"LowerLimitAfter500", 1000, 20000, 40, 0, 100, 2197, 1000, false},
        StartCase{"RangeBefore500FromTheLowerLimit", 0, 480, 24, 0, 100, 150, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A generated 1.5 µs run with no background: the late bins are empty, and a free
// background runs below zero, where those bins would get a negative mean. It is
// held at 0 and the fit still gives τ.
TEST(FitLifetime, BackgroundThatWouldRunNegativeIsHeldAtZero) {
    BinnedCounts data;
    data.counts = {560, 360, 338, 192, 199, 203, 188, 154, 119, 116, 100, 69, 62, 64,
                   64,  47,  29,  24,  26,  21,  27,  14,  10,  6,   6,   4,  6,  1,
                   17,  5,   3,   3,   5,   0,   0,   1,   1,   0,   0,   0};
    for (std::size_t k = 0; k <= data.counts.size(); ++k)
        data.edges.push_back(200 + 245.0 * static_cast<double>(k));
    FitOptions options;
    options.fitFrom = 500;
    const LifetimeFitResult fit = FitLifetime(data, options);
    ASSERT_TRUE(fit.ok()) << fit.message;
    EXPECT_TRUE(fit.backgroundFixed);
    EXPECT_EQ(fit.background, 0);
    EXPECT_EQ(fit.ndf, 38 - 2);
    EXPECT_GT(fit.tau, 1300);
    EXPECT_LT(fit.tau, 1700);
    EXPECT_NE(DescribeFit(fit).find("background held at 0"), std::string::npos) << DescribeFit(fit);
}

// The curvature error of Poisson counts falls as one over the root of the counts.
TEST(FitLifetime, ErrorScalesWithTheRootOfTheCounts) {
    const BinnedCounts small = ModelCounts(200, 10000, 40, 200, 100, 2197, 2);
    BinnedCounts large = small;
    for (double& n : large.counts)
        n *= 4;
    FitOptions options;
    options.fitFrom = 200;
    const LifetimeFitResult a = FitLifetime(small, options);
    const LifetimeFitResult b = FitLifetime(large, options);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NEAR(a.tauError / b.tauError, 2.0, 1e-4);
    // For a pure exponential over [0, ∞) the error would be τ/√N; the finite range and
    // the background make it larger, but not by orders of magnitude.
    double n = 0;
    for (double c : small.counts)
        n += c;
    EXPECT_GT(a.tauError, 2197 / std::sqrt(n));
    EXPECT_LT(a.tauError, 5 * 2197 / std::sqrt(n));
}

struct NoFitCase {
    const char* name;
    std::vector<double> counts;  // over 0..counts.size() * 100 ns
    double fitFrom;
    FitStatus status;
};

class NoFit : public ::testing::TestWithParam<NoFitCase> {};

TEST_P(NoFit, SaysWhyAndGivesNoNumbers) {
    const NoFitCase& c = GetParam();
    BinnedCounts data;
    for (std::size_t k = 0; k <= c.counts.size(); ++k)
        data.edges.push_back(100.0 * static_cast<double>(k));
    data.counts = c.counts;
    FitOptions options;
    options.fitFrom = c.fitFrom;
    const LifetimeFitResult fit = FitLifetime(data, options);
    EXPECT_EQ(fit.status, c.status);
    EXPECT_FALSE(fit.ok());
    EXPECT_FALSE(fit.message.empty());
    const std::string words = DescribeFit(fit);
    EXPECT_EQ(words.rfind("No lifetime fit: ", 0), 0u) << words;
    EXPECT_EQ(words.find("τ"), std::string::npos) << words;
    EXPECT_EQ(words.find("χ²"), std::string::npos) << words;
}

std::vector<double> Bins(std::size_t n, std::initializer_list<std::pair<std::size_t, double>> set) {
    std::vector<double> v(n, 0.0);
    for (auto [i, c] : set)
        v[i] = c;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoFit,
    ::testing::Values(
        NoFitCase{"Empty", Bins(40, {}), -1, FitStatus::TooFewCandidates},
        NoFitCase{"NineteenCandidates", Bins(40, {{0, 8}, {1, 5}, {2, 3}, {5, 2}, {20, 1}}), -1,
                  FitStatus::TooFewCandidates},
        NoFitCase{"EnoughOnlyBeforeTheFitStart", Bins(40, {{0, 500}, {1, 300}, {2, 100}, {30, 5}}),
                  1000, FitStatus::TooFewCandidates},
        NoFitCase{"AllInOneBin", Bins(40, {{7, 1000}}), -1, FitStatus::TooFewBins},
        NoFitCase{"TwoBinsOnly", Bins(40, {{0, 600}, {3, 200}}), -1, FitStatus::TooFewBins},
        NoFitCase{"NoDegreeOfFreedom", Bins(3, {{0, 60}, {1, 30}, {2, 15}}), -1,
                  FitStatus::TooFewBins},
        NoFitCase{"FitStartPastTheEnd", Bins(40, {{0, 600}, {1, 300}, {2, 150}}), 1e6,
                  FitStatus::TooFewCandidates}),
    [](const auto& info) { return std::string(info.param.name); });

// Too few to fit: the words count events, as the fitted histogram holds one
// candidate per event, and say from where they were counted.
TEST(DescribeFit, TooFewSaysHowManyEventsHaveACandidateFromTheStart) {
    BinnedCounts data;
    for (int k = 0; k <= 40; ++k)
        data.edges.push_back(200 + 245.0 * k);
    data.counts.assign(40, 0.0);
    data.counts[0] = 30;  // before the start
    data.counts[3] = 10;
    data.counts[9] = 8;
    const LifetimeFitResult fit = FitLifetime(data);
    EXPECT_EQ(fit.status, FitStatus::TooFewCandidates);
    EXPECT_EQ(DescribeFit(fit),
              "No lifetime fit: too few events to fit (18 events with a candidate from 690 ns, at "
              "least 20 needed).");
}

// A gate shorter than the lifetimes sought is why there are too few: it is named.
// A gate as long as the range, or one not known, is not.
TEST(DescribeFit, TooFewNamesAGateShorterThanTheRange) {
    BinnedCounts data;
    for (int k = 0; k <= 40; ++k)
        data.edges.push_back(200 + 245.0 * k);
    data.counts.assign(40, 0.0);
    data.counts[3] = 5;
    const std::string tooFew =
        "No lifetime fit: too few events to fit (5 events with a candidate from 690 ns, at least "
        "20 needed)";
    FitOptions options;
    options.gateNs = 640;
    // The fit ends with the gate: no candidate lies before 640 ns, and the fit
    // starts at the range's start, as the range within the gate is all prompt.
    EXPECT_EQ(DescribeFit(FitLifetime(data, options)),
              "No lifetime fit: too few events to fit (0 events with a candidate from 200 ns, at "
              "least 20 needed): the gate of 640 ns is shorter than the lifetimes sought: it "
              "measures decays only up to 640 ns (5 % of all decays fall between 500 ns and the "
              "gate, against 79 % with a gate of 10 µs); a gate of 10 µs or more is needed.");
    options.gateNs = 400;
    EXPECT_EQ(DescribeFit(FitLifetime(data, options)),
              "No lifetime fit: too few events to fit (0 events with a candidate from 200 ns, at "
              "least 20 needed): the gate of 400 ns is shorter than the lifetimes sought: it "
              "closes before the fit can start, so decays cannot be measured; a gate of 10 µs or "
              "more is needed.");
    for (std::int32_t gate : {0, 10000, 12000}) {
        options.gateNs = gate;
        EXPECT_EQ(DescribeFit(FitLifetime(data, options)), tooFew + ".") << gate;
    }
}

// Decays of a run with a 5 µs gate, recorded only up to it: the bins beyond are
// empty because the gate had closed. The fit stops where the gate ends and gives
// back the lifetime; run on to the range's end it would bend τ down and be poor.
struct GateCase {
    const char* name;
    std::int32_t gateNs;
    double endNs;  // of the last bin fitted
    bool endsAtGate;
};

class FitAndGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(FitAndGate, TheFitEndsWhereTheGateEnds) {
    const GateCase& c = GetParam();
    BinnedCounts data = ModelCounts(0, 10000, 40, 500, 400, 2197, 2);
    for (std::size_t k = 0; k < data.counts.size(); ++k) {
        if (data.edges[k + 1] > 5000)
            data.counts[k] = 0;
    }
    FitOptions options;
    options.fitFrom = 500;
    options.gateNs = c.gateNs;
    const LifetimeFitResult fit = FitLifetime(data, options);
    ASSERT_TRUE(fit.ok()) << fit.message;
    EXPECT_EQ(fit.tEnd, c.endNs);
    EXPECT_EQ(fit.endsAtGate, c.endsAtGate);
    const bool suffix = DescribeFit(fit).ends_with(
        ", fitted from 500 ns to " + std::to_string(static_cast<int>(c.endNs)) +
        " ns (the gate of " + std::to_string(c.gateNs) + " ns ends the fit)");
    EXPECT_EQ(suffix, c.endsAtGate) << DescribeFit(fit);
    if (c.endsAtGate) {
        EXPECT_NEAR(fit.tau, 2197, 1e-3 * 2197);
        EXPECT_FALSE(fit.poor());
    } else {
        EXPECT_LT(fit.tau, 2000);
    }
}

const GateCase kGateCases[] = {
    {"FiveMicroseconds", 5000, 5000, true},
    {"BetweenBinEdges", 5100, 5000, true},
    {"GateNotKnown", 0, 10000, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FitAndGate, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitLifetime, CountsRisingWithTimeGiveNoLifetime) {
    // Counts that grow with t fit only as a background minus a decay: no lifetime.
    BinnedCounts data;
    for (int k = 0; k <= 40; ++k)
        data.edges.push_back(250.0 * k);
    for (int k = 0; k < 40; ++k)
        data.counts.push_back(std::round(10 * std::exp(k / 10.0)));
    const LifetimeFitResult fit = FitLifetime(data);
    EXPECT_FALSE(fit.ok()) << DescribeFit(fit);
    EXPECT_FALSE(fit.message.empty());
}

TEST(Rebin, EdgesFallOnFineEdgesAndNoCountIsLost) {
    struct Case {
        double lo;
        int fineBins;
        std::size_t bins;
    };
    for (const Case& c : {Case{200, 9801, 40}, Case{0, 40, 40}, Case{0, 7, 40}, Case{5, 100, 3}}) {
        Histogram fine(c.lo, c.lo + c.fineBins, static_cast<std::size_t>(c.fineBins));
        for (int i = 0; i < c.fineBins; ++i)
            for (int k = 0; k <= i % 5; ++k)
                fine.add(c.lo + i + 0.5);
        const BinnedCounts out = Rebin(fine, c.bins);
        const std::size_t expectedBins = std::min<std::size_t>(c.bins, c.fineBins);
        ASSERT_EQ(out.counts.size(), expectedBins);
        ASSERT_EQ(out.edges.size(), expectedBins + 1);
        EXPECT_EQ(out.edges.front(), fine.lo());
        EXPECT_EQ(out.edges.back(), fine.hi());
        double sum = 0;
        for (std::size_t k = 0; k < out.counts.size(); ++k) {
            sum += out.counts[k];
            EXPECT_LT(out.edges[k], out.edges[k + 1]);
            EXPECT_EQ(out.edges[k], std::floor(out.edges[k]));  // on a 1 ns fine edge
            // As equal as the fine bins allow.
            EXPECT_LE(std::abs((out.edges[k + 1] - out.edges[k]) - out.nominalWidth()), 1.0);
        }
        EXPECT_EQ(sum, static_cast<double>(fine.inRange()));
    }
}

TEST(DescribeFit, WordsShowTheErrorToTwoDigitsAndTauToTheSamePlace) {
    struct Case {
        double tau, err, b, chi2;
        int ndf;
        double t0, probability;
        const char* words;
    };
    const std::string poor =
        "; poor fit: the model does not describe the data; try a later Fit from";
    for (const Case& c :
         {Case{
              2130, 50, 0.8, 36.2, 37, 690, 0.5,
              "τ = 2.130 ± 0.050 µs, background 0.8 per bin, χ²/ndf = 36.2/37, fitted from 690 ns"},
          Case{
              2197.4, 12, 3.04, 40.04, 37, 200, 0.3,
              "τ = 2.197 ± 0.012 µs, background 3.0 per bin, χ²/ndf = 40.0/37, fitted from 200 ns"},
          Case{
              1500, 3.2, 0, 0, 1, 543, 1,
              "τ = 1.5000 ± 0.0032 µs, background 0.0 per bin, χ²/ndf = 0.0/1, fitted from 543 ns"},
          Case{
              25000, 4000, -0.5, 100, 20, 1000, 0.0011,
              "τ = 25.0 ± 4.0 µs, background -0.5 per bin, χ²/ndf = 100.0/20, fitted from 1000 ns"},
          Case{1430, 10, 2, 5228, 37, 200, 0.0009,
               "τ = 1.430 ± 0.010 µs, background 2.0 per bin, χ²/ndf = 5228.0/37, fitted from 200 "
               "ns"},
          Case{1430, 10, 2, 70, 37, 200, 0,
               "τ = 1.430 ± 0.010 µs, background 2.0 per bin, χ²/ndf = 70.0/37, fitted from 200 "
               "ns"}}) {
        LifetimeFitResult fit;
        fit.status = FitStatus::Ok;
        fit.tau = c.tau;
        fit.tauError = c.err;
        fit.background = c.b;
        fit.chi2 = c.chi2;
        fit.ndf = c.ndf;
        fit.t0 = c.t0;
        fit.probability = c.probability;
        EXPECT_EQ(DescribeFitResult(fit), c.words);
        EXPECT_EQ(DescribeFit(fit), c.words + (c.probability < 0.001 ? poor : ""));
    }
}

struct RoundingCase {
    const char* name;
    double tauNs, errorNs;
    const char* shown;  // the words' "τ = … µs"
};

class FitRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(FitRounding, ErrorToTwoSignificantDigitsTauToTheSamePlace) {
    LifetimeFitResult fit;
    fit.status = FitStatus::Ok;
    fit.tau = GetParam().tauNs;
    fit.tauError = GetParam().errorNs;
    fit.ndf = 10;
    fit.probability = 0.5;
    const std::string words = DescribeFitResult(fit);
    EXPECT_EQ(words.substr(0, words.find(',')), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    DescribeFit, FitRounding,
    ::testing::Values(RoundingCase{"ThreeDigitError", 2120, 112, "τ = 2.12 ± 0.11 µs"},
                      RoundingCase{"ErrorOfMicroseconds", 2100, 1200, "τ = 2.1 ± 1.2 µs"},
                      RoundingCase{"ErrorOfFewNanoseconds", 2197, 5, "τ = 2.1970 ± 0.0050 µs"},
                      RoundingCase{"ErrorRoundingUpToTen", 2197, 99.6, "τ = 2.20 ± 0.10 µs"},
                      RoundingCase{"ErrorRoundingUpToOne", 2197, 9.96, "τ = 2.197 ± 0.010 µs"},
                      RoundingCase{"ErrorBelowANanosecond", 2197, 0.5, "τ = 2.19700 ± 0.00050 µs"},
                      RoundingCase{"ErrorOfTensOfMicroseconds", 21300, 12400, "τ = 21 ± 12 µs"},
                      RoundingCase{"NoDecimalsLeft", 213000, 124000, "τ = 213 ± 124 µs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitLifetime, PoorFitWhereTheChiSquareProbabilityIsBelowOneInAThousand) {
    // Counts that fall off as a straight line are no exponential: with enough of them
    // the χ² says so; scaled down, the same shape is within the counts' spread.
    for (const double scale : {1000.0, 0.5}) {
        BinnedCounts data;
        for (int k = 0; k <= 40; ++k)
            data.edges.push_back(500 + 250.0 * k);
        for (int k = 0; k < 40; ++k)
            data.counts.push_back(std::round(scale * (41 - k)));
        FitOptions options;
        options.fitFrom = 500;
        const LifetimeFitResult fit = FitLifetime(data, options);
        ASSERT_TRUE(fit.ok()) << fit.message;
        EXPECT_EQ(fit.poor(), scale > 1) << DescribeFit(fit);
        EXPECT_EQ(DescribeFit(fit).find("poor fit") != std::string::npos, scale > 1);
    }
}

}  // namespace
}  // namespace velk
