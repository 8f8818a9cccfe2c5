#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BatchRun.h"
#include "RunResult.h"

namespace velk {

// What every run of a pool does. The outputs of a run are named from its log:
// RUN.events.txt and RUN.lifetimes.txt, beside the log or in `outputDir`.
struct RunPoolOptions {
    // Workers; 0 gives one per core.
    unsigned jobs = 0;
    bool writeEvents = false;
    bool writeLifetimes = false;
    // Empty: each run's outputs go beside its log.
    std::string outputDir;
    // The limits and corrections of every run; its output choices are ignored.
    BatchOptions base;
};

enum class RunState { NotStarted, Running, Finished, Failed, Stopped };

// The pool's progress, safe to read from any thread while it runs.
struct RunPoolProgress {
    std::size_t filesDone = 0;  // finished, failed or stopped
    std::size_t filesTotal = 0;
    std::int64_t recordsRead = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesTotal = 0;  // of the inputs whose length is known
    // Seconds left, from the bytes read so far; negative while unknown.
    double secondsLeft = -1;
};

// Runs one batch pass per log on a few worker threads. Each pass is a
// BatchSession of its own, exactly as when the log is processed alone; a
// session and its reader live only while their run does, so the memory taken
// grows with the workers, not with the logs.
class RunPool {
  public:
    RunPool(std::vector<std::string> inputs, RunPoolOptions options);
    ~RunPool();  // stops and waits for the workers
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;

    // The output paths a run of `input` writes, for the options given.
    static std::string EventsPathFor(const std::string& input, const std::string& outputDir);
    static std::string LifetimesPathFor(const std::string& input, const std::string& outputDir);
    // Empty when the outputs asked for clash with no input and no other output;
    // else a sentence naming the clash. start() refuses to run then.
    std::string checkOutputs() const;

    // Starts the workers; false, with the clash of checkOutputs() in message().
    bool start();
    // Asks every worker to stop: the runs in progress end as stopped, with their
    // files closed; runs not yet begun stay not started.
    void stop();
    // Waits until every worker has ended.
    void wait();
    bool done() const;
    // Waits until a run settles or `timeout` passes; returns done().
    bool waitFor(std::chrono::milliseconds timeout);

    RunPoolProgress progress() const;
    const std::string& message() const { return message_; }

    std::size_t size() const { return inputs_.size(); }
    const std::string& input(std::size_t run) const { return inputs_[run]; }
    RunState state(std::size_t run) const;
    // The run's result once it settled (finished, failed or stopped); else null.
    std::shared_ptr<const RunResult> result(std::size_t run) const;
    // Every run's result in input order, null for those without one.
    std::vector<std::shared_ptr<const RunResult>> results() const;
    // The run's result gives up its summaries and keeps the rest: once they are
    // combined, a pool of many logs holds little more per log.
    void dropSummaries(std::size_t run);

  private:
    struct Slot;
    void work();
    void runOne(std::size_t run);
    BatchOptions optionsFor(std::size_t run) const;

    std::vector<std::string> inputs_;
    RunPoolOptions options_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::thread> workers_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> running_{0};
    std::chrono::steady_clock::time_point started_;
    std::mutex settledMutex_;
    std::condition_variable settled_;
    std::string message_;
};

}  // namespace velk
