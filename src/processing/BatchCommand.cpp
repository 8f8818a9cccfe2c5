/*
 * Runs the velk-batch command line: it parses the arguments, refuses clashing output and plot
 * paths, then reads the whole log through BatchRun, writing the optional events and lifetimes
 * files as it goes. Afterwards it prints the statistics report or a single JSON object, optionally
 * followed by a lifetime fit, and writes plot tables and images to a folder when asked. A
 * LifetimeCollector is made only when the fit, the JSON output or the plots need it. The result is
 * an exit code.
 */
#include "BatchCommand.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "AnalysisState.h"
#include "BatchRun.h"
#include "LifetimeCollector.h"
#include "LifetimeFit.h"
#include "LimitText.h"
#include "OutputWriters.h"
#include "PathCheck.h"
#include "PlotData.h"
#include "PlotImages.h"
#include "RecordReader.h"
#include "StatisticsFigures.h"
#include "StatisticsReport.h"

namespace velk {

namespace {

// 0 for success and for --help, 1 when a file cannot be opened, read, written or closed, 2 for bad
// arguments and clashing paths.
constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: velk-batch INPUT [--events FILE] [--lifetimes FILE] [--min NS] [--max NS]\n"
    "                  [--fit] [--fit-from NS] [--bins N] [--plots DIR] [--json]\n"
    "\n"
    "Reads a detector log, counts its lines, events and triggers, and prints the\n"
    "statistics report (or, with --json, one JSON object).\n"
    "\n"
    "  --events FILE     write the events/triggers file\n"
    "  --lifetimes FILE  write the muon lifetime candidates file\n"
    "  --min NS          lower lifetime limit in ns (default 200)\n"
    "  --max NS          upper lifetime limit in ns (default 10000)\n"
    "  --fit             fit the muon lifetime and print the result after the report\n"
    "  --fit-from NS     start the fit at the first bin edge at or after NS\n"
    "  --bins N          bins of the lifetime histogram (default 40)\n"
    "  --plots DIR       write lifetime, rate and tot plots (.png) and data (.csv) to DIR\n"
    "  --json            print {\"boxes\": {...}, \"counters\": {...}, \"analysis\": {...}}\n"
    "  --help            show this text\n"
    "\n"
    "The lifetime fit uses the first candidate of each event between the limits.\n";

struct CommandLine {
    std::string input;
    BatchOptions options;
    bool json = false;
    bool help = false;
    bool fit = false;
    FitOptions fitOptions;
    std::string plotsDir;

    // Each of these needs the per-event lifetime data; the JSON output carries an analysis
    // section, so it needs the collector even without --fit.
    bool analyses() const { return fit || json || !plotsDir.empty(); }
};

// Upper bound for --bins, the same limit quoted in its error message.
constexpr std::int32_t kMaxBins = 100000;

// On success, i is moved onto the value, so the caller's loop resumes after it. An option that
// ends the list fails, e.g. a trailing "--plots" gives "--plots needs a value".
std::optional<std::string> NeedValue(const std::vector<std::string>& args, std::size_t& i,
                                     std::string& problem) {
    if (i + 1 >= args.size()) {
        problem = args[i] + " needs a value";
        return std::nullopt;
    }
    return args[++i];
}

// Options may come in any order, and a repeated option overwrites the earlier value. The first
// word that is not an option is the input, and a second one is an error. Parsing stops at the
// first problem, which is left in problem.
bool ParseArgs(const std::vector<std::string>& args, CommandLine& cmd, std::string& problem) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            cmd.help = true;
        } else if (a == "--json") {
            cmd.json = true;
        } else if (a == "--fit") {
            cmd.fit = true;
        } else if (a == "--plots") {
            const auto v = NeedValue(args, i, problem);
            if (!v)
                return false;
            cmd.plotsDir = *v;
        } else if (a == "--fit-from" || a == "--bins") {
            const auto v = NeedValue(args, i, problem);
            if (!v)
                return false;
            const auto number = ParseLimit(*v);
            // Both options go through ParseLimit, and --bins must also lie from 1 to kMaxBins. So
            // "--bins 0" fails with: --bins needs a whole number from 1 to 100000, not "0".
            if (a == "--fit-from" && number) {
                cmd.fitOptions.fitFrom = *number;
            } else if (a == "--bins" && number && *number >= 1 && *number <= kMaxBins) {
                cmd.fitOptions.bins = static_cast<std::size_t>(*number);
            } else {
                problem = a == "--bins" ? "--bins needs a whole number from 1 to 100000"
                                        : "--fit-from needs a whole number of ns";
                problem.append(", not \"").append(*v).append("\"");
                return false;
            }
        } else if (a == "--events" || a == "--lifetimes") {
            const auto v = NeedValue(args, i, problem);
            if (!v)
                return false;
            (a == "--events" ? cmd.options.eventsPath : cmd.options.lifetimesPath) = *v;
            (a == "--events" ? cmd.options.writeEvents : cmd.options.writeLifetimes) = true;
        } else if (a == "--min" || a == "--max") {
            const auto v = NeedValue(args, i, problem);
            if (!v)
                return false;
            const auto limit = ParseLimit(*v);
            if (!limit) {
                problem = a + " needs a whole number of ns that fits 32 bits, not \"" + *v + "\"";
                return false;
            }
            (a == "--min" ? cmd.options.minLifetime : cmd.options.maxLifetime) = *limit;
        } else if (a.size() > 1 && a[0] == '-') {
            problem = "unknown option " + a;
            return false;
        } else if (cmd.input.empty()) {
            cmd.input = a;
        } else {
            problem = "more than one input file given";
            return false;
        }
    }
    // With --help the input may be missing; otherwise it is required.
    if (!cmd.help && cmd.input.empty()) {
        problem = "no input file given";
        return false;
    }
    return true;
}

// The bar is redrawn in place by the leading carriage return. With bytesRead 250 of length 1000,
// the fraction is 0.25: 10 '#' and 30 '.', shown as " 25%". A zero length counts as complete.
void DrawProgress(std::ostream& err, const BatchProgress& p) {
    const double fraction =
        p.length > 0 ? static_cast<double>(p.bytesRead) / static_cast<double>(p.length) : 1.0;
    const int width = 40;
    const int filled = static_cast<int>(fraction * width);
    char line[128];
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %lld lines", std::string(filled, '#').c_str(),
                  std::string(width - filled, '.').c_str(), static_cast<int>(fraction * 100.0),
                  static_cast<long long>(p.recordsRead));
    err << line << std::flush;
}

// Two names per plot kind, the stem plus .csv and .png, inside dir: the files WritePlots produces.
std::vector<std::string> PlotFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (PlotKind kind : kPlotKinds) {
        const std::string base = (std::filesystem::u8path(dir) / PlotFileStem(kind)).string();
        files.push_back(base + ".csv");
        files.push_back(base + ".png");
    }
    return files;
}

// Returns an empty string when nothing clashes. Otherwise it returns the message for the first
// plot file that is the input or an enabled output file, with the input checked first.
std::string PlotPathConflict(const CommandLine& cmd) {
    if (cmd.plotsDir.empty())
        return {};
    const BatchOptions& o = cmd.options;
    for (const std::string& file : PlotFiles(cmd.plotsDir)) {
        if (SameFile(cmd.input, file))
            return "The plot file \"" + file + "\" is the input file; choose another folder.";
        if ((o.writeEvents && SameFile(o.eventsPath, file)) ||
            (o.writeLifetimes && SameFile(o.lifetimesPath, file)))
            return "The plot file \"" + file + "\" is an output file; choose another folder.";
    }
    return {};
}

bool WritePlots(const CommandLine& cmd, const LifetimeCollector& collector,
                const LifetimeFitResult& fit, std::string& error) {
    std::error_code ec;
    // create_directories succeeds when the folder already exists; the error_code overload reports
    // failure without throwing.
    std::filesystem::create_directories(std::filesystem::u8path(cmd.plotsDir), ec);
    if (ec) {
        error = "Cannot make the folder \"" + cmd.plotsDir + "\": " + ec.message() + ".";
        return false;
    }
    // The CSV tables are written first, then the images; the first failure stops the rest and
    // leaves its message in error.
    for (PlotKind kind : kPlotKinds) {
        const std::string path =
            (std::filesystem::u8path(cmd.plotsDir) / PlotFileStem(kind)).string() + ".csv";
        if (!WriteTextFile(path, TableCsv(MakePlotTable(kind, collector, fit)), error))
            return false;
    }
    return WritePlotImages({&collector, &fit, cmd.plotsDir}, error);
}

// collector is non-null whenever json or fit is set, since either makes analyses() true and
// RunBatchCommand then creates it.
void PrintResults(const CommandLine& cmd, const AnalysisState& state,
                  const LifetimeCollector* collector, const LifetimeFitResult& fit,
                  std::ostream& out) {
    const std::vector<StatBox> boxes = StatisticsFigures(state);
    // The JSON output replaces the text report and already holds the analysis, so the fit line is
    // never added to it.
    if (cmd.json) {
        out << StatisticsJson(state, boxes, AnalysisJson(*collector, fit, cmd.fitOptions));
        return;
    }
    out << StatisticsReport(boxes);
    if (cmd.fit)
        out << "\nLifetime fit (first candidate of each event, " << collector->minLifetime()
            << " to " << collector->maxLifetime() << " ns): " << DescribeFit(fit) << "\n";
}

}  // namespace

// The path checks run before the input is opened or any output is written, so a clash is reported
// before any file is touched.
int RunBatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool showProgress) {
    CommandLine cmd;
    std::string problem;
    if (!ParseArgs(args, cmd, problem)) {
        err << "velk-batch: " << problem << " (see --help)\n";
        return kExitUsage;
    }
    if (cmd.help) {
        out << kUsage;
        return kExitOk;
    }
    std::string conflict =
        OutputPathConflict(cmd.input, cmd.options.writeEvents ? cmd.options.eventsPath : "",
                           cmd.options.writeLifetimes ? cmd.options.lifetimesPath : "");
    if (conflict.empty())
        conflict = PlotPathConflict(cmd);
    if (!conflict.empty()) {
        err << "velk-batch: " << conflict << "\n";
        return kExitUsage;
    }

    AnalysisState state;
    RecordReader input;
    if (!input.open(cmd.input)) {
        err << "velk-batch: " << input.error() << "\n";
        return kExitFile;
    }
    // state keeps a pointer to the local reader, which lives until this function returns, well
    // after the run ends.
    state.Input = &input;
    state.InputPath = cmd.input;
    // The summaries cost a second pair search per event, so a plain run skips them.
    std::unique_ptr<LifetimeCollector> collector;
    if (cmd.analyses())
        collector =
            std::make_unique<LifetimeCollector>(cmd.options.minLifetime, cmd.options.maxLifetime);
    CollectingWriters writers(collector.get());
    BatchRun run(state, writers);
    if (!run.begin(cmd.options)) {
        err << "velk-batch: " << run.error() << "\n";
        return kExitFile;
    }
    std::function<void(const BatchProgress&)> onProgress;
    if (showProgress)
        onProgress = [&err](const BatchProgress& p) { DrawProgress(err, p); };
    const BatchStatus status = run.runToEnd(onProgress);
    // Ends the progress line so the report starts on a line of its own.
    if (showProgress)
        err << "\n";
    // The writers are closed before the status is checked, so the files are closed on failure too;
    // a failed close alone also fails the command.
    const bool closed = writers.closeAll();
    if (status != BatchStatus::Finished || !closed) {
        // The run's own error comes first; otherwise the two writers' messages are joined.
        const std::string why = run.error().empty()
                                    ? writers.eventsFile().error() + writers.lifetimesFile().error()
                                    : run.error();
        err << "velk-batch: " << why << " The output is incomplete.\n";
        return kExitFile;
    }
    LifetimeFitResult fit;
    // Without a collector, fit stays default-constructed; it is read only for JSON or --fit, and
    // both of those imply a collector.
    if (collector)
        fit = FitRunLifetimes(*collector, cmd.fitOptions);
    PrintResults(cmd, state, collector.get(), fit, out);
    // The report is already on out when plots are written, so a plot failure still leaves the
    // report printed but returns 1. The collector exists here because a plots folder makes
    // analyses() true.
    if (!cmd.plotsDir.empty() && !WritePlots(cmd, *collector, fit, problem)) {
        err << "velk-batch: " << problem << "\n";
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace velk
