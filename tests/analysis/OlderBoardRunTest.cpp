// A whole generated run of a board of the older series, read with its corrections:
// the times, widths and lifetimes come out at the board's own clock, and its
// multi-line events are kept.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"
#include "support/GeneratedRun.h"
#include "support/TestSupport.h"
#include "tools/LogGenerator.h"

namespace velk {
namespace {

// The generator's older board counts at this clock, so a TMC count of its log lasts
// 1e9 / (32 * 41666661) ns: the log's counts are exact to the generator's true times.
constexpr double kBoardClockHz = 41666661;
constexpr double kTrueCountNs = 1e9 / (32 * kBoardClockHz);

// The events completed in a pass, as its writers receive them.
class EventRecorder : public CollectingWriters {
  public:
    using CollectingWriters::CollectingWriters;
    void EventCompleted(const AnalysisState& state) override {
        CollectingWriters::EventCompleted(state);
        events.push_back(state.LastEvent);
    }
    std::vector<EventRecord> events;
};

struct OlderBoardRun {
    std::vector<EventRecord> events;
    RunSummaries summaries{200, 10000};
    std::int64_t multiLineEvents = 0;  // counted from the log's lines
};

// Events whose first line says that more of the event follows.
std::int64_t MultiLineEvents(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::int64_t n = 0;
    char line[256];
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
        std::string text(line);
        text.erase(0, text.find_first_not_of('>'));
        // Column 10 carries the new-event tag in its high digit, column 66 the status.
        if (text.size() > 66 && text[8] == ' ' && text[9] >= '8' && text[65] == '2')
            ++n;
    }
    if (in != nullptr)
        std::fclose(in);
    return n;
}

OlderBoardRun ReadOlderBoard(const test::TempDir& dir, CorrectionOptions corrections) {
    const std::string log = dir.file("old.txt");
    loggen::Options options;
    options.events = 3000;
    options.decayFraction = 0.3;
    options.seed = 5;
    options.quirks = loggen::kQuirkOldBoard;
    EXPECT_TRUE(test::WriteGeneratedLog(options, log));

    OlderBoardRun run;
    run.multiLineEvents = MultiLineEvents(log);
    AnalysisState state;
    RecordReader reader;
    EXPECT_TRUE(reader.open(log));
    state.Input = &reader;
    state.Corrections = corrections;
    EventRecorder writers(&run.summaries);
    BatchRun pass(state, writers);
    EXPECT_TRUE(pass.begin(BatchOptions{}));
    EXPECT_EQ(pass.runToEnd(), BatchStatus::Finished) << pass.error();
    run.events = std::move(writers.events);
    return run;
}

// Events with an edge on a line after their first: the board's clock ticks 32 TMC
// counts per line.
std::int64_t EventsBeyondTheFirstLine(const std::vector<EventRecord>& events) {
    std::int64_t n = 0;
    for (const EventRecord& e : events) {
        bool later = false;
        for (int c = 1; c <= kChannels; ++c)
            later |= e.ChRisingTime[c] >= 32 || e.ChFallingTime[c] >= 32;
        n += later ? 1 : 0;
    }
    return n;
}

// Mean pulse width from the summaries' width histograms, by bin centres.
double MeanWidthNs(const RunSummaries& summaries) {
    double sum = 0;
    std::int64_t n = 0;
    for (int c = 1; c <= kChannels; ++c) {
        const Histogram& h = summaries.tot(c);
        for (std::size_t i = 0; i < h.size(); ++i) {
            sum += static_cast<double>(h.count(i)) * (h.lowEdge(i) + h.binWidth() / 2);
            n += h.count(i);
        }
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

// The true mean width of the same pulses, from the board's counts.
double TrueMeanWidthNs(const std::vector<EventRecord>& events) {
    double sum = 0;
    std::int64_t n = 0;
    for (const EventRecord& e : events) {
        for (int c = 1; c <= kChannels; ++c) {
            if (e.ChRisingSeen[c] && e.ChFallingSeen[c] && e.ChRisingTime[c] < e.ChFallingTime[c]) {
                sum += e.ChTOT[c] * kTrueCountNs;
                ++n;
            }
        }
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

TEST(OlderBoardRun, KeepsTheMultiLineEvents) {
    test::TempDir dir;
    const OlderBoardRun run = ReadOlderBoard(dir, {.OldBoard = true});
    ASSERT_GT(run.multiLineEvents, 500);
    EXPECT_GT(EventsBeyondTheFirstLine(run.events), run.multiLineEvents * 95 / 100);
}

TEST(OlderBoardRun, TimesRisingEdgesAndLifetimesByTheBoardsClock) {
    test::TempDir dir;
    const OlderBoardRun run = ReadOlderBoard(dir, {.OldBoard = true});
    ASSERT_GT(run.events.size(), 2800u);
    std::int64_t lifetimes = 0;
    for (const EventRecord& e : run.events) {
        EXPECT_LT(e.NanoSeconds, 1'000'000'000);
        for (int i = 1; i <= kChannels; ++i) {
            if (!e.ChTrig[i])
                continue;
            EXPECT_NEAR(static_cast<double>(e.ChRisingNs[i]), e.ChRisingTime[i] * kTrueCountNs,
                        1.0);
            for (int j = i + 1; j <= kChannels; ++j) {
                if (!e.ChTrig[j])
                    continue;
                const double truth = std::abs(e.ChRisingTime[i] - e.ChRisingTime[j]) * kTrueCountNs;
                const double read =
                    static_cast<double>(std::abs(e.ChRisingNs[i] - e.ChRisingNs[j]));
                EXPECT_NEAR(read, truth, 1.0);
                lifetimes += truth >= 200 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(lifetimes, 100);
    // The summaries' lifetimes are those differences within the limits.
    EXPECT_GT(run.summaries.candidates(), 100);
}

// The widths histogram's bins are of 1.25 ns: their centres are within 0.63 ns.
TEST(OlderBoardRun, WidthsAreTheBoardsTrueWidths) {
    test::TempDir dir;
    const OlderBoardRun run = ReadOlderBoard(dir, {.OldBoard = true});
    EXPECT_NEAR(MeanWidthNs(run.summaries), TrueMeanWidthNs(run.events), 1.0);
}

}  // namespace
}  // namespace velk
