// velk-boardsim: a stand-in for the detector board on a pseudo-terminal, for trying and
// testing the capture without a board.

#include <signal.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "BoardSimulator.h"

namespace {

// Reads a log file whole, opens a raw pseudo-terminal, prints the device path and hands the master
// side and the log to a BoardSimulator, which the main loop pumps until a stop signal, a pump
// failure or, with --exit-at-end, a drained end of the log. Options take either "--name value" or
// "--name=value". With --wait-for-open the program drops its own slave descriptor, so the
// simulator sees whether another process has the device open. Exit status 2 means bad arguments, 1
// a read, pseudo-terminal or pump failure, 0 a normal stop.
constexpr const char kUsage[] =
    "Usage: velk-boardsim [options] LOG\n"
    "Plays LOG into a new pseudo-terminal as the detector board sends it, and answers the\n"
    "commands typed on it (each ending with CR): V1, DC, DG, ST, CE and CD. The echo and\n"
    "reply of a command come between two lines of the log; after CD no data line is sent\n"
    "until CE. Prints the device to open (e.g. /dev/pts/3) on standard output, then runs\n"
    "until Ctrl-C.\n"
    "\n"
    "  --rate N          bytes per second, 0 for as fast as the other side reads\n"
    "                    (default 11520, the board's 115200 baud)\n"
    "  --loop            play the log again from the start when it ends\n"
    "  --wait-for-open   send only while the other side has the device open, so that\n"
    "                    nothing is sent before the capture opens it\n"
    "  --exit-at-end     stop once the whole log has been read from the device\n"
    "  --gate NS         gate width that V1 and DC report, 10 to 655350 (default 12000)\n"
    "  --clock-hz HZ     clock that DG reports (default 25000000)\n"
    "  --help            show this text\n";

// Written only by OnSignal and polled once per loop pass in main; volatile sig_atomic_t keeps the
// write from the handler well-defined.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

// Status 2 is shared by every argument error; being noreturn lets takeValue and NumberArg carry on
// as if the value were good.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "velk-boardsim: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// The whole string must parse: "12x" leaves end on 'x', "1e999" sets errno to ERANGE, and "" needs
// its own test because end would already sit on the terminator. Bounds are inclusive, and callers
// cast to integer, so "--gate 12000.7" becomes 12000.
double NumberArg(const std::string& name, const std::string& value, double lo, double hi) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        Fail("bad value for " + name + ": '" + value + "'");
    return v;
}

// An empty file gives true and an empty string; only a failed open or a bad stream gives false.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
}

// With SIGPIPE ignored, a write to a vanished peer comes back as an error that the simulator can
// report instead of ending the process.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a signal ends the wait in poll()
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Everything sent has been read from the device, or nobody is there to read it.
bool Drained(int& slaveFd, const std::string& slavePath, bool peerConnected) {
    // With no peer there is nobody left to read, so the end counts as drained at once.
    if (!peerConnected)
        return true;
    // Under --wait-for-open main closed its slave descriptor, so one is opened here on first need,
    // non-blocking and without becoming a controlling terminal; storing it in slaveFd lets main
    // close it at the end.
    if (slaveFd < 0)
        slaveFd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return slaveFd >= 0 && velk::board::UnreadBytes(slaveFd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    velk::board::SimulatorOptions options;
    options.bytesPerSecond = 11520;
    bool waitForOpen = false;
    bool exitAtEnd = false;
    std::string logPath;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;  // --name=value
        // Only arguments starting with "--" are split: "--gate=500" becomes "--gate" and "500",
        // while a log path holding '=' stays whole.
        if (const std::size_t eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Clears the inline value when it is used; otherwise it takes the next argument and
        // advances i past it.
        auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return *std::exchange(inlineValue, std::nullopt);
            if (i + 1 >= argc)
                Fail("missing value for " + arg);
            return argv[++i];
        };
        const bool flag = arg == "--help" || arg == "-h" || arg == "--loop" ||
                          arg == "--wait-for-open" || arg == "--exit-at-end";
        // Flags given as "--loop=1" are refused rather than having the value silently dropped.
        if (flag && inlineValue)
            Fail("option " + arg + " takes no value");
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--rate") {
            options.bytesPerSecond = NumberArg(arg, takeValue(), 0, 1e9);
        } else if (arg == "--loop") {
            options.session.loop = true;
        } else if (arg == "--wait-for-open") {
            waitForOpen = true;
        } else if (arg == "--exit-at-end") {
            exitAtEnd = true;
        } else if (arg == "--gate") {
            options.session.settings.gateNs =
                static_cast<std::uint32_t>(NumberArg(arg, takeValue(), 10, 655350));
        } else if (arg == "--clock-hz") {
            options.session.clockHz =
                static_cast<std::uint32_t>(NumberArg(arg, takeValue(), 1e6, 2e8));
        } else if (arg.rfind("-", 0) == 0 && arg != "-") {
            Fail("unknown option '" + arg + "'");
        } else if (logPath.empty()) {
            logPath = arg;
        } else {
            Fail("only one log can be played");
        }
    }
    if (logPath.empty())
        Fail("no log given");
    // Checked after the whole loop, so the two flags are refused in either order.
    if (exitAtEnd && options.session.loop)
        Fail("options --loop and --exit-at-end exclude each other");

    std::string log;
    if (!ReadWholeFile(logPath, log)) {
        std::fprintf(stderr, "velk-boardsim: cannot read %s: %s\n", logPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::string error;
    std::optional<velk::board::PtyPair> pty = velk::board::OpenRawPty(&error);
    if (!pty) {
        std::fprintf(stderr, "velk-boardsim: cannot make a pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    CatchStopSignals();
    // The path alone goes to standard output and is flushed at once, so a script can read it and
    // open the device; every diagnostic goes to standard error.
    std::printf("%s\n", pty->slavePath.c_str());
    std::fflush(stdout);
    if (waitForOpen) {
        // With no slave descriptor of our own, the master reports a hang-up until someone
        // opens the device.
        ::close(pty->slave);
        // -1 tells Drained and the final close that no slave descriptor is held.
        pty->slave = -1;
    }

    velk::board::BoardSimulator sim(pty->master, std::move(log), options);
    // Without --wait-for-open the peer counts as present from the start, so the opened/closed
    // messages appear only in that mode.
    bool wasConnected = !waitForOpen;
    bool reportedEnd = false;
    // The kernel passes written bytes on to the reader a little later, so the device must
    // read as empty a few times in a row before the end.
    int emptyChecks = 0;
    int status = 0;
    while (g_stop == 0) {
        // The 100 ms limit bounds how long a stop signal waits to be seen; a false result is taken
        // as the log having been sent.
        const bool more = sim.pump(std::chrono::milliseconds{100});
        if (sim.failed()) {
            std::fprintf(stderr, "velk-boardsim: the pseudo-terminal failed: %s\n",
                         std::strerror(errno));
            status = 1;
            break;
        }
        if (waitForOpen && sim.peerConnected() != wasConnected) {
            wasConnected = sim.peerConnected();
            std::fprintf(stderr, "velk-boardsim: %s\n",
                         wasConnected ? "device opened" : "device closed");
        }
        // Reported once, even though later passes keep returning false.
        if (!more && !reportedEnd) {
            reportedEnd = true;
            std::fprintf(stderr, "velk-boardsim: log played, %llu bytes\n",
                         static_cast<unsigned long long>(sim.session().logBytesSent()));
        }
        if (!more && exitAtEnd) {
            // Any non-empty check resets the count, so three drained checks in a row are needed
            // before stopping.
            emptyChecks =
                Drained(pty->slave, pty->slavePath, sim.peerConnected()) ? emptyChecks + 1 : 0;
            if (emptyChecks >= 3)
                break;
        }
    }
    // The slave descriptor may be gone (closed for --wait-for-open and never reopened), while the
    // master is always held.
    if (pty->slave >= 0)
        ::close(pty->slave);
    ::close(pty->master);
    return status;
}
