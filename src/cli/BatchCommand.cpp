#include "BatchCommand.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/PlotImages.h"
#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/BatchSession.h"
#include "batch/CollectingWriters.h"
#include "batch/LimitText.h"
#include "batch/OutputWriters.h"
#include "batch/PathCheck.h"
#include "batch/StatisticsFigures.h"
#include "batch/StatisticsReport.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"

namespace velk {

namespace {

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

    bool analyses() const { return fit || json || !plotsDir.empty(); }
};

constexpr std::int32_t kMaxBins = 100000;

std::optional<std::string> NeedValue(const std::vector<std::string>& args, std::size_t& i,
                                     std::string& problem) {
    if (i + 1 >= args.size()) {
        problem = args[i] + " needs a value";
        return std::nullopt;
    }
    return args[++i];
}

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
    if (!cmd.help && cmd.input.empty()) {
        problem = "no input file given";
        return false;
    }
    return true;
}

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

std::vector<std::string> PlotFiles(const std::string& dir) {
    std::vector<std::string> files;
    for (PlotKind kind : kPlotKinds) {
        const std::string base = (std::filesystem::u8path(dir) / PlotFileStem(kind)).string();
        files.push_back(base + ".csv");
        files.push_back(base + ".png");
    }
    return files;
}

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

bool WritePlots(const CommandLine& cmd, const RunSummaries& summaries, const LifetimeFitResult& fit,
                std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(cmd.plotsDir), ec);
    if (ec) {
        error = "Cannot make the folder \"" + cmd.plotsDir + "\": " + ec.message() + ".";
        return false;
    }
    for (PlotKind kind : kPlotKinds) {
        const std::string path =
            (std::filesystem::u8path(cmd.plotsDir) / PlotFileStem(kind)).string() + ".csv";
        if (!WriteTextFile(path, TableCsv(MakePlotTable(kind, summaries, fit)), error))
            return false;
    }
    return WritePlotImages({&summaries, &fit, cmd.plotsDir}, error);
}

void PrintResults(const CommandLine& cmd, const AnalysisState& state, const RunSummaries* summaries,
                  const LifetimeFitResult& fit, std::ostream& out) {
    const std::vector<BoxText> boxes = StatisticsFigures(state);
    if (cmd.json) {
        out << StatisticsJson(state, boxes, AnalysisJson(*summaries, fit, cmd.fitOptions));
        return;
    }
    out << StatisticsReport(boxes);
    if (cmd.fit)
        out << "\nLifetime fit (first candidate of each event, " << summaries->minLifetime()
            << " to " << summaries->maxLifetime() << " ns): " << DescribeFit(fit) << "\n";
}

}  // namespace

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
    std::string conflict = PlotPathConflict(cmd);
    if (!conflict.empty()) {
        err << "velk-batch: " << conflict << "\n";
        return kExitUsage;
    }

    AnalysisState state;
    BatchSession session(state);
    if (!session.openInput(cmd.input)) {
        err << "velk-batch: " << session.message() << "\n";
        return kExitFile;
    }
    if (!session.begin(cmd.options, cmd.analyses())) {
        err << "velk-batch: " << session.message() << "\n";
        return session.refusedChoices() ? kExitUsage : kExitFile;
    }
    std::function<void(const BatchProgress&)> onProgress;
    if (showProgress)
        onProgress = [&err](const BatchProgress& p) { DrawProgress(err, p); };
    const BatchStatus status = session.runToEnd(onProgress);
    if (showProgress)
        err << "\n";
    if (status != BatchStatus::Finished) {
        err << "velk-batch: " << session.message() << "\n";
        return kExitFile;
    }
    const std::shared_ptr<RunSummaries> summaries = session.summaries();
    LifetimeFitResult fit;
    if (summaries)
        fit = FitRunLifetimes(*summaries, cmd.fitOptions);
    PrintResults(cmd, state, summaries.get(), fit, out);
    if (!cmd.plotsDir.empty() && !WritePlots(cmd, *summaries, fit, problem)) {
        err << "velk-batch: " << problem << "\n";
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace velk
