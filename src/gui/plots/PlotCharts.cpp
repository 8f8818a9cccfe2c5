/*
 * Builds Qt Charts for the run plots (muon lifetime with its fit, event rate, pulse widths, flux
 * study and time of flight) and renders them into PNG or PDF images. MakePlotChart picks the
 * builder for a plot kind and sets up the legend. The builders share StepSeries for histogram
 * outlines, SpanAxis and CountAxis for axes, and TitleWithNote for notes under titles. For images,
 * ViewsForImage gives each chart a hidden QChartView sized to its share of PlotImageSize, with one
 * per kFluxCharts entry for the flux kind. RenderCharts stacks their scenes on one device, and
 * SavePlotImage writes through QSaveFile so the target changes only on commit.
 */
#include "PlotCharts.h"

#include <QBrush>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>
#include <QScatterSeries>
#include <QStringList>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace velk {

namespace {

// Long runs have more minutes than a line can show apart; beyond this the rate is
// shown as the mean over blocks of minutes (the CSV keeps every minute).
constexpr std::size_t kMaxRatePoints = 1500;
// Points along the fitted curve.
constexpr int kCurvePoints = 400;
// Where an empty bin is drawn on a log axis, which has no zero.
constexpr double kLogFloor = 0.5;

// Red for fit warnings, grey for other notes under a title.
const QColor kWarningColour(0xb0, 0x00, 0x00);
const QColor kNoteColour(0x55, 0x55, 0x55);

// Indexed by channel minus one, one colour each for channels 1 to 4; the lifetime and fit lines
// reuse the first two.
const QColor kChannelColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                  QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd)};

// A histogram as the outline of its bars.
QLineSeries* StepSeries(const QString& name, const std::vector<double>& edges,
                        const std::vector<double>& counts, double scale, double floor) {
    // Needs one more edge than counts. Edges {0,10,20}, counts {3,0} and floor 0.5 give
    // (0,0.5),(0,3),(10,3),(10,0.5),(20,0.5),(20,0.5). The floor lifts empty bins to where a log
    // axis can draw them. Empty counts give an empty series, and no edge is read.
    auto* series = new QLineSeries;
    series->setName(name);
    if (counts.empty())
        return series;
    series->append(edges.front() * scale, floor);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const double y = std::max(counts[k], floor);
        series->append(edges[k] * scale, y);
        series->append(edges[k + 1] * scale, y);
    }
    series->append(edges.back() * scale, floor);
    return series;
}

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    // A series must be in the chart before it can attach to axes, and every caller adds the axes
    // to the chart first.
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

QAbstractAxis* CountAxis(const QString& title, double top, bool log) {
    if (log) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat(QStringLiteral("%g"));
        // The log range runs from the floor to twice the top, at least 10: a top of 437 gives
        // 0.5..874.
        axis->setRange(kLogFloor, std::max(10.0, top * 2));
        axis->setTitleText(title);
        return axis;
    }
    auto* axis = new QValueAxis;
    // The linear range is 10% above the top, at least 1, and applyNiceNumbers then rounds its ends
    // outward.
    axis->setRange(0, std::max(1.0, top * 1.1));
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setTitleText(title);
    axis->applyNiceNumbers();
    return axis;
}

// 1, 2 or 5 times a power of ten, giving about six ticks over the span.
double NiceTickInterval(double span) {
    const double rough = span / 6;
    // A span of 37 gives rough 6.17 and power 1; 1, 2 and 5 are too small, so the result is 10. A
    // span of 25 gives 5. SpanAxis keeps the span positive, so the logarithm is always finite.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double step : {1.0, 2.0, 5.0}) {
        if (step * power >= rough)
            return step * power;
    }
    return 10 * power;
}

// Ticks on round numbers, whatever the ends of the range.
QValueAxis* SpanAxis(const QString& title, double lo, double hi) {
    auto* axis = new QValueAxis;
    // This catches reversed, equal and NaN ends and gives a one-unit range.
    if (!(hi > lo))
        hi = lo + 1;
    axis->setRange(lo, hi);
    axis->setTickType(QValueAxis::TicksDynamic);
    // With the anchor at zero the ticks fall on multiples of the interval: 0.1..20 gives ticks at
    // 5, 10, 15 and 20.
    axis->setTickAnchor(0);
    axis->setTickInterval(NiceTickInterval(hi - lo));
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setTitleText(title);
    return axis;
}

std::vector<double> Column(const PlotTable& table, std::size_t column) {
    std::vector<double> values;
    // Every row must have the column asked for.
    for (const std::vector<double>& row : table.rows)
        values.push_back(row[column]);
    return values;
}

std::vector<double> Edges(const PlotTable& table) {
    // Column 0 holds each bin's low edge and column 1 its high edge, so n rows give n+1 edges, the
    // last high edge closing the outline.
    std::vector<double> edges = Column(table, 0);
    if (!table.rows.empty())
        edges.push_back(table.rows.back()[1]);
    return edges;
}

double Largest(const std::vector<double>& values) {
    double top = 0;
    // NaN values are skipped, and starting at zero makes an empty or all-negative list give 0.
    for (double v : values)
        top = std::isnan(v) ? top : std::max(top, v);
    return top;
}

QLineSeries* FitCurve(const LifetimeFitResult& fit, double hi, double floor) {
    auto* curve = new QLineSeries;
    curve->setName(QStringLiteral("Fit"));
    const double w = fit.binned.nominalWidth();
    for (int i = 0; i <= kCurvePoints; ++i) {
        // The curve runs from the fit's start t0 to the histogram's end in 400 steps, in ns, and
        // is divided by 1000 for the µs axis.
        const double t = fit.t0 + (hi - fit.t0) * i / kCurvePoints;
        // The count a bin of the nominal width centred on t would expect.
        curve->append(t / 1000, std::max(fit.expected(t - w / 2, t + w / 2), floor));
    }
    QPen pen(QColor(0xd6, 0x27, 0x28));
    pen.setWidthF(2.0);
    curve->setPen(pen);
    return curve;
}

// The title, and below it, in `colour`, what the plot should not be read without.
QString TitleWithNote(const QString& title, const QString& note, const QColor& colour) {
    // Escaped because a chart title is drawn as rich text, where the <br> and span below are
    // markup.
    if (note.isEmpty())
        return title.toHtmlEscaped();
    return QStringLiteral("%1<br><span style=\"color:%2\">%3</span>")
        .arg(title.toHtmlEscaped(), colour.name(), note.toHtmlEscaped());
}

QChart* LifetimeChart(const PlotSource& source) {
    // Lifetime plots need a fit in the source. The table's columns are the bin edges (0 and 1),
    // first candidates of each event (2) and every candidate (3).
    const LifetimeFitResult& fit = *source.fit;
    const PlotTable table = LifetimeTable(*source.summaries, fit);
    auto* chart = new QChart;
    chart->setTitle(TitleWithNote(
        QStringLiteral("Muon lifetime: ") + QString::fromStdString(DescribeFitResult(fit)),
        QString::fromStdString(FitWarning(fit)), kWarningColour));
    const std::vector<double> edges = Edges(table);
    const std::vector<double> events = Column(table, 2);
    const std::vector<double> candidates = Column(table, 3);
    // With no rows, the axis spans the summaries' configured lifetime range.
    const double lo = edges.empty() ? source.summaries->minLifetime() : edges.front();
    const double hi = edges.empty() ? source.summaries->maxLifetime() : edges.back();
    const double floor = source.logScale ? kLogFloor : 0;
    // Edges are in ns; the axis divides by 1000 here and StepSeries scales by 1e-3, so both are in
    // µs.
    QValueAxis* x = SpanAxis(QStringLiteral("Time between pulses (µs)"), lo / 1000, hi / 1000);
    QAbstractAxis* y = CountAxis(
        QStringLiteral("Counts per bin of ") + QString::fromStdString(BinWidthWords(fit.binned)),
        std::max(Largest(events), Largest(candidates)), source.logScale);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // The dashed grey outline of every candidate is added first so the fitted histogram is drawn
    // over it.
    QLineSeries* every =
        StepSeries(QStringLiteral("Every candidate"), edges, candidates, 1e-3, floor);
    every->setPen(QPen(QColor(0x99, 0x99, 0x99), 1.0, Qt::DashLine));
    Attach(chart, every, x, y);
    const QString firstName = QStringLiteral("First candidate of each event");
    QLineSeries* first = StepSeries(fit.ok() ? firstName + QStringLiteral(" (fitted)") : firstName,
                                    edges, events, 1e-3, floor);
    first->setPen(QPen(kChannelColours[0], 2.0));
    Attach(chart, first, x, y);
    if (fit.ok())
        Attach(chart, FitCurve(fit, hi, floor), x, y);
    return chart;
}

// The mean count of each block of `block` minutes, with the block's first minute.
std::vector<std::pair<std::size_t, double>> BlockMeans(const std::vector<std::int64_t>& perMinute,
                                                       std::size_t block) {
    std::vector<std::pair<std::size_t, double>> means;
    // Seven minutes in blocks of 3 give means at starts 0, 3 and 6. The last block is divided by
    // its own length of 1, so a short tail is not pulled down. The block size must be positive,
    // and every caller ensures it.
    for (std::size_t start = 0; start < perMinute.size(); start += block) {
        const std::size_t end = std::min(perMinute.size(), start + block);
        double sum = 0;
        for (std::size_t m = start; m < end; ++m)
            sum += static_cast<double>(perMinute[m]);
        means.emplace_back(start, sum / static_cast<double>(end - start));
    }
    return means;
}

// Means over blocks of `block` minutes, at the hours of their first minutes.
QLineSeries* RateStretchSeries(const RateStretch& stretch, std::int64_t origin, std::size_t block,
                               double& top) {
    auto* series = new QLineSeries;
    for (const auto& [start, mean] : BlockMeans(stretch.eventsPerMinute, block)) {
        // Minutes are counted from the earliest stretch's start and divided by 60 for the hour
        // axis. Each stretch is a series of its own, so the gaps between runs are not joined by a
        // line.
        const double minute = static_cast<double>(stretch.firstMinute - origin) + start;
        series->append(minute / 60, mean);
        // `top` accumulates across calls, so after every stretch it holds the largest mean of all.
        top = std::max(top, mean);
    }
    series->setPen(QPen(kChannelColours[0], 1.5));
    return series;
}

QChart* RateChart(const PlotSource& source) {
    std::vector<std::int64_t> perMinute = source.summaries->eventsPerMinute();
    // The run ends part way through its last minute, whose count would read as a
    // drop in the rate; the data file keeps it.
    if (perMinute.size() > 1)
        perMinute.pop_back();
    const std::size_t block =
        std::max<std::size_t>(1, (perMinute.size() + kMaxRatePoints - 1) / kMaxRatePoints);
    auto* chart = new QChart;
    chart->setTitle(block == 1 ? QStringLiteral("Event rate")
                               : QStringLiteral("Event rate (mean over %1 minutes)").arg(block));
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("Events per minute"));
    double top = 0;
    for (const auto& [start, mean] : BlockMeans(perMinute, block)) {
        series->append(static_cast<double>(start), mean);
        top = std::max(top, mean);
    }
    series->setPen(QPen(kChannelColours[0], 1.5));
    QValueAxis* x = SpanAxis(QStringLiteral("Run time (minutes)"), 0,
                             std::max<double>(1.0, static_cast<double>(perMinute.size()) - 1));
    QAbstractAxis* y = CountAxis(QStringLiteral("Events per minute"), top, false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    Attach(chart, series, x, y);
    return chart;
}

// Up to the widest pulse seen, rounded up to a tick (at least 20 ns), rather than
// the whole range of the bins, most of which a detector never fills.
double WidthAxisEnd(const PlotTable& table, const std::vector<double>& edges) {
    std::size_t used = 0;
    // `used` ends one past the last row with any positive count in a channel column, so
    // edges[used] is that bin's upper edge, or the first edge when nothing is filled.
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        for (std::size_t column = 2; column < table.rows[k].size(); ++column)
            used = table.rows[k][column] > 0 ? k + 1 : used;
    }
    const double widest = std::max(20.0, edges[used]);
    const double tick = NiceTickInterval(widest);
    // With 4 ns bins filled up to 40–44 ns, the widest is 44 and the tick is 10, so the axis ends
    // at 50, or at the last edge if that is smaller.
    return std::min(edges.back(), tick * std::ceil(widest / tick));
}

// "3 triggers without a measured width left out; 2 wider than 200 ns not drawn", or
// empty when every trigger is drawn.
QString LeftOutWidths(const RunSummaries& summaries) {
    QStringList parts;
    if (const std::int64_t without = TotWithoutWidth(summaries); without > 0) {
        parts << QStringLiteral("%1 %2 without a measured width left out")
                     .arg(without)
                     .arg(without == 1 ? QStringLiteral("trigger") : QStringLiteral("triggers"));
    }
    if (const std::int64_t beyond = TotBeyondRange(summaries); beyond > 0) {
        parts << QStringLiteral("%1 wider than %2 ns not drawn")
                     .arg(beyond)
                     .arg(summaries.tot(1).hi());
    }
    return parts.join(QStringLiteral("; "));
}

QChart* TotChart(const PlotSource& source) {
    const PlotTable table = TotTable(*source.summaries);
    auto* chart = new QChart;
    chart->setTitle(TitleWithNote(QStringLiteral("Pulse widths (time over threshold)"),
                                  LeftOutWidths(*source.summaries), kNoteColour));
    const std::vector<double> edges = Edges(table);
    double top = 0;
    std::vector<QLineSeries*> series;
    for (int n = 1; n <= kChannels; ++n) {
        // Channel n's counts are in table column n+1, after the two edge columns.
        const std::vector<double> counts = Column(table, static_cast<std::size_t>(n) + 1);
        top = std::max(top, Largest(counts));
        QLineSeries* s = StepSeries(QStringLiteral("Channel %1").arg(n), edges, counts, 1, 0);
        s->setPen(QPen(kChannelColours[n - 1], 1.5));
        series.push_back(s);
    }
    QValueAxis* x = SpanAxis(QStringLiteral("Time over threshold (ns)"), edges.front(),
                             WidthAxisEnd(table, edges));
    QAbstractAxis* y = CountAxis(
        QStringLiteral("Triggers per bin of %1 ns").arg(RunSummaries::kTotCountNs), top, false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : series)
        Attach(chart, s, x, y);
    return chart;
}

// The chart's scene, not the view, drawn over `target` (the whole device when
// empty). The view is never shown, so its viewport keeps the size it was made with
// and would cut the chart down to its top left; a grab would have the screen's
// pixel ratio, so a scaled screen would double the image.
void RenderChart(QChartView& view, QPainter& painter, const QRectF& target) {
    view.scene()->render(&painter, target, view.chart()->sceneBoundingRect());
}

using ChartViews = std::vector<std::unique_ptr<QChartView>>;

// Several charts share the device one above another.
void RenderCharts(const ChartViews& views, QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // A single chart takes the whole device through the empty target.
    if (views.size() == 1) {
        RenderChart(*views.front(), painter, QRectF());
        return;
    }
    const QRect page = painter.viewport();
    // Several charts share the height equally: three on a 1800-pixel page get 600 each, at tops 0,
    // 600 and 1200.
    const double height = static_cast<double>(page.height()) / static_cast<double>(views.size());
    for (std::size_t i = 0; i < views.size(); ++i)
        RenderChart(*views[i], painter,
                    QRectF(page.left(), page.top() + height * static_cast<double>(i), page.width(),
                           height));
}

bool WritePdf(const ChartViews& views, QSaveFile& file) {
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // A single chart goes on a landscape page; stacked charts go on a portrait one. There is
    // always at least one view, so front() has a chart.
    pdf.setPageOrientation(views.size() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setTitle(views.front()->chart()->title());
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    RenderCharts(views, painter);
    return painter.end();
}

bool WritePng(const ChartViews& views, const QSize& size, QIODevice& file) {
    // The image starts with undefined pixels, so it is filled white before drawing.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderCharts(views, painter);
    // The painter is ended before saving so every stroke is in the image.
    painter.end();
    return image.save(&file, "PNG");
}

// The flux study's interval midpoints, in hours from the first interval's start.
struct FluxTimes {
    std::vector<double> hours;
    QString axisTitle;
};

FluxTimes TimesOf(const FluxStudy& study) {
    FluxTimes times;
    const double origin = study.intervals.empty() ? 0 : study.intervals.front().start;
    for (const FluxInterval& interval : study.intervals)
        times.hours.push_back((interval.start + interval.seconds / 2 - origin) / 3600);
    if (study.utcTimes && !study.intervals.empty()) {
        const QDateTime start =
            QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(origin)), Qt::UTC);
        times.axisTitle = QStringLiteral("Hours since %1 UTC")
                              .arg(start.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    } else {
        times.axisTitle = QStringLiteral("Run time (hours)");
    }
    return times;
}

double LastOr(const std::vector<double>& values, double fallback) {
    return values.empty() ? fallback : values.back();
}

// The ends of the finite values, a little apart when they are one value.
std::pair<double, double> FiniteRange(const std::vector<double>& values) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double v : values) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // This also covers lists with no finite value, where lo stays infinite.
    if (!(hi >= lo))
        return {0, 1};
    if (hi - lo < 1e-9)
        return {lo - 1, hi + 1};
    // Values 100 and 110 get a 5% margin and give 99.5..110.5; a single value 5 gives 4..6.
    const double margin = (hi - lo) * 0.05;
    return {lo - margin, hi + margin};
}

QLineSeries* LineOf(const QString& name, const std::vector<double>& x, const std::vector<double>& y,
                    const QColor& colour) {
    auto* series = new QLineSeries;
    series->setName(name);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        // Non-finite values are left out, and the line joins the points on either side of the gap.
        if (std::isfinite(y[i]))
            series->append(x[i], y[i]);
    }
    series->setPen(QPen(colour, 1.5));
    return series;
}

template <typename Field>
std::vector<double> IntervalValues(const FluxStudy& study, Field field) {
    // One value per interval, in order, so index i matches times.hours[i].
    std::vector<double> values;
    for (const FluxInterval& interval : study.intervals)
        values.push_back(field(interval));
    return values;
}

bool AnyFinite(const std::vector<double>& values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

QString NoRecordsNote(const FluxStudy& study) {
    if (study.records == 0)
        return QStringLiteral("No status records in this log");
    return {};
}

// Over the values rather than from zero: the changes a study looks for are a few
// per cent of the rate.
QValueAxis* RateAxis(const QString& title, const std::vector<double>& rates) {
    const auto [lo, hi] = FiniteRange(rates);
    // The lower end is clamped at zero: rates of 98..102 Hz give 97.8..102.2.
    return SpanAxis(title, std::max(0.0, lo), hi);
}

// A second value axis on the right, for a series that is not a rate.
void AttachRight(QChart* chart, QLineSeries* series, QValueAxis* x, const QString& title,
                 const std::vector<double>& values) {
    const auto [lo, hi] = FiniteRange(values);
    QValueAxis* axis = SpanAxis(title, lo, hi);
    // Each right-hand series gets its own axis in its own colour, without grid lines that would
    // cross the rate's.
    axis->setGridLineVisible(false);
    axis->setLinePenColor(series->pen().color());
    axis->setLabelsColor(series->pen().color());
    chart->addAxis(axis, Qt::AlignRight);
    Attach(chart, series, x, axis);
}

QChart* RateAndWeatherChart(const FluxStudy& study) {
    const FluxTimes times = TimesOf(study);
    const std::vector<double> rates =
        IntervalValues(study, [](const FluxInterval& i) { return i.rateHz; });
    const std::vector<double> pressures =
        IntervalValues(study, [](const FluxInterval& i) { return i.pressureMbar; });
    const std::vector<double> temperatures =
        IntervalValues(study, [](const FluxInterval& i) { return i.temperatureC; });
    auto* chart = new QChart;
    chart->setTitle(TitleWithNote(FluxChartCaption(FluxChart::RateAndWeather), NoRecordsNote(study),
                                  kNoteColour));
    // The axis spans at least 0.1 hours, so a single interval at hour zero still has a width.
    QValueAxis* x = SpanAxis(times.axisTitle, 0, std::max(LastOr(times.hours, 0), 0.1));
    QAbstractAxis* y = RateAxis(QStringLiteral("Event rate (Hz)"), rates);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    Attach(chart, LineOf(QStringLiteral("Event rate"), times.hours, rates, kChannelColours[0]), x,
           y);
    // Pressure and temperature get axes only when they have a finite value; when both are present
    // both axes sit on the right.
    if (AnyFinite(pressures)) {
        AttachRight(chart,
                    LineOf(QStringLiteral("Pressure"), times.hours, pressures, kChannelColours[1]),
                    x, QStringLiteral("Pressure (mbar)"), pressures);
    }
    if (AnyFinite(temperatures)) {
        AttachRight(
            chart,
            LineOf(QStringLiteral("Temperature"), times.hours, temperatures, kChannelColours[2]), x,
            QStringLiteral("Temperature (°C)"), temperatures);
    }
    return chart;
}

// "β = -0.210 ± 0.030 % per mbar, χ² 12.3 for 10 degrees of freedom".
QString FitWords(const BarometricFit& fit) {
    // The coefficient and its error are fractions per mbar, multiplied by 100 to give per cent.
    return QStringLiteral("β = %1 ± %2 % per mbar, χ² %3 for %4 degrees of freedom")
        .arg(fit.coefficientPerMbar * 100, 0, 'f', 3)
        .arg(fit.coefficientError * 100, 0, 'f', 3)
        .arg(fit.chi2, 0, 'f', 1)
        .arg(fit.ndf);
}

QLineSeries* BarometricLine(const BarometricFit& fit, double lo, double hi) {
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("Fit: ") + FitWords(fit));
    for (int i = 0; i <= 20; ++i) {
        const double p = lo + (hi - lo) * i / 20;
        // The fitted line is the rate exp(ln R₀ + β(p − p₀)), at 21 pressures across the axis
        // range, margins included.
        line->append(p, std::exp(fit.lnRateAtReference +
                                 fit.coefficientPerMbar * (p - fit.referencePressureMbar)));
    }
    line->setPen(QPen(kChannelColours[1], 2.0));
    return line;
}

QChart* RateAgainstPressureChart(const FluxStudy& study) {
    const std::vector<double> rates =
        IntervalValues(study, [](const FluxInterval& i) { return i.rateHz; });
    const std::vector<double> pressures =
        IntervalValues(study, [](const FluxInterval& i) { return i.pressureMbar; });
    auto* chart = new QChart;
    QString note = NoRecordsNote(study);
    // A missing status record is the more basic cause, so its note takes precedence over the fit's
    // reason.
    if (note.isEmpty() && !study.fit.made)
        note = QStringLiteral("No coefficient fitted: ") + QString::fromStdString(study.fit.why);
    chart->setTitle(
        TitleWithNote(FluxChartCaption(FluxChart::RateAgainstPressure), note, kNoteColour));
    const auto [lo, hi] = FiniteRange(pressures);
    QValueAxis* x = SpanAxis(QStringLiteral("Pressure (mbar)"), lo, hi);
    QAbstractAxis* y = RateAxis(QStringLiteral("Event rate (Hz)"), rates);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    auto* points = new QScatterSeries;
    points->setName(QStringLiteral("Intervals"));
    points->setMarkerSize(6);
    points->setColor(kChannelColours[0]);
    // Rates and pressures both have one value per interval, so they line up by index; intervals
    // without a finite pressure are left out.
    for (std::size_t i = 0; i < rates.size(); ++i) {
        if (std::isfinite(pressures[i]))
            points->append(pressures[i], rates[i]);
    }
    Attach(chart, points, x, y);
    if (study.fit.made)
        Attach(chart, BarometricLine(study.fit, lo, hi), x, y);
    return chart;
}

QChart* SinglesChart(const FluxStudy& study) {
    const FluxTimes times = TimesOf(study);
    auto* chart = new QChart;
    chart->setTitle(
        TitleWithNote(FluxChartCaption(FluxChart::Singles), NoRecordsNote(study), kNoteColour));
    std::vector<QLineSeries*> series;
    double top = 0;
    for (int n = 1; n <= kChannels; ++n) {
        const auto channel = static_cast<std::size_t>(n - 1);
        const std::vector<double> rates = IntervalValues(
            study, [channel](const FluxInterval& i) { return i.singlesHz[channel]; });
        top = std::max(top, Largest(rates));
        series.push_back(LineOf(QStringLiteral("Channel %1").arg(n), times.hours, rates,
                                kChannelColours[channel]));
    }
    QValueAxis* x = SpanAxis(times.axisTitle, 0, std::max(LastOr(times.hours, 0), 0.1));
    QAbstractAxis* y = CountAxis(QStringLiteral("Singles rate (Hz)"), top, false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : series)
        Attach(chart, s, x, y);
    return chart;
}

// The pairs with channel 1, against which the offsets are measured.
std::vector<const TofPair*> PairsWithChannelOne(const TofStudy& study) {
    std::vector<const TofPair*> pairs;
    for (const TofPair& pair : study.pairs) {
        // The pointers refer into study.pairs and stay valid only as long as the study does.
        if (pair.first == 1)
            pairs.push_back(&pair);
    }
    return pairs;
}

QString PairName(const TofPair& pair) {
    // For example "ch3 − ch1: mean 4.2, width 2.1 ns", the second channel's time less the first's.
    const QString name = QStringLiteral("ch%1 − ch%2").arg(pair.second).arg(pair.first);
    if (pair.count == 0)
        return name + QStringLiteral(": no events");
    return name + QStringLiteral(": mean %1, width %2 ns")
                      .arg(pair.meanNs, 0, 'f', 1)
                      .arg(pair.widthNs, 0, 'f', 1);
}

// The span of the bins that hold events, a bin either side.
std::pair<double, double> FilledSpan(const std::vector<const TofPair*>& pairs) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const TofPair* pair : pairs) {
        for (std::size_t k = 0; k < pair->bins.size(); ++k) {
            if (pair->bins[k] > 0) {
                // With lowNs −50, 1 ns bins and bins 45..55 filled, lo is −50 + 44 = −6 and hi is
                // −50 + 57 = 7: the edges of bins 44 and 56. When nothing is filled the span is
                // −20..20.
                lo = std::min(lo, pair->lowNs + pair->binNs * (static_cast<double>(k) - 1));
                hi = std::max(hi, pair->lowNs + pair->binNs * (static_cast<double>(k) + 2));
            }
        }
    }
    return hi > lo ? std::make_pair(lo, hi) : std::make_pair(-20.0, 20.0);
}

// The pairs' peak windows, widened by half their width either side, so that a few
// stray hits far off do not squeeze the peaks into a corner; the filled span
// without windows.
std::pair<double, double> PeakSpan(const std::vector<const TofPair*>& pairs) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const TofPair* pair : pairs) {
        // Pairs with no events in the window, or with an empty window, add nothing.
        if (pair->inWindow <= 0 || !(pair->windowHighNs > pair->windowLowNs))
            continue;
        // A window of −5..5 has half-width 5 and widens to −10..10.
        const double half = (pair->windowHighNs - pair->windowLowNs) / 2;
        lo = std::min(lo, pair->windowLowNs - half);
        hi = std::max(hi, pair->windowHighNs + half);
    }
    if (!(hi > lo))
        return FilledSpan(pairs);
    const auto [filledLo, filledHi] = FilledSpan(pairs);
    // The widened windows are cut to the filled span, falling back to the filled span when the two
    // do not overlap.
    lo = std::max(lo, filledLo);
    hi = std::min(hi, filledHi);
    return hi > lo ? std::make_pair(lo, hi) : std::make_pair(filledLo, filledHi);
}

QLineSeries* PairSeries(const TofPair& pair, const QColor& colour) {
    std::vector<double> edges;
    std::vector<double> counts;
    for (std::size_t k = 0; k < pair.bins.size(); ++k) {
        // Bin k starts at lowNs + k·binNs, and one more edge closes the last bin.
        edges.push_back(pair.lowNs + pair.binNs * static_cast<double>(k));
        counts.push_back(static_cast<double>(pair.bins[k]));
    }
    if (!counts.empty())
        edges.push_back(pair.lowNs + pair.binNs * static_cast<double>(counts.size()));
    QLineSeries* series = StepSeries(PairName(pair), edges, counts, 1, 0);
    series->setPen(QPen(colour, 1.5));
    return series;
}

QString TofNote(const TofStudy& study) {
    const bool any = std::any_of(study.pairs.begin(), study.pairs.end(),
                                 [](const TofPair& pair) { return pair.count > 0; });
    if (!any)
        return QStringLiteral("No events with two channels");
    if (study.offsetsApplied)
        return QStringLiteral("Offsets applied: %1, %2 and %3 ns for channels 2 to 4")
            .arg(study.appliedOffsetsNs[1], 0, 'f', 1)
            .arg(study.appliedOffsetsNs[2], 0, 'f', 1)
            .arg(study.appliedOffsetsNs[3], 0, 'f', 1);
    return {};
}

double BinWidthOf(const std::vector<const TofPair*>& pairs) {
    for (const TofPair* pair : pairs) {
        // The first positive bin width names the count axis; 0 leaves the width out of its title.
        if (pair->binNs > 0)
            return pair->binNs;
    }
    return 0;
}

}  // namespace

QString FluxChartCaption(FluxChart chart) {
    switch (chart) {
        case FluxChart::RateAndWeather:
            return QStringLiteral("Rate against time");
        case FluxChart::RateAgainstPressure:
            return QStringLiteral("Rate against pressure");
        case FluxChart::Singles:
            return QStringLiteral("Singles against time");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

QChart* MakeFluxChart(FluxChart chart, const FluxStudy& study) {
    switch (chart) {
        case FluxChart::RateAgainstPressure:
            return RateAgainstPressureChart(study);
        case FluxChart::Singles:
            return SinglesChart(study);
        case FluxChart::RateAndWeather:
            break;
    }
    // RateAndWeather, like any value not matched above, gets the rate-and-weather chart.
    return RateAndWeatherChart(study);
}

QChart* MakeTofChart(const TofStudy& study) {
    const std::vector<const TofPair*> pairs = PairsWithChannelOne(study);
    auto* chart = new QChart;
    chart->setTitle(TitleWithNote(QStringLiteral("Time of flight: rising edges against channel 1"),
                                  TofNote(study), kNoteColour));
    const auto [lo, hi] = PeakSpan(pairs);
    double top = 0;
    for (const TofPair* pair : pairs) {
        // The top is taken over every bin, including bins outside the x range.
        for (std::int64_t count : pair->bins)
            top = std::max(top, static_cast<double>(count));
    }
    QValueAxis* x = SpanAxis(QStringLiteral("Time difference (ns)"), lo, hi);
    const double bin = BinWidthOf(pairs);
    QAbstractAxis* y = CountAxis(bin > 0 ? QStringLiteral("Events per bin of %1 ns").arg(bin)
                                         : QStringLiteral("Events per bin"),
                                 top, false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (const TofPair* pair : pairs)
        Attach(chart,
               PairSeries(*pair, kChannelColours[std::clamp(pair->second, 1, kChannels) - 1]), x,
               y);
    return chart;
}

QChart* MakePlotChart(PlotKind kind, const PlotSource& source) {
    QChart* chart = nullptr;
    switch (kind) {
        case PlotKind::Lifetime:
            chart = LifetimeChart(source);
            break;
        case PlotKind::Rate:
            // Stretches from several runs give the combined rate chart; otherwise the rate comes
            // from this run's summaries.
            chart = source.rateStretches != nullptr ? MakeRunsRateChart(*source.rateStretches)
                                                    : RateChart(source);
            break;
        case PlotKind::Tot:
            chart = TotChart(source);
            break;
        case PlotKind::Flux:
            chart =
                MakeFluxChart(source.fluxChart,
                              source.flux != nullptr ? *source.flux : StudyFlux(*source.summaries));
            break;
        case PlotKind::Tof:
            chart = MakeTofChart(source.tof != nullptr ? *source.tof
                                                       : StudyTimeOfFlight(*source.summaries));
            break;
    }
    // The pairs' names are long, their means and widths in them.
    chart->legend()->setAlignment(kind == PlotKind::Tof ? Qt::AlignRight : Qt::AlignBottom);
    // The rate charts have a single line or hide their legend anyway, so the legend is hidden for
    // them.
    chart->legend()->setVisible(kind != PlotKind::Rate);
    return chart;
}

namespace {

// The views of a plot's charts, each at its share of the image, laid out for drawing.
ChartViews ViewsForImage(PlotKind kind, const PlotSource& source) {
    std::vector<QChart*> charts;
    if (kind == PlotKind::Flux) {
        // For the flux kind the study is worked out once, and each chart reads it through
        // `each.flux`, which points at this local copy while the charts are built.
        const FluxStudy study =
            source.flux != nullptr ? *source.flux : StudyFlux(*source.summaries);
        PlotSource each = source;
        each.flux = &study;
        for (FluxChart chart : kFluxCharts) {
            each.fluxChart = chart;
            charts.push_back(MakePlotChart(kind, each));
        }
    } else {
        charts.push_back(MakePlotChart(kind, source));
    }
    const QSize image = PlotImageSize(kind);
    // Each view gets the full width and an equal share of the height.
    const QSize size(image.width(), image.height() / static_cast<int>(charts.size()));
    ChartViews views;
    for (QChart* chart : charts) {
        auto view = std::make_unique<QChartView>(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->resize(size);
        // The view is never shown, so the chart is sized directly as well as the view.
        chart->resize(size);
        views.push_back(std::move(view));
    }
    // The charts lay themselves out from posted events.
    QCoreApplication::sendPostedEvents();
    return views;
}

}  // namespace

QSize PlotImageSize(PlotKind kind) {
    return kind == PlotKind::Flux ? kFluxImageSize : kPlotImageSize;
}

QByteArray PlotPng(PlotKind kind, const PlotSource& source) {
    const ChartViews views = ViewsForImage(kind, source);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // An empty array means the PNG could not be written.
    return WritePng(views, PlotImageSize(kind), buffer) ? buffer.data() : QByteArray();
}

bool SavePlotImage(PlotKind kind, const PlotSource& source, const QString& path, QString& error) {
    const ChartViews views = ViewsForImage(kind, source);
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    // A name ending in .pdf, in any case, gives a PDF; every other name gets PNG data whatever its
    // ending.
    if (written && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        written = WritePdf(views, file);
    else if (written)
        written = WritePng(views, PlotImageSize(kind), file);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
    // untouched.
    if (!written || !file.commit()) {
        error = QStringLiteral("Cannot write \"%1\": %2.")
                    .arg(path, file.errorString().isEmpty() ? QStringLiteral("the image was not "
                                                                             "written")
                                                            : file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QChart* MakeCombinedLifetimeChart(const LifetimeFitResult& fit, std::size_t runs) {
    const BinnedCounts& events = fit.binned;
    auto* chart = new QChart;
    chart->setTitle(TitleWithNote(QStringLiteral("Muon lifetime, %1 runs combined: ").arg(runs) +
                                      QString::fromStdString(DescribeFitResult(fit)),
                                  QString::fromStdString(FitWarning(fit)), kWarningColour));
    const double lo = events.edges.empty() ? 0 : events.edges.front();
    // Without edges the axis spans 0..1 ns; the combined plot has no every-candidate outline and
    // no log axis.
    const double hi = events.edges.empty() ? 1 : events.edges.back();
    QValueAxis* x = SpanAxis(QStringLiteral("Time between pulses (µs)"), lo / 1000, hi / 1000);
    QAbstractAxis* y = CountAxis(
        QStringLiteral("Counts per bin of ") + QString::fromStdString(BinWidthWords(events)),
        Largest(events.counts), false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    QLineSeries* first = StepSeries(QStringLiteral("First candidate of each event"), events.edges,
                                    events.counts, 1e-3, 0);
    first->setPen(QPen(kChannelColours[0], 2.0));
    Attach(chart, first, x, y);
    if (fit.ok())
        Attach(chart, FitCurve(fit, hi, 0), x, y);
    return chart;
}

QChart* MakeRunsRateChart(const std::vector<RateStretch>& stretches) {
    std::size_t minutes = 0;
    // The origin ends as the earliest stretch's first minute, and `last` as the latest stretch's
    // end.
    std::int64_t origin = stretches.empty() ? 0 : stretches.front().firstMinute;
    std::int64_t last = origin;
    for (const RateStretch& stretch : stretches) {
        minutes += stretch.eventsPerMinute.size();
        origin = std::min(origin, stretch.firstMinute);
        last = std::max(
            last, stretch.firstMinute + static_cast<std::int64_t>(stretch.eventsPerMinute.size()));
    }
    const std::size_t block =
        std::max<std::size_t>(1, (minutes + kMaxRatePoints - 1) / kMaxRatePoints);
    auto* chart = new QChart;
    chart->setTitle(
        block == 1 ? QStringLiteral("Event rate of the runs")
                   : QStringLiteral("Event rate of the runs (mean over %1 minutes)").arg(block));
    chart->legend()->hide();
    QValueAxis* x = SpanAxis(QStringLiteral("Hours from the first run's start"), 0,
                             std::max(1.0, static_cast<double>(last - origin) / 60));
    double top = 0;
    std::vector<QLineSeries*> series;
    for (const RateStretch& stretch : stretches)
        series.push_back(RateStretchSeries(stretch, origin, block, top));
    QAbstractAxis* y = CountAxis(QStringLiteral("Events per minute"), top, false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* one : series)
        Attach(chart, one, x, y);
    return chart;
}

}  // namespace velk
