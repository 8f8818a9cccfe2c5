#include "PlotCharts.h"

#include <QBrush>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>
#include <QStringList>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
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

const QColor kWarningColour(0xb0, 0x00, 0x00);
const QColor kNoteColour(0x55, 0x55, 0x55);

const QColor kChannelColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                  QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd)};

// A histogram as the outline of its bars.
QLineSeries* StepSeries(const QString& name, const std::vector<double>& edges,
                        const std::vector<double>& counts, double scale, double floor) {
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
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

QAbstractAxis* CountAxis(const QString& title, double top, bool log) {
    if (log) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat(QStringLiteral("%g"));
        axis->setRange(kLogFloor, std::max(10.0, top * 2));
        axis->setTitleText(title);
        return axis;
    }
    auto* axis = new QValueAxis;
    axis->setRange(0, std::max(1.0, top * 1.1));
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setTitleText(title);
    axis->applyNiceNumbers();
    return axis;
}

// 1, 2 or 5 times a power of ten, giving about six ticks over the span.
double NiceTickInterval(double span) {
    const double rough = span / 6;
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
    if (!(hi > lo))
        hi = lo + 1;
    axis->setRange(lo, hi);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(NiceTickInterval(hi - lo));
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setTitleText(title);
    return axis;
}

std::vector<double> Column(const PlotTable& table, std::size_t column) {
    std::vector<double> values;
    for (const std::vector<double>& row : table.rows)
        values.push_back(row[column]);
    return values;
}

std::vector<double> Edges(const PlotTable& table) {
    std::vector<double> edges = Column(table, 0);
    if (!table.rows.empty())
        edges.push_back(table.rows.back()[1]);
    return edges;
}

double Largest(const std::vector<double>& values) {
    double top = 0;
    for (double v : values)
        top = std::isnan(v) ? top : std::max(top, v);
    return top;
}

QLineSeries* FitCurve(const LifetimeFitResult& fit, double hi, double floor) {
    auto* curve = new QLineSeries;
    curve->setName(QStringLiteral("Fit"));
    const double w = fit.binned.nominalWidth();
    for (int i = 0; i <= kCurvePoints; ++i) {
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
    if (note.isEmpty())
        return title.toHtmlEscaped();
    return QStringLiteral("%1<br><span style=\"color:%2\">%3</span>")
        .arg(title.toHtmlEscaped(), colour.name(), note.toHtmlEscaped());
}

QChart* LifetimeChart(const PlotSource& source) {
    const LifetimeFitResult& fit = *source.fit;
    const PlotTable table = LifetimeTable(*source.summaries, fit);
    auto* chart = new QChart;
    chart->setTitle(TitleWithNote(
        QStringLiteral("Muon lifetime: ") + QString::fromStdString(DescribeFitResult(fit)),
        QString::fromStdString(FitWarning(fit)), kWarningColour));
    const std::vector<double> edges = Edges(table);
    const std::vector<double> events = Column(table, 2);
    const std::vector<double> candidates = Column(table, 3);
    const double lo = edges.empty() ? source.summaries->minLifetime() : edges.front();
    const double hi = edges.empty() ? source.summaries->maxLifetime() : edges.back();
    const double floor = source.logScale ? kLogFloor : 0;
    QValueAxis* x = SpanAxis(QStringLiteral("Time between pulses (µs)"), lo / 1000, hi / 1000);
    QAbstractAxis* y = CountAxis(
        QStringLiteral("Counts per bin of ") + QString::fromStdString(BinWidthWords(fit.binned)),
        std::max(Largest(events), Largest(candidates)), source.logScale);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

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
    for (std::size_t start = 0; start < perMinute.size(); start += block) {
        const std::size_t end = std::min(perMinute.size(), start + block);
        double sum = 0;
        for (std::size_t m = start; m < end; ++m)
            sum += static_cast<double>(perMinute[m]);
        const double mean = sum / static_cast<double>(end - start);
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
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        for (std::size_t column = 2; column < table.rows[k].size(); ++column)
            used = table.rows[k][column] > 0 ? k + 1 : used;
    }
    const double widest = std::max(20.0, edges[used]);
    const double tick = NiceTickInterval(widest);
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

// The chart's scene, not the view, drawn over the whole device. The view is never
// shown, so its viewport keeps the size it was made with and would cut the chart
// down to its top left; a grab would have the screen's pixel ratio, so a scaled
// screen would double the image.
void RenderChart(QChartView& view, QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    view.scene()->render(&painter, QRectF(), view.chart()->sceneBoundingRect());
}

bool WritePdf(QChartView& view, QSaveFile& file) {
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setTitle(view.chart()->title());
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    RenderChart(view, painter);
    return painter.end();
}

bool WritePng(QChartView& view, QIODevice& file) {
    QImage image(kPlotImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderChart(view, painter);
    painter.end();
    return image.save(&file, "PNG");
}

}  // namespace

QChart* MakePlotChart(PlotKind kind, const PlotSource& source) {
    QChart* chart = nullptr;
    switch (kind) {
        case PlotKind::Lifetime:
            chart = LifetimeChart(source);
            break;
        case PlotKind::Rate:
            chart = RateChart(source);
            break;
        case PlotKind::Tot:
            chart = TotChart(source);
            break;
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setVisible(kind != PlotKind::Rate);
    return chart;
}

namespace {

// The view of a plot at the image size, laid out for drawing.
void LayOutForImage(QChartView& view) {
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(kPlotImageSize);
    view.chart()->resize(kPlotImageSize);
    // The chart lays itself out from posted events.
    QCoreApplication::sendPostedEvents();
}

}  // namespace

QByteArray PlotPng(PlotKind kind, const PlotSource& source) {
    QChartView view(MakePlotChart(kind, source));
    LayOutForImage(view);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return WritePng(view, buffer) ? buffer.data() : QByteArray();
}

bool SavePlotImage(PlotKind kind, const PlotSource& source, const QString& path, QString& error) {
    QChartView view(MakePlotChart(kind, source));
    LayOutForImage(view);
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written && path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        written = WritePdf(view, file);
    else if (written)
        written = WritePng(view, file);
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

}  // namespace velk
