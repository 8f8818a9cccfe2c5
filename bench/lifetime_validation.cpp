// Checks the lifetime fit against logs of known lifetime: generates logs with
// velk-loggen, runs the batch pass with the summaries, fits, and prints per run
// the truth, the fitted τ ± σ and the pull, then per configuration the share of
// runs within two standard errors and the mean σ over the spread of the fitted τ.
// Both histograms of the summaries are fitted with the default settings: every
// candidate the lifetimes file holds, and the first candidate of each event. The
// per-run rows also give the start each fit chose and whether it was flagged poor.
//
//   velk_lifetime_validation [--loggen PATH] [--seeds K] [--work DIR]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/LifetimeFit.h"
#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"

namespace {

struct Config {
    const char* name;
    double lifetimeNs;
    double decayFraction;
    long events;
};

// Ordinary events outnumber decays twenty to one at the generator's default decay
// fraction; their accidental hits give a flat background. With every event a decay
// there is next to none.
constexpr Config kConfigs[] = {
    {"2197 ns, background", 2197, 0.05, 40000},
    {"2197 ns, no background", 2197, 1.0, 2000},
    {"1500 ns, background", 1500, 0.05, 40000},
    {"1500 ns, no background", 1500, 1.0, 2000},
};

constexpr std::int32_t kMinNs = 200;
constexpr std::int32_t kMaxNs = 10000;

struct Run {
    velk::LifetimeFitResult fit[2];  // every candidate, first of each event
    bool ran = false;
};

Run OneRun(const std::string& loggen, const std::filesystem::path& work, const Config& c,
           int seed) {
    Run run;
    const std::filesystem::path log = work / ("log-" + std::to_string(seed) + ".txt");
    const std::string command = "'" + loggen + "' --events " + std::to_string(c.events) +
                                " --seed " + std::to_string(seed) + " --lifetime-ns " +
                                std::to_string(c.lifetimeNs) + " --decay-fraction " +
                                std::to_string(c.decayFraction) + " --gate 20000 -o '" +
                                log.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        return run;
    }
    velk::AnalysisState state;
    velk::RecordReader reader;
    if (!reader.open(log.string()))
        return run;
    state.Input = &reader;
    velk::RunSummaries summaries(kMinNs, kMaxNs);
    velk::CollectingWriters writers(&summaries);
    velk::BatchRun pass(state, writers);
    velk::BatchOptions options;
    options.minLifetime = kMinNs;
    options.maxLifetime = kMaxNs;
    if (!pass.begin(options) || pass.runToEnd() != velk::BatchStatus::Finished) {
        std::fprintf(stderr, "batch pass failed: %s\n", pass.error().c_str());
        return run;
    }
    // The default settings, as both programs fit: 40 bins and the start the fit
    // chooses after the prompt peak.
    const velk::FitOptions fitOptions;
    run.fit[0] = velk::FitLifetime(summaries.lifetimes(), fitOptions);
    run.fit[1] = velk::FitLifetime(summaries.eventLifetimes(), fitOptions);
    run.ran = true;
    std::filesystem::remove(log);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::string loggen = VELK_LOGGEN;
    int seeds = 100;
    std::filesystem::path work =
        std::filesystem::temp_directory_path() / "velk-lifetime-validation";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--loggen")
            loggen = argv[i + 1];
        else if (arg == "--seeds")
            seeds = std::max(2, std::atoi(argv[i + 1]));
        else if (arg == "--work")
            work = argv[i + 1];
    }
    std::filesystem::create_directories(work);

    std::printf(
        "| configuration | seed | truth τ (ns) | candidates | fitted τ ± σ (ns) | pull | "
        "χ²/ndf, start | events | fitted τ ± σ, first per event (ns) | pull | χ²/ndf, start |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    struct Summary {
        const Config* config = nullptr;
        int runs = 0, fits = 0, within = 0, poor = 0;
        double meanSigma = 0, spread = 0, meanPull = 0;
        double firstStart = 1e300, lastStart = 0;
        std::vector<double> taus, sigmas;
    };
    std::vector<Summary> summaries[2];
    for (const Config& c : kConfigs) {
        Summary s[2];
        s[0].config = s[1].config = &c;
        for (int seed = 1; seed <= seeds; ++seed) {
            const Run run = OneRun(loggen, work, c, seed);
            std::printf("| %s | %d | %.0f ", c.name, seed, c.lifetimeNs);
            for (int h = 0; h < 2; ++h) {
                s[h].runs += 1;
                const velk::LifetimeFitResult& f = run.fit[h];
                std::printf("| %lld ", static_cast<long long>(f.candidates));
                if (!run.ran || !f.ok()) {
                    std::printf("| %s | | ",
                                run.ran ? velk::DescribeFit(f).c_str() : "pass failed");
                    continue;
                }
                const double pull = (f.tau - c.lifetimeNs) / f.tauError;
                s[h].fits += 1;
                s[h].within += std::abs(pull) <= 2;
                s[h].meanPull += pull;
                s[h].taus.push_back(f.tau);
                s[h].sigmas.push_back(f.tauError);
                s[h].poor += f.poor();
                s[h].firstStart = std::min(s[h].firstStart, f.t0);
                s[h].lastStart = std::max(s[h].lastStart, f.t0);
                std::printf("| %.1f ± %.1f | %+.2f%s | %.1f/%d%s, %.0f ns ", f.tau, f.tauError,
                            pull, std::abs(pull) <= 2 ? "" : " (out)", f.chi2, f.ndf,
                            f.poor() ? " (poor)" : "", f.t0);
            }
            std::printf("|\n");
        }
        for (int h = 0; h < 2; ++h) {
            Summary& t = s[h];
            if (t.fits >= 2) {
                double mean = 0;
                for (double v : t.taus)
                    mean += v;
                mean /= t.fits;
                double var = 0;
                for (double v : t.taus)
                    var += (v - mean) * (v - mean);
                t.spread = std::sqrt(var / (t.fits - 1));
                for (double e : t.sigmas)
                    t.meanSigma += e;
                t.meanSigma /= t.fits;
                t.meanPull /= t.fits;
            }
            summaries[h].push_back(t);
        }
    }

    int status = 0;
    const char* titles[2] = {"Every candidate (as in the lifetimes file)",
                             "First candidate of each event"};
    for (int h = 0; h < 2; ++h) {
        std::printf(
            "\n%s\n\n| configuration | fits/runs | within 2σ | mean σ (ns) | "
            "std dev of τ (ns) | mean σ / std dev | mean pull | poor fits | fit start (ns) |\n"
            "|---|---|---|---|---|---|---|---|---|\n",
            titles[h]);
        int runs = 0;
        int within = 0;
        int failures = 0;
        for (const Summary& t : summaries[h]) {
            const double ratio = t.spread > 0 ? t.meanSigma / t.spread : 0;
            std::printf("| %s | %d/%d | %.0f%% | %.1f | %.1f | %.2f | %+.2f | %d | %.0f–%.0f |\n",
                        t.config->name, t.fits, t.runs, 100.0 * t.within / t.runs, t.meanSigma,
                        t.spread, ratio, t.meanPull, t.poor, t.firstStart, t.lastStart);
            runs += t.runs;
            within += t.within;
            failures += std::abs(ratio - 1) > 0.2;
        }
        const double share = runs > 0 ? static_cast<double>(within) / runs : 0;
        std::printf("\nWithin 2σ of the truth: %d of %d runs (%.0f%%, target at least 90%%).\n",
                    within, runs, 100 * share);
        std::printf("Configurations whose mean σ is off the spread by more than 20%%: %d.\n",
                    failures);
        status |= (share >= 0.9 && failures == 0 ? 0 : 1) << h;
    }
    // Bit 0: the fit of every candidate misses a target; bit 1: that of one per event.
    return status;
}
