// The plots window's Flux and Time of flight tabs, shown studies given to the window:
// their charts, results and tables, the interval and spacing that make a study
// again, and the offsets saved and applied through the window.

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QXYSeries>
#include <QtTest>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include "analysis/FluxStudy.h"
#include "analysis/PlotData.h"
#include "analysis/RunSummaries.h"
#include "analysis/TimeOfFlight.h"
#include "gui/plots/PlotCharts.h"
#include "gui/plots/PlotsWindow.h"
#include "support/QtWait.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr double kStartUtc = 1.7e9;

FluxStudy FluxFixture(bool fitted) {
    FluxStudy study;
    study.records = 12;
    study.scalerRecords = 12;
    study.utcTimes = true;
    study.intervalSeconds = 600;
    for (int i = 0; i < 6; ++i) {
        FluxInterval interval;
        interval.start = kStartUtc + 600.0 * i;
        interval.seconds = 600;
        interval.fromScalers = true;
        interval.events = 100 + i;
        // The rate is events over the interval's length, so the first interval's 100 events give
        // 100 / 600 ≈ 0.167 Hz.
        interval.rateHz = static_cast<double>(interval.events) / 600;
        // Channel 1's singles rise from 20 to 25 Hz and channel 4's fall from 23 to 18 Hz, so the
        // four series differ; fluxTabShowsTheStudy checks channel 4 through index 3.
        interval.singlesHz = {20.0 + i, 21.0, 22.0, 23.0 - i};
        interval.pressureMbar = 1005.0 + 2 * i;
        interval.temperatureC = 18.0 + 0.5 * i;
        interval.statusRecords = 2;
        study.intervals.push_back(interval);
    }
    // The fit's values are set only when it is made; otherwise the reason in fit.why is all the
    // tabs have to show.
    study.fit.made = fitted;
    if (fitted) {
        study.fit.coefficientPerMbar = -0.002;
        study.fit.coefficientError = 0.0004;
        study.fit.referencePressureMbar = 1010;
        study.fit.lnRateAtReference = std::log(0.17);
        study.fit.chi2 = 4.2;
        study.fit.ndf = 4;
    } else {
        study.fit.why = "the pressure span of 2.0 mbar is under 5 mbar";
    }
    return study;
}

// A study with no records and no intervals, keeping only the 600-second interval and a reason. It
// drives the "no records" chart rows and the "0 status records, 0 intervals of 10 minutes" result.
FluxStudy EmptyFlux() {
    FluxStudy study;
    study.intervalSeconds = 600;
    study.fit.why = "no status records";
    return study;
}

// Builds a time-of-flight study of all six channel pairs in the order (1,2) to (3,4), with k as
// the pair's index. Counts fall 1000, 900, 800…, means rise -7.9, -6.9…, and widths rise 3.4,
// 3.5…, so the three channel-1 pairs give the legend and table values tested later.
TofStudy TofFixture() {
    TofStudy study;
    const std::pair<int, int> pairs[] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    int k = 0;
    for (const auto& [first, second] : pairs) {
        TofPair pair;
        pair.first = first;
        pair.second = second;
        pair.count = 1000 - 100 * k;
        pair.meanNs = -7.9 + k;
        pair.meanErrorNs = 0.1;
        pair.widthNs = 3.4 + 0.1 * k;
        pair.lowNs = -40;
        pair.binNs = 1.25;
        // Sixty-four bins of 1.25 ns from -40 ns span -40 to +40 ns. Each pair's count is split
        // evenly over bins 20+k and 21+k; for k = 0 that is 500 events each, starting at -40 + 20
        // × 1.25 = -15 ns.
        pair.bins.assign(64, 0);
        pair.bins[20 + k] = pair.count / 2;
        pair.bins[21 + k] = pair.count / 2;
        study.pairs.push_back(pair);
        ++k;
    }
    // One offset per channel, with channel 1 as the zero reference and the others equal to the
    // channel-1 pair means.
    study.offsetsNs = {0, -7.9, -6.9, -5.9};
    study.offsetErrorsNs = {0, 0.1, 0.1, 0.1};
    study.speedMade = true;
    study.spacingCm = 50;
    study.speedOfLightFraction = 0.95;
    study.speedError = 0.04;
    // These fractions appear in the result as "12.5 % seem to", "10.0 % by the timing spread
    // alone" and "3.1 ± 0.6 % … going up". For example, 0.03125 × 100 rounds to 3.1.
    study.fractionUp = 0.125;
    study.fractionUpDeterminable = true;
    study.fractionUpFromTiming = 0.1;
    study.fractionGoingUp = 0.03125;
    study.fractionGoingUpError = 0.006;
    study.directionEvents = 4000;
    return study;
}

// Only the three channel-1 pairs, each left at its defaults with no bins or counts, and a speed
// that was not made for the reason "no events".
TofStudy EmptyTof() {
    TofStudy study;
    for (const auto& [first, second] :
         std::initializer_list<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}}) {
        TofPair pair;
        pair.first = first;
        pair.second = second;
        study.pairs.push_back(pair);
    }
    study.speedWhy = "no events";
    return study;
}

// Names in the chart's own order; the tests compare these lists exactly, so order matters.
QStringList SeriesNames(const QChart* chart) {
    QStringList names;
    for (const QAbstractSeries* series : chart->series())
        names << series->name();
    return names;
}

// Returns the first series with that name, or null when none has it or when it is not an XY
// series, since qobject_cast then yields null.
const QXYSeries* SeriesNamed(const QChart* chart, const QString& name) {
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == name)
            return qobject_cast<const QXYSeries*>(series);
    }
    return nullptr;
}

// The y values in point order, for comparing a line against the study's intervals.
QList<double> Ys(const QXYSeries* series) {
    QList<double> ys;
    for (const QPointF& p : series->points())
        ys << p.y();
    return ys;
}

// One title per axis attached in that orientation. The rate-and-weather chart therefore yields
// three vertical titles.
QStringList AxisTitles(const QChart* chart, Qt::Orientation orientation) {
    QStringList titles;
    for (const QAbstractAxis* axis : chart->axes(orientation))
        titles << axis->titleText();
    return titles;
}

// True for an image with nothing drawn on it.
bool OneColour(const QImage& image) {
    // Converting to RGB32 makes every pixel comparable as one format. Each pixel is checked
    // against the top-left one. An image with no pixels counts as one colour because neither loop
    // runs.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) != rgb.pixel(0, 0))
                return false;
        }
    }
    return true;
}

// A plots window whose studies are the rig's, made again on each request with the
// options asked for, which the rig records.
struct StudyRig {
    // Members initialise in declaration order, so dir exists before window's initializer calls
    // path(), and the window is built last. The two run files are named inside the temporary
    // folder.
    StudyRig(FluxStudy fluxStudy, TofStudy tofStudy)
        : flux(std::move(fluxStudy)),
          tof(std::move(tofStudy)),
          summaries(std::make_shared<RunSummaries>(200, 10000)),
          window(summaries,
                 RunFiles{path("input.txt").toStdString(), path("events.txt").toStdString(),
                          std::string(), std::string()}) {
        // Both run files are made to exist on disk, so the offset tests can try to save onto them.
        WriteBytes(path(QStringLiteral("input.txt")), "the run's log\r\n");
        WriteBytes(path(QStringLiteral("events.txt")), "the run's events\r\n");
        // Both choosers record the dialog caption and return whatever answer a test has set
        // beforehand. The other two arguments are ignored.
        window.setPathChooser([this](const QString& caption, const QString&, const QString&) {
            captions << caption;
            return answer;
        });
        window.setOpenChooser([this](const QString& caption, const QString&, const QString&) {
            captions << caption;
            return answer;
        });
        // The replace question records the path it asked about and answers with replace, which
        // defaults to true.
        window.setReplaceQuestion([this](const QString&, const QString& asked) {
            askedToReplace << asked;
            return replace;
        });
        // Each flux request records its options and returns a copy of the rig's study. The
        // interval is taken from the options, so the window's result shows the interval chosen.
        // fromKeptSummaries falls to false if any request passes other summaries.
        window.setFluxStudier([this](const RunSummaries& from, const FluxOptions& options) {
            fromKeptSummaries = fromKeptSummaries && &from == summaries.get();
            fluxAsked << options;
            FluxStudy study = flux;
            study.intervalSeconds = options.intervalSeconds;
            return study;
        });
        // A time-of-flight request marks the returned study as having offsets applied exactly when
        // the options carry offsets. Its applied offsets are those offsets, or default ones
        // otherwise.
        window.setTofStudier([this](const RunSummaries& from, const TofOptions& options) {
            fromKeptSummaries = fromKeptSummaries && &from == summaries.get();
            tofAsked << options;
            TofStudy study = tof;
            study.offsetsApplied = options.offsets.has_value();
            study.appliedOffsetsNs = options.offsets.value_or(ChannelOffsets{});
            return study;
        });
        // Requests made before this point are dropped, so the lists hold only those a test
        // triggers.
        fluxAsked.clear();
        tofAsked.clear();
        window.show();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Switching goes through a mouse click at the tab's centre, as a user would. The tab index is
    // the PlotKind value, so the enum's order must match the tab order.
    void showTab(PlotKind kind) {
        QTabBar* bar = Control<QTabWidget>(&window, QStringLiteral("tabPlots"))->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(kind)).center());
    }
    // Looked up on each call, so a test can compare pointers before and after a request to see
    // that a new chart was set.
    QChart* chart(const char* name) const {
        return Control<QChartView>(&window, QString::fromLatin1(name))->chart();
    }
    QString label(const char* name) const {
        return Control<QLabel>(&window, QString::fromLatin1(name))->text();
    }
    QString message() const { return label("lblMessage"); }

    FluxStudy flux;
    TofStudy tof;
    QTemporaryDir dir;
    std::shared_ptr<RunSummaries> summaries;
    // The path every chooser returns; empty until a test sets it.
    QString answer;
    bool replace = true;
    QStringList captions;
    QStringList askedToReplace;
    // Each options value the window passed to the flux studier, in request order.
    QList<FluxOptions> fluxAsked;
    QList<TofOptions> tofAsked;
    bool fromKeptSummaries = true;
    // Declared last, so the window is destroyed before the summaries and the temporary folder it
    // refers to.
    PlotsWindow window;
};

// Chooses the flux fixture: Fitted and NotFitted map to FluxFixture(true) and FluxFixture(false),
// and Empty maps to EmptyFlux.
enum class Shown { Fitted, NotFitted, Empty };

}  // namespace

// These types must be declared as metatypes to serve as QTest data columns and in QFETCH.
Q_DECLARE_METATYPE(velk::PlotKind)
Q_DECLARE_METATYPE(velk::FluxChart)
Q_DECLARE_METATYPE(Shown)

class StudyTabsTest : public QObject {
    Q_OBJECT

  private slots:
    void tabsFollowTheOthers();
    void fluxTabShowsTheStudy_data();
    void fluxTabShowsTheStudy();
    void fluxResultSaysTheCoefficientOrWhyNot();
    void intervalMakesTheFluxStudyAgain();
    void tofTabShowsTheStudy();
    void tofAxisKeepsToThePeaks();
    void emptyTofStudySaysSo();
    void spacingMakesTheTofStudyAgain();
    void studyTabsSaveTheirPlotAndData_data();
    void studyTabsSaveTheirPlotAndData();
    void offsetsSavedAreAppliedAgain();
    void offsetsThatCannotBeSavedOrApplied_data();
    void offsetsThatCannotBeSavedOrApplied();
};

// The window has five tabs, and the Flux and Tof entries sit at the indices their PlotKind values
// give.
void StudyTabsTest::tabsFollowTheOthers() {
    StudyRig rig(FluxFixture(true), TofFixture());
    auto* tabs = Control<QTabWidget>(&rig.window, QStringLiteral("tabPlots"));
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(static_cast<int>(PlotKind::Flux)), QStringLiteral("Flux"));
    QCOMPARE(tabs->tabText(static_cast<int>(PlotKind::Tof)), QStringLiteral("Time of flight"));
    rig.showTab(PlotKind::Tof);
    QCOMPARE(rig.window.currentPlot(), PlotKind::Tof);
    QVERIFY(Control<QChartView>(&rig.window, QStringLiteral("chartTof"))->isVisible());
    rig.showTab(PlotKind::Flux);
    QCOMPARE(rig.window.currentPlot(), PlotKind::Flux);
    QVERIFY(Control<QChartView>(&rig.window, QStringLiteral("chartFlux"))->isVisible());
    // The studies come from the summaries the window keeps.
    QVERIFY(rig.fromKeptSummaries);
}

// One row per chart and study kind. Each row gives the series names, the axis titles, and any note
// the chart title must carry after its caption.
void StudyTabsTest::fluxTabShowsTheStudy_data() {
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<FluxChart>("chart");
    QTest::addColumn<QStringList>("series");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<QStringList>("yTitles");
    QTest::addColumn<QString>("titleNote");  // empty: none
    // The horizontal axis counts hours from the study's first UTC interval start.
    const QString hours = QStringLiteral("Hours since 2023-11-14 22:13 UTC");
    const QString rate = QStringLiteral("Event rate (Hz)");
    const QStringList channels{"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
    // The fit line's name carries the coefficient and its error times 100, as a percentage, with
    // the χ² and degrees of freedom.
    const QString fit =
        QStringLiteral("Fit: β = -0.200 ± 0.040 % per mbar, χ² 4.2 for 4 degrees of freedom");
    QTest::newRow("rate with pressure and temperature")
        << Shown::Fitted << FluxChart::RateAndWeather
        << QStringList{"Event rate", "Pressure", "Temperature"} << hours
        << QStringList{rate, "Pressure (mbar)", "Temperature (°C)"} << QString();
    QTest::newRow("rate against pressure, fitted")
        << Shown::Fitted << FluxChart::RateAgainstPressure << QStringList{"Intervals", fit}
        << "Pressure (mbar)" << QStringList{rate} << QString();
    QTest::newRow("rate against pressure, too small a span")
        << Shown::NotFitted << FluxChart::RateAgainstPressure << QStringList{"Intervals"}
        << "Pressure (mbar)" << QStringList{rate}
        << "No coefficient fitted: the pressure span of 2.0 mbar is under 5 mbar";
    QTest::newRow("singles") << Shown::Fitted << FluxChart::Singles << channels << hours
                             << QStringList{"Singles rate (Hz)"} << QString();
    // With no records, the time axis falls back to run time in hours, and every chart notes that
    // the log has no status records.
    QTest::newRow("no records: rate")
        << Shown::Empty << FluxChart::RateAndWeather << QStringList{"Event rate"}
        << "Run time (hours)" << QStringList{rate} << "No status records in this log";
    QTest::newRow("no records: pressure")
        << Shown::Empty << FluxChart::RateAgainstPressure << QStringList{"Intervals"}
        << "Pressure (mbar)" << QStringList{rate} << "No status records in this log";
    QTest::newRow("no records: singles")
        << Shown::Empty << FluxChart::Singles << channels << "Run time (hours)"
        << QStringList{"Singles rate (Hz)"} << "No status records in this log";
}

void StudyTabsTest::fluxTabShowsTheStudy() {
    QFETCH(Shown, shown);
    QFETCH(FluxChart, chart);
    QFETCH(QStringList, series);
    QFETCH(QString, xTitle);
    QFETCH(QStringList, yTitles);
    QFETCH(QString, titleNote);
    StudyRig rig(shown == Shown::Empty ? EmptyFlux() : FluxFixture(shown == Shown::Fitted),
                 TofFixture());
    rig.showTab(PlotKind::Flux);
    auto* choice = Control<QComboBox>(&rig.window, QStringLiteral("cboFluxChart"));
    // Three chart choices, with the combo index taken from the FluxChart value, so the enum's
    // order must match the combo's order.
    QCOMPARE(choice->count(), 3);
    choice->setCurrentIndex(static_cast<int>(chart));
    QCOMPARE(choice->currentText(), FluxChartCaption(chart));

    const QChart* drawn = rig.chart("chartFlux");
    QCOMPARE(SeriesNames(drawn), series);
    QCOMPARE(AxisTitles(drawn, Qt::Horizontal), QStringList{xTitle});
    QCOMPARE(AxisTitles(drawn, Qt::Vertical), yTitles);
    // The title holds the chart's caption. A note, when there is one, follows a <br> and is
    // HTML-escaped, so a row with no note must have no <br>.
    QVERIFY2(drawn->title().contains(FluxChartCaption(chart)), qPrintable(drawn->title()));
    if (titleNote.isEmpty())
        QVERIFY2(!drawn->title().contains(QStringLiteral("<br>")), qPrintable(drawn->title()));
    else
        QVERIFY2(drawn->title().contains(titleNote.toHtmlEscaped()), qPrintable(drawn->title()));

    // The points are the study's intervals.
    const FluxStudy& study = rig.window.fluxStudy();
    // Every named series must exist. Each series except the fit line has one point per interval of
    // the study the window holds.
    for (const QString& name : series) {
        const QXYSeries* line = SeriesNamed(drawn, name);
        QVERIFY(line != nullptr);
        if (name.startsWith(QStringLiteral("Fit")))
            continue;
        QCOMPARE(line->count(), static_cast<int>(study.intervals.size()));
        // Channel 4's points must be each interval's fourth singles rate: 23, 22, 21, 20, 19, 18
        // Hz.
        if (name == QStringLiteral("Channel 4")) {
            QList<double> expected;
            for (const FluxInterval& interval : study.intervals)
                expected << interval.singlesHz[3];
            QCOMPARE(Ys(line), expected);
        }
    }
}

void StudyTabsTest::fluxResultSaysTheCoefficientOrWhyNot() {
    StudyRig fitted(FluxFixture(true), TofFixture());
    // 12 records and 6 intervals of 600 s, shown as 10 minutes. The coefficient -0.002 is shown as
    // -0.200 % per mbar.
    QCOMPARE(fitted.label("lblFluxResult"),
             QStringLiteral("12 status records, 6 intervals of 10 minutes (rates from the "
                            "scalers). Pressure coefficient -0.200 ± 0.040 % per mbar, χ² 4.2 "
                            "for 4 degrees of freedom."));
    FluxStudy scattered = FluxFixture(true);
    scattered.fit.chi2 = 20.4;
    scattered.fit.errorScaled = true;
    scattered.fit.rateFollowedOtherCause = true;
    // A study with a scaled error, a rate that followed another cause, and coincidence figures.
    // Each of these adds its own sentence to the result.
    scattered.coincidences = {6, 3600, 630, 615, 10, 0.6};
    StudyRig disturbed(scattered, TofFixture());
    QVERIFY2(disturbed.label("lblFluxResult")
                 .contains(QStringLiteral("(rates from the scalers). Coincidences 0.1750 Hz from "
                                          "the scalers, 0.1708 Hz from the data lines. Pressure")),
             qPrintable(disturbed.label("lblFluxResult")));
    // errorScaled adds the √(χ²/ndf) note after χ² 20.4, and rateFollowedOtherCause adds the
    // closing sentence.
    QVERIFY2(disturbed.label("lblFluxResult")
                 .endsWith(QStringLiteral(
                     "χ² 20.4 for 4 degrees of freedom, error scaled by √(χ²/ndf). The rate did "
                     "not follow the pressure alone: another cause changed it.")),
             qPrintable(disturbed.label("lblFluxResult")));
    StudyRig narrow(FluxFixture(false), TofFixture());
    QVERIFY2(narrow.label("lblFluxResult")
                 .endsWith(QStringLiteral(
                     "No pressure coefficient: the pressure span of 2.0 mbar is under 5 mbar.")),
             qPrintable(narrow.label("lblFluxResult")));
    // An empty study has no intervals, so its result has no "(rates from the scalers)" part.
    StudyRig empty(EmptyFlux(), TofFixture());
    QCOMPARE(empty.label("lblFluxResult"),
             QStringLiteral("0 status records, 0 intervals of 10 minutes. No pressure "
                            "coefficient: no status records."));
}

void StudyTabsTest::intervalMakesTheFluxStudyAgain() {
    StudyRig rig(FluxFixture(true), TofFixture());
    rig.showTab(PlotKind::Flux);
    auto* interval = Control<QComboBox>(&rig.window, QStringLiteral("cboFluxInterval"));
    QCOMPARE(interval->currentText(), QStringLiteral("10 minutes"));
    QCOMPARE(rig.window.fluxOptions().intervalSeconds, std::int64_t{600});
    // The combo's captions, the interval seconds each one requests, and the words each puts in the
    // result. The status interval is asked for as 0 seconds.
    const QStringList captions{"10 minutes", "Status interval", "30 minutes", "1 hour"};
    QCOMPARE(interval->count(), captions.size());
    const std::int64_t seconds[] = {600, 0, 1800, 3600};
    const QStringList words{"of 10 minutes", "of the status interval", "of 30 minutes",
                            "of 1 hour"};
    // From the last to the first, so that each choice changes the interval.
    for (int i = interval->count() - 1; i >= 0; --i) {
        QCOMPARE(interval->itemText(i), captions[i]);
        // The chart before the key press; a new request must set a different chart.
        const QChart* before = rig.chart("chartFlux");
        interval->setFocus();
        rig.fluxAsked.clear();
        QTest::keyClick(interval, i == interval->count() - 1 ? Qt::Key_End : Qt::Key_Up);
        QCOMPARE(interval->currentIndex(), i);
        QCOMPARE(rig.fluxAsked.size(), 1);
        // The seconds reach the studier, and the rig copies them into the study the window then
        // holds.
        QCOMPARE(rig.fluxAsked.front().intervalSeconds, seconds[i]);
        QCOMPARE(rig.window.fluxStudy().intervalSeconds, seconds[i]);
        QVERIFY(rig.chart("chartFlux") != before);
        QVERIFY2(rig.label("lblFluxResult").contains(words[i]),
                 qPrintable(rig.label("lblFluxResult")));
    }
    QVERIFY(rig.fromKeptSummaries);
}

void StudyTabsTest::tofTabShowsTheStudy() {
    StudyRig rig(FluxFixture(true), TofFixture());
    rig.showTab(PlotKind::Tof);
    const QChart* chart = rig.chart("chartTof");
    // The pairs with channel 1 only, their mean and width in the legend.
    QCOMPARE(SeriesNames(chart), (QStringList{"ch2 − ch1: mean -7.9, width 3.4 ns",
                                              "ch3 − ch1: mean -6.9, width 3.5 ns",
                                              "ch4 − ch1: mean -5.9, width 3.6 ns"}));
    QCOMPARE(AxisTitles(chart, Qt::Horizontal), QStringList{"Time difference (ns)"});
    QCOMPARE(AxisTitles(chart, Qt::Vertical), QStringList{"Events per bin of 1.25 ns"});
    QVERIFY(chart->legend()->isVisible());
    // A histogram's outline: the top of each bin twice, between the floor at either end.
    const QList<QPointF> points = chart->series().isEmpty()
                                      ? QList<QPointF>()
                                      : qobject_cast<QXYSeries*>(chart->series()[0])->points();
    // 64 bins give two corner points each, plus a floor point at either end: 64 × 2 + 2 = 130.
    QCOMPARE(points.size(), 64 * 2 + 2);
    // Point 1 + 2 × 20 is the left top corner of bin 20. Its height is 1000 / 2 = 500 and its x is
    // -40 + 20 × 1.25 = -15 ns.
    QCOMPARE(points[1 + 2 * 20].y(), 500.0);
    QCOMPARE(points[1 + 2 * 20].x(), -40 + 20 * 1.25);

    const auto* table = Control<QTableWidget>(&rig.window, QStringLiteral("tblOffsets"));
    // One row per channel. Channel 1 is the reference, with offset 0 and blank error, width and
    // events.
    QCOMPARE(table->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"Channel", "Offset", "Error", "Width", "Events"}));
    // Offsets, errors and widths show two decimals, and events are the channel-1 pair counts.
    const QStringList rows[] = {{"1", "0", "", "", ""},
                                {"2", "-7.90", "0.10", "3.40", "1000"},
                                {"3", "-6.90", "0.10", "3.50", "900"},
                                {"4", "-5.90", "0.10", "3.60", "800"}};
    for (int r = 0; r < 4; ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        QCOMPARE(cells, rows[r]);
    }
    // Speed 0.95 ± 0.04 c over the 50 cm spacing. Because the fixture's studier gets no offsets,
    // the result says none were applied.
    QCOMPARE(rig.label("lblTofResult"),
             QStringLiteral("Speed 0.950 ± 0.040 c over 50 cm; 3.1 ± 0.6 % of 4000 muons going "
                            "up (12.5 % seem to, 10.0 % by the timing spread alone). No offsets "
                            "applied: the cables' delays are in this speed."));
    QVERIFY(Control<QPushButton>(&rig.window, QStringLiteral("cmdSaveOffsets"))->isEnabled());
}

void StudyTabsTest::tofAxisKeepsToThePeaks() {
    // Builds the chart directly from a study, without the window, and owns it through unique_ptr.
    // It yields (0, 0) when the chart has no value axis on the horizontal side.
    const auto span = [](const TofStudy& study) {
        std::unique_ptr<QChart> chart(MakeTofChart(study));
        const auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
        return x != nullptr ? std::make_pair(x->min(), x->max()) : std::make_pair(0.0, 0.0);
    };
    // One stray hit 35 ns off: without peak windows it is on the axis.
    TofStudy study = TofFixture();
    // Bin 60 starts at -40 + 60 × 1.25 = 35 ns, far from the peaks.
    for (TofPair& pair : study.pairs)
        pair.bins[60] = 1;
    QVERIFY(span(study).second > 35);
    // With them the axis holds the peaks (bins from -15 ns), not the stray hit.
    for (TofPair& pair : study.pairs) {
        // A window from -16 to -4 ns holding every event covers all peak bins. The last pair's
        // bins 25 and 26 end at -40 + 27 × 1.25 = -6.25 ns.
        pair.inWindow = pair.count;
        pair.windowLowNs = -16;
        pair.windowHighNs = -4;
    }
    const auto [lo, hi] = span(study);
    // The axis must reach down to -15 ns for the first peak and stop by 2.5 ns, leaving the 35 ns
    // hit off it.
    QVERIFY2(lo <= -15 && hi <= 2.5, qPrintable(QStringLiteral("%1 to %2").arg(lo).arg(hi)));
}

void StudyTabsTest::emptyTofStudySaysSo() {
    StudyRig rig(FluxFixture(true), EmptyTof());
    rig.showTab(PlotKind::Tof);
    const QChart* chart = rig.chart("chartTof");
    QVERIFY2(chart->title().contains(QStringLiteral("No events with two channels")),
             qPrintable(chart->title()));
    QCOMPARE(SeriesNames(chart),
             (QStringList{"ch2 − ch1: no events", "ch3 − ch1: no events", "ch4 − ch1: no events"}));
    const auto* table = Control<QTableWidget>(&rig.window, QStringLiteral("tblOffsets"));
    // Row 1 is channel 2; with no events its offset shows a dash and its event count 0.
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("—"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("0"));
    QCOMPARE(rig.label("lblTofResult"), QStringLiteral("Speed not measured: no events."));
    // Nothing measured, nothing to save.
    QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdSaveOffsets"))->isEnabled());
    // Saving straight through the window, without the button, also refuses, says why and writes no
    // file.
    QVERIFY(!rig.window.saveOffsets(rig.path(QStringLiteral("offsets.txt"))));
    QVERIFY2(rig.message().startsWith(QStringLiteral("No offsets to save")),
             qPrintable(rig.message()));
    QVERIFY(!QFile::exists(rig.path(QStringLiteral("offsets.txt"))));
}

void StudyTabsTest::spacingMakesTheTofStudyAgain() {
    StudyRig rig(FluxFixture(true), TofFixture());
    rig.showTab(PlotKind::Tof);
    auto* box = Control<QLineEdit>(&rig.window, QStringLiteral("txtSpacing"));
    // The spacing starts at zero until a length is entered.
    QCOMPARE(rig.window.tofOptions().spacingCm, 0.0);

    Type(&rig.window, QStringLiteral("txtSpacing"), QStringLiteral("50"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(rig.tofAsked.size(), 1);
    QCOMPARE(rig.tofAsked.front().spacingCm, 50.0);
    QCOMPARE(rig.message(), QString());

    // A spacing that is not one leaves the study and says why.
    for (const QString& wrong : {QStringLiteral("fifty"), QStringLiteral("-3")}) {
        rig.tofAsked.clear();
        Type(&rig.window, QStringLiteral("txtSpacing"), wrong);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(rig.tofAsked.size(), 0);
        QCOMPARE(rig.window.tofOptions().spacingCm, 50.0);
        QVERIFY2(rig.message().contains(QStringLiteral("\"%1\" is not a length").arg(wrong)),
                 qPrintable(rig.message()));
    }

    // An empty box: no spacing, so no speed.
    rig.tofAsked.clear();
    // Clearing the box is a request with spacing 0, not an error.
    Type(&rig.window, QStringLiteral("txtSpacing"), QString());
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(rig.tofAsked.size(), 1);
    QCOMPARE(rig.tofAsked.front().spacingCm, 0.0);
    QCOMPARE(rig.message(), QString());
}

void StudyTabsTest::studyTabsSaveTheirPlotAndData_data() {
    QTest::addColumn<PlotKind>("kind");
    QTest::addColumn<QSize>("imageSize");
    // The flux plot is saved at its own image size; the time-of-flight plot uses the common plot
    // size.
    QTest::newRow("flux") << PlotKind::Flux << kFluxImageSize;
    QTest::newRow("time of flight") << PlotKind::Tof << kPlotImageSize;
}

void StudyTabsTest::studyTabsSaveTheirPlotAndData() {
    QFETCH(PlotKind, kind);
    QFETCH(QSize, imageSize);
    StudyRig rig(FluxFixture(true), TofFixture());
    rig.showTab(kind);
    // The answer has no extension, and the test then reads study.png and study.csv from that base.
    rig.answer = rig.path(QStringLiteral("study"));
    Click(&rig.window, QStringLiteral("cmdSavePlot"));
    const QImage image(rig.path(QStringLiteral("study.png")), "PNG");
    QCOMPARE(image.size(), imageSize);
    // A non-blank image shows the chart was actually drawn.
    QVERIFY(!OneColour(image));

    Click(&rig.window, QStringLiteral("cmdSaveData"));
    // The expected CSV is built from the study the window holds, with the same table function for
    // its tab.
    const PlotTable table = kind == PlotKind::Flux ? FluxTable(rig.window.fluxStudy())
                                                   : TofTable(rig.window.tofStudy());
    QCOMPARE(ReadBytes(rig.path(QStringLiteral("study.csv"))),
             QByteArray::fromStdString(TableCsv(table)));
    // Each save asks for a path once, with its own caption.
    QCOMPARE(rig.captions, (QStringList{"Save Plot", "Save Data"}));
}

void StudyTabsTest::offsetsSavedAreAppliedAgain() {
    StudyRig rig(FluxFixture(true), TofFixture());
    rig.showTab(PlotKind::Tof);
    // A file of that name is replaced only once the user says so.
    const QString path = rig.path(QStringLiteral("offsets.txt"));
    // An existing offsets file makes the window ask before replacing it; replace is true, so the
    // file is overwritten.
    QVERIFY(WriteBytes(path, "old offsets\n"));
    // Given without an extension, the path is saved as offsets.txt, the path the replace question
    // must name.
    rig.answer = rig.path(QStringLiteral("offsets"));
    Click(&rig.window, QStringLiteral("cmdSaveOffsets"));
    QCOMPARE(rig.captions, QStringList{"Save Offsets"});
    QCOMPARE(rig.askedToReplace, QStringList{path});
    const QByteArray saved = ReadBytes(path);
    // The file holds the text made from the fixture's offsets and errors.
    QCOMPARE(saved, QByteArray::fromStdString(
                        OffsetsFileText(TofFixture().offsetsNs, TofFixture().offsetErrorsNs)));
    QVERIFY2(rig.message().startsWith(QStringLiteral("Saved the offsets")),
             qPrintable(rig.message()));

    rig.captions.clear();
    rig.tofAsked.clear();
    // Applying reads back the file just saved, this time named with its extension.
    rig.answer = path;
    Click(&rig.window, QStringLiteral("cmdApplyOffsets"));
    QCOMPARE(rig.captions, QStringList{"Apply Offsets"});
    QCOMPARE(rig.tofAsked.size(), 1);
    const TofOptions& asked = rig.tofAsked.front();
    QVERIFY(asked.offsets.has_value() && asked.offsetErrors.has_value());
    // The calibration's errors come back with its offsets, for the speed's error.
    for (std::size_t n = 0; n < kChannels; ++n) {
        QVERIFY(std::abs((*asked.offsets)[n] - TofFixture().offsetsNs[n]) < 0.01);
        QVERIFY(std::abs((*asked.offsetErrors)[n] - TofFixture().offsetErrorsNs[n]) < 0.01);
    }
    // The rig's studier sets offsetsApplied because the request carried offsets, so the "No
    // offsets applied" note goes away.
    QVERIFY(rig.window.tofStudy().offsetsApplied);
    QVERIFY(!rig.label("lblTofResult").contains(QStringLiteral("No offsets applied")));
    QVERIFY2(rig.message().startsWith(QStringLiteral("Applied the offsets")),
             qPrintable(rig.message()));
}

void StudyTabsTest::offsetsThatCannotBeSavedOrApplied_data() {
    // Each row saves or applies through one chooser answer relative to the temporary folder. It
    // may first write content to that answer and expects text in the message.
    QTest::addColumn<bool>("save");  // Save Offsets, else Apply Offsets
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("content");  // written to the answer first when not empty
    QTest::addColumn<QString>("says");
    // Saving onto the run's input log or events file is refused, naming which file it would be.
    QTest::newRow("saved onto the input log")
        << true << "input.txt" << QByteArray() << "the input log";
    QTest::newRow("saved onto the events file")
        << true << "events.txt" << QByteArray() << "an output file";
    QTest::newRow("saved into a missing folder")
        << true << "missing/offsets.txt" << QByteArray() << "Nothing was saved.";
    QTest::newRow("applied from a file that is not one")
        << false << "notes.txt" << QByteArray("these are not offsets\n")
        << "The offsets were not changed.";
    QTest::newRow("applied from a missing file")
        << false << "missing.txt" << QByteArray() << "Cannot read";
}

void StudyTabsTest::offsetsThatCannotBeSavedOrApplied() {
    QFETCH(bool, save);
    QFETCH(QString, answer);
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    StudyRig rig(FluxFixture(true), TofFixture());
    rig.showTab(PlotKind::Tof);
    if (!content.isEmpty())
        QVERIFY(WriteBytes(rig.path(answer), content));
    // A listing taken before the click, used to check that no file in the folder was made, changed
    // or removed, including any written first.
    const FolderListing before = ListFolder(rig.dir.path());
    const QString shownBefore = rig.label("lblTofResult");
    rig.answer = rig.path(answer);

    Click(&rig.window, save ? QStringLiteral("cmdSaveOffsets") : QStringLiteral("cmdApplyOffsets"));
    QCOMPARE(rig.captions.size(), 1);
    QVERIFY2(rig.message().contains(says), qPrintable(rig.message()));
    // Apply messages must name the file they tried; save messages need not.
    QVERIFY2(rig.message().contains(rig.path(answer)) || save, qPrintable(rig.message()));
    // Nothing on disk may differ from the listing taken before the click.
    QCOMPARE(ChangedSince(before, rig.dir.path()), QStringList{});
    QCOMPARE(rig.tofAsked.size(), 0);
    // After a failure, no request was made, no offsets were kept in the options, and the result
    // label is unchanged.
    QVERIFY(!rig.window.tofOptions().offsets.has_value());
    QCOMPARE(rig.label("lblTofResult"), shownBefore);
}

// Runs every private slot as a test inside a Qt application, which the widgets need.
QTEST_MAIN(StudyTabsTest)
#include "StudyTabsTest.moc"
