// The plots window driven as a user drives it: opened from the statistics window
// after a run, its tabs and charts, the log scale, the refit, and the saved images
// and data.

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "analysis/LifetimeFit.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "engine/RecordReader.h"
#include "gui/plots/PlotCharts.h"
#include "gui/plots/PlotsWindow.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/ProcessingRig.h"
#include "support/QtWait.h"

using namespace velk;
using namespace velk::test;

// Registers PlotKind with the meta-type system so that QTest::addColumn<PlotKind> and QFETCH can
// carry it through the data rows below.
Q_DECLARE_METATYPE(velk::PlotKind)

namespace {

// The processing window's default lifetime limits, which its runs use.
constexpr std::int32_t kMinNs = 200;
// Both limits also go into the summaries and batch options in Collect, and they appear in the
// window titles checked below as "lifetimes 200 to 10000 ns".
constexpr std::int32_t kMaxNs = 10000;

// Too few decays for a fit (18 candidates where 20 are needed).
const QString kFewDecaysLog = QStringLiteral(VELK_EXAMPLES "/example.txt");

// The summaries of a pass over a log, gathered apart from any window.
std::shared_ptr<const RunSummaries> Collect(const QString& log) {
    // The summaries get the same limits as the batch options below, so they match what the
    // processing window gathers for a run with its defaults; tests compare the window's fit
    // against a fit of these.
    auto summaries = std::make_shared<RunSummaries>(kMinNs, kMaxNs);
    AnalysisState state;
    RecordReader reader;
    if (!reader.open(log.toStdString()))
        qFatal("cannot read %s", qPrintable(log));
    // The state only borrows the reader, which lives on this function's stack; the run reads it to
    // the end before the function returns, so the pointer is never used after the reader is gone.
    state.Input = &reader;
    CollectingWriters writers(summaries.get());
    BatchRun run(state, writers);
    BatchOptions options;
    options.minLifetime = kMinNs;
    options.maxLifetime = kMaxNs;
    // Any failure ends the whole test program through qFatal, because without the summaries no
    // test that uses them could mean anything.
    if (!run.begin(options) || run.runToEnd() != BatchStatus::Finished)
        qFatal("the pass over %s failed", qPrintable(log));
    return summaries;
}

// Converts the library's fit description to a QString so that it can be compared directly with the
// window's label text.
QString Describe(const LifetimeFitResult& fit) {
    return QString::fromStdString(DescribeFit(fit));
}

// Maps each plot kind to the objectName of its chart view. Any value outside the five listed cases
// gets an empty name.
const char* ChartName(PlotKind kind) {
    switch (kind) {
        case PlotKind::Lifetime:
            return "chartLifetime";
        case PlotKind::Rate:
            return "chartRate";
        case PlotKind::Tot:
            return "chartTot";
        case PlotKind::Flux:
            return "chartFlux";
        case PlotKind::Tof:
            return "chartTof";
    }
    return "";
}

// Returns null when no chart view of that name is found. Most callers dereference the result at
// once, so a renamed view shows up as a crash rather than a failed check.
QChart* ChartOf(const QWidget* window, PlotKind kind) {
    const auto* view = Control<QChartView>(window, QString::fromLatin1(ChartName(kind)));
    return view != nullptr ? view->chart() : nullptr;
}

// Keeps the chart's own order, so QCOMPARE against a QStringList also checks the order in which
// the series were added.
QStringList SeriesNames(const QChart* chart) {
    QStringList names;
    for (const QAbstractSeries* series : chart->series())
        names << series->name();
    return names;
}

// Returns the first series with that name. It returns null when there is none, and also when the
// series of that name is not a QLineSeries, because the qobject_cast fails.
const QLineSeries* SeriesNamed(const QChart* chart, const QString& name) {
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == name)
            return qobject_cast<const QLineSeries*>(series);
    }
    return nullptr;
}

// Returns null unless the chart has exactly one axis in that orientation. A chart that kept an old
// axis beside a new one, for example after switching the log scale, therefore fails the callers'
// checks.
QAbstractAxis* AxisOf(const QChart* chart, Qt::Orientation orientation) {
    const QList<QAbstractAxis*> axes = chart->axes(orientation);
    return axes.size() == 1 ? axes.first() : nullptr;
}

// The heights a series draws, one per bin: a histogram draws each bin's top as two
// points between a point on the floor at either end.
QList<double> Heights(const QLineSeries* series, bool histogram) {
    // In histogram mode, n bins give 2n + 2 points: a floor point, then each bin's left and right
    // top, then a floor point. For 2 bins (6 points), i takes 1 and 3 and reads the left tops; i =
    // 5 stops because 7 is not below 6.
    const QList<QPointF> points = series->points();
    QList<double> heights;
    // A plain line draws one point per value, so every y is a height.
    if (!histogram) {
        for (const QPointF& p : points)
            heights << p.y();
        return heights;
    }
    for (qsizetype i = 1; i + 2 < points.size(); i += 2)
        heights << points[i].y();
    return heights;
}

// Assumes every row has more than `column` entries; there is no bounds check on the index.
QList<double> TableColumn(const PlotTable& table, int column) {
    QList<double> values;
    for (const std::vector<double>& row : table.rows)
        values << row[static_cast<std::size_t>(column)];
    return values;
}

// Relies on the tab index being equal to the PlotKind value. It clicks the centre of the tab with
// the mouse, as a user would, rather than setting the current index.
void ClickTab(QWidget* window, PlotKind kind) {
    QTabBar* bar = Control<QTabWidget>(window, QStringLiteral("tabPlots"))->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(kind)).center());
}

// The window's one-line status text, where it reports saves and refused or bad settings.
QString Message(const QWidget* window) {
    return Control<QLabel>(window, QStringLiteral("lblMessage"))->text();
}

// True for an image with nothing drawn on it.
bool OneColour(const QImage& image) {
    // Converting to RGB32 makes every pixel comparable as one value whatever the saved format was.
    // Each pixel is then compared with the top-left one; an empty image counts as one colour.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) != rgb.pixel(0, 0))
                return false;
        }
    }
    return true;
}

// The text on the pages of a PDF file, read by pdftotext when it is installed.
std::optional<QString> PdfText(const QString& path) {
    // Returns nullopt only when the tool is missing, so that the caller can skip. A failed or
    // timed-out run gives an empty string instead, so the caller's page check fails rather than
    // skipping.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess reader;
    // The "-" output argument makes pdftotext write the text to standard output, which is read
    // below.
    reader.start(tool, {path, QStringLiteral("-")});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return QString();
    // simplified() collapses line breaks and runs of spaces, so a title broken over lines on the
    // page still matches as one phrase.
    return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
}

// Scans every widget in the application, so it also finds plots windows that the statistics window
// no longer points to. Windows that are hidden are left out.
QList<PlotsWindow*> VisiblePlotsWindows() {
    QList<PlotsWindow*> open;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* plots = qobject_cast<PlotsWindow*>(widget);
        if (plots != nullptr && plots->isVisible())
            open << plots;
    }
    return open;
}

// The path chooser's stand-in: gives one answer and records what it was asked; and
// the question before a file is replaced, answered with `replace`.
struct PathAnswer {
    // The path the chooser returns for every question; an empty string stands for the user
    // cancelling.
    QString answer;
    QStringList captions;
    QStringList suggested;
    bool replace = true;
    // The paths the window asked about replacing, in order; the tests expect at most one.
    QStringList askedToReplace;

    PlotsWindow::PathChooser chooser() {
        // The lambda captures `this`, so the PathAnswer must outlive every use of the chooser by
        // the window. The third argument is ignored.
        return [this](const QString& caption, const QString& suggestion, const QString&) {
            captions << caption;
            suggested << suggestion;
            return answer;
        };
    }
    PlotsWindow::ReplaceQuestion replaceQuestion() {
        // Records each path the window asks about and gives the same `replace` answer every time.
        return [this](const QString&, const QString& path) {
            askedToReplace << path;
            return replace;
        };
    }
};

// A plots window over a summaries, its run's three files in a folder of its own.
struct PlotsRig {
    // `window` is built in the initialiser list with paths from `dir`. This only works because
    // `dir` is declared first and so is constructed first. The fourth RunFiles entry is left
    // empty.
    explicit PlotsRig(std::shared_ptr<const RunSummaries> summaries)
        : window(std::move(summaries),
                 RunFiles{path("input.txt").toStdString(), path("events.txt").toStdString(),
                          path("lifetimes.txt").toStdString(), std::string()}) {
        // The three run files are written after the window has their paths but before it is shown.
        // They are the only files in the folder, so a listing of it starts at three entries.
        WriteBytes(path(QStringLiteral("input.txt")), "the run's log\r\n");
        WriteBytes(path(QStringLiteral("events.txt")), "the run's events\r\n");
        WriteBytes(path(QStringLiteral("lifetimes.txt")), "the run's lifetimes\r\n");
        // The window keeps lambdas that point into `answer`. Since members are destroyed in
        // reverse order, `window` goes before `answer`, and the lambdas never outlive it.
        window.setPathChooser(answer.chooser());
        window.setReplaceQuestion(answer.replaceQuestion());
        window.show();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Sets the fit boxes and presses Fit.
    void refit(const QString& from, const QString& bins) {
        // Both boxes are set before the click, because the Fit button reads them together.
        Type(&window, QStringLiteral("txtFitFrom"), from);
        Type(&window, QStringLiteral("txtBins"), bins);
        Click(&window, QStringLiteral("cmdFit"));
    }

    QTemporaryDir dir;
    PathAnswer answer;
    // Declared last so that the folder and the answers it points at exist for the window's whole
    // life.
    PlotsWindow window;
};

}  // namespace

// Qt Test runs these slots in the order they are declared, with initTestCase first. The summaries
// made there are shared, read-only, by every later test.
class AnalysisPlotsWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void plotsOpenOnceFromTheStatisticsWindow_data();
    void plotsOpenOnceFromTheStatisticsWindow();
    void eachTabShowsItsPlot_data();
    void eachTabShowsItsPlot();
    void logScaleTogglesTheCountAxis();
    void refitStartsAtTheNextBinEdge_data();
    void refitStartsAtTheNextBinEdge();
    void badFitSettingsLeaveTheFit_data();
    void badFitSettingsLeaveTheFit();
    void savesThePlotShown_data();
    void savesThePlotShown();
    void savesThatMustNotHappenWriteNothing_data();
    void savesThatMustNotHappenWriteNothing();
    void defaultFitStartsAfterThePromptPeak();
    void widthsSayWhatIsLeftOut_data();
    void widthsSayWhatIsLeftOut();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void newRunClosesTheWindowsOfTheRunBefore();

  private:
    // Holds both generated logs for the whole test run; the folder is removed when the test object
    // is destroyed.
    QTemporaryDir logDir_;
    QString decaysLog_;
    // Built once from decaysLog_ and shared as const by every test that needs a run with a good
    // fit.
    std::shared_ptr<const RunSummaries> decays_;
    // Summaries with a marked prompt peak, used only by the test of the default fit start.
    std::shared_ptr<const RunSummaries> promptPeak_;
};

// A log with enough decays for a fit, made once for every test.
void AnalysisPlotsWidgetTest::initTestCase() {
    // With the seed and gate fixed, every run of the tests generates the same log, so the fits and
    // bin edges checked below stay the same.
    QVERIFY(logDir_.isValid());
    decaysLog_ = logDir_.filePath(QStringLiteral("decays.txt"));
    QProcess loggen;
    loggen.start(QStringLiteral(VELK_LOGGEN),
                 {"--events", "20000", "--decay-fraction", "0.2", "--lifetime-ns", "2197", "--seed",
                  "7", "--gate", "20000", "-o", decaysLog_});
    // The generator gets up to two minutes; a timeout, a crash or a non-zero exit fails
    // initTestCase, and with it every test.
    QVERIFY(loggen.waitForFinished(120000));
    QCOMPARE(loggen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(loggen.exitCode(), 0);
    decays_ = Collect(decaysLog_);
    // Later tests assume a fit succeeds on this log, so that is checked here once.
    QVERIFY(FitRunLifetimes(*decays_).ok());

    // Fewer decays among more events: the after-pulses' prompt peak stands out.
    const QString promptLog = logDir_.filePath(QStringLiteral("prompt.txt"));
    // The same QProcess object is started again for the second log, now that the first run has
    // finished.
    loggen.start(QStringLiteral(VELK_LOGGEN),
                 {"--events", "60000", "--decay-fraction", "0.05", "--lifetime-ns", "2197",
                  "--seed", "5", "--gate", "20000", "-o", promptLog});
    QVERIFY(loggen.waitForFinished(120000));
    QCOMPARE(loggen.exitCode(), 0);
    // This log's fit is not checked here; defaultFitStartsAfterThePromptPeak checks it in detail.
    promptPeak_ = Collect(promptLog);
}

// The two rows pair a run that fits with one that does not, and also cover both ways of closing
// the statistics window.
void AnalysisPlotsWidgetTest::plotsOpenOnceFromTheStatisticsWindow_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("decays, statistics closed by its button") << decaysLog_ << true << true;
    QTest::newRow("too few decays, statistics closed by the frame")
        << kFewDecaysLog << false << false;
}

// Runs the whole user path: process a log with statistics on, open the plots from the statistics
// window, reopen it, and close it all. Only one plots window may exist at a time.
void AnalysisPlotsWidgetTest::plotsOpenOnceFromTheStatisticsWindow() {
    QFETCH(QString, log);
    QFETCH(bool, fits);
    QFETCH(bool, closeButton);
    ProcessingRig rig(ReadBytes(log));
    QVERIFY(rig.loaded);
    rig.tick(QStringLiteral("chkStatistics"), true);
    QVERIFY(rig.processToEnd());
    QPointer<StatisticsWindow> statistics = rig.window.statisticsWindow();
    QVERIFY(statistics != nullptr);
    // The plots window does not exist until the Plots button is pressed.
    QVERIFY(statistics->plotsWindow() == nullptr);

    Click(statistics, QStringLiteral("cmdPlots"));
    QPointer<PlotsWindow> plots = statistics->plotsWindow();
    QVERIFY(plots != nullptr);
    QVERIFY(plots->isVisible());
    QVERIFY(plots->isWindow());
    QCOMPARE(plots->objectName(), QStringLiteral("AnalysisPlots"));
    QCOMPARE(plots->windowTitle(),
             QStringLiteral("Analysis Plots — input.txt (lifetimes 200 to 10000 ns)"));
    // A second press must bring back the same window rather than make another. VisiblePlotsWindows
    // confirms that no second one appears anywhere in the application.
    Click(statistics, QStringLiteral("cmdPlots"));
    QCOMPARE(statistics->plotsWindow(), plots.data());
    QCOMPARE(VisiblePlotsWindows(), QList<PlotsWindow*>{plots.data()});

    // The fit of the very run that was processed, and of nothing else.
    const QString label = Control<QLabel>(plots, QStringLiteral("lblFitResult"))->text();
    // The expected fit is worked out apart from the window, by a fresh pass over the same log, so
    // the label must show the fit of exactly that run.
    const LifetimeFitResult fit = FitRunLifetimes(*Collect(log));
    QCOMPARE(label, Describe(fit));
    QVERIFY2(label.startsWith(fits ? QStringLiteral("τ = ") : QStringLiteral("No lifetime fit: ")),
             qPrintable(label));
    const QChart* lifetime = ChartOf(plots, PlotKind::Lifetime);
    QVERIFY2(lifetime->title().contains(QString::fromStdString(DescribeFitResult(fit))),
             qPrintable(lifetime->title()));
    // The fitted curve is drawn only when the fit succeeded; the lines that follow check that the
    // data series' name changes with it.
    QCOMPARE(SeriesNamed(lifetime, QStringLiteral("Fit")) != nullptr, fits);
    // "(fitted)" only where a fit was made.
    QCOMPARE(SeriesNames(lifetime).contains(QStringLiteral("First candidate of each event")),
             !fits);
    QCOMPARE(
        SeriesNames(lifetime).contains(QStringLiteral("First candidate of each event (fitted)")),
        fits);

    // The statistics window told the plots which file the run read.
    PathAnswer onInput;
    // The chooser answers with the run's own input log. Save Data must refuse it and say so, which
    // shows that the statistics window passed on the run's file paths.
    onInput.answer = rig.input;
    plots->setPathChooser(onInput.chooser());
    plots->setReplaceQuestion(onInput.replaceQuestion());
    const QByteArray logBytes = ReadBytes(rig.input);
    Click(plots, QStringLiteral("cmdSaveData"));
    QVERIFY2(Message(plots).contains(QStringLiteral("the input log")), qPrintable(Message(plots)));
    // The log's bytes are unchanged, so the refusal wrote nothing, not even a partial file.
    QCOMPARE(ReadBytes(rig.input), logBytes);

    // Closed by its own button, the plots window opens afresh.
    Click(plots, QStringLiteral("cmdClose"));
    // QPointer becomes null only when the object is deleted, so this shows that the Close button
    // destroys the window rather than hiding it.
    QTRY_VERIFY(plots.isNull());
    QVERIFY(statistics->plotsWindow() == nullptr);
    Click(statistics, QStringLiteral("cmdPlots"));
    plots = statistics->plotsWindow();
    QVERIFY(plots != nullptr && plots->isVisible());

    // Either way of closing the statistics window must delete the plots window it owns as well.
    if (closeButton)
        Click(statistics, QStringLiteral("cmdClose"));
    else
        statistics->close();
    QTRY_VERIFY(statistics.isNull());
    QVERIFY(plots.isNull());
    QCOMPARE(VisiblePlotsWindows(), QList<PlotsWindow*>{});
    // No message box was raised at any point in the run.
    QCOMPARE(rig.answers.messages(), QStringList{});
}

// Only three of the five tabs have rows here. The columns entry maps each series to the PlotTable
// column that Save Data writes.
void AnalysisPlotsWidgetTest::eachTabShowsItsPlot_data() {
    QTest::addColumn<PlotKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("series");
    // The table column each series draws; -1 for the fitted curve.
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<bool>("histogram");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<QString>("yTitle");
    // 10000 - 200 + 1 one-ns bins in 40: 245 ns wide, some 246.
    QTest::newRow("lifetime") << PlotKind::Lifetime << "Lifetime"
                              << QStringList{"Every candidate",
                                             "First candidate of each event (fitted)", "Fit"}
                              << QList<int>{3, 2, -1} << true
                              << QStringLiteral("Time between pulses (µs)")
                              << QStringLiteral("Counts per bin of 245 or 246 ns");
    QTest::newRow("event rate") << PlotKind::Rate << "Event Rate"
                                << QStringList{"Events per minute"} << QList<int>{1} << false
                                << QStringLiteral("Run time (minutes)")
                                << QStringLiteral("Events per minute");
    QTest::newRow("pulse widths") << PlotKind::Tot << "Pulse Widths"
                                  << QStringList{"Channel 1", "Channel 2", "Channel 3", "Channel 4"}
                                  << QList<int>{2, 3, 4, 5} << true
                                  << QStringLiteral("Time over threshold (ns)")
                                  << QStringLiteral("Triggers per bin of 1.25 ns");
}

// Each row opens its tab and checks that the caption, the visible chart, the series names, the
// axis titles, and the drawn heights all match the table that Save Data writes.
void AnalysisPlotsWidgetTest::eachTabShowsItsPlot() {
    QFETCH(PlotKind, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, series);
    QFETCH(QList<int>, columns);
    QFETCH(bool, histogram);
    QFETCH(QString, xTitle);
    QFETCH(QString, yTitle);
    PlotsRig rig(decays_);
    auto* tabs = Control<QTabWidget>(&rig.window, QStringLiteral("tabPlots"));
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(static_cast<int>(kind)), caption);

    // From another tab first, so that the click changes something.
    ClickTab(&rig.window, kind == PlotKind::Rate ? PlotKind::Tot : PlotKind::Rate);
    ClickTab(&rig.window, kind);
    QCOMPARE(rig.window.currentPlot(), kind);
    // Exactly one chart view, the chosen one, may be visible.
    for (PlotKind other : kPlotKinds) {
        const auto* view = Control<QChartView>(&rig.window, QString::fromLatin1(ChartName(other)));
        QVERIFY2(view != nullptr, ChartName(other));
        QCOMPARE(view->isVisible(), other == kind);
    }

    const QChart* chart = ChartOf(&rig.window, kind);
    QCOMPARE(SeriesNames(chart), series);
    QVERIFY(AxisOf(chart, Qt::Horizontal) != nullptr && AxisOf(chart, Qt::Vertical) != nullptr);
    QCOMPARE(AxisOf(chart, Qt::Horizontal)->titleText(), xTitle);
    QCOMPARE(AxisOf(chart, Qt::Vertical)->titleText(), yTitle);
    // The chart draws the numbers that Save Data writes.
    const PlotTable table = MakePlotTable(kind, *decays_, rig.window.fit());
    QVERIFY(!table.rows.empty());
    for (qsizetype s = 0; s < series.size(); ++s) {
        // The fitted curve (-1) is a smooth curve, not a table column, so its heights are not
        // compared.
        if (columns[s] < 0)
            continue;
        const QLineSeries* line = SeriesNamed(chart, series[s]);
        QVERIFY(line != nullptr);
        auto expected = TableColumn(table, columns[s]);
        // The run's last minute is cut short by its end: the data keeps it, the plot not.
        if (kind == PlotKind::Rate && expected.size() > 1)
            expected.removeLast();
        QCOMPARE(Heights(line, histogram), expected);
    }
}

// Starts unchecked, so the four ticks leave the box checked, unchecked, checked, unchecked. After
// each one the count axis must be a single axis of the matching type, with all three series and
// the fit label unchanged.
void AnalysisPlotsWidgetTest::logScaleTogglesTheCountAxis() {
    PlotsRig rig(decays_);
    auto* box = Control<QCheckBox>(&rig.window, QStringLiteral("chkLogScale"));
    const QString label = Control<QLabel>(&rig.window, QStringLiteral("lblFitResult"))->text();
    for (bool log : {true, false, true, false}) {
        Tick(box);
        QCOMPARE(box->isChecked(), log);
        const QChart* chart = ChartOf(&rig.window, PlotKind::Lifetime);
        QAbstractAxis* counts = AxisOf(chart, Qt::Vertical);
        QVERIFY(counts != nullptr);
        // Exactly one of the two casts succeeds, so the axis is replaced rather than retuned.
        QCOMPARE(qobject_cast<QLogValueAxis*>(counts) != nullptr, log);
        QCOMPARE(qobject_cast<QValueAxis*>(counts) != nullptr, !log);
        QCOMPARE(SeriesNames(chart).size(), 3);
        QCOMPARE(Control<QLabel>(&rig.window, QStringLiteral("lblFitResult"))->text(), label);
        if (!log)
            continue;
        // A log axis has no zero: every point, empty bins too, must lie on it.
        const double floor = static_cast<QLogValueAxis*>(counts)->min();
        QVERIFY(floor > 0);
        for (const QAbstractSeries* series : chart->series()) {
            for (const QPointF& p : static_cast<const QLineSeries*>(series)->points())
                QVERIFY2(p.y() >= floor, qPrintable(series->name()));
        }
    }
}

// Each row types a start and a bin count. `onEdge` says whether the rounded start is itself a bin
// edge, and `fits` says whether a fit should come out.
void AnalysisPlotsWidgetTest::refitStartsAtTheNextBinEdge_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("bins");
    QTest::addColumn<bool>("returnKey");
    QTest::addColumn<bool>("onEdge");  // the start typed is a bin edge itself
    QTest::addColumn<bool>("fits");
    QTest::newRow("later start") << "1000"
                                 << "40" << false << false << true;
    // 9801 one-ns bins in 40: the fourth edge is 200 + round(3 * 9801 / 40).
    QTest::newRow("start on a bin edge") << "935"
                                         << "40" << false << true << true;
    // With 25 bins the edges differ from the 40-bin layout, so the snapping must use the bin count
    // typed, not the previous one.
    QTest::newRow("start between edges, fewer bins") << "1234"
                                                     << "25" << false << false << true;
    // 2499.6 rounds to 2500. This row presses Return in the start box instead of clicking Fit, so
    // both ways must refit.
    QTest::newRow("fraction rounded, Return in the box") << "2499.6"
                                                         << "60" << true << false << true;
    // A start past the last edge leaves nothing to fit, so no curve is drawn, but the label still
    // shows the library's description of the failure.
    QTest::newRow("start after the last bin") << "9999"
                                              << "40" << false << false << false;
}

// The window must fit from the first bin edge at or after the rounded start. By the rule at the
// "start on a bin edge" row, 1000 with 40 bins gives edges 935 and 200 + round(4 × 9801 / 40) =
// 1180, so t0 becomes 1180.
void AnalysisPlotsWidgetTest::refitStartsAtTheNextBinEdge() {
    QFETCH(QString, from);
    QFETCH(QString, bins);
    QFETCH(bool, returnKey);
    QFETCH(bool, onEdge);
    QFETCH(bool, fits);
    PlotsRig rig(decays_);
    // The default start is taken before any refit, so the test can show later that the typed start
    // replaced it.
    const double firstStart = rig.window.fit().t0;
    Type(&rig.window, QStringLiteral("txtFitFrom"), from);
    Type(&rig.window, QStringLiteral("txtBins"), bins);
    if (returnKey)
        QTest::keyClick(Control<QLineEdit>(&rig.window, QStringLiteral("txtFitFrom")),
                        Qt::Key_Return);
    else
        Click(&rig.window, QStringLiteral("cmdFit"));

    FitOptions options;
    options.bins = bins.toULongLong();
    const double start = std::round(from.toDouble());
    options.fitFrom = start;
    // The library, given the same rounded start and bin count, is the reference for the label and
    // for tau.
    const LifetimeFitResult expected = FitRunLifetimes(*decays_, options);
    QCOMPARE(rig.window.fit().ok(), fits);
    QCOMPARE(Control<QLabel>(&rig.window, QStringLiteral("lblFitResult"))->text(),
             Describe(expected));
    // A successful refit, or a failed one with valid settings, leaves no status message.
    QCOMPARE(Message(&rig.window), QString());
    const QChart* chart = ChartOf(&rig.window, PlotKind::Lifetime);
    const QLineSeries* curve = SeriesNamed(chart, QStringLiteral("Fit"));
    QCOMPARE(curve != nullptr, fits);
    if (!fits)
        return;
    const std::vector<double> edges = Rebin(decays_->eventLifetimes(), options.bins).edges;
    // lower_bound gives the first edge that is not below the start, which is the edge the window
    // must snap to.
    const auto edge = std::lower_bound(edges.begin(), edges.end(), start);
    QVERIFY(edge != edges.end());
    QCOMPARE(*edge == start, onEdge);
    QCOMPARE(rig.window.fit().t0, *edge);
    // Every row that fits starts later than the default start, so a window that ignored the box
    // would fail here.
    QVERIFY(rig.window.fit().t0 > firstStart);
    QCOMPARE(rig.window.fit().tau, expected.tau);
    // The curve's x axis is in microseconds, so the first point sits at the edge divided by 1000.
    QCOMPARE(curve->points().first().x(), *edge / 1000);
}

// `names` is the box label that the message must quote. 3000000000 is larger than the int32
// maximum of 2147483647.
void AnalysisPlotsWidgetTest::badFitSettingsLeaveTheFit_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("bins");
    // The box the message names.
    QTest::addColumn<QString>("names");
    QTest::newRow("words for the start") << "abc"
                                         << "30"
                                         << "Fit from (ns)";
    QTest::newRow("start beyond 32 bits") << "3000000000"
                                          << "30"
                                          << "Fit from (ns)";
    QTest::newRow("no bins") << "2000"
                             << "0"
                             << "Bins";
    QTest::newRow("negative bins") << "2000"
                                   << "-3"
                                   << "Bins";
    QTest::newRow("too many bins") << "2000"
                                   << "100001"
                                   << "Bins";
    QTest::newRow("words for bins") << "2000"
                                    << "many"
                                    << "Bins";
}

// A rejected setting must leave the last good fit, its label and its chart untouched, with a
// message that quotes the box and the text typed.
void AnalysisPlotsWidgetTest::badFitSettingsLeaveTheFit() {
    QFETCH(QString, from);
    QFETCH(QString, bins);
    QFETCH(QString, names);
    PlotsRig rig(decays_);
    // A fit of the user's own first, which is the one to keep.
    rig.refit(QStringLiteral("2000"), QStringLiteral("30"));
    const LifetimeFitResult before = rig.window.fit();
    QVERIFY(before.ok());
    QCOMPARE(before.binned.counts.size(), std::size_t{30});
    const QString label = Control<QLabel>(&rig.window, QStringLiteral("lblFitResult"))->text();
    const QChart* chart = ChartOf(&rig.window, PlotKind::Lifetime);

    rig.refit(from, bins);
    const QString message = Message(&rig.window);
    QVERIFY2(message.contains(QStringLiteral("\"%1\"").arg(names)), qPrintable(message));
    // The message must quote the text actually typed in the offending box.
    QVERIFY2(message.contains(QStringLiteral("\"%1\"").arg(names == "Bins" ? bins : from)),
             qPrintable(message));
    QCOMPARE(rig.window.fit().t0, before.t0);
    QCOMPARE(rig.window.fit().tau, before.tau);
    QCOMPARE(rig.window.fit().binned.counts.size(), before.binned.counts.size());
    QCOMPARE(Control<QLabel>(&rig.window, QStringLiteral("lblFitResult"))->text(), label);
    // Comparing pointers shows that the chart object was not replaced.
    QCOMPARE(ChartOf(&rig.window, PlotKind::Lifetime), chart);  // not redrawn

    // The message goes once the settings are put right.
    rig.refit(QStringLiteral("2000"), QStringLiteral("30"));
    QCOMPARE(Message(&rig.window), QString());
}

// `suggested` is the name offered in the chooser, built from the input log's base name and the
// tab. Save Plot always suggests .png, even for rows where the user answers with .pdf.
void AnalysisPlotsWidgetTest::savesThePlotShown_data() {
    QTest::addColumn<PlotKind>("kind");
    QTest::addColumn<bool>("plot");  // Save Plot, else Save Data
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");  // empty: nothing
    QTest::addColumn<QString>("earlier");  // a file there before the save
    // Whether the user is asked before the file to be written is replaced, and says yes.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("suggested");
    using K = PlotKind;
    const QString none;
    QTest::newRow("lifetime PNG") << K::Lifetime << true << "life.png"
                                  << "life.png" << none << false << true << "input-lifetime.png";
    // An upper-case .PDF still saves a PDF under the name exactly as typed.
    QTest::newRow("lifetime PDF, capital suffix")
        << K::Lifetime << true << "life.PDF"
        << "life.PDF" << none << false << true << "input-lifetime.png";
    QTest::newRow("lifetime CSV, no suffix")
        << K::Lifetime << false << "life"
        << "life.csv" << none << false << true << "input-lifetime.csv";
    QTest::newRow("rate PNG, no suffix") << K::Rate << true << "rate"
                                         << "rate.png" << none << false << true << "input-rate.png";
    QTest::newRow("rate PDF") << K::Rate << true << "rate.pdf"
                              << "rate.pdf" << none << false << true << "input-rate.png";
    // When the file to be written already exists, the user is asked once about that very file; yes
    // replaces it.
    QTest::newRow("rate CSV over an earlier file")
        << K::Rate << false << "rate.csv"
        << "rate.csv"
        << "rate.csv" << true << true << "input-rate.csv";
    // When replacing is declined, nothing is written and no message is left.
    QTest::newRow("rate CSV, replacing declined")
        << K::Rate << false << "rate.csv"
        << ""
        << "rate.csv" << true << false << "input-rate.csv";
    // The name typed gets ".png": the file of that name is left alone and nobody is
    // asked about it; the question, when there is one, is about the file written.
    QTest::newRow("widths PNG named like the log")
        << K::Tot << true << "input.txt"
        << "input.txt.png" << none << false << true << "input-tot.png";
    // Save Plot appends .png to a name with another suffix. The existing x.txt is not the target,
    // so nobody is asked about it and it stays as it was.
    QTest::newRow("widths PNG named like a text file that exists")
        << K::Tot << true << "x.txt"
        << "x.txt.png"
        << "x.txt" << false << true << "input-tot.png";
    QTest::newRow("widths PNG over the image the name becomes")
        << K::Tot << true << "x.txt"
        << "x.txt.png"
        << "x.txt.png" << true << true << "input-tot.png";
    QTest::newRow("widths PNG, replacing the image declined")
        << K::Tot << true << "x.txt"
        << ""
        << "x.txt.png" << true << false << "input-tot.png";
    QTest::newRow("data without a suffix over the CSV it becomes")
        << K::Lifetime << false << "life"
        << "life.csv"
        << "life.csv" << true << true << "input-lifetime.csv";
    QTest::newRow("widths PDF") << K::Tot << true << "tot.pdf"
                                << "tot.pdf" << none << false << true << "input-tot.png";
    // Save Data keeps a suffix other than .csv as typed.
    QTest::newRow("widths CSV, other suffix kept")
        << K::Tot << false << "tot.txt"
        << "tot.txt" << none << false << true << "input-tot.csv";
    // An empty answer is a cancel: the chooser was asked once, and nothing is written.
    QTest::newRow("plot cancelled") << K::Lifetime << true << ""
                                    << "" << none << false << true << "input-lifetime.png";
    QTest::newRow("data cancelled") << K::Tot << false << ""
                                    << "" << none << false << true << "input-tot.csv";
}

// Each row saves from one tab through the chooser, then checks the question asked, whether the
// user was asked to replace, that only the target file changed, and what it contains.
void AnalysisPlotsWidgetTest::savesThePlotShown() {
    QFETCH(PlotKind, kind);
    QFETCH(bool, plot);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, earlier);
    QFETCH(bool, asked);
    QFETCH(bool, replace);
    QFETCH(QString, suggested);
    PlotsRig rig(decays_);
    // A fit other than the first, so that what is saved must follow the window.
    rig.refit(QStringLiteral("1000"), QStringLiteral("50"));
    QVERIFY(rig.window.fit().ok());
    ClickTab(&rig.window, kind);
    if (!earlier.isEmpty())
        QVERIFY(WriteBytes(rig.path(earlier), "old bytes\n"));
    const FolderListing before = ListFolder(rig.dir.path());
    // An empty answer is passed as a null QString, which is how a cancel reaches the window.
    rig.answer.answer = answer.isEmpty() ? QString() : rig.path(answer);
    rig.answer.replace = replace;

    Click(&rig.window, plot ? QStringLiteral("cmdSavePlot") : QStringLiteral("cmdSaveData"));

    QCOMPARE(rig.answer.captions,
             QStringList{plot ? QStringLiteral("Save Plot") : QStringLiteral("Save Data")});
    QCOMPARE(rig.answer.suggested, QStringList{rig.path(suggested)});
    // The replace question, when there is one, is about the earlier file, which is also the file
    // to be written in every asked row.
    QCOMPARE(rig.answer.askedToReplace, asked ? QStringList{rig.path(earlier)} : QStringList{});
    if (written.isEmpty()) {
        QCOMPARE(ChangedSince(before, rig.dir.path()), QStringList{});
        QCOMPARE(Message(&rig.window), QString());
        return;
    }
    // That file and nothing else changed or left behind.
    QCOMPARE(ChangedSince(before, rig.dir.path()), QStringList{written});
    const QString path = rig.path(written);
    const QByteArray bytes = ReadBytes(path);
    const QString message = Message(&rig.window);
    QVERIFY2(message.startsWith(QStringLiteral("Saved ")) && message.contains(path),
             qPrintable(message));

    if (!plot) {
        const PlotTable table = MakePlotTable(kind, *decays_, rig.window.fit());
        QCOMPARE(bytes, QByteArray::fromStdString(TableCsv(table)));
        // Lines are the header, one row per bin, and, for the widths, two notes. The rate table
        // keeps the last partial minute, so it has as many rows as there are minutes in
        // eventsPerMinute.
        const std::size_t bins = kind == PlotKind::Lifetime ? 50
                                 : kind == PlotKind::Tot    ? RunSummaries::kTotBins
                                                            : decays_->eventsPerMinute().size();
        // The widths' two notes follow their rows.
        const std::size_t notes = kind == PlotKind::Tot ? 2 : 0;
        QCOMPARE(static_cast<std::size_t>(bytes.count('\n')), bins + 1 + notes);
        QVERIFY(bytes.startsWith(kind == PlotKind::Lifetime
                                     ? "start_ns,end_ns,events,candidates,fit\n"
                                 : kind == PlotKind::Tot ? "start_ns,end_ns,ch1,ch2,ch3,ch4\n"
                                                         : "minute,events\n"));
    } else if (written.endsWith(QStringLiteral(".png"))) {
        const QImage image(path, "PNG");
        // A PNG must have the fixed export size and show something other than a blank background.
        QCOMPARE(image.size(), kPlotImageSize);
        QVERIFY(!OneColour(image));
    } else {
        // A PDF must start with the "%PDF" header and end with the "%%EOF" marker once trailing
        // whitespace is trimmed.
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        const std::optional<QString> text = PdfText(path);
        if (!text)
            QSKIP("pdftotext is not installed, so the text on the page was not read");
        // The whole chart is on the page: the title at its top, the axis titles at its
        // left and bottom.
        const QChart* chart = ChartOf(&rig.window, kind);
        // The title's lines are marked up; the page has their words, in which the
        // type may join "fi" into one glyph.
        const QString page = text->normalized(QString::NormalizationForm_KC);
        // The chart title is HTML, so only its plain text is looked for; the two axis titles are
        // plain already.
        for (const QString& words : {QTextDocumentFragment::fromHtml(chart->title()).toPlainText(),
                                     AxisOf(chart, Qt::Horizontal)->titleText(),
                                     AxisOf(chart, Qt::Vertical)->titleText()}) {
            QVERIFY2(page.contains(words.simplified().normalized(QString::NormalizationForm_KC)),
                     qPrintable(QStringLiteral("\"%1\" is not on the page: %2").arg(words, *text)));
        }
    }
}

// Each row names a target the window must refuse, and the phrase its message must contain.
void AnalysisPlotsWidgetTest::savesThatMustNotHappenWriteNothing_data() {
    QTest::addColumn<bool>("plot");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("says");
    QTest::newRow("data onto the input log") << false << "input.txt"
                                             << "the input log";
    // A symbolic link to the input log must be refused like the log itself.
    QTest::newRow("data onto a link to the input log") << false << "link-to-input.txt"
                                                       << "the input log";
    QTest::newRow("data onto the events file") << false << "events.txt"
                                               << "an output file";
    QTest::newRow("plot onto the input log") << true << "input.txt"
                                             << "the input log";
    QTest::newRow("plot onto the lifetimes file") << true << "lifetimes.txt"
                                                  << "an output file";
    // A folder that does not exist cannot be written to; this must give a message, not a partial
    // file.
    QTest::newRow("data into a missing folder") << false << "missing/data.csv"
                                                << "Cannot write";
    QTest::newRow("plot into a missing folder") << true << "missing/plot.png"
                                                << "Cannot write";
}

// Every refused save must leave a message with the reason and "Nothing was saved.", and the folder
// must be unchanged, with no new file and no truncated run file.
void AnalysisPlotsWidgetTest::savesThatMustNotHappenWriteNothing() {
    QFETCH(bool, plot);
    QFETCH(QString, answer);
    QFETCH(QString, says);
    PlotsRig rig(decays_);
    // The link is made before the listing, so it is part of the prior state and is not counted as
    // a change.
    QVERIFY(QFile::link(rig.path(QStringLiteral("input.txt")),
                        rig.path(QStringLiteral("link-to-input.txt"))));
    const FolderListing before = ListFolder(rig.dir.path());
    const QString path = rig.path(answer);

    if (plot && !answer.endsWith(QStringLiteral(".png"))) {
        // Save Plot would add ".png" to these names, which no file of this run has;
        // the window's own call takes them as they are.
        QVERIFY(!rig.window.savePlot(PlotKind::Lifetime, path));
    } else {
        rig.answer.answer = path;
        Click(&rig.window, plot ? QStringLiteral("cmdSavePlot") : QStringLiteral("cmdSaveData"));
        // Exactly one question was asked, so the refusal came after the name was chosen and not
        // from a cancel.
        QCOMPARE(rig.answer.captions.size(), 1);
    }
    const QString message = Message(&rig.window);
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Nothing was saved.")), qPrintable(message));
    QCOMPARE(ChangedSince(before, rig.dir.path()), QStringList{});
}

// With "Fit from" empty the window fits as velk-batch does by default: from the
// start the fit chooses after the prompt peak. A start in the peak gives a poor fit,
// which the window says in words and in red.
void AnalysisPlotsWidgetTest::defaultFitStartsAfterThePromptPeak() {
    // The prompt-peak summaries make the start chosen automatically differ clearly from the 200 ns
    // lower limit.
    PlotsRig rig(promptPeak_);
    auto* from = Control<QLineEdit>(&rig.window, QStringLiteral("txtFitFrom"));
    const auto* label = Control<QLabel>(&rig.window, QStringLiteral("lblFitResult"));
    const QString poorWords =
        QStringLiteral("poor fit: the model does not describe the data; try a later Fit from");
    // Checks that the window's fit equals the library's default fit, and that it starts at or
    // after kPromptEndNs and is not poor. The start box must also be empty, with its placeholder
    // showing "auto:" and the start that was chosen.
    const auto checkDefault = [&] {
        const LifetimeFitResult batch = FitRunLifetimes(*promptPeak_);
        QVERIFY(batch.ok() && batch.startChosen);
        QCOMPARE(rig.window.fit().t0, batch.t0);
        QCOMPARE(rig.window.fit().tau, batch.tau);
        QVERIFY(rig.window.fit().t0 >= kPromptEndNs);
        QVERIFY(!rig.window.fit().poor());
        QCOMPARE(label->text(), Describe(batch));
        QVERIFY(!label->text().contains(poorWords));
        QCOMPARE(from->text(), QString());
        QCOMPARE(from->placeholderText(), QStringLiteral("auto: %1").arg(batch.t0));
    };
    checkDefault();
    // Pending layout events are run first, so the minimum width measured reflects the label as it
    // is now.
    test::DrainEvents();  // the layouts take in the new words
    const int narrowest = rig.window.minimumSizeHint().width();

    // Fitting from 200 ns starts inside the prompt peak, which the library judges a poor fit.
    rig.refit(QStringLiteral("200"), QStringLiteral("40"));
    // The longer words wrap rather than widen the window.
    test::DrainEvents();
    // The longer poor-fit words must wrap instead of making the window's minimum width larger.
    QVERIFY2(rig.window.minimumSizeHint().width() <= narrowest,
             qPrintable(QString::number(rig.window.minimumSizeHint().width())));
    QVERIFY(rig.window.fit().ok());
    QCOMPARE(rig.window.fit().t0, 200.0);
    // The warning goes after the fit figures, separated by "; ".
    QVERIFY2(label->text().endsWith(QStringLiteral("; ") + poorWords), qPrintable(label->text()));
    QVERIFY(label->styleSheet().contains(QStringLiteral("color")));
    const QString title = ChartOf(&rig.window, PlotKind::Lifetime)->title();
    // In the chart title the warning must come after the χ²/ndf figure.
    QVERIFY2(title.contains(poorWords) && title.indexOf(poorWords) > title.indexOf("χ²/ndf"),
             qPrintable(title));

    // Clearing the box brings back the automatic start. The red style and the title warning must
    // both go.
    rig.refit(QString(), QStringLiteral("40"));
    QCOMPARE(Message(&rig.window), QString());
    checkDefault();
    QCOMPARE(label->styleSheet(), QString());
    QVERIFY(!ChartOf(&rig.window, PlotKind::Lifetime)->title().contains(poorWords));
}

// `orphans` adds three triggers whose width cannot be measured, and `wide` adds two widths beyond
// the 200 ns axis. `words` is the note the title must show.
void AnalysisPlotsWidgetTest::widthsSayWhatIsLeftOut_data() {
    QTest::addColumn<bool>("orphans");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("words");  // after the title, on its own line
    QTest::newRow("every trigger drawn") << false << false << QString();
    QTest::newRow("triggers without a width")
        << true << false << QStringLiteral("3 triggers without a measured width left out");
    QTest::newRow("widths beyond the axis")
        << false << true << QStringLiteral("2 wider than 200 ns not drawn");
    QTest::newRow("both") << true << true
                          << QStringLiteral(
                                 "3 triggers without a measured width left out; 2 "
                                 "wider than 200 ns not drawn");
}

// Triggers without a width are not drawn at 0 ns, and widths beyond the last bin
// are not lost: the title counts both.
void AnalysisPlotsWidgetTest::widthsSayWhatIsLeftOut() {
    QFETCH(bool, orphans);
    QFETCH(bool, wide);
    QFETCH(QString, words);
    // The summaries are built by hand here, one event per add call, so the exact counts in the
    // title are known.
    auto summaries = std::make_shared<RunSummaries>(kMinNs, kMaxNs);
    const auto add = [&](int channel, bool rising, bool falling, std::int32_t from,
                         std::int32_t to) {
        AnalysisState state;
        EventRecord& event = state.LastEvent;
        event.ChTrig[channel] = true;
        event.ChRisingSeen[channel] = rising;
        event.ChFallingSeen[channel] = falling;
        event.ChRisingTime[channel] = from;
        event.ChFallingTime[channel] = to;
        // The width is to − from only when both edges were seen and the rise comes first;
        // otherwise it is 0, which makes the trigger one without a measured width.
        event.ChTOT[channel] = rising && falling && from < to ? to - from : 0;
        summaries->add(state);
    };
    add(1, true, true, 10, 30);
    if (orphans) {
        // Three orphans: channel 2 has only a rising edge, channel 3 only a falling edge, and
        // channel 4 falls (10) before it rises (30).
        add(2, true, false, 10, 0);
        add(3, false, true, 0, 10);
        add(4, true, true, 30, 10);
    }
    if (wide) {
        // At 1.25 ns per count, 400 and 1000 counts are 500 ns and 1250 ns, both beyond the 200 ns
        // axis.
        add(1, true, true, 0, 400);
        add(3, true, true, 0, 1000);
    }
    PlotsRig rig(summaries);
    const QChart* chart = ChartOf(&rig.window, PlotKind::Tot);
    const QString title = QStringLiteral("Pulse widths (time over threshold)");
    // Without notes the title is plain. With notes, the note goes on a second line in grey HTML.
    QCOMPARE(
        chart->title(),
        words.isEmpty()
            ? title
            : QStringLiteral("%1<br><span style=\"color:#555555\">%2</span>").arg(title, words));
    // The one measured width is the only count drawn: 20 TMC counts, 25 to 26.25 ns.
    double drawn = 0;
    for (QAbstractSeries* series : chart->series()) {
        for (double height : Heights(static_cast<const QLineSeries*>(series), true))
            drawn += height;
    }
    // The orphans and the wide widths add nothing to any series: the heights of all four channels
    // sum to just the one width.
    QCOMPARE(drawn, 1.0);
    // 20 counts at 1.25 ns per count is 25 ns, which falls in bin 20 (25 / 1.25).
    QCOMPARE(Heights(SeriesNamed(chart, QStringLiteral("Channel 1")), true)[20], 1.0);
}

// Escape must close the window wherever focus is: on the chart, in a box while typing, or on a
// button.
void AnalysisPlotsWidgetTest::escapeClosesTheWindow_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("from the chart") << "chartLifetime";
    QTest::newRow("while typing a start") << "txtFitFrom";
    QTest::newRow("from a button") << "cmdSaveData";
}

void AnalysisPlotsWidgetTest::escapeClosesTheWindow() {
    QFETCH(QString, focus);
    PlotsRig rig(decays_);
    // Waits until the window is active, so the key events below reach it.
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    auto* control = Control<QWidget>(&rig.window, focus);
    QVERIFY(control != nullptr);
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QTest::keyClicks(edit, QStringLiteral("12"));
    // The key goes to whatever widget actually holds focus, which is how a user's key press
    // arrives.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!rig.window.isVisible());
    // Only the rig's three run files are in the folder, so closing saved nothing.
    QCOMPARE(ListFolder(rig.dir.path()).size(), 3u);  // nothing saved on the way
}

// A new run closes the statistics and plots of the run before, which would
// otherwise stand beside it showing old figures; each window names its run.
void AnalysisPlotsWidgetTest::newRunClosesTheWindowsOfTheRunBefore() {
    // Runs a first processing with statistics on and opens its plots, then starts a second run
    // with a new lower limit.
    ProcessingRig rig(ReadBytes(decaysLog_));
    QVERIFY(rig.loaded);
    rig.tick(QStringLiteral("chkStatistics"), true);
    QVERIFY(rig.processToEnd());
    QPointer<StatisticsWindow> statistics = rig.window.statisticsWindow();
    QVERIFY(statistics != nullptr);
    Click(statistics, QStringLiteral("cmdPlots"));
    QPointer<PlotsWindow> plots = statistics->plotsWindow();
    QVERIFY(plots != nullptr && plots->isVisible());
    const QString run = QStringLiteral("input.txt (lifetimes 200 to 10000 ns)");
    QCOMPARE(statistics->windowTitle(), QStringLiteral("File Statistics — ") + run);
    QCOMPARE(plots->windowTitle(), QStringLiteral("Analysis Plots — ") + run);

    // New limits; without a lifetimes file the boxes still set the candidates' range.
    Control<QLineEdit>(&rig.window, QStringLiteral("txtMinimumLifetime"))->setText("300");
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    Click(&rig.window, QStringLiteral("cmdProcess"));
    // Gone when the run starts, not only once it ends.
    QVERIFY(finished.isEmpty());
    QVERIFY(statistics.isNull() && plots.isNull());
    QCOMPARE(VisiblePlotsWindows(), QList<PlotsWindow*>{});
    // Waits up to a minute for the new run to finish before checking the new statistics window.
    QVERIFY(finished.wait(60000));

    StatisticsWindow* fresh = rig.window.statisticsWindow();
    QVERIFY(fresh != nullptr && fresh->isVisible());
    QCOMPARE(fresh->windowTitle(),
             QStringLiteral("File Statistics — input.txt (lifetimes 300 to 10000 ns)"));
    // The new run opens a fresh statistics window, but its plots window appears only when asked
    // for.
    QVERIFY(fresh->plotsWindow() == nullptr);
    QCOMPARE(VisiblePlotsWindows(), QList<PlotsWindow*>{});
    QCOMPARE(rig.answers.messages(), QStringList{});
}

// Creates the application object that the widgets need and runs the slots of
// AnalysisPlotsWidgetTest.
QTEST_MAIN(AnalysisPlotsWidgetTest)
#include "PlotsWindowTest.moc"
