#include "BatchRun.h"

#include <algorithm>

#include "engine/BoardClock.h"
#include "engine/Decoders.h"
#include "engine/RecordReader.h"
#include "engine/RecordStepper.h"

namespace velk {

namespace {

// Lines stepped between two looks at the clock: small enough to keep a slice
// near its budget, large enough that reading the clock costs nothing.
constexpr int kStepsPerClockCheck = 512;

// The scan for the board's clock stops once this much GPS time has measured it, or
// after this many lines of a log without GPS time, so that it stays quick.
constexpr std::int64_t kClockScanSeconds = 600;
constexpr std::int64_t kClockScanLines = 1'000'000;
// Seconds below which a measured clock is not trusted.
constexpr std::int64_t kClockSecondsNeeded = 5;

}  // namespace

bool ClockScanDone(const AnalysisState& state) {
    return state.AnnouncedClockHz != 0 || state.Quality.Clock.Seconds >= kClockScanSeconds ||
           state.RecordsRead >= kClockScanLines;
}

// The clock a scan found: the log's "CPLD freq:" reply, else the measured one when
// it is not 25 MHz, else 25 MHz.
std::int64_t ScannedClockHz(const AnalysisState& state) {
    if (state.AnnouncedClockHz != 0)
        return state.AnnouncedClockHz;
    const ClockMeasure& clock = state.Quality.Clock;
    if (clock.Seconds < kClockSecondsNeeded || ClockInTolerance(clock.frequency()))
        return kNominalClockHz;
    return Nearest(clock.frequency());
}

// "auto" asks for the board's own clock. A quick scan without outputs finds it in
// a file before the pass; a stream, which can be read only once, is timed by the
// "CPLD freq:" reply when it comes during the pass, and by 25 MHz before and without
// it.
bool BatchRun::resolveClock() {
    if (ChosenClockHz(state_.Corrections) != kClockHzAuto || state_.Input->isStream())
        return true;
    state_.Output = nullptr;
    if (!BeginPass(state_))
        return false;
    while (!state_.EndOfInput && !ClockScanDone(state_))
        StepRecords(state_, kClockScanStride);
    state_.Corrections.ClockHz = ScannedClockHz(state_);
    return !state_.Input->failed();
}

bool BatchRun::openOutput(OutputFile& file, const std::string& path, const OutputFile::Sink& sink) {
    if (sink) {
        file.openSink(sink, path);
        return true;
    }
    if (file.open(path, readerWait_))
        return true;
    error_ = file.error();
    status_ = BatchStatus::Failed;
    return false;
}

bool BatchRun::begin(const BatchOptions& options) {
    error_.clear();
    if (state_.Input == nullptr || !state_.Input->isOpen()) {
        status_ = BatchStatus::Failed;
        error_ = "No input file is open.";
        return false;
    }
    if (!resolveClock()) {
        fail(state_.Input->error());
        return false;
    }
    state_.WriteEvents = options.writeEvents;
    state_.WriteLifetimes = options.writeLifetimes;
    // The limits are the run's, written or not: the short-gate finding compares with them.
    state_.MinLifetime = options.minLifetime;
    state_.MaxLifetime = options.maxLifetime;
    if (options.writeEvents) {
        if (!openOutput(writers_.eventsFile(), options.eventsPath, sinks_.events))
            return false;
        writers_.WriteEventsHeading(state_);
    }
    if (options.writeLifetimes) {
        if (!openOutput(writers_.lifetimesFile(), options.lifetimesPath, sinks_.lifetimes))
            return false;
        writers_.WriteLifetimesHeading(state_);
    }
    if (options.writeCsv) {
        if (!openOutput(writers_.csvFile(), options.csvPath, sinks_.csv))
            return false;
        writers_.WriteCsvHeading(state_);
    }
    state_.Output = &writers_;
    if (!BeginPass(state_)) {
        fail(state_.Input->error());
        return false;
    }
    status_ = BatchStatus::Running;
    return true;
}

BatchStatus BatchRun::fail(const std::string& message) {
    writers_.flushAll();
    error_ = message;
    status_ = BatchStatus::Failed;
    return status_;
}

BatchStatus BatchRun::finish() {
    if (state_.Input->failed())
        return fail(state_.Input->error());
    if (!writers_.flushAll() || writers_.failed()) {
        return fail(writers_.firstError());
    }
    status_ = BatchStatus::Finished;
    return status_;
}

BatchStatus BatchRun::runSlice(std::chrono::nanoseconds budget) {
    if (status_ != BatchStatus::Running)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (;;) {
        // Fewer steps than asked for: the input has ended.
        if (StepRecords(state_, kStepsPerClockCheck) < kStepsPerClockCheck)
            return finish();
        if (writers_.failed())
            return fail(writers_.firstError());
        if (std::chrono::steady_clock::now() >= deadline)
            return status_;
    }
}

BatchStatus BatchRun::runLines(std::int64_t lines) {
    if (status_ != BatchStatus::Running)
        return status_;
    while (lines > 0) {
        const int asked = static_cast<int>(std::min<std::int64_t>(lines, kStepsPerClockCheck));
        if (StepRecords(state_, asked) < asked)
            return finish();
        if (writers_.failed())
            return fail(writers_.firstError());
        lines -= asked;
    }
    return status_;
}

BatchStatus BatchRun::runToEnd(const std::function<void(const BatchProgress&)>& onProgress,
                               std::chrono::nanoseconds interval) {
    while (runSlice(interval) == BatchStatus::Running) {
        if (onProgress)
            onProgress(progress());
    }
    if (onProgress)
        onProgress(progress());
    return status_;
}

BatchProgress BatchRun::progress() const {
    BatchProgress p;
    p.recordsRead = state_.RecordsRead;
    p.eventsWritten = state_.EventsWritten;
    p.lifetimesWritten = state_.LifetimesWritten;
    if (state_.Input != nullptr) {
        p.bytesRead = state_.Input->bytesRead();
        p.length = state_.Input->length();
    }
    return p;
}

}  // namespace velk
