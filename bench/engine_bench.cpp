// Times the engine's hot paths: the classifier, whole passes over generated logs
// held in memory, and the event-line writer. The batch as a whole is timed by
// batch_bench.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "batch/OutputWriters.h"
#include "engine/AnalysisState.h"
#include "engine/Decoders.h"
#include "engine/RecordReader.h"
#include "engine/RecordStepper.h"
#include "tools/LogGenerator.h"

namespace {

// Generates a log through a temporary file and reads it back whole. The seed is fixed at 7, so
// every run times the same bytes. The string stays empty if no temporary file can be made or
// Generate fails.
std::string GeneratedLog(std::uint64_t lines, bool faults) {
    velk::loggen::Options options;
    options.byLines = true;
    options.lines = lines;
    options.faults = faults;
    options.seed = 7;
    std::FILE* file = std::tmpfile();
    std::string log;
    if (file == nullptr)
        return log;
    if (velk::loggen::Generate(options, file)) {
        std::rewind(file);
        char chunk[1 << 16];
        // Reads in 64 KiB pieces until fread returns 0.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            log.append(chunk, n);
    }
    std::fclose(file);
    return log;
}

void ClassifyLine(benchmark::State& bench) {
    // A line that opens an event, one that continues it, and a header line.
    const char* const lines[] = {
        "03388491 BC 00 3D 00 00 00 3F 00 0301E553 231211.018 301207 A 07 0 +0084",
        "03388492 00 24 00 27 00 22 00 00 0301E553 231211.018 301207 A 07 0 +0084",
        "  Gate Width     : 12000"};
    // Each state holds one of the three lines, so one iteration classifies three lines. This is
    // why three items are counted per iteration.
    velk::AnalysisState states[3];
    for (int i = 0; i < 3; ++i)
        states[i].CurrentLine = lines[i];
    for (auto _ : bench) {
        for (velk::AnalysisState& state : states) {
            velk::ClassifyLine(state);
            // Marks the result as used, so the compiler cannot drop the classification.
            benchmark::DoNotOptimize(state.LineClock);
        }
    }
    bench.SetItemsProcessed(bench.iterations() * 3);
}
BENCHMARK(ClassifyLine);

// A whole pass without output files; the arguments are the lines and whether the
// log has faults.
void StepPass(benchmark::State& bench) {
    // The log is built once, before the timed loop, so its generation is not part of the time.
    const std::string log =
        GeneratedLog(static_cast<std::uint64_t>(bench.range(0)), bench.range(1) != 0);
    velk::AnalysisState state;
    velk::RecordReader reader;
    reader.openBytes(log);
    state.Input = &reader;
    for (auto _ : bench) {
        // Every iteration begins a pass and steps records until EndOfInput is set. RecordsRead
        // from the last pass serves as the count for every iteration.
        velk::BeginPass(state);
        while (!state.EndOfInput)
            velk::StepRecord(state);
        benchmark::DoNotOptimize(state.Counters.EventsCompleted);
    }
    bench.SetItemsProcessed(bench.iterations() * state.RecordsRead);
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(log.size()));
}
// Runs with 100,000 lines, without faults and with them, reported in milliseconds.
BENCHMARK(StepPass)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void WriteEventLine(benchmark::State& bench) {
#ifdef _WIN32
    const char* const nowhere = "NUL";
#else
    const char* const nowhere = "/dev/null";
#endif
    velk::AnalysisState state;
    velk::OutputWriters writers;
    // Writing to the null device leaves formatting and the write call in the time, without a real
    // disk.
    if (!writers.eventsFile().open(nowhere)) {
        bench.SkipWithError("cannot open the null device");
        return;
    }
    velk::EventRecord& event = state.LastEvent;
    event.Seconds = 81234;
    event.NanoSeconds = 412345680;
    const int rising[] = {28, 0, 131, 45};
    const int tot[] = {-3, 0, 17, 9};
    // Channels are numbered from 1, so channel n takes entry n - 1 of the arrays. A rising time of
    // 0 marks that channel as not triggered.
    for (int n = 1; n <= velk::kChannels; ++n) {
        event.ChTrig[n] = rising[n - 1] != 0;
        event.ChRisingTime[n] = rising[n - 1];
        event.ChTOT[n] = tot[n - 1];
    }
    state.EventsWritten = 100000;
    for (auto _ : bench)
        writers.WriteEventLine(state);
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(WriteEventLine);

}  // namespace
