#include "CombinedRuns.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

constexpr double kSecondsPerHour = 3600;

bool AllDigits(const std::string& text, std::size_t count) {
    if (text.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The board's "ddmmyy" and "hhmmss.sss" as "20yy-mm-dd hh:mm:ss"; empty for a date
// of zeros (no fix) or one that is not a date.
std::string ReadableUtc(const std::string& date, const std::string& time) {
    if (date.size() != 6 || !AllDigits(date, 6) || !AllDigits(time, 6) || date == "000000")
        return {};
    return "20" + date.substr(4, 2) + "-" + date.substr(2, 2) + "-" + date.substr(0, 2) + " " +
           time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
}

CombinedRunRow RowOf(const RunResult& result, bool included, const FitOptions& options) {
    const RunSummaries& s = *result.summaries;
    CombinedRunRow row;
    row.file = result.inputPath();
    row.serial = result.totals.Setup.SerialNumber;
    row.beginDate = result.totals.BeginDate;
    row.beginTime = result.totals.BeginTime;
    row.endDate = result.endDate;
    row.endTime = result.endTime;
    row.beginUtc = ReadableUtc(row.beginDate, row.beginTime);
    row.endUtc = ReadableUtc(row.endDate, row.endTime);
    row.firstSecond = s.firstEventSecond();
    row.lastSecond = s.lastEventSecond();
    row.gpsTime = s.gpsTime();
    const std::int64_t span = row.lastSecond - row.firstSecond;
    row.hours = span > 0 ? static_cast<double>(span) / kSecondsPerHour : 0.0;
    row.events = result.counters().ValidEvents;
    row.ratePerSecond = span > 0 ? static_cast<double>(row.events) / static_cast<double>(span) : 0;
    row.candidates = s.eventsWithCandidate();
    row.fit = FitRunLifetimes(s, options);
    row.findings = result.findings;
    row.gateNs = result.totals.Setup.GateWindow;
    row.coincidenceLevel = result.totals.Setup.CoincidenceLevel;
    row.included = included;
    return row;
}

void AddChannels(ChannelArray<std::int64_t>& sum, const ChannelArray<std::int64_t>& add) {
    for (int n = 1; n <= kChannels; ++n)
        sum[n] += add[n];
}

void AddCounters(RunCounters& sum, const RunCounters& c) {
    sum.HeaderLines += c.HeaderLines;
    sum.DataLines += c.DataLines;
    sum.InvalidGPSStatus += c.InvalidGPSStatus;
    sum.NoGPSUpdate += c.NoGPSUpdate;
    sum.NoFPGAClock += c.NoFPGAClock;
    sum.ValidDataLines += c.ValidDataLines;
    sum.EventsTotal += c.EventsTotal;
    sum.InvalidEvents += c.InvalidEvents;
    sum.ValidEvents += c.ValidEvents;
    AddChannels(sum.MissingOnly, c.MissingOnly);
    AddChannels(sum.CoincidenceCount, c.CoincidenceCount);
    sum.TriggersTotal += c.TriggersTotal;
    AddChannels(sum.ChTriggerCount, c.ChTriggerCount);
    sum.RisingOrphans += c.RisingOrphans;
    sum.FallingOrphans += c.FallingOrphans;
    sum.FallingBefore += c.FallingBefore;
    sum.NormalTriggers += c.NormalTriggers;
    sum.MultipleTriggers += c.MultipleTriggers;
    sum.EventsCompleted += c.EventsCompleted;
}

void CheckConsistency(CombinedRuns& c) {
    if (!c.fit.ok())
        return;
    int fitted = 0;
    for (CombinedRunRow& row : c.runs) {
        if (!row.included || !row.fit.ok() || !(row.fit.tauError > 0))
            continue;
        row.pull = (row.fit.tau - c.fit.tau) / row.fit.tauError;
        row.disagrees = std::fabs(row.pull) > kDisagreeSigmas;
        c.consistencyChi2 += row.pull * row.pull;
        ++fitted;
    }
    c.consistencyNdf = std::max(0, fitted - 1);
    c.consistencyProbability = ChiSquareProbability(c.consistencyChi2, c.consistencyNdf);
}

void NoteMixtures(CombinedRuns& c) {
    std::set<std::string> boards;
    std::set<std::pair<std::int32_t, std::int32_t>> setups;
    for (const CombinedRunRow& row : c.runs) {
        if (!row.included)
            continue;
        boards.insert(row.serial);
        setups.insert({row.gateNs, row.coincidenceLevel});
    }
    c.mixedBoards = boards.size() > 1;
    c.mixedSetups = setups.size() > 1;
}

}  // namespace

std::string RunBeginText(const CombinedRunRow& row) {
    return row.beginUtc.empty() ? row.beginDate + " " + row.beginTime : row.beginUtc;
}

std::string RunEndText(const CombinedRunRow& row) {
    return row.endUtc.empty() ? row.endDate + " " + row.endTime : row.endUtc;
}

CombinedRuns CombineRuns(const std::vector<std::shared_ptr<const RunResult>>& results,
                         const std::vector<bool>& included, const FitOptions& options,
                         const CombinedStudyOptions& studies) {
    struct Entry {
        const RunResult* result;
        bool included;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const RunResult* r = results[i].get();
        if (r != nullptr && r->status == BatchStatus::Finished && r->summaries)
            entries.push_back({r, i >= included.size() || included[i]});
    }
    // A stable order whatever the order of the inputs: first event, then file.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::make_tuple(a.result->summaries->firstEventSecond(), a.result->inputPath()) <
               std::make_tuple(b.result->summaries->firstEventSecond(), b.result->inputPath());
    });

    CombinedRuns c;
    bool any = false;
    FitOptions combinedOptions = options;
    std::shared_ptr<RunSummaries> distributions = std::make_shared<RunSummaries>(0, 0);
    std::vector<FluxStudy> fluxes;
    for (const Entry& e : entries) {
        const RunSummaries& s = *e.result->summaries;
        c.runs.push_back(RowOf(*e.result, e.included, options));
        if (!e.included)
            continue;
        if (!any) {
            any = true;
            c.minLifetime = s.minLifetime();
            c.maxLifetime = s.maxLifetime();
            distributions = std::make_shared<RunSummaries>(c.minLifetime, c.maxLifetime);
        }
        distributions->mergeDistributions(s);
        fluxes.push_back(StudyFlux(s, studies.flux));
        ++c.includedRuns;
        c.candidates += s.candidates();
        c.eventsWithCandidate += s.eventsWithCandidate();
        AddCounters(c.totals, e.result->counters());
        if (options.gateNs == 0)
            combinedOptions.gateNs = std::max(combinedOptions.gateNs, s.longestGate());
        std::vector<std::int64_t> perMinute;
        for (const DataLineCounts& m : s.countsPerMinute())
            perMinute.push_back(m.events());
        c.rate.push_back({e.result->inputPath(), s.firstMinute(), s.gpsTime(), perMinute});
    }
    if (any) {
        // Bin by bin; the pool gives every run the same limits, so the bins line up.
        c.eventLifetimes = distributions->eventLifetimes();
        c.fit = FitLifetime(c.eventLifetimes, combinedOptions);
        c.tof = StudyTimeOfFlight(*distributions, studies.tof);
    }
    c.distributions = distributions;
    c.flux = CombineFluxStudies(fluxes, studies.flux);
    CheckConsistency(c);
    NoteMixtures(c);
    return c;
}

namespace {

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// The keys of the single run's fit in the JSON report.
std::string FitJson(const LifetimeFitResult& fit, const FitOptions& options,
                    const std::string& indent) {
    const std::string next = ",\n" + indent;
    std::string out = "{\n" + indent;
    out += "\"status\": " + JsonString(FitStatusName(fit.status));
    out += next + "\"text\": " + JsonString(DescribeFit(fit));
    out += next + "\"bins\": " + std::to_string(options.bins);
    if (fit.ok()) {
        out += next + "\"from_ns\": " + JsonNumber(fit.t0);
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
    return out;
}

// "2024-05-01 12:00:00" as the JSON string "2024-05-01T12:00:00Z"; null when unknown.
std::string IsoUtc(std::string readable) {
    if (readable.empty())
        return "null";
    readable[readable.find(' ')] = 'T';
    return JsonString(readable + "Z");
}

std::string FindingsJson(const std::vector<QualityFinding>& findings) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i)
        out += (i == 0 ? "{\"code\": " : ", {\"code\": ") + JsonString(findings[i].code) +
               ", \"count\": " + std::to_string(findings[i].count) + "}";
    return out + "]";
}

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
    out += "   \"pull\": " + JsonNumber(row.pull) + ",\n";
    out += "   \"disagrees\": " + Bool(row.disagrees) + ",\n";
    out += "   \"fit\": " + FitJson(row.fit, options, "    ") + "\n   }\n  }";
    return out;
}

std::string CountersJson(const RunCounters& c) {
    const auto channels = [](const ChannelArray<std::int64_t>& v) {
        return "[" + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
               std::to_string(v[3]) + ", " + std::to_string(v[4]) + "]";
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
    out += "  \"fit\": " + FitJson(c.fit, options, "   ") +
           ",\n   \"mixed\": " + Bool(c.mixedBoards || c.mixedSetups) + "\n  },\n";
    out += "  \"consistency\": {\"chi2\": " + JsonNumber(c.consistencyChi2) +
           ", \"ndf\": " + std::to_string(c.consistencyNdf) +
           ", \"chi2_probability\": " + JsonNumber(c.consistencyProbability) +
           ", \"disagreeing_runs\": " + DisagreeingJson(c) + "},\n";
    out += "  \"counters\": " + CountersJson(c.totals) + ",\n";
    out += "  \"rate\": " + RateJson(c.rate) + ",\n";
    out += "  \"flux\": " + FluxJson(c.flux) + ",\n";
    out += "  \"time_of_flight\": " + TofJson(c.tof) + "\n }";
    return out;
}

}  // namespace velk
