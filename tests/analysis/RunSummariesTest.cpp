/*
 * Checks that RunSummaries, fed event by event during a batch pass or directly through add, agrees
 * with the lifetimes file a pass writes, with a reference lifetimes file and with hand-built
 * events. The parameterised file cases read each golden log twice, once writing a lifetimes file
 * and once with no output, and compare candidates, first candidates per event, per-minute counts
 * and per-channel width histograms with the pass's own counters. The remaining cases call add with
 * one AnalysisState at a time to pin down the pair search's limits, the minute counting forwards
 * and backwards, and how trigger edges become binned widths or mere counts.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"
#include "support/TestSupport.h"

namespace velk {
namespace {

// The lifetimes (second item) of the data lines of a lifetimes file, after its ruler;
// with `firstOfEvent`, only the first line of each run of lines with the same time
// and clock, which is one event.
std::vector<std::int64_t> LifetimesInFile(const std::string& text, bool firstOfEvent = false) {
    std::istringstream in(text);
    std::string line;
    // Stays false until a line containing "-----" is seen; that ruler line is itself skipped by
    // the continue, so parsing starts on the line after it.
    bool data = false;
    std::vector<std::int64_t> values;
    std::string lastEvent;
    while (std::getline(in, line)) {
        if (!data) {
            data = line.find("-----") != std::string::npos;
            continue;
        }
        std::istringstream items(line);
        std::int64_t recno = 0;
        std::int64_t ns = 0;
        std::string utc;
        std::string clock;
        // Lines that do not start with a number, a number, a time and a clock are passed over, so
        // blank or trailing lines add nothing.
        if (!(items >> recno >> ns >> utc >> clock))
            continue;
        const std::string event = utc + " " + clock;
        // lastEvent is updated on every parsed line, pushed or not, so a run of several lines with
        // the same time and clock yields only its first value.
        if (!firstOfEvent || event != lastEvent)
            values.push_back(ns);
        lastEvent = event;
    }
    return values;
}

// Builds a histogram with the same low edge, high edge and bin count as the summaries' lifetimes,
// so its counts can be compared with those of the summaries bin for bin.
Histogram LikeSummaries(const RunSummaries& c, const std::vector<std::int64_t>& values) {
    Histogram h(c.lifetimes().lo(), c.lifetimes().hi(), c.lifetimes().size());
    for (std::int64_t ns : values)
        h.add(static_cast<double>(ns));
    return h;
}

struct PassCase {
    const char* log;
    std::int32_t minNs;
    std::int32_t maxNs;
};

// Each PassCase names a golden log, without its ".txt" suffix, and the lifetime limits given both
// to RunSummaries and to the batch options; the two must match for the comparisons to hold.
class SummariesAgainstFile : public ::testing::TestWithParam<PassCase> {};

TEST_P(SummariesAgainstFile, HoldsTheCandidatesTheWriterWrites) {
    const PassCase& c = GetParam();
    test::TempDir dir;
    const std::string input = (test::GoldenDir() / (std::string(c.log) + ".txt")).string();

    // With the lifetimes file.
    AnalysisState state;
    RecordReader reader;
    ASSERT_TRUE(reader.open(input));
    state.Input = &reader;
    RunSummaries summaries(c.minNs, c.maxNs);
    CollectingWriters writers(&summaries);
    BatchRun run(state, writers);
    BatchOptions options;
    options.writeLifetimes = true;
    options.lifetimesPath = dir.file("lifetimes.txt");
    options.minLifetime = c.minNs;
    options.maxLifetime = c.maxNs;
    ASSERT_TRUE(run.begin(options));
    ASSERT_EQ(run.runToEnd(), BatchStatus::Finished) << run.error();
    // The lifetimes file is read only after the writers are closed, so the whole file is compared.
    ASSERT_TRUE(writers.closeAll());

    const std::vector<std::int64_t> written =
        LifetimesInFile(test::ReadFile(options.lifetimesPath));
    ASSERT_FALSE(written.empty());
    // Three counts must agree: lines in the file, the state's LifetimesWritten, and the summaries'
    // candidates.
    EXPECT_EQ(static_cast<std::int64_t>(written.size()), state.LifetimesWritten);
    EXPECT_EQ(summaries.candidates(), state.LifetimesWritten);
    Histogram fromFile(summaries.lifetimes().lo(), summaries.lifetimes().hi(),
                       summaries.lifetimes().size());
    for (std::int64_t ns : written)
        fromFile.add(static_cast<double>(ns));
    // No value from the file falls outside the histogram, so the writer keeps the same limits as
    // the summaries.
    EXPECT_EQ(fromFile.underflow() + fromFile.overflow(), 0);
    EXPECT_EQ(summaries.lifetimes().counts(), fromFile.counts());
    EXPECT_EQ(summaries.lifetimes().underflow() + summaries.lifetimes().overflow(), 0);
    const std::vector<std::int64_t> firsts =
        LifetimesInFile(test::ReadFile(options.lifetimesPath), true);
    // Fewer first lines than lines: for example an event with candidates on channels 1 and 2
    // writes two lines sharing one time and clock but counts once in eventsWithCandidate.
    EXPECT_LT(firsts.size(), written.size());  // some decays give more than one line
    EXPECT_EQ(summaries.eventsWithCandidate(), static_cast<std::int64_t>(firsts.size()));
    EXPECT_EQ(summaries.eventLifetimes().counts(), LikeSummaries(summaries, firsts).counts());

    // Every completed event lands in one minute, every triggered channel's width in its
    // histogram.
    std::int64_t perMinute = summaries.eventsOutsideMinutes();
    // eventsOutsideMinutes is added to the sum, so every completed event is accounted for whether
    // or not it fits a minute bin.
    for (std::int64_t n : summaries.eventsPerMinute())
        perMinute += n;
    EXPECT_EQ(perMinute, state.Counters.EventsCompleted);
    // A width for each normal trigger; the orphans and the falling edges before their
    // rising ones have none and are only counted. (The trigger counters also count
    // repeated rising edges, which add no width.)
    std::int64_t widths = 0;
    std::int64_t withoutWidth = 0;
    for (int n = 1; n <= kChannels; ++n) {
        const Histogram& tot = summaries.tot(n);
        // Underflow and overflow are counted as widths too, since a measured width beyond the last
        // bin is still a normal trigger.
        widths += tot.inRange() + tot.underflow() + tot.overflow();
        withoutWidth += summaries.totWithoutWidth(n);
        EXPECT_GT(tot.inRange(), 0) << "channel " << n;
        EXPECT_EQ(tot.underflow(), 0) << "channel " << n;
    }
    const RunCounters& counters = state.Counters;
    EXPECT_EQ(widths, counters.NormalTriggers);
    EXPECT_EQ(withoutWidth,
              counters.RisingOrphans + counters.FallingOrphans + counters.FallingBefore);
    // The identity ties the three counts together: every trigger except the repeated rising edges
    // either gives a width or is counted without one.
    EXPECT_EQ(widths + withoutWidth, counters.TriggersTotal - counters.MultipleTriggers);

    // Without any output file: the same candidates.
    AnalysisState bare;
    RecordReader bareReader;
    ASSERT_TRUE(bareReader.open(input));
    bare.Input = &bareReader;
    RunSummaries bareSummaries(c.minNs, c.maxNs);
    CollectingWriters bareWriters(&bareSummaries);
    BatchRun bareRun(bare, bareWriters);
    // No writeLifetimes and no path: only the limits are set, so any difference from the first
    // pass would come from the output file.
    BatchOptions none;
    none.minLifetime = c.minNs;
    none.maxLifetime = c.maxNs;
    ASSERT_TRUE(bareRun.begin(none));
    ASSERT_EQ(bareRun.runToEnd(), BatchStatus::Finished) << bareRun.error();
    // Nothing is written, yet the candidates below must equal the first pass's, so the summaries
    // do not depend on the lifetimes writer.
    EXPECT_EQ(bare.LifetimesWritten, 0);
    EXPECT_EQ(bareSummaries.candidates(), summaries.candidates());
    EXPECT_EQ(bareSummaries.lifetimes().counts(), summaries.lifetimes().counts());
    EXPECT_EQ(bareSummaries.eventLifetimes().counts(), summaries.eventLifetimes().counts());
    EXPECT_EQ(bareSummaries.eventsPerMinute(), summaries.eventsPerMinute());
}

INSTANTIATE_TEST_SUITE_P(Logs, SummariesAgainstFile,
                         ::testing::Values(PassCase{"sample-crlf", 200, 10000},
                                           PassCase{"sample-crlf", 0, 20000},
                                           PassCase{"sample-crlf", 1000, 3000},
                                           PassCase{"sample-faults-lf", 200, 10000}),
                         [](const auto& info) {
                             // Index 7 is the letter after "sample-", 'c' for "sample-crlf" and
                             // 'f' for "sample-faults-lf"; with the limits added, the two crlf
                             // cases differ, e.g. "Crlf200to10000" and "Crlf0to20000".
                             return std::string(info.param.log[7] == 'c' ? "Crlf" : "Faults") +
                                    std::to_string(info.param.minNs) + "to" +
                                    std::to_string(info.param.maxNs);
                         });

// The golden lifetimes file itself, made by the reference run with the default limits.
TEST(RunSummaries, MatchesTheReferenceLifetimesFile) {
    AnalysisState state;
    RecordReader reader;
    ASSERT_TRUE(reader.open((test::GoldenDir() / "sample-crlf.txt").string()));
    state.Input = &reader;
    RunSummaries summaries(200, 10000);
    CollectingWriters writers(&summaries);
    BatchRun run(state, writers);
    ASSERT_TRUE(run.begin(BatchOptions{}));
    ASSERT_EQ(run.runToEnd(), BatchStatus::Finished) << run.error();
    const std::vector<std::int64_t> reference =
        LifetimesInFile(test::ReadFile(test::GoldenDir() / "sample-crlf.lifetimes.txt"));
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(summaries.candidates(), static_cast<std::int64_t>(reference.size()));
    // With the default limits 200 to 10000 the bins are 1 ns wide, so a reference lifetime of ns
    // lands in bin ns - 200: 200 in bin 0, 2200 in bin 2000.
    std::vector<std::int64_t> counts(summaries.lifetimes().size(), 0);
    for (std::int64_t ns : reference)
        counts[static_cast<std::size_t>(ns - 200)] += 1;
    EXPECT_EQ(summaries.lifetimes().counts(), counts);
}

struct Hit {
    int channel;
    std::int64_t ns;
};

struct PairCase {
    const char* name;
    std::int32_t minNs, maxNs;
    std::vector<Hit> hits;
    std::vector<std::int64_t> candidates;
};

class PairSearch : public ::testing::TestWithParam<PairCase> {};

// The cases show the search: each triggered channel i looks, from i itself onwards, for the first
// triggered channel whose rising-time distance lies within the inclusive limits. With ch1 0, ch2
// 300 and ch3 5000, ch1 takes 300 rather than 5000 and ch2 takes 4700; a zero lower limit lets a
// channel pair with itself at 0.
TEST_P(PairSearch, OneCandidatePerChannelAtMost) {
    const PairCase& c = GetParam();
    AnalysisState state;
    // Only the listed channels are marked triggered; the others stay untriggered and must be
    // skipped even though their rising time is 0.
    for (const Hit& h : c.hits) {
        state.LastEvent.ChTrig[h.channel] = true;
        state.LastEvent.ChRisingNs[h.channel] = h.ns;
    }
    RunSummaries summaries(c.minNs, c.maxNs);
    summaries.add(state);
    Histogram expected(summaries.lifetimes().lo(), summaries.lifetimes().hi(),
                       summaries.lifetimes().size());
    for (std::int64_t ns : c.candidates)
        expected.add(static_cast<double>(ns));
    EXPECT_EQ(summaries.candidates(), static_cast<std::int64_t>(c.candidates.size()));
    EXPECT_EQ(summaries.lifetimes().counts(), expected.counts());
    // The event's own histogram takes the first candidate alone.
    const std::vector<std::int64_t> first(c.candidates.begin(),
                                          c.candidates.begin() + (c.candidates.empty() ? 0 : 1));
    // The event counts in eventsWithCandidate once if it has any candidate, however many
    // candidates it has.
    EXPECT_EQ(summaries.eventsWithCandidate(), c.candidates.empty() ? 0 : 1);
    EXPECT_EQ(summaries.eventLifetimes().counts(), LikeSummaries(summaries, first).counts());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairSearch,
    ::testing::Values(
        PairCase{"NoTrigger", 200, 10000, {}, {}},
        PairCase{"PromptOnly", 200, 10000, {{1, 10}, {2, 12}, {3, 15}}, {}},
        PairCase{"DecayInNextChannel", 200, 10000, {{1, 10}, {2, 12}, {3, 2210}}, {2200, 2198}},
        PairCase{"FirstPairInRangeWins", 200, 10000, {{1, 0}, {2, 300}, {3, 5000}}, {300, 4700}},
        PairCase{"UntriggeredChannelSkipped", 200, 10000, {{1, 0}, {4, 900}}, {900}},
        PairCase{"LimitsIncluded", 200, 10000, {{1, 0}, {2, 200}, {3, 10000}}, {200, 9800}},
        PairCase{"JustOutside", 200, 10000, {{1, 0}, {2, 199}, {3, 10001}}, {9802}},
        PairCase{"ZeroLowerLimitPairsAChannelWithItself", 0, 10000, {{2, 5}, {3, 700}}, {0, 0}},
        PairCase{"EarlierChannelLater", 200, 10000, {{1, 3000}, {2, 5}}, {2995}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunSummaries, CountsEventsPerMinuteOfRunTime) {
    struct Case {
        std::vector<std::int64_t> seconds;
        std::vector<std::int64_t> perMinute;
        std::int64_t outside;
    };
    // Minute = seconds / 60 and the vector grows only up to the last minute used: 0 and 59 give
    // minute 0, 60 and 61 minute 1, 185 minute 3, hence {2, 2, 0, 1}. A negative time is only
    // counted outside, and no events leave the vector empty.
    for (const Case& c :
         {Case{{0, 59, 60, 61, 185}, {2, 2, 0, 1}, 0}, Case{{-1, 0}, {1}, 1}, Case{{}, {}, 0}}) {
        RunSummaries summaries(200, 10000);
        for (std::int64_t s : c.seconds) {
            AnalysisState state;
            state.LastEvent.Seconds = s;
            summaries.add(state);
        }
        EXPECT_EQ(summaries.eventsPerMinute(), c.perMinute);
        EXPECT_EQ(summaries.eventsOutsideMinutes(), c.outside);
    }
}

TEST(RunSummaries, RunTimeBeyondTheLastMinuteIsOnlyCounted) {
    RunSummaries summaries(200, 10000);
    // The last second of minute kMaxMinutes - 1 still fits; kMaxMinutes * 60 and INT64_MAX do not,
    // so the vector stops at kMaxMinutes entries and both are counted outside.
    for (std::int64_t s : {RunSummaries::kMaxMinutes * 60 - 1, RunSummaries::kMaxMinutes * 60,
                           std::int64_t{INT64_MAX}}) {
        AnalysisState state;
        state.LastEvent.Seconds = s;
        summaries.add(state);
    }
    ASSERT_EQ(summaries.eventsPerMinute().size(),
              static_cast<std::size_t>(RunSummaries::kMaxMinutes));
    EXPECT_EQ(summaries.eventsPerMinute().back(), 1);
    EXPECT_EQ(summaries.eventsOutsideMinutes(), 2);
}

// The flux study's minutes of the events' time line, earlier events included, and a
// first few events far from the rest given up for the run.
TEST(RunSummaries, CountsMinutesOfTheEventsTimeLineBackwardsToo) {
    constexpr std::int64_t kYears = 5 * 366 * 86400;
    struct Case {
        const char* name;
        std::vector<std::int64_t> seconds;
        std::int64_t firstMinute;
        std::vector<std::int64_t> perMinute;
        std::int64_t outside;
    };
    std::vector<std::int64_t> steppingBack;
    for (std::int64_t m = 3000; m > 0; --m)
        steppingBack.push_back(m * 60);
    std::vector<std::int64_t> manyThenFar;
    for (std::int64_t s = 0; s < 20; ++s)
        manyThenFar.push_back(s);
    manyThenFar.push_back(kYears);
    // BackInTime: 600 and 540 open minutes 10 and 9, then 0 moves the first minute back to 0,
    // giving 11 entries. FarFirstEventGivesWay: after an event years away, the events at 0 and 60
    // take the minutes and the far one is only counted outside; FarLastEventOnlyCounted keeps the
    // twenty at minute 0 and counts the far one outside.
    const Case cases[] = {
        {"Forward", {0, 59, 60, 185}, 0, {2, 1, 0, 1}, 0},
        {"BackInTime", {600, 540, 0}, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 0},
        {"SteppingBackEveryMinute", steppingBack, 1, std::vector<std::int64_t>(3000, 1), 0},
        {"FarFirstEventGivesWay", {kYears, 0, 60}, 0, {1, 1}, 1},
        {"FarLastEventOnlyCounted", manyThenFar, 0, {20}, 1},
    };
    for (const Case& c : cases) {
        RunSummaries summaries(200, 10000);
        for (std::int64_t s : c.seconds) {
            AnalysisState state;
            state.LastEvent.ChTrig[1] = true;
            state.LastEvent.Seconds = s;
            summaries.add(state);
        }
        // shrinkToFit is called after every add and before firstMinute and countsPerMinute are
        // read.
        summaries.shrinkToFit();
        std::vector<std::int64_t> perMinute;
        for (const DataLineCounts& m : summaries.countsPerMinute())
            perMinute.push_back(m.events());
        EXPECT_EQ(summaries.firstMinute(), c.firstMinute) << c.name;
        EXPECT_EQ(perMinute, c.perMinute) << c.name;
        EXPECT_EQ(summaries.eventsOutsideCountMinutes(), c.outside) << c.name;
    }
}

// One trigger of channel 2 with its edges as the stepper leaves them: ChTOT is the
// falling time less the rising time when both were seen in that order, else 0.
struct WidthCase {
    const char* name;
    bool rising, falling;
    // With 1.25 ns per count and 1.25 ns bins, the bin index equals the width in counts: 8 counts
    // is 10 ns in bin 8, and 160 counts is 200 ns, past bin 159.
    std::int32_t risingTime, fallingTime;  // TMC counts of 1.25 ns
    int bin;                               // -1: no measured width; -2: beyond the last bin
};

class TriggerWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(TriggerWidth, MeasuredWidthsAreBinnedTheRestOnlyCounted) {
    const WidthCase& c = GetParam();
    AnalysisState state;
    EventRecord& event = state.LastEvent;
    event.ChTrig[2] = c.rising || c.falling;
    event.ChRisingSeen[2] = c.rising;
    event.ChFallingSeen[2] = c.falling;
    event.ChRisingTime[2] = c.risingTime;
    event.ChFallingTime[2] = c.fallingTime;
    // ChTOT is set as the stepper would set it: a width only when both edges were seen and the
    // rising one is strictly earlier; equal times give 0.
    const bool ordered = c.rising && c.falling && c.risingTime < c.fallingTime;
    event.ChTOT[2] = ordered ? c.fallingTime - c.risingTime : 0;
    // Channel 4 has a width but no trigger; the loop at the end checks that it lands in no
    // histogram and no count.
    event.ChTrig[4] = false;  // not triggered: counted nowhere
    event.ChTOT[4] = 12;
    RunSummaries summaries(200, 10000);
    summaries.add(state);

    const Histogram& tot = summaries.tot(2);
    EXPECT_EQ(tot.inRange(), c.bin >= 0 ? 1 : 0);
    if (c.bin >= 0) {
        EXPECT_EQ(tot.count(static_cast<std::size_t>(c.bin)), 1);
    }
    EXPECT_EQ(tot.underflow(), 0);
    EXPECT_EQ(tot.overflow(), c.bin == -2 ? 1 : 0);
    EXPECT_EQ(summaries.totWithoutWidth(2), c.bin == -1 ? 1 : 0);
    for (int n : {1, 3, 4}) {
        EXPECT_EQ(summaries.tot(n).inRange() + summaries.tot(n).overflow(), 0) << n;
        EXPECT_EQ(summaries.totWithoutWidth(n), 0) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerWidth,
    ::testing::Values(WidthCase{"TenNanoseconds", true, true, 100, 108, 8},
                      WidthCase{"OneCount", true, true, 100, 101, 1},
                      WidthCase{"LastBin", true, true, 0, 159, 159},
                      WidthCase{"JustBeyondTheLastBin", true, true, 0, 160, -2},
                      WidthCase{"RisingOrphan", true, false, 100, 0, -1},
                      WidthCase{"FallingOrphan", false, true, 0, 100, -1},
                      WidthCase{"FallingBeforeRising", true, true, 108, 100, -1},
                      WidthCase{"BothEdgesAtOnce", true, true, 100, 100, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunSummaries, WideLimitsKeepTheBinsBounded) {
    // Limits of 1 to 5,000,000 ns would need far more 1 ns bins than kMaxLifetimeBins, so the bin
    // count is capped there and each bin is wider.
    RunSummaries summaries(1, 5'000'000);
    EXPECT_EQ(summaries.lifetimes().size(),
              static_cast<std::size_t>(RunSummaries::kMaxLifetimeBins));
    AnalysisState state;
    state.LastEvent.ChTrig[1] = state.LastEvent.ChTrig[2] = true;
    // Channel 1 keeps its rising time of 0, so the only pair is 5,000,000 ns, exactly the upper
    // limit.
    state.LastEvent.ChRisingNs[2] = 5'000'000;
    summaries.add(state);
    EXPECT_EQ(summaries.candidates(), 1);
    // The upper limit stays inclusive with the wider bins: the candidate lands in the last bin,
    // not in overflow.
    EXPECT_EQ(summaries.lifetimes().counts().back(), 1);
    EXPECT_EQ(summaries.lifetimes().overflow(), 0);
}

}  // namespace
}  // namespace velk
