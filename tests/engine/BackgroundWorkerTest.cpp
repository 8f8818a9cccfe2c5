// The worker's own check that no job is pending when the next starts is an assert;
// it is kept on in this file whatever the build type says.
#undef NDEBUG

#include <gtest/gtest.h>

#include <atomic>
#include <cassert>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/BackgroundWorker.h"

namespace velk {
namespace {

// A result type of this file alone, so that the worker is compiled here with its
// check on.
struct Sum {
    long value = 0;
};

// Each job reads what the caller wrote before start and writes what the caller reads
// after wait, as the reader's and the writer's buffers are used: under
// ThreadSanitizer this shows the hand-over to be ordered.
TEST(BackgroundWorker, JobsSeeTheCallersDataAndTheCallerSeesTheirs) {
    BackgroundWorker<Sum> worker;
    std::vector<long> buffer(1000);
    for (long round = 0; round < 300; ++round) {
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = round + static_cast<long>(i);
        ASSERT_TRUE(worker.start([&buffer] {
            Sum sum;
            for (long& v : buffer) {
                sum.value += v;
                v = -v;
            }
            return sum;
        }));
        EXPECT_TRUE(worker.pending());
        const long n = static_cast<long>(buffer.size());
        EXPECT_EQ(worker.wait().value, n * round + n * (n - 1) / 2) << round;
        EXPECT_FALSE(worker.pending());
        EXPECT_EQ(buffer.back(), -(round + n - 1));
    }
}

// A worker that goes while its job runs lets the job finish first: the job may be
// using buffers that go right after the worker.
TEST(BackgroundWorker, GoingWaitsForTheJobThatRuns) {
    std::atomic<bool> started = false;
    std::atomic<bool> leaving = false;
    bool finished = false;
    // Lets the job end only once the worker is on its way out, so that the worker
    // meets a job that still runs.
    std::thread releaser;
    std::atomic<bool> released = false;
    {
        BackgroundWorker<Sum> worker;
        ASSERT_TRUE(worker.start([&] {
            started = true;
            started.notify_one();
            released.wait(false);
            finished = true;
            return Sum{};
        }));
        started.wait(false);
        releaser = std::thread([&] {
            leaving.wait(false);
            released = true;
            released.notify_one();
        });
        leaving = true;
        leaving.notify_one();
    }
    EXPECT_TRUE(finished);
    releaser.join();
}

TEST(BackgroundWorkerDeathTest, StartingWhileAJobIsPendingStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BackgroundWorker<Sum> worker;
            worker.start([] { return Sum{1}; });
            worker.start([] { return Sum{2}; });
        },
        "start while a job is pending");
}

}  // namespace
}  // namespace velk
