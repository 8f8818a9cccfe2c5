/*
 * Implements the velk-batch command: Parser fills a CommandLine from the arguments, and
 * RunBatchCommand either hands several logs (or a lone folder) to the runs command or runs one log
 * through a BatchSession. For a single run, conflicts between the input, the outputs, the offsets
 * files, the plots folder and the standard output are checked before the pass begins. The pass
 * runs in slices so that a stop request is seen; then the lifetime fit and the time-of-flight
 * study are made from the summaries, the report or JSON is printed, and the plots and saved
 * offsets are written. Each failure maps to kExitUsage, kExitFile or kExitStopped, and
 * FinishStandardOutput turns a late output error into a file failure.
 */
#include "BatchCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "analysis/FluxStudy.h"
#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "analysis/TimeOfFlight.h"
#include "batch/BatchRun.h"
#include "batch/BatchSession.h"
#include "batch/BatchWords.h"
#include "batch/DataQuality.h"
#include "batch/OptionCheck.h"
#include "batch/OutputFile.h"
#include "batch/PathCheck.h"
#include "batch/RunJson.h"
#include "batch/StatisticsFigures.h"
#include "batch/StatisticsReport.h"
#include "batch/StudyOptionCheck.h"
#include "cli/OffsetsFile.h"
#include "cli/PlotsFolder.h"
#include "cli/RunsCommand.h"
#include "cmdline/ExitStatus.h"
#include "cmdline/OptionScanner.h"
#include "cmdline/StandardOutput.h"
#include "cmdline/StopRequest.h"
#include "cmdline/VersionText.h"
#include "engine/RecordReader.h"

namespace velk {

namespace {

namespace fs = std::filesystem;

// Printed as is for -h or --help; an option added to kOptions and apply needs its line here as
// well.
const char* const kUsage =
    "Usage: velk-batch [OPTION]... INPUT\n"
    "  or:  velk-batch [OPTION]... INPUT|FOLDER... (many runs, one measurement)\n"
    "\n"
    "Reads a detector board's log, counts its lines, events and triggers, and prints the\n"
    "statistics report and the data-quality findings (or, with --json, one JSON object).\n"
    "INPUT \"-\" reads the standard input as it comes: zcat run.txt.gz | velk-batch -\n"
    "\n"
    "Outputs:\n"
    "  --events FILE        write the events/triggers file (default: none)\n"
    "  --lifetimes FILE     write the muon lifetime candidates file (default: none)\n"
    "  --csv FILE           write the events as CSV for spreadsheets and scripts, the same\n"
    "                       events as the events file (default: none)\n"
    "  --min NS             lower lifetime limit in ns (default 200)\n"
    "  --max NS             upper lifetime limit in ns (default 10000); --min must not be\n"
    "                       above it\n"
    "  --plots DIR          write lifetime, rate, tot, flux and tof plots (.png) and their\n"
    "                       data (.csv) to DIR, made when missing (default: no plots)\n"
    "  --json               print {\"boxes\", \"counters\", \"analysis\", \"quality\",\n"
    "                       \"corrections\"} as one JSON object instead of the report\n"
    "  --flux-interval MIN|status\n"
    "                       add the flux study to the report: the rate, singles, pressure\n"
    "                       and temperature in intervals of MIN minutes, 1 to 1440, or of\n"
    "                       the board's status records (\"status\"), and the barometric\n"
    "                       coefficient; --json always holds it as \"flux\", in 10-minute\n"
    "                       intervals unless this option is given\n"
    "\n"
    "Time of flight (rising-edge differences of each pair of channels; with any of these\n"
    "the report ends with them, and --json always holds them):\n"
    "  --spacing CM         the paddles are stacked in channel order, channel 1 on top, CM\n"
    "                       apart, more than 0 to 10000: the muons' speed and the fraction\n"
    "                       going up are worked out\n"
    "  --offsets FILE       take the offsets saved in FILE off each channel's edges\n"
    "  --save-offsets FILE  write the offsets this run measured against channel 1 to FILE\n"
    "                       (with the paddles together; default: none)\n"
    "\n"
    "Lifetime fit (first candidate of each event between the limits):\n"
    "  --fit                fit the muon lifetime and print it after the report\n"
    "  --fit-from NS        start the fit at the first bin edge at or after NS (default:\n"
    "                       the first bin edge at or after 500 ns, one bin later while the\n"
    "                       first bin stands more than 3 standard deviations above the fit\n"
    "                       of the bins after it, as the prompt peak of after-pulses does,\n"
    "                       but no later than halfway through the bins)\n"
    "  --bins N             bins of the lifetime histogram, 1 to 100000 (default 40)\n"
    "\n"
    "Corrections of real board logs, each off by default; the report names those applied:\n"
    "  --gate NS            Gate window (ns) when the log sets none, 1 to 32767 (default:\n"
    "                       none, and the continuation lines of such a log are dropped)\n"
    "  --accept-unlocked-gps  count data lines with GPS status \"V\" as good; their events\n"
    "                       are timed by the board's counter (run times from the first\n"
    "                       event when the run begins without a fix)\n"
    "  --fix-time           set event times right by the 1PPS count where the time string\n"
    "                       lagged it, a 1PPS update was missed or the date rolled over\n"
    "                       before the time\n"
    "  --clock-hz HZ        the board's clock for times, widths and lifetimes, 1000000 to\n"
    "                       1000000000 Hz, or \"auto\": the log's \"CPLD freq:\" reply, else\n"
    "                       the clock its 1PPS counts measure (default: 25000000)\n"
    "  --old-board          a log of the older board series: timing status 2 means more\n"
    "                       of the event follows, \">\" prompts before data lines are\n"
    "                       dropped, register writes set the gate; the clock is auto\n"
    "                       unless --clock-hz is given\n"
    "\n"
    "Many runs (several inputs, a FOLDER, or any of these): each log is one pass, exactly\n"
    "as alone, on a pool of workers; a folder gives its regular files sorted by name, not\n"
    "those of its subfolders. The report is a table of the runs and one lifetime fit over\n"
    "them all (--json: {\"runs\": [...], \"combined\": {...}}); --plots DIR draws the\n"
    "combined plots and writes the table of the runs, runs.csv; --flux-interval,\n"
    "--spacing and --offsets apply to every run. Not with --events, --lifetimes, --csv\n"
    "or --save-offsets:\n"
    "  --runs-from FILE     also read the logs named in FILE, one per line; \"-\" reads\n"
    "                       the names from standard input: find ... | velk-batch --runs-from -\n"
    "  --jobs N             run N logs at once, 1 to 256 (default: one per core)\n"
    "  --each-events        write each run's events file, RUN.events.txt for RUN.txt\n"
    "  --each-lifetimes     write each run's lifetimes file, RUN.lifetimes.txt\n"
    "  --each-dir DIR       put those files in DIR (default: beside each log); names\n"
    "                       that clash with a log or with each other are refused first\n"
    "A log that cannot be read is named and the others are combined (exit status 1);\n"
    "Ctrl-C stops every worker and names the complete and the unfinished logs (130).\n"
    "\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n"
    "\n"
    "Options take their value as the next argument or after '=' (--min=300), and each is\n"
    "given at most once; '--' ends the options (velk-batch -- -odd-name.txt).\n"
    "A FIFO or standard input that gives nothing for 10 s is said to be waited for.\n"
    "An output FIFO, terminal or device is opened once, by the run.\n"
    "On a terminal a progress bar is drawn on standard error. Ctrl-C or SIGTERM stops\n"
    "after the current line; the output files are closed and said to be incomplete.\n"
    "\n"
    "Exit status:\n"
    "  0    the log was read to its end (a log without any data line is said so on\n"
    "       standard error)\n"
    "  1    a file could not be read or written: the input, an output file, the --plots\n"
    "       folder, the --offsets file or the standard output; an output or a --plots folder that "
    "cannot be\n"
    "       written is found before the run, and no file is then changed\n"
    "  2    usage error: an unknown, repeated or empty option, a bad number, --min above\n"
    "       --max, an output that is the input, another output or the file the standard\n"
    "       output goes to, an --offsets file that is not one\n"
    "  130  stopped by Ctrl-C or SIGTERM, also while an output FIFO waits for a reader;\n"
    "       the output files are incomplete\n";

// One value per option; Parser::apply switches on it.
enum class Option {
    Events,
    Csv,
    Lifetimes,
    Min,
    Max,
    Plots,
    Json,
    FluxInterval,
    Fit,
    FitFrom,
    Bins,
    Gate,
    AcceptUnlockedGps,
    FixTime,
    ClockHz,
    OldBoard,
    Spacing,
    Offsets,
    SaveOffsets,
    RunsFrom,
    Jobs,
    EachEvents,
    EachLifetimes,
    EachDir,
    Help,
    Version
};

// Long names without their dashes, with 'h' the only short name. A Value option takes the next
// argument or the text after '=', a Flag option takes none.
constexpr OptionEntry<Option> kOptions[] = {
    {"events", 0, OptionForm::Value, Option::Events},
    {"csv", 0, OptionForm::Value, Option::Csv},
    {"lifetimes", 0, OptionForm::Value, Option::Lifetimes},
    {"min", 0, OptionForm::Value, Option::Min},
    {"max", 0, OptionForm::Value, Option::Max},
    {"plots", 0, OptionForm::Value, Option::Plots},
    {"json", 0, OptionForm::Flag, Option::Json},
    {"flux-interval", 0, OptionForm::Value, Option::FluxInterval},
    {"fit", 0, OptionForm::Flag, Option::Fit},
    {"fit-from", 0, OptionForm::Value, Option::FitFrom},
    {"bins", 0, OptionForm::Value, Option::Bins},
    {"gate", 0, OptionForm::Value, Option::Gate},
    {"accept-unlocked-gps", 0, OptionForm::Flag, Option::AcceptUnlockedGps},
    {"fix-time", 0, OptionForm::Flag, Option::FixTime},
    {"clock-hz", 0, OptionForm::Value, Option::ClockHz},
    {"old-board", 0, OptionForm::Flag, Option::OldBoard},
    {"spacing", 0, OptionForm::Value, Option::Spacing},
    {"offsets", 0, OptionForm::Value, Option::Offsets},
    {"save-offsets", 0, OptionForm::Value, Option::SaveOffsets},
    {"runs-from", 0, OptionForm::Value, Option::RunsFrom},
    {"jobs", 0, OptionForm::Value, Option::Jobs},
    {"each-events", 0, OptionForm::Flag, Option::EachEvents},
    {"each-lifetimes", 0, OptionForm::Flag, Option::EachLifetimes},
    {"each-dir", 0, OptionForm::Value, Option::EachDir},
    {"help", 'h', OptionForm::Flag, Option::Help},
    {"version", 0, OptionForm::Flag, Option::Version},
};

// The input name that stands for standard input, both as a log and as the value of --runs-from.
constexpr const char* kStandardInput = "-";

// Everything read from the arguments. inputGiven tells the first positional argument from later
// ones, which go to moreInputs; options not given keep the defaults of their structs.
struct CommandLine {
    std::string input;
    bool inputGiven = false;
    BatchOptions options;
    bool json = false;
    bool help = false;
    bool version = false;
    bool fit = false;
    FitOptions fitOptions;
    std::string plotsDir;
    FluxOptions flux;
    bool fluxGiven = false;
    TofOptions tof;
    std::string offsetsPath;
    std::string saveOffsetsPath;
    // Many runs: the inputs after the first, and the options of the pool.
    std::vector<std::string> moreInputs;
    std::string runsFrom;
    RunPoolOptions pool;
    bool jobsGiven = false;

    // Asked for many runs by the command line itself (a lone folder asks too).
    bool manyRunsAsked() const {
        // A second input or any pool option means many runs; --json, --plots or --fit alone do
        // not.
        return !moreInputs.empty() || !runsFrom.empty() || jobsGiven || pool.writeEvents ||
               pool.writeLifetimes || !pool.outputDir.empty();
    }

    // Any of the time-of-flight options: the report then shows the study.
    bool tofAsked() const {
        // --offsets or --save-offsets alone also asks for the time-of-flight study, even without
        // --spacing.
        return tof.spacingCm > 0 || !offsetsPath.empty() || !saveOffsetsPath.empty();
    }
    // Passed to session.begin as whether analyses are wanted. WriteResults and WritePlots
    // dereference the summaries only under options counted here.
    bool analyses() const { return fit || json || !plotsDir.empty() || tofAsked() || fluxGiven; }
    bool fromStandardInput() const { return input == kStandardInput; }
};

// Why the options cannot go with many runs; empty when they can.
std::string ManyRunsRefusal(const CommandLine& cmd) {
    // The checks run in order, and only the first refusal is returned.
    if (cmd.options.writeEvents || cmd.options.writeLifetimes)
        return "--events and --lifetimes name one file; with several runs use --each-events "
               "and --each-lifetimes";
    if (cmd.options.writeCsv || !cmd.saveOffsetsPath.empty())
        return "--csv and --save-offsets take one run";
    // With many runs a standard-input '-' is refused as a log.
    if (cmd.fromStandardInput() || (cmd.inputGiven && cmd.runsFrom == kStandardInput))
        return "with several runs the logs are files; \"-\" names standard input only with "
               "--runs-from";
    // --each-dir only places the per-run files, so it is refused when none of them is asked for.
    if (!cmd.pool.outputDir.empty() && !cmd.pool.writeEvents && !cmd.pool.writeLifetimes)
        return "--each-dir needs --each-events or --each-lifetimes";
    return {};
}

// GNU-style arguments: --name VALUE or --name=VALUE, "--" ends the options, "-" is
// the standard input.
class Parser {
  public:
    // Holds references: args and cmd must outlive the parser.
    Parser(const std::vector<std::string>& args, CommandLine& cmd) : args_(args), cmd_(cmd) {}

    // A callback that refuses stores its reason through fail(). complete() runs only after a full
    // scan, because checks that span options need every option to have been seen.
    bool parse(std::string& problem) {
        const bool scanned = ScanOptions(
            args_, kOptions, [this](const std::string& a) { return positional(a); },
            [this](Option option, const std::string& shown, const std::string& value) {
                return apply(option, shown, value);
            },
            problem_);
        if (scanned && complete())
            return true;
        problem = problem_;
        return false;
    }

  private:
    // Returns false, so that a refusal is written as one statement: return fail(...).
    bool fail(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }

    // The first positional argument is the input; each later one is another run, so two names make
    // many runs.
    bool positional(const std::string& a) {
        if (a.empty())
            return fail("the input file name is empty");
        if (cmd_.inputGiven) {
            cmd_.moreInputs.push_back(a);
            return true;
        }
        cmd_.input = a;
        cmd_.inputGiven = true;
        return true;
    }

    // The values are checked as every front end checks them.
    bool accepted(const std::optional<OptionRefusal>& refusal) {
        // A refusal from a shared reader becomes the problem through its clause; no refusal means
        // the value was stored.
        return refusal ? fail(refusal->clause) : true;
    }

    bool apply(Option option, const std::string& shown, const std::string& value) {
        BatchOptions& o = cmd_.options;
        switch (option) {
            case Option::Events:
            case Option::Lifetimes: {
                // An empty value, as in --events=, is refused here rather than opening a file
                // without a name.
                if (value.empty())
                    return fail(shown + " needs a file name, not an empty one");
                const bool events = option == Option::Events;
                (events ? o.eventsPath : o.lifetimesPath) = value;
                (events ? o.writeEvents : o.writeLifetimes) = true;
                return true;
            }
            case Option::Csv:
                if (value.empty())
                    return fail(shown + " needs a file name, not an empty one");
                o.csvPath = value;
                o.writeCsv = true;
                return true;
            case Option::Min:
                return accepted(ReadLifetimeLimit(BatchOption::MinLifetime, value,
                                                  BatchOptionWords(), o.minLifetime));
            case Option::Max:
                return accepted(ReadLifetimeLimit(BatchOption::MaxLifetime, value,
                                                  BatchOptionWords(), o.maxLifetime));
            case Option::Plots:
                if (value.empty())
                    return fail(shown + " needs a folder name, not an empty one");
                cmd_.plotsDir = value;
                return true;
            case Option::Json:
                cmd_.json = true;
                return true;
            case Option::FluxInterval:
                // The reader returns a message only on refusal. fluxGiven is set only after
                // success, and it alone adds the flux study to the text report.
                if (const auto refused = ReadFluxInterval(shown, value, cmd_.flux.intervalSeconds))
                    return fail(*refused);
                cmd_.fluxGiven = true;
                return true;
            case Option::Fit:
                cmd_.fit = true;
                return true;
            case Option::FitFrom:
                return accepted(ReadFitFrom(value, BatchOptionWords(), cmd_.fitOptions.fitFrom));
            case Option::Bins:
                return accepted(ReadBins(value, BatchOptionWords(), cmd_.fitOptions.bins));
            case Option::Gate:
                return accepted(
                    ReadDefaultGate(value, BatchOptionWords(), o.corrections.DefaultGateNs));
            case Option::AcceptUnlockedGps:
                o.corrections.AcceptUnlockedGps = true;
                return true;
            case Option::FixTime:
                o.corrections.FixTime = true;
                return true;
            case Option::ClockHz:
                return accepted(ReadClockHz(value, BatchOptionWords(), o.corrections.ClockHz));
            case Option::OldBoard:
                o.corrections.OldBoard = true;
                return true;
            case Option::Spacing:
                // spacingCm is stored by the reader; tofAsked() then shows the study when the
                // value is above 0.
                if (const auto refused = ReadSpacing(shown, value, cmd_.tof.spacingCm))
                    return fail(*refused);
                return true;
            case Option::Offsets:
            case Option::SaveOffsets:
                if (value.empty())
                    return fail(shown + " needs a file name, not an empty one");
                (option == Option::Offsets ? cmd_.offsetsPath : cmd_.saveOffsetsPath) = value;
                return true;
            case Option::RunsFrom:
            case Option::EachDir:
                if (value.empty())
                    return fail(shown + " needs a name, not an empty one");
                (option == Option::RunsFrom ? cmd_.runsFrom : cmd_.pool.outputDir) = value;
                return true;
            case Option::Jobs:
                return readJobs(shown, value);
            case Option::EachEvents:
                cmd_.pool.writeEvents = true;
                return true;
            case Option::EachLifetimes:
                cmd_.pool.writeLifetimes = true;
                return true;
            case Option::Help:
                cmd_.help = true;
                return true;
            case Option::Version:
                cmd_.version = true;
                return true;
        }
        // Reached only for an Option value that the switch does not handle.
        return fail("unknown option " + shown);
    }

    bool readJobs(const std::string& shown, const std::string& value) {
        constexpr unsigned kMostJobs = 256;
        // Digits only keeps out the signs and spaces that stoul would accept, and at most 3 digits
        // keeps stoul from overflowing: "007" passes as 7, while "257" and "-1" are refused.
        if (value.empty() || value.size() > 3 ||
            value.find_first_not_of("0123456789") != std::string::npos || std::stoul(value) < 1 ||
            std::stoul(value) > kMostJobs)
            return fail(shown + " takes a number of workers from 1 to 256, not \"" + value + "\"");
        cmd_.pool.jobs = static_cast<unsigned>(std::stoul(value));
        cmd_.jobsGiven = true;
        return true;
    }

    bool complete() {
        // Help and version need no input, so every other check is skipped.
        if (cmd_.help || cmd_.version)
            return true;
        // --runs-from alone is enough input, because its file names the logs.
        if (!cmd_.inputGiven && cmd_.runsFrom.empty())
            return fail("no input file given");
        // The many-runs refusals are checked here so that they are usage errors found while
        // parsing; RunManyRuns checks again for a lone folder, which is known only once the file
        // system has been asked.
        if (cmd_.manyRunsAsked()) {
            const std::string refused = ManyRunsRefusal(cmd_);
            if (!refused.empty())
                return fail(refused);
        }
        // The last check, CheckBatchOptions, covers the option values taken together.
        return accepted(CheckBatchOptions(cmd_.options, BatchOptionWords()));
    }

    const std::vector<std::string>& args_;
    CommandLine& cmd_;
    std::string problem_;
};

// Draws one line of progress, which each later call overwrites.
void DrawProgress(std::ostream& err, const BatchProgress& p) {
    char line[128];
    // A length of 0 means a pipe, whose size is not known in advance, so only the line count can
    // be shown.
    if (p.length == 0) {
        // A pipe: its length is not known beforehand.
        std::snprintf(line, sizeof line, "\r%lld lines", static_cast<long long>(p.recordsRead));
        err << line << std::flush;
        return;
    }
    // Clamped at 1, so bytes read past the length known at the start still draw a full bar.
    const double fraction =
        std::min(1.0, static_cast<double>(p.bytesRead) / static_cast<double>(p.length));
    const int width = 40;
    // For 1500 of 6000 bytes the fraction is 0.25: 10 of the 40 cells are filled and 25% is shown.
    const int filled = static_cast<int>(fraction * width);
    // The leading CR returns the cursor to the start of the line; RunPass writes the final
    // newline. The 40-cell bar and the counts fit within the 128-byte buffer.
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %lld lines", std::string(filled, '#').c_str(),
                  std::string(width - filled, '.').c_str(), static_cast<int>(fraction * 100.0),
                  static_cast<long long>(p.recordsRead));
    err << line << std::flush;
}

// The input plus the outputs actually asked for; an output that was not asked for is left empty.
RunFiles RunFilesOf(const CommandLine& cmd, const std::string& inputFile) {
    const BatchOptions& o = cmd.options;
    return {inputFile, o.writeEvents ? o.eventsPath : std::string(),
            o.writeLifetimes ? o.lifetimesPath : std::string(),
            o.writeCsv ? o.csvPath : std::string()};
}

std::string StandardOutputError(const char* what, int reason) {
    // A reason of 0 leaves out the system's text, giving for example "Cannot close the standard
    // output."
    return std::string("Cannot ") + what + " the standard output" +
           (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) + ".";
}

void WriteResults(const CommandLine& cmd, const RunResult& result, const LifetimeFitResult& fit,
                  const TofStudy& tof, std::ostream& out) {
    const RunSummaries* summaries = result.summaries.get();
    // With --json one object replaces the whole text report, including the fit, time-of-flight and
    // flux parts.
    if (cmd.json) {
        out << RunJson(result, {fit, cmd.fitOptions, tof, cmd.flux});
        return;
    }
    out << StatisticsReport(result.figures) << "\n"
        << QualityReportText(result.findings, result.corrections, BatchRemedyWords());
    // summaries is dereferenced only under --fit or --flux-interval, and both are counted by
    // analyses(), so the session was asked to keep the summaries.
    if (cmd.fit)
        out << "\nLifetime fit (first candidate of each event, " << summaries->minLifetime()
            << " to " << summaries->maxLifetime() << " ns): " << DescribeFit(fit) << "\n";
    if (cmd.tofAsked())
        out << "\n" << TofReportText(tof);
    if (cmd.fluxGiven)
        out << "\n" << FluxReportText(StudyFlux(*summaries, cmd.flux));
}

// The report is handed to the system at once, so that a full disk or a closed pipe
// is found while its cause is known. False, with `problem`, when it is lost.
bool PrintResults(const CommandLine& cmd, const RunResult& result, const LifetimeFitResult& fit,
                  const TofStudy& tof, std::ostream& out, std::string& problem) {
    // errno is cleared first, so a failure is reported with the reason the write left, or with
    // none.
    errno = 0;
    WriteResults(cmd, result, fit, tof, out);
    // A stream that has already failed is not flushed; its failed state carries the report's loss.
    if (out)
        out.flush();
    if (out)
        return true;
    problem = StandardOutputError("write the report to", errno);
    return false;
}

// What a stream input is called while it is waited for.
std::string WaitedInput(const CommandLine& cmd) {
    if (cmd.fromStandardInput())
        return "the standard input";
    std::error_code ec;
    const std::string quoted = "\"" + cmd.input + "\"";
    // The error_code keeps is_fifo from throwing; a path that cannot be checked is shown as a
    // plain quoted name.
    return fs::is_fifo(fs::u8path(cmd.input), ec) ? "FIFO " + quoted : quoted;
}

// A stream input is watched while it is waited for: a stop request ends the wait,
// and an input that has given nothing for `notice` is said to be waited for, once.
StreamWait WatchedWait(const CommandLine& cmd, std::ostream& err,
                       std::chrono::milliseconds notice) {
    StreamWait wait;
    // The wait is checked every 200 ms, or more often when the notice is shorter: a 50 ms notice
    // is checked every 50 ms.
    wait.period = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(200), notice);
    // Shared, so that every copy of the stored callback sees that the notice has already been
    // given.
    auto noticed = std::make_shared<bool>(false);
    const std::string what = WaitedInput(cmd);
    // err is captured by reference, so the stream must outlive every wait on the input.
    wait.keepWaiting = [&err, notice, noticed, what](std::chrono::milliseconds waited,
                                                     bool anyByteYet) {
        if (StopRequested())
            return false;
        // Given once, and only while no byte has come yet, so a stream that pauses in the middle
        // of a run is not reported as waited for.
        if (!anyByteYet && !*noticed && waited >= notice) {
            *noticed = true;
            err << "velk-batch: waiting for data on " << what << "… (Ctrl-C stops)\n" << std::flush;
        }
        return true;
    };
    return wait;
}

// Message naming an output that is the file the report goes to; empty when none is.
std::string StandardOutputConflict(const BatchOptions& o) {
    // Checked in the order events, lifetimes, CSV; only the first clash is named.
    if (o.writeEvents && IsStandardOutputFile(o.eventsPath))
        return "The events file \"" + o.eventsPath +
               "\" is the standard output; choose another name.";
    if (o.writeLifetimes && IsStandardOutputFile(o.lifetimesPath))
        return "The lifetimes file \"" + o.lifetimesPath +
               "\" is the standard output; choose another name.";
    if (o.writeCsv && IsStandardOutputFile(o.csvPath))
        return "The events CSV \"" + o.csvPath + "\" is the standard output; choose another name.";
    return {};
}

// Message naming the file of the run that the saved offsets would replace; empty
// when they replace none.
std::string SaveOffsetsConflict(const CommandLine& cmd, const std::string& inputFile) {
    const std::string& path = cmd.saveOffsetsPath;
    if (path.empty())
        return {};
    // Compares the offsets path with the input and each output asked for; the input is named apart
    // from the other outputs.
    const RunFileRole role = RunFileOf(path, RunFilesOf(cmd, inputFile));
    if (role == RunFileRole::Input)
        return "The offsets file \"" + path + "\" is the input file; choose another name.";
    if (role != RunFileRole::None)
        return "The offsets file \"" + path + "\" is another output; choose another name.";
    if (IsStandardOutputFile(path))
        return "The offsets file \"" + path + "\" is the standard output; choose another name.";
    // The plot files are checked only when --plots is given, because otherwise none will be
    // written.
    if (!cmd.plotsDir.empty()) {
        for (const std::string& file : PlotsFolder(cmd.plotsDir).files()) {
            if (SameFile(path, file))
                return "The offsets file \"" + path + "\" is a plot file; choose another name.";
        }
    }
    return {};
}

// The --offsets file read and the --save-offsets file checked, before the run: a
// problem is said on `err`, and the exit status returned; kExitOk when there is none.
int PrepareTimeOfFlight(CommandLine& cmd, const std::string& inputFile, std::ostream& err) {
    std::string problem;
    bool unreadable = false;
    // unreadable tells a file that cannot be read (kExitFile) from one that was read but holds no
    // offsets (kExitUsage). The offsets go into cmd.tof, which the study uses later.
    if (!cmd.offsetsPath.empty() &&
        !LoadOffsetsFile(cmd.offsetsPath, cmd.tof, problem, unreadable)) {
        err << "velk-batch: " << problem << " The run was not started.\n";
        return unreadable ? kExitFile : kExitUsage;
    }
    const std::string conflict = SaveOffsetsConflict(cmd, inputFile);
    if (!conflict.empty()) {
        err << "velk-batch: " << conflict << " The run was not started.\n";
        return kExitUsage;
    }
    // Checked before the run, so that offsets which could not be saved at the end stop the run
    // before its pass.
    if (!cmd.saveOffsetsPath.empty() && !OutputFile::CanOpen(cmd.saveOffsetsPath, problem)) {
        err << "velk-batch: " << problem << " The run was not started.\n";
        return kExitFile;
    }
    return kExitOk;
}

bool OpenInput(const CommandLine& cmd, BatchSession& session) {
    return cmd.fromStandardInput() ? session.openStandardInput(kStandardInput)
                                   : session.openInput(cmd.input);
}

// Runs the pass in slices, looking between them for a stop request: a stop ends the
// run after the line being stepped, with the files closed and marked incomplete.
BatchStatus RunPass(BatchSession& session, std::ostream& err, bool showProgress) {
    // The 100 ms slice limits how long a stop request waits to be seen and sets how often the bar
    // is redrawn.
    constexpr auto kSlice = std::chrono::milliseconds(100);
    BatchStatus status = BatchStatus::Running;
    while (status == BatchStatus::Running) {
        if (StopRequested()) {
            // Ends the run after the line being stepped, leaving its files closed and marked
            // incomplete.
            session.interrupt();
            break;
        }
        status = session.runSlice(kSlice);
        if (showProgress)
            DrawProgress(err, session.progress());
    }
    if (showProgress)
        err << "\n";
    // Returns session.status() rather than the loop's value, which is still Running after a break.
    return session.status();
}

// The plots with the flux and time-of-flight studies made with the command's options.
bool WritePlots(const PlotsFolder& plots, const CommandLine& cmd, const RunSummaries& summaries,
                const LifetimeFitResult& fit, std::string& problem) {
    // The studies are made again from the summaries with the command's options; the time-of-flight
    // one includes the offsets loaded into cmd.tof.
    const FluxStudy flux = StudyFlux(summaries, cmd.flux);
    const TofStudy tof = StudyTimeOfFlight(summaries, cmd.tof);
    return plots.write(summaries, fit, {&flux, &tof}, problem);
}

int RunManyRuns(const CommandLine& cmd, std::ostream& out, std::ostream& err, bool showProgress) {
    // Checked again because a lone folder reaches here without the parser's many-runs check.
    const std::string refused = ManyRunsRefusal(cmd);
    if (!refused.empty()) {
        err << "velk-batch: " << refused << " (see --help)\n";
        return kExitUsage;
    }
    RunsRequest request;
    // The first input only when one was given; --runs-from alone leaves the list to its file.
    if (cmd.inputGiven)
        request.inputs.push_back(cmd.input);
    request.inputs.insert(request.inputs.end(), cmd.moreInputs.begin(), cmd.moreInputs.end());
    request.runsFrom = cmd.runsFrom;
    request.pool = cmd.pool;
    // Every run starts from the single-run options.
    request.pool.base = cmd.options;
    request.fitOptions = cmd.fitOptions;
    request.json = cmd.json;
    request.plotsDir = cmd.plotsDir;
    request.studies = {cmd.flux, cmd.tof};
    request.fluxReport = cmd.fluxGiven;
    request.tofReport = cmd.tofAsked();
    if (!cmd.offsetsPath.empty()) {
        std::string problem;
        bool unreadable = false;
        // The offsets are loaded once into the shared studies, before any run starts, with the
        // same exit statuses as for a single run.
        if (!LoadOffsetsFile(cmd.offsetsPath, request.studies.tof, problem, unreadable)) {
            err << "velk-batch: " << problem << " No run was started.\n";
            return unreadable ? kExitFile : kExitUsage;
        }
    }
    return RunRunsCommand(request, out, err, showProgress);
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool showProgress, std::chrono::milliseconds waitNotice) {
    CommandLine cmd;
    std::string problem;
    Parser parser(args, cmd);
    // A parse problem is always a usage error, shown with a pointer to --help.
    if (!parser.parse(problem)) {
        err << "velk-batch: " << problem << " (see --help)\n";
        return kExitUsage;
    }
    // Help is checked first, so it wins when --version is given too.
    if (cmd.help) {
        out << kUsage;
        return kExitOk;
    }
    if (cmd.version) {
        out << VersionText("velk-batch");
        return kExitOk;
    }

    std::error_code folderCheck;
    // An existing folder given alone means many runs even without a pool option; with the
    // error_code, a missing path counts as no folder.
    const bool loneFolder = cmd.inputGiven && !cmd.fromStandardInput() &&
                            fs::is_directory(fs::u8path(cmd.input), folderCheck);
    if (cmd.manyRunsAsked() || loneFolder)
        return RunManyRuns(cmd, out, err, showProgress);

    // Before the input is opened: a Ctrl-C while a FIFO is waited for is a stop.
    InstallStopHandlers();
    BatchSession session;
    if (!OpenInput(cmd, session)) {
        err << "velk-batch: " << session.message() << "\n";
        return kExitFile;
    }
    // Reads that stall are watched: a stop request ends them, and an input silent for waitNotice
    // is named once.
    session.ownInput()->setStreamWait(WatchedWait(cmd, err, waitNotice));
    const std::string outputConflict = StandardOutputConflict(cmd.options);
    if (!outputConflict.empty()) {
        err << "velk-batch: " << outputConflict << " The run was not started.\n";
        return kExitUsage;
    }
    // PrepareTimeOfFlight has already said any problem on err; only its status is passed on.
    if (const int status = PrepareTimeOfFlight(cmd, session.inputFile(), err); status != kExitOk)
        return status;
    PlotsFolder plots(cmd.plotsDir);
    if (!cmd.plotsDir.empty()) {
        // A plot file that would be the input or an output is a usage error; a folder that cannot
        // be made or written is a file error. Both are found before the run.
        const std::string conflict = plots.conflict(RunFilesOf(cmd, session.inputFile()));
        if (!conflict.empty()) {
            err << "velk-batch: " << conflict << "\n";
            return kExitUsage;
        }
        if (!plots.check(problem)) {
            err << "velk-batch: " << problem << " The run was not started.\n";
            return kExitFile;
        }
    }
    // A stop while an output FIFO waits for its reader ends the wait.
    session.setReaderWait([] { return !StopRequested(); });
    // A failed begin is a stop when a stop was requested, a usage error when the session refused
    // the choices, and otherwise a file error.
    if (!session.begin(cmd.options, cmd.analyses())) {
        err << "velk-batch: " << session.message() << "\n";
        if (StopRequested())
            return kExitStopped;
        return session.refusedChoices() ? kExitUsage : kExitFile;
    }
    // Any end other than Finished, whether a stop or a failed read, is reported with the session's
    // message.
    if (RunPass(session, err, showProgress) != BatchStatus::Finished) {
        err << "velk-batch: " << session.message() << "\n";
        return StopRequested() ? kExitStopped : kExitFile;
    }
    const std::shared_ptr<const RunResult> result = session.result();
    // summaries is null when the session kept none; fit and tof then keep their default values.
    const std::shared_ptr<const RunSummaries>& summaries = result->summaries;
    LifetimeFitResult fit;
    if (summaries)
        fit = FitRunLifetimes(*summaries, cmd.fitOptions);
    TofStudy tof;
    if (summaries)
        tof = StudyTimeOfFlight(*summaries, cmd.tof);
    // The report is printed before the plots and offsets are written. A lost report still lets
    // them be written, and the command then ends with kExitFile.
    const bool printed = PrintResults(cmd, *result, fit, tof, out, problem);
    if (!printed)
        err << "velk-batch: " << problem << "\n";
    // A log without data lines still exits with kExitOk; only a note goes to err, which names
    // UTF-16 text when the quality check found it.
    if (result->counters().DataLines == 0)
        err << (result->totals.Quality.Utf16
                    ? "velk-batch: no data lines: the file is UTF-16 text; save it as plain text\n"
                    : "velk-batch: no data lines: is this a board log?\n");
    // *summaries is safe to take here because --plots is counted by analyses().
    if (!cmd.plotsDir.empty() && !WritePlots(plots, cmd, *summaries, fit, problem)) {
        err << "velk-batch: " << problem << "\n";
        return kExitFile;
    }
    if (!cmd.saveOffsetsPath.empty() && !SaveOffsetsFile(cmd.saveOffsetsPath, tof, problem)) {
        err << "velk-batch: " << problem << "\n";
        return kExitFile;
    }
    // A report that could not be printed makes the command fail even when every file was written.
    return printed ? kExitOk : kExitFile;
}

// Runs last with the command's status: it flushes the standard output and then closes stdout, so
// an error shown only by the flush or the close still changes the status.
int FinishStandardOutput(int status, std::ostream& out, std::ostream& err) {
    // A stream that failed before kept the write's errno: nothing has run since.
    if (out) {
        // errno is cleared so that a failed flush is reported with its own reason.
        errno = 0;
        out.flush();
    }
    // A report already said lost left a failed status; it is not said twice.
    if (!out && status == kExitOk) {
        err << "velk-batch: " << StandardOutputError("write to", errno) << "\n" << std::flush;
        return kExitFile;
    }
    errno = 0;
    // fclose can report an error that the buffered writes held back. A failed close turns kExitOk
    // into kExitFile but keeps an earlier failing status.
    if (std::fclose(stdout) != 0) {
        err << "velk-batch: " << StandardOutputError("close", errno) << "\n" << std::flush;
        return status == kExitOk ? kExitFile : status;
    }
    return status;
}

}  // namespace velk
