/*
 * Turns a capture's live figures into the JSON the page shows. feed counts the bytes and hands
 * them to LiveFigures. json takes one snapshot and builds the object with JsonObject and the
 * helpers below: rates, GPS, fault counters, findings and events per minute. The counters and
 * findings are read from the figures' pass state, not from the snapshot.
 */
#include "WebLive.h"

#include <cstdio>

#include "batch/DataQuality.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

// Full precision, the same format as the plots' numbers.
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The members of one JSON object, appended in order.
class JsonObject {
  public:
    JsonObject& add(const char* name, const std::string& value) {
        // text_ starts as "{", so a size above 1 means a member is already present and a comma
        // must come first: adding "a" then "b" gives "{\"a\": ..., \"b\": ...".
        text_ += text_.size() > 1 ? ", " : "";
        text_ += JsonString(name);
        text_ += ": ";
        // The value is taken as JSON text already, so callers quote strings themselves with
        // JsonString, and pass "true" or "false" bare.
        text_ += value;
        return *this;
    }
    // Integers are written bare through to_string.
    JsonObject& add(const char* name, std::int64_t value) {
        return add(name, std::to_string(value));
    }
    std::string text() const { return text_ + "}"; }

  private:
    std::string text_ = "{";
};

std::string Rate(const RateFigure& rate) {
    return JsonObject()
        .add("count", rate.count)
        .add("seconds", Number(rate.seconds))
        .add("per_second", Number(rate.perSecond()))
        .text();
}

std::string Gps(const GpsReading& gps) {
    return JsonObject()
        .add("seen", gps.seen ? "true" : "false")
        .add("status", JsonString(std::string(1, gps.status)))
        .add("satellites", gps.satellites)
        .add("timing_status", gps.timingStatus)
        .add("utc_time", JsonString(gps.utcTime))
        .add("utc_date", JsonString(gps.utcDate))
        .text();
}

// The fault counts the capture window shows beside the rates.
std::string Counters(const RunCounters& c) {
    return JsonObject()
        .add("invalid_gps_status", c.InvalidGPSStatus)
        .add("no_gps_update", c.NoGPSUpdate)
        .add("no_fpga_clock", c.NoFPGAClock)
        .add("invalid_events", c.InvalidEvents)
        .add("orphan_edges", c.RisingOrphans + c.FallingOrphans)
        .text();
}

// A capture has no data line until the board sends its first one: "no-data" is
// left out, as the capture window leaves it out.
std::string Findings(const PassTotals& totals) {
    std::string out = "[";
    for (const QualityFinding& finding : DataQualityFindings(totals)) {
        if (finding.code == "no-data")
            continue;
        // The same comma rule as JsonObject: "[" alone means no finding has been written yet.
        out += out.size() > 1 ? ", " : "";
        out +=
            JsonObject().add("code", JsonString(finding.code)).add("count", finding.count).text();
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
    // Channels are numbered from 1, so s.triggers is read at 1 to kChannels.
    for (int n = 1; n <= kChannels; ++n) {
        triggers += n > 1 ? ", " : "";
        triggers += Rate(s.triggers[n]);
    }
    triggers += "]";
    return JsonObject()
        .add("elapsed_seconds", Number(s.elapsedSeconds))
        .add("bytes", static_cast<std::int64_t>(bytes_))
        .add("lines", s.lines)
        .add("data_lines", s.dataLines)
        .add("events", s.events)
        .add("triggers", triggers)
        .add("coincidences_last_minute", Rate(s.coincidencesLastMinute))
        .add("coincidences_since_start", Rate(s.coincidencesSinceStart))
        .add("gps", Gps(s.gps))
        .add("counters", Counters(figures_.state().Counters))
        .add("findings", Findings(figures_.state()))
        .add("events_per_minute", Counts(figures_.eventsPerMinute()))
        .text();
}

}  // namespace velk
