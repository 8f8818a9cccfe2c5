#pragma once

#include <QString>
#include <QWidget>

#include "batch/LiveFigures.h"
#include "engine/PassTotals.h"

class QGridLayout;
class QLineEdit;

class QLabel;

namespace velk {

// The capture window's live figures: counts, rates, the latest GPS reading and
// the data-quality counts the engine keeps, each in a read-only box.
class LivePanel : public QWidget {
    Q_OBJECT
  public:
    explicit LivePanel(QWidget* parent = nullptr);

    void showFigures(const LiveSnapshot& figures, const PassTotals& totals, qint64 bytes);
    // Empty boxes, before the first capture.
    void clearFigures();

  private:
    QLineEdit* addBox(QGridLayout* grid, int row, int column, const QString& caption,
                      const QString& name, int index = -1);
    void buildCounts(QGridLayout* grid);
    void showFindings(const PassTotals& totals);
    void buildRates(QGridLayout* grid);
    void buildGps(QGridLayout* grid);
    void buildQuality(QGridLayout* grid);

    QLineEdit* elapsed_ = nullptr;
    QLineEdit* bytes_ = nullptr;
    QLineEdit* lines_ = nullptr;
    QLineEdit* dataLines_ = nullptr;
    QLineEdit* events_ = nullptr;
    ChannelArray<QLineEdit*> triggerRates_{};
    QLineEdit* coincidencesLastMinute_ = nullptr;
    QLineEdit* coincidencesSinceStart_ = nullptr;
    QLineEdit* gpsStatus_ = nullptr;
    QLineEdit* gpsSatellites_ = nullptr;
    QLineEdit* gpsTime_ = nullptr;
    QLineEdit* invalidGps_ = nullptr;
    QLineEdit* noGpsUpdate_ = nullptr;
    QLineEdit* noFpgaClock_ = nullptr;
    QLineEdit* invalidEvents_ = nullptr;
    QLineEdit* orphanEdges_ = nullptr;
    QLabel* findings_ = nullptr;
};

// "1:02:03" for a capture's elapsed time.
QString ElapsedText(double seconds);
// "12.34 /s".
QString RateText(const RateFigure& rate);
// "23:59:14.455 31/08/13" from the board's "235914.455" and "310813"; the board's
// own text when it is not in that form.
QString GpsTimeText(const GpsReading& gps);
// "A (valid)", "V (not valid)", or the board's letter; empty before any data line.
QString GpsStatusText(const GpsReading& gps);

}  // namespace velk
