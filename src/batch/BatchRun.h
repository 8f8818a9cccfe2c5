#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "OutputWriters.h"
#include "engine/AnalysisState.h"

namespace velk {

// What one batch run writes; the paths are used only for the outputs asked for.
struct BatchOptions {
    bool writeEvents = false;
    bool writeLifetimes = false;
    std::string eventsPath;
    std::string lifetimesPath;
    std::int32_t minLifetime = 200;
    std::int32_t maxLifetime = 10000;
    // Corrections of real board logs, each off unless the user asks for it.
    CorrectionOptions corrections;
    // The events CSV, for the same events as the events file.
    bool writeCsv = false;
    std::string csvPath;
};

// Outputs that go to the caller instead of a file, chunk by chunk (the browser
// edition has no files): an output asked for whose sink is set is handed to it,
// and its path is only the name that messages call it.
struct OutputSinks {
    OutputFile::Sink events;
    OutputFile::Sink lifetimes;
    OutputFile::Sink csv;
};

struct BatchProgress {
    std::int64_t recordsRead = 0;
    std::int64_t eventsWritten = 0;
    std::int64_t lifetimesWritten = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t length = 0;
};

enum class BatchStatus { Running, Finished, Failed };

// The scan for the board's clock (--clock-hz auto) before a pass over a file: it
// steps a pass without outputs in strides of kClockScanStride lines and looks
// between them whether it has found enough; then the clock it found.
inline constexpr int kClockScanStride = 512;
bool ClockScanDone(const AnalysisState& state);
std::int64_t ScannedClockHz(const AnalysisState& state);

// The one loop that walks the engine over the whole input. The command-line tool
// runs it to the end; the processing window runs it a time slice at a time from
// its event loop. Both therefore give the same counters and the same bytes.
class BatchRun {
  public:
    BatchRun(AnalysisState& state, OutputWriters& writers) : state_(state), writers_(writers) {}

    // Opens the outputs asked for (emptying them) and writes their headings, then
    // rewinds the input and resets the state. False, with error(), when an output
    // cannot be opened; the input and the counters are then untouched.
    bool begin(const BatchOptions& options);
    // Asked while an output FIFO waits for a program to read it: false gives up,
    // as on a stop request. Unset, the wait lasts until a reader comes.
    void setReaderWait(std::function<bool()> keepWaiting) { readerWait_ = std::move(keepWaiting); }
    // Sends the outputs whose sinks are set to them instead of their files.
    void setSinks(OutputSinks sinks) { sinks_ = std::move(sinks); }

    // Steps until the end of the input or until `budget` has passed.
    BatchStatus runSlice(std::chrono::nanoseconds budget);
    // Steps `lines` records at most, fewer when the input ends first: a fed input
    // (RecordReader::openFeed) is stepped only as far as the lines fed so far.
    BatchStatus runLines(std::int64_t lines);

    // Steps to the end, calling `onProgress` about every `interval`.
    BatchStatus runToEnd(const std::function<void(const BatchProgress&)>& onProgress = {},
                         std::chrono::nanoseconds interval = std::chrono::milliseconds(100));

    BatchStatus status() const { return status_; }
    BatchProgress progress() const;
    const std::string& error() const { return error_; }

  private:
    bool resolveClock();
    bool openOutput(OutputFile& file, const std::string& path, const OutputFile::Sink& sink);
    BatchStatus finish();
    BatchStatus fail(const std::string& message);

    AnalysisState& state_;
    OutputWriters& writers_;
    BatchStatus status_ = BatchStatus::Finished;
    std::string error_;
    std::function<bool()> readerWait_;
    OutputSinks sinks_;
};

}  // namespace velk
