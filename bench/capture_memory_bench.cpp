// The memory of a long capture: plays a stream of board output through a
// pseudo-terminal into a capture session (log file, live figures and all) and
// reports the process's resident memory as the capture goes on. A capture of days
// must stay flat: the figure that matters is the peak against the resident memory
// after the first megabytes. A program to run by hand, not a test.
//
//   velk_capture_memory_bench [--megabytes N] [--log SAMPLE] [--keep]
//
// The stream is SAMPLE (a board log) repeated until N megabytes (default 1024) have
// been played; the captured file goes to the temporary folder and is removed at
// the end unless --keep is given.

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "PtyPort.h"
#include "capture/CaptureSession.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), as MiB.
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

struct Arguments {
    double megabytes = 1024;
    std::string sample = VELK_SAMPLE_LOG;
    bool keep = false;
};

bool Parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--megabytes" && i + 1 < argc) {
            a.megabytes = std::stod(argv[++i]);
        } else if (arg == "--log" && i + 1 < argc) {
            a.sample = argv[++i];
        } else if (arg == "--keep") {
            a.keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--megabytes N] [--log SAMPLE] [--keep]\n", argv[0]);
            return false;
        }
    }
    return true;
}

// Writes the sample again and again into the terminal until `total` bytes are out.
void Play(int master, const std::string& sample, std::uint64_t total,
          std::atomic<std::uint64_t>& played) {
    while (played < total) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(sample.size(), total - played));
        std::size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(master, sample.data() + done, n - done);
            if (w <= 0)
                return;
            done += static_cast<std::size_t>(w);
            played += static_cast<std::uint64_t>(w);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args))
        return 2;
    QCoreApplication app(argc, argv);
    const std::string sample = velk::bench::ReadAll(args.sample);
    if (sample.empty()) {
        std::fprintf(stderr, "cannot read %s\n", args.sample.c_str());
        return 1;
    }
    velk::bench::PtyPort pty;
    if (!velk::bench::OpenPtyPort(pty))
        return 1;
    const int master = pty.master;
    const QString& port = pty.port;

    const auto logPath = std::filesystem::temp_directory_path() /
                         ("velk-capture-bench-" + std::to_string(::getpid()) + ".txt");
    velk::CaptureOptions options;
    options.serial.portName = port;
    options.logPath = QString::fromStdString(logPath.string());
    velk::CaptureSession session;
    const double rssIdle = StatusMiB("VmRSS");
    if (!session.start(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(session.errorString()));
        return 1;
    }

    const auto total = static_cast<std::uint64_t>(args.megabytes * kMiB);
    std::atomic<std::uint64_t> played{0};
    QElapsedTimer clock;
    clock.start();
    std::thread player(Play, master, std::cref(sample), total, std::ref(played));

    std::printf("%12s %10s %10s %10s\n", "recorded MB", "seconds", "RSS MB", "peak MB");
    double rssAfterStart = 0;
    double nextReport = 16;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double recorded = static_cast<double>(session.bytesRecorded()) / kMiB;
        if (rssAfterStart == 0 && recorded >= 16)
            rssAfterStart = StatusMiB("VmRSS");
        if (recorded >= nextReport || session.bytesRecorded() >= static_cast<qint64>(total)) {
            std::printf("%12.0f %10.1f %10.1f %10.1f\n", recorded,
                        static_cast<double>(clock.elapsed()) / 1000.0, StatusMiB("VmRSS"),
                        StatusMiB("VmHWM"));
            std::fflush(stdout);
            while (nextReport <= recorded)
                nextReport *= 2;
        }
        if (session.bytesRecorded() >= static_cast<qint64>(total))
            app.quit();
    });
    sampler.start(50);
    app.exec();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    session.stop();
    player.join();
    ::close(master);

    const velk::LiveSnapshot figures = session.figures().snapshot();
    const double peak = StatusMiB("VmHWM");
    std::printf("\n%.0f MB recorded in %.1f s (%.0f MB/s), %lld lines, %lld events\n",
                static_cast<double>(session.bytesRecorded()) / kMiB, seconds,
                static_cast<double>(session.bytesRecorded()) / kMiB / seconds,
                static_cast<long long>(figures.lines), static_cast<long long>(figures.events));
    std::printf(
        "resident memory: idle session %.1f MB, after 16 MB %.1f MB, peak %.1f MB "
        "(peak / after 16 MB = %.3f)\n",
        rssIdle, rssAfterStart, peak, rssAfterStart > 0 ? peak / rssAfterStart : 0.0);
    if (!args.keep)
        std::filesystem::remove(logPath);
    else
        std::printf("log kept: %s\n", logPath.string().c_str());
    return 0;
}
