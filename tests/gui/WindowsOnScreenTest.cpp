// The windows of a run open wholly on a 1366×768 screen and leave in view what the
// user needs next. Run offscreen on a screen of that size, and, where a window
// manager can be started, under Xvfb with it (tools/placement-check.sh).
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "batch/BatchSession.h"
#include "gui/WindowFlow.h"
#include "gui/plots/PlotsWindow.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/quality/QualityWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/runs/RunsWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"

namespace velk {

namespace {

// Maps only the top-left corner and keeps the widget's size, which is enough for the unrotated
// child widgets it is used on. The result excludes any frame.
QRect ScreenRectOf(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The |= operator yields the bounding rectangle, so the result is one box that also covers the
// gaps between the five buttons. Starting from a null QRect, the first union simply takes the
// first button's rectangle.
QRect StatisticsButtons(const StatisticsWindow* statistics) {
    QRect buttons;
    for (const char* name : {"cmdPrintWindow", "cmdPlots", "cmdQuality", "cmdClose", "cmdHelp"})
        buttons |= ScreenRectOf(statistics->findChild<QWidget*>(QString::fromLatin1(name)));
    return buttons;
}

// The review window is found among the top-level widgets, not through an accessor. It returns the
// first visible ReviewWindow, or nullptr if none is shown.
ReviewWindow* VisibleReviewWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* review = qobject_cast<ReviewWindow*>(window); review && review->isVisible())
            return review;
    }
    return nullptr;
}

// For example, QRect(10, 20, 300, 200) gives "10,20 300×200".
QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits until the window manager has framed and placed the window.
bool Settled(QWidget* window) {
    // False if the window is not exposed within qWaitForWindowExposed's timeout.
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QRect last;
    // Polls, within qWaitFor's default of 5 s, until two polls in a row give the same frame and
    // that frame encloses the client area. The first poll compares against an empty QRect, so at
    // least two polls are needed.
    return QTest::qWaitFor([&] {
        const QRect now = window->frameGeometry();
        const bool same = now == last;
        last = now;
        return same && now.contains(window->geometry());
    });
}

// Measures against the screen of `of`, the window the user came from, not the screen the window
// itself reports. `why` is filled even on success, so later checks can reuse its text.
bool OnScreen(const QWidget* window, const QWidget* of, QString& why) {
    const QRect area = of->screen()->availableGeometry();
    // The message is built before the check so it describes the frame that was tested.
    why = QStringLiteral("%1 at %2, the screen's area %3")
              .arg(window->objectName(), Describe(window->frameGeometry()), Describe(area));
    return area.contains(window->frameGeometry());
}

}  // namespace

class WindowsOnScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void runWindowsOnScreen_data();
    void runWindowsOnScreen();
    void runsWindowsOnScreen_data();
    void runsWindowsOnScreen();
};

// The processing window is placed at three spots. The windows it opens must stay on screen and
// clear of its controls at each of them.
void WindowsOnScreenTest::runWindowsOnScreen_data() {
    QTest::addColumn<QPoint>("processingAt");
    QTest::newRow("top left") << QPoint(0, 0);
    QTest::newRow("middle") << QPoint(300, 90);
    QTest::newRow("low") << QPoint(480, 180);
}

void WindowsOnScreenTest::runWindowsOnScreen() {
    QFETCH(QPoint, processingAt);
    FileSelectionWindow chooser;
    ProcessingWindow processing(chooser);
    QVERIFY(processing.load(VELK_EXAMPLES "/example.txt"));
    processing.move(processingAt);
    processing.show();
    // Placed by the test, not by the program: only its being shown is waited for.
    QVERIFY(QTest::qWaitForWindowExposed(&processing));
    // Makes the run open the statistics window when it ends.
    processing.findChild<QCheckBox*>(QStringLiteral("chkStatistics"))->setChecked(true);
    // Made before startRun so a quick finish is not missed.
    QSignalSpy finished(&processing, &ProcessingWindow::runFinished);
    QVERIFY(processing.startRun(BatchOptions{}));
    QVERIFY(finished.wait(30000));
    QString why;

    StatisticsWindow* statistics = processing.statisticsWindow();
    QVERIFY(statistics != nullptr);
    // The window manager may still move the window after it is shown, so the placement is checked
    // only once it has settled.
    QVERIFY(Settled(statistics));
    QVERIFY2(OnScreen(statistics, &processing, why), qPrintable(why));
    const QRect process =
        ScreenRectOf(processing.findChild<QWidget*>(QStringLiteral("cmdProcess")));
    // Reuses the statistics description OnScreen left in `why`.
    QVERIFY2(!statistics->frameGeometry().intersects(process), qPrintable(why));

    statistics->findChild<QPushButton*>(QStringLiteral("cmdQuality"))->click();
    QualityWindow* quality = statistics->qualityWindow();
    QVERIFY(quality != nullptr);
    QVERIFY(Settled(quality));
    QVERIFY2(OnScreen(quality, &processing, why), qPrintable(why));
    // The quality window must leave the processing window's corrections area uncovered.
    QVERIFY2(!quality->frameGeometry().intersects(processing.correctionsRect()),
             qPrintable(why + QStringLiteral(" covers the corrections at ") +
                        Describe(processing.correctionsRect())));
    // Closed before the plots open, so each window is placed and checked on its own.
    quality->close();

    statistics->findChild<QPushButton*>(QStringLiteral("cmdPlots"))->click();
    PlotsWindow* plots = statistics->plotsWindow();
    QVERIFY(plots != nullptr);
    QVERIFY(Settled(plots));
    QVERIFY2(OnScreen(plots, &processing, why), qPrintable(why));
    // The plots window must not cover any of the statistics window's buttons. Because the box
    // covers the gaps between them, that whole strip stays clear.
    QVERIFY2(!plots->frameGeometry().intersects(StatisticsButtons(statistics)),
             qPrintable(why + QStringLiteral(" covers the buttons at ") +
                        Describe(StatisticsButtons(statistics))));
    plots->close();
    // The statistics window is closed through its own button before the review test starts.
    statistics->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();

    // The review takes the processing window's turn; that window comes back where
    // it was.
    const QPoint before = processing.geometry().topLeft();
    processing.findChild<QPushButton*>(QStringLiteral("cmdReview"))->click();
    ReviewWindow* review = VisibleReviewWindow();
    QVERIFY(review != nullptr);
    QVERIFY(Settled(review));
    QVERIFY2(OnScreen(review, &processing, why), qPrintable(why));
    review->close();
    // The processing window is shown again after the review closes, so it is waited for before its
    // position is compared.
    QVERIFY(QTest::qWaitForWindowExposed(&processing));
    // QTRY_COMPARE retries until the positions match or its timeout ends, which allows for the
    // window manager placing the window late.
    QTRY_COMPARE(processing.geometry().topLeft(), before);
}

void WindowsOnScreenTest::runsWindowsOnScreen_data() {
    QTest::addColumn<QPoint>("selectionAt");
    QTest::newRow("top left") << QPoint(0, 0);
    // A start low and to the right, where a window opened beside the selection window could run
    // off the screen.
    QTest::newRow("low right") << QPoint(760, 320);
}

// The Runs window from the selection, and a run's statistics from the Runs window.
void WindowsOnScreenTest::runsWindowsOnScreen() {
    QFETCH(QPoint, selectionAt);
    // Two copies of the example log give the folder two runs, so the Runs window has a combined
    // view to show.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"day1.txt", "day2.txt"})
        QVERIFY(QFile::copy(QStringLiteral(VELK_EXAMPLES "/example.txt"),
                            folder.filePath(QString::fromLatin1(name))));
    WindowFlow flow;
    // The directory is set before start, so the selection window opens on the folder of copies.
    QVERIFY(flow.selectFile().setDirectory(folder.path()));
    flow.selectFile().move(selectionAt);
    flow.start();
    QVERIFY(QTest::qWaitForWindowExposed(&flow.selectFile()));
    // This button opens the Runs window for the whole folder, which flow.runs() then returns.
    flow.selectFile().findChild<QPushButton*>(QStringLiteral("cmdRunsFolder"))->click();
    RunsWindow* runs = flow.runs();
    QVERIFY(runs != nullptr);
    // Allows up to 60 s, because both logs are processed before the combined view appears.
    QTRY_VERIFY_WITH_TIMEOUT(runs->combinedShown(), 60000);
    QString why;
    QVERIFY(Settled(runs));
    // Judged against the selection window's screen, which is where the user started.
    QVERIFY2(OnScreen(runs, &flow.selectFile(), why), qPrintable(why));

    auto* table = runs->findChild<QTableWidget*>(QStringLiteral("tblRuns"));
    // Emitting activated directly opens the statistics of the first row without a double click.
    // Column 1 is just a cell of that row.
    emit table->activated(table->model()->index(0, 1));
    StatisticsWindow* statistics = runs->statisticsWindow();
    QVERIFY(statistics != nullptr);
    QVERIFY(Settled(statistics));
    // This time the window is judged against the Runs window's screen, since that is the window it
    // opens from.
    QVERIFY2(OnScreen(statistics, runs, why), qPrintable(why));
}

}  // namespace velk

// QTEST_MAIN supplies main() with a QApplication. The .moc include is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_MAIN(velk::WindowsOnScreenTest)
#include "WindowsOnScreenTest.moc"
