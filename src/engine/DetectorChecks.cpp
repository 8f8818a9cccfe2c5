#include "DetectorChecks.h"

#include "BoardClock.h"

namespace velk {

namespace detail {

namespace {

// More events than this between the last event of an interval and the first of the
// next that were not opened (no GPS fix, a bad timing status) leave the boundary
// unclear: the events were counted but their times are unknown.
constexpr std::int64_t kUntimedEventsAtEnd = 10;

// Neighbouring intervals of equal length differ by more than five standard
// deviations of Poisson counts: (n2 - n1)² > 25 (n1 + n2).
bool FarBeyondChance(std::int64_t before, std::int64_t after) {
    const std::int64_t difference = after - before;
    return difference * difference > 25 * (before + after);
}

// An interval of `events` against the mean of `intervals` steady ones holding
// `steady`: beyond five standard deviations of the difference.
bool FarFromSteady(std::int64_t events, std::int64_t steady, std::int64_t intervals) {
    const double mean = static_cast<double>(steady) / static_cast<double>(intervals);
    const double difference = static_cast<double>(events) - mean;
    return difference * difference >
           25 * (static_cast<double>(events) + mean / static_cast<double>(intervals));
}

void BeginEpisode(RateWatch& rate) {
    rate.InEpisode = true;
    if (rate.Episodes++ >= static_cast<std::int64_t>(kRateEpisodesKept))
        return;
    RateEpisode& e = rate.EpisodeList[static_cast<std::size_t>(rate.Episodes - 1)];
    e.StartLine = rate.CurrentFirstLine;
    e.StartDate = rate.CurrentDate;
    e.StartTime = rate.CurrentTime;
    e.BeforeEvents = rate.SteadyEvents;
    e.BeforeIntervals = rate.SteadyIntervals;
}

// The episode under way, when it is one told in detail.
RateEpisode* OngoingEpisode(RateWatch& rate) {
    if (!rate.InEpisode || rate.Episodes > static_cast<std::int64_t>(kRateEpisodesKept))
        return nullptr;
    return &rate.EpisodeList[static_cast<std::size_t>(rate.Episodes - 1)];
}

void EndEpisode(RateWatch& rate) {
    if (RateEpisode* e = OngoingEpisode(rate)) {
        e->EndLine = rate.CurrentFirstLine;
        e->EndDate = rate.CurrentDate;
        e->EndTime = rate.CurrentTime;
    }
    rate.InEpisode = false;
    rate.SteadyEvents = 0;
    rate.SteadyIntervals = 0;
}

// The interval closed last, next to the one before it: it begins an episode with
// a step far beyond chance, belongs to one while it stays far from the steady
// rate before, and ends one once back in line with it.
void TrackEpisodes(RateWatch& rate) {
    const bool step = rate.Previous >= 0 && FarBeyondChance(rate.Previous, rate.Current);
    if (!rate.InEpisode && step && rate.SteadyIntervals > 0)
        BeginEpisode(rate);
    else if (rate.InEpisode &&
             !FarFromSteady(rate.Current, rate.SteadyEvents, rate.SteadyIntervals))
        EndEpisode(rate);
    if (rate.InEpisode) {
        if (RateEpisode* e = OngoingEpisode(rate)) {
            e->DuringEvents += rate.Current;
            e->DuringIntervals += 1;
        }
        return;
    }
    rate.SteadyEvents += rate.Current;
    rate.SteadyIntervals += 1;
}

void CompareRates(RateWatch& rate) {
    if (!FarBeyondChance(rate.Previous, rate.Current))
        return;
    if (rate.Steps++ == 0) {
        rate.StepLine = rate.CurrentFirstLine;
        rate.StepFrom = rate.Previous;
        rate.StepTo = rate.Current;
        rate.StepDate = rate.CurrentDate;
        rate.StepTime = rate.CurrentTime;
    }
}

}  // namespace

void CloseRateInterval(RateWatch& rate, std::int64_t second, std::int64_t line,
                       const EventRecord& event, std::int64_t eventsBefore) {
    const std::int64_t next = rate.IntervalStart + kRateIntervalSeconds;
    rate.Current = eventsBefore - rate.EventsBefore;
    rate.EventsBefore = eventsBefore;
    const bool timesUnclear = eventsBefore - rate.LastEventsTotal > kUntimedEventsAtEnd;
    if (second >= next && second < next + kRateIntervalSeconds && !timesUnclear) {
        if (rate.Previous >= 0)
            CompareRates(rate);
        TrackEpisodes(rate);
        rate.Previous = rate.Current;
        rate.IntervalStart = next;
    } else {
        rate.Previous = -1;
        rate.IntervalStart = second;
    }
    rate.CurrentFirstLine = line;
    rate.CurrentDate = event.UTCDate;
    rate.CurrentTime = event.UTCTime;
}

}  // namespace detail

namespace {

// A second pulse of a photomultiplier this soon after the first is an after-pulse.
constexpr double kAfterPulseFromNs = 30;
constexpr double kAfterPulseToNs = 300;
// TMC counts per tick of the board's clock.
constexpr double kCountsPerTick = 32;

double CountsToNs(std::int64_t counts, std::int64_t passClockHz) {
    return static_cast<double>(counts) * 1e9 /
           (kCountsPerTick * static_cast<double>(TimingClockHz(passClockHz)));
}

}  // namespace

void NoteRepeatedRising(AnalysisState& state, int n, std::int32_t earlier, std::int32_t later) {
    AfterPulseWatch& watch = state.Quality.AfterPulses;
    watch.Repeats[n] += 1;
    const double ns = CountsToNs(std::int64_t{later} - earlier, state.ClockHz);
    const std::int64_t eventClock = state.CurrentEvent.EventClock;
    if (ns < kAfterPulseFromNs || ns > kAfterPulseToNs || watch.LastEventClock[n] == eventClock)
        return;
    watch.LastEventClock[n] = eventClock;
    watch.Events[n] += 1;
    if (watch.FirstLine == 0)
        watch.FirstLine = state.RecordsRead;
}

SetupKeys SetupKeysOf(const DaqSetup& setup) {
    return {setup.ChEnabled, setup.CoincidenceLevel, setup.VetoEnabled, setup.PreTrigWindow,
            setup.GateWindow};
}

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void NoteGate(SetupWatch& watch, const DaqSetup& setup, std::int64_t line) {
    if (setup.GateFromLog && setup.GateWindow > watch.LongestGate) {
        watch.LongestGate = setup.GateWindow;
        watch.LongestGateLine = line;
    }
}

}  // namespace

bool IsRegisterWrite(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" >");
    if (start == std::string_view::npos)
        return false;
    const std::string_view text = line.substr(start);
    if (text.size() >= 4 && (text.substr(0, 3) == "WC " || text.substr(0, 3) == "wc "))
        return IsHex(text[3]);
    // "@0002=0096": a register's number and the value written to it.
    return text.size() >= 6 && text[0] == '@' && IsHex(text[1]) && IsHex(text[2]) &&
           IsHex(text[3]) && IsHex(text[4]) && text[5] == '=';
}

void WatchSetupLine(AnalysisState& state, const SetupKeys& before, std::string_view line) {
    SetupWatch& watch = state.Quality.Setup;
    const SetupKeys after = SetupKeysOf(state.Setup);
    if (after.enabled != before.enabled)
        watch.EnabledLine = state.RecordsRead;
    NoteGate(watch, state.Setup, state.RecordsRead);
    const bool changed = !(after == before);
    // Settings first printed after the data began are the setup the data had.
    const bool midRun = state.Counters.DataLines > 0;
    if (midRun && ((changed && watch.SetupRead) || IsRegisterWrite(line)))
        watch.Changed.add(state.RecordsRead);
    if (changed)
        watch.SetupRead = true;
}

}  // namespace velk
