// The rate watch's episodes: a step of the event rate far beyond chance, from its
// first interval to the first back in line with the rate before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DetectorChecks.h"

namespace velk {
namespace {

struct EpisodeCase {
    const char* name;
    std::vector<int> eventsPerInterval;
    std::int64_t episodes;
    std::int64_t firstDuring;  // intervals of the first episode
    bool firstEnds;
};

class RateEpisodes : public ::testing::TestWithParam<EpisodeCase> {};

// The events of each interval evenly spread over its 600 s, one line each.
RateWatch Watched(const std::vector<int>& eventsPerInterval) {
    RateWatch rate;
    EventRecord event;
    std::int64_t total = 0;
    for (std::size_t k = 0; k < eventsPerInterval.size(); ++k) {
        const int n = eventsPerInterval[k];
        for (int i = 0; i < n; ++i) {
            total += 1;
            const auto second =
                static_cast<std::int64_t>(k) * kRateIntervalSeconds + i * kRateIntervalSeconds / n;
            NoteEventRate(rate, second, total, event, total);
        }
    }
    return rate;
}

TEST_P(RateEpisodes, AreFoundWithTheirLength) {
    const EpisodeCase& c = GetParam();
    const RateWatch rate = Watched(c.eventsPerInterval);
    EXPECT_EQ(rate.Episodes, c.episodes);
    if (c.episodes == 0)
        return;
    const RateEpisode& first = rate.EpisodeList[0];
    EXPECT_EQ(first.DuringIntervals, c.firstDuring);
    EXPECT_EQ(first.EndLine != 0, c.firstEnds);
    EXPECT_GT(first.BeforeIntervals, 0);
    EXPECT_GT(first.StartLine, 0);
    if (c.firstEnds) {
        EXPECT_GT(first.EndLine, first.StartLine);
    }
}

const EpisodeCase kEpisodeCases[] = {
    {"Steady", {100, 110, 95, 100, 105, 98, 100, 102}, 0, 0, false},
    {"OneStepThatReturns", {100, 100, 100, 1300, 1300, 1300, 1300, 100, 100, 100}, 1, 4, true},
    {"RampsAtBothEnds", {100, 100, 100, 700, 1300, 1300, 1300, 700, 100, 100, 100}, 1, 5, true},
    {"StepThatStays", {100, 100, 100, 1300, 1300, 1300, 1300}, 1, 3, false},
    {"UpThenDown", {100, 100, 1300, 1300, 100, 100, 100, 10, 10, 100, 100, 100}, 2, 2, true},
};

INSTANTIATE_TEST_SUITE_P(RateWatch, RateEpisodes, ::testing::ValuesIn(kEpisodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk
