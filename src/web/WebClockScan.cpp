/*
 * Steps a pass that writes nothing over the fed log until the clock scan is done, then gives the
 * clock found. Fed bytes are split into whole lines by lines_, which reads into reader_, and
 * step() moves state_ one record at a time.
 */
#include "WebClockScan.h"

#include "batch/BatchRun.h"
#include "engine/RecordStepper.h"

namespace velk {

WebClockScan::WebClockScan(const CorrectionOptions& corrections) {
    // Output stays null, so the scan writes nothing, and BeginPass runs after the corrections are
    // set, so the pass starts with them.
    reader_.openFeed();
    state_.Input = &reader_;
    state_.Output = nullptr;
    state_.Corrections = corrections;
    BeginPass(state_);
}

bool WebClockScan::feed(std::string_view bytes) {
    if (done_)
        return true;
    lines_.feed(bytes);
    step(lines_.takeReadyLines());
    return done_;
}

void WebClockScan::finish() {
    if (done_)
        return;
    lines_.finish();
    // With the feed closed, the pass reaches EndOfInput, which ends this loop.
    while (!done_)
        step(kClockScanStride);
}

// Looks whether it is done only between strides, as the scan of a file does.
void WebClockScan::step(std::int64_t lines) {
    for (; lines > 0 && !done_; --lines) {
        StepRecord(state_);
        // ClockScanDone is asked only when RecordsRead is a whole multiple of kClockScanStride.
        const bool strideEnd = state_.RecordsRead % kClockScanStride == 0;
        done_ = state_.EndOfInput || (strideEnd && ClockScanDone(state_));
    }
}

std::int64_t WebClockScan::clockHz() const {
    return ScannedClockHz(state_);
}

}  // namespace velk
