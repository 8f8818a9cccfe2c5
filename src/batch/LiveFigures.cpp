/*
 * Runs the batch engine's record pass step by step over a live capture and keeps time-based
 * tallies of completed events beside the engine's own counters. Bytes go through LineFeed, which
 * releases a count of ready lines, and each ready line is stepped with StepRecord. The engine
 * reports each completed event to CompletionCounter, which files it by the second and minute of
 * the current feed. snapshot reads the engine counters and these tallies without changing either.
 */
#include "LiveFigures.h"

#include <algorithm>

#include "engine/DataLineColumns.h"
#include "engine/RecordStepper.h"

namespace velk {

namespace {

constexpr std::int64_t kWindowSeconds = 60;  // "the last minute"

bool AnyChannelTriggered(const EventRecord& event) {
    for (int n = 1; n <= kChannels; ++n) {
        if (event.ChTrig[n])
            return true;
    }
    return false;
}

double SecondsBetween(LiveFigures::Clock::time_point from, LiveFigures::Clock::time_point to) {
    return std::max(0.0, std::chrono::duration<double>(to - from).count());
}

GpsReading ReadGps(std::string_view line) {
    GpsReading gps;
    gps.seen = true;
    gps.status = FieldChar(line, dataline::kGpsStatus);
    gps.satellites = GpsSatellites(line);
    gps.timingStatus = GpsTimingStatus(line);
    gps.utcTime = FieldText(line, dataline::kGpsTime);
    gps.utcDate = FieldText(line, dataline::kGpsDate);
    return gps;
}

}  // namespace

LiveFigures::LiveFigures(Clock::time_point start) : start_(start), now_(start) {
    reader_.openFeed();
    state_.Input = &reader_;
    state_.Output = &completions_;
    BeginPass(state_);
}

void LiveFigures::feed(std::string_view bytes, Clock::time_point now) {
    if (finished_)
        return;
    now_ = now;
    lines_.feed(bytes);
    for (std::int64_t ready = lines_.takeReadyLines(); ready > 0; --ready)
        step();
}

void LiveFigures::finish(Clock::time_point now) {
    if (finished_)
        return;
    now_ = now;
    lines_.finish();
    // lines_.finish() has just ended the reader's input, so stepping runs the remaining lines
    // through to EndOfInput, the last one as a batch pass treats it.
    while (!state_.EndOfInput)
        step();
    finished_ = true;
}

void LiveFigures::step() {
    StepRecord(state_);
    if (state_.IsDataLine)
        lastDataLine_.assign(state_.CurrentLine);
}

void LiveFigures::CompletionCounter::EventCompleted(const AnalysisState& state) {
    figures_.countCompletedEvent(AnyChannelTriggered(state.LastEvent));
}

void LiveFigures::countCompletedEvent(bool coincidence) {
    // Events are timed by the feed that completed them, not by their own timestamps: second 125
    // falls in minute 2.
    const std::int64_t second = secondsSinceStart(now_);
    const auto minute = static_cast<std::size_t>(second / 60);
    if (eventsPerMinute_.size() <= minute)
        eventsPerMinute_.resize(minute + 1, 0);
    eventsPerMinute_[minute] += 1;
    if (!coincidence)
        return;
    if (recentCoincidences_.empty() || recentCoincidences_.back().second != second)
        recentCoincidences_.push_back({second, 0});
    recentCoincidences_.back().count += 1;
    // Drops buckets 60 or more seconds old; the deque cannot empty here, since its last bucket is
    // the current second.
    while (recentCoincidences_.front().second <= second - kWindowSeconds)
        recentCoincidences_.pop_front();
}

std::int64_t LiveFigures::secondsSinceStart(Clock::time_point t) const {
    return static_cast<std::int64_t>(SecondsBetween(start_, t));
}

LiveSnapshot LiveFigures::snapshot(Clock::time_point now) const {
    // After finish the clock stops at the finish time, so rates no longer fall as real time
    // passes.
    if (finished_)
        now = now_;
    LiveSnapshot s;
    s.elapsedSeconds = SecondsBetween(start_, now);
    const RunCounters& counters = state_.Counters;
    s.lines = state_.RecordsRead;
    s.dataLines = counters.DataLines;
    s.events = counters.EventsTotal;
    std::int64_t coincidences = 0;
    for (int n = 1; n <= kChannels; ++n) {
        s.triggers[n] = {counters.ChTriggerCount[n], s.elapsedSeconds};
        coincidences += counters.CoincidenceCount[n];
    }
    s.coincidencesSinceStart = {coincidences, s.elapsedSeconds};
    const std::int64_t nowSecond = secondsSinceStart(now);
    s.coincidencesLastMinute.seconds =
        std::min(s.elapsedSeconds, static_cast<double>(kWindowSeconds));
    // Filtered again because time may have passed with no event to prune: at second 100 the window
    // holds seconds 41 to 100.
    for (const SecondCount& bucket : recentCoincidences_) {
        if (bucket.second > nowSecond - kWindowSeconds)
            s.coincidencesLastMinute.count += bucket.count;
    }
    if (!lastDataLine_.empty())
        s.gps = ReadGps(lastDataLine_);
    return s;
}

}  // namespace velk
