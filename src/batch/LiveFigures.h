#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "LineFeed.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"

namespace velk {

// A count over a stretch of time.
struct RateFigure {
    std::int64_t count = 0;
    double seconds = 0;

    // The count per second; 0 before any time has passed.
    double perSecond() const { return seconds > 0 ? static_cast<double>(count) / seconds : 0.0; }
};

// The GPS fields of the latest data line, as the board printed them.
struct GpsReading {
    bool seen = false;  // false until a data line has come
    char status = ' ';  // 'A' when the GPS data is valid
    std::int32_t satellites = 0;
    std::int32_t timingStatus = 0;  // 0 when the board knows no problem
    std::string utcTime;            // "HHMMSS.sss"
    std::string utcDate;            // "DDMMYY"
};

// The figures of a capture so far.
struct LiveSnapshot {
    double elapsedSeconds = 0;
    std::int64_t lines = 0;
    std::int64_t dataLines = 0;
    std::int64_t events = 0;
    ChannelArray<RateFigure> triggers{};  // per channel (1 to 4), since the start
    RateFigure coincidencesLastMinute;    // events with at least one channel triggered
    RateFigure coincidencesSinceStart;
    GpsReading gps;
};

// The engine run over a capture's bytes as they arrive: the same StepRecord pass
// as a batch run, fed from memory. When the capture ends, the figures are those
// of a batch pass over the captured bytes.
//
// A line is stepped once the next line has begun, because the engine treats the
// last line of an input apart (it closes the event in hand before that line);
// only finish() knows which line is the last.
class LiveFigures {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LiveFigures(Clock::time_point start = Clock::now());
    LiveFigures(const LiveFigures&) = delete;
    LiveFigures& operator=(const LiveFigures&) = delete;

    // Before the first feed: the board's setup that the earlier part of an appended
    // log set, under which the new lines are read.
    void startWithSetup(const DaqSetup& setup) { state_.Setup = setup; }

    // Takes bytes exactly as received, in any pieces.
    void feed(std::string_view bytes, Clock::time_point now = Clock::now());
    // The capture has ended: steps the rest, the last line as a batch pass does.
    // Later feeds are ignored, and the rates stay those of the time until `now`.
    void finish(Clock::time_point now = Clock::now());
    bool finished() const { return finished_; }

    LiveSnapshot snapshot(Clock::time_point now = Clock::now()) const;

    // Completed events in each whole minute since the start, the first minute
    // first (for a rate plot); the minute in progress is the last entry.
    const std::vector<std::int64_t>& eventsPerMinute() const { return eventsPerMinute_; }

    // The engine's state after the lines stepped so far: the setup read from the
    // header lines, the run counters and everything else a batch pass keeps.
    const AnalysisState& state() const { return state_; }

    // Received bytes not yet handed to the engine: the start of a line not yet
    // ended, cut one byte beyond what the engine keeps of a line (and a CR that may
    // pair with an LF), so that a port sending no line end takes no more memory.
    std::size_t pendingBytes() const { return lines_.pendingBytes(); }

  private:
    // Counts each completed event in the second and the minute it came.
    class CompletionCounter : public EventOutput {
      public:
        explicit CompletionCounter(LiveFigures& figures) : figures_(figures) {}
        void WriteEventLine(AnalysisState&) override {}
        void WriteLifetimeLines(AnalysisState&) override {}
        void EventCompleted(const AnalysisState& state) override;

      private:
        LiveFigures& figures_;
    };

    struct SecondCount {
        std::int64_t second = 0;
        std::int64_t count = 0;
    };

    void step();
    void countCompletedEvent(bool coincidence);
    std::int64_t secondsSinceStart(Clock::time_point t) const;

    Clock::time_point start_;
    Clock::time_point now_;  // of the feed being stepped; at finish(), the end
    RecordReader reader_;
    LineFeed lines_{reader_};
    AnalysisState state_;
    CompletionCounter completions_{*this};
    std::string lastDataLine_;
    std::deque<SecondCount> recentCoincidences_;  // the last minute's, oldest first
    std::vector<std::int64_t> eventsPerMinute_;
    bool finished_ = false;
};

}  // namespace velk
