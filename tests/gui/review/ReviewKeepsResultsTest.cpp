// Opening the review after a run leaves that run's windows alone: the review steps
// through a pass of its own, so the statistics, their data-quality findings and the
// plots still show the run, also when opened again afterwards.

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "gui/plots/PlotsWindow.h"
#include "gui/quality/QualityWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/ProcessingRig.h"

using namespace velk;
using namespace velk::test;

namespace {

// Every value box of the statistics window with its text.
QStringList BoxTexts(const QWidget* statistics) {
    QStringList texts;
    for (const QLineEdit* box : statistics->findChildren<QLineEdit*>())
        texts << box->objectName() + QLatin1Char('=') + box->text();
    texts.sort();
    return texts;
}

// Every cell of the findings table, row by row, and the corrections below it.
QStringList QualityTexts(const QWidget* quality) {
    const auto* table = Control<QTableWidget>(quality, QStringLiteral("tblFindings"));
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->item(row, column)->text();
    }
    for (const QLabel* label : quality->findChildren<QLabel*>())
        texts << label->objectName() + QLatin1Char('=') + label->text();
    return texts;
}

// The fit's words, and every chart's title and points.
QStringList PlotTexts(const QWidget* plots) {
    QStringList texts{Control<QLabel>(plots, QStringLiteral("lblFitResult"))->text()};
    for (const QChartView* view : plots->findChildren<QChartView*>()) {
        texts << view->objectName() + QLatin1Char(':') + view->chart()->title();
        for (const QAbstractSeries* series : view->chart()->series()) {
            if (const auto* line = qobject_cast<const QLineSeries*>(series)) {
                for (const QPointF& point : line->points())
                    texts << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
            }
        }
    }
    return texts;
}

}  // namespace

class ReviewKeepsResultsTest : public QObject {
    Q_OBJECT

  private slots:
    void reviewLeavesTheRunsWindowsAsTheyWere();
};

void ReviewKeepsResultsTest::reviewLeavesTheRunsWindowsAsTheyWere() {
    ProcessingRig rig(ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/sample-faults-lf.txt")));
    QVERIFY(rig.loaded);
    rig.tick(QStringLiteral("chkStatistics"), true);
    QVERIFY(rig.processToEnd());
    QVERIFY(rig.lastRunSucceeded);
    QPointer<StatisticsWindow> statistics = rig.window.statisticsWindow();
    QVERIFY(statistics != nullptr);
    Click(statistics, QStringLiteral("cmdQuality"));
    Click(statistics, QStringLiteral("cmdPlots"));
    QPointer<QualityWindow> quality = statistics->qualityWindow();
    QPointer<PlotsWindow> plots = statistics->plotsWindow();
    QVERIFY(quality != nullptr && plots != nullptr);

    const QStringList boxes = BoxTexts(statistics);
    const QStringList findings = QualityTexts(quality);
    const QStringList plotted = PlotTexts(plots);
    const RunCounters counters = rig.result().counters();
    // The log has findings and lifetime candidates, so that a change would show.
    QVERIFY(Control<QTableWidget>(quality, QStringLiteral("tblFindings"))->rowCount() > 0);
    QVERIFY(plots->fit().candidates > 0);

    rig.press(QStringLiteral("cmdReview"));
    ReviewWindow* review = ShownWindow<ReviewWindow>();
    QVERIFY(review != nullptr);
    for (int press = 0; press < 5; ++press) {
        Click(review, QStringLiteral("cmdNextEvent"));
        QTRY_VERIFY(!review->commandRunning());
    }
    QVERIFY(review->session().state().RecordsRead > 0);

    QCOMPARE(BoxTexts(statistics), boxes);
    QCOMPARE(QualityTexts(quality), findings);
    QCOMPARE(PlotTexts(plots), plotted);
    QVERIFY(rig.result().counters() == counters);

    // Made again after the review, they still show the run.
    quality->close();
    plots->close();
    QTRY_VERIFY(quality.isNull() && plots.isNull());
    Click(statistics, QStringLiteral("cmdQuality"));
    Click(statistics, QStringLiteral("cmdPlots"));
    QVERIFY(statistics->qualityWindow() != nullptr && statistics->plotsWindow() != nullptr);
    QCOMPARE(QualityTexts(statistics->qualityWindow()), findings);
    QCOMPARE(PlotTexts(statistics->plotsWindow()), plotted);
    review->close();
}

QTEST_MAIN(ReviewKeepsResultsTest)
#include "ReviewKeepsResultsTest.moc"
