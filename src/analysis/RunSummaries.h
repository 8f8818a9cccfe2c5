#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Histogram.h"
#include "engine/AnalysisState.h"
#include "engine/BoardRecord.h"
#include "engine/LifetimePairs.h"

namespace velk {

// Completed events of the data lines by fold (1 to 4 at index 0 to 3), and the
// triggers of each channel (1 to 4 at index 0 to 3) in them.
struct DataLineCounts {
    std::array<std::int32_t, 4> folds{};
    std::array<std::int32_t, 4> triggers{};

    std::int64_t events() const { return std::int64_t{folds[0]} + folds[1] + folds[2] + folds[3]; }
};

// One record of the board's time series: a status line (ST) with the scaler line
// (DS) after it, a scaler line without a status line before it, or a pressure (BA)
// or temperature (TH) reply.
struct BoardRecordPoint {
    enum class Kind : std::uint8_t { Status, Scalers, Reply };
    // Seconds since 1970 UTC: a status line's GPS date and time; for the others the
    // time of the last event before them, when the run has GPS time (hasTime).
    std::int64_t time = 0;
    // The last event's time before the record on the run's own time line, where a
    // run without GPS time places its records (hasRunTime: false before the first event).
    std::int64_t runTime = 0;
    std::int64_t line = 0;  // record number of the status line (or the line itself)
    Kind kind = Kind::Status;
    // How the scalers ran when the counts were read, as the log last said.
    ScalerMode scalerMode = ScalerMode::Unknown;
    bool hasTime = false;
    bool hasRunTime = false;
    bool hasPressure = false;
    bool hasTemperature = false;
    bool hasScalers = false;
    // Seconds since the status record before; -1 for the first, whose scaler counts
    // cover an unknown time.
    std::int32_t interval = -1;
    float pressureMbar = 0;
    float temperatureC = 0;
    std::int32_t supplyMv = 0;
    // The scaler line's counts of channels 1 to 4 and its coincidence triggers, as
    // the board wrote them (per interval or running totals, see scalerMode).
    std::array<std::uint32_t, 4> counts{};
    std::uint32_t triggers = 0;
    // Status records: the events the data lines completed since the status record before.
    DataLineCounts dataLines;
};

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
    // More than a year of 5-minute status records; later records are only counted.
    static constexpr std::size_t kMaxBoardRecords = 131072;
    // First events this few, far from those after them, are a misread date.
    static constexpr std::int64_t kFewFarEvents = 16;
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
    // Adds another run's distributions, bin by bin: the lifetime candidates, the
    // pulse widths, the rising-edge differences and their counts, and the longest
    // gate. The time series (minutes, board records) are not merged: they lie on
    // each run's own time line. False, with nothing added, when the lifetime
    // limits differ.
    bool mergeDistributions(const RunSummaries& other);
    // Gives back the room kept for more minutes and records once the pass is over
    // (a pool keeps every run's summaries until they are combined), the empty
    // minutes before the earliest event's included.
    void shrinkToFit();
    // The bytes the summaries hold, room kept for growth included.
    std::size_t heldBytes() const;
    // A status, scaler, pressure or temperature record read from a header line.
    void addBoardRecord(const AnalysisState& state, const BoardReading& reading);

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

    // The board's records in the order read, at most kMaxBoardRecords; a scaler
    // line joins the status record before it.
    const std::vector<BoardRecordPoint>& boardRecords() const { return records_; }
    std::int64_t boardRecordsNotKept() const { return recordsNotKept_; }
    std::int64_t statusRecords() const { return statusRecords_; }
    std::int64_t scalerRecords() const { return scalerRecords_; }
    std::int64_t replies() const { return replies_; }
    // Lines that chose the scaler mode: "ST 2 5", "ST 3 5" and the board's replies.
    std::int64_t scalerModeLines() const { return scalerModeLines_; }

    // The data lines' events per minute of GPS time (of the run's own time without
    // GPS), from the minute of the earliest event kept, firstMinute() (minutes since
    // 1970). Events more than kMaxMinutes from the first are counted outside; so are
    // fewer than kFewFarEvents first events that lie that far from the rest.
    const std::vector<DataLineCounts>& countsPerMinute() const { return countsPerMinute_; }
    std::int64_t firstMinute() const { return firstMinute_; }
    std::int64_t eventsOutsideCountMinutes() const { return outsideCountMinutes_; }
    // The first and last event's whole second on the same time line; no event: 0, -1.
    std::int64_t firstEventSecond() const { return firstEventSecond_; }
    std::int64_t lastEventSecond() const { return lastEventSecond_; }
    // The events' times are GPS times (UTC), as the events CSV judges it.
    bool gpsTime() const { return gpsTime_; }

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
    void countEvent(const AnalysisState& state);
    std::int64_t placeMinute(std::int64_t absoluteMinute);
    // Counts `counts` at `second` of the run's time line.
    void countAt(std::int64_t second, const DataLineCounts& counts);
    void holdBeforeFix(const EventRecord& event, const DataLineCounts& counts);
    void placeBeforeFix(const AnalysisState& state);
    void addStatus(const AnalysisState& state, const BoardReading& reading);
    void addScalers(const AnalysisState& state, const BoardReading& reading);
    void addReply(const AnalysisState& state, const BoardReading& reading);
    std::int32_t statusInterval(const BoardRecordPoint& point, const BoardReading& reading);
    bool keep(BoardRecordPoint point);
    // The time of the last completed event, for records that carry none.
    void stampWithLastEvent(const AnalysisState& state, BoardRecordPoint& point) const;
    void stampRunTime(const AnalysisState& state, BoardRecordPoint& point) const;

    void addEdgeDifferences(const AnalysisState& state);

    std::int32_t min_;
    std::int32_t max_;
    Histogram lifetimes_;
    std::int64_t candidates_ = 0;
    Histogram eventLifetimes_;
    std::int64_t eventsWithCandidate_ = 0;
    std::vector<std::int64_t> perMinute_;
    std::int64_t outsideMinutes_ = 0;
    std::vector<BoardRecordPoint> records_;
    std::int64_t recordsNotKept_ = 0;
    std::int64_t statusRecords_ = 0;
    std::int64_t scalerRecords_ = 0;
    std::int64_t replies_ = 0;
    std::int64_t scalerModeLines_ = 0;
    ScalerMode scalerMode_ = ScalerMode::Unknown;
    // The last status record's time of day when it had no date; -1 otherwise.
    std::int32_t lastSecondOfDay_ = -1;
    DataLineCounts sinceStatus_;
    std::vector<DataLineCounts> countsPerMinute_;
    std::int64_t firstMinute_ = 0;
    std::int64_t outsideCountMinutes_ = 0;
    std::int64_t eventsInMinutes_ = 0;
    std::int64_t firstEventSecond_ = 0;
    std::int64_t lastEventSecond_ = -1;
    bool anyEvent_ = false;
    // The events of a run that began without a GPS fix, per second of its run time,
    // held until its first fix places them on UTC; at most a day of them, so that a
    // run that never locks keeps little. Counted meanwhile on the run's own time.
    std::vector<DataLineCounts> beforeFix_;
    bool beforeFixGivenUp_ = false;
    bool gpsTime_ = false;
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
