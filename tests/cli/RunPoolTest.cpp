// The pool runs each log exactly as a pass alone would, on several workers, and
// stops them all at once; the combination of the runs does not depend on their
// order.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CliRig.h"
#include "batch/BatchSession.h"
#include "batch/CombinedRuns.h"
#include "batch/RunPool.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace velk {
namespace {

// Generator options in which a fifth of the events are decays with the given lifetime in ns. The
// default 2197 is the value the twenty-run combined fit below must recover.
loggen::Options DecayLog(std::uint64_t seed, std::uint64_t events, double lifetimeNs = 2197) {
    loggen::Options o;
    o.seed = seed;
    o.events = events;
    o.decayFraction = 0.2;
    o.lifetimeNs = lifetimeNs;
    return o;
}

// Writes run1.txt … runN.txt with seeds 1 … N, so no two logs are alike; for example, count 3
// gives seeds 1, 2 and 3. The naming test relies on the first being run1.txt.
std::vector<std::string> WriteLogs(const test::TempDir& dir, int count, std::uint64_t events) {
    std::vector<std::string> logs;
    for (int i = 1; i <= count; ++i) {
        logs.push_back(dir.file("run" + std::to_string(i) + ".txt"));
        test::WriteGeneratedLog(logs.back(), DecayLog(i, events));
    }
    return logs;
}

// The outputs of a pass over `log` alone, made in `folder`.
struct LonePass {
    // Whole text of the events output written by the lone pass.
    std::string events;
    // Whole text of the lifetimes output written by the lone pass.
    std::string lifetimes;
    // The session's result, so counters and lifetime histograms can be compared with the pool's.
    std::shared_ptr<const RunResult> result;
};

// Runs one BatchSession over the log with both outputs on, under fixed names in `folder`. A second
// call with the same folder overwrites the first call's files, which is why they are read before
// returning.
LonePass RunAlone(const std::string& log, const test::TempDir& folder) {
    BatchSession session;
    BatchOptions options;
    options.writeEvents = options.writeLifetimes = true;
    options.eventsPath = folder.file("alone-events.txt");
    options.lifetimesPath = folder.file("alone-lifetimes.txt");
    // The && short-circuits, so begin is never tried on an input that failed to open; the message
    // of whichever step failed is printed.
    EXPECT_TRUE(session.openInput(log) && session.begin(options)) << session.message();
    // The files are read only after runToEnd, so they hold the whole pass rather than part of it.
    session.runToEnd();
    return {test::ReadFile(options.eventsPath), test::ReadFile(options.lifetimesPath),
            session.result()};
}

// An empty outputDir puts each run's outputs beside its log, as the naming test checks with
// run1.events.txt.
RunPoolOptions BothOutputs(unsigned jobs, const std::string& outputDir = {}) {
    RunPoolOptions o;
    o.jobs = jobs;
    o.writeEvents = o.writeLifetimes = true;
    o.outputDir = outputDir;
    return o;
}

// A pool keeps every run's summaries until they are combined: a finished run holds
// the minutes and records it has, not the room it kept for a longer run.
TEST(RunPool, AFinishedRunKeepsNoRoomForMoreMinutesOrRecords) {
    test::TempDir dir;
    loggen::Options o = DecayLog(3, 2000);
    // Status records every 5 minutes give the log board records, so boardRecords is not empty and
    // takes part in the byte count.
    o.statusMinutes = 5;
    test::WriteGeneratedLog(dir.file("run.txt"), o);
    // Empty options: default jobs and outputs, only the summaries are looked at.
    RunPool pool({dir.file("run.txt")}, {});
    ASSERT_TRUE(pool.start());
    pool.wait();
    const auto result = pool.result(0);
    ASSERT_TRUE(result && result->summaries);
    const RunSummaries& s = *result->summaries;
    ASSERT_FALSE(s.countsPerMinute().empty());
    ASSERT_FALSE(s.boardRecords().empty());
    // Bytes taken by the elements actually held in the three series.
    const std::size_t used = s.eventsPerMinute().size() * sizeof(std::int64_t) +
                             s.countsPerMinute().size() * sizeof(DataLineCounts) +
                             s.boardRecords().size() * sizeof(BoardRecordPoint);
    // An empty RunSummaries with the same lifetime bounds is the fixed part. The check passes only
    // if heldBytes reports nothing beyond that part plus the held elements, so any spare room kept
    // past the last minute or record would make it fail.
    EXPECT_EQ(s.heldBytes(), RunSummaries(s.minLifetime(), s.maxLifetime()).heldBytes() + used);
}

TEST(RunPool, AResultThatGivesUpItsSummariesKeepsItsFigures) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteLogs(dir, 2, 500);
    RunPool pool(logs, {});
    ASSERT_TRUE(pool.start());
    pool.wait();
    const auto before = pool.result(0);
    ASSERT_TRUE(before && before->summaries);
    // Only run 0 gives up its summaries; `before` still points at the earlier result, so its
    // figures stay available to compare against.
    pool.dropSummaries(0);
    const auto after = pool.result(0);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->summaries, nullptr);
    EXPECT_EQ(after->status, before->status);
    EXPECT_EQ(after->counters().ValidEvents, before->counters().ValidEvents);
    EXPECT_EQ(after->inputPath(), before->inputPath());
    // Dropping one run's summaries leaves the other run's in place.
    EXPECT_NE(pool.result(1)->summaries, nullptr);
}

TEST(RunPool, EachRunGivesWhatItGivesAloneWhateverTheWorkers) {
    test::TempDir dir, outputs, alone;
    const std::vector<std::string> logs = WriteLogs(dir, 4, 3000);
    // Three jobs for four logs, with outputs gathered in one folder, so the pool's work is spread
    // over several workers.
    RunPool pool(logs, BothOutputs(3, outputs.path().string()));
    ASSERT_TRUE(pool.start()) << pool.message();
    pool.wait();
    EXPECT_TRUE(pool.done());
    EXPECT_EQ(pool.progress().filesDone, logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(logs[i]);
        // Each log's lone pass reuses the same `alone` folder; its files are compared within this
        // iteration before the next pass overwrites them.
        const LonePass lone = RunAlone(logs[i], alone);
        ASSERT_EQ(pool.state(i), RunState::Finished);
        // The pool's output for a log is found through the same static naming the pool uses, with
        // the chosen folder.
        EXPECT_EQ(test::ReadFile(RunPool::EventsPathFor(logs[i], outputs.path().string())),
                  lone.events);
        EXPECT_EQ(test::ReadFile(RunPool::LifetimesPathFor(logs[i], outputs.path().string())),
                  lone.lifetimes);
        EXPECT_EQ(pool.result(i)->counters(), lone.result->counters());
        EXPECT_EQ(pool.result(i)->summaries->eventLifetimes().counts(),
                  lone.result->summaries->eventLifetimes().counts());
    }
}

TEST(RunPool, OutputsAreNamedFromTheLogBesideItOrInTheChosenFolder) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteLogs(dir, 1, 200);
    // No folder is given, so the outputs must land beside run1.txt.
    RunPool pool(logs, BothOutputs(1));
    ASSERT_TRUE(pool.start());
    pool.wait();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "run1.events.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "run1.lifetimes.txt"));
    // With a folder, only the directory changes: the stem run1 plus ".events.txt".
    EXPECT_EQ(RunPool::EventsPathFor(dir.file("run1.txt"), "out"),
              (std::filesystem::path("out") / "run1.events.txt").string());
}

struct ClashCase {
    const char* name;
    std::vector<std::string> logs;  // in the folder; each holds a small log
    // Text that the pool's message must contain when start refuses the case.
    std::string says;
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const ClashCase& c) {
    return out << c.name;
}

class RunPoolClash : public ::testing::TestWithParam<ClashCase> {};

TEST_P(RunPoolClash, IsRefusedBeforeAnyRunAndChangesNoFile) {
    test::TempDir dir;
    std::vector<std::string> logs;
    for (const std::string& name : GetParam().logs) {
        logs.push_back(dir.file(name));
        test::WriteGeneratedLog(logs.back(), DecayLog(1, 100));
    }
    const test::FolderListing before = test::ListFolder(dir.path());
    RunPool pool(logs, BothOutputs(2));
    // start must fail on the clash itself, before any log is run.
    EXPECT_FALSE(pool.start());
    EXPECT_NE(pool.message().find(GetParam().says), std::string::npos) << pool.message();
    // wait must return even though no run was started.
    pool.wait();
    // Comparing listings before and after shows that no output file was created or truncated.
    EXPECT_EQ(test::ListFolder(dir.path()), before);
    for (std::size_t i = 0; i < logs.size(); ++i)
        EXPECT_EQ(pool.state(i), RunState::NotStarted);
}

// SameStem: a.txt and a.log would both write a.events.txt. OutputIsAnotherLog: b.txt's events
// output would be b.events.txt, which is itself one of the inputs. The case names become the test
// names.
INSTANTIATE_TEST_SUITE_P(
    Names, RunPoolClash,
    ::testing::Values(ClashCase{"SameStem", {"a.txt", "a.log"}, "the same output"},
                      ClashCase{"OutputIsAnotherLog", {"b.txt", "b.events.txt"}, "the input"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunPool, StopEndsTheWaitingRunLeavesTheFinishedCompleteAndStartsNoMore) {
    test::TempDir dir, alone;
    const std::vector<std::string> logs = WriteLogs(dir, 2, 2000);
    const std::string fifo = dir.file("board.fifo");
    // Opening a FIFO for reading blocks until a writer opens it, and nothing here writes, so the
    // run on it stays Running until stopped.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One worker: the first log, then the FIFO, which nobody writes, then the second.
    RunPool pool({logs[0], fifo, logs[1]}, BothOutputs(1));
    ASSERT_TRUE(pool.start());
    // With one worker, the FIFO's run being Running means the first log has already finished.
    ASSERT_TRUE(test::WaitUntil([&] { return pool.state(1) == RunState::Running; }));
    pool.stop();
    pool.wait();
    EXPECT_TRUE(pool.done());
    EXPECT_EQ(pool.state(0), RunState::Finished);
    EXPECT_EQ(pool.state(1), RunState::Stopped);
    // The third log is never picked up after the stop, so it has no result.
    EXPECT_EQ(pool.state(2), RunState::NotStarted);
    EXPECT_EQ(pool.result(2), nullptr);
    EXPECT_NE(pool.result(1)->message.find("interrupted"), std::string::npos);
    const LonePass lone = RunAlone(logs[0], alone);
    // The empty folder means the outputs sit beside the log; the finished run's files must match a
    // lone pass in full.
    EXPECT_EQ(test::ReadFile(RunPool::EventsPathFor(logs[0], {})), lone.events);
    EXPECT_EQ(test::ReadFile(RunPool::LifetimesPathFor(logs[0], {})), lone.lifetimes);
    // The never-started second log leaves no output behind.
    EXPECT_FALSE(std::filesystem::exists(RunPool::EventsPathFor(logs[1], {})));
}

std::vector<std::shared_ptr<const RunResult>> PoolResults(const std::vector<std::string>& logs,
                                                          unsigned jobs) {
    // Only jobs is set; everything else keeps its defaults.
    RunPoolOptions options;
    options.jobs = jobs;
    RunPool pool(logs, options);
    EXPECT_TRUE(pool.start());
    pool.wait();
    return pool.results();
}

// Twenty runs of a few thousand decays each, of a known lifetime: the combined fit
// finds it, with the error that the runs' own errors give together.
TEST(CombinedRuns, TwentyRunsGiveTheTrueLifetimeWithTheRunsErrorsCombined) {
    test::TempDir dir;
    const std::vector<std::string> logs = WriteLogs(dir, 20, 15000);
    // Twenty logs of 15000 events each, run on two workers and combined with default fit options
    // and no inclusion list.
    const CombinedRuns c = CombineRuns(PoolResults(logs, 2), {}, FitOptions{});
    ASSERT_EQ(c.runs.size(), 20u);
    ASSERT_TRUE(c.fit.ok()) << c.fit.message;
    double weights = 0;
    for (const CombinedRunRow& row : c.runs) {
        ASSERT_TRUE(row.fit.ok()) << row.file;
        // Inverse-variance weights. For example, two runs with tauError 100 give a weight sum of
        // 2e-4 and a combined error of 1/sqrt(2e-4) ≈ 70.7.
        weights += 1 / (row.fit.tauError * row.fit.tauError);
    }
    const double combinedErrors = 1 / std::sqrt(weights);
    // The fitted τ must lie within two of its own errors of the generated 2197 ns.
    EXPECT_LT(std::fabs(c.fit.tau - 2197), 2 * c.fit.tauError) << c.fit.tau;
    // The combined fit's error must match the runs' errors combined, to within 20 %.
    EXPECT_NEAR(c.fit.tauError, combinedErrors, 0.2 * combinedErrors);
    EXPECT_EQ(c.includedRuns, 20u);
    // 20 × 15000 = 300000: every generated event counts as valid.
    EXPECT_EQ(c.totals.ValidEvents, 20 * 15000);
    EXPECT_GT(c.consistencyProbability, 0.001);
}

TEST(CombinedRuns, IsTheSameInAnyOrderAndLeavesOutWhatIsNotIncluded) {
    test::TempDir dir;
    std::vector<std::string> logs = WriteLogs(dir, 4, 15000);
    logs.push_back(dir.file("short-lived.txt"));
    // A fifth log with seed 9, 8000 events and a 1000 ns lifetime, far from the others' 2197 ns.
    test::WriteGeneratedLog(logs.back(), DecayLog(9, 8000, 1000));
    std::vector<std::shared_ptr<const RunResult>> results = PoolResults(logs, 2);
    // The JSON of the first order is the reference; a reversed order and then a rotation by two
    // must reproduce it byte for byte.
    const std::string json = CombinedRunsJson(CombineRuns(results, {}, {}), {});
    std::reverse(results.begin(), results.end());
    EXPECT_EQ(CombinedRunsJson(CombineRuns(results, {}, {}), {}), json);
    std::rotate(results.begin(), results.begin() + 2, results.end());
    const CombinedRuns all = CombineRuns(results, {}, {});
    EXPECT_EQ(CombinedRunsJson(all, {}), json);

    // The short-lived run disagrees with the others.
    for (const CombinedRunRow& row : all.runs)
        EXPECT_EQ(row.disagrees, row.file == logs.back()) << row.file;
    EXPECT_LT(all.consistencyProbability, 0.001);

    // Left out, it is still in the table but in nothing summed.
    std::vector<bool> included(results.size(), true);
    const auto shortLived = std::find_if(results.begin(), results.end(), [&](const auto& r) {
        return r->inputPath() == logs.back();
    });
    included[shortLived - results.begin()] = false;
    const CombinedRuns without = CombineRuns(results, included, {});
    EXPECT_EQ(without.runs.size(), 5u);
    EXPECT_EQ(without.includedRuns, 4u);
    EXPECT_EQ(without.totals.ValidEvents, 4 * 15000);
    // Candidate counts are summed over included runs only, so leaving one out subtracts exactly
    // that run's own count.
    EXPECT_EQ(without.eventsWithCandidate,
              all.eventsWithCandidate - (*shortLived)->summaries->eventsWithCandidate());
    // Here the rate holds one entry per included run, four of the five.
    EXPECT_EQ(without.rate.size(), 4u);
    // Without the 1000 ns run pulling it down, the combined τ rises.
    EXPECT_GT(without.fit.tau, all.fit.tau);
}

TEST(CombinedRuns, NamesRunsOfDifferentSetupsAsMixed) {
    test::TempDir dir;
    std::vector<std::string> logs = {dir.file("a.txt"), dir.file("b.txt")};
    loggen::Options narrow = DecayLog(3, 2000);
    // Only the gate differs; both logs share seed 3 and board, so the boards are not mixed.
    narrow.gateNs = 8000;
    test::WriteGeneratedLog(logs[0], DecayLog(3, 2000));
    test::WriteGeneratedLog(logs[1], narrow);
    const CombinedRuns mixed = CombineRuns(PoolResults(logs, 2), {}, {});
    EXPECT_TRUE(mixed.mixedSetups);
    EXPECT_FALSE(mixed.mixedBoards);
    EXPECT_NE(CombinedRunsJson(mixed, {}).find("\"mixed\": true"), std::string::npos);
    // Including only the first run leaves a single setup, so nothing is mixed.
    const CombinedRuns one = CombineRuns(PoolResults(logs, 2), {true, false}, {});
    EXPECT_FALSE(one.mixedSetups);
}

}  // namespace
}  // namespace velk
