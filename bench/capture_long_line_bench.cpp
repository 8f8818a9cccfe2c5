// The time of a capture whose port sends no line end: a board header, then
// megabytes of bytes without CR or LF (noise, a wrong baud rate), played through a
// pseudo-terminal into a capture session with its live figures and its lines for a
// terminal view. The time must grow with the bytes, not with their square: the
// seconds per megabyte printed at 2, 4, 8, 16, 32 MB and at the end should stay
// about the same. Every byte sent must be in the file. A program to run by hand,
// not a test.
//
//   velk_capture_long_line_bench [--megabytes N] [--limit S] [--log SAMPLE]
//
// N megabytes (default 50) follow the header, which is SAMPLE's lines before its
// first data line. The run gives up after S seconds (default 600) and then says how
// far it came. The captured file goes to the temporary folder and is removed.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cctype>
#include <cerrno>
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

bool LooksLikeDataLine(const std::string& bytes, std::size_t start) {
    if (start + 9 > bytes.size())
        return false;
    for (std::size_t i = start; i < start + 8; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(bytes[i])))
            return false;
    }
    return bytes[start + 8] == ' ';
}

// The sample's lines before its first data line: the board's greeting and setup.
std::string BoardHeader(const std::string& sample) {
    std::size_t start = 0;
    while (start < sample.size() && !LooksLikeDataLine(sample, start)) {
        const std::size_t end = sample.find('\n', start);
        if (end == std::string::npos)
            return sample;
        start = end + 1;
    }
    return sample.substr(0, start);
}

struct Arguments {
    double megabytes = 50;
    double limitSeconds = 600;
    std::string sample = VELK_SAMPLE_LOG;
};

bool Parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--megabytes" && i + 1 < argc) {
            a.megabytes = std::stod(argv[++i]);
        } else if (arg == "--limit" && i + 1 < argc) {
            a.limitSeconds = std::stod(argv[++i]);
        } else if (arg == "--log" && i + 1 < argc) {
            a.sample = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--megabytes N] [--limit S] [--log SAMPLE]\n", argv[0]);
            return false;
        }
    }
    return true;
}

// Writes everything to a non-blocking descriptor unless told to quit: a capture
// that has stopped reading leaves the terminal full, and a blocked write would
// never see the quit.
bool WriteAll(int fd, const char* data, std::size_t size, const std::atomic<bool>& quit) {
    while (size > 0) {
        pollfd ready{fd, POLLOUT, 0};
        if (quit)
            return false;
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EAGAIN)
            continue;
        if (w <= 0)
            return false;
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

// The header, then `noise` bytes of 'x' in pieces; stops when told to.
void Play(int master, const std::string& header, std::uint64_t noise,
          const std::atomic<bool>& quit) {
    if (!WriteAll(master, header.data(), header.size(), quit))
        return;
    const std::string piece(64 * 1024, 'x');
    for (std::uint64_t sent = 0; sent < noise && !quit;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), noise - sent));
        if (!WriteAll(master, piece.data(), n, quit))
            return;
        sent += n;
    }
}

// Every byte sent is in the file, in its order.
bool FileHoldsAll(const std::filesystem::path& path, const std::string& header,
                  std::uint64_t noise) {
    const std::string file = velk::bench::ReadAll(path.string());
    if (file.size() != header.size() + noise || file.compare(0, header.size(), header) != 0)
        return false;
    return file.find_first_not_of('x', header.size()) == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args))
        return 2;
    QCoreApplication app(argc, argv);
    const std::string header = BoardHeader(velk::bench::ReadAll(args.sample));
    if (header.empty()) {
        std::fprintf(stderr, "cannot read a header from %s\n", args.sample.c_str());
        return 1;
    }
    velk::bench::PtyPort pty;
    if (!velk::bench::OpenPtyPort(pty))
        return 1;
    const int master = pty.master;
    const QString& port = pty.port;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const auto logPath = std::filesystem::temp_directory_path() /
                         ("velk-capture-long-line-" + std::to_string(::getpid()) + ".txt");
    velk::CaptureOptions options;
    options.serial.portName = port;
    options.logPath = QString::fromStdString(logPath.string());
    velk::CaptureSession session;
    // A window shows the lines as they come; its path is timed too.
    std::uint64_t linesShown = 0;
    QObject::connect(&session, &velk::CaptureSession::linesReceived,
                     [&](const QStringList& lines) { linesShown += lines.size(); });
    if (!session.start(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(session.errorString()));
        return 1;
    }

    const auto noise = static_cast<std::uint64_t>(args.megabytes * kMiB);
    const auto total = static_cast<qint64>(header.size() + noise);
    std::atomic<bool> quit{false};
    QElapsedTimer clock;
    clock.start();
    std::thread player(Play, master, std::cref(header), noise, std::cref(quit));

    std::printf("%12s %10s %12s\n", "noise MB", "seconds", "seconds/MB");
    double nextReport = 2;
    bool gaveUp = false;
    auto report = [&](double megabytes) {
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        std::printf("%12.1f %10.2f %12.4f\n", megabytes, seconds,
                    megabytes > 0 ? seconds / megabytes : 0.0);
        std::fflush(stdout);
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double received =
            static_cast<double>(
                std::max<qint64>(0, session.bytesRecorded() - static_cast<qint64>(header.size()))) /
            kMiB;
        while (received >= nextReport && nextReport < args.megabytes) {
            report(nextReport);
            nextReport *= 2;
        }
        if (session.bytesRecorded() >= total) {
            report(received);
            app.quit();
        } else if (static_cast<double>(clock.elapsed()) / 1000.0 > args.limitSeconds) {
            std::printf("gave up after %.1f s with %.1f MB of noise received\n", args.limitSeconds,
                        received);
            gaveUp = true;
            app.quit();
        }
    });
    sampler.start(5);
    app.exec();
    quit = true;
    session.stop();
    player.join();
    ::close(master);

    const velk::LiveSnapshot figures = session.figures().snapshot();
    const bool whole = !gaveUp && FileHoldsAll(logPath, header, noise);
    std::printf("\n%lld lines read by the live figures, %llu shown, long line found: %s\n",
                static_cast<long long>(figures.lines), static_cast<unsigned long long>(linesShown),
                session.figures().state().Quality.LongLine.Count > 0 ? "yes" : "no");
    std::printf("file: %s\n", gaveUp  ? "not checked"
                              : whole ? "every byte sent is there"
                                      : "BYTES MISSING");
    std::filesystem::remove(logPath);
    return whole ? 0 : 1;
}
