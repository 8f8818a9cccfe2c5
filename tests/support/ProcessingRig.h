#pragma once

// The window rig of the widget tests that run the processing window: one window over
// a copy of a log in a temporary folder of its own, the file chooser starting in the
// log's folder, and its modal windows answered by a UserAnswers.

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "gui/processing/ProcessingWindow.h"
#include "support/WidgetTestSupport.h"

namespace velk::test {

// The chooser's prompts for the two output files.
inline const char* const kEventsPrompt = "Choose Event Output File";
inline const char* const kLifetimesPrompt = "Choose Lifetime Output File";

struct ProcessingRig {
    // The log goes to `inputName`, a path under the temporary folder.
    explicit ProcessingRig(const QByteArray& log,
                           const QString& inputName = QStringLiteral("input.txt"))
        : window(chooser), answers(chooser) {
        input = dir.filePath(inputName);
        QDir().mkpath(QFileInfo(input).path());
        WriteBytes(input, log);
        chooser.setDirectory(QFileInfo(input).path());
        loaded = window.load(input.toStdString());
        window.show();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // What the last run gave; fails the test when no run has ended.
    const RunResult& result() const {
        if (!window.lastResult())
            qFatal("no run has ended");
        return *window.lastResult();
    }
    template <typename T = QWidget>
    T* control(const QString& name) const {
        return Control<T>(&window, name);
    }
    QString text(const QString& name) const { return control<QLineEdit>(name)->text(); }
    QString message() const { return control<QLabel>(QStringLiteral("lblMessage"))->text(); }
    void tick(const QString& name, bool ticked) { SetTicked(control<QCheckBox>(name), ticked); }
    void press(const QString& name) { Click(&window, name); }

    // Presses Process and waits for the end of the run; false when no run ended.
    // Whether the run succeeded is left in lastRunSucceeded.
    bool processToEnd() {
        QSignalSpy finished(&window, &ProcessingWindow::runFinished);
        press(QStringLiteral("cmdProcess"));
        if (finished.count() == 0 && !finished.wait(60000))
            return false;
        lastRunSucceeded = finished.first().first().toBool();
        return true;
    }

    QTemporaryDir dir;
    FileSelectionWindow chooser;
    ProcessingWindow window;
    UserAnswers answers;
    QString input;
    bool loaded = false;
    bool lastRunSucceeded = false;
};

}  // namespace velk::test
