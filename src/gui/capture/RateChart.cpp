/*
 * Turns per-minute event counts into the points of a single line series and keeps the chart's two
 * axes fitted to them. showRates builds the points with MinuteRatePoints, and only when they
 * differ from what is drawn does it replace the series and refit the axes.
 */
#include "RateChart.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace velk {

namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kLeastMinutesShown = 5.0;

}  // namespace

QList<QPointF> MinuteRatePoints(const std::vector<std::int64_t>& eventsPerMinute,
                                double elapsedSeconds) {
    QList<QPointF> points;
    // With no time elapsed, zero or less, there is nothing to plot.
    if (elapsedSeconds <= 0)
        return points;
    const auto countIn = [&](std::size_t minute) {
        // Minutes past the end of the counts are plotted as 0 events.
        return minute < eventsPerMinute.size() ? static_cast<double>(eventsPerMinute[minute]) : 0.0;
    };
    const auto wholeMinutes = static_cast<std::size_t>(elapsedSeconds / kSecondsPerMinute);
    for (std::size_t minute = 0; minute < wholeMinutes; ++minute)
        points.append({static_cast<double>(minute + 1), countIn(minute)});
    const double partSeconds =
        elapsedSeconds - static_cast<double>(wholeMinutes) * kSecondsPerMinute;
    // At 150 s: whole minutes 2 give (1, c0) and (2, c1), and 30 s of the third minute give (3, c2
    // × 60 / 30). At 125 s the 5 s part is under the threshold, so no third point.
    if (partSeconds >= kPartialMinuteSeconds) {
        points.append({static_cast<double>(wholeMinutes + 1),
                       countIn(wholeMinutes) * kSecondsPerMinute / partSeconds});
    }
    return points;
}

RateChart::RateChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Events per minute"));
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    series_ = new QLineSeries(chart);
    series_->setPointsVisible(true);
    chart->addSeries(series_);
    minutes_ = new QValueAxis(chart);
    minutes_->setTitleText(QStringLiteral("Minute of the capture"));
    minutes_->setLabelFormat(QStringLiteral("%d"));
    rates_ = new QValueAxis(chart);
    rates_->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(minutes_, Qt::AlignBottom);
    chart->addAxis(rates_, Qt::AlignLeft);
    series_->attachAxis(minutes_);
    series_->attachAxis(rates_);
    // The view's own empty chart is let go by setChart, not deleted.
    QChart* empty = this->chart();
    setChart(chart);
    delete empty;
    setRenderHint(QPainter::Antialiasing);
    fitAxes();
}

void RateChart::showRates(const std::vector<std::int64_t>& eventsPerMinute, double elapsedSeconds) {
    const QList<QPointF> points = MinuteRatePoints(eventsPerMinute, elapsedSeconds);
    // Unchanged points skip the replace and refit the once-a-second refresh would otherwise
    // repeat.
    if (points == series_->points())
        return;
    series_->replace(points);
    fitAxes();
}

void RateChart::clearRates() {
    series_->clear();
    fitAxes();
}

void RateChart::fitAxes() {
    // The axes start at least at 0 to 5 minutes and 0 to 11 events, so an empty or quiet chart
    // still has a scale; rates get 10% headroom above the highest point.
    double lastMinute = kLeastMinutesShown;
    double highest = 10;
    for (const QPointF& point : series_->points()) {
        lastMinute = std::max(lastMinute, point.x());
        highest = std::max(highest, point.y());
    }
    minutes_->setRange(0, lastMinute);
    // One tick per minute up to 10 intervals: 5 minutes give 6 ticks, 30 give 11; nice numbers may
    // then widen the range.
    minutes_->setTickCount(std::min(static_cast<int>(lastMinute), 10) + 1);
    minutes_->applyNiceNumbers();
    rates_->setRange(0, highest * 1.1);
    rates_->applyNiceNumbers();
}

}  // namespace velk
