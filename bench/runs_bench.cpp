// Many logs on a pool of workers: the time of 20 logs with one worker and with
// two, the speed-up, and the peak memory, which the number of workers bounds and
// not the number of logs.
//   velk_runs_bench [--lines N] [google benchmark options]
// With --benchmark_repetitions=N the speed-up is that of the best times.
// The logs (20 of N lines, default 1,000,000) are generated once into a temporary
// folder and removed at the end.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "batch/CombinedRuns.h"
#include "batch/RunPool.h"
#include "batch/RunsCombiner.h"
#include "tools/LogGenerator.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t gLines = 1'000'000;
fs::path gFolder;
std::vector<std::string> gLogs;
std::map<int, double> gSecondsByJobs;

void MakeLogs(int count) {
    gFolder = fs::temp_directory_path() / ("velk-runs-bench-" + std::to_string(::getpid()));
    fs::create_directories(gFolder);
    for (int i = 1; i <= count; ++i) {
        velk::loggen::Options options;
        options.byLines = true;
        options.lines = gLines;
        options.seed = static_cast<std::uint64_t>(i);
        options.decayFraction = 0.2;
        const std::string path = (gFolder / ("run" + std::to_string(i) + ".txt")).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || !velk::loggen::Generate(options, file))
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        if (file != nullptr)
            std::fclose(file);
        gLogs.push_back(path);
    }
}

// The process's peak resident memory is set back to its present size, so that
// each benchmark reports its own peak (Linux).
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

void Fold(velk::RunPool& pool, velk::RunsCombiner& combiner, std::vector<bool>& folded) {
    for (std::size_t run = 0; run < pool.size(); ++run) {
        if (folded[run] || pool.state(run) != velk::RunState::Finished)
            continue;
        combiner.add(*pool.result(run), true);
        pool.dropSummaries(run);
        folded[run] = true;
    }
}

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Arguments: workers, logs. Besides the time: the pool's CPU time per line (the
// same for any number of workers unless they contend for something), how many
// cores it kept busy (one worker keeps more than one: its reader reads ahead on a
// thread of its own), and the time of the last step of the merge.
void PoolOfRuns(benchmark::State& bench) {
    const auto jobs = static_cast<unsigned>(bench.range(0));
    const std::vector<std::string> logs(gLogs.begin(), gLogs.begin() + bench.range(1));
    ResetPeakMemory();
    double seconds = 0;
    double poolSeconds = 0;
    double poolCpu = 0;
    double mergeSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : bench) {
        velk::RunPoolOptions options;
        options.jobs = jobs;
        velk::RunPool pool(logs, options);
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        // As velk-batch does: each run folded in as it finishes, its summaries let go.
        velk::RunsCombiner combiner({});
        std::vector<bool> folded(logs.size(), false);
        pool.start();
        while (!pool.done()) {
            pool.waitFor(std::chrono::milliseconds(20));
            Fold(pool, combiner, folded);
        }
        pool.wait();
        Fold(pool, combiner, folded);
        const auto pooled = Clock::now();
        poolCpu += ProcessCpuSeconds() - cpuStart;
        const velk::CombinedRuns combined = combiner.combined();
        const auto end = Clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        poolSeconds += std::chrono::duration<double>(pooled - start).count();
        mergeSeconds += std::chrono::duration<double>(end - pooled).count();
        benchmark::DoNotOptimize(combined.fit.tau);
    }
    const auto n = static_cast<double>(bench.iterations());
    seconds /= n;
    const double lines = static_cast<double>(gLines) * static_cast<double>(bench.range(1));
    bench.counters["cpu_ns_per_line"] = poolCpu / n / lines * 1e9;
    bench.counters["busy_cores"] = poolCpu / poolSeconds;
    bench.counters["merge_ms"] = mergeSeconds / n * 1e3;
    bench.counters["peak_MiB"] = PeakMemoryMiB();
    bench.counters["lines_per_s"] = static_cast<double>(gLines) * bench.range(1) / seconds;
    if (bench.range(1) == static_cast<std::int64_t>(gLogs.size())) {
        // The best of the repetitions: other programs on the machine only ever
        // make a run slower.
        const auto [best, first] = gSecondsByJobs.emplace(static_cast<int>(jobs), seconds);
        if (!first)
            best->second = std::min(best->second, seconds);
        if (gSecondsByJobs.count(1) != 0)
            bench.counters["speedup_vs_1_job"] =
                gSecondsByJobs[1] / gSecondsByJobs[static_cast<int>(jobs)];
    }
}
BENCHMARK(PoolOfRuns)
    ->Args({1, 20})
    ->Args({2, 20})
    ->Args({2, 5})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            gLines = std::strtoull(argv[++i], nullptr, 10);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MakeLogs(20);
    // One pass over every log first, so that each timed run finds them in the
    // system's cache alike.
    velk::RunPool warmUp(gLogs, {});
    warmUp.start();
    warmUp.wait();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(gFolder, ec);
    return 0;
}
