// Two batch passes at once, each with its own state, input and outputs, give what
// they give one after the other. Run under ThreadSanitizer, this also shows that
// passes share nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchSession.h"
#include "support/BoardLog.h"
#include "support/Logs.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

using test::BoardLog;

const char* const kGate = " Gate Width     :   640 nS    Cmd DC  Reg C2=LowByte Reg C3=HighByte";

// A board log with a stretch without a GPS fix and a time string that lags its
// 1PPS count, so that its pass has findings of its own.
std::string FaultyBoardLog() {
    BoardLog log;
    log.line("V1");
    log.line(kGate);
    log.events(0, 3000);
    for (std::int64_t s = 3000; s < 3100; ++s)
        log.event({.second = s, .ms = 300, .gps = 'V'});
    for (std::int64_t s = 3100; s < 3110; ++s)
        log.event({.second = s, .ms = 300, .timeLag = 1});
    log.events(3110, 6000);
    return log.text();
}

// One pass over a log file, with both outputs in `folder`.
struct Pass {
    std::string input;
    std::string events;
    std::string lifetimes;
    std::shared_ptr<const RunResult> result;

    Pass(const std::string& inputFile, const std::string& name, const test::TempDir& folder)
        : input(inputFile),
          events(folder.file(name + "-events.txt")),
          lifetimes(folder.file(name + "-lifetimes.txt")) {}

    // Leaves its result, or null when the run could not start; no test check here,
    // as it may run on a thread of its own.
    void run() {
        BatchSession session;
        BatchOptions options;
        options.writeEvents = options.writeLifetimes = true;
        options.eventsPath = events;
        options.lifetimesPath = lifetimes;
        if (session.openInput(input) && session.begin(options))
            session.runToEnd();
        result = session.result();
    }
};

std::vector<std::string> Texts(const std::vector<BoxText>& boxes) {
    std::vector<std::string> texts;
    for (const BoxText& box : boxes)
        texts.push_back(box.key() + "=" + box.text);
    return texts;
}

std::vector<std::string> Texts(const std::vector<QualityFinding>& findings) {
    std::vector<std::string> texts;
    for (const QualityFinding& f : findings)
        texts.push_back(f.code + " " + std::to_string(f.count) + " " + std::to_string(f.firstLine) +
                        " " + f.message(RemedyWords{"gate", "unlocked", "fix", "old"}));
    return texts;
}

void ExpectSameResult(const Pass& together, const Pass& alone) {
    ASSERT_TRUE(together.result && alone.result);
    const RunResult& a = *together.result;
    const RunResult& b = *alone.result;
    EXPECT_EQ(a.status, BatchStatus::Finished) << a.message;
    EXPECT_EQ(b.status, BatchStatus::Finished) << b.message;
    EXPECT_TRUE(a.counters() == b.counters());
    EXPECT_EQ(a.totals.RecordsRead, b.totals.RecordsRead);
    EXPECT_EQ(a.totals.EventsWritten, b.totals.EventsWritten);
    EXPECT_EQ(a.totals.LifetimesWritten, b.totals.LifetimesWritten);
    EXPECT_EQ(Texts(a.figures), Texts(b.figures));
    EXPECT_EQ(Texts(a.findings), Texts(b.findings));
    EXPECT_EQ(a.corrections, b.corrections);
    EXPECT_EQ(a.endDate, b.endDate);
    EXPECT_EQ(a.endTime, b.endTime);
    ASSERT_TRUE(a.summaries && b.summaries);
    EXPECT_EQ(a.summaries->candidates(), b.summaries->candidates());
    EXPECT_EQ(a.summaries->eventsWithCandidate(), b.summaries->eventsWithCandidate());
    EXPECT_EQ(test::ReadFile(together.events), test::ReadFile(alone.events));
    EXPECT_EQ(test::ReadFile(together.lifetimes), test::ReadFile(alone.lifetimes));
}

TEST(ConcurrentPasses, TwoAtOnceGiveWhatTheyGiveOneAfterTheOther) {
    test::TempDir inputs;
    const std::string clean = inputs.file("clean.txt");
    const std::string faulty = inputs.file("faulty.txt");
    test::WriteFile(clean, test::RepeatedLog("sample-crlf.txt", std::size_t{1} << 20));
    test::WriteFile(faulty, FaultyBoardLog());
    test::TempDir aloneDir;
    test::TempDir togetherDir;
    Pass cleanAlone(clean, "clean", aloneDir);
    Pass faultyAlone(faulty, "faulty", aloneDir);
    Pass cleanTogether(clean, "clean", togetherDir);
    Pass faultyTogether(faulty, "faulty", togetherDir);

    cleanAlone.run();
    faultyAlone.run();
    std::thread first([&] { cleanTogether.run(); });
    std::thread second([&] { faultyTogether.run(); });
    first.join();
    second.join();

    // Both logs give events and lifetimes, and the faulty one findings, so that
    // every part of the result is compared.
    ASSERT_TRUE(cleanAlone.result && faultyAlone.result);
    EXPECT_GT(cleanAlone.result->totals.LifetimesWritten, 0);
    EXPECT_GT(faultyAlone.result->totals.EventsWritten, 0);
    EXPECT_FALSE(faultyAlone.result->findings.empty());
    EXPECT_FALSE(cleanAlone.result->counters() == faultyAlone.result->counters());

    ExpectSameResult(cleanTogether, cleanAlone);
    ExpectSameResult(faultyTogether, faultyAlone);
}

}  // namespace
}  // namespace velk
