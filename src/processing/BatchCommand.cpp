#include "BatchCommand.h"

#include <cstdio>
#include <optional>

#include "AnalysisState.h"
#include "BatchRun.h"
#include "LimitText.h"
#include "OutputWriters.h"
#include "PathCheck.h"
#include "RecordReader.h"
#include "StatisticsFigures.h"
#include "StatisticsReport.h"

namespace velk {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: velk-batch INPUT [--events FILE] [--lifetimes FILE] [--min NS] [--max NS] [--json]\n"
    "\n"
    "Reads a detector log, counts its lines, events and triggers, and prints the\n"
    "statistics report (or, with --json, one JSON object).\n"
    "\n"
    "  --events FILE     write the events/triggers file\n"
    "  --lifetimes FILE  write the muon lifetime candidates file\n"
    "  --min NS          lower lifetime limit in ns (default 200)\n"
    "  --max NS          upper lifetime limit in ns (default 10000)\n"
    "  --json            print {\"boxes\": {...}, \"counters\": {...}}\n"
    "  --help            show this text\n";

struct CommandLine {
    std::string input;
    BatchOptions options;
    bool json = false;
    bool help = false;
};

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
    const std::string conflict =
        OutputPathConflict(cmd.input, cmd.options.writeEvents ? cmd.options.eventsPath : "",
                           cmd.options.writeLifetimes ? cmd.options.lifetimesPath : "");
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
    state.Input = &input;
    state.InputPath = cmd.input;
    OutputWriters writers;
    BatchRun run(state, writers);
    if (!run.begin(cmd.options)) {
        err << "velk-batch: " << run.error() << "\n";
        return kExitFile;
    }
    std::function<void(const BatchProgress&)> onProgress;
    if (showProgress)
        onProgress = [&err](const BatchProgress& p) { DrawProgress(err, p); };
    const BatchStatus status = run.runToEnd(onProgress);
    if (showProgress)
        err << "\n";
    const bool closed = writers.closeAll();
    if (status != BatchStatus::Finished || !closed) {
        const std::string why = run.error().empty()
                                    ? writers.eventsFile().error() + writers.lifetimesFile().error()
                                    : run.error();
        err << "velk-batch: " << why << " The output is incomplete.\n";
        return kExitFile;
    }
    const std::vector<StatBox> boxes = StatisticsFigures(state);
    out << (cmd.json ? StatisticsJson(state, boxes) : StatisticsReport(boxes));
    return kExitOk;
}

}  // namespace velk
