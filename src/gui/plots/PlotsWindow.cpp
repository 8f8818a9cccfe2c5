/*
 * Shows each plot of one run in its own tab and redoes the lifetime fit, the flux study or the
 * time-of-flight study whenever the user changes the fit boxes, the flux interval, the paddle
 * spacing or the offsets. The three results and their options are members, and plotSource() hands
 * pointers to them to MakePlotChart and SavePlotImage, so a saved image is drawn from the same
 * results as the chart on screen. Each change runs in the same order: the input is read and
 * checked, the affected study is redone, then redraw swaps in a new chart and refreshes that tab's
 * result words. Every save goes through chosenPath, which adds a suffix, refuses the run's own
 * files and asks before replacing an existing file; the file choosers and the two studiers are
 * held as function objects set in the constructor.
 */
#include "PlotsWindow.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "PlotCharts.h"
#include "batch/OptionCheck.h"
#include "batch/PathCheck.h"
#include "gui/common/EnterPressesButton.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"
#include "gui/common/WindowWords.h"

namespace velk {

namespace {

// The tab index and the views_ slot are both the enum's value, while currentPlot maps an index
// back through kPlotKinds; these agree only while the tabs are added in that same order, as the
// constructor does.
int TabIndex(PlotKind kind) {
    return static_cast<int>(kind);
}

// The object name given to each kind's chart view through SetControlName.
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
    // Reached only by a value that matches none of the cases above.
    return "chart";
}

QString TabCaption(PlotKind kind) {
    switch (kind) {
        case PlotKind::Lifetime:
            return QStringLiteral("Lifetime");
        case PlotKind::Rate:
            return QStringLiteral("Event Rate");
        case PlotKind::Tot:
            return QStringLiteral("Pulse Widths");
        case PlotKind::Flux:
            return QStringLiteral("Flux");
        case PlotKind::Tof:
            return QStringLiteral("Time of flight");
    }
    return {};
}

// The dialog does not ask about replacing a file: the name it gives may still get
// a suffix, and the question must be about the file that is written.
QString DialogChooser(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter) {
    // chosenPath asks replaceQuestion_ once the suffix has been added, so the question names the
    // file that is actually written.
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

// No is the default button, so pressing Enter on the question keeps the existing file.
bool AskToReplace(QWidget* parent, const QString& caption, const QString& path) {
    return QMessageBox::question(
               parent, caption,
               QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(path),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// The suffix is compared in lower case, so "run.PDF" is kept as it is, while "run" becomes
// "run.png" and "run.jpg" becomes "run.jpg.png".
QString WithPlotSuffix(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("png") || suffix == QStringLiteral("pdf"))
        return path;
    return path + QStringLiteral(".png");
}

// Any suffix at all is kept, so "data.txt" stays as typed; only a name without one gets ".csv".
QString WithDataSuffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path;
}

// One entry of the flux tab's Interval box.
struct FluxIntervalChoice {
    const char* caption;
    std::int64_t seconds;  // 0: each status record's own interval
};

// intervalChosen looks the seconds up here by the box's index, not by the item's data, so the box
// must hold these entries in exactly this order.
constexpr FluxIntervalChoice kFluxIntervalChoices[] = {
    {"10 minutes", 600}, {"Status interval", 0}, {"30 minutes", 1800}, {"1 hour", 3600}};

// Shared by the Save Offsets and Apply Offsets choosers.
const QString kOffsetsFilter = QStringLiteral("Offsets file (*.txt);;All files (*)");

// Like WithDataSuffix: a name that already has any suffix is kept as typed.
QString WithOffsetsSuffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".txt") : path;
}

// "10 minutes", "1 hour", or the status records' own.
QString IntervalWords(std::int64_t seconds) {
    // Zero or below means each status record's own interval.
    if (seconds <= 0)
        return QStringLiteral("the status interval");
    // Whole hours are named in hours: 3600 gives "1 hour", 7200 gives "2 hours"; anything else is
    // in minutes, so 600 gives "10 minutes" and 90 gives "1.5 minutes".
    if (seconds % 3600 == 0)
        return seconds == 3600 ? QStringLiteral("1 hour")
                               : QStringLiteral("%1 hours").arg(seconds / 3600);
    return QStringLiteral("%1 minutes").arg(static_cast<double>(seconds) / 60);
}

// Builds the flux tab's sentences, for example "12 status records, 11 intervals of 10 minutes
// (rates from the scalers). ", then the coincidence rates when compared, then the pressure fit or
// the reason there is none.
QString FluxResultWords(const FluxStudy& study) {
    // A single interval taken from the scalers is enough for the whole study to be described as
    // using the scalers.
    const bool scalers = std::any_of(study.intervals.begin(), study.intervals.end(),
                                     [](const FluxInterval& i) { return i.fromScalers; });
    QString words =
        QStringLiteral("%1 status %2, %3 %4 of %5")
            .arg(study.records)
            .arg(study.records == 1 ? QStringLiteral("record") : QStringLiteral("records"))
            .arg(study.intervals.size())
            .arg(study.intervals.size() == 1 ? QStringLiteral("interval")
                                             : QStringLiteral("intervals"))
            .arg(IntervalWords(study.intervalSeconds));
    if (!study.intervals.empty())
        words += scalers ? QStringLiteral(" (rates from the scalers)")
                         : QStringLiteral(" (rates from the data lines)");
    words += QStringLiteral(". ");
    const CoincidenceComparison& c = study.coincidences;
    // The coincidence sentence appears only when the comparison was made; both rates are event
    // counts over the same seconds, shown to four decimals.
    if (c.made())
        words += QStringLiteral("Coincidences %1 Hz from the scalers, %2 Hz from the data lines. ")
                     .arg(static_cast<double>(c.scalerEvents) / c.seconds, 0, 'f', 4)
                     .arg(static_cast<double>(c.dataLineEvents) / c.seconds, 0, 'f', 4);
    const BarometricFit& fit = study.fit;
    // Without a fit the reason ends the words, and neither the coefficient nor the other-cause
    // sentence is added.
    if (!fit.made)
        return words +
               QStringLiteral("No pressure coefficient: %1.").arg(QString::fromStdString(fit.why));
    // The coefficient is a fraction per mbar shown as a percentage: -0.0015 is written "-0.150 %
    // per mbar".
    words += QStringLiteral(
                 "Pressure coefficient %1 ± %2 % per mbar, χ² %3 for %4 "
                 "degrees of freedom%5.")
                 .arg(fit.coefficientPerMbar * 100, 0, 'f', 3)
                 .arg(fit.coefficientError * 100, 0, 'f', 3)
                 .arg(fit.chi2, 0, 'f', 1)
                 .arg(fit.ndf)
                 .arg(fit.errorScaled ? QStringLiteral(", error scaled by √(χ²/ndf)") : QString());
    if (fit.rateFollowedOtherCause)
        words += QStringLiteral(
            " The rate did not follow the pressure alone: another cause changed it.");
    return words;
}

// Either the reason the direction could not be found, or the fraction going up with its error, the
// number of events it rests on and the two fractions it was derived from, all as percentages to
// one decimal.
QString GoingUpWords(const TofStudy& study) {
    if (!study.fractionUpDeterminable)
        return QStringLiteral("going up not determinable: %1")
            .arg(QString::fromStdString(study.fractionUpWhy));
    return QStringLiteral(
               "%1 ± %2 % of %3 muons going up (%4 % seem to, %5 % by the timing "
               "spread alone)")
        .arg(study.fractionGoingUp * 100, 0, 'f', 1)
        .arg(study.fractionGoingUpError * 100, 0, 'f', 1)
        .arg(study.directionEvents)
        .arg(study.fractionUp * 100, 0, 'f', 1)
        .arg(study.fractionUpFromTiming * 100, 0, 'f', 1);
}

QString TofResultWords(const TofStudy& study) {
    // Without a speed only the reason is shown; the going-up words and the offsets warning are
    // left out.
    if (!study.speedMade)
        return QStringLiteral("Speed not measured: %1.")
            .arg(QString::fromStdString(study.speedWhy));
    // Without a calibration the cables' delays are in the speed, which the user must know.
    const QString uncalibrated = study.offsetsApplied
                                     ? QString()
                                     : QStringLiteral(
                                           " No offsets applied: the cables' delays are in "
                                           "this speed.");
    // The spacing uses four significant figures, so 50 is written "50" and 123.45 is written
    // "123.5".
    return QStringLiteral("Speed %1 ± %2 c over %3 cm; %4.%5")
        .arg(study.speedOfLightFraction, 0, 'f', 3)
        .arg(study.speedError, 0, 'f', 3)
        .arg(study.spacingCm, 0, 'g', 4)
        .arg(GoingUpWords(study))
        .arg(uncalibrated);
}

// Finds the pair stored with channel 1 first and the given channel second; a pair stored the other
// way round is not found. The first match is returned.
const TofPair* PairWithChannelOne(const TofStudy& study, int channel) {
    for (const TofPair& pair : study.pairs) {
        if (pair.first == 1 && pair.second == channel)
            return &pair;
    }
    return nullptr;
}

// True when some channel fired with channel 1, so that its offset was measured.
bool MeasuredOffsets(const TofStudy& study) {
    // Starts at channel 2, since channel 1 is the reference and has no pair with itself. This
    // decides whether Save Offsets is enabled and whether saveOffsets writes anything.
    for (int n = 2; n <= kChannels; ++n) {
        const TofPair* pair = PairWithChannelOne(study, n);
        if (pair != nullptr && pair->count > 0)
            return true;
    }
    return false;
}

// NaN or an infinite value is shown as a dash; a finite one with two decimals.
QString Figure(double value) {
    return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("—");
}

// Channel, offset, error, width, events; channel 1 is the reference.
QStringList OffsetRow(const TofStudy& study, int channel) {
    // Zero-based index into the study's offset arrays; channel 1's row does not use it.
    const auto i = static_cast<std::size_t>(channel - 1);
    if (channel == 1)
        return {QStringLiteral("1"), QStringLiteral("0"), QString(), QString(), QString()};
    const TofPair* pair = PairWithChannelOne(study, channel);
    // A channel that never fired with channel 1 gets dashes and an event count of 0 rather than a
    // number the study could not measure.
    if (pair == nullptr || pair->count == 0)
        return {QString::number(channel), QStringLiteral("—"), QStringLiteral("—"),
                QStringLiteral("—"), QStringLiteral("0")};
    return {QString::number(channel), Figure(study.offsetsNs[i]), Figure(study.offsetErrorsNs[i]),
            Figure(pair->widthNs), QString::number(pair->count)};
}

}  // namespace

// Only the input's file name is shown, for example "Analysis Plots — run7.dat (lifetimes 100 to
// 20000 ns)"; without summaries the lifetime range is left off.
QString RunWindowTitle(const QString& caption, const std::string& inputPath,
                       const RunSummaries* summaries) {
    const QString name = QFileInfo(QString::fromStdString(inputPath)).fileName();
    QString title = QStringLiteral("%1 — %2").arg(caption, name);
    if (summaries != nullptr) {
        title += QStringLiteral(" (lifetimes %1 to %2 ns)")
                     .arg(summaries->minLifetime())
                     .arg(summaries->maxLifetime());
    }
    return title;
}

// The results are computed before any tab is built, and the charts are drawn only once every tab
// and the button row exist, because redraw and plotSource read the views, labels, check box and
// combo box those build functions create.
PlotsWindow::PlotsWindow(std::shared_ptr<const RunSummaries> summaries, RunFiles files,
                         QWidget* parent)
    : QWidget(parent), summaries_(std::move(summaries)), files_(std::move(files)) {
    setObjectName(QStringLiteral("AnalysisPlots"));
    setWindowTitle(
        RunWindowTitle(QStringLiteral("Analysis Plots"), files_.input, summaries_.get()));
    chooser_ = [this](const QString& caption, const QString& suggested, const QString& filter) {
        return DialogChooser(this, caption, suggested, filter);
    };
    replaceQuestion_ = [this](const QString& caption, const QString& path) {
        return AskToReplace(this, caption, path);
    };
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    new EnterPressesButton(this, nullptr);
    openChooser_ = [this](const QString& caption, const QString& suggested, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, suggested, filter);
    };
    // The default studiers call the analysis directly; setFluxStudier and setTofStudier replace
    // them and restudy at once.
    fluxStudier_ = [](const RunSummaries& summaries, const FluxOptions& options) {
        return StudyFlux(summaries, options);
    };
    tofStudier_ = [](const RunSummaries& summaries, const TofOptions& options) {
        return StudyTimeOfFlight(summaries, options);
    };
    // Each result is computed once here with the default options; a later change redoes only the
    // result it affects.
    fit_ = FitRunLifetimes(*summaries_, fitOptions_);
    flux_ = fluxStudier_(*summaries_, fluxOptions_);
    tof_ = tofStudier_(*summaries_, tofOptions_);

    tabPlots_ = new QTabWidget(this);
    SetControlName(tabPlots_, QStringLiteral("tabPlots"));
    tabPlots_->addTab(buildLifetimeTab(), TabCaption(PlotKind::Lifetime));
    tabPlots_->addTab(buildChartTab(PlotKind::Rate), TabCaption(PlotKind::Rate));
    tabPlots_->addTab(buildChartTab(PlotKind::Tot), TabCaption(PlotKind::Tot));
    tabPlots_->addTab(buildFluxTab(), TabCaption(PlotKind::Flux));
    tabPlots_->addTab(buildTofTab(), TabCaption(PlotKind::Tof));
    // Connected only after the tabs are added; lblMessage_ is made later, in buildButtonRow, and
    // the lambda dereferences it.
    connect(tabPlots_, &QTabWidget::currentChanged, this, [this] { lblMessage_->clear(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabPlots_, 1);
    layout->addLayout(buildButtonRow());
    // Draws every kind now that the views and result labels exist.
    for (PlotKind kind : kPlotKinds)
        redraw(kind);
    resize(980, 680);  // within a 1366×768 laptop screen with its panel
}

// result_ keeps the whole run result alive alongside the shared summaries; the four paths become
// the run files that refusedPath will not let a save overwrite.
PlotsWindow::PlotsWindow(std::shared_ptr<const RunResult> result, QWidget* parent)
    : PlotsWindow(result->summaries,
                  RunFiles{result->inputPath(), result->eventsPath(), result->lifetimesPath(),
                           result->csvPath()},
                  parent) {
    result_ = std::move(result);
}

// Adds a row of fit controls below the chart that buildChartTab made.
QWidget* PlotsWindow::buildLifetimeTab() {
    auto* tab = buildChartTab(PlotKind::Lifetime);
    lblFitResult_ = new QLabel(tab);
    SetControlName(lblFitResult_, QStringLiteral("lblFitResult"));
    lblFitResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A poor fit's words are long; they wrap rather than widen the window.
    lblFitResult_->setWordWrap(true);
    chkLogScale_ = new QCheckBox(QStringLiteral("Log scale"), tab);
    SetControlName(chkLogScale_, QStringLiteral("chkLogScale"));
    auto* fromLabel = new QLabel(kFitFromCaption, tab);
    txtFitFrom_ = new QLineEdit(tab);
    SetControlName(txtFitFrom_, QStringLiteral("txtFitFrom"));
    // Empty: the fit chooses its start after the prompt peak.
    txtFitFrom_->setMaximumWidth(90);
    auto* binsLabel = new QLabel(kBinsCaption, tab);
    // Filled with the current bin count, while the fit-from box starts empty.
    txtBins_ = new QLineEdit(QString::number(fitOptions_.bins), tab);
    SetControlName(txtBins_, QStringLiteral("txtBins"));
    txtBins_->setMaximumWidth(60);
    cmdFit_ = new QPushButton(QStringLiteral("&Fit"), tab);
    SetControlName(cmdFit_, QStringLiteral("cmdFit"));
    cmdFit_->setToolTip(ToolTip(kPlotsForm, cmdFit_->objectName()));

    auto* controls = new QHBoxLayout;
    controls->addWidget(lblFitResult_, 1);
    controls->addWidget(chkLogScale_);
    controls->addWidget(fromLabel);
    controls->addWidget(txtFitFrom_);
    controls->addWidget(binsLabel);
    controls->addWidget(txtBins_);
    controls->addWidget(cmdFit_);
    // The cast holds because buildChartTab gives every tab a QVBoxLayout.
    static_cast<QVBoxLayout*>(tab->layout())->addLayout(controls);

    // The log scale only changes the drawing, so the fit is not redone.
    connect(chkLogScale_, &QCheckBox::toggled, this, [this] { redraw(PlotKind::Lifetime); });
    // The Fit button and Enter in either box both lead to the same refit.
    connect(cmdFit_, &QPushButton::clicked, this, &PlotsWindow::refit);
    connect(txtFitFrom_, &QLineEdit::returnPressed, this, &PlotsWindow::refit);
    connect(txtBins_, &QLineEdit::returnPressed, this, &PlotsWindow::refit);
    return tab;
}

// The tab has no parent here; addTab reparents it into the tab widget. The view is also kept in
// views_ for redraw.
QWidget* PlotsWindow::buildChartTab(PlotKind kind) {
    auto* tab = new QWidget;
    auto* view = new QChartView(tab);
    SetControlName(view, QString::fromLatin1(ChartName(kind)));
    view->setRenderHint(QPainter::Antialiasing);
    // The studies' tabs have controls beside or below the chart.
    view->setMinimumSize(kind == PlotKind::Flux ? QSize(640, 380) : QSize(640, 420));
    views_[TabIndex(kind)] = view;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(view, 1);
    return tab;
}

QLayout* PlotsWindow::buildButtonRow() {
    auto* savePlot = new QPushButton(QStringLiteral("Save &Plot..."), this);
    SetControlName(savePlot, QStringLiteral("cmdSavePlot"));
    savePlot->setToolTip(ToolTip(kPlotsForm, savePlot->objectName()));
    auto* saveData = new QPushButton(QStringLiteral("Save &Data..."), this);
    SetControlName(saveData, QStringLiteral("cmdSaveData"));
    saveData->setToolTip(ToolTip(kPlotsForm, saveData->objectName()));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    SetControlName(close, QStringLiteral("cmdClose"));
    lblMessage_ = new QLabel(this);
    SetControlName(lblMessage_, QStringLiteral("lblMessage"));
    lblMessage_->setWordWrap(true);
    lblMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout;
    row->addWidget(lblMessage_, 1);
    row->addWidget(savePlot);
    row->addWidget(saveData);
    row->addWidget(close);
    connect(savePlot, &QPushButton::clicked, this, &PlotsWindow::savePlotClicked);
    connect(saveData, &QPushButton::clicked, this, &PlotsWindow::saveDataClicked);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    return row;
}

// Maps the tab's index back to its kind through kPlotKinds.
PlotKind PlotsWindow::currentPlot() const {
    return kPlotKinds[tabPlots_->currentIndex()];
}

// The boxes are read as velk-batch reads --fit-from and --bins.
void PlotsWindow::refit() {
    // Works on a copy, so a refused entry leaves fitOptions_ and the shown fit as they were.
    FitOptions options = fitOptions_;
    const OptionWords& words = WindowOptionWords();
    std::optional<OptionRefusal> refusal =
        ReadFitFrom(txtFitFrom_->text().toStdString(), words, options.fitFrom);
    // Bins are read only once fit-from was accepted, so at most one refusal is reported.
    if (!refusal)
        refusal = ReadBins(txtBins_->text().toStdString(), words, options.bins);
    if (refusal) {
        showMessage(QString::fromStdString(refusal->sentence()) +
                        QStringLiteral(" The fit was not changed."),
                    true);
        (refusal->option == BatchOption::Bins ? txtBins_ : txtFitFrom_)->setFocus();
        return;
    }
    fitOptions_ = options;
    fit_ = FitRunLifetimes(*summaries_, fitOptions_);
    lblMessage_->clear();
    redraw(PlotKind::Lifetime);
}

// Replaces the kind's chart with a new one built from the current results, then refreshes the
// result words of the tabs that have them; Rate and Tot have none.
void PlotsWindow::redraw(PlotKind kind) {
    QChartView* view = views_[TabIndex(kind)];
    QChart* old = view->chart();
    view->setChart(MakePlotChart(kind, plotSource()));
    // The old chart is deleted only after the view holds the new one; setChart hands back
    // ownership of the previous chart without deleting it.
    delete old;
    if (kind == PlotKind::Lifetime)
        showFitResult();
    else if (kind == PlotKind::Flux)
        showFluxResult();
    else if (kind == PlotKind::Tof)
        showTofResult();
}

void PlotsWindow::showFitResult() {
    lblFitResult_->setText(QString::fromStdString(DescribeFit(fit_)));
    // A poor fit's words are shown in red.
    lblFitResult_->setStyleSheet(fit_.poor() ? QStringLiteral("color: #b00000;") : QString());
    // The start the fit chose, for the user to begin from.
    txtFitFrom_->setPlaceholderText(fit_.startChosen && !fit_.binned.counts.empty()
                                        ? QStringLiteral("auto: %1").arg(fit_.t0)
                                        : QStringLiteral("auto"));
}

// A non-empty answer from RunFileConflict is the sentence shown to the user, and the path is
// refused.
bool PlotsWindow::refusedPath(const QString& path) {
    const QString conflict = RunFileConflict(path, files_);
    if (conflict.isEmpty())
        return false;
    showMessage(conflict, true);
    return true;
}

bool PlotsWindow::savePlot(PlotKind kind, const QString& path) {
    // Checked here as well, so a path given directly rather than through chosenPath is refused
    // too.
    if (refusedPath(path))
        return false;
    QString error;
    if (!SavePlotImage(kind, plotSource(), path, error)) {
        showMessage(error + QStringLiteral(" Nothing was saved."), true);
        return false;
    }
    showMessage(QStringLiteral("Saved the plot to \"%1\".").arg(path), false);
    return true;
}

bool PlotsWindow::saveData(PlotKind kind, const QString& path) {
    if (refusedPath(path))
        return false;
    std::string error;
    // The table of the given kind comes from the same summaries, fit and studies the charts are
    // drawn from, written as CSV.
    if (!WriteTextFile(path.toStdString(),
                       TableCsv(MakePlotTable(kind, *summaries_, fit_, {&flux_, &tof_})), error)) {
        showMessage(QString::fromStdString(error) + QStringLiteral(" Nothing was saved."), true);
        return false;
    }
    showMessage(QStringLiteral("Saved the data to \"%1\".").arg(path), false);
    return true;
}

// For the input "/data/run7.dat", stem "lifetime" and ".png" this gives "/data/run7-lifetime.png";
// completeBaseName keeps every dot but the last, so "run7.v2.dat" gives "run7.v2-lifetime.png". An
// input without a base name gives just the stem.
QString PlotsWindow::suggestedPath(const QString& stem, const QString& suffix) const {
    const QFileInfo input(QString::fromStdString(files_.input));
    const QString base = input.completeBaseName().isEmpty()
                             ? stem
                             : input.completeBaseName() + QLatin1Char('-') + stem;
    return input.absoluteDir().filePath(base + suffix);
}

QString PlotsWindow::chosenPath(const QString& caption, const QString& suggested,
                                const QString& filter,
                                const std::function<QString(const QString&)>& withSuffix) {
    // An empty answer means the dialog was cancelled; the empty return tells the caller to save
    // nothing.
    const QString answer = chooser_(caption, suggested, filter);
    if (answer.isEmpty())
        return {};
    const QString path = withSuffix(answer);
    // A file of the run is refused before anyone is asked whether to replace it.
    if (refusedPath(path) || (QFileInfo::exists(path) && !replaceQuestion_(caption, path)))
        return {};
    return path;
}

void PlotsWindow::savePlotClicked() {
    // The kind is the tab shown when the button is pressed; its file stem names the suggested
    // file.
    const PlotKind kind = currentPlot();
    const QString path =
        chosenPath(QStringLiteral("Save Plot"),
                   suggestedPath(QString::fromLatin1(PlotFileStem(kind)), QStringLiteral(".png")),
                   QStringLiteral("PNG image (*.png);;PDF document (*.pdf)"), WithPlotSuffix);
    if (!path.isEmpty())
        savePlot(kind, path);
}

void PlotsWindow::saveDataClicked() {
    const PlotKind kind = currentPlot();
    const QString path =
        chosenPath(QStringLiteral("Save Data"),
                   suggestedPath(QString::fromLatin1(PlotFileStem(kind)), QStringLiteral(".csv")),
                   QStringLiteral("CSV file (*.csv)"), WithDataSuffix);
    if (!path.isEmpty())
        saveData(kind, path);
}

// Adds the chart choice, the interval choice and the result words below the flux chart.
QWidget* PlotsWindow::buildFluxTab() {
    auto* tab = buildChartTab(PlotKind::Flux);
    auto* chartLabel = new QLabel(QStringLiteral("C&hart"), tab);
    cboFluxChart_ = new QComboBox(tab);
    SetControlName(cboFluxChart_, QStringLiteral("cboFluxChart"));
    for (FluxChart chart : kFluxCharts)
        cboFluxChart_->addItem(FluxChartCaption(chart));
    chartLabel->setBuddy(cboFluxChart_);
    auto* intervalLabel = new QLabel(QStringLiteral("&Interval"), tab);
    cboFluxInterval_ = new QComboBox(tab);
    SetControlName(cboFluxInterval_, QStringLiteral("cboFluxInterval"));
    for (const FluxIntervalChoice& choice : kFluxIntervalChoices)
        cboFluxInterval_->addItem(QString::fromLatin1(choice.caption),
                                  QVariant::fromValue<qint64>(choice.seconds));
    intervalLabel->setBuddy(cboFluxInterval_);
    lblFluxResult_ = new QLabel(tab);
    SetControlName(lblFluxResult_, QStringLiteral("lblFluxResult"));
    lblFluxResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblFluxResult_->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(lblFluxResult_, 1);
    controls->addWidget(chartLabel);
    controls->addWidget(cboFluxChart_);
    controls->addWidget(intervalLabel);
    controls->addWidget(cboFluxInterval_);
    static_cast<QVBoxLayout*>(tab->layout())->addLayout(controls);

    // Choosing another chart only redraws, since one study holds what all three charts need;
    // choosing an interval redoes the study.
    connect(cboFluxChart_, &QComboBox::currentIndexChanged, this,
            [this] { redraw(PlotKind::Flux); });
    connect(cboFluxInterval_, &QComboBox::currentIndexChanged, this, &PlotsWindow::intervalChosen);
    return tab;
}

// Built without buildChartTab because its controls sit beside the chart in a horizontal layout; it
// fills the views_ slot itself.
QWidget* PlotsWindow::buildTofTab() {
    auto* tab = new QWidget;
    auto* view = new QChartView(tab);
    SetControlName(view, QString::fromLatin1(ChartName(PlotKind::Tof)));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 420);
    views_[TabIndex(PlotKind::Tof)] = view;
    auto* layout = new QHBoxLayout(tab);
    layout->addWidget(view, 1);
    layout->addLayout(buildTofControls(tab));
    return tab;
}

QLayout* PlotsWindow::buildTofControls(QWidget* tab) {
    auto* offsetsLabel = new QLabel(QStringLiteral("&Offsets against channel 1 (ns)"), tab);
    // One row per channel and one column per cell that OffsetRow returns.
    tblOffsets_ = new QTableWidget(kChannels, 5, tab);
    SetControlName(tblOffsets_, QStringLiteral("tblOffsets"));
    tblOffsets_->setHorizontalHeaderLabels({QStringLiteral("Channel"), QStringLiteral("Offset"),
                                            QStringLiteral("Error"), QStringLiteral("Width"),
                                            QStringLiteral("Events")});
    tblOffsets_->verticalHeader()->hide();
    tblOffsets_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves past the read-only table to the next control instead of through its cells.
    tblOffsets_->setTabKeyNavigation(false);
    tblOffsets_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblOffsets_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    offsetsLabel->setBuddy(tblOffsets_);
    auto* spacingLabel = new QLabel(QStringLiteral("Paddle &spacing (cm)"), tab);
    txtSpacing_ = new QLineEdit(tab);
    SetControlName(txtSpacing_, QStringLiteral("txtSpacing"));
    txtSpacing_->setMaximumWidth(80);
    txtSpacing_->setPlaceholderText(QStringLiteral("none"));
    spacingLabel->setBuddy(txtSpacing_);
    cmdSaveOffsets_ = new QPushButton(QStringLiteral("Sa&ve Offsets…"), tab);
    SetControlName(cmdSaveOffsets_, QStringLiteral("cmdSaveOffsets"));
    cmdSaveOffsets_->setToolTip(ToolTip(kPlotsForm, cmdSaveOffsets_->objectName()));
    cmdApplyOffsets_ = new QPushButton(QStringLiteral("&Apply Offsets…"), tab);
    SetControlName(cmdApplyOffsets_, QStringLiteral("cmdApplyOffsets"));
    cmdApplyOffsets_->setToolTip(ToolTip(kPlotsForm, cmdApplyOffsets_->objectName()));
    lblTofResult_ = new QLabel(tab);
    SetControlName(lblTofResult_, QStringLiteral("lblTofResult"));
    lblTofResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblTofResult_->setWordWrap(true);

    auto* spacing = new QHBoxLayout;
    spacing->addWidget(spacingLabel);
    spacing->addWidget(txtSpacing_);
    spacing->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSaveOffsets_);
    buttons->addWidget(cmdApplyOffsets_);
    auto* column = new QVBoxLayout;
    column->addWidget(offsetsLabel);
    column->addWidget(tblOffsets_);
    column->addLayout(spacing);
    column->addLayout(buttons);
    column->addWidget(lblTofResult_);
    column->addStretch(1);

    // Enter also ends editing, so spacingEntered may run twice for one entry; the second call
    // finds the spacing unchanged and does not restudy.
    connect(txtSpacing_, &QLineEdit::returnPressed, this, &PlotsWindow::spacingEntered);
    connect(txtSpacing_, &QLineEdit::editingFinished, this, &PlotsWindow::spacingEntered);
    connect(cmdSaveOffsets_, &QPushButton::clicked, this, &PlotsWindow::saveOffsetsClicked);
    connect(cmdApplyOffsets_, &QPushButton::clicked, this, &PlotsWindow::applyOffsetsClicked);
    return column;
}

// The pointers refer to this window's members, so the source is good only while the window lives.
// rateStretches stays null, so the rate plot shows this one run.
PlotSource PlotsWindow::plotSource() const {
    PlotSource source;
    source.summaries = summaries_.get();
    source.fit = &fit_;
    source.logScale = chkLogScale_->isChecked();
    source.flux = &flux_;
    source.tof = &tof_;
    // An index of -1, from a box with no current item, is read as the first chart.
    source.fluxChart = kFluxCharts[std::max(0, cboFluxChart_->currentIndex())];
    return source;
}

// Restudies at once, so the chart shown comes from the new studier.
void PlotsWindow::setFluxStudier(FluxStudier studier) {
    fluxStudier_ = std::move(studier);
    restudyFlux();
}

void PlotsWindow::setTofStudier(TofStudier studier) {
    tofStudier_ = std::move(studier);
    restudyTof();
}

void PlotsWindow::restudyFlux() {
    flux_ = fluxStudier_(*summaries_, fluxOptions_);
    redraw(PlotKind::Flux);
}

void PlotsWindow::restudyTof() {
    tof_ = tofStudier_(*summaries_, tofOptions_);
    redraw(PlotKind::Tof);
}

void PlotsWindow::intervalChosen(int index) {
    // An index of -1 is read as the first choice.
    fluxOptions_.intervalSeconds = kFluxIntervalChoices[std::max(0, index)].seconds;
    restudyFlux();
}

// Read as a length above zero; an empty box gives no speed.
void PlotsWindow::spacingEntered() {
    const QString text = txtSpacing_->text().trimmed();
    // An empty box counts as a number and gives a spacing of 0.
    bool number = text.isEmpty();
    const double spacing = number ? 0 : text.toDouble(&number);
    // Refuses text that is not a number, a negative value and infinity; NaN fails the comparison
    // with 0 and is refused too. "50" gives 50; "-5" is refused.
    if (!number || !(spacing >= 0) || !std::isfinite(spacing)) {
        showMessage(QStringLiteral("The paddle spacing \"%1\" is not a length in cm, such as 50. "
                                   "The time of flight was not changed.")
                        .arg(text),
                    true);
        return;
    }
    // The same spacing as before neither restudies nor clears a message.
    if (spacing == tofOptions_.spacingCm)
        return;
    tofOptions_.spacingCm = spacing;
    lblMessage_->clear();
    restudyTof();
}

void PlotsWindow::showFluxResult() {
    lblFluxResult_->setText(FluxResultWords(flux_));
}

// Save Offsets is enabled only when some channel fired with channel 1.
void PlotsWindow::showTofResult() {
    lblTofResult_->setText(TofResultWords(tof_));
    fillOffsetsTable();
    cmdSaveOffsets_->setEnabled(MeasuredOffsets(tof_));
}

void PlotsWindow::fillOffsetsTable() {
    // Channel n fills row n - 1, with new items every time the study changes.
    for (int n = 1; n <= kChannels; ++n) {
        const QStringList cells = OffsetRow(tof_, n);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblOffsets_->setItem(n - 1, column, item);
        }
    }
    tblOffsets_->resizeColumnsToContents();
}

bool PlotsWindow::saveOffsets(const QString& path) {
    if (refusedPath(path))
        return false;
    // A refused path is reported before any lack of offsets.
    if (!MeasuredOffsets(tof_)) {
        showMessage(QStringLiteral("No offsets to save: no event had channel 1 and another "
                                   "channel. Nothing was saved."),
                    true);
        return false;
    }
    std::string error;
    if (!WriteTextFile(path.toStdString(), OffsetsFileText(tof_.offsetsNs, tof_.offsetErrorsNs),
                       error)) {
        showMessage(QString::fromStdString(error) + QStringLiteral(" Nothing was saved."), true);
        return false;
    }
    showMessage(QStringLiteral("Saved the offsets to \"%1\".").arg(path), false);
    return true;
}

bool PlotsWindow::applyOffsets(const QString& path) {
    // The file is only read, so there is no run-file check and no replace question here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Cannot read \"%1\": %2. The offsets were not changed.")
                        .arg(path, file.errorString()),
                    true);
        return false;
    }
    const QByteArray text = file.readAll();
    // Zeroed before parsing.
    ChannelOffsets offsets{};
    ChannelOffsets errors{};
    std::string error;
    // On a parse failure the current offsets and errors in tofOptions_ stay as they were.
    if (!ParseOffsetsFile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                          offsets, errors, error)) {
        showMessage(QStringLiteral("Cannot apply \"%1\": %2 The offsets were not changed.")
                        .arg(path, QString::fromStdString(error)),
                    true);
        return false;
    }
    // The errors go with the offsets, so that the speed's error counts the calibration's.
    tofOptions_.offsets = offsets;
    tofOptions_.offsetErrors = errors;
    // Restudies with the new calibration before reporting; redraw leaves lblMessage_ alone, so
    // this message stays shown.
    restudyTof();
    showMessage(QStringLiteral("Applied the offsets from \"%1\".").arg(path), false);
    return true;
}

void PlotsWindow::saveOffsetsClicked() {
    const QString path =
        chosenPath(QStringLiteral("Save Offsets"),
                   suggestedPath(QStringLiteral("offsets"), QStringLiteral(".txt")), kOffsetsFilter,
                   WithOffsetsSuffix);
    if (!path.isEmpty())
        saveOffsets(path);
}

// An open dialog: no suffix is added and nothing is asked about replacing.
void PlotsWindow::applyOffsetsClicked() {
    const QString path = openChooser_(
        QStringLiteral("Apply Offsets"),
        suggestedPath(QStringLiteral("offsets"), QStringLiteral(".txt")), kOffsetsFilter);
    if (!path.isEmpty())
        applyOffsets(path);
}

void PlotsWindow::showMessage(const QString& text, bool problem) {
    // Problems are shown in red; any other message clears the colour left by an earlier problem.
    lblMessage_->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
    lblMessage_->setText(text);
}

}  // namespace velk
