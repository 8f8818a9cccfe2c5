#include "WebLive.h"

#include <cstdio>

#include "batch/DataQuality.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Member(const char* name, const std::string& value) {
    return JsonString(name) + ": " + value;
}

std::string Rate(const RateFigure& rate) {
    return "{" + Member("count", std::to_string(rate.count)) + ", " +
           Member("seconds", Number(rate.seconds)) + ", " +
           Member("per_second", Number(rate.perSecond())) + "}";
}

std::string Gps(const GpsReading& gps) {
    return "{" + Member("seen", gps.seen ? "true" : "false") + ", " +
           Member("status", JsonString(std::string(1, gps.status))) + ", " +
           Member("satellites", std::to_string(gps.satellites)) + ", " +
           Member("timing_status", std::to_string(gps.timingStatus)) + ", " +
           Member("utc_time", JsonString(gps.utcTime)) + ", " +
           Member("utc_date", JsonString(gps.utcDate)) + "}";
}

// The fault counts the capture window shows beside the rates.
std::string Counters(const RunCounters& c) {
    return "{" + Member("invalid_gps_status", std::to_string(c.InvalidGPSStatus)) + ", " +
           Member("no_gps_update", std::to_string(c.NoGPSUpdate)) + ", " +
           Member("no_fpga_clock", std::to_string(c.NoFPGAClock)) + ", " +
           Member("invalid_events", std::to_string(c.InvalidEvents)) + ", " +
           Member("orphan_edges", std::to_string(c.RisingOrphans + c.FallingOrphans)) + "}";
}

// A capture has no data line until the board sends its first one: "no-data" is
// left out, as the capture window leaves it out.
std::string Findings(const PassTotals& totals) {
    std::string out = "[";
    for (const QualityFinding& finding : DataQualityFindings(totals)) {
        if (finding.code == "no-data")
            continue;
        out += (out.size() > 1 ? ", {" : "{") + Member("code", JsonString(finding.code)) + ", " +
               Member("count", std::to_string(finding.count)) + "}";
    }
    return out + "]";
}

std::string Counts(const std::vector<std::int64_t>& counts) {
    std::string out = "[";
    for (std::size_t i = 0; i < counts.size(); ++i)
        out += (i ? ", " : "") + std::to_string(counts[i]);
    return out + "]";
}

}  // namespace

void WebLive::feed(std::string_view bytes) {
    bytes_ += bytes.size();
    figures_.feed(bytes);
}

std::string WebLive::json() const {
    const LiveSnapshot s = figures_.snapshot();
    std::string triggers = "[";
    for (int n = 1; n <= kChannels; ++n)
        triggers += (n > 1 ? ", " : "") + Rate(s.triggers[n]);
    triggers += "]";
    return "{" + Member("elapsed_seconds", Number(s.elapsedSeconds)) + ", " +
           Member("bytes", std::to_string(bytes_)) + ", " +
           Member("lines", std::to_string(s.lines)) + ", " +
           Member("data_lines", std::to_string(s.dataLines)) + ", " +
           Member("events", std::to_string(s.events)) + ", " + Member("triggers", triggers) + ", " +
           Member("coincidences_last_minute", Rate(s.coincidencesLastMinute)) + ", " +
           Member("coincidences_since_start", Rate(s.coincidencesSinceStart)) + ", " +
           Member("gps", Gps(s.gps)) + ", " +
           Member("counters", Counters(figures_.state().Counters)) + ", " +
           Member("findings", Findings(figures_.state())) + ", " +
           Member("events_per_minute", Counts(figures_.eventsPerMinute())) + "}";
}

}  // namespace velk
