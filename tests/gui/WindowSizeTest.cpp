// Every window fits a 1366×768 screen less a 40 px panel, title bar included, with
// the fonts of the machine and under the fontconfig setups of tests/data/fonts (see
// tests/gui/CMakeLists.txt). A setup may name the fixed-pitch family it stands for
// in VELK_EXPECTED_MONOSPACE; where that family is not installed it is skipped.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "batch/BatchSession.h"
#ifdef VELK_HAVE_CAPTURE
#include "gui/capture/CaptureWindow.h"
#endif
#include "gui/common/WindowTools.h"
#include "gui/plots/PlotsWindow.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/quality/QualityWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/runs/RunsWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/QtWait.h"

namespace velk {

namespace {

// The smallest laptop screen in use, less the panel and a window's title bar.
constexpr int kScreenWidth = 1366;
// 768 − 40 − 32 leaves 696 px. The checks below use size() and minimumSizeHint(), which leave out
// the window frame, so the title bar is taken off the limit here instead of being added to each
// window.
constexpr int kScreenHeight = 768 - 40 - 32;

}  // namespace

// QTEST_MAIN runs initTestCase once, then each row of fitsASmallScreen, then
// statisticsLeaveProcessInView. The batch result and the temporary folder live on this object, so
// every row shares them.
class WindowSizeTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void fitsASmallScreen_data();
    void fitsASmallScreen();
    void statisticsLeaveProcessInView();

  private:
    // The Runs window with its table filled, from two copies of the example log.
    std::unique_ptr<QWidget> combinedRuns();

    // Made once in initTestCase and handed to the statistics, plots and quality rows. If
    // initTestCase skips, no test of the class runs, so no row meets it unset.
    std::shared_ptr<const RunResult> result_;
    // Lives as long as the test object. combinedRuns copies its logs here, and any copies already
    // present are reused.
    QTemporaryDir folder_;
};

// Returns nullptr when a copy fails, the run does not start, or the combined view never shows. The
// caller checks this with QVERIFY before using the window.
std::unique_ptr<QWidget> WindowSizeTest::combinedRuns() {
    std::vector<std::string> logs;
    for (const char* name : {"day1.txt", "day2.txt"}) {
        const QString path = folder_.filePath(QString::fromLatin1(name));
        // QFile::copy does not overwrite an existing file, so the exists check lets a second call
        // keep the earlier copies instead of failing.
        if (!QFile::exists(path) &&
            !QFile::copy(QStringLiteral(VELK_EXAMPLES "/example.txt"), path))
            return nullptr;
        logs.push_back(path.toStdString());
    }
    auto runs = std::make_unique<RunsWindow>(logs, RunPoolOptions{});
    // The window is returned only once the combined view is shown, so its size is measured with
    // the table filled rather than empty.
    if (!runs->start() || !test::WaitFor([&] { return runs->combinedShown(); }))
        return nullptr;
    return runs;
}

// Checks the font setup first, then runs the example log once to build result_.
void WindowSizeTest::initTestCase() {
    const QString expected = qEnvironmentVariable("VELK_EXPECTED_MONOSPACE");
    // QFontInfo gives the family that FixedPitchFont(9) actually resolves to on this machine,
    // which may differ from the one requested.
    const QString family = QFontInfo(FixedPitchFont(9)).family();
    // An unset variable means no expectation, and the machine's own fonts are used as they are. A
    // skip here skips every test of the class.
    if (!expected.isEmpty() && family != expected)
        QSKIP(qPrintable(expected + QStringLiteral(" is not installed; the boxes get ") + family));
    // The batch is run to its end so the windows get a complete result, as they would after a real
    // run.
    BatchSession session;
    QVERIFY(session.openInput(VELK_EXAMPLES "/example.txt"));
    QVERIFY(session.begin(BatchOptions{}));
    QCOMPARE(session.runToEnd(), BatchStatus::Finished);
    result_ = session.result();
}

// One row per window. The "capture" row has no branch of its own and falls into the final else of
// fitsASmallScreen.
void WindowSizeTest::fitsASmallScreen_data() {
    QTest::addColumn<QString>("window");
    for (const char* name :
         {"selection", "processing", "statistics", "review", "plots", "quality", "capture", "runs"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each row builds its window, shows it, and checks two sizes against the limit: the size the
// window cannot shrink below, and the size it opens at.
void WindowSizeTest::fitsASmallScreen() {
    QFETCH(QString, window);
    // Declared before `shown`, so it is destroyed after it. The ProcessingWindow built from it
    // therefore never outlives it.
    FileSelectionWindow chooser;
    std::unique_ptr<QWidget> shown;
    if (window == QLatin1String("selection")) {
        shown = std::make_unique<FileSelectionWindow>();
    } else if (window == QLatin1String("processing")) {
        shown = std::make_unique<ProcessingWindow>(chooser);
    } else if (window == QLatin1String("statistics")) {
        shown = std::make_unique<StatisticsWindow>(result_);
    } else if (window == QLatin1String("review")) {
        // The session must open the log before ownership passes to the window.
        auto review = std::make_unique<ReviewSession>();
        QVERIFY(review->open(VELK_EXAMPLES "/example.txt"));
        shown = std::make_unique<ReviewWindow>(std::move(review));
    } else if (window == QLatin1String("plots")) {
        shown = std::make_unique<PlotsWindow>(result_);
    } else if (window == QLatin1String("quality")) {
        shown = std::make_unique<QualityWindow>(result_, QStringLiteral("Data Quality"));
    } else if (window == QLatin1String("runs")) {
        // combinedRuns may return nullptr. The QVERIFY ends the row before `shown` is used below.
        shown = combinedRuns();
        QVERIFY(shown);
    } else {
#ifdef VELK_HAVE_CAPTURE
        shown = std::make_unique<CaptureWindow>(QDir::tempPath());
#else
        QSKIP("built without the capture window");
#endif
    }
    // Turned off so the unique_ptr stays the only owner. With the attribute set, closing the
    // window would delete it under the pointer.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    shown->show();
    // Sizes are read only after the window is exposed, that is, after it has been laid out and
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QSize size = shown->size();
    // The larger of the two in each dimension. For example, a hint of 900×600 with a minimum of
    // 1000×0 gives 1000×600. The window cannot be made smaller than this, so this is what must
    // fit.
    const QSize least = shown->minimumSizeHint().expandedTo(shown->minimumSize());
    QVERIFY2(least.width() <= kScreenWidth && least.height() <= kScreenHeight,
             qPrintable(QStringLiteral("needs %1×%2").arg(least.width()).arg(least.height())));
    // Checked separately, because a window whose minimum fits can still open larger than the
    // screen.
    QVERIFY2(size.width() <= kScreenWidth && size.height() <= kScreenHeight,
             qPrintable(QStringLiteral("opens at %1×%2").arg(size.width()).arg(size.height())));
}

// The statistics window opens after a run; the user may want Process next.
void WindowSizeTest::statisticsLeaveProcessInView() {
    FileSelectionWindow chooser;
    ProcessingWindow processing(chooser);
    QVERIFY(processing.load(VELK_EXAMPLES "/example.txt"));
    // A fixed spot near the top left, so the statistics window has to find room beside or below
    // the processing window.
    processing.move(40, 40);
    processing.show();
    QVERIFY(QTest::qWaitForWindowExposed(&processing));
    // Ticking this makes the run open the statistics window when it ends.
    processing.findChild<QCheckBox*>(QStringLiteral("chkStatistics"))->setChecked(true);
    // The spy is made before startRun, so a runFinished emitted early is still counted.
    QSignalSpy finished(&processing, &ProcessingWindow::runFinished);
    QVERIFY(processing.startRun(BatchOptions{}));
    // Allows up to 30 s for the run.
    QVERIFY(finished.wait(30000));
    QWidget* statistics = processing.statisticsWindow();
    QVERIFY(statistics != nullptr);
    const auto* process = processing.findChild<QWidget*>(QStringLiteral("cmdProcess"));
    // The button's rectangle in screen coordinates, so it can be compared with the statistics
    // window's frameGeometry.
    const QRect button(process->mapToGlobal(QPoint(0, 0)), process->size());
    // availableGeometry leaves out panels, so the window must fit in the part of the screen the
    // user can actually use.
    const QRect area = processing.screen()->availableGeometry();
    QVERIFY2(area.contains(statistics->frameGeometry()),
             qPrintable(QStringLiteral("statistics at %1,%2 %3×%4 run off the screen")
                            .arg(statistics->x())
                            .arg(statistics->y())
                            .arg(statistics->width())
                            .arg(statistics->height())));
    QVERIFY2(!statistics->frameGeometry().intersects(button),
             qPrintable(QStringLiteral("statistics at %1,%2 %3×%4 cover Process at %5,%6")
                            .arg(statistics->x())
                            .arg(statistics->y())
                            .arg(statistics->width())
                            .arg(statistics->height())
                            .arg(button.x())
                            .arg(button.y())));
}

}  // namespace velk

// QTEST_MAIN supplies main() with a QApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(velk::WindowSizeTest)
#include "WindowSizeTest.moc"
