// A whole run driven by the keyboard alone: every step below is a key pressed in
// the window that has the focus, as a user without a mouse would.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "gui/WindowFlow.h"
#include "gui/plots/PlotsWindow.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/quality/QualityWindow.h"
#include "gui/runs/RunsWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;

namespace {

constexpr int kMostTabs = 40;

// The control that takes the keys once `window` is the active window.
QWidget* KeyTarget(QWidget* window) {
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
        return nullptr;
    QWidget* focused = window->focusWidget();
    return focused != nullptr ? focused : window;
}

bool Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = KeyTarget(window);
    if (target == nullptr)
        return false;
    QTest::keyClick(target, key, modifiers);
    return true;
}

bool Type(QWidget* window, const QString& text) {
    QWidget* target = KeyTarget(window);
    if (target == nullptr)
        return false;
    QTest::keyClicks(target, text);
    return true;
}

// Presses Tab until the control named `name` has the focus; the controls passed on
// the way are added to `passed`.
bool TabTo(QWidget* window, const QString& name, QWidgetList* passed = nullptr) {
    for (int tab = 0; tab < kMostTabs; ++tab) {
        QWidget* focused = KeyTarget(window);
        if (focused != nullptr && focused->objectName() == name)
            return true;
        if (passed != nullptr && focused != nullptr)
            passed->append(focused);
        if (!Press(window, Qt::Key_Tab))
            return false;
    }
    return false;
}

bool IsReadOnlyBox(const QWidget* widget) {
    const auto* box = qobject_cast<const QLineEdit*>(widget);
    return box != nullptr && box->isReadOnly();
}

}  // namespace

class KeyboardRunTest : public QObject {
    Q_OBJECT

  private slots:
    void wholeRunByKeyboard();
    void runsByKeyboard();
};

void KeyboardRunTest::wholeRunByKeyboard() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(ExampleLog(), folder.filePath(QStringLiteral("run.txt"))));
    WindowFlow flow;
    QSignalSpy ended(&flow, &WindowFlow::programEnded);
    QVERIFY(flow.selectFile().setDirectory(folder.path()));
    flow.start();

    // Open: the file list has the focus; the log is the first and only file.
    FileSelectionWindow* selection = &flow.selectFile();
    QVERIFY(Press(selection, Qt::Key_Home));
    QVERIFY(Press(selection, Qt::Key_Return));
    ProcessingWindow* processing = flow.processing();
    QVERIFY(processing != nullptr);

    // Choose the statistics and an events file; Enter presses Process, and the
    // chooser, open with its name box ready, takes the name and Enter.
    QVERIFY(TabTo(processing, QStringLiteral("chkStatistics")));
    QVERIFY(Press(processing, Qt::Key_Space));
    QVERIFY(TabTo(processing, QStringLiteral("chkEvent")));
    QVERIFY(Press(processing, Qt::Key_Space));
    bool named = false;
    QTimer::singleShot(0, selection, [&] {
        named = Type(selection, QStringLiteral("events")) && Press(selection, Qt::Key_Return);
        if (!named)
            selection->close();
    });
    QSignalSpy finished(processing, &ProcessingWindow::runFinished);
    QVERIFY(Press(processing, Qt::Key_Return));
    QVERIFY(named);
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("events.txt"))));

    // Read: the figures are there, and Tab reaches the buttons without stopping
    // on one of them.
    StatisticsWindow* statistics = processing->statisticsWindow();
    QVERIFY(statistics != nullptr);
    const QString records = statistics->findChild<QLineEdit*>(QStringLiteral("txtLine_0"))->text();
    QCOMPARE(records, processing->findChild<QLineEdit*>(QStringLiteral("txtRecordsRead"))->text());
    QVERIFY(records.toLongLong() > 0);
    QWidgetList passed;
    QVERIFY(TabTo(statistics, QStringLiteral("cmdQuality"), &passed));
    QVERIFY2(std::none_of(passed.begin(), passed.end(), IsReadOnlyBox),
             qPrintable(QStringLiteral("Tab stopped on %1 boxes").arg(passed.size())));

    // Quality, then Plots, each closed by Esc, back to the statistics.
    QVERIFY(Press(statistics, Qt::Key_Return));
    QPointer<QualityWindow> quality = statistics->qualityWindow();
    QVERIFY(quality != nullptr);
    QVERIFY(Press(quality, Qt::Key_Escape));
    QTRY_VERIFY(quality.isNull() || quality->isHidden());
    QVERIFY(TabTo(statistics, QStringLiteral("cmdPlots")));
    QVERIFY(Press(statistics, Qt::Key_Enter));
    QPointer<PlotsWindow> plots = statistics->plotsWindow();
    QVERIFY(plots != nullptr);
    QVERIFY(Press(plots, Qt::Key_Escape));
    QTRY_VERIFY(plots.isNull() || plots->isHidden());

    // Alt+C closes the statistics; the focus comes back to Process, never to Exit.
    QVERIFY(Press(statistics, Qt::Key_C, Qt::AltModifier));
    QTRY_VERIFY(processing->statisticsWindow() == nullptr);
    QWidget* focused = KeyTarget(processing);
    QVERIFY(focused != nullptr);
    QCOMPARE(focused->objectName(), QStringLiteral("cmdProcess"));

    // Another log: the selection window comes back in the same folder, ready for
    // the keyboard, and opens the next log without a restart.
    QVERIFY(TabTo(processing, QStringLiteral("cmdOpenAnother")));
    QVERIFY(Press(processing, Qt::Key_Return));
    QTRY_VERIFY(selection->isVisible());
    QVERIFY(Type(selection, QStringLiteral("r")));  // the list's search: run.txt, not events.txt
    QVERIFY(Press(selection, Qt::Key_Return));
    QTRY_VERIFY(flow.processing() != nullptr && flow.processing()->isVisible());
    ProcessingWindow* another = flow.processing();
    QCOMPARE(another->findChild<QLineEdit*>(QStringLiteral("txtInputFile"))->text(),
             QDir::toNativeSeparators(folder.filePath(QStringLiteral("run.txt"))));
    QCOMPARE(ended.count(), 0);

    // Close: Exit, reached by Tab and pressed by Enter, ends the program.
    QVERIFY(TabTo(another, QStringLiteral("cmdExit")));
    QVERIFY(Press(another, Qt::Key_Return));
    QCOMPARE(ended.count(), 1);
}

// Two logs picked with Shift, processed as runs; one left out, the other's
// statistics opened and closed, and the Runs window closed, all by keys.
void KeyboardRunTest::runsByKeyboard() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"day1.txt", "day2.txt"})
        QVERIFY(QFile::copy(ExampleLog(), folder.filePath(QString::fromLatin1(name))));
    WindowFlow flow;
    QVERIFY(flow.selectFile().setDirectory(folder.path()));
    flow.start();
    FileSelectionWindow* selection = &flow.selectFile();
    QVERIFY(Press(selection, Qt::Key_Home));
    QVERIFY(Press(selection, Qt::Key_Down, Qt::ShiftModifier));
    QVERIFY(Press(selection, Qt::Key_Return));
    RunsWindow* runs = flow.runs();
    QVERIFY(runs != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(runs->combinedShown(), 60000);
    QCOMPARE(runs->combined().runs.size(), std::size_t{2});

    // The table has the keys: Space leaves the first run out, Enter opens the
    // statistics of the run highlighted.
    QVERIFY(Press(runs, Qt::Key_Space));
    QTRY_COMPARE(runs->combined().includedRuns, std::size_t{1});
    QVERIFY(Press(runs, Qt::Key_Return));
    QPointer<StatisticsWindow> statistics = runs->statisticsWindow();
    QVERIFY(statistics != nullptr);
    QVERIFY(Press(statistics, Qt::Key_C, Qt::AltModifier));
    QTRY_VERIFY(statistics.isNull());

    QVERIFY(Press(runs, Qt::Key_Escape));
    QTRY_VERIFY(selection->isVisible());
}

QTEST_MAIN(KeyboardRunTest)
#include "KeyboardRunTest.moc"
