#include "BatchRun.h"

#include "engine/RecordReader.h"
#include "engine/RecordStepper.h"

namespace velk {

namespace {

// Lines stepped between two looks at the clock: small enough to keep a slice
// near its budget, large enough that reading the clock costs nothing.
constexpr int kStepsPerClockCheck = 512;

}  // namespace

bool BatchRun::openOutput(OutputFile& file, const std::string& path) {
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
    state_.WriteEvents = options.writeEvents;
    state_.WriteLifetimes = options.writeLifetimes;
    // The limits are the run's, written or not: the short-gate finding compares with them.
    state_.MinLifetime = options.minLifetime;
    state_.MaxLifetime = options.maxLifetime;
    if (options.writeEvents) {
        if (!openOutput(writers_.eventsFile(), options.eventsPath))
            return false;
        writers_.WriteEventsHeading(state_);
    }
    if (options.writeLifetimes) {
        if (!openOutput(writers_.lifetimesFile(), options.lifetimesPath))
            return false;
        writers_.WriteLifetimesHeading(state_);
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
        return fail(writers_.eventsFile().failed() ? writers_.eventsFile().error()
                                                   : writers_.lifetimesFile().error());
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
            return fail(writers_.eventsFile().failed() ? writers_.eventsFile().error()
                                                       : writers_.lifetimesFile().error());
        if (std::chrono::steady_clock::now() >= deadline)
            return status_;
    }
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
