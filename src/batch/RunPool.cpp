/*
 * Runs batch passes over many logs in parallel. start() checks the output names, then starts
 * workers that each claim the next run index from an atomic counter and drive a BatchSession for
 * that run in slices. Each run's Slot holds atomic state and progress figures that its worker
 * writes and any thread reads, plus the result under the slot's mutex. The stopping_ flag is
 * checked between slices and inside the session's waits, so a stop takes effect within about one
 * slice. A settling run sets its state under settledMutex_ and then notifies settled_, which
 * waitFor waits on.
 */
#include "RunPool.h"

#include <algorithm>
#include <filesystem>

#include "BatchSession.h"
#include "PathCheck.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

// A stopped pool looks at its flag this often while a run steps.
constexpr auto kSlice = std::chrono::milliseconds(50);

// Keeps the log's stem and adds the suffix, so logs/run7.dat with ".events.txt" and no outputDir
// gives logs/run7.events.txt. Only the last extension is dropped: a.b.dat gives a.b.events.txt.
std::string OutputPathFor(const std::string& input, const std::string& outputDir,
                          const char* suffix) {
    const fs::path log = fs::u8path(input);
    const fs::path folder = outputDir.empty() ? log.parent_path() : fs::u8path(outputDir);
    fs::path name = log.stem();
    name += suffix;
    return (folder / name).string();
}

}  // namespace

// One run's state and figures, written by its worker and read by anyone.
struct RunPool::Slot {
    // Atomic so that done() and progress() read it without a lock. It becomes Running only after
    // the input opened and no stop was asked.
    std::atomic<RunState> state{RunState::NotStarted};
    std::atomic<std::int64_t> recordsRead{0};
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> length{0};
    // Guards only result; the other fields are atomics.
    mutable std::mutex mutex;
    std::shared_ptr<const RunResult> result;
};

// One slot per input, at the same index. Slots sit behind unique_ptr because a Slot holds atomics
// and a mutex, which cannot move when the vector grows.
RunPool::RunPool(std::vector<std::string> inputs, RunPoolOptions options)
    : inputs_(std::move(inputs)), options_(std::move(options)) {
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        slots_.push_back(std::make_unique<Slot>());
}

RunPool::~RunPool() {
    // stop comes first, so workers leave at their next check of stopping_ instead of working
    // through the remaining logs before the joins return.
    stop();
    wait();
}

std::string RunPool::EventsPathFor(const std::string& input, const std::string& outputDir) {
    return OutputPathFor(input, outputDir, ".events.txt");
}

std::string RunPool::LifetimesPathFor(const std::string& input, const std::string& outputDir) {
    return OutputPathFor(input, outputDir, ".lifetimes.txt");
}

// Names every output by the same rule optionsFor uses and compares them with SameFile, so two
// spellings of one file still clash. Each output is checked against every input, then against each
// earlier output, and the first clash found is reported. Example: logs a.log and a.dat both give
// a.events.txt.
std::string RunPool::checkOutputs() const {
    std::vector<std::string> outputs;
    for (const std::string& input : inputs_) {
        if (options_.writeEvents)
            outputs.push_back(EventsPathFor(input, options_.outputDir));
        if (options_.writeLifetimes)
            outputs.push_back(LifetimesPathFor(input, options_.outputDir));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const std::string& input : inputs_) {
            if (SameFile(outputs[i], input))
                return "The output \"" + outputs[i] + "\" would replace the input \"" + input +
                       "\"; rename the log or choose another output folder.";
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (SameFile(outputs[i], outputs[j]))
                return "Two runs would write the same output \"" + outputs[i] +
                       "\"; their logs differ only in the extension. Rename one of them.";
        }
    }
    return {};
}

bool RunPool::start() {
    message_ = checkOutputs();
    if (!message_.empty())
        return false;
    started_ = std::chrono::steady_clock::now();
    // The worker count is clamped to between 1 and the number of logs: jobs 8 with 3 logs gives 3
    // workers. When no cores are reported, 0 jobs still gives 1. With no inputs the loop starts
    // none.
    unsigned jobs = options_.jobs != 0 ? options_.jobs : std::thread::hardware_concurrency();
    jobs = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(inputs_.size())));
    for (unsigned i = 0; i < jobs && !inputs_.empty(); ++i)
        workers_.emplace_back([this] { work(); });
    return true;
}

void RunPool::stop() {
    stopping_ = true;
}

void RunPool::wait() {
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}

// A run not started counts as settled once the pool is stopping, since no worker will take it. A
// Running run never counts as settled.
bool RunPool::done() const {
    return std::all_of(slots_.begin(), slots_.end(), [this](const auto& slot) {
        const RunState s = slot->state.load();
        return s == RunState::Finished || s == RunState::Failed || s == RunState::Stopped ||
               (s == RunState::NotStarted && stopping_);
    });
}

bool RunPool::waitFor(std::chrono::milliseconds timeout) {
    // runOne sets a final state under this mutex before it notifies, so no settle is lost between
    // the predicate check and the wait. done() is read again because wait_for also returns on
    // timeout.
    std::unique_lock<std::mutex> lock(settledMutex_);
    settled_.wait_for(lock, timeout, [this] { return done(); });
    return done();
}

void RunPool::work() {
    for (;;) {
        if (stopping_)
            return;
        // The post-increment is atomic, so each index goes to one worker only. An index past the
        // end makes the worker return.
        const std::size_t run = next_++;
        if (run >= inputs_.size())
            return;
        runOne(run);
    }
}

BatchOptions RunPool::optionsFor(std::size_t run) const {
    BatchOptions options = options_.base;
    // The CSV is always off in a pool run. Both paths are set even when their output is off, the
    // same names checkOutputs compared.
    options.writeCsv = false;
    options.writeEvents = options_.writeEvents;
    options.writeLifetimes = options_.writeLifetimes;
    options.eventsPath = EventsPathFor(inputs_[run], options_.outputDir);
    options.lifetimesPath = LifetimesPathFor(inputs_[run], options_.outputDir);
    return options;
}

// The session, its state and its reader end with this call: only the result stays.
void RunPool::runOne(std::size_t run) {
    Slot& slot = *slots_[run];
    // A run taken just as the pool stopped is not begun: none of its outputs is touched.
    if (stopping_)
        return;
    BatchSession session;
    // The input is opened first, so a log that cannot be opened still ends with a Failed result.
    bool begun = session.openInput(inputs_[run]);
    // The state stays NotStarted, which done() counts as settled while stopping, so this notify
    // can wake waitFor.
    if (begun && stopping_) {
        settled_.notify_all();
        return;
    }
    // Running only from here on: a run seen running is stopped with a result, never
    // put back among those not started.
    slot.state = RunState::Running;
    if (begun) {
        StreamWait wait;
        // Both waits give up once stopping_ is set, so a session blocked on its stream or its
        // reader returns instead of holding the worker.
        wait.keepWaiting = [this](std::chrono::milliseconds, bool) { return !stopping_; };
        session.ownInput()->setStreamWait(std::move(wait));
        session.setReaderWait([this] { return !stopping_; });
        begun = session.begin(optionsFor(run));
    }
    BatchStatus status = begun ? BatchStatus::Running : BatchStatus::Failed;
    // Stopping is checked before each slice, and interrupt ends the session instead of running
    // another slice. After each slice the session's progress is copied into the slot's atomics.
    while (status == BatchStatus::Running) {
        if (stopping_) {
            session.interrupt();
            break;
        }
        status = session.runSlice(kSlice);
        const BatchProgress p = session.progress();
        slot.recordsRead = p.recordsRead;
        slot.bytesRead = p.bytesRead;
        slot.length = p.length;
    }
    std::shared_ptr<const RunResult> result = session.result();
    // A session that gave no result gets a Failed one carrying its message and input path, so a
    // run that reaches this point always has a result.
    if (!result) {
        RunResult failed;
        failed.status = BatchStatus::Failed;
        failed.message = session.message();
        failed.totals.InputPath = inputs_[run];
        result = std::make_shared<const RunResult>(std::move(failed));
    }
    {
        // The result is stored before the state changes, so a reader that sees a settled state
        // finds the result.
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.result = result;
    }
    {
        std::lock_guard<std::mutex> lock(settledMutex_);
        // Finished needs a finished session and a begun run; otherwise the run is Stopped if the
        // pool is stopping, else Failed.
        if (session.status() == BatchStatus::Finished && begun)
            slot.state = RunState::Finished;
        else
            slot.state = stopping_ ? RunState::Stopped : RunState::Failed;
    }
    settled_.notify_all();
}

// Sums the slots without locks, each figure read on its own. The byte total is read from disk on
// every call, skipping inputs whose size cannot be read. Time left scales elapsed time by bytes
// remaining over bytes read: 10 s for 200 of 1000 bytes gives 40 s. It stays -1 until something is
// read, or when more was read than the known total.
RunPoolProgress RunPool::progress() const {
    RunPoolProgress p;
    p.filesTotal = slots_.size();
    for (const auto& slot : slots_) {
        const RunState s = slot->state.load();
        if (s == RunState::Finished || s == RunState::Failed || s == RunState::Stopped)
            ++p.filesDone;
        p.recordsRead += slot->recordsRead.load();
        p.bytesRead += slot->bytesRead.load();
    }
    std::uint64_t knownTotal = 0;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        std::error_code ec;
        const auto size = fs::file_size(fs::u8path(inputs_[i]), ec);
        if (!ec)
            knownTotal += size;
    }
    p.bytesTotal = knownTotal;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    if (p.bytesRead > 0 && knownTotal >= p.bytesRead && seconds > 0)
        p.secondsLeft = seconds * static_cast<double>(knownTotal - p.bytesRead) /
                        static_cast<double>(p.bytesRead);
    return p;
}

RunState RunPool::state(std::size_t run) const {
    return slots_[run]->state.load();
}

std::shared_ptr<const RunResult> RunPool::result(std::size_t run) const {
    std::lock_guard<std::mutex> lock(slots_[run]->mutex);
    return slots_[run]->result;
}

std::vector<std::shared_ptr<const RunResult>> RunPool::results() const {
    std::vector<std::shared_ptr<const RunResult>> all;
    // Each entry is taken under its own slot's lock, one slot at a time.
    for (std::size_t run = 0; run < slots_.size(); ++run)
        all.push_back(result(run));
    return all;
}

void RunPool::dropSummaries(std::size_t run) {
    std::lock_guard<std::mutex> lock(slots_[run]->mutex);
    const std::shared_ptr<const RunResult>& kept = slots_[run]->result;
    if (!kept || !kept->summaries)
        return;
    // The result is copied and the copy loses its summaries, leaving the shared object unchanged.
    // A reader still holding the old pointer keeps its summaries until it lets go.
    auto lighter = std::make_shared<RunResult>(*kept);
    lighter->summaries.reset();
    slots_[run]->result = std::move(lighter);
}

}  // namespace velk
