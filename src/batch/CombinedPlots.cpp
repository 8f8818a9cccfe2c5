/*
 * Turns combined runs into plot tables and a CSV run table. The rate plot comes from each run's
 * per-minute counts on the common time line. Every other plot kind goes to the general plot-table
 * builder with the summed distributions, the combined fit and the combined studies. The CSV is one
 * heading line and one row per run.
 */
#include "CombinedPlots.h"

#include <cmath>
#include <cstdio>

#include "analysis/FluxStudy.h"
#include "analysis/TimeOfFlight.h"

namespace velk {

namespace {

// RFC 4180: a field with a comma, a quote or a line end is quoted, its quotes doubled.
std::string CsvField(const std::string& text) {
    // Text with none of these characters is written as it is; otherwise the field is quoted, so
    // a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Number(double value, const char* format) {
    // A value that is not finite gives an empty field, not text such as nan; snprintf cuts the
    // text to the buffer's size and always ends it.
    if (!std::isfinite(value))
        return {};
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Codes are joined by ";" with nothing before the first, so findings A and B give "A;B", and no
// findings give an empty field.
std::string FindingCodes(const std::vector<QualityFinding>& findings) {
    std::string codes;
    for (const QualityFinding& f : findings)
        codes += (codes.empty() ? "" : ";") + f.code;
    return codes;
}

std::string RunCsvRow(const CombinedRunRow& row) {
    const bool fitted = row.fit.ok();
    // The fields must stay in the heading's order from CombinedRunsCsv. Free text goes through
    // CsvField; the UTC times, numbers and flags are written bare, and tau and its error stay
    // empty when the run has no fit of its own.
    const std::vector<std::string> fields = {
        CsvField(row.file),
        row.included ? "true" : "false",
        CsvField(row.serial),
        row.beginUtc,
        row.endUtc,
        CsvField(row.beginDate + " " + row.beginTime),
        CsvField(row.endDate + " " + row.endTime),
        Number(row.hours, "%.6f"),
        std::to_string(row.events),
        Number(row.ratePerSecond, "%.6f"),
        std::to_string(row.candidates),
        fitted ? Number(row.fit.tau, "%.3f") : std::string(),
        fitted ? Number(row.fit.tauError, "%.3f") : std::string(),
        row.pull ? Number(*row.pull, "%.4f") : std::string(),
        row.disagrees ? "true" : "false",
        std::to_string(row.gateNs),
        std::to_string(row.coincidenceLevel),
        CsvField(FindingCodes(row.findings))};
    std::string line;
    // Fields are joined by commas, and each row ends with one newline, so rows can simply be
    // appended after the heading.
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : ",") + fields[i];
    return line + "\n";
}

}  // namespace

std::vector<RateStretch> CombinedRateStretches(const CombinedRuns& combined) {
    std::vector<RateStretch> stretches;
    for (const CombinedRateSpan& span : combined.rate)
        stretches.push_back({span.firstMinute, span.eventsPerMinute});
    return stretches;
}

PlotTable CombinedPlotTable(PlotKind kind, const CombinedRuns& combined) {
    if (kind == PlotKind::Rate)
        return RunsRateTable(CombinedRateStretches(combined));
    const PlotStudies studies{&combined.flux, &combined.tof};
    return MakePlotTable(kind, *combined.distributions, combined.fit, studies);
}

std::string CombinedRunsCsv(const CombinedRuns& combined) {
    std::string csv =
        "file,included,serial,begin_utc,end_utc,begin,end,hours,events,rate_per_s,"
        "events_with_candidate,tau_ns,tau_error_ns,pull,disagrees,gate_ns,coincidence_level,"
        "findings\n";
    for (const CombinedRunRow& row : combined.runs)
        csv += RunCsvRow(row);
    return csv;
}

}  // namespace velk
