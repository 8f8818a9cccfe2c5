#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <cstdint>
#include <vector>

class QLineSeries;
class QValueAxis;

namespace velk {

// A minute in progress is drawn once this much of it has passed; before, its
// rate would say more about chance than about the detector.
inline constexpr double kPartialMinuteSeconds = 10.0;

// The points of the per-minute event-rate plot: (minute number from 1, events in
// that minute) for every whole minute of `elapsedSeconds`, a minute without events
// as 0, and the minute in progress with its count scaled to a whole minute.
QList<QPointF> MinuteRatePoints(const std::vector<std::int64_t>& eventsPerMinute,
                                double elapsedSeconds);

// The capture window's plot of events per minute.
class RateChart : public QChartView {
  public:
    explicit RateChart(QWidget* parent = nullptr);

    void showRates(const std::vector<std::int64_t>& eventsPerMinute, double elapsedSeconds);
    void clearRates();
    const QLineSeries& series() const { return *series_; }

  private:
    void fitAxes();

    QLineSeries* series_ = nullptr;
    QValueAxis* minutes_ = nullptr;
    QValueAxis* rates_ = nullptr;
};

}  // namespace velk
