#include "BatchSession.h"

#include "OptionCheck.h"
#include "PathCheck.h"

namespace velk {

namespace {

constexpr const char* kNotStarted = " The run was not started. No file was opened or changed.";
constexpr const char* kIncomplete = " The run stopped; the output is incomplete.";

// The reason is followed by another sentence, so it must end as one: a reason that
// ends with a system's error text has no full stop of its own.
std::string AsSentence(std::string reason) {
    if (!reason.empty() && reason.back() != '.' && reason.back() != '?' && reason.back() != '!')
        reason += '.';
    return reason;
}

}  // namespace

BatchSession::BatchSession() : run_(state_, writers_) {}

bool BatchSession::openInput(const std::string& path) {
    ownInput_ = std::make_unique<RecordReader>();
    if (!ownInput_->open(path)) {
        message_ = ownInput_->error();
        ownInput_.reset();
        return false;
    }
    state_.Input = ownInput_.get();
    state_.InputPath = path;
    inputFile_ = path;
    return true;
}

bool BatchSession::openStandardInput(const std::string& shownName) {
    ownInput_ = std::make_unique<RecordReader>();
    if (!ownInput_->openStandardInput()) {
        message_ = ownInput_->error();
        ownInput_.reset();
        return false;
    }
    state_.Input = ownInput_.get();
    state_.InputPath = shownName;
    inputFile_ = RecordReader::StandardInputPath();
    return true;
}

void BatchSession::openFeed(const std::string& shownName) {
    ownInput_ = std::make_unique<RecordReader>();
    ownInput_->openFeed();
    state_.Input = ownInput_.get();
    state_.InputPath = shownName;
    inputFile_.clear();
}

bool BatchSession::refuse(const std::string& why, bool choices) {
    refusedChoices_ = choices;
    message_ = AsSentence(why) + kNotStarted;
    status_ = BatchStatus::Failed;
    freezeResult();
    return false;
}

// Each output is opened for appending, which neither creates content nor empties
// it, before either is opened for writing; so a second output that cannot be
// opened leaves the first as it was.
bool BatchSession::outputsOpenable(const BatchOptions& options) {
    std::string why;
    if (options.writeEvents && !sinks_.events && !OutputFile::CanOpen(options.eventsPath, why))
        return refuse(why);
    if (options.writeLifetimes && !sinks_.lifetimes &&
        !OutputFile::CanOpen(options.lifetimesPath, why))
        return refuse(why);
    if (options.writeCsv && !sinks_.csv && !OutputFile::CanOpen(options.csvPath, why))
        return refuse(why);
    return true;
}

bool BatchSession::begin(const BatchOptions& options, bool gatherSummaries) {
    message_.clear();
    refusedChoices_ = false;
    if (begun_)
        return refuse("A run is already going on.");
    options_ = options;
    if (state_.Input == nullptr || !state_.Input->isOpen())
        return refuse("No input file is open.");
    // An output handed to a sink is no file, and can be none of the run's files.
    const std::string conflict =
        OutputPathConflict(ownInput_ ? inputFile_ : state_.InputPath,
                           options.writeEvents && !sinks_.events ? options.eventsPath : "",
                           options.writeLifetimes && !sinks_.lifetimes ? options.lifetimesPath : "",
                           options.writeCsv && !sinks_.csv ? options.csvPath : "");
    if (!conflict.empty())
        return refuse(conflict, true);
    // The front ends check these first, in their own words; this holds for any caller.
    if (const auto refusal = CheckBatchOptions(options, PlainOptionWords()))
        return refuse(refusal->sentence(), true);
    if (!outputsOpenable(options))
        return false;
    state_.Corrections = options.corrections;
    summaries_ = gatherSummaries
                     ? std::make_shared<RunSummaries>(options.minLifetime, options.maxLifetime)
                     : nullptr;
    writers_.setSummaries(summaries_.get());
    if (!run_.begin(options)) {
        const bool outputTouched = writers_.eventsFile().isOpen() ||
                                   writers_.lifetimesFile().isOpen() || writers_.csvFile().isOpen();
        writers_.closeAll();
        writers_.setSummaries(nullptr);
        state_.Output = nullptr;
        status_ = BatchStatus::Failed;
        message_ = AsSentence(run_.error()) + (outputTouched ? kIncomplete : kNotStarted);
        freezeResult();
        return false;
    }
    begun_ = true;
    status_ = BatchStatus::Running;
    result_.reset();
    return true;
}

std::string BatchSession::writerError() {
    return writers_.eventsFile().error() + writers_.lifetimesFile().error() +
           writers_.csvFile().error();
}

// Closed, not only flushed, at the end: other programs see the whole files, and the
// review, which drives the same engine, can never add to them.
BatchStatus BatchSession::settle(BatchStatus status) {
    status_ = status;
    if (status == BatchStatus::Running)
        return status;
    begun_ = false;
    const bool closed = writers_.closeAll();
    state_.Output = nullptr;
    writers_.setSummaries(nullptr);
    if (status == BatchStatus::Finished && state_.Input != nullptr && state_.Input->stopped()) {
        markInterrupted();
    } else if (status != BatchStatus::Finished || !closed) {
        const std::string why = run_.error().empty() ? writerError() : run_.error();
        message_ = AsSentence(why) + kIncomplete;
        status_ = BatchStatus::Failed;
    }
    freezeResult();
    return status_;
}

BatchStatus BatchSession::runSlice(std::chrono::nanoseconds budget) {
    if (!begun_)
        return status_;
    return settle(run_.runSlice(budget));
}

BatchStatus BatchSession::runLines(std::int64_t lines) {
    if (!begun_)
        return status_;
    return settle(run_.runLines(lines));
}

BatchStatus BatchSession::runToEnd(const std::function<void(const BatchProgress&)>& onProgress,
                                   std::chrono::nanoseconds interval) {
    if (!begun_)
        return status_;
    return settle(run_.runToEnd(onProgress, interval));
}

void BatchSession::interrupt() {
    if (!begun_)
        return;
    begun_ = false;
    writers_.closeAll();
    state_.Output = nullptr;
    writers_.setSummaries(nullptr);
    markInterrupted();
    freezeResult();
}

void BatchSession::markInterrupted() {
    status_ = BatchStatus::Failed;
    message_ = "The run was interrupted after " + std::to_string(state_.RecordsRead) +
               " lines; the output is incomplete.";
}

// Once the writers no longer feed the summaries, they are frozen with the rest.
void BatchSession::freezeResult() {
    result_ = std::make_shared<const RunResult>(
        MakeRunResult(state_, options_, status_, message_, summaries_));
}

}  // namespace velk
