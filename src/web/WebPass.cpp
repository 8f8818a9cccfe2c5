/*
 * Runs a BatchSession over a log fed in slices. begin checks the options, opens a fed input and
 * sends the three outputs into strings; feed cuts the bytes into whole lines and runs them; finish
 * runs to the end, then makes the fit, time-of-flight and flux studies and the JSON. begin must
 * come first; after finish, feed and a second finish do nothing.
 */
#include "WebPass.h"

#include "PlotsJson.h"
#include "analysis/PlotData.h"

namespace velk {

namespace {

// Each output's sink gathers its chunks until the page takes them.
OutputFile::Sink GatherInto(std::string& bytes) {
    // The lambda holds a reference to the member string, so it writes straight into the buffer
    // that takeOutput empties.
    return [&bytes](std::string_view chunk) { bytes.append(chunk); };
}

}  // namespace

std::optional<std::string> WebPass::begin(const WebOptions& options) {
    // A refused pass stays unbegun, so any feed and finish that follow do nothing.
    if (const auto refused = options.check())
        return refused;
    options_ = options;
    session_.openFeed(options.name());
    // The line feed is built over the session's own input, which exists only once openFeed has
    // run.
    lines_ = std::make_unique<LineFeed>(*session_.ownInput());
    BatchOptions batch = options.batch();
    // The outputs are named as the page calls them, in case a message names them.
    batch.eventsPath = "events";
    batch.lifetimesPath = "lifetimes";
    batch.csvPath = "csv";
    session_.setOutputSinks({GatherInto(events_), GatherInto(lifetimes_), GatherInto(csv_)});
    if (!session_.begin(batch, true))
        return session_.message();
    begun_ = true;
    return std::nullopt;
}

void WebPass::feed(std::string_view bytes) {
    // Bytes fed outside a running pass are neither counted nor read.
    if (!begun_ || finished_)
        return;
    bytesFed_ += bytes.size();
    lines_->feed(bytes);
    session_.runLines(lines_->takeReadyLines());
}

bool WebPass::finish() {
    if (!begun_ || finished_)
        return false;
    // finished_ is set before the run, so a second finish returns false even when the first one
    // failed.
    finished_ = true;
    lines_->finish();
    if (session_.runToEnd() != BatchStatus::Finished)
        return false;
    // The studies and the JSON are made only for a pass that finished.
    const RunSummaries& summaries = *session_.result()->summaries;
    fit_ = FitRunLifetimes(summaries, options_.fit());
    tof_ = StudyTimeOfFlight(summaries, options_.tof());
    flux_ = StudyFlux(summaries, options_.flux());
    json_ = RunJson(*session_.result(), {fit_, options_.fit(), tof_, options_.flux()});
    return true;
}

std::string& WebPass::outputBytes(Output output) {
    switch (output) {
        case Output::Events:
            return events_;
        case Output::Lifetimes:
            return lifetimes_;
        case Output::Csv:
            break;
    }
    return csv_;
}

std::string WebPass::takeOutput(Output output) {
    std::string taken;
    // The swap leaves the buffer empty, so the next take returns only the bytes made since this
    // one.
    taken.swap(outputBytes(output));
    return taken;
}

std::string WebPass::plotsJson() const {
    // Before a finished pass there are no summaries, and the answer is "{}".
    if (!session_.result() || !session_.result()->summaries)
        return "{}";
    return PlotsJson(*session_.result()->summaries, fit_, {&flux_, &tof_});
}

}  // namespace velk
