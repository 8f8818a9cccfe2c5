#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Histogram.h"
#include "engine/AnalysisState.h"
#include "engine/LifetimePairs.h"

namespace velk {

// The pairs of channels whose rising edges are compared, first channel first:
// (1,2), (1,3), (1,4), (2,3), (2,4), (3,4).
constexpr int kChannelPairCount = 6;
constexpr std::array<std::pair<int, int>, kChannelPairCount> kChannelPairs = {
    {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}};
// The index of a pair in kChannelPairs; -1 for a pair not in it.
constexpr int ChannelPairIndex(int first, int second) {
    for (int i = 0; i < kChannelPairCount; ++i) {
        if (kChannelPairs[i].first == first && kChannelPairs[i].second == second)
            return i;
    }
    return -1;
}

// Summaries of a pass for the analysis plots, fed from every completed event.
// Nothing here grows with the number of events: the lifetime candidates go into
// fine bins, the rate into one count per minute of run time.
class RunSummaries {
  public:
    // More fine bins than this and each lifetime bin spans several ns.
    static constexpr std::int64_t kMaxLifetimeBins = 1 << 20;
    // About two years of run time; later events are only counted.
    static constexpr std::int64_t kMaxMinutes = 2 * 366 * 24 * 60;
    // Pulse widths from 0 to 200 ns in bins of one TMC count of the 25 MHz clock
    // (1.25 ns); a board of another clock fills them with its widths in ns.
    static constexpr double kTotCountNs = 1.25;
    static constexpr std::size_t kTotBins = 160;
    // Rising-edge differences in bins of 0.25 ns centred on multiples of 0.25 ns,
    // from -150 to +150 ns: a difference of whole TMC counts of the 25 MHz clock
    // (1.25 ns) sits on a bin's centre, so that means taken from the bins are exact.
    static constexpr double kEdgeBinNs = 0.25;
    static constexpr double kEdgeRangeNs = 150;

    // The limits are those of the lifetimes writer, in ns, both included.
    RunSummaries(std::int32_t minLifetime, std::int32_t maxLifetime);

    void add(const AnalysisState& state);

    std::int32_t minLifetime() const { return min_; }
    std::int32_t maxLifetime() const { return max_; }
    // One bin per ns from the lower limit, each holding the candidates of that value.
    const Histogram& lifetimes() const { return lifetimes_; }
    std::int64_t candidates() const { return candidates_; }
    // The first candidate of each event only. One decay often gives a candidate for
    // each channel the muon crossed, all nearly equal, so the candidates above are
    // not independent counts; these are, one per event.
    const Histogram& eventLifetimes() const { return eventLifetimes_; }
    std::int64_t eventsWithCandidate() const { return eventsWithCandidate_; }

    // Completed events per minute since the first event, minute 0 first.
    const std::vector<std::int64_t>& eventsPerMinute() const { return perMinute_; }
    std::int64_t eventsOutsideMinutes() const { return outsideMinutes_; }

    // The longest gate window (ns) that the events were taken with; 0 when none is known.
    std::int32_t longestGate() const { return longestGate_; }

    // Time over threshold of the triggered channels whose width was measured (a
    // rising edge, then a falling edge), in ns; channel 1 to 4. Widths beyond the
    // last bin are in its overflow.
    const Histogram& tot(int channel) const { return tot_[channel]; }
    // Triggers of the channel with no measured width: an edge without its partner,
    // or the falling edge at or before the rising one. They are not in tot().
    std::int64_t totWithoutWidth(int channel) const { return totWithoutWidth_[channel]; }

    // t(second) - t(first) of the rising edges of a pair of channels (index in
    // kChannelPairs), in ns, over the events where both rose. Events where a
    // channel rose twice (an after-pulse, a decay's electron) are left out: the
    // engine keeps a channel's last edge, which is then not the muon's.
    const Histogram& edgeDifferences(int pair) const { return edgeDifferences_[pair]; }
    // The same, over the events where the pair is the outermost of the channels
    // that rose: its first channel the highest in the stack that rose, its second
    // the lowest. A muon going down crosses the first before the second.
    const Histogram& outermostDifferences(int pair) const { return outermost_[pair]; }
    // Events by the set of channels that rose: bit n - 1 for channel n.
    std::int64_t risingSetEvents(unsigned set) const { return risingSets_[set & 15u]; }
    // Events left out of the edge differences because a channel rose twice.
    std::int64_t repeatedRisingEvents() const { return repeatedRisingEvents_; }

  private:
    void addEdgeDifferences(const AnalysisState& state);

    std::int32_t min_;
    std::int32_t max_;
    Histogram lifetimes_;
    std::int64_t candidates_ = 0;
    Histogram eventLifetimes_;
    std::int64_t eventsWithCandidate_ = 0;
    std::vector<std::int64_t> perMinute_;
    std::int64_t outsideMinutes_ = 0;
    std::int32_t longestGate_ = 0;
    ChannelArray<Histogram> tot_;
    ChannelArray<std::int64_t> totWithoutWidth_{};
    std::vector<Histogram> edgeDifferences_;
    std::vector<Histogram> outermost_;
    std::array<std::int64_t, 16> risingSets_{};
    std::int64_t repeatedRisingEvents_ = 0;
    std::int64_t multipleTriggersSeen_ = 0;
};

}  // namespace velk
