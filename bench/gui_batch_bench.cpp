// Times the processing window's batch run against the command-line tool on the
// same log, and measures how long the event loop waits between two turns while
// the window runs (the window must stay responsive).
//
//   gui_batch_bench [LOG] [--lines N] [--repeat R]
//
// Without LOG a log of N lines (default 1,000,000) is generated with velk-loggen.

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "gui/processing/ProcessingWindow.h"
#include "gui/selection/FileSelectionWindow.h"

namespace {

// An empty log means one of lines lines is generated. Each of the repeat rounds times both
// programs once.
struct Settings {
    QString log;
    qint64 lines = 1000000;
    int repeat = 5;
};

// seconds runs from startRun to runFinished, and longestGapMs is the longest time between two
// ticks of the zero-interval timer. ok stays false when loading or starting fails.
struct WindowRun {
    double seconds = 0;
    double longestGapMs = 0;
    int loopTurns = 0;
    bool ok = false;
};

// Accepts at most one positional log. An unknown option or a second path rejects the whole line.
// "--repeat 0" becomes 1. A --lines value that does not parse gives 0, which fails the final
// check.
bool ParseArgs(const QStringList& args, Settings& settings) {
    for (int i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--lines") && hasValue)
            settings.lines = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--repeat") && hasValue)
            settings.repeat = std::max(1, args[++i].toInt());
        else if (!args[i].startsWith(QLatin1Char('-')) && settings.log.isEmpty())
            settings.log = args[i];
        else
            return false;
    }
    return settings.lines > 0;
}

// Waits for velk-loggen without a timeout and succeeds only on exit code 0. A build without
// VELK_LOGGEN always fails here.
bool GenerateLog(const QString& path, qint64 lines) {
#ifdef VELK_LOGGEN
    QProcess loggen;
    loggen.start(QStringLiteral(VELK_LOGGEN),
                 {QStringLiteral("--lines"), QString::number(lines), QStringLiteral("-o"), path});
    return loggen.waitForFinished(-1) && loggen.exitCode() == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(lines);
    std::fprintf(stderr, "gui_batch_bench: no velk-loggen was built; give a log file\n");
    return false;
#endif
}

// Gives the SHA-256 of the file's bytes, or an empty array when the file cannot be opened or read.
QByteArray Digest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// Wall time of velk-batch writing both outputs, process start to exit.
double TimeBatch(const QString& log, const QString& events, const QString& lifetimes) {
    // Standard output is discarded. The clock starts before start(), so the time includes starting
    // the process.
    QProcess batch;
    batch.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    batch.start(QStringLiteral(VELK_BATCH), {log, QStringLiteral("--events"), events,
                                             QStringLiteral("--lifetimes"), lifetimes});
    // A time of -1 marks failure, and main treats any negative time as a failed run.
    if (!batch.waitForFinished(-1) || batch.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

// The window's run with every option ticked, from Process to the end of the run,
// while a zero-time timer records the longest wait between two turns of the loop.
WindowRun TimeWindow(const QString& log, const QString& events, const QString& lifetimes) {
    velk::FileSelectionWindow chooser;
    velk::ProcessingWindow window(chooser);
    WindowRun result;
    // A log that will not load returns a result with ok false, and main then stops.
    if (!window.load(QFileInfo(log).absoluteFilePath().toStdString()))
        return result;
    window.show();
    // Finds the checkboxes by object name and ticks all three before the run.
    for (const char* name : {"chkStatistics", "chkEvent", "chkLifetime"})
        window.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
    velk::BatchOptions options;
    options.writeEvents = options.writeLifetimes = true;
    options.eventsPath = events.toStdString();
    options.lifetimesPath = lifetimes.toStdString();

    // The user presses Process on a window already painted.
    QEventLoop loop;
    // Spins the loop for 100 ms so the window is painted before timing starts.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    // A zero-interval timer fires once per turn of the idle loop. A long gap between its ticks
    // means the loop was blocked for that long.
    QTimer ticker;
    ticker.setInterval(0);
    QElapsedTimer clock, sinceTurn;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        result.longestGapMs = std::max(result.longestGapMs, sinceTurn.nsecsElapsed() / 1e6);
        ++result.loopTurns;
        sinceTurn.restart();
    });
    // The end of the run stops the clock and leaves the inner loop, so the function returns.
    QObject::connect(&window, &velk::ProcessingWindow::runFinished, [&](bool ok) {
        result.seconds = clock.nsecsElapsed() / 1e9;
        result.ok = ok;
        loop.quit();
    });
    clock.start();
    sinceTurn.start();
    ticker.start();
    if (!window.startRun(options))
        return result;
    loop.exec();
    return result;
}

// Takes a copy and returns the upper middle value for an even count: for 1, 2, 3, 4 it gives index
// 2, the value 3. It needs at least one value, and repeat is never below 1.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is set, so the program runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Settings settings;
    if (!ParseArgs(QApplication::arguments().mid(1), settings)) {
        std::fprintf(stderr, "usage: gui_batch_bench [LOG] [--lines N] [--repeat R]\n");
        return 2;
    }
    // The temporary folder holds the generated log and all four outputs and is removed with it.
    QTemporaryDir work;
    if (settings.log.isEmpty()) {
        settings.log = work.filePath(QStringLiteral("generated.txt"));
        if (!GenerateLog(settings.log, settings.lines))
            return 1;
    }
    const QString guiEvents = work.filePath("gui-events.txt"),
                  guiLifetimes = work.filePath("gui-lifetimes.txt");
    const QString cliEvents = work.filePath("cli-events.txt"),
                  cliLifetimes = work.filePath("cli-lifetimes.txt");

    // This first run is not counted. It only brings the log into the file cache.
    TimeBatch(settings.log, cliEvents, cliLifetimes);  // warms the file cache
    std::vector<double> batchTimes, windowTimes;
    double longestGapMs = 0;
    int fewestTurns = 0;
    // Each round writes the same output paths again, so the digests compare the files from the
    // last round.
    for (int i = 0; i < settings.repeat; ++i) {
        const double batch = TimeBatch(settings.log, cliEvents, cliLifetimes);
        const WindowRun window = TimeWindow(settings.log, guiEvents, guiLifetimes);
        if (batch < 0 || !window.ok) {
            std::fprintf(stderr, "gui_batch_bench: a run failed\n");
            return 1;
        }
        batchTimes.push_back(batch);
        windowTimes.push_back(window.seconds);
        longestGapMs = std::max(longestGapMs, window.longestGapMs);
        // fewestTurns takes the first round's count and after that keeps the minimum.
        fewestTurns = i == 0 ? window.loopTurns : std::min(fewestTurns, window.loopTurns);
    }
    const bool same =
        Digest(guiEvents) == Digest(cliEvents) && Digest(guiLifetimes) == Digest(cliLifetimes);
    const double batch = Median(batchTimes), window = Median(windowTimes);
    std::printf("log: %s (%lld bytes)\n", qPrintable(settings.log),
                static_cast<long long>(QFileInfo(settings.log).size()));
    std::printf("velk-batch, median of %d:     %.3f s\n", settings.repeat, batch);
    std::printf("window batch run, median:    %.3f s\n", window);
    // The goals are only printed. The exit code depends on the outputs being identical and nothing
    // else.
    std::printf("ratio window / velk-batch:   %.3f (goal <= 1.25)\n", window / batch);
    std::printf("longest event-loop gap:      %.1f ms (goal < 100), at least %d turns per run\n",
                longestGapMs, fewestTurns);
    std::printf("output files identical:      %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
