#pragma once

#include <cassert>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace velk {

// One persistent thread of the file layer that runs one job at a time when asked:
// the input reads its next chunk ahead, an output file writes its last chunk behind.
// The thread starts with the first job and ends when the worker goes.
template <typename Result>
class BackgroundWorker {
  public:
    BackgroundWorker() = default;
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    ~BackgroundWorker() {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quitting_ = true;
        }
        toThread_.notify_one();
        thread_.join();
    }

    // Starts the job; false (and nothing pending) when no thread can run. The job
    // before must have been waited for: its result would be lost, and the thread
    // may still be running it on the caller's buffers.
    bool start(std::function<Result()> job) {
        assert(!pending_ && "BackgroundWorker::start while a job is pending");
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread(&BackgroundWorker::run, this);
            } catch (const std::system_error&) {
                return false;
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job_ = std::move(job);
            asked_ = true;
            answered_ = false;
        }
        toThread_.notify_one();
        pending_ = true;
        return true;
    }

    bool pending() const { return pending_; }

    // The result of the job started last, once it has run.
    Result wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        fromThread_.wait(lock, [this] { return answered_; });
        pending_ = false;
        return result_;
    }

  private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            toThread_.wait(lock, [this] { return asked_ || quitting_; });
            if (quitting_)
                return;
            asked_ = false;
            std::function<Result()> job = std::move(job_);
            lock.unlock();
            Result result = job();
            lock.lock();
            result_ = result;
            answered_ = true;
            fromThread_.notify_one();
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable toThread_;    // asked to run a job, or to end
    std::condition_variable fromThread_;  // the job asked for has run
    std::function<Result()> job_;
    bool asked_ = false;
    bool answered_ = false;
    bool quitting_ = false;
    Result result_{};
    bool pending_ = false;  // started and not yet waited for
};

}  // namespace velk
