// Runs a whole batch pass, both output files on, over arbitrary bytes taken as the
// input log, and checks the rules that every pass must keep whatever it reads.
//
// The input is eight bytes of lifetime limits, a byte that chooses the corrections
// (support/FuzzPassInput.h), then the log: the corrections' own paths are fuzzed too.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzCheck.h"
#include "batch/BatchRun.h"
#include "batch/OutputWriters.h"
#include "batch/StatisticsFigures.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"
#include "support/FuzzPassInput.h"
#include "support/PassRules.h"

namespace {

std::string gFolder;
std::string gEventsPath;
std::string gLifetimesPath;
std::int64_t gEventsHeadingLines = -1;
std::int64_t gLifetimesHeadingLines = -1;

std::int64_t LineEnds(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::int64_t count = 0;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        count += *it == '\n';
    return count;
}

// One pass over `log` with both outputs, the files closed at the end.
void RunPass(std::string log, std::int32_t minLifetime, std::int32_t maxLifetime,
             velk::AnalysisState& state, velk::BatchStatus& status, std::uint64_t& bytesRead,
             std::uint64_t& length, bool& utf16) {
    // One reader and one pair of writers for the whole session, as the window keeps
    // its own from run to run; a new reader would clear a buffer of a megabyte each time.
    static velk::RecordReader reader;
    static velk::OutputWriters writers;
    reader.openBytes(std::move(log));
    state.Input = &reader;
    state.InputPath = "fuzz-input.txt";
    velk::BatchRun batch(state, writers);
    velk::BatchOptions options{true, true, gEventsPath, gLifetimesPath, minLifetime, maxLifetime};
    VELK_FUZZ_CHECK(batch.begin(options));
    status = batch.runToEnd();
    const velk::BatchProgress progress = batch.progress();
    bytesRead = progress.bytesRead;
    length = progress.length;
    utf16 = reader.utf16();
    VELK_FUZZ_CHECK(writers.closeAll());
    state.Input = nullptr;
    state.Output = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One folder for the whole session; tmpfs where there is one, as it is the fastest.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/velk-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        abort();
    }
    gFolder = pattern;
    gEventsPath = pattern + "/events.txt";
    gLifetimesPath = pattern + "/lifetimes.txt";
    std::atexit([] {
        std::remove(gEventsPath.c_str());
        std::remove(gLifetimesPath.c_str());
        rmdir(gFolder.c_str());
    });
    // The headings' length, from a pass over nothing: every later file has it
    // plus one line per event or lifetime written.
    velk::AnalysisState state;
    velk::BatchStatus status;
    std::uint64_t bytesRead = 0;
    std::uint64_t length = 0;
    bool utf16 = false;
    RunPass({}, 200, 10000, state, status, bytesRead, length, utf16);
    gEventsHeadingLines = LineEnds(gEventsPath);
    gLifetimesHeadingLines = LineEnds(gLifetimesPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input =
        velk::test::ReadFuzzPassInput(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!input)
        return 0;
    const std::string log(input->log);

    velk::AnalysisState state;
    state.Corrections = input->corrections;
    velk::BatchStatus status;
    std::uint64_t bytesRead = 0;
    std::uint64_t length = 0;
    bool utf16 = false;
    RunPass(log, input->minLifetime, input->maxLifetime, state, status, bytesRead, length, utf16);

    // Bytes held in memory cannot fail to read, and the files are writable. A UTF-16
    // log is read as its text: the mark's two bytes gone, one byte a code unit.
    VELK_FUZZ_CHECK(status == velk::BatchStatus::Finished);
    VELK_FUZZ_CHECK(bytesRead == length && length == (utf16 ? (log.size() - 2) / 2 : log.size()));

    CheckNoneBroken(velk::test::BrokenPassRules(state));
    const velk::RunCounters& c = state.Counters;

    // One line per event and per lifetime after the headings; nothing lost, nothing extra.
    VELK_FUZZ_CHECK(state.EventsWritten == c.EventsCompleted);
    VELK_FUZZ_CHECK(state.LifetimesWritten >= 0 &&
                    state.LifetimesWritten <= velk::kChannels * c.EventsCompleted);
    VELK_FUZZ_CHECK(LineEnds(gEventsPath) == gEventsHeadingLines + state.EventsWritten);
    VELK_FUZZ_CHECK(LineEnds(gLifetimesPath) == gLifetimesHeadingLines + state.LifetimesWritten);

    // The statistics window's figures: every share a whole percentage, whatever the counts.
    CheckNoneBroken(velk::test::SharesOutOfRange(velk::StatisticsFigures(state)));
    return 0;
}
