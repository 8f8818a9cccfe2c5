/*
 * Builds the rows of the events CSV from the engine's last completed event, printing run time and
 * UTC time from whole nanoseconds with integer arithmetic only, so no digit is lost to floating
 * point. AppendEventsCsvRow writes a whole row. AppendEventsCsvFields and AppendEventsCsvRowAround
 * build the same row in two steps: first the middle from the state, then the UTC time and its
 * source around it.
 */
#include "EventsCsvRow.h"

#include <cstdio>

#include "engine/BoardClock.h"

namespace velk {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds down rather than toward zero, for a positive b: FloorDiv(-1, 1000000000) is 0 - 1 = -1,
// where plain division gives 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Year, month and day of a day number counted from 1970-01-01.
void CivilDate(std::int64_t days, std::int64_t& year, int& month, int& day) {
    // Worked example: days 0 gives z 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306,
    // monthIndex 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970; the month index counts from
    // March, hence January and February add one to the year.
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// "YYYY-MM-DDTHH:MM:SS.nnnnnnnnnZ" of ns since 1970.
void AppendIsoTime(std::string& out, std::int64_t unixNs) {
    // Both divisions round down so ns and ofDay stay non-negative before 1970: -1 ns gives seconds
    // -1, ns 999999999, days -1, ofDay 86399, printed 1969-12-31T23:59:59.999999999Z.
    const std::int64_t seconds = FloorDiv(unixNs, kNsPerSecond);
    const std::int64_t ns = unixNs - seconds * kNsPerSecond;
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t ofDay = seconds - days * kSecondsPerDay;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilDate(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lld.%09lldZ",
                  static_cast<long long>(year), month, day, static_cast<long long>(ofDay / 3600),
                  static_cast<long long>(ofDay / 60 % 60), static_cast<long long>(ofDay % 60),
                  static_cast<long long>(ns));
    out += text;
}

// Seconds with nine decimals, exact, also below zero.
void AppendSeconds(std::string& out, std::int64_t runNs) {
    const std::int64_t seconds = FloorDiv(runNs, kNsPerSecond);
    const std::int64_t ns = runNs - seconds * kNsPerSecond;
    // Floor division leaves a positive fraction that a negative time must turn back: -1500000000
    // ns gives seconds -2, ns 500000000, so "-1.500000000"; when whole becomes 0 its sign is lost,
    // hence the explicit "-" for -500000000 ns, "-0.500000000".
    const bool negative = seconds < 0 && ns != 0;
    const std::int64_t whole = negative ? seconds + 1 : seconds;
    const std::int64_t fraction = negative ? kNsPerSecond - ns : ns;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%09lld", negative && whole == 0 ? "-" : "",
                  static_cast<long long>(whole), static_cast<long long>(fraction));
    out += text;
}

// ns of the earliest rising edge of the channels that fired; 0 when none did.
std::int64_t FirstEdgeNs(const EventRecord& event) {
    bool any = false;
    std::int64_t first = 0;
    for (int n = 1; n <= kChannels; ++n) {
        if (event.ChTrig[n] && (!any || event.ChRisingNs[n] < first))
            first = event.ChRisingNs[n];
        any = any || event.ChTrig[n];
    }
    return first;
}

void AppendChannel(std::string& out, const EventRecord& event, int n, std::int64_t firstNs,
                   std::int64_t clockHz) {
    // A channel that did not fire leaves rise blank; otherwise rise is relative to the earliest
    // edge, so the first channel to fire shows 0.
    out += ',';
    if (event.ChTrig[n])
        out += std::to_string(event.ChRisingNs[n] - firstNs);
    out += ',';
    // A width needs both edges in order; otherwise it is not known.
    if (event.ChTrig[n] && event.ChFallingSeen[n] && event.ChTOT[n] > 0)
        out += std::to_string(TmcCountsToNs(event.ChTOT[n], clockHz));
}

}  // namespace

std::string_view EventsCsvHeader() {
    return "utc_time,run_seconds,fold,rise1_ns,width1_ns,rise2_ns,width2_ns,rise3_ns,width3_ns,"
           "rise4_ns,width4_ns,corrections,utc_source\n";
}

// Joined by ";" so the corrections column stays one CSV field, in a fixed order: FixTime with
// OldBoard gives "fix-time;old-board"; a gate or clock rate of 0 adds nothing.
std::string CorrectionFlags(const CorrectionOptions& options) {
    std::string flags;
    const auto add = [&flags](const std::string& flag) {
        flags += (flags.empty() ? "" : ";") + flag;
    };
    if (options.FixTime)
        add("fix-time");
    if (options.AcceptUnlockedGps)
        add("accept-unlocked-gps");
    if (options.DefaultGateNs != 0)
        add("gate=" + std::to_string(options.DefaultGateNs));
    if (options.ClockHz == kClockHzAuto)
        add("clock-hz=auto");
    else if (options.ClockHz != 0)
        add("clock-hz=" + std::to_string(options.ClockHz));
    if (options.OldBoard)
        add("old-board");
    return flags;
}

void AppendEventsCsvFields(std::string& out, const AnalysisState& state, std::string_view flags) {
    const EventRecord& event = state.LastEvent;
    out += ',';
    AppendSeconds(out, event.Seconds * kNsPerSecond + event.NanoSeconds);
    int fold = 0;
    for (int n = 1; n <= kChannels; ++n)
        fold += event.ChTrig[n] ? 1 : 0;
    out += ',' + std::to_string(fold);
    const std::int64_t firstNs = FirstEdgeNs(event);
    for (int n = 1; n <= kChannels; ++n)
        AppendChannel(out, event, n, firstNs, state.ClockHz);
    out += ',';
    out += flags;
    out += ',';
}

void AppendEventsCsvRowAround(std::string& out, const std::int64_t* utcNs, std::string_view fields,
                              std::string_view source) {
    if (utcNs != nullptr)
        AppendIsoTime(out, *utcNs);
    out += fields;
    out += source;
    out += '\n';
}

void AppendEventsCsvRow(std::string& out, const AnalysisState& state, std::string_view flags) {
    // Without UTC both ends stay empty, so the row begins with "," and ends with ",\n" and keeps
    // all its columns.
    const bool utc = RunHasUtc(state);
    if (utc)
        AppendIsoTime(out, UtcNsOf(state, state.LastEvent));
    AppendEventsCsvFields(out, state, flags);
    if (utc)
        out += state.LastEvent.GPSStatus.view() == "A" ? "gps" : "counter";
    out += '\n';
}

}  // namespace velk
