#include "ProcessingWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "batch/LimitText.h"
#include "batch/PathCheck.h"
#include "gui/common/WindowTools.h"
#include "gui/review/ReviewWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"

namespace velk {

namespace {

const char* const kInputFileTip =
    "Input Filename: This is the path and filename chosen for input on the Selectfile Form";
const char* const kReviewTip = "Review: This command button opens the DataReview Form";
const char* const kStatisticsTip =
    "Statistical Analysis: This checkbox selects that the FileStats Form will be displayed after "
    "processing the file.";
const char* const kEventTip =
    "Event-Trigger Data: This checkbox selects that an output file will be generated.  This file "
    "will contain a record for every valid event in the input file.  Each record will contain "
    "decoded trigger information.";
const char* const kLifetimeTip =
    "Lifetime Data: This checkbox selects that an output file will be generated.  This file will "
    "contain a record for every pair of channel triggers that occur within the range specified by "
    "the Lifetime Limits as long as they also appear within the same event.";
const char* const kLimitTip =
    "Lifetime Limits: These two input fields specify the minimum and maximum times in nanoseconds "
    "between two triggers that are to be considered as a Muon Lifetime event.  Note that the "
    "maximum time must be less than the gate window.";
const char* const kProcessTip =
    "Process:  This command causes any selected output files to opened, the entire input file to "
    "be read, all counts and statistics accumulated, all output records generated, and opens the "
    "FileStats form if selected.  Progress is reported by the Progress Bar as well as Records "
    "Read.";
const char* const kExitTip = "Exit: This closes all files and ends the entire program.";
const char* const kProgressTip =
    "Progress Bar:  This reports the progress of the file processing as a fraction of the input "
    "file that has been read.";
const char* const kEventsFileTip =
    "Event Output Filename: This is the path and filename for the Event-Trigger output file.";
const char* const kLifetimesFileTip =
    "Lifetimes Output Filename: This is the path and filename for the Lifetime Output file.";

constexpr int kEventsChooserLeft = 500;
constexpr int kLifetimesChooserLeft = 1000;

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, int points = 0) {
    auto* label = new QLabel(text, parent);
    SetControlName(label, name);
    if (points > 0) {
        QFont font = label->font();
        font.setPointSize(points);
        label->setFont(font);
    }
    return label;
}

QLineEdit* MakeBox(const QString& name, const QString& text, QWidget* parent, bool readOnly,
                   const char* tooltip = nullptr) {
    auto* box = new QLineEdit(text, parent);
    SetControlName(box, name);
    box->setReadOnly(readOnly);
    if (tooltip != nullptr)
        box->setToolTip(QString::fromUtf8(tooltip));
    return box;
}

// A check box or button with its control name and tooltip.
template <typename Control>
Control* MakeControl(const QString& name, const QString& caption, const char* tooltip,
                     QWidget* parent) {
    auto* control = new Control(caption, parent);
    SetControlName(control, name);
    control->setToolTip(QString::fromUtf8(tooltip));
    return control;
}

QCheckBox* MakeCheckBox(const QString& name, const QString& caption, const char* tooltip,
                        QWidget* parent) {
    return MakeControl<QCheckBox>(name, caption, tooltip, parent);
}

QPushButton* MakeButton(const QString& name, const QString& caption, const char* tooltip,
                        QWidget* parent) {
    return MakeControl<QPushButton>(name, caption, tooltip, parent);
}

QFrame* MakeLine(const QString& name, QWidget* parent) {
    auto* line = new QFrame(parent);
    SetControlName(line, name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Controls that come and go keep their place, so the window does not jump.
void KeepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

QString NumberText(std::int64_t value) {
    return QString::number(static_cast<qint64>(value));
}

}  // namespace

ProcessingWindow::ProcessingWindow(AnalysisState& state, FileSelectionWindow& selectFile,
                                   QWidget* parent)
    : QWidget(parent), state_(state), selectFile_(selectFile), session_(state) {
    setObjectName(QStringLiteral("Processing"));
    setWindowTitle(QStringLiteral("Processing"));
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(buildTitleRows());
    rows->addWidget(MakeLine(QStringLiteral("Line1"), this));
    rows->addLayout(buildReviewRow());
    rows->addWidget(MakeLine(QStringLiteral("Line2"), this));
    rows->addLayout(buildOptionRows());
    rows->addLayout(buildButtonRow());
    rows->addLayout(buildCounterRows());
    rows->addLayout(buildFooterRows());
    hideRunControls();
    sliceTimer_ = new QTimer(this);
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &ProcessingWindow::runNextSlice);
}

ProcessingWindow::~ProcessingWindow() {
    sliceTimer_->stop();
    for (QWidget* window : std::initializer_list<QWidget*>{statistics_, review_}) {
        if (window != nullptr)
            window->disconnect(this);
        delete window;
    }
    closeFiles();
}

QLayout* ProcessingWindow::buildTitleRows() {
    auto* rows = new QVBoxLayout;
    auto* title = MakeLabel(QStringLiteral("Label1"),
                            QStringLiteral("VELK text file Pre-processing"), this, 18);
    title->setAlignment(Qt::AlignCenter);
    rows->addWidget(title);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(
        MakeLabel(QStringLiteral("Label2"), QStringLiteral("Input Filename:"), this));
    txtInputFile_ = MakeBox(QStringLiteral("txtInputFile"), {}, this, true, kInputFileTip);
    txtInputFile_->setMinimumWidth(420);
    inputRow->addWidget(txtInputFile_, 1);
    rows->addLayout(inputRow);
    return rows;
}

QLayout* ProcessingWindow::buildReviewRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(MakeLabel(QStringLiteral("Label3"),
                             QStringLiteral("Review Data file: Line by Line or Event by Event"),
                             this, 12));
    row->addStretch(1);
    cmdReview_ =
        MakeButton(QStringLiteral("cmdReview"), QStringLiteral("Review"), kReviewTip, this);
    connect(cmdReview_, &QPushButton::clicked, this, &ProcessingWindow::reviewClicked);
    row->addWidget(cmdReview_);
    return row;
}

QLayout* ProcessingWindow::buildOptionRows() {
    auto* rows = new QVBoxLayout;
    rows->addWidget(
        MakeLabel(QStringLiteral("Label4"), QStringLiteral("Process Entire File"), this, 12));
    chkStatistics_ = MakeCheckBox(QStringLiteral("chkStatistics"),
                                  QStringLiteral("Statistical Analysis"), kStatisticsTip, this);
    rows->addWidget(chkStatistics_);
    rows->addWidget(MakeLabel(QStringLiteral("Label5"), QStringLiteral("Output File"), this));
    chkEvent_ = MakeCheckBox(QStringLiteral("chkEvent"), QStringLiteral("Event-Trigger Data"),
                             kEventTip, this);
    rows->addWidget(chkEvent_);
    rows->addLayout(buildLimitRow());
    return rows;
}

QLayout* ProcessingWindow::buildLimitRow() {
    auto* row = new QHBoxLayout;
    chkLifetime_ = MakeCheckBox(QStringLiteral("chkLifetime"), QStringLiteral("Lifetime Data"),
                                kLifetimeTip, this);
    connect(chkLifetime_, &QCheckBox::toggled, this, &ProcessingWindow::lifetimeToggled);
    lblLifetime1_ =
        MakeLabel(QStringLiteral("lblLifetime1"), QStringLiteral("Lifetime Limits (ns)"), this);
    lblLifetime2_ = MakeLabel(QStringLiteral("lblLifetime2"), QStringLiteral("Minimum"), this);
    txtMinimumLifetime_ = MakeBox(QStringLiteral("txtMinimumLifetime"), QStringLiteral("200"), this,
                                  false, kLimitTip);
    lblLifetime3_ = MakeLabel(QStringLiteral("lblLifetime3"), QStringLiteral("Maximum"), this);
    txtMaximumLifetime_ = MakeBox(QStringLiteral("txtMaximumLifetime"), QStringLiteral("10000"),
                                  this, false, kLimitTip);
    lblLifetime2_->setBuddy(txtMinimumLifetime_);
    lblLifetime3_->setBuddy(txtMaximumLifetime_);
    for (QLineEdit* box : {txtMinimumLifetime_, txtMaximumLifetime_})
        box->setMaximumWidth(90);
    row->addWidget(chkLifetime_);
    row->addSpacing(24);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             lblLifetime1_, lblLifetime2_, txtMinimumLifetime_, lblLifetime3_, txtMaximumLifetime_})
        row->addWidget(widget);
    row->addStretch(1);
    return row;
}

QLayout* ProcessingWindow::buildButtonRow() {
    auto* row = new QHBoxLayout;
    cmdProcess_ =
        MakeButton(QStringLiteral("cmdProcess"), QStringLiteral("Process"), kProcessTip, this);
    cmdExit_ = MakeButton(QStringLiteral("cmdExit"), QStringLiteral("Exit"), kExitTip, this);
    connect(cmdProcess_, &QPushButton::clicked, this, &ProcessingWindow::processClicked);
    connect(cmdExit_, &QPushButton::clicked, this, &ProcessingWindow::endProgram);
    progressBar_ = new QProgressBar(this);
    SetControlName(progressBar_, QStringLiteral("ProgressBar1"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setToolTip(QString::fromUtf8(kProgressTip));
    row->addWidget(cmdProcess_);
    row->addWidget(progressBar_, 1);
    row->addWidget(cmdExit_);
    return row;
}

QLayout* ProcessingWindow::buildCounterRows() {
    auto* grid = new QGridLayout;
    label10_ = MakeLabel(QStringLiteral("Label10"), QStringLiteral("Input Records Read"), this);
    txtRecordsRead_ = MakeBox(QStringLiteral("txtRecordsRead"), QStringLiteral("0"), this, true);
    label11_ =
        MakeLabel(QStringLiteral("Label11"), QStringLiteral("Events Output Filename:"), this);
    txtEventsFile_ = MakeBox(QStringLiteral("txtEventsFile"), {}, this, true, kEventsFileTip);
    label12_ = MakeLabel(QStringLiteral("Label12"), QStringLiteral("Events Written"), this);
    txtEventsWritten_ =
        MakeBox(QStringLiteral("txtEventsWritten"), QStringLiteral("0"), this, true);
    label13_ =
        MakeLabel(QStringLiteral("Label13"), QStringLiteral("Lifetimes Output Filename:"), this);
    txtLifetimesFile_ =
        MakeBox(QStringLiteral("txtLifetimesFile"), {}, this, true, kLifetimesFileTip);
    label14_ = MakeLabel(QStringLiteral("Label14"), QStringLiteral("Lifetimes Written"), this);
    txtLifetimesWritten_ =
        MakeBox(QStringLiteral("txtLifetimesWritten"), QStringLiteral("-"), this, true);
    for (QLineEdit* count : {txtRecordsRead_, txtEventsWritten_, txtLifetimesWritten_})
        count->setMaximumWidth(110);
    for (QLineEdit* path : {txtEventsFile_, txtLifetimesFile_})
        path->setMinimumWidth(300);
    grid->addWidget(label10_, 0, 0);
    grid->addWidget(txtRecordsRead_, 0, 1);
    grid->addWidget(label11_, 1, 0);
    grid->addWidget(txtEventsFile_, 1, 1);
    grid->addWidget(label12_, 1, 2);
    grid->addWidget(txtEventsWritten_, 1, 3);
    grid->addWidget(label13_, 2, 0);
    grid->addWidget(txtLifetimesFile_, 2, 1);
    grid->addWidget(label14_, 2, 2);
    grid->addWidget(txtLifetimesWritten_, 2, 3);
    grid->setColumnStretch(1, 1);
    return grid;
}

QLayout* ProcessingWindow::buildFooterRows() {
    auto* rows = new QVBoxLayout;
    lblMessage_ = MakeLabel(QStringLiteral("lblMessage"), {}, this);
    lblMessage_->setWordWrap(true);
    lblMessage_->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    rows->addWidget(lblMessage_);
    rows->addWidget(MakeLine(QStringLiteral("Line3"), this));
    rows->addWidget(MakeLabel(
        QStringLiteral("Label6"),
        QStringLiteral(
            "This program is designed to analyze data produced by the series 7300 ORVA DAQ"),
        this));
    return rows;
}

void ProcessingWindow::hideRunControls() {
    const std::initializer_list<QWidget*> runControls{lblLifetime1_,
                                                      lblLifetime2_,
                                                      lblLifetime3_,
                                                      txtMinimumLifetime_,
                                                      txtMaximumLifetime_,
                                                      label10_,
                                                      label11_,
                                                      label12_,
                                                      label13_,
                                                      label14_,
                                                      txtEventsFile_,
                                                      txtLifetimesFile_,
                                                      txtRecordsRead_,
                                                      txtEventsWritten_,
                                                      txtLifetimesWritten_,
                                                      progressBar_};
    for (QWidget* widget : runControls) {
        KeepPlaceWhenHidden(widget);
        widget->hide();
    }
}

bool ProcessingWindow::load() {
    const std::string path = state_.SelectedPath;
    if (!input_.open(path)) {
        loadError_ = QString::fromStdString(input_.error());
        return false;
    }
    loadError_.clear();
    state_.Input = &input_;
    txtInputFile_->setText(QString::fromStdString(path));
    state_.InputPath = path;
    state_.AwaitingFirstEvent = true;
    hideRunControls();
    return true;
}

void ProcessingWindow::lifetimeToggled(bool checked) {
    state_.WriteLifetimes = checked;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             lblLifetime1_, lblLifetime2_, lblLifetime3_, txtMinimumLifetime_, txtMaximumLifetime_})
        widget->setVisible(checked);
}

void ProcessingWindow::processClicked() {
    if (isRunning())
        return;
    lblMessage_->clear();
    BatchOptions options;
    options.writeEvents = chkEvent_->isChecked();
    options.writeLifetimes = chkLifetime_->isChecked();
    // The limits are checked first, so a typing error costs no trip through the choosers.
    if (options.writeLifetimes && !readLimits(options))
        return;
    if (!options.writeLifetimes)
        readLimitsQuietly(options);
    switch (chooseOutputs(options)) {
        case Choice::Exit:
            endProgram();
            return;
        case Choice::Abandoned:
            return;
        case Choice::Chosen:
            break;
    }
    raise();
    activateWindow();
    startRun(options);
}

bool ProcessingWindow::readLimits(BatchOptions& options) {
    return readLimit(txtMinimumLifetime_, QStringLiteral("Minimum"), options.minLifetime) &&
           readLimit(txtMaximumLifetime_, QStringLiteral("Maximum"), options.maxLifetime);
}

// Without a lifetimes file the limits only bound the plotted candidates: limits
// that do not read as numbers leave the defaults, and the run goes on.
void ProcessingWindow::readLimitsQuietly(BatchOptions& options) const {
    const auto min = ParseLimit(txtMinimumLifetime_->text().toStdString());
    const auto max = ParseLimit(txtMaximumLifetime_->text().toStdString());
    if (min && max) {
        options.minLifetime = *min;
        options.maxLifetime = *max;
    }
}

bool ProcessingWindow::readLimit(QLineEdit* box, const QString& caption, std::int32_t& value) {
    const auto limit = ParseLimit(box->text().toStdString());
    if (limit) {
        value = *limit;
        return true;
    }
    showProblem(QStringLiteral("The lifetime limit \"%1\" must be a number of ns from -2147483648 "
                               "to 2147483647, not \"%2\". The run was not started.")
                    .arg(caption, box->text()));
    box->setFocus();
    box->selectAll();
    return false;
}

ProcessingWindow::Choice ProcessingWindow::chooseOutputs(BatchOptions& options) {
    if (options.writeEvents) {
        const Choice choice = chooseOutput(
            QStringLiteral("Choose Event Output File"), QStringLiteral("Create New Event File"),
            kEventsChooserLeft, QStringLiteral("events file"), options.eventsPath);
        if (choice != Choice::Chosen)
            return choice;
    }
    if (options.writeLifetimes) {
        return chooseOutput(QStringLiteral("Choose Lifetime Output File"),
                            QStringLiteral("Create New Lifetime File"), kLifetimesChooserLeft,
                            QStringLiteral("lifetimes file"), options.lifetimesPath);
    }
    return Choice::Chosen;
}

ProcessingWindow::Choice ProcessingWindow::chooseOutput(const QString& prompt,
                                                        const QString& createCaption, int leftTwips,
                                                        const QString& what, std::string& path) {
    switch (selectFile_.ChooseOutputFile(prompt, createCaption, leftTwips)) {
        case FileSelectionWindow::ChooseResult::Exit:
            return Choice::Exit;
        case FileSelectionWindow::ChooseResult::Closed:
            showProblem(QStringLiteral("No %1 was chosen, so the run was not started. No file was "
                                       "opened or changed.")
                            .arg(what));
            return Choice::Abandoned;
        case FileSelectionWindow::ChooseResult::Chosen:
            break;
    }
    path = state_.SelectedPath;
    return Choice::Chosen;
}

bool ProcessingWindow::startRun(const BatchOptions& options) {
    if (isRunning() || ended_)
        return false;
    state_.ShowStatistics = chkStatistics_->isChecked();
    if (!session_.begin(options)) {
        showProblem(QString::fromStdString(session_.message()));
        return false;
    }
    showOutputControls(options);
    label10_->show();
    txtRecordsRead_->show();
    progressBar_->setValue(0);
    progressBar_->show();
    setRunControlsEnabled(false);
    showCounters();
    sliceTimer_->start();
    return true;
}

StatisticsWindow* ProcessingWindow::statisticsWindow() const {
    return statistics_.data();
}

bool ProcessingWindow::isRunning() const {
    return sliceTimer_->isActive();
}

void ProcessingWindow::showOutputControls(const BatchOptions& options) {
    if (options.writeEvents) {
        for (QWidget* widget :
             std::initializer_list<QWidget*>{label11_, label12_, txtEventsWritten_, txtEventsFile_})
            widget->show();
        txtEventsFile_->setText(QString::fromStdString(state_.EventsPath));
    }
    if (options.writeLifetimes) {
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 label13_, label14_, txtLifetimesWritten_, txtLifetimesFile_})
            widget->show();
        txtLifetimesFile_->setText(QString::fromStdString(state_.LifetimesPath));
    }
}

void ProcessingWindow::runNextSlice() {
    const BatchStatus status = session_.runSlice(sliceTime_);
    showCounters();
    if (status == BatchStatus::Running)
        emit progressShown();
    else
        finishRun(status == BatchStatus::Finished);
}

void ProcessingWindow::showCounters() {
    const BatchProgress progress = session_.progress();
    txtRecordsRead_->setText(NumberText(progress.recordsRead));
    txtEventsWritten_->setText(NumberText(progress.eventsWritten));
    txtLifetimesWritten_->setText(NumberText(progress.lifetimesWritten));
    // An empty file has no fraction to show; a file that grew during the run
    // leaves the bar where it was.
    if (progress.length > 0 && progress.bytesRead <= progress.length)
        progressBar_->setValue(static_cast<int>(progress.bytesRead * 100 / progress.length));
}

void ProcessingWindow::finishRun(bool ok) {
    sliceTimer_->stop();
    progressBar_->hide();
    setRunControlsEnabled(true);
    if (!ok) {
        showProblem(QString::fromStdString(session_.message()));
        emit runFinished(false);
        return;
    }
    if (state_.ShowStatistics)
        showStatistics();
    emit runFinished(true);
}

void ProcessingWindow::setRunControlsEnabled(bool enabled) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{cmdProcess_, cmdReview_, chkStatistics_, chkEvent_,
                                         chkLifetime_, txtMinimumLifetime_, txtMaximumLifetime_})
        widget->setEnabled(enabled);
}

void ProcessingWindow::showStatistics() {
    // A window still open keeps the figures it was filled with; it is only
    // brought to the front.
    if (statistics_.isNull()) {
        statistics_ = new StatisticsWindow(state_, session_.summaries());
        statistics_->setAttribute(Qt::WA_DeleteOnClose);
        connect(statistics_, &StatisticsWindow::closeClicked, this, &ProcessingWindow::showAgain);
    }
    statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
}

void ProcessingWindow::reviewClicked() {
    if (isRunning())
        return;
    delete review_;
    review_ = new ReviewWindow(state_);
    review_->setAttribute(Qt::WA_DeleteOnClose);
    connect(review_, &ReviewWindow::closed, this, &ProcessingWindow::showAgain);
    review_->show();
    hide();
}

void ProcessingWindow::showAgain() {
    if (ended_)
        return;
    show();
    raise();
    activateWindow();
}

void ProcessingWindow::endProgram() {
    if (ended_)
        return;
    ended_ = true;
    closeFiles();
    emit exitRequested();
}

void ProcessingWindow::closeEvent(QCloseEvent* event) {
    endProgram();
    event->accept();
}

void ProcessingWindow::closeFiles() {
    sliceTimer_->stop();
    session_.interrupt();
    input_.close();
    state_.Output = nullptr;
    state_.Input = nullptr;
}

void ProcessingWindow::showProblem(const QString& text) {
    lblMessage_->setText(text);
    QMessageBox::warning(this, windowTitle(), text);
}

}  // namespace velk
