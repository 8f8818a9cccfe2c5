/*
 * Reads a set of logs as runs of one measurement on a RunPool and shows each run and their
 * combination. start() starts the pool and a 100 ms timer. pollPool shows the byte progress until
 * the pool is done; poolEnded then takes the results and hands the finished logs to the
 * RunFilesPanel tab. After that, recombine runs CombineRuns over results_ with the included_ flags
 * and refills the table, the fit text and the charts. Unchecking a run's Use box flips its flag
 * and queues another recombine without reading any log again. Activating a row opens one
 * StatisticsWindow for that run, replacing any earlier one.
 */
#include "RunsWindow.h"

#include <QChartView>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "RunFilesPanel.h"
#include "gui/common/Controls.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"
#include "gui/plots/PlotCharts.h"
#include "gui/statistics/StatisticsWindow.h"

namespace velk {

namespace {

// Table column order; kColumns counts the columns and sizes the table.
enum Column {
    kUse,
    kFile,
    kBoard,
    kBegin,
    kEnd,
    kHours,
    kEvents,
    kRate,
    kCandidates,
    kTau,
    kPull,
    kFindings,
    kColumns
};

// On Use cells kRunRole holds the run's index into results_; on numeric cells kSortRole holds the
// number the cell sorts by.
constexpr int kRunRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;
constexpr int kPollMs = 100;

// A cell that sorts by the number behind its text, where it has one.
class RunCell : public QTableWidgetItem {
  public:
    // Cells are not editable; fillRow adds the checkable flag to the Use cell only.
    explicit RunCell(const QString& text) : QTableWidgetItem(text) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // Numeric cells are right-aligned, and the number is kept beside the formatted text.
    RunCell(const QString& text, double number) : RunCell(text) {
        setData(kSortRole, number);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Two numeric cells compare by number, so "10.0" sorts after "9.5". If either cell has no
    // number, as in the File column, the comparison falls back to the text.
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(kSortRole);
        const QVariant theirs = other.data(kSortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toDouble() < theirs.toDouble();
        return QTableWidgetItem::operator<(other);
    }
};

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Converts nanoseconds to microseconds; for example, 2197 ns with three decimals gives "2.197".
QString Microseconds(double ns, int decimals = 3) {
    return Fixed(ns / 1000, decimals);
}

QString FindingCodes(const std::vector<QualityFinding>& findings) {
    QStringList codes;
    for (const QualityFinding& finding : findings)
        codes.append(QString::fromStdString(finding.code));
    return codes.join(QStringLiteral(", "));
}

// A negative value means no estimate. Under 90 s it shows whole seconds rounded up, so 45.2 gives
// 46 s. Otherwise it shows minutes rounded up, so 150 s gives 3 min.
QString TimeLeft(double seconds) {
    if (seconds < 0)
        return QStringLiteral("time left unknown");
    if (seconds < 90)
        return QStringLiteral("about %1 s left").arg(std::ceil(seconds));
    return QStringLiteral("about %1 min left").arg(std::ceil(seconds / 60));
}

QString FileName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// Always starts with how many runs were included out of all; a failed fit shows its message in
// place of the numbers.
QString FitLine(const CombinedRuns& combined) {
    const LifetimeFitResult& fit = combined.fit;
    QString line = QStringLiteral("Combined over %1 of %2 runs: ")
                       .arg(combined.includedRuns)
                       .arg(combined.runs.size());
    if (!fit.ok())
        return line +
               QStringLiteral("no lifetime fit (%1).").arg(QString::fromStdString(fit.message));
    // The first arg call fills %1 to %3 at once; ndf and probability follow as %4 and %5.
    line += QStringLiteral("τ = %1 ± %2 µs, χ²/ndf = %3/%4 (probability %5)")
                .arg(Microseconds(fit.tau), Microseconds(fit.tauError), Fixed(fit.chi2, 1))
                .arg(fit.ndf)
                .arg(Fixed(fit.probability, 3));
    if (fit.poor())
        line += QStringLiteral(" — a poor fit");
    return line + QLatin1Char('.');
}

QString ConsistencyLine(const CombinedRuns& combined) {
    // Checked in this order: a combined fit with no run fitted alone, then too few degrees of
    // freedom to compare, then the chi-square line.
    if (combined.fit.ok() && combined.fittedRuns == 0)
        return QStringLiteral("No run could be fitted alone.");
    if (combined.consistencyNdf <= 0)
        return QStringLiteral("Too few runs with a fit of their own to compare them.");
    // Only included runs flagged as disagreeing are counted, so a run that is left out is never
    // reported.
    int disagreeing = 0;
    for (const CombinedRunRow& run : combined.runs)
        disagreeing += run.included && run.disagrees ? 1 : 0;
    QString line = QStringLiteral(
                       "The runs' own τ against the combined one: χ² = %1 for %2 "
                       "degrees of freedom (probability %3)")
                       .arg(Fixed(combined.consistencyChi2, 1))
                       .arg(combined.consistencyNdf)
                       .arg(Fixed(combined.consistencyProbability, 3));
    if (disagreeing > 0)
        line += QStringLiteral("; %1 run(s) disagree (marked in the table)").arg(disagreeing);
    return line + QLatin1Char('.');
}

// Empty when all runs share a board and a setup; fillFit then leaves the line out.
QString MixedLine(const CombinedRuns& combined) {
    QStringList mixed;
    if (combined.mixedBoards)
        mixed << QStringLiteral("more than one board");
    if (combined.mixedSetups)
        mixed << QStringLiteral("different gates or coincidence levels");
    if (mixed.isEmpty())
        return {};
    return QStringLiteral("The runs combined come from %1.")
        .arg(mixed.join(QStringLiteral(" and ")));
}

// The run's own τ; runs that cannot be fitted alone sort first.
QTableWidgetItem* TauCell(const CombinedRunRow& run) {
    if (!run.fit.ok())
        return new RunCell(QStringLiteral("—"), -1);
    return new RunCell(
        Microseconds(run.fit.tau) + QStringLiteral(" ± ") + Microseconds(run.fit.tauError),
        run.fit.tau);
}

// Empty for a run without a pull (no fit of its own, or left out).
QString PullText(const CombinedRunRow& run) {
    if (!run.pull)
        return {};
    const QString pull = Fixed(*run.pull, 1);
    return run.disagrees ? pull + QStringLiteral(" disagrees") : pull;
}

// Runs without a pull sort before every pull.
double PullSortKey(const CombinedRunRow& run) {
    return run.pull ? *run.pull : std::numeric_limits<double>::lowest();
}

// The run of `results` a row of the combination stands for: the row names its
// log by path, or else by file name.
std::size_t RunIndexOf(const CombinedRunRow& run,
                       const std::vector<std::shared_ptr<const RunResult>>& results) {
    // An exact path match is tried first, then a match on file name alone, which returns the first
    // log with that name. Null results are skipped. results.size() means no match, and callers
    // treat it as out of range.
    for (std::size_t index = 0; index < results.size(); ++index) {
        if (results[index] && results[index]->inputPath() == run.file)
            return index;
    }
    const QString name = FileName(run.file);
    for (std::size_t index = 0; index < results.size(); ++index) {
        if (results[index] && FileName(results[index]->inputPath()) == name)
            return index;
    }
    return results.size();
}

// The view gives up the chart it showed without deleting it.
void ShowChart(QChartView& view, QChart* chart) {
    QChart* before = view.chart();
    view.setChart(chart);
    // The old chart is deleted only after the view holds the new one, so the view never points at
    // a deleted chart.
    delete before;
}

}  // namespace

// The pool gets the inputs but is not started here, and the timer is connected but not started;
// both wait for start().
RunsWindow::RunsWindow(std::vector<std::string> inputs, RunPoolOptions options, QWidget* parent)
    : QWidget(parent), pool_(std::make_unique<RunPool>(std::move(inputs), options)) {
    setObjectName(QStringLiteral("Runs"));
    setWindowTitle(QStringLiteral("Runs"));
    buildControls(options.base);
    buildLayout();
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &RunsWindow::pollPool);
}

// The pool's own end stops and waits for its workers.
RunsWindow::~RunsWindow() {
    // The statistics window has no parent, so it is deleted here. It is disconnected first, so the
    // destroyed handler, which touches the table, does not run against a window being torn down.
    if (statistics_) {
        statistics_->disconnect(this);
        delete statistics_.data();
    }
}

void RunsWindow::buildControls(const BatchOptions& base) {
    heading_ = MakeCaption(
        kRunsForm, QStringLiteral("lblRunsHeading"),
        QStringLiteral("Processing %1 logs as runs of one measurement…").arg(pool_->size()), this);
    progressBar_ = new QProgressBar(this);
    SetControlName(progressBar_, QStringLiteral("prgRuns"));
    // A range of 0 to 1000 gives steps of a tenth of a percent; showProgress scales bytes read
    // into it.
    progressBar_->setRange(0, 1000);
    progress_ = MakeCaption(kRunsForm, QStringLiteral("lblProgress"), QString(), this);
    progress_->setWordWrap(true);
    cancel_ = MakeButton(kRunsForm, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this);
    connect(cancel_, &QPushButton::clicked, this, &RunsWindow::cancel);

    table_ = new QTableWidget(0, kColumns, this);
    SetControlName(table_, QStringLiteral("tblRuns"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Use"), QStringLiteral("File"), QStringLiteral("Board"),
         QStringLiteral("Begin"), QStringLiteral("End"), QStringLiteral("Hours"),
         QStringLiteral("Events"), QStringLiteral("Rate (/s)"), QStringLiteral("Candidates"),
         QStringLiteral("τ (µs)"), QStringLiteral("Pull"), QStringLiteral("Findings")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // In the order the runs were taken until the user sorts otherwise.
    table_->horizontalHeader()->setSortIndicator(kBegin, Qt::AscendingOrder);
    table_->setTabKeyNavigation(false);
    // itemChanged fires for any cell; includeChanged reacts only to the Use column, and fillTable
    // blocks the signal while it refills.
    connect(table_, &QTableWidget::itemChanged, this, &RunsWindow::includeChanged);
    // A double click, or Enter, on a run opens its statistics.
    connect(table_, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { openStatistics(index.row()); });
    // Kept disabled until poolEnded fills the table.
    table_->setEnabled(false);

    fit_ = new QPlainTextEdit(this);
    SetControlName(fit_, QStringLiteral("txtCombinedFit"));
    fit_->setReadOnly(true);
    lifetimeChart_ = new QChartView(this);
    SetControlName(lifetimeChart_, QStringLiteral("chtLifetime"));
    rateChart_ = new QChartView(this);
    SetControlName(rateChart_, QStringLiteral("chtRate"));
    totChart_ = new QChartView(this);
    SetControlName(totChart_, QStringLiteral("chtTot"));
    fluxChart_ = new QChartView(this);
    SetControlName(fluxChart_, QStringLiteral("chtFlux"));
    tofChart_ = new QChartView(this);
    SetControlName(tofChart_, QStringLiteral("chtTof"));
    for (QChartView* view : {lifetimeChart_, rateChart_, totChart_, fluxChart_, tofChart_})
        view->setRenderHint(QPainter::Antialiasing);
    tabs_ = new QTabWidget(this);
    SetControlName(tabs_, QStringLiteral("tabCombined"));
    tabs_->addTab(fit_, QStringLiteral("Combined fit"));
    tabs_->addTab(lifetimeChart_, QStringLiteral("Lifetime plot"));
    tabs_->addTab(rateChart_, QStringLiteral("Rate of the runs"));
    tabs_->addTab(totChart_, QStringLiteral("Pulse widths"));
    tabs_->addTab(fluxChart_, QStringLiteral("Flux"));
    tabs_->addTab(tofChart_, QStringLiteral("Time of flight"));
    // The panel gets the same base options, so each run's files are written with the settings
    // these runs were read with.
    files_ = new RunFilesPanel(base, this);
    tabs_->addTab(files_, QStringLiteral("Each run's files"));
    tabs_->setMinimumHeight(300);
    close_ = MakeButton(kRunsForm, QStringLiteral("cmdClose"), QStringLiteral("C&lose"), this);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes it, as it closes the other windows that show results.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
}

void RunsWindow::buildLayout() {
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progressBar_, 1);
    progressRow->addWidget(cancel_);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(progressRow);
    layout->addWidget(progress_);
    layout->addWidget(table_, 2);
    layout->addWidget(tabs_, 3);
    layout->addLayout(closeRow);
    resize(1100, 640);
}

// If the pool cannot start, the timer is never started, so poolEnded never runs and the message
// stays shown.
bool RunsWindow::start() {
    if (!pool_->start()) {
        progress_->setText(QString::fromStdString(pool_->message()));
        cancel_->setEnabled(false);
        return false;
    }
    showProgress(pool_->progress());
    poll_.start();
    return true;
}

void RunsWindow::cancel() {
    // Ignored once results are shown, or on a second call. stop() only asks the workers to end;
    // pollPool still waits for done() and then reports the runs as stopped.
    if (combinedShown_ || cancelled_)
        return;
    cancelled_ = true;
    cancel_->setEnabled(false);
    progress_->setText(QStringLiteral("Stopping every worker…"));
    pool_->stop();
}

StatisticsWindow* RunsWindow::statisticsWindow() const {
    return statistics_.data();
}

QString RunsWindow::message() const {
    return progress_->text();
}

// Polled, never waited on: the workers report through the pool's progress.
void RunsWindow::pollPool() {
    // done() is checked before progress, so the last tick goes straight to poolEnded.
    if (pool_->done()) {
        poll_.stop();
        poolEnded();
        return;
    }
    // After a cancel, the "Stopping" text stays until the pool ends.
    if (!cancelled_)
        showProgress(pool_->progress());
}

void RunsWindow::showProgress(const RunPoolProgress& progress) {
    // Skipped when no bytes are known, which avoids dividing by zero; for example, 250 of 1000
    // bytes sets the bar to 250.
    if (progress.bytesTotal > 0)
        progressBar_->setValue(static_cast<int>(1000.0 * static_cast<double>(progress.bytesRead) /
                                                static_cast<double>(progress.bytesTotal)));
    progress_->setText(QStringLiteral("%1 of %2 files done, %3 lines read, %4.")
                           .arg(progress.filesDone)
                           .arg(progress.filesTotal)
                           .arg(progress.recordsRead)
                           .arg(TimeLeft(progress.secondsLeft)));
}

// Names the runs that are complete and those that are not, once every worker has ended.
void RunsWindow::poolEnded() {
    pool_->wait();
    results_ = pool_->results();
    // Every run starts included; included_ matches results_ index for index, the same index the
    // Use cells carry.
    included_.assign(results_.size(), true);
    QStringList complete, incomplete;
    std::vector<std::string> finished;
    for (std::size_t run = 0; run < pool_->size(); ++run) {
        const QString name = FileName(pool_->input(run));
        (pool_->state(run) == RunState::Finished ? complete : incomplete).append(name);
        if (pool_->state(run) == RunState::Finished)
            finished.push_back(pool_->input(run));
    }
    // Only logs that finished reading are offered to the panel for writing their own files.
    files_->setLogs(finished);
    progressBar_->setValue(progressBar_->maximum());
    cancel_->setEnabled(false);
    QString text =
        QStringLiteral("%1 of %2 files complete").arg(complete.size()).arg(pool_->size());
    if (!incomplete.isEmpty())
        text += QStringLiteral("; not complete: %1").arg(incomplete.join(QStringLiteral(", ")));
    progress_->setText((cancelled_ ? QStringLiteral("Stopped. ") : QString()) + text +
                       QLatin1Char('.'));
    heading_->setText(QStringLiteral("%1 logs as runs of one measurement").arg(pool_->size()));
    recombine();
    table_->setEnabled(true);
    table_->setFocus(Qt::OtherFocusReason);
    if (table_->rowCount() > 0)
        table_->setCurrentCell(0, kUse);
    // From here on, cancel() does nothing, including the call made from closeEvent.
    combinedShown_ = true;
    emit runsCombined();
}

// From the results the pool left; no log is read again.
void RunsWindow::recombine() {
    // Rebuilt from the kept results with default fit options; all three views below read from
    // combined_.
    combined_ = CombineRuns(results_, included_, FitOptions{});
    fillTable();
    fillFit();
    fillCharts();
}

void RunsWindow::fillTable() {
    // Signals are blocked so setItem does not reach includeChanged. The current run is remembered
    // by its run index, not its row, because sorting moves rows.
    const QSignalBlocker quiet(table_);
    const int currentRun =
        table_->currentRow() >= 0 ? static_cast<int>(runOfRow(table_->currentRow())) : -1;
    // Sorting is off while filling, so rows do not move under the loop. Turning it back on
    // re-sorts by the header's current indicator.
    table_->setSortingEnabled(false);
    table_->setRowCount(static_cast<int>(combined_.runs.size()));
    for (int row = 0; row < table_->rowCount(); ++row)
        fillRow(row, combined_.runs[static_cast<std::size_t>(row)]);
    table_->setSortingEnabled(true);
    table_->resizeColumnsToContents();
    // Restores the selection to the row that now holds the remembered run.
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (static_cast<int>(runOfRow(row)) == currentRun)
            table_->setCurrentCell(row, kUse);
    }
}

void RunsWindow::fillRow(int row, const CombinedRunRow& run) {
    auto* use = new RunCell(QString());
    use->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    use->setCheckState(run.included ? Qt::Checked : Qt::Unchecked);
    // The run index goes into the cell, so the row still maps to its result after any sort.
    use->setData(kRunRole, static_cast<qulonglong>(RunIndexOf(run, results_)));
    table_->setItem(row, kUse, use);
    table_->setItem(row, kFile, new RunCell(FileName(run.file)));
    table_->setItem(row, kBoard, new RunCell(QString::fromStdString(run.serial)));
    // Begin and End sort by the run's first and last second rather than by their text, so the
    // order is by time.
    table_->setItem(row, kBegin,
                    new RunCell(QString::fromStdString(RunBeginText(run)),
                                static_cast<double>(run.firstSecond)));
    table_->setItem(
        row, kEnd,
        new RunCell(QString::fromStdString(RunEndText(run)), static_cast<double>(run.lastSecond)));
    table_->setItem(row, kHours, new RunCell(Fixed(run.hours, 2), run.hours));
    table_->setItem(row, kEvents,
                    new RunCell(QString::number(run.events), static_cast<double>(run.events)));
    table_->setItem(row, kRate, new RunCell(Fixed(run.ratePerSecond, 3), run.ratePerSecond));
    table_->setItem(
        row, kCandidates,
        new RunCell(QString::number(run.candidates), static_cast<double>(run.candidates)));
    table_->setItem(row, kTau, TauCell(run));
    table_->setItem(row, kPull, new RunCell(PullText(run), PullSortKey(run)));
    table_->setItem(row, kFindings, new RunCell(FindingCodes(run.findings)));
}

void RunsWindow::fillFit() {
    QStringList lines{FitLine(combined_), ConsistencyLine(combined_)};
    const QString mixed = MixedLine(combined_);
    if (!mixed.isEmpty())
        lines << mixed;
    lines << QStringLiteral("Totals of the runs combined: %1 events, %2 with a decay candidate.")
                 .arg(combined_.totals.ValidEvents)
                 .arg(combined_.eventsWithCandidate);
    fit_->setPlainText(lines.join(QLatin1Char('\n')));
}

// Made afresh with each combination; the views own the charts they show.
void RunsWindow::fillCharts() {
    std::vector<RateStretch> stretches;
    for (const CombinedRateSpan& span : combined_.rate)
        stretches.push_back({span.firstMinute, span.eventsPerMinute});
    ShowChart(*lifetimeChart_, MakeCombinedLifetimeChart(combined_.fit, combined_.includedRuns));
    ShowChart(*rateChart_, MakeRunsRateChart(stretches));
    PlotSource summed;
    // summed points into combined_, a member that is replaced only by the next recombine, which
    // also remakes every chart.
    summed.summaries = combined_.distributions.get();
    summed.fit = &combined_.fit;
    ShowChart(*totChart_, MakePlotChart(PlotKind::Tot, summed));
    ShowChart(*fluxChart_, MakeFluxChart(FluxChart::RateAndWeather, combined_.flux));
    ShowChart(*tofChart_, MakeTofChart(combined_.tof));
}

void RunsWindow::includeChanged(QTableWidgetItem* item) {
    if (item == nullptr || item->column() != kUse)
        return;
    // The run comes from the cell's stored index, not its row, since the table may be sorted.
    const std::size_t run = item->data(kRunRole).toULongLong();
    if (run >= included_.size())
        return;
    const bool include = item->checkState() == Qt::Checked;
    // An unchanged flag queues no recombine.
    if (included_[run] == include)
        return;
    included_[run] = include;
    // Queued: the table is filled afresh, item and all.
    QTimer::singleShot(0, this, &RunsWindow::recombine);
}

// A row without a Use cell gives results_.size(), which every caller rejects as out of range.
std::size_t RunsWindow::runOfRow(int row) const {
    const QTableWidgetItem* use = table_->item(row, kUse);
    return use != nullptr ? use->data(kRunRole).toULongLong() : results_.size();
}

void RunsWindow::openStatistics(int row) {
    const std::size_t run = runOfRow(row);
    if (run >= results_.size() || !results_[run])
        return;
    // Only one statistics window at a time: the old one is disconnected, so its destroyed handler
    // does not fire, and then deleted.
    if (statistics_) {
        statistics_->disconnect(this);
        delete statistics_.data();
    }
    statistics_ = new StatisticsWindow(results_[run]);
    // Closing the window deletes it; the close button on the statistics window is routed to
    // close() for the same reason.
    statistics_->setAttribute(Qt::WA_DeleteOnClose);
    connect(statistics_, &StatisticsWindow::closeClicked, statistics_.data(), &QWidget::close);
    // The keys come back to the table when the statistics are closed.
    connect(statistics_, &QObject::destroyed, this, [this] {
        activateWindow();
        table_->setFocus(Qt::OtherFocusReason);
    });
    PlaceWindow(statistics_.data(), this);
    statistics_->show();
}

void RunsWindow::closeEvent(QCloseEvent* event) {
    // Closing mid-read stops the workers; once results are shown, cancel() is a no-op, and the
    // window closes either way.
    cancel();
    event->accept();
    emit closed();
}

}  // namespace velk
