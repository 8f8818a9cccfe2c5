/*
 * Runs the engine over captured bytes as they arrive and keeps the figures a live view shows:
 * lines, events, triggers, coincidences since the start and in the last minute, and the latest GPS
 * reading. feed() passes only complete lines to the reader, holds back the newest complete line
 * because it may be the log's last, and cuts short a line that never ends; finish() passes the
 * remainder and steps to the end of input. CompletionCounter reports each completed event to
 * countCompletedEvent, which files it by the time of the latest feed. snapshot() combines the
 * engine's counters with these buckets.
 */
#include "LiveFigures.h"

#include <algorithm>

#include "engine/DataLineColumns.h"
#include "engine/RecordStepper.h"

namespace velk {

namespace {

// The span of coincidencesLastMinute, in whole seconds.
constexpr std::int64_t kWindowSeconds = 60;  // "the last minute"

bool AnyChannelTriggered(const EventRecord& event) {
    for (int n = 1; n <= kChannels; ++n) {
        if (event.ChTrig[n])
            return true;
    }
    return false;
}

double SecondsBetween(LiveFigures::Clock::time_point from, LiveFigures::Clock::time_point to) {
    // Clamped at zero, so a time point before the start counts as no time rather than negative
    // time.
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

std::size_t CompleteLinesEnd(std::string_view bytes) {
    if (bytes.empty())
        return 0;
    // A trailing CR may be the first half of CR LF, so it does not yet end a line: "a\nb\r" gives
    // 2, and "b\r" stays pending.
    const std::string_view known = bytes.back() == '\r' ? bytes.substr(0, bytes.size() - 1) : bytes;
    const std::size_t lastEnd = known.find_last_of("\r\n");
    return lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
}

std::int64_t CountLineEnds(std::string_view bytes) {
    std::int64_t ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // CR LF counts once, because the LF that follows a CR is skipped: "a\r\nb\n" has 2 ends.
        if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')))
            ++ends;
    }
    return ends;
}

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
    // What was pending holds no line end, except perhaps a last CR waiting for its
    // LF: only that CR and the new bytes need looking at, however long the line.
    const std::size_t scanFrom = pending_.empty() ? 0 : pending_.size() - 1;
    pending_.append(bytes);
    handOverCompleteLines(scanFrom);
    capPendingLine();
    // The last complete line waits for the next: it may be the last of the log.
    for (; linesHeld_ > 1; --linesHeld_)
        step();
}

void LiveFigures::handOverCompleteLines(std::size_t scanFrom) {
    // The search covers only the new part; its result is shifted back by scanFrom to an index into
    // pending_.
    const std::size_t endInNew = CompleteLinesEnd(std::string_view(pending_).substr(scanFrom));
    if (endInNew == 0)
        return;
    const std::size_t end = scanFrom + endInNew;
    const std::string_view lines = std::string_view(pending_).substr(0, end);
    // linesHeld_ counts the lines given to the reader but not yet stepped; feed() steps all of
    // them except the newest.
    linesHeld_ += CountLineEnds(lines);
    reader_.feed(lines);
    pending_.erase(0, end);
}

// The reader keeps kMaxLineBytes of a line and marks a longer one as cut; one byte
// more than it keeps is enough for it to see the cut, so the rest of a line without
// an end is dropped here rather than held for ever.
void LiveFigures::capPendingLine() {
    constexpr std::size_t kKept = RecordReader::kMaxLineBytes + 1;
    // A held CR is neither counted nor erased, so an LF in the next read still pairs with it.
    const bool crHeld = !pending_.empty() && pending_.back() == '\r';
    const std::size_t lineBytes = pending_.size() - (crHeld ? 1 : 0);
    if (lineBytes > kKept)
        pending_.erase(kKept, lineBytes - kKept);
}

void LiveFigures::finish(Clock::time_point now) {
    if (finished_)
        return;
    now_ = now;
    reader_.feed(pending_);
    pending_.clear();
    reader_.endFeed();
    // Steps until the end of input, which covers the held line and any unended remainder.
    while (!state_.EndOfInput)
        step();
    linesHeld_ = 0;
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
    // The time is that of the latest feed, in whole seconds since the start: an event completed at
    // 125 s goes into minute bucket 2.
    const std::int64_t second = secondsSinceStart(now_);
    const auto minute = static_cast<std::size_t>(second / 60);
    if (eventsPerMinute_.size() <= minute)
        eventsPerMinute_.resize(minute + 1, 0);
    eventsPerMinute_[minute] += 1;
    if (!coincidence)
        return;
    // Coincidences in the same second share one bucket. Older buckets are dropped: at second 100,
    // those at second 40 or earlier go, and the newly pushed bucket keeps the deque from being
    // empty.
    if (recentCoincidences_.empty() || recentCoincidences_.back().second != second)
        recentCoincidences_.push_back({second, 0});
    recentCoincidences_.back().count += 1;
    while (recentCoincidences_.front().second <= second - kWindowSeconds)
        recentCoincidences_.pop_front();
}

std::int64_t LiveFigures::secondsSinceStart(Clock::time_point t) const {
    return static_cast<std::int64_t>(SecondsBetween(start_, t));
}

LiveSnapshot LiveFigures::snapshot(Clock::time_point now) const {
    // After finish() the clock stops at the finish time, so the elapsed time and the rates no
    // longer change.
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
    for (const SecondCount& bucket : recentCoincidences_) {
        // Buckets are pruned only when a coincidence arrives, so stale ones may remain; this test
        // keeps only the last 60 seconds as of now, for example seconds 41 to 100 at second 100.
        if (bucket.second > nowSecond - kWindowSeconds)
            s.coincidencesLastMinute.count += bucket.count;
    }
    // The GPS fields come from the last data line stepped; before any data line the reading stays
    // unseen.
    if (!lastDataLine_.empty())
        s.gps = ReadGps(lastDataLine_);
    return s;
}

}  // namespace velk
