#include "WindowFlow.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <iostream>

#include "gui/common/WindowTools.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/runs/RunsWindow.h"
#ifdef VELK_HAVE_CAPTURE
#include "gui/capture/CaptureWindow.h"
#endif
#include "gui/selection/FileSelectionWindow.h"

namespace velk {

WindowFlow::WindowFlow(QObject* parent)
    : QObject(parent), selectFile_(std::make_unique<FileSelectionWindow>()) {
    // The program ends by the flow's own rules: the selection window stays loaded
    // while hidden, and the processing window is hidden while the review is open.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this,
            [this] { QTimer::singleShot(0, this, &WindowFlow::endIfNoWindowShown); });
    connect(selectFile_.get(), &FileSelectionWindow::inputChosen, this,
            [this] { openInput(selectFile_->selectedPath()); });
    connect(selectFile_.get(), &FileSelectionWindow::runsChosen, this,
            [this] { openRuns(selectFile_->selectedRunPaths()); });
    connect(selectFile_.get(), &FileSelectionWindow::exitRequested, this, &WindowFlow::endProgram);
    selectFile_->installEventFilter(this);
#ifdef VELK_HAVE_CAPTURE
    selectFile_->offerCapture(true);
    connect(selectFile_.get(), &FileSelectionWindow::captureRequested, this,
            &WindowFlow::openCapture);
#endif
}

WindowFlow::~WindowFlow() {
    selectFile_->removeEventFilter(this);
    if (runs_)
        runs_->disconnect(this);
}

void WindowFlow::start() {
    selectFile_->show();
}

bool WindowFlow::start(const QString& argument) {
    const QFileInfo info(argument);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!info.exists() || !selectFile_->setDirectory(folder) || !QDir::setCurrent(folder)) {
        std::cerr << "velk: cannot open \"" << argument.toStdString()
                  << "\"; starting in the current folder.\n";
        start();
        return false;
    }
    start();
    if (info.isFile()) {
        selectFile_->hide();
        openInput(QDir::toNativeSeparators(info.absoluteFilePath()).toStdString());
    }
    return true;
}

bool WindowFlow::openInput(const std::string& path) {
    auto window = std::make_unique<ProcessingWindow>(*selectFile_);
    if (!window->load(path)) {
        // Back to the selection window, which is shown before the message so that the
        // program never stands without a window; queued, so that the selection
        // window's own handler has finished hiding it.
        const QString message = window->loadError() + QStringLiteral(" Choose another input file.");
        QTimer::singleShot(0, selectFile_.get(), [this, message] {
            selectFile_->show();
            QMessageBox::warning(selectFile_.get(), QStringLiteral("Open Data File"), message);
        });
        return false;
    }
    connect(window.get(), &ProcessingWindow::exitRequested, this, &WindowFlow::endProgram);
    connect(window.get(), &ProcessingWindow::anotherLogRequested, this,
            &WindowFlow::backToSelection);
    retireProcessing();
    processing_ = std::move(window);
    PlaceWindow(processing_.get(), selectFile_.get());
    processing_->show();
    return true;
}

void WindowFlow::openRuns(const std::vector<std::string>& paths) {
    retireRuns();
    runs_ = std::make_unique<RunsWindow>(paths, RunPoolOptions{});
    connect(runs_.get(), &RunsWindow::closed, this, [this] {
        selectFile_->enterInputMode();
        selectFile_->show();
        selectFile_->raise();
        selectFile_->activateWindow();
    });
    // Over the selection window, as far as it stays on the screen. Placed as its own
    // opener: the selection window's dialog frame is thinner than the Runs window's,
    // and a window this tall would run off the screen by the difference.
    runs_->move(selectFile_->pos());
    PlaceWindow(runs_.get(), runs_.get());
    runs_->show();
    runs_->start();
}

// Deleted later, as the processing window is; its pool stops and waits for its workers.
void WindowFlow::retireRuns() {
    if (!runs_)
        return;
    runs_->disconnect(this);
    runs_->hide();
    runs_.release()->deleteLater();
}

void WindowFlow::openCapture() {
#ifdef VELK_HAVE_CAPTURE
    if (!capture_) {
        auto window = std::make_unique<CaptureWindow>(selectFile_->directory());
        connect(window.get(), &CaptureWindow::processRequested, this,
                &WindowFlow::processCapturedLog);
        connect(window.get(), &CaptureWindow::closed, selectFile_.get(), &QWidget::show);
        capture_ = std::move(window);
        PlaceWindow(capture_.get(), selectFile_.get());
    }
    selectFile_->hide();
    capture_->show();
    capture_->raise();
#endif
}

// The selection window again, in the folder of the log just left, and the
// processing window of that log gone with its files and windows.
void WindowFlow::backToSelection() {
    if (processing_) {
        const QFileInfo log(QString::fromStdString(processing_->inputPath()));
        selectFile_->setDirectory(log.absolutePath());
    }
    selectFile_->enterInputMode();
    selectFile_->show();
    selectFile_->raise();
    selectFile_->activateWindow();
    retireProcessing();
}

// Deleted later: the window may be in the middle of its own handler.
void WindowFlow::retireProcessing() {
    if (!processing_)
        return;
    processing_->disconnect(this);
    processing_->hide();
    processing_.release()->deleteLater();
}

void WindowFlow::processCapturedLog(const QString& path) {
    if (capture_)
        capture_->hide();
    openInput(path.toStdString());
}

bool WindowFlow::eventFilter(QObject* watched, QEvent* event) {
    // Closing the selection window before an input is chosen leaves no window.
    if (watched == selectFile_.get() && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &WindowFlow::endIfNoWindowShown);
    return QObject::eventFilter(watched, event);
}

void WindowFlow::endIfNoWindowShown() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            return;
    }
    endProgram();
}

void WindowFlow::endProgram() {
    if (ended_)
        return;
    ended_ = true;
    emit programEnded();
}

}  // namespace velk
