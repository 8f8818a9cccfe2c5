#include "WindowFlow.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include "gui/processing/ProcessingWindow.h"
#include "gui/selection/FileSelectionWindow.h"

namespace velk {

WindowFlow::WindowFlow(AnalysisState& state, QObject* parent)
    : QObject(parent), state_(state), selectFile_(std::make_unique<FileSelectionWindow>(state)) {
    // The program ends by the flow's own rules: the selection window stays loaded
    // while hidden, and the processing window is hidden while the review is open.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this,
            [this] { QTimer::singleShot(0, this, &WindowFlow::endIfNoWindowShown); });
    connect(selectFile_.get(), &FileSelectionWindow::inputChosen, this, &WindowFlow::openInput);
    connect(selectFile_.get(), &FileSelectionWindow::exitRequested, this, &WindowFlow::endProgram);
    selectFile_->installEventFilter(this);
}

WindowFlow::~WindowFlow() {
    selectFile_->removeEventFilter(this);
}

void WindowFlow::start() {
    selectFile_->show();
}

bool WindowFlow::openInput() {
    if (processing_) {
        processing_->show();
        processing_->raise();
        return true;
    }
    auto window = std::make_unique<ProcessingWindow>(state_, *selectFile_);
    if (!window->load()) {
        QMessageBox::warning(nullptr, QStringLiteral("Open Data File"),
                             window->loadError() + QStringLiteral(" Choose another input file."));
        // Queued, so that the selection window's own handler has finished hiding it.
        QTimer::singleShot(0, selectFile_.get(), &QWidget::show);
        return false;
    }
    connect(window.get(), &ProcessingWindow::exitRequested, this, &WindowFlow::endProgram);
    processing_ = std::move(window);
    processing_->show();
    return true;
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
