/*
 * Combines several runs and writes the result as the JSON report's "runs" and "combined" members.
 * CombineRuns hands each run result that is present, with its include flag, to a RunsCombiner and
 * returns what the combiner gathered. The JSON writers build their text by appending strings, with
 * fixed indentation at each level. FitJson leaves its object open, and the caller adds keys and
 * closes it.
 */
#include "CombinedRuns.h"

#include "RunsCombiner.h"
#include "analysis/PlotData.h"
#include "engine/JsonText.h"

namespace velk {

// The board's own date and time, joined by a space, are used only when no readable UTC was
// derived.
std::string RunBeginText(const CombinedRunRow& row) {
    return row.beginUtc.empty() ? row.beginDate + " " + row.beginTime : row.beginUtc;
}

std::string RunEndText(const CombinedRunRow& row) {
    return row.endUtc.empty() ? row.endDate + " " + row.endTime : row.endUtc;
}

CombinedRuns CombineRuns(const std::vector<std::shared_ptr<const RunResult>>& results,
                         const std::vector<bool>& included, const FitOptions& options,
                         const CombinedStudyOptions& studies) {
    RunsCombiner combiner(options, studies);
    // A null result is skipped, but included[i] still belongs to results[i]. Flags missing from a
    // shorter vector count as included, so an empty vector includes every run.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i])
            combiner.add(*results[i], i >= included.size() || included[i]);
    }
    return combiner.combined();
}

namespace {

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// The keys of the single run's fit in the JSON report.
std::string FitJson(const LifetimeFitResult& fit, const FitOptions& options,
                    const std::string& indent) {
    // Each key after the first is preceded by a comma, a line end and the caller's indent; the
    // first key follows the brace on its own indented line.
    const std::string next = ",\n" + indent;
    std::string out = "{\n" + indent;
    out += "\"status\": " + JsonString(FitStatusName(fit.status));
    out += next + "\"text\": " + JsonString(DescribeFit(fit));
    out += next + "\"bins\": " + std::to_string(options.bins);
    // Without a usable fit, only status, text and bins are written, so a reader must treat every
    // other key as optional.
    if (fit.ok()) {
        out += next + "\"from_ns\": " + JsonNumber(fit.t0);
        out += next + "\"to_ns\": " + JsonNumber(fit.tEnd);
        out += next + "\"to_gate\": " + Bool(fit.endsAtGate);
        out += next + "\"fitted_candidates\": " + std::to_string(fit.candidates);
        out += next + "\"tau_ns\": " + JsonNumber(fit.tau);
        out += next + "\"tau_error_ns\": " + JsonNumber(fit.tauError);
        out += next + "\"amplitude_per_bin\": " + JsonNumber(fit.amplitude);
        out += next + "\"background_per_bin\": " + JsonNumber(fit.background);
        out += next + "\"background_error_per_bin\": " + JsonNumber(fit.backgroundError);
        out += next + "\"background_fixed\": " + Bool(fit.backgroundFixed);
        out += next + "\"chi2\": " + JsonNumber(fit.chi2);
        out += next + "\"ndf\": " + std::to_string(fit.ndf);
        out += next + "\"chi2_probability\": " + JsonNumber(fit.probability);
        out += next + "\"poor_fit\": " + Bool(fit.poor());
        out += next + "\"from_chosen\": " + Bool(fit.startChosen);
    }
    // The object is returned without its closing brace. RowJson closes it, and CombinedRunsJson
    // first adds its own "mixed" key inside it.
    return out;
}

// "2024-05-01 12:00:00" as the JSON string "2024-05-01T12:00:00Z"; null when unknown.
std::string IsoUtc(std::string readable) {
    // An empty readable time, for a run without a GPS date, becomes JSON null instead of an empty
    // string.
    if (readable.empty())
        return "null";
    // The space between date and time becomes the ISO separator T, and the appended Z marks UTC.
    readable[readable.find(' ')] = 'T';
    return JsonString(readable + "Z");
}

// Each finding becomes a one-line object with its code and its count; no findings give [].
std::string FindingsJson(const std::vector<QualityFinding>& findings) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i)
        out += (i == 0 ? "{\"code\": " : ", {\"code\": ") + JsonString(findings[i].code) +
               ", \"count\": " + std::to_string(findings[i].count) + "}";
    return out + "]";
}

// Row keys sit three spaces in, inside the row's two-space brace. The fit's keys sit four spaces
// in, and the row appends both closing braces.
std::string RowJson(const CombinedRunRow& row, const FitOptions& options) {
    std::string out = "  {\n";
    out += "   \"file\": " + JsonString(row.file) + ",\n";
    out += "   \"included\": " + Bool(row.included) + ",\n";
    out += "   \"serial\": " + JsonString(row.serial) + ",\n";
    out += "   \"begin\": " + JsonString(row.beginDate + " " + row.beginTime) + ",\n";
    out += "   \"end\": " + JsonString(row.endDate + " " + row.endTime) + ",\n";
    out += "   \"begin_utc\": " + IsoUtc(row.beginUtc) + ",\n";
    out += "   \"end_utc\": " + IsoUtc(row.endUtc) + ",\n";
    out += "   \"gps_time\": " + Bool(row.gpsTime) + ",\n";
    out += "   \"hours\": " + JsonNumber(row.hours) + ",\n";
    out += "   \"events\": " + std::to_string(row.events) + ",\n";
    out += "   \"rate_per_s\": " + JsonNumber(row.ratePerSecond) + ",\n";
    out += "   \"events_with_candidate\": " + std::to_string(row.candidates) + ",\n";
    out += "   \"gate_ns\": " + std::to_string(row.gateNs) + ",\n";
    out += "   \"coincidence_level\": " + std::to_string(row.coincidenceLevel) + ",\n";
    out += "   \"findings\": " + FindingsJson(row.findings) + ",\n";
    // A row without a pull writes null, so the key is present in every row.
    out += "   \"pull\": " + (row.pull ? JsonNumber(*row.pull) : std::string("null")) + ",\n";
    out += "   \"disagrees\": " + Bool(row.disagrees) + ",\n";
    out += "   \"fit\": " + FitJson(row.fit, options, "    ") + "\n   }\n  }";
    return out;
}

std::string CountersJson(const RunCounters& c) {
    // Writes elements 1 through kChannels in order; element 0 is never written.
    const auto channels = [](const ChannelArray<std::int64_t>& v) {
        std::string out = "[";
        for (int k = 1; k <= kChannels; ++k)
            out += (k == 1 ? "" : ", ") + std::to_string(v[k]);
        return out + "]";
    };
    const auto n = [](std::int64_t v) { return std::to_string(v); };
    return "{\n   \"HeaderLines\": " + n(c.HeaderLines) + ",\n   \"DataLines\": " + n(c.DataLines) +
           ",\n   \"InvalidGPSStatus\": " + n(c.InvalidGPSStatus) +
           ",\n   \"NoGPSUpdate\": " + n(c.NoGPSUpdate) +
           ",\n   \"NoFPGAClock\": " + n(c.NoFPGAClock) +
           ",\n   \"ValidDataLines\": " + n(c.ValidDataLines) +
           ",\n   \"EventsTotal\": " + n(c.EventsTotal) +
           ",\n   \"InvalidEvents\": " + n(c.InvalidEvents) +
           ",\n   \"ValidEvents\": " + n(c.ValidEvents) +
           ",\n   \"MissingOnly\": " + channels(c.MissingOnly) +
           ",\n   \"CoincidenceCount\": " + channels(c.CoincidenceCount) +
           ",\n   \"TriggersTotal\": " + n(c.TriggersTotal) +
           ",\n   \"ChTriggerCount\": " + channels(c.ChTriggerCount) +
           ",\n   \"RisingOrphans\": " + n(c.RisingOrphans) +
           ",\n   \"FallingOrphans\": " + n(c.FallingOrphans) +
           ",\n   \"FallingBefore\": " + n(c.FallingBefore) +
           ",\n   \"NormalTriggers\": " + n(c.NormalTriggers) +
           ",\n   \"MultipleTriggers\": " + n(c.MultipleTriggers) + "\n  }";
}

// Each span is one object on its own line, listing its minute counts in order. An empty list stays
// [] on the same line; otherwise the closing bracket goes on its own line.
std::string RateJson(const std::vector<CombinedRateSpan>& spans) {
    std::string out = "[";
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const CombinedRateSpan& s = spans[i];
        out += (i == 0 ? "\n   {" : ",\n   {");
        out += "\"file\": " + JsonString(s.file) +
               ", \"first_minute\": " + std::to_string(s.firstMinute) +
               ", \"gps_time\": " + Bool(s.gpsTime) + ", \"events_per_minute\": [";
        for (std::size_t k = 0; k < s.eventsPerMinute.size(); ++k)
            out += (k == 0 ? "" : ", ") + std::to_string(s.eventsPerMinute[k]);
        out += "]}";
    }
    return out + (spans.empty() ? "]" : "\n  ]");
}

// Lists, as a compact array in the rows' order, only the file names of rows marked as disagreeing.
std::string DisagreeingJson(const CombinedRuns& c) {
    std::string out = "[";
    bool first = true;
    for (const CombinedRunRow& row : c.runs) {
        if (!row.disagrees)
            continue;
        out += (first ? "" : ", ") + JsonString(row.file);
        first = false;
    }
    return out + "]";
}

}  // namespace

std::string CombinedRunsJson(const CombinedRuns& c, const FitOptions& options) {
    // Runs come first, each row starting on a new line; with no runs the array closes at once as
    // [].
    std::string out = "\"runs\": [";
    for (std::size_t i = 0; i < c.runs.size(); ++i)
        out += (i == 0 ? "\n" : ",\n") + RowJson(c.runs[i], options);
    out += c.runs.empty() ? "],\n" : "\n ],\n";
    out += " \"combined\": {\n";
    out += "  \"runs\": " + std::to_string(c.runs.size()) + ",\n";
    out += "  \"included_runs\": " + std::to_string(c.includedRuns) + ",\n";
    out += "  \"min_ns\": " + std::to_string(c.minLifetime) + ",\n";
    out += "  \"max_ns\": " + std::to_string(c.maxLifetime) + ",\n";
    out += "  \"candidates\": " + std::to_string(c.candidates) + ",\n";
    out += "  \"events_with_candidate\": " + std::to_string(c.eventsWithCandidate) + ",\n";
    out += "  \"mixed_boards\": " + Bool(c.mixedBoards) + ",\n";
    out += "  \"mixed_setups\": " + Bool(c.mixedSetups) + ",\n";
    // The combined fit uses the same FitJson as the rows. The extra "mixed" key, true when boards
    // or setups differ, goes inside that fit object before it is closed.
    out += "  \"fit\": " + FitJson(c.fit, options, "   ") +
           ",\n   \"mixed\": " + Bool(c.mixedBoards || c.mixedSetups) + "\n  },\n";
    // With no fitted run, chi2 and its probability are written as null, not as their defaults 0
    // and 1; fitted_runs and ndf are always numbers.
    const bool compared = c.fittedRuns > 0;
    out += "  \"consistency\": {\"fitted_runs\": " + std::to_string(c.fittedRuns) +
           ", \"chi2\": " + (compared ? JsonNumber(c.consistencyChi2) : std::string("null")) +
           ", \"ndf\": " + std::to_string(c.consistencyNdf) + ", \"chi2_probability\": " +
           (compared ? JsonNumber(c.consistencyProbability) : std::string("null")) +
           ", \"disagreeing_runs\": " + DisagreeingJson(c) + "},\n";
    // The last members use the single run's flux and time-of-flight writers, and the combined
    // object closes with a final brace and no line end after it.
    out += "  \"counters\": " + CountersJson(c.totals) + ",\n";
    out += "  \"rate\": " + RateJson(c.rate) + ",\n";
    out += "  \"flux\": " + FluxJson(c.flux) + ",\n";
    out += "  \"time_of_flight\": " + TofJson(c.tof) + "\n }";
    return out;
}

}  // namespace velk
