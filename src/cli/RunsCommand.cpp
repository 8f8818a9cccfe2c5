/*
 * Carries out velk-batch over many logs. It gathers log names from the arguments, a list file or
 * standard input, and opens the folders named. It checks the outputs folder and the plots folder
 * before any run starts. It then drives a RunPool, polling every 100 ms to draw progress, honour a
 * stop request and fold each finished run into a RunsCombiner. After the pool ends it reports a
 * stop or any failures, prints the combined report as text or JSON, and writes the plots only once
 * the report is out.
 */
#include "RunsCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "PlotsFolder.h"
#include "batch/CombinedPlots.h"
#include "batch/CombinedRuns.h"
#include "batch/RunsCombiner.h"
#include "cmdline/ExitStatus.h"
#include "cmdline/StopRequest.h"
#include "engine/JsonText.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

// How often the pool's progress is drawn and a stop request looked for.
constexpr auto kPollPeriod = std::chrono::milliseconds(100);

// The regular files of a folder, sorted by name; not those of its subfolders.
std::vector<std::string> FolderLogs(const fs::path& folder) {
    std::vector<std::string> names;
    // An unreadable folder sets ec and yields an empty loop, so it gives no names rather than an
    // error; the caller then may find no log at all.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        // An entry whose kind cannot be told is skipped, not reported.
        std::error_code kind;
        if (entry.is_regular_file(kind))
            names.push_back(entry.path().string());
    }
    // Sorted as whole path strings; all share the folder's prefix, so the order is that of the
    // file names, byte by byte.
    std::sort(names.begin(), names.end());
    return names;
}

// Appends each non-empty line and drops a trailing carriage return, so a list with CRLF endings
// gives the same names. Only a bad stream counts as failure, because reaching the end of the input
// sets eof and fail, not bad.
bool ReadNameList(std::istream& in, std::vector<std::string>& names) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(line);
    }
    return !in.bad();
}

// The logs named, folders opened; false, with `problem`, when the list cannot be read.
bool CollectLogs(const RunsRequest& request, std::vector<std::string>& logs, std::string& problem) {
    // Names given as arguments come first, then those of the list, each in its own order.
    std::vector<std::string> named = request.inputs;
    if (request.runsFrom == "-") {
        if (!ReadNameList(std::cin, named)) {
            problem = "Cannot read the list of logs from the standard input.";
            return false;
        }
    } else if (!request.runsFrom.empty()) {
        std::ifstream list(fs::u8path(request.runsFrom));
        if (!list || !ReadNameList(list, named)) {
            problem = "Cannot read the list of logs \"" + request.runsFrom + "\".";
            return false;
        }
    }
    for (const std::string& name : named) {
        std::error_code ec;
        // A folder is replaced by its regular files; any other name, including one that does not
        // exist, is kept as a log as it stands.
        if (fs::is_directory(fs::u8path(name), ec)) {
            const std::vector<std::string> inFolder = FolderLogs(fs::u8path(name));
            logs.insert(logs.end(), inFolder.begin(), inFolder.end());
        } else {
            logs.push_back(name);
        }
    }
    // Reached when only empty folders or empty lists were given.
    if (logs.empty()) {
        problem = "No log to read: the folders and lists given name no file.";
        return false;
    }
    return true;
}

// Redraws one status line in place. The leading carriage return goes back to the line's start, and
// the trailing spaces cover the tail of a longer earlier line. A negative secondsLeft leaves the
// estimate out, and snprintf cuts the text at 160 bytes.
void DrawPoolProgress(std::ostream& err, const RunPoolProgress& p) {
    char line[160];
    if (p.secondsLeft >= 0)
        std::snprintf(line, sizeof line, "\r%zu of %zu files  %lld lines  %.0f s left   ",
                      p.filesDone, p.filesTotal, static_cast<long long>(p.recordsRead),
                      p.secondsLeft);
    else
        std::snprintf(line, sizeof line, "\r%zu of %zu files  %lld lines   ", p.filesDone,
                      p.filesTotal, static_cast<long long>(p.recordsRead));
    err << line << std::flush;
}

// Folds the runs finished since the last look into the combination, and lets
// their summaries go.
void FoldFinished(RunPool& pool, RunsCombiner& combiner, std::vector<bool>& folded) {
    // A Finished run stays Finished on every later poll, so folded keeps it from being added
    // twice.
    for (std::size_t run = 0; run < pool.size(); ++run) {
        if (folded[run] || pool.state(run) != RunState::Finished)
            continue;
        // A finished run that has no result is still marked folded and never added.
        if (const auto result = pool.result(run))
            combiner.add(*result, true);
        // Dropped once combined, so only runs not yet folded keep their summaries.
        pool.dropSummaries(run);
        folded[run] = true;
    }
}

// Runs the pool to its end or to a stop request, which stops every worker; the
// runs are combined as they finish.
void RunPoolToEnd(RunPool& pool, RunsCombiner& combiner, std::ostream& err, bool showProgress) {
    // One flag per run, indexed as the pool's runs.
    std::vector<bool> folded(pool.size(), false);
    while (!pool.done()) {
        if (StopRequested())
            pool.stop();
        if (showProgress)
            DrawPoolProgress(err, pool.progress());
        // Waits at most 100 ms, so stop requests and progress are looked at on that pace even
        // while no run finishes.
        pool.waitFor(kPollPeriod);
        FoldFinished(pool, combiner, folded);
    }
    // Runs that finish after the loop's last fold are caught by this wait and the fold after it.
    pool.wait();
    FoldFinished(pool, combiner, folded);
    if (showProgress) {
        DrawPoolProgress(err, pool.progress());
        err << "\n";
    }
}

// Joins the names with commas, e.g. {"a.log", "b.log"} gives "a.log, b.log"; an empty list gives
// "none".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : ", ") + names[i];
    return out.empty() ? "none" : out;
}

// After a stop: the runs whose outputs are complete and those that are not.
void ReportStop(const RunPool& pool, std::ostream& err) {
    std::vector<std::string> complete, unfinished;
    for (std::size_t run = 0; run < pool.size(); ++run)
        (pool.state(run) == RunState::Finished ? complete : unfinished).push_back(pool.input(run));
    err << "velk-batch: stopped. Complete: " << JoinNames(complete)
        << ". Unfinished (their outputs are incomplete or missing): " << JoinNames(unfinished)
        << ".\n";
}

// Says each run that failed; true when one did.
bool ReportFailures(const RunPool& pool, std::ostream& err) {
    bool any = false;
    for (std::size_t run = 0; run < pool.size(); ++run) {
        if (pool.state(run) != RunState::Failed)
            continue;
        const auto result = pool.result(run);
        // A failed run without a result prints an empty message after its name.
        err << "velk-batch: " << pool.input(run) << ": " << (result ? result->message : "") << "\n";
        any = true;
    }
    return any;
}

// Rounds as printf does, e.g. FixedText(1.2345, 2) gives "1.23".
std::string FixedText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string RunLine(const CombinedRunRow& row) {
    std::string findings;
    for (const QualityFinding& f : row.findings)
        findings += (findings.empty() ? "" : ", ") + f.code;
    std::string line = row.file + (row.included ? "" : " (left out)") + ": board " +
                       (row.serial.empty() ? "unknown" : row.serial) + ", " + RunBeginText(row) +
                       " to " + RunEndText(row) + ", " + FixedText(row.hours, 2) + " h, " +
                       std::to_string(row.events) + " events, " + FixedText(row.ratePerSecond, 3) +
                       " per s, " + std::to_string(row.candidates) + " candidates, ";
    line += row.fit.ok()
                ? "τ " + FixedText(row.fit.tau, 0) + " ± " + FixedText(row.fit.tauError, 0) + " ns"
                : std::string("no fit of its own");
    // The pull is shown only when the run disagrees and a pull value is present, e.g. "
    // (disagrees: 3.2 σ)".
    if (row.disagrees && row.pull)
        line += " (disagrees: " + FixedText(*row.pull, 1) + " σ)";
    line += ", gate " + std::to_string(row.gateNs) + " ns, coincidence level " +
            std::to_string(row.coincidenceLevel) +
            ", findings: " + (findings.empty() ? "none" : findings);
    return line;
}

// χ² of the runs' own τ, or why there is none to give.
std::string ConsistencyText(const CombinedRuns& c, const std::vector<std::string>& disagreeing) {
    // The checks go in this order: without a combined fit there is nothing to compare with, and a
    // χ² needs at least two runs fitted alone.
    if (!c.fit.ok())
        return "no combined fit to compare with";
    if (c.fittedRuns == 0)
        return "no run could be fitted alone";
    if (c.fittedRuns == 1)
        return "only one run could be fitted alone, so there is nothing to compare";
    return "χ²/ndf = " + FixedText(c.consistencyChi2, 1) + "/" + std::to_string(c.consistencyNdf) +
           ", probability " + FixedText(c.consistencyProbability, 3) +
           "; disagreeing runs: " + JoinNames(disagreeing);
}

std::string CombinedText(const CombinedRuns& c) {
    std::string out = "Runs (" + std::to_string(c.runs.size()) + ", " +
                      std::to_string(c.includedRuns) + " combined):\n";
    for (const CombinedRunRow& row : c.runs)
        out += "  " + RunLine(row) + "\n";
    out += "\nCombined lifetime fit (first candidate of each event, " +
           std::to_string(c.minLifetime) + " to " + std::to_string(c.maxLifetime) +
           " ns): " + DescribeFit(c.fit) + "\n";
    // With both set, the line reads "Mixed runs: more than one board; gate or coincidence level
    // differ."
    if (c.mixedBoards || c.mixedSetups)
        out += std::string("Mixed runs: ") + (c.mixedBoards ? "more than one board" : "") +
               (c.mixedBoards && c.mixedSetups ? "; " : "") +
               (c.mixedSetups ? "gate or coincidence level differ" : "") + ".\n";
    std::vector<std::string> disagreeing;
    for (const CombinedRunRow& row : c.runs) {
        if (row.disagrees)
            disagreeing.push_back(row.file);
    }
    out +=
        "Consistency of the runs' τ with the combined τ: " + ConsistencyText(c, disagreeing) + "\n";
    const RunCounters& t = c.totals;
    // Lines counted are header lines plus data lines.
    out += "Totals: " + std::to_string(t.HeaderLines + t.DataLines) + " lines, " +
           std::to_string(t.DataLines) + " data lines, " + std::to_string(t.EventsTotal) +
           " events (" + std::to_string(t.ValidEvents) + " valid), " +
           std::to_string(t.TriggersTotal) + " triggers\n";
    return out;
}

// The files every run reads and writes, for the plots to stay clear of.
std::vector<RunFiles> PoolFiles(const std::vector<std::string>& logs, const RunPoolOptions& pool) {
    // One RunFiles per log: the log itself, its events and lifetimes output paths when the pool
    // writes them (else empty), and an empty fourth field.
    std::vector<RunFiles> files;
    for (const std::string& log : logs)
        files.push_back(
            {log, pool.writeEvents ? RunPool::EventsPathFor(log, pool.outputDir) : std::string(),
             pool.writeLifetimes ? RunPool::LifetimesPathFor(log, pool.outputDir) : std::string(),
             std::string()});
    return files;
}

// The plots folder checked before any run: a plot file that is a log or a run's
// output is a usage error, a folder that cannot take files a file error.
int CheckPlots(PlotsFolder& plots, const std::vector<RunFiles>& runs, std::ostream& err) {
    // Every run's conflicts are looked at before the folder, so a usage error is reported ahead of
    // a file error.
    for (const RunFiles& run : runs) {
        const std::string conflict = plots.conflict(run);
        if (!conflict.empty()) {
            err << "velk-batch: " << conflict << " No run was started.\n";
            return kExitUsage;
        }
    }
    std::string problem;
    // check records which folders existed, and write relies on that later, so it must run before
    // the pool.
    if (!plots.check(problem)) {
        err << "velk-batch: " << problem << " No run was started.\n";
        return kExitFile;
    }
    return kExitOk;
}

bool WriteCombinedPlots(const PlotsFolder& plots, const CombinedRuns& combined,
                        std::string& problem) {
    // The tables go in the order of PlotsFolder::files(): one per plot kind, then the runs table
    // last.
    std::vector<std::string> tables;
    for (PlotKind kind : kPlotKinds)
        tables.push_back(TableCsv(CombinedPlotTable(kind, combined)));
    tables.push_back(CombinedRunsCsv(combined));
    // Kept alive until write returns, since images only points at it.
    const std::vector<RateStretch> stretches = CombinedRateStretches(combined);
    PlotImageRequest images{
        combined.distributions.get(), &combined.fit, {&combined.flux, &combined.tof}};
    images.rateStretches = &stretches;
    return plots.write(tables, images, problem);
}

// The time of flight and the flux of the runs together, when asked for.
std::string StudiesText(const CombinedRuns& c, const RunsRequest& request) {
    // Empty when neither report is asked for.
    std::string out;
    if (request.tofReport)
        out += "\n" + TofReportText(c.tof);
    if (request.fluxReport)
        out += "\n" + FluxReportText(c.flux);
    return out;
}

}  // namespace

int RunRunsCommand(const RunsRequest& request, std::ostream& out, std::ostream& err,
                   bool showProgress) {
    std::vector<std::string> logs;
    std::string problem;
    if (!CollectLogs(request, logs, problem)) {
        err << "velk-batch: " << problem << "\n";
        return kExitFile;
    }
    // The outputs folder must exist already; it is never made here.
    std::error_code ec;
    if (!request.pool.outputDir.empty() &&
        !fs::is_directory(fs::u8path(request.pool.outputDir), ec)) {
        err << "velk-batch: The folder \"" << request.pool.outputDir
            << "\" for the runs' outputs does not exist. No run was started.\n";
        return kExitFile;
    }
    // Built even without --plots; it is used only when plotsDir is set.
    PlotsFolder plots(request.plotsDir, true);
    if (!request.plotsDir.empty()) {
        if (const int status = CheckPlots(plots, PoolFiles(logs, request.pool), err);
            status != kExitOk)
            return status;
    }
    // Installed only after every check has passed, and it clears any earlier request, so a stop
    // concerns the pool alone.
    InstallStopHandlers();
    RunPool pool(logs, request.pool);
    if (!pool.start()) {
        err << "velk-batch: " << pool.message() << " No run was started.\n";
        return kExitUsage;
    }
    RunsCombiner combiner(request.fitOptions, request.studies);
    RunPoolToEnd(pool, combiner, err, showProgress);
    // A stop gives neither the report nor the plots, only the lists of complete and unfinished
    // runs.
    if (StopRequested()) {
        ReportStop(pool, err);
        return kExitStopped;
    }
    // Failed runs are named, but the combination of the others is still reported and plotted; the
    // exit status is then kExitFile.
    const bool failed = ReportFailures(pool, err);
    const CombinedRuns combined = combiner.combined();
    if (request.json)
        out << "{\n " << CombinedRunsJson(combined, request.fitOptions) << "\n}\n";
    else
        out << CombinedText(combined) << StudiesText(combined, request);
    // Flushed before the check, so a failed write of the report shows in the stream's state before
    // any plot is written.
    out.flush();
    if (!out) {
        err << "velk-batch: Cannot write the report to the standard output.\n";
        return kExitFile;
    }
    // Plots come last, after the report has been written out.
    if (!request.plotsDir.empty() && !WriteCombinedPlots(plots, combined, problem)) {
        err << "velk-batch: " << problem << "\n";
        return kExitFile;
    }
    return failed ? kExitFile : kExitOk;
}

}  // namespace velk
