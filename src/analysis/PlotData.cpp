/*
 * Turns run summaries and a lifetime fit into tables of numbers for plots and into a JSON summary,
 * and writes text files. Each table builder fills a PlotTable's columns, rows and notes, with NaN
 * for an empty cell; MakePlotTable picks the builder by PlotKind, TableCsv turns the table into
 * text, and WriteTextFile writes that text through a temporary ".part" file. FitRunLifetimes
 * supplies the fit that LifetimeTable and AnalysisJson read.
 */
#include "PlotData.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "FluxStudy.h"
#include "TimeOfFlight.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

// The empty cell: CsvNumber writes NaN as nothing, so a row can leave a column blank while keeping
// its place.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

std::FILE* OpenForWriting(const std::filesystem::path& path) {
#ifdef _WIN32
    // The path's native string is wide on Windows, so the wide open is needed for names outside
    // the local code page; "wb" keeps '\n' as written.
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

// `text` written into `file`; a failure is told with the system's reason under the
// name the user gave.
bool WriteInPlace(const std::filesystem::path& file, const std::string& shownName,
                  const std::string& text, std::string& error) {
    std::FILE* out = OpenForWriting(file);
    if (out == nullptr) {
        error = "Cannot write \"" + shownName + "\": " + std::strerror(errno) + ".";
        return false;
    }
    // Keeps the first errno seen; fclose runs even after a failed write so the file is always
    // closed, and its errno counts only when nothing failed before it.
    int reason = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        reason = errno;
    if (std::fclose(out) != 0 && reason == 0)
        reason = errno;
    if (reason != 0) {
        error = "Cannot write \"" + shownName + "\": " + std::strerror(reason) + ".";
        return false;
    }
    return true;
}

std::string CsvNumber(double value) {
    if (std::isnan(value))
        return {};
    char text[40];
    // Counts and bin edges are whole numbers and are written out in full.
    if (value == std::floor(value) && std::fabs(value) < 9e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Up to six significant digits: whole ns as they are, a fraction without noise.
std::string WidthNumber(double ns) {
    char text[40];
    // For example 25 → "25" and 24.9999999 → "25", so edges with rounding noise give the same
    // written width.
    std::snprintf(text, sizeof text, "%.6g", ns);
    return text;
}

// "what: ch1 3, ch2 0, ch3 1, ch4 2"
template <typename Count>
std::string PerChannel(const std::string& what, Count count) {
    std::string out = what + ":";
    // count is called once per channel number, from 1 to kChannels.
    for (int n = 1; n <= kChannels; ++n)
        out += (n > 1 ? ", ch" : " ch") + std::to_string(n) + " " + std::to_string(count(n));
    return out;
}

}  // namespace

std::string FitStatusName(FitStatus status) {
    // The names end up in the JSON "status" field; a value outside the enum gives "unknown".
    switch (status) {
        case FitStatus::Ok:
            return "ok";
        case FitStatus::TooFewCandidates:
            return "too_few_candidates";
        case FitStatus::TooFewBins:
            return "too_few_bins";
        case FitStatus::NoConvergence:
            return "no_convergence";
        case FitStatus::NonPositiveLifetime:
            return "non_positive_lifetime";
        case FitStatus::NoDecay:
            return "no_decay";
        case FitStatus::SingularCurvature:
            return "singular_curvature";
    }
    return "unknown";
}

const char* PlotFileStem(PlotKind kind) {
    switch (kind) {
        case PlotKind::Lifetime:
            return "lifetime";
        case PlotKind::Rate:
            return "rate";
        case PlotKind::Tot:
            return "tot";
        case PlotKind::Flux:
            return "flux";
        case PlotKind::Tof:
            return "tof";
    }
    return "plot";
}

LifetimeFitResult FitRunLifetimes(const RunSummaries& summaries, const FitOptions& options) {
    // Only a gate of 0 (unknown) is replaced by the summaries' longest gate; a gate set in the
    // options stays as given.
    FitOptions withGate = options;
    if (withGate.gateNs == 0)
        withGate.gateNs = summaries.longestGate();
    return FitLifetime(summaries.eventLifetimes(), withGate);
}

PlotTable LifetimeTable(const RunSummaries& summaries, const LifetimeFitResult& fit) {
    PlotTable table{{"start_ns", "end_ns", "events", "candidates", "fit"}, {}, {}};
    const BinnedCounts& events = fit.binned;
    // With no bins, which a failed fit may leave, the table is the header alone.
    if (events.counts.empty())
        return table;
    // The every-candidate histogram in the same bins as the fitted one.
    const BinnedCounts all = Rebin(summaries.lifetimes(), events.counts.size());
    for (std::size_t k = 0; k < events.counts.size(); ++k) {
        const double a = events.edges[k];
        const double b = events.edges[k + 1];
        // The fit column is filled only for bins lying wholly inside [t0, tEnd] of an Ok fit;
        // skipped prompt bins and bins beyond the gate stay empty.
        const bool fitted = fit.ok() && a >= fit.t0 && b <= fit.tEnd;
        // Read by index k, so the column lines up with the fitted bins only as far as the two
        // rebinnings agree; it is empty where all has fewer bins.
        const double candidates = k < all.counts.size() ? all.counts[k] : kEmpty;
        table.rows.push_back(
            {a, b, events.counts[k], candidates, fitted ? fit.expected(a, b) : kEmpty});
    }
    return table;
}

PlotTable RateTable(const RunSummaries& summaries) {
    PlotTable table{{"minute", "events"}, {}, {}};
    const std::vector<std::int64_t>& perMinute = summaries.eventsPerMinute();
    for (std::size_t m = 0; m < perMinute.size(); ++m)
        table.rows.push_back({static_cast<double>(m), static_cast<double>(perMinute[m])});
    return table;
}

PlotTable RunsRateTable(const std::vector<RateStretch>& stretches) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    PlotTable table{{"minute", "events", "run"}, {}, {}};
    // The first minute after the latest minute written so far.
    std::int64_t next = 0;
    for (std::size_t run = 0; run < stretches.size(); ++run) {
        const RateStretch& s = stretches[run];
        // A gap gets one row of empty cells at `next`, so a plot breaks its line: run 1 on minutes
        // 100–104 sets next to 105, and run 2 starting at 110 adds a row at 105. Adjacent or
        // overlapping runs get no such row.
        if (run > 0 && s.firstMinute > next)
            table.rows.push_back({static_cast<double>(next), kNone, kNone});
        for (std::size_t m = 0; m < s.eventsPerMinute.size(); ++m)
            table.rows.push_back({static_cast<double>(s.firstMinute + static_cast<std::int64_t>(m)),
                                  static_cast<double>(s.eventsPerMinute[m]),
                                  static_cast<double>(run + 1)});
        // The max keeps a later run that ends earlier from moving `next` back.
        next = std::max(next, s.firstMinute + static_cast<std::int64_t>(s.eventsPerMinute.size()));
    }
    table.notes.push_back(
        "minute: minutes since 1970 UTC; an empty row is the time between two runs");
    return table;
}

PlotTable TotTable(const RunSummaries& summaries) {
    PlotTable table{{"start_ns", "end_ns", "ch1", "ch2", "ch3", "ch4"}, {}, {}};
    // Channel 1's histogram gives the rows and edges; every other channel's count is read at the
    // same index k.
    const Histogram& first = summaries.tot(1);
    for (std::size_t k = 0; k < first.size(); ++k) {
        std::vector<double> row{first.lowEdge(k), first.lowEdge(k) + first.binWidth()};
        for (int n = 1; n <= kChannels; ++n)
            row.push_back(static_cast<double>(summaries.tot(n).count(k)));
        table.rows.push_back(row);
    }
    // These counts fall in no row, so the notes report them per channel.
    table.notes.push_back(PerChannel("without a measured width, left out",
                                     [&](int n) { return summaries.totWithoutWidth(n); }));
    table.notes.push_back(
        PerChannel("wider than " + CsvNumber(first.hi()) + " ns, beyond the last row",
                   [&](int n) { return summaries.tot(n).overflow(); }));
    return table;
}

std::int64_t TotWithoutWidth(const RunSummaries& summaries) {
    std::int64_t sum = 0;
    for (int n = 1; n <= kChannels; ++n)
        sum += summaries.totWithoutWidth(n);
    return sum;
}

std::int64_t TotBeyondRange(const RunSummaries& summaries) {
    std::int64_t sum = 0;
    for (int n = 1; n <= kChannels; ++n)
        sum += summaries.tot(n).overflow();
    return sum;
}

std::string BinWidthWords(const BinnedCounts& binned) {
    // Compared as written, so that rounding in the edges does not make two widths.
    std::vector<std::string> widths;
    // Edges 0, 24.9999999 and 50 give "25" twice, so one width is reported.
    for (std::size_t k = 0; k + 1 < binned.edges.size(); ++k)
        widths.push_back(WidthNumber(binned.edges[k + 1] - binned.edges[k]));
    if (widths.empty())
        return "0 ns";
    // Parsed back to numbers, as string order would put "100" before "25".
    const auto byValue = [](const std::string& a, const std::string& b) {
        return std::stod(a) < std::stod(b);
    };
    const auto bounds = std::minmax_element(widths.begin(), widths.end(), byValue);
    const std::string& narrowest = *bounds.first;
    const std::string& widest = *bounds.second;
    // One width gives "25 ns", exactly two give "25 or 26 ns", more give "24 to 26 ns"; no edges
    // gave "0 ns" above.
    if (narrowest == widest)
        return widest + " ns";
    const bool twoWidths = std::all_of(widths.begin(), widths.end(), [&](const std::string& w) {
        return w == narrowest || w == widest;
    });
    return narrowest + (twoWidths ? " or " : " to ") + widest + " ns";
}

PlotTable MakePlotTable(PlotKind kind, const RunSummaries& summaries, const LifetimeFitResult& fit,
                        const PlotStudies& studies) {
    switch (kind) {
        case PlotKind::Lifetime:
            return LifetimeTable(summaries, fit);
        case PlotKind::Rate:
            return RateTable(summaries);
        case PlotKind::Tot:
            return TotTable(summaries);
        case PlotKind::Flux:
            // A study passed in is used as it is; without one it is computed from the summaries
            // here.
            return FluxTable(studies.flux != nullptr ? *studies.flux : StudyFlux(summaries));
        case PlotKind::Tof:
            return TofTable(studies.tof != nullptr ? *studies.tof : StudyTimeOfFlight(summaries));
    }
    return {};
}

std::string TableCsv(const PlotTable& table) {
    std::string out;
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        out.append(c ? "," : "").append(table.columns[c]);
    out += '\n';
    for (const std::vector<double>& row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            out.append(c ? "," : "").append(CsvNumber(row[c]));
        out += '\n';
    }
    for (const std::string& note : table.notes)
        out.append("# ").append(note).append("\n");
    return out;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The name is read as UTF-8, so non-ASCII names reach the system unchanged on Windows too.
    const fs::path named = fs::u8path(path);
    // With ec set the status reads as not existing, and the name is written as a new file.
    const fs::file_status status = fs::status(named, ec);
    // A device or a FIFO takes the bytes where it is: a file renamed over it would
    // replace it, or the link to it.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return WriteInPlace(named, path, text, error);
    // Written beside the target, through any link, and renamed over it, so that a
    // failed write leaves any earlier file of that name as it was.
    const fs::path resolved = fs::exists(status) ? fs::canonical(named, ec) : named;
    // If the link cannot be resolved, the write goes to the name as given, so the rename replaces
    // the link itself.
    const fs::path target = ec ? named : resolved;
    fs::path part = target;
    // For example "run.csv" is written as "run.csv.part" in the same directory, so the rename
    // stays on one file system.
    part += ".part";
    if (!WriteInPlace(part, path, text, error)) {
        // A partly written ".part" is removed; the target has not been touched.
        fs::remove(part, ec);
        return false;
    }
    // The rename replaces an existing target in one step, so readers see either the old file or
    // the whole new one.
    fs::rename(part, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        error = "Cannot write \"" + path + "\": " + ec.message() + ".";
        return false;
    }
    return true;
}

std::string AnalysisJson(const RunSummaries& summaries, const LifetimeFitResult& fit,
                         const FitOptions& options) {
    // Built by hand: the keys after "bins" are written only for an Ok fit, and the text values go
    // through JsonString for escaping.
    std::string out = "{\n";
    out += "  \"min_ns\": " + std::to_string(summaries.minLifetime()) + ",\n";
    out += "  \"max_ns\": " + std::to_string(summaries.maxLifetime()) + ",\n";
    out += "  \"candidates\": " + std::to_string(summaries.candidates()) + ",\n";
    out +=
        "  \"events_with_candidate\": " + std::to_string(summaries.eventsWithCandidate()) + ",\n";
    out += "  \"fit\": {\n";
    out += "   \"status\": " + JsonString(FitStatusName(fit.status)) + ",\n";
    out += "   \"text\": " + JsonString(DescribeFit(fit)) + ",\n";
    // The number of bins asked for, not the number in fit.binned.
    out += "   \"bins\": " + std::to_string(options.bins);
    if (fit.ok()) {
        out += ",\n   \"from_ns\": " + JsonNumber(fit.t0);
        out += ",\n   \"to_ns\": " + JsonNumber(fit.tEnd);
        out += ",\n   \"to_gate\": " + std::string(fit.endsAtGate ? "true" : "false");
        out += ",\n   \"fitted_candidates\": " + std::to_string(fit.candidates);
        out += ",\n   \"tau_ns\": " + JsonNumber(fit.tau);
        out += ",\n   \"tau_error_ns\": " + JsonNumber(fit.tauError);
        out += ",\n   \"amplitude_per_bin\": " + JsonNumber(fit.amplitude);
        out += ",\n   \"background_per_bin\": " + JsonNumber(fit.background);
        out += ",\n   \"background_error_per_bin\": " + JsonNumber(fit.backgroundError);
        out += ",\n   \"background_fixed\": " + std::string(fit.backgroundFixed ? "true" : "false");
        out += ",\n   \"chi2\": " + JsonNumber(fit.chi2);
        out += ",\n   \"ndf\": " + std::to_string(fit.ndf);
        out += ",\n   \"chi2_probability\": " + JsonNumber(fit.probability);
        out += ",\n   \"poor_fit\": " + std::string(fit.poor() ? "true" : "false");
        out += ",\n   \"from_chosen\": " + std::string(fit.startChosen ? "true" : "false");
    }
    out += "\n  }\n }";
    return out;
}

}  // namespace velk
