/*
 * Builds the capture window's live-figures panel as four titled groups of captioned read-only
 * boxes and fills them from a live snapshot, the engine's pass totals and a byte count. The free
 * functions turn elapsed seconds, rates and GPS readings into the text those boxes show. The
 * constructor runs each group's build method, which sets the box pointers that showFigures writes
 * on every call, so all boxes exist before any figures arrive. clearFigures empties the boxes
 * again.
 */
#include "LivePanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "batch/DataQuality.h"
#include "gui/common/Controls.h"
#include "gui/common/ToolTips.h"

namespace velk {

namespace {

// True only for a non-empty run of digits, so an empty slice of the GPS text never counts as well
// formed.
bool AllDigits(const QString& text) {
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return !text.isEmpty();
}

QString Count(std::int64_t value) {
    return QString::number(value);
}

// Hands the new group's grid back through the reference so the caller can fill the group it has
// just added.
QGroupBox* Group(const QString& title, const QString& name, QGridLayout*& grid, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    return group;
}

}  // namespace

QString ElapsedText(double seconds) {
    // Negative time is clamped to 0 and fractions are dropped; hours do not wrap: 3723.9 s gives
    // 3723, so "1:02:03", and 90000 s gives "25:00:00".
    const auto whole = static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0)));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString RateText(const RateFigure& rate) {
    return QString::number(rate.perSecond(), 'f', 2) + QStringLiteral(" /s");
}

QString GpsTimeText(const GpsReading& gps) {
    const QString time = QString::fromStdString(gps.utcTime);
    const QString date = QString::fromStdString(gps.utcDate);
    // Well formed means exactly "hhmmss.sss": ten characters, six digits, a dot at index 6 and
    // three digits after it, so "235914.455" passes.
    const bool timeWellFormed = time.size() == 10 && AllDigits(time.left(6)) &&
                                time.at(6) == QLatin1Char('.') && AllDigits(time.mid(7));
    if (!timeWellFormed || date.size() != 6 || !AllDigits(date))
        return (time + QLatin1Char(' ') + date).trimmed();
    // For "235914.455" and "310813" this gives "23:59:14.455 31/08/13"; the seconds keep their
    // fraction.
    return QStringLiteral("%1:%2:%3 %4/%5/%6")
        .arg(time.left(2), time.mid(2, 2), time.mid(4), date.left(2), date.mid(2, 2),
             date.mid(4, 2));
}

QString GpsStatusText(const GpsReading& gps) {
    if (!gps.seen)
        return {};
    switch (gps.status) {
        case 'A':
            return QStringLiteral("A (valid)");
        case 'V':
            return QStringLiteral("V (not valid)");
        default:
            // Any other letter is shown as it came; a blank status trims to an empty box.
            return QString(QLatin1Char(gps.status)).trimmed();
    }
}

LivePanel::LivePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LivePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One grid pointer serves all four groups: each Group call points it at the new group's grid,
    // so every Group call must come before its own build call.
    QGridLayout* grid = nullptr;
    layout->addWidget(Group(QStringLiteral("Counts"), QStringLiteral("grpCounts"), grid, this));
    buildCounts(grid);
    layout->addWidget(Group(QStringLiteral("Rates"), QStringLiteral("grpRates"), grid, this));
    buildRates(grid);
    layout->addWidget(Group(QStringLiteral("GPS"), QStringLiteral("grpGps"), grid, this));
    buildGps(grid);
    layout->addWidget(
        Group(QStringLiteral("Data quality so far"), QStringLiteral("grpQuality"), grid, this));
    buildQuality(grid);
}

QLineEdit* LivePanel::addBox(QGridLayout* grid, int row, int column, const QString& caption,
                             const QString& name, int index) {
    // The index goes to the naming and tooltip lookup, so the per-channel boxes share one name and
    // differ only by channel.
    auto* box = MakeValueBox(kCaptureForm, name, {}, this, index);
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(70);
    // The caption gets no name, so it gets no tooltip either; the buddy ties it to its box.
    auto* label = MakeCaption(kCaptureForm, {}, caption, this);
    label->setBuddy(box);
    grid->addWidget(label, row, column);
    // Each caption takes a column and its box the next one, which is why callers pass columns 0, 2
    // and 4.
    grid->addWidget(box, row, column + 1);
    return box;
}

void LivePanel::buildCounts(QGridLayout* grid) {
    elapsed_ = addBox(grid, 0, 0, QStringLiteral("Elapsed"), QStringLiteral("txtElapsed"));
    bytes_ = addBox(grid, 0, 2, QStringLiteral("Bytes"), QStringLiteral("txtBytes"));
    lines_ = addBox(grid, 1, 0, QStringLiteral("Lines"), QStringLiteral("txtLines"));
    dataLines_ = addBox(grid, 1, 2, QStringLiteral("Data lines"), QStringLiteral("txtDataLines"));
    events_ = addBox(grid, 1, 4, QStringLiteral("Events"), QStringLiteral("txtEvents"));
}

void LivePanel::buildRates(QGridLayout* grid) {
    // Channels count from 1 and sit two to a row: channel 1 at row 0 column 0, 2 at row 0 column
    // 2, 3 at row 1 column 0.
    for (int n = 1; n <= kChannels; ++n) {
        triggerRates_[n] =
            addBox(grid, (n - 1) / 2, (n - 1) % 2 * 2, QStringLiteral("Ch %1 triggers").arg(n),
                   QStringLiteral("txtTriggerRate"), n);
    }
    coincidencesLastMinute_ = addBox(grid, 2, 0, QStringLiteral("Coincidences, last minute"),
                                     QStringLiteral("txtCoincidenceMinute"));
    coincidencesSinceStart_ =
        addBox(grid, 2, 2, QStringLiteral("since start"), QStringLiteral("txtCoincidenceStart"));
}

void LivePanel::buildGps(QGridLayout* grid) {
    gpsStatus_ = addBox(grid, 0, 0, QStringLiteral("Status"), QStringLiteral("txtGpsStatus"));
    gpsSatellites_ =
        addBox(grid, 0, 2, QStringLiteral("Satellites"), QStringLiteral("txtGpsSatellites"));
    gpsTime_ = addBox(grid, 0, 4, QStringLiteral("UTC"), QStringLiteral("txtGpsTime"));
    gpsTime_->setMinimumWidth(150);
}

void LivePanel::buildQuality(QGridLayout* grid) {
    invalidGps_ =
        addBox(grid, 0, 0, QStringLiteral("Invalid GPS status"), QStringLiteral("txtInvalidGps"));
    noGpsUpdate_ =
        addBox(grid, 0, 2, QStringLiteral("No GPS update"), QStringLiteral("txtNoGpsUpdate"));
    noFpgaClock_ =
        addBox(grid, 0, 4, QStringLiteral("No FPGA clock"), QStringLiteral("txtNoFpgaClock"));
    invalidEvents_ =
        addBox(grid, 1, 0, QStringLiteral("Invalid events"), QStringLiteral("txtInvalidEvents"));
    orphanEdges_ =
        addBox(grid, 1, 2, QStringLiteral("Orphan edges"), QStringLiteral("txtOrphanEdges"));
    findings_ = MakeCaption(kCaptureForm, QStringLiteral("lblFindings"),
                            QStringLiteral("Findings: none"), this);
    findings_->setWordWrap(true);
    // The findings line spans row 2, columns 0 to 3, under the two rows of quality boxes.
    grid->addWidget(findings_, 2, 0, 1, 4);
}

void LivePanel::showFigures(const LiveSnapshot& figures, const PassTotals& totals, qint64 bytes) {
    const RunCounters& counters = totals.Counters;
    elapsed_->setText(ElapsedText(figures.elapsedSeconds));
    // The byte count comes from the caller, not from the snapshot.
    bytes_->setText(QString::number(bytes));
    lines_->setText(Count(figures.lines));
    dataLines_->setText(Count(figures.dataLines));
    events_->setText(Count(figures.events));
    for (int n = 1; n <= kChannels; ++n)
        triggerRates_[n]->setText(RateText(figures.triggers[n]));
    coincidencesLastMinute_->setText(RateText(figures.coincidencesLastMinute));
    coincidencesSinceStart_->setText(RateText(figures.coincidencesSinceStart));
    gpsStatus_->setText(GpsStatusText(figures.gps));
    // Satellites and UTC stay empty until a GPS reading has been seen.
    gpsSatellites_->setText(figures.gps.seen ? Count(figures.gps.satellites) : QString());
    gpsTime_->setText(figures.gps.seen ? GpsTimeText(figures.gps) : QString());
    invalidGps_->setText(Count(counters.InvalidGPSStatus));
    noGpsUpdate_->setText(Count(counters.NoGPSUpdate));
    noFpgaClock_->setText(Count(counters.NoFPGAClock));
    invalidEvents_->setText(Count(counters.InvalidEvents));
    // Rising and falling orphan edges are shown as a single sum.
    orphanEdges_->setText(Count(counters.RisingOrphans + counters.FallingOrphans));
    showFindings(totals);
}

// The findings' codes and counts so far; the full sentences come with the
// statistics once the log is processed.
void LivePanel::showFindings(const PassTotals& totals) {
    QStringList found;
    for (const QualityFinding& finding : DataQualityFindings(totals)) {
        // A capture has no data line until the board sends its first one.
        if (finding.code == "no-data")
            continue;
        // Each finding shows as its code with its count in brackets, and the findings are joined
        // with commas.
        found << QStringLiteral("%1 (%2)")
                     .arg(QString::fromStdString(finding.code))
                     .arg(finding.count);
    }
    findings_->setText(found.isEmpty()
                           ? QStringLiteral("Findings: none")
                           : QStringLiteral("Findings: ") + found.join(QStringLiteral(", ")));
}

void LivePanel::clearFigures() {
    // findChildren searches all descendants, so every box in every group is emptied; the findings
    // label is not a line edit and keeps its text.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->clear();
}

}  // namespace velk
