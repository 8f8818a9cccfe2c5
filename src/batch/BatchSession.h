#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "BatchRun.h"
#include "CollectingWriters.h"
#include "RunResult.h"
#include "analysis/RunSummaries.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"

namespace velk {

// One batch pass as every front end runs it: the checks of the paths and limits,
// the outputs opened (both proven openable before either is emptied), the run
// summaries wired in, the run driven in slices, the files closed and every message
// worded. The windows and the command-line tool only gather choices and show what
// this says. The session owns its pass's state and its input, so that passes never
// share anything and two of them can run at once.
class BatchSession {
  public:
    BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    // Opens the input log. False, with message(), when it cannot be read.
    bool openInput(const std::string& path);
    // Opens the program's standard input, shown as `shownName`. Read once, as it
    // comes: a pipe gives no second pass.
    bool openStandardInput(const std::string& shownName);
    // Reads bytes that the caller feeds to ownInput() (RecordReader::openFeed), shown
    // as `shownName`; the browser edition hands the log over this way, a slice at a
    // time. Fed lines are stepped by runLines(), the rest by runToEnd() after endFeed().
    void openFeed(const std::string& shownName);
    // The file an output must not be, for an input this session opened: its path,
    // or the standard input's own file.
    const std::string& inputFile() const { return inputFile_; }
    // The input this session opened, or null.
    RecordReader* ownInput() const { return ownInput_.get(); }
    // The pass's own state; only the session changes it.
    const AnalysisState& state() const { return state_; }

    // Checks the choices, opens the outputs and starts the pass. False, with
    // message(), when the run is refused or an output cannot be opened; every
    // existing file is then exactly as it was, and the counters are untouched.
    // Without `gatherSummaries` no summaries are kept, which spares a plain run
    // the second pair search per event.
    bool begin(const BatchOptions& options, bool gatherSummaries = true);
    // Sends the outputs whose sinks are set to them instead of their files (see
    // OutputSinks); before begin().
    void setOutputSinks(OutputSinks sinks) {
        sinks_ = sinks;
        run_.setSinks(std::move(sinks));
    }
    // Asked while an output FIFO waits for a program to read it (see BatchRun).
    void setReaderWait(std::function<bool()> keepWaiting) {
        run_.setReaderWait(std::move(keepWaiting));
    }

    // Steps until the end of the input or until `budget` has passed; at the end
    // the output files are closed.
    BatchStatus runSlice(std::chrono::nanoseconds budget);
    // Steps `lines` records at most (see BatchRun::runLines).
    BatchStatus runLines(std::int64_t lines);
    // Steps to the end, calling `onProgress` about every `interval`.
    BatchStatus runToEnd(const std::function<void(const BatchProgress&)>& onProgress = {},
                         std::chrono::nanoseconds interval = std::chrono::milliseconds(100));
    // Stops a run where it is, as when the program ends during it: the files are
    // closed and message() says how far they got. A run whose stream input was
    // stopped while it waited for bytes (RecordReader::stopped()) ends the same way.
    void interrupt();

    bool running() const { return run_.status() == BatchStatus::Running && begun_; }
    BatchStatus status() const { return status_; }
    BatchProgress progress() const { return run_.progress(); }
    // True when begin() refused the choices themselves (an output that is the input
    // or the other output), not a file that could not be opened.
    bool refusedChoices() const { return refusedChoices_; }
    // What went wrong, in words for the user; empty after a run that finished.
    const std::string& message() const { return message_; }
    // What the pass gave, once it has settled (finished, failed, stopped or been
    // refused); null before and while it runs.
    std::shared_ptr<const RunResult> result() const { return result_; }

  private:
    bool refuse(const std::string& why, bool choices = false);
    bool outputsOpenable(const BatchOptions& options);
    BatchStatus settle(BatchStatus status);
    std::string writerError();
    void markInterrupted();
    void freezeResult();

    AnalysisState state_;
    std::unique_ptr<RecordReader> ownInput_;
    std::string inputFile_;
    CollectingWriters writers_;
    BatchRun run_;
    std::shared_ptr<RunSummaries> summaries_;
    BatchOptions options_;
    OutputSinks sinks_;
    std::shared_ptr<const RunResult> result_;
    BatchStatus status_ = BatchStatus::Finished;
    bool begun_ = false;
    bool refusedChoices_ = false;
    std::string message_;
};

}  // namespace velk
