// The lifetime fit of a whole generated run, as both programs make it: the pass
// gathers the summaries and FitRunLifetimes fits them with the default settings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"
#include "support/GeneratedRun.h"
#include "support/TestSupport.h"
#include "tools/LogGenerator.h"

namespace velk {
namespace {

constexpr double kTruthNs = 2197;

// The summaries of a generated run of known lifetime. Its after-pulses and second
// particles make a prompt peak at the start of the lifetime range.
RunSummaries GeneratedRun(std::uint64_t seed) {
    loggen::Options options;
    options.events = 60000;
    options.decayFraction = 0.05;
    options.lifetimeNs = kTruthNs;
    options.gateNs = 20000;
    options.seed = seed;
    return test::SummariesOfGeneratedRun(options);
}

class GeneratedRunFit : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(GeneratedRunFit, DefaultStartLeavesThePromptPeakOut) {
    const RunSummaries summaries = GeneratedRun(GetParam());

    // The prompt peak is there: a fit from the lower limit misses τ and is poor.
    FitOptions fromLimit;
    fromLimit.fitFrom = summaries.minLifetime();
    const LifetimeFitResult early = FitRunLifetimes(summaries, fromLimit);
    ASSERT_TRUE(early.ok()) << early.message;
    EXPECT_TRUE(early.poor()) << DescribeFit(early);
    EXPECT_GT(std::abs(early.tau - kTruthNs), 3 * early.tauError) << DescribeFit(early);

    const LifetimeFitResult fit = FitRunLifetimes(summaries);
    ASSERT_TRUE(fit.ok()) << fit.message;
    EXPECT_TRUE(fit.startChosen);
    EXPECT_GE(fit.t0, kPromptEndNs);
    EXPECT_LT(std::abs(fit.tau - kTruthNs), 3 * fit.tauError) << DescribeFit(fit);
    EXPECT_FALSE(fit.poor()) << DescribeFit(fit);
    EXPECT_EQ(DescribeFit(fit).find("poor fit"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedRunFit, ::testing::Values(5, 6, 7),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace velk
