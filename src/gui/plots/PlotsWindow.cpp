#include "PlotsWindow.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "PlotCharts.h"
#include "batch/OptionCheck.h"
#include "batch/PathCheck.h"
#include "gui/common/EnterPressesButton.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"
#include "gui/common/WindowWords.h"

namespace velk {

namespace {

int TabIndex(PlotKind kind) {
    return static_cast<int>(kind);
}

const char* ChartName(PlotKind kind) {
    switch (kind) {
        case PlotKind::Lifetime:
            return "chartLifetime";
        case PlotKind::Rate:
            return "chartRate";
        case PlotKind::Tot:
            return "chartTot";
    }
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
    }
    return {};
}

// The dialog does not ask about replacing a file: the name it gives may still get
// a suffix, and the question must be about the file that is written.
QString DialogChooser(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

bool AskToReplace(QWidget* parent, const QString& caption, const QString& path) {
    return QMessageBox::question(
               parent, caption,
               QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(path),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString WithPlotSuffix(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("png") || suffix == QStringLiteral("pdf"))
        return path;
    return path + QStringLiteral(".png");
}

QString WithDataSuffix(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path;
}

}  // namespace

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
    fit_ = FitRunLifetimes(*summaries_, fitOptions_);

    tabPlots_ = new QTabWidget(this);
    SetControlName(tabPlots_, QStringLiteral("tabPlots"));
    tabPlots_->addTab(buildLifetimeTab(), TabCaption(PlotKind::Lifetime));
    tabPlots_->addTab(buildChartTab(PlotKind::Rate), TabCaption(PlotKind::Rate));
    tabPlots_->addTab(buildChartTab(PlotKind::Tot), TabCaption(PlotKind::Tot));
    connect(tabPlots_, &QTabWidget::currentChanged, this, [this] { lblMessage_->clear(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabPlots_, 1);
    layout->addLayout(buildButtonRow());
    for (PlotKind kind : kPlotKinds)
        redraw(kind);
    resize(980, 680);  // within a 1366×768 laptop screen with its panel
}

PlotsWindow::PlotsWindow(std::shared_ptr<const RunResult> result, QWidget* parent)
    : PlotsWindow(result->summaries,
                  RunFiles{result->inputPath(), result->eventsPath(), result->lifetimesPath(),
                           result->csvPath()},
                  parent) {
    result_ = std::move(result);
}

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
    static_cast<QVBoxLayout*>(tab->layout())->addLayout(controls);

    connect(chkLogScale_, &QCheckBox::toggled, this, [this] { redraw(PlotKind::Lifetime); });
    connect(cmdFit_, &QPushButton::clicked, this, &PlotsWindow::refit);
    connect(txtFitFrom_, &QLineEdit::returnPressed, this, &PlotsWindow::refit);
    connect(txtBins_, &QLineEdit::returnPressed, this, &PlotsWindow::refit);
    return tab;
}

QWidget* PlotsWindow::buildChartTab(PlotKind kind) {
    auto* tab = new QWidget;
    auto* view = new QChartView(tab);
    SetControlName(view, QString::fromLatin1(ChartName(kind)));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(640, 420);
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

PlotKind PlotsWindow::currentPlot() const {
    return kPlotKinds[tabPlots_->currentIndex()];
}

// The boxes are read as velk-batch reads --fit-from and --bins.
void PlotsWindow::refit() {
    FitOptions options = fitOptions_;
    const OptionWords& words = WindowOptionWords();
    std::optional<OptionRefusal> refusal =
        ReadFitFrom(txtFitFrom_->text().toStdString(), words, options.fitFrom);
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

void PlotsWindow::redraw(PlotKind kind) {
    QChartView* view = views_[TabIndex(kind)];
    QChart* old = view->chart();
    view->setChart(MakePlotChart(kind, {summaries_.get(), &fit_, chkLogScale_->isChecked()}));
    delete old;
    if (kind == PlotKind::Lifetime)
        showFitResult();
}

void PlotsWindow::showFitResult() {
    lblFitResult_->setText(QString::fromStdString(DescribeFit(fit_)));
    lblFitResult_->setStyleSheet(fit_.poor() ? QStringLiteral("color: #b00000;") : QString());
    // The start the fit chose, for the user to begin from.
    txtFitFrom_->setPlaceholderText(fit_.startChosen && !fit_.binned.counts.empty()
                                        ? QStringLiteral("auto: %1").arg(fit_.t0)
                                        : QStringLiteral("auto"));
}

bool PlotsWindow::refusedPath(const QString& path) {
    const QString conflict = RunFileConflict(path, files_);
    if (conflict.isEmpty())
        return false;
    showMessage(conflict, true);
    return true;
}

bool PlotsWindow::savePlot(PlotKind kind, const QString& path) {
    if (refusedPath(path))
        return false;
    QString error;
    if (!SavePlotImage(kind, {summaries_.get(), &fit_, chkLogScale_->isChecked()}, path, error)) {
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
    if (!WriteTextFile(path.toStdString(), TableCsv(MakePlotTable(kind, *summaries_, fit_)),
                       error)) {
        showMessage(QString::fromStdString(error) + QStringLiteral(" Nothing was saved."), true);
        return false;
    }
    showMessage(QStringLiteral("Saved the data to \"%1\".").arg(path), false);
    return true;
}

QString PlotsWindow::suggestedPath(PlotKind kind, const QString& suffix) const {
    const QFileInfo input(QString::fromStdString(files_.input));
    const QString base = input.completeBaseName().isEmpty()
                             ? QString::fromLatin1(PlotFileStem(kind))
                             : input.completeBaseName() + QLatin1Char('-') + PlotFileStem(kind);
    return input.absoluteDir().filePath(base + suffix);
}

QString PlotsWindow::chosenPath(const QString& caption, const QString& suggested,
                                const QString& filter,
                                const std::function<QString(const QString&)>& withSuffix) {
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
    const PlotKind kind = currentPlot();
    const QString path =
        chosenPath(QStringLiteral("Save Plot"), suggestedPath(kind, QStringLiteral(".png")),
                   QStringLiteral("PNG image (*.png);;PDF document (*.pdf)"), WithPlotSuffix);
    if (!path.isEmpty())
        savePlot(kind, path);
}

void PlotsWindow::saveDataClicked() {
    const PlotKind kind = currentPlot();
    const QString path =
        chosenPath(QStringLiteral("Save Data"), suggestedPath(kind, QStringLiteral(".csv")),
                   QStringLiteral("CSV file (*.csv)"), WithDataSuffix);
    if (!path.isEmpty())
        saveData(kind, path);
}

void PlotsWindow::showMessage(const QString& text, bool problem) {
    lblMessage_->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
    lblMessage_->setText(text);
}

}  // namespace velk
