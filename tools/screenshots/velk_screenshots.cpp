// Makes the window pictures of the documentation from one log:
//   velk-screenshots LOG OUTDIR [CAPTURE_SECONDS]
// writes OUTDIR/selectfile.png, processing.png and filestats.png (the windows after a
// run with every option ticked), review.png (after a Next Event),
// plots-lifetime.png, plots-rate.png and plots-tot.png (fitted from 500 ns), and
// capture.png: the capture window recording LOG played in a loop by a simulated
// board on a pseudo-terminal at the board's rate, after V1 and DG were sent and
// CAPTURE_SECONDS (150 unless given) have passed, so that the rate plot has minutes.
// With --studies-log FILE, also plots-flux.png and plots-tof.png (paddles 50 cm apart)
// from that log, which should hold status and scaler records and channel offsets.
// With --runs-dir DIR, also runs.png and runs-lifetime.png: the Runs window over every
// log in DIR, with its fit and with its combined lifetime plot.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "batch/BatchSession.h"
#include "gui/WindowFlow.h"
#include "gui/plots/PlotsWindow.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/quality/QualityWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/runs/RunsWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"

#ifdef VELK_SCREENSHOT_CAPTURE
#include <unistd.h>

#include <QElapsedTimer>
#include <fstream>
#include <sstream>

#include "gui/capture/CaptureWindow.h"
#include "tools/BoardSimulator.h"
#endif

namespace {

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// Lets the windows lay themselves out and paint, which they do from posted events.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

bool SaveImage(QWidget& window, const QDir& out, const QString& name) {
    if (window.grab().save(out.filePath(name)))
        return true;
    Err() << "velk-screenshots: cannot write " << out.filePath(name) << "\n";
    return false;
}

bool RunWithAllOutputs(velk::ProcessingWindow& processing, const QTemporaryDir& outputs) {
    for (const char* name : {"chkStatistics", "chkEvent", "chkLifetime"})
        processing.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
    velk::BatchOptions options;
    options.writeEvents = true;
    options.writeLifetimes = true;
    options.eventsPath = outputs.filePath(QStringLiteral("events.txt")).toStdString();
    options.lifetimesPath = outputs.filePath(QStringLiteral("lifetimes.txt")).toStdString();
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&processing, &velk::ProcessingWindow::runFinished, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    if (!processing.startRun(options))
        return false;
    loop.exec();
    return ok && processing.statisticsWindow() != nullptr;
}

// The statistics of a log with faults, and its data-quality window.
bool Quality(const QFileInfo& log, const QDir& out) {
    velk::FileSelectionWindow chooser;
    velk::ProcessingWindow processing(chooser);
    if (!processing.load(log.absoluteFilePath().toStdString()))
        return false;
    processing.show();
    processing.findChild<QCheckBox*>(QStringLiteral("chkStatistics"))->setChecked(true);
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&processing, &velk::ProcessingWindow::runFinished, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    if (!processing.startRun(velk::BatchOptions{}))
        return false;
    loop.exec();
    velk::StatisticsWindow* statistics = processing.statisticsWindow();
    if (!ok || statistics == nullptr)
        return false;
    statistics->findChild<QPushButton*>(QStringLiteral("cmdQuality"))->click();
    Settle();
    return statistics->qualityWindow() != nullptr &&
           SaveImage(*statistics->qualityWindow(), out, QStringLiteral("quality.png"));
}

// Every log of `folder` processed as runs of one measurement.
bool Runs(const QDir& folder, const QDir& out) {
    std::vector<std::string> logs;
    for (const QFileInfo& log : folder.entryInfoList(QDir::Files, QDir::Name))
        logs.push_back(log.absoluteFilePath().toStdString());
    velk::RunsWindow runs(logs, velk::RunPoolOptions{});
    runs.show();
    QEventLoop loop;
    QObject::connect(&runs, &velk::RunsWindow::runsCombined, &loop, &QEventLoop::quit);
    if (!runs.start())
        return false;
    loop.exec();
    Settle();
    bool ok = SaveImage(runs, out, QStringLiteral("runs.png"));
    runs.findChild<QTabWidget*>(QStringLiteral("tabCombined"))->setCurrentIndex(1);
    Settle();
    return ok && SaveImage(runs, out, QStringLiteral("runs-lifetime.png"));
}

// The selection, processing and statistics windows as the user sees them.
bool MainWindows(const QFileInfo& log, const QDir& out) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(log.absolutePath());
    velk::WindowFlow flow;
    flow.start();
    Settle();
    bool ok = SaveImage(flow.selectFile(), out, QStringLiteral("selectfile.png"));
    flow.selectFile().hide();
    QTemporaryDir outputs;
    if (ok && (!flow.openInput(log.absoluteFilePath().toStdString()) ||
               !RunWithAllOutputs(*flow.processing(), outputs))) {
        Err() << "velk-screenshots: the run for the screenshots failed\n";
        ok = false;
    }
    if (ok) {
        Settle();
        ok =
            SaveImage(*flow.processing(), out, QStringLiteral("processing.png")) &&
            SaveImage(*flow.processing()->statisticsWindow(), out, QStringLiteral("filestats.png"));
    }
    QDir::setCurrent(previous);
    return ok;
}

bool Review(const QFileInfo& log, const QDir& out) {
    auto session = std::make_unique<velk::ReviewSession>();
    if (!session->open(log.absoluteFilePath().toStdString())) {
        Err() << QString::fromStdString(session->input().error()) << "\n";
        return false;
    }
    velk::ReviewWindow review(std::move(session));
    review.show();
    review.findChild<QPushButton*>(QStringLiteral("cmdNextEvent"))->click();
    while (review.commandRunning())
        QCoreApplication::processEvents();
    return SaveImage(review, out, QStringLiteral("review.png"));
}

// A pass over the log with the default options: lifetimes from 200 to 10000 ns.
bool RunPass(const QFileInfo& log, velk::BatchSession& session) {
    if (!session.openInput(log.absoluteFilePath().toStdString()) ||
        !session.begin(velk::BatchOptions{}) || session.runToEnd() != velk::BatchStatus::Finished) {
        Err() << "velk-screenshots: the pass failed: " << QString::fromStdString(session.message())
              << "\n";
        return false;
    }
    return true;
}

bool SavePlotTab(velk::PlotsWindow& window, velk::PlotKind kind, const QDir& out) {
    window.findChild<QTabWidget*>(QStringLiteral("tabPlots"))
        ->setCurrentIndex(static_cast<int>(kind));
    Settle();
    return SaveImage(window, out, QStringLiteral("plots-%1.png").arg(velk::PlotFileStem(kind)));
}

bool Plots(const QFileInfo& log, const QDir& out) {
    velk::BatchSession session;
    if (!RunPass(log, session))
        return false;
    velk::PlotsWindow window(session.result());
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("txtFitFrom"))->setText(QStringLiteral("500"));
    window.findChild<QPushButton*>(QStringLiteral("cmdFit"))->click();
    for (velk::PlotKind kind :
         {velk::PlotKind::Lifetime, velk::PlotKind::Rate, velk::PlotKind::Tot}) {
        if (!SavePlotTab(window, kind, out))
            return false;
    }
    return true;
}

// The flux and time-of-flight tabs, from a log with the board's records in it.
bool StudyPlots(const QFileInfo& log, const QDir& out) {
    velk::BatchSession session;
    if (!RunPass(log, session))
        return false;
    velk::PlotsWindow window(session.result());
    window.show();
    auto* spacing = window.findChild<QLineEdit*>(QStringLiteral("txtSpacing"));
    spacing->setText(QStringLiteral("50"));
    Q_EMIT spacing->returnPressed();
    return SavePlotTab(window, velk::PlotKind::Flux, out) &&
           SavePlotTab(window, velk::PlotKind::Tof, out);
}

#ifdef VELK_SCREENSHOT_CAPTURE
// Runs the event loop for `ms`.
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Capture(const QFileInfo& log, const QDir& out, int seconds) {
    std::ifstream in(log.absoluteFilePath().toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    std::optional<velk::board::PtyPair> pty = velk::board::OpenRawPty(&error);
    if (!in || !pty) {
        Err() << "velk-screenshots: no board for the capture: " << QString::fromStdString(error)
              << "\n";
        return false;
    }
    // The board sends only once the window has the device open.
    ::close(pty->slave);
    velk::board::SimulatorOptions options;
    options.bytesPerSecond = 11520;
    options.session.loop = true;
    velk::board::BoardSimulator board(pty->master, bytes.str(), options);
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&board] { board.pump(); });
    pump.start(5);

    QTemporaryDir runs(QDir::temp().filePath(QStringLiteral("velk-runs-XXXXXX")));
    bool ok = false;
    {
        velk::CaptureWindow window(runs.path());
        window.show();
        window.choosePort(QString::fromStdString(pty->slavePath));
        window.findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
        if (window.session().isActive()) {
            Wait(1500);
            window.findChild<QPushButton*>(QStringLiteral("cmdV1"))->click();
            Wait(1500);
            window.findChild<QPushButton*>(QStringLiteral("cmdDG"))->click();
            QElapsedTimer recording;
            recording.start();
            while (recording.elapsed() < seconds * 1000LL)
                Wait(500);
            Settle();
            ok = SaveImage(window, out, QStringLiteral("capture.png"));
            window.findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
        } else {
            Err() << "velk-screenshots: the capture did not start: "
                  << window.session().errorString() << "\n";
        }
    }
    ::close(pty->master);
    return ok;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELK"));
    QStringList args = QApplication::arguments().mid(1);
    // --quality-log FILE: a log with faults for the data-quality window's picture.
    QString qualityLog;
    const auto option = args.indexOf(QStringLiteral("--quality-log"));
    if (option >= 0 && option + 1 < args.size()) {
        qualityLog = args[option + 1];
        args.remove(option, 2);
    }
    // --studies-log FILE: a log with status records and channel offsets for the
    // flux and time-of-flight tabs.
    QString studiesLog;
    const auto studies = args.indexOf(QStringLiteral("--studies-log"));
    if (studies >= 0 && studies + 1 < args.size()) {
        studiesLog = args[studies + 1];
        args.remove(studies, 2);
    }
    // --runs-dir DIR: the logs of the Runs window's pictures.
    QString runsDir;
    const auto runsOption = args.indexOf(QStringLiteral("--runs-dir"));
    if (runsOption >= 0 && runsOption + 1 < args.size()) {
        runsDir = args[runsOption + 1];
        args.remove(runsOption, 2);
    }
    bool secondsOk = true;
    const int captureSeconds = args.size() > 2 ? args[2].toInt(&secondsOk) : 150;
    if (args.size() < 2 || args.size() > 3 || !secondsOk || captureSeconds < 1) {
        Err() << "usage: velk-screenshots LOG OUTDIR [CAPTURE_SECONDS]\n";
        return 2;
    }
    const QFileInfo log(args[0]);
    if (!log.isFile() || !QDir().mkpath(args[1])) {
        Err() << "velk-screenshots: needs an existing log file and a folder\n";
        return 2;
    }
    const QDir out(QFileInfo(args[1]).absoluteFilePath());
    bool ok = MainWindows(log, out) && Review(log, out) && Plots(log, out);
    if (ok && !qualityLog.isEmpty())
        ok = Quality(QFileInfo(qualityLog), out);
    if (ok && !studiesLog.isEmpty())
        ok = StudyPlots(QFileInfo(studiesLog), out);
    if (ok && !runsDir.isEmpty())
        ok = Runs(QDir(runsDir), out);
#ifdef VELK_SCREENSHOT_CAPTURE
    ok = ok && Capture(log, out, captureSeconds);
#else
    Q_UNUSED(captureSeconds);
#endif
    return ok ? 0 : 1;
}
