/*
 * Starts the VELK Qt application. Given exactly "--screenshot <folder> <log>", it opens the log
 * through the window flow, runs it with every output ticked, saves three window images into the
 * folder, and exits with 0, with 1 when the run or a save fails, or with 2 on bad arguments.
 * Otherwise the first argument, if any, sets the starting folder, and the window flow runs until
 * it emits programEnded, which quits the event loop. In both cases one AnalysisState is shared
 * with the WindowFlow that drives the windows.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>

#include "AnalysisState.h"
#include "FileStats.h"
#include "Processing.h"
#include "SelectFile.h"
#include "WindowFlow.h"

namespace {

// The selection window starts in the folder given (or the folder of the file
// given), else in the working directory.
void EnterStartFolder(const QString& argument) {
    const QFileInfo info(argument);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // The folder is entered only if the path exists; on any failure the working directory stays as
    // it was and only a warning is printed.
    if (!info.exists() || !QDir::setCurrent(folder))
        std::cerr << "velk: cannot open \"" << argument.toStdString()
                  << "\"; starting in the current folder.\n";
}

// Lets the windows lay themselves out and paint before they are grabbed.
void Settle() {
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

bool SaveImage(QWidget& window, const QString& path) {
    if (window.grab().save(path))
        return true;
    std::cerr << "velk: cannot write \"" << path.toStdString() << "\"\n";
    return false;
}

bool RunWithAllOutputs(velk::Processing& processing, const QTemporaryDir& outputs) {
    for (const char* name : {"chkStatistics", "chkEvent", "chkLifetime"})
        processing.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
    velk::BatchOptions options;
    options.writeEvents = true;
    options.writeLifetimes = true;
    options.eventsPath = outputs.filePath(QStringLiteral("events.txt")).toStdString();
    options.lifetimesPath = outputs.filePath(QStringLiteral("lifetimes.txt")).toStdString();
    QEventLoop loop;
    bool ok = false;
    // The nested loop returns only when runFinished arrives; its flag becomes the result.
    QObject::connect(&processing, &velk::Processing::runFinished, &loop, [&](bool finished) {
        ok = finished;
        loop.quit();
    });
    if (!processing.startRun(options))
        return false;
    loop.exec();
    // A finished run still counts as failed without a statistics window, because filestats.png
    // grabs that window.
    return ok && processing.statisticsWindow() != nullptr;
}

// Hidden option for the documentation: the three main windows as the user
// sees them after a run over `log` with every option ticked.
int TakeScreenshots(const QString& folder, const QString& log) {
    const QFileInfo logInfo(log);
    if (!logInfo.isFile() || !QDir().mkpath(folder)) {
        std::cerr << "velk: --screenshot needs a folder and an existing log file\n";
        return 2;
    }
    // The target is made absolute before the working directory changes to the log's folder, so a
    // relative folder still means the one given.
    const QString target = QFileInfo(folder).absoluteFilePath();
    QDir::setCurrent(logInfo.absolutePath());
    velk::AnalysisState state;
    velk::WindowFlow flow(state);
    flow.start();
    Settle();
    if (!SaveImage(flow.selectFile(), target + QStringLiteral("/selectfile.png")))
        return 1;
    // The path is set only after selectfile.png is saved, so that image shows the window before
    // any file is chosen.
    state.SelectedPath = logInfo.absoluteFilePath().toStdString();
    flow.selectFile().hide();
    // The temporary folder and the event and lifetime files written into it are removed on return.
    QTemporaryDir outputs;
    if (!flow.openInput() || !RunWithAllOutputs(*flow.processing(), outputs)) {
        std::cerr << "velk: the run for the screenshots failed\n";
        return 1;
    }
    Settle();
    const bool saved = SaveImage(*flow.processing(), target + QStringLiteral("/processing.png")) &&
                       SaveImage(*flow.processing()->statisticsWindow(),
                                 target + QStringLiteral("/filestats.png"));
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELK"));
    const QStringList args = QApplication::arguments().mid(1);
    // Any other argument count falls through, so "--screenshot" would then be treated as a start
    // folder.
    if (args.size() == 3 && args[0] == QLatin1String("--screenshot"))
        return TakeScreenshots(args[1], args[2]);
    if (!args.isEmpty())
        EnterStartFolder(args[0]);

    velk::AnalysisState state;
    velk::WindowFlow flow(state);
    QObject::connect(&flow, &velk::WindowFlow::programEnded, &app, &QCoreApplication::quit);
    flow.start();
    return app.exec();
}
