/*
 * Turns the velk-capture command line into one action: a Parser feeds the arguments through
 * ScanOptions into a CommandLine, and CheckComplete then requires a port and a log file unless
 * help, version or list was asked for. RunCaptureCommand prints the usage or the version, lists
 * the ports, or calls Record. Record starts a CaptureSession and runs a local event loop until the
 * session reaches Stopped or Failed. Within that loop, a polled stop request or a deadline timer
 * stops the session. While it runs, a StatusBoard redraws one line on standard error each second
 * and prints session messages above it, and at the end the totals go to standard output.
 */
#include "CaptureCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "CaptureSession.h"
#include "PortList.h"
#include "cmdline/ExitStatus.h"
#include "cmdline/OptionScanner.h"
#include "cmdline/StopRequest.h"
#include "cmdline/Terminal.h"
#include "cmdline/VersionText.h"

namespace velk {

namespace {

// Written to standard output for --help. The spellings and choices it lists must match kOptions
// and the Named tables below, because those tables alone decide what is accepted.
const char* const kUsage =
    "Usage: velk-capture PORT -o FILE [--baud N] [--send CMD]... [--append] [--seconds S]\n"
    "                    [--split-daily] [--data-bits N] [--parity P] [--stop-bits N]\n"
    "                    [--flow F]\n"
    "       velk-capture --list\n"
    "\n"
    "Records the detector board's serial output into a log file, byte for byte as it\n"
    "arrives, until Ctrl-C (SIGINT or SIGTERM) or for S seconds, then prints the totals.\n"
    "On a terminal, a one-line live status is kept on standard error. When the port\n"
    "goes away, the log is kept and the port is opened again when it comes back.\n"
    "\n"
    "  PORT                the serial port: a name from --list (ttyUSB0, COM3) or a path\n"
    "  -o, --output FILE   the log file; an existing file is never replaced\n"
    "  --append            add to FILE when it exists, instead of refusing it\n"
    "  --baud N            baud rate (default 115200)\n"
    "  --data-bits N       5, 6, 7 or 8 (default 8)\n"
    "  --parity P          none, even, odd, space or mark (default none)\n"
    "  --stop-bits N       1, 1.5 or 2 (default 1)\n"
    "  --flow F            flow control: none, hardware or software (default none)\n"
    "  --send CMD          send CMD and a carriage return to the board once the port is\n"
    "                      open; may be given more than once (for example --send V1)\n"
    "  --seconds S         stop after S seconds (default: run until Ctrl-C)\n"
    "  --split-daily       at each UTC midnight, go on in a new file run-YYYYMMDD.txt\n"
    "                      in FILE's folder\n"
    "  --list              list the serial ports with their descriptions\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "\n"
    "Options take their value as the next argument or after '=' (--baud=9600); each\n"
    "option but --send is given at most once; '--' ends the options.\n"
    "\n"
    "Exit status: 0 success, 1 a file or port error, 2 a usage error.\n";

// Each tag is paired with its spelling in kOptions, and apply() switches on it.
enum class Option {
    Output,
    Append,
    Baud,
    DataBits,
    Parity,
    StopBits,
    Flow,
    Send,
    Seconds,
    SplitDaily,
    List,
    Help,
    Version
};

// Each entry holds the long name, the short letter (0 for none), the form and the tag that apply()
// receives. Only --send is RepeatableValue, the one option the usage text allows more than once.
constexpr OptionEntry<Option> kOptions[] = {
    {"output", 'o', OptionForm::Value, Option::Output},
    {"append", 0, OptionForm::Flag, Option::Append},
    {"baud", 0, OptionForm::Value, Option::Baud},
    {"data-bits", 0, OptionForm::Value, Option::DataBits},
    {"parity", 0, OptionForm::Value, Option::Parity},
    {"stop-bits", 0, OptionForm::Value, Option::StopBits},
    {"flow", 0, OptionForm::Value, Option::Flow},
    {"send", 0, OptionForm::RepeatableValue, Option::Send},
    {"seconds", 0, OptionForm::Value, Option::Seconds},
    {"split-daily", 0, OptionForm::Flag, Option::SplitDaily},
    {"list", 0, OptionForm::Flag, Option::List},
    {"help", 'h', OptionForm::Flag, Option::Help},
    {"version", 0, OptionForm::Flag, Option::Version},
};

// Holds everything the parse produced. capture is what CaptureSession::start receives, portGiven
// refuses a second positional argument, and seconds stays empty unless --seconds gave a limit.
struct CommandLine {
    CaptureOptions capture;
    bool portGiven = false;
    std::optional<double> seconds;
    bool list = false;
    bool help = false;
    bool version = false;
};

// Pairs a spelling with its QSerialPort value. Lookup searches a table in order, and choose()
// lists the names in that same order in its error text.
template <typename T>
struct Named {
    const char* name;
    T value;
};

constexpr Named<QSerialPort::Parity> kParities[] = {
    {"none", QSerialPort::NoParity},   {"even", QSerialPort::EvenParity},
    {"odd", QSerialPort::OddParity},   {"space", QSerialPort::SpaceParity},
    {"mark", QSerialPort::MarkParity},
};
// Stop bits are matched as text, so "2.0" is refused rather than read as the number 2.
constexpr Named<QSerialPort::StopBits> kStopBits[] = {
    {"1", QSerialPort::OneStop}, {"1.5", QSerialPort::OneAndHalfStop}, {"2", QSerialPort::TwoStop}};
constexpr Named<QSerialPort::FlowControl> kFlows[] = {{"none", QSerialPort::NoFlowControl},
                                                      {"hardware", QSerialPort::HardwareControl},
                                                      {"software", QSerialPort::SoftwareControl}};
constexpr Named<QSerialPort::DataBits> kDataBits[] = {{"5", QSerialPort::Data5},
                                                      {"6", QSerialPort::Data6},
                                                      {"7", QSerialPort::Data7},
                                                      {"8", QSerialPort::Data8}};

// The match is exact and case-sensitive, so "None" or "HARDWARE" yields nullopt.
template <typename T, std::size_t N>
std::optional<T> Lookup(const Named<T> (&table)[N], const std::string& text) {
    for (const Named<T>& entry : table) {
        if (text == entry.name)
            return entry.value;
    }
    return std::nullopt;
}

// from_chars must consume the whole text, so "9600baud", " 9600" and "+9600" all fail. An empty
// string or a number beyond int32 range gives an error code, and 0 or a negative number is refused
// as well.
std::optional<std::int32_t> PositiveWhole(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0)
        return std::nullopt;
    return value;
}

// Decimals and exponents such as "0.5" or "1e3" are accepted. !(value > 0) also rejects NaN, and
// "inf" exceeds the cap.
std::optional<double> PositiveSeconds(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Beyond a year a limit means nothing, and it keeps the milliseconds in range.
    if (ec != std::errc() || ptr != end || !(value > 0) || value > 366.0 * 24 * 3600)
        return std::nullopt;
    return value;
}

// Only a forward slash marks a path. For example, "dev/ttyUSB0" given from /home/u becomes
// "/home/u/dev/ttyUSB0".
QString PortArgument(const std::string& text) {
    const QString port = QString::fromStdString(text);
    // A relative path to a device is made whole; a bare name (ttyUSB0, COM3) is
    // left for the port layer to look up.
    if (port.contains(QLatin1Char('/')))
        return QFileInfo(port).absoluteFilePath();
    return port;
}

// Holds the argument list and the CommandLine by reference, so both must outlive it.
// RunCaptureCommand uses it within a single expression.
class Parser {
  public:
    Parser(const std::vector<std::string>& args, CommandLine& cmd) : args_(args), cmd_(cmd) {}

    // ScanOptions calls positional() for each bare argument and apply() for each option, passing
    // the spelling the user typed as shown. Messages from fail(), and any that ScanOptions writes,
    // collect in problem_. They are copied to problem only when scanning fails.
    bool parse(std::string& problem) {
        const bool scanned = ScanOptions(
            args_, kOptions, [this](const std::string& a) { return positional(a); },
            [this](Option option, const std::string& shown, const std::string& value) {
                return apply(option, shown, value);
            },
            problem_);
        if (scanned)
            return true;
        problem = problem_;
        return false;
    }

  private:
    // Stores the reason and returns false, so every check can end with return fail(...) and the
    // false goes straight back to ScanOptions.
    bool fail(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }

    // The first bare argument is the port. A second one is refused rather than replacing it, and
    // an empty one (as from "") is refused because it names nothing.
    bool positional(const std::string& a) {
        if (cmd_.portGiven)
            return fail("more than one port given (" + a + ")");
        if (a.empty())
            return fail("the port name is empty");
        cmd_.capture.serial.portName = PortArgument(a);
        cmd_.portGiven = true;
        return true;
    }

    // On an unknown value, into is left unchanged and the error lists every accepted spelling,
    // e.g. "--flow needs one of none, hardware, software, not \"rts\"".
    template <typename T, std::size_t N>
    bool choose(const Named<T> (&table)[N], const std::string& shown, const std::string& value,
                T& into) {
        const auto chosen = Lookup(table, value);
        if (!chosen) {
            std::string names;
            for (const Named<T>& entry : table)
                names += (names.empty() ? "" : ", ") + std::string(entry.name);
            return fail(shown + " needs one of " + names + ", not \"" + value + "\"");
        }
        into = *chosen;
        return true;
    }

    // Each case checks and stores one option, and any error names the option as the user wrote it.
    // The flag cases never read value.
    bool apply(Option option, const std::string& shown, const std::string& value) {
        CaptureOptions& c = cmd_.capture;
        switch (option) {
            case Option::Output:
                if (value.empty())
                    return fail(shown + " needs a file name");
                c.logPath = QString::fromStdString(value);
                return true;
            case Option::Append:
                c.append = true;
                return true;
            case Option::Baud: {
                const auto baud = PositiveWhole(value);
                if (!baud)
                    return fail(shown + " needs a whole number above 0, not \"" + value + "\"");
                c.serial.baudRate = *baud;
                return true;
            }
            case Option::DataBits:
                return choose(kDataBits, shown, value, c.serial.dataBits);
            case Option::Parity:
                return choose(kParities, shown, value, c.serial.parity);
            case Option::StopBits:
                return choose(kStopBits, shown, value, c.serial.stopBits);
            case Option::Flow:
                return choose(kFlows, shown, value, c.serial.flowControl);
            case Option::Send:
                // Commands are kept in the order given. The session later sends them one at a time
                // with a carriage return once the port is open.
                c.commands.append(QString::fromStdString(value));
                return true;
            case Option::Seconds:
                // The result is stored even when parsing fails, so a bad value both reports a
                // failure and leaves seconds empty.
                cmd_.seconds = PositiveSeconds(value);
                if (!cmd_.seconds)
                    return fail(shown + " needs a number of seconds above 0, not \"" + value +
                                "\"");
                return true;
            case Option::SplitDaily:
                c.splitDaily = true;
                return true;
            case Option::List:
                cmd_.list = true;
                return true;
            case Option::Help:
                cmd_.help = true;
                return true;
            case Option::Version:
                cmd_.version = true;
                return true;
        }
        // Every case above returns, so this is reached only for a value outside the enum.
        return fail("unknown option " + shown);
    }

    const std::vector<std::string>& args_;
    CommandLine& cmd_;
    std::string problem_;
};

// Help, version and list need neither a port nor a file, so they pass with both missing. Other
// options given alongside them, such as --baud, are still parsed and checked but then go unused.
bool CheckComplete(const CommandLine& cmd, std::string& problem) {
    if (cmd.help || cmd.version || cmd.list)
        return true;
    if (!cmd.portGiven) {
        problem = "no port given";
        return false;
    }
    if (cmd.capture.logPath.isEmpty()) {
        problem = "no log file given (-o FILE)";
        return false;
    }
    return true;
}

// Rounds to the given number of decimals: Fixed(1.066, 2) gives "1.07".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Text(const QString& text) {
    return text.toStdString();
}

// The one-line status, kept on a terminal's standard error; message lines are
// printed above it.
class StatusBoard {
  public:
    StatusBoard(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

    void show(const std::string& line) {
        if (!enabled_)
            return;
        const std::size_t width = std::max(line.size(), shownWidth_);
        err_ << '\r' << line << std::string(width - line.size(), ' ') << std::flush;
        shownWidth_ = line.size();
    }
    // Erases the status line first so the message starts at column 0, and the status reappears
    // only at the next show(). Because clear() does nothing when the board is disabled, messages
    // still reach a standard error that is not a terminal.
    void message(const std::string& text) {
        clear();
        err_ << text << '\n' << std::flush;
    }
    // Overwrites the shown status with spaces and puts the cursor back. Nothing is written when
    // the board is disabled or no status is on screen.
    void clear() {
        if (!enabled_ || shownWidth_ == 0)
            return;
        err_ << '\r' << std::string(shownWidth_, ' ') << '\r' << std::flush;
        shownWidth_ = 0;
    }

  private:
    std::ostream& err_;
    bool enabled_;
    // The length of the status line now on screen, where 0 means none is shown.
    std::size_t shownWidth_ = 0;
};

// Gives the status character, the satellite count and the UTC time and date as reported, or "-"
// until a GPS reading has been seen.
std::string GpsText(const GpsReading& gps) {
    if (!gps.seen)
        return "-";
    return std::string(1, gps.status) + " " + std::to_string(gps.satellites) + " sats " +
           gps.utcTime + " " + gps.utcDate;
}

// Hours do not wrap: 90061.7 s truncates to 90061 and prints "25:01:01".
std::string Clock(double seconds) {
    const long long whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

// "812 B", "34.6 kB", "1.07 GB": short enough for the status line.
std::string Bytes(qint64 bytes) {
    const double value = static_cast<double>(bytes);
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    if (bytes < 1000 * 1000)
        return Fixed(value / 1e3, 1) + " kB";
    if (bytes < 1000 * 1000 * 1000)
        return Fixed(value / 1e6, 1) + " MB";
    // Two decimals are used here: 1,066,000,000 bytes gives 1.066 and prints "1.07 GB".
    return Fixed(value / 1e9, 2) + " GB";
}

// Kept under 80 columns: a longer line wraps on a narrow terminal and can then no
// longer be redrawn in place. The totals at the end give the rest.
std::string StatusLine(const CaptureSession& session) {
    // One snapshot supplies every live figure so they all come from the same moment; the byte
    // count and state are read from the session itself.
    const LiveSnapshot s = session.figures().snapshot();
    // Appended piece by piece: GCC 12 warns falsely on "text" + std::string&&.
    std::string line = Clock(s.elapsedSeconds);
    line.append("  ").append(Bytes(session.bytesRecorded()));
    line.append("  ").append(std::to_string(s.events)).append(" events  ");
    // While the port is lost, the rates and GPS are left out and the waiting notice ends the line.
    if (session.state() == CaptureSession::State::PortLost)
        return line.append("PORT LOST, waiting for it to come back");
    line.append("ch/s");
    // Channels are counted from 1 to kChannels, so triggers is indexed from 1.
    for (int n = 1; n <= kChannels; ++n)
        line.append(" ").append(Fixed(s.triggers[n].perSecond(), 1));
    line.append("  1 min ").append(Fixed(s.coincidencesLastMinute.perSecond(), 1)).append("/s");
    line.append("  GPS ");
    if (s.gps.seen)
        line.append(1, s.gps.status).append(" ").append(std::to_string(s.gps.satellites));
    else
        line.append("-");
    return line;
}

// files holds every log opened, in order, so a --split-daily run lists them all joined with
// commas. The coincidence rate is shown with two decimals, the live rates with one.
void PrintTotals(std::ostream& out, const CaptureSession& session, const QStringList& files) {
    const LiveSnapshot s = session.figures().snapshot();
    out << "Recorded " << session.bytesRecorded() << " bytes from " << Text(session.portName())
        << " in " << Fixed(s.elapsedSeconds, 1) << " s.\n";
    out << (files.size() == 1 ? "File:         " : "Files:        ") << Text(files.join(", "))
        << "\n";
    out << "Lines:        " << s.lines << "\n";
    out << "Data lines:   " << s.dataLines << "\n";
    out << "Events:       " << s.events << "\n";
    out << "Triggers:    ";
    for (int n = 1; n <= kChannels; ++n)
        out << " " << s.triggers[n].count;
    out << "  (channels 1 to 4)\n";
    out << "Coincidences: " << s.coincidencesSinceStart.count << " ("
        << Fixed(s.coincidencesSinceStart.perSecond(), 2) << " per second)\n";
    out << "GPS:          " << GpsText(s.gps) << "\n";
    out << "Port losses:  " << session.portLosses() << "\n";
}

// An empty list is not an error: the note goes to err and the status is still kExitOk. Each port
// goes on its own line as its name, a tab and its description, so the output can be split on tabs.
int ListPorts(std::ostream& out, std::ostream& err) {
    const QList<PortEntry> ports = ListSerialPorts();
    if (ports.isEmpty()) {
        err << "No serial ports found.\n";
        return kExitOk;
    }
    for (const PortEntry& port : ports) {
        out << Text(port.name) << "\t"
            << (port.description.isEmpty() ? std::string("(no description)")
                                           : Text(port.description))
            << "\n";
    }
    return kExitOk;
}

// The session, board, file list, loop and timers all live in this frame, and the lambdas capture
// them by reference. They are used only until loop.exec() returns.
int Record(const CommandLine& cmd, std::ostream& out, std::ostream& err, bool showStatus) {
    CaptureSession session;
    StatusBoard board(err, showStatus);
    QStringList files;
    QObject::connect(&session, &CaptureSession::statusMessage,
                     [&](const QString& text) { board.message(Text(text)); });
    // Both connections are made before start(), which already emits the first file name and a
    // status message. Each daily split then appends one more file name.
    QObject::connect(&session, &CaptureSession::logFileChanged,
                     [&](const QString& path) { files.append(path); });
    if (!session.start(cmd.capture)) {
        // Only a file that exists can be added to; a folder or a port that cannot be
        // opened needs another remedy, said in the message itself.
        std::string hint;
        if (session.logFailure() == CaptureLog::Failure::Exists)
            hint = " Use --append to add to it.";
        err << "velk-capture: " << Text(session.errorString()) << hint << "\n";
        return kExitFile;
    }
    InstallStopHandlers();

    QEventLoop loop;
    // Quits only on Stopped or Failed. PortLost keeps the loop running so the session can reopen
    // the port.
    QObject::connect(
        &session, &CaptureSession::stateChanged, &loop, [&](CaptureSession::State state) {
            if (state == CaptureSession::State::Stopped || state == CaptureSession::State::Failed)
                loop.quit();
        });
    // Stop requests are polled every 50 ms, and session.stop() is then called from within the
    // event loop.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
        if (StopRequested())
            session.stop();
    });
    stopWatch.start(50);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { session.stop(); });
    if (cmd.seconds)
        deadline.start(static_cast<int>(std::llround(*cmd.seconds * 1000.0)));
    QTimer statusTimer;
    QObject::connect(&statusTimer, &QTimer::timeout, [&] { board.show(StatusLine(session)); });
    // The first line is drawn at once rather than after a second. Without showStatus, neither the
    // board nor the timer draws anything.
    if (showStatus) {
        board.show(StatusLine(session));
        statusTimer.start(1000);
    }

    // Returns when the stateChanged handler quits. The totals are printed whether the session
    // stopped or failed, and only Failed gives kExitFile.
    loop.exec();
    board.clear();
    PrintTotals(out, session, files);
    out.flush();
    return session.state() == CaptureSession::State::Failed ? kExitFile : kExitOk;
}

}  // namespace

// Usage errors are reported before anything else is done. When several actions are asked for, help
// wins over version, and version over list.
int RunCaptureCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      bool showStatus) {
    CommandLine cmd;
    std::string problem;
    if (!Parser(args, cmd).parse(problem) || !CheckComplete(cmd, problem)) {
        err << "velk-capture: " << problem << "\n"
            << "Try 'velk-capture --help' for more information.\n";
        return kExitUsage;
    }
    if (cmd.help) {
        out << kUsage;
        return kExitOk;
    }
    if (cmd.version) {
        out << VersionText("velk-capture");
        return kExitOk;
    }
    if (cmd.list)
        return ListPorts(out, err);
    return Record(cmd, out, err, showStatus);
}

int RunCaptureProgram(int argc, char** argv) {
    // The arguments are read before Qt sees them, so that none is taken as Qt's own.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Qt sees only the program name. qtArgc is a variable because QCoreApplication takes the count
    // by reference, and it outlives app.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    return RunCaptureCommand(args, std::cout, std::cerr, StandardErrorIsTerminal());
}

}  // namespace velk
