/*
 * Runs the pre-processing of one loaded log. The user ticks outputs and corrections, picks output
 * files through the shared FileSelectionWindow, and a BatchSession reads the log in short slices.
 * A zero-interval timer drives the slices, so the form keeps answering, and the counters and
 * progress bar are refreshed after each one. When a run ends, its result is kept in lastResult_:
 * it fills the statistics window, lets a correction asked for there start a new run over the same
 * outputs, and keeps the review from printing over those outputs. closeForGood ends the window
 * once, closing every file before the exit or next-log signal goes out.
 */
#include "ProcessingWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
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

#include "batch/OptionCheck.h"
#include "batch/PathCheck.h"
#include "gui/common/Controls.h"
#include "gui/common/EnterPressesButton.h"
#include "gui/common/ExistingFile.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"
#include "gui/common/WindowWords.h"
#include "gui/quality/FindingCorrections.h"
#include "gui/review/ReviewWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "review/ReviewSession.h"

namespace velk {

namespace {

// Left positions passed as leftTwips to the output chooser; the events and CSV choosers share one
// position, and the lifetimes chooser sits further right.
constexpr int kEventsChooserLeft = 500;
constexpr int kLifetimesChooserLeft = 1000;

// Controls that come and go keep their place, so the window does not jump.
void KeepPlaceWhenHidden(QWidget* widget) {
    // sizePolicy() returns a copy, so the changed policy has to be set back on the widget to take
    // effect.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// The part of a row of the form that holds something, on the screen.
QRect ContentRect(QLayoutItem* item) {
    // A hidden widget gives an empty rectangle, which adds nothing when rectangles are united.
    if (QWidget* widget = item->widget()) {
        if (widget->isHidden())
            return {};
        // Bounded by the size hint, so a check box stretched across a wide row counts only as wide
        // as its box and text; screen coordinates let rectangles from different rows be united.
        const QSize shown = widget->size().boundedTo(widget->sizeHint());
        return QRect(widget->mapToGlobal(QPoint(0, 0)), shown);
    }
    // A spacer or stretch is neither widget nor layout and so gives an empty rectangle; a nested
    // layout gives the union of its items, found recursively.
    QRect content;
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            content |= ContentRect(layout->itemAt(i));
    }
    return content;
}

// The cast to qint64 picks one QString::number overload whatever type std::int64_t is on the
// platform.
QString NumberText(std::int64_t value) {
    return QString::number(static_cast<qint64>(value));
}

}  // namespace

// Rows are added top to bottom; hideRunControls comes after every builder, because it touches
// widgets made in the limit, button and counter rows.
ProcessingWindow::ProcessingWindow(FileSelectionWindow& selectFile, QWidget* parent)
    : QWidget(parent), selectFile_(selectFile) {
    setObjectName(QStringLiteral("Processing"));
    setWindowTitle(QStringLiteral("Processing"));
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(buildTitleRows());
    rows->addWidget(MakeSeparator(QStringLiteral("Line1"), this));
    rows->addLayout(buildReviewRow());
    rows->addWidget(MakeSeparator(QStringLiteral("Line2"), this));
    rows->addLayout(buildOptionRows());
    rows->addLayout(buildButtonRow());
    rows->addLayout(buildCounterRows());
    rows->addLayout(buildFooterRows());
    hideRunControls();
    // Made after buildButtonRow, which creates cmdProcess_.
    new EnterPressesButton(this, cmdProcess_);
    sliceTimer_ = new QTimer(this);
    // With interval zero the timer fires whenever the event loop is idle, and each timeout runs
    // one slice; while it is active, isRunning reports a run in progress.
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &ProcessingWindow::runNextSlice);
}

ProcessingWindow::~ProcessingWindow() {
    // Stopped first, so no slice runs while the window is being taken apart.
    sliceTimer_->stop();
    for (QWidget* window : std::initializer_list<QWidget*>{statistics_, review_}) {
        // Disconnected before deletion, so a signal such as closed or closeClicked sent while a
        // child window is destroyed cannot call back into this half-destroyed window.
        if (window != nullptr)
            window->disconnect(this);
        delete window;
    }
    // Interrupts any session still going and closes the loaded reader.
    closeFiles();
}

QLayout* ProcessingWindow::buildTitleRows() {
    auto* rows = new QVBoxLayout;
    auto* title = MakeCaption(kProcessingForm, QStringLiteral("Label1"),
                              QStringLiteral("VELK text file Pre-processing"), this, -1, 18);
    title->setAlignment(Qt::AlignCenter);
    rows->addWidget(title);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(MakeCaption(kProcessingForm, QStringLiteral("Label2"),
                                    QStringLiteral("Input Filename:"), this));
    // Filled only by load, with the path of the log that was opened.
    txtInputFile_ = MakeValueBox(kProcessingForm, QStringLiteral("txtInputFile"), {}, this);
    txtInputFile_->setMinimumWidth(420);
    inputRow->addWidget(txtInputFile_, 1);
    rows->addLayout(inputRow);
    return rows;
}

QLayout* ProcessingWindow::buildReviewRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(MakeCaption(kProcessingForm, QStringLiteral("Label3"),
                               QStringLiteral("Review Data file: Line by Line or Event by Event"),
                               this, -1, 12));
    row->addStretch(1);
    cmdReview_ =
        MakeButton(kProcessingForm, QStringLiteral("cmdReview"), QStringLiteral("Review"), this);
    connect(cmdReview_, &QPushButton::clicked, this, &ProcessingWindow::reviewClicked);
    row->addWidget(cmdReview_);
    return row;
}

QLayout* ProcessingWindow::buildOptionRows() {
    auto* rows = new QVBoxLayout;
    rows->addWidget(MakeCaption(kProcessingForm, QStringLiteral("Label4"),
                                QStringLiteral("Process Entire File"), this, -1, 12));
    chkStatistics_ = MakeCheckBox(kProcessingForm, QStringLiteral("chkStatistics"),
                                  QStringLiteral("Statistical Analysis"), this);
    rows->addWidget(chkStatistics_);
    rows->addWidget(MakeCaption(kProcessingForm, QStringLiteral("Label5"),
                                QStringLiteral("Output File"), this));
    chkEvent_ = MakeCheckBox(kProcessingForm, QStringLiteral("chkEvent"),
                             QStringLiteral("Event-Trigger Data"), this);
    chkEventsCsv_ = MakeCheckBox(kProcessingForm, QStringLiteral("chkEventsCsv"),
                                 QStringLiteral("Events CSV"), this);
    // Beside the events file: the same events, for a spreadsheet or a script.
    auto* eventsRow = new QHBoxLayout;
    eventsRow->addWidget(chkEvent_);
    eventsRow->addSpacing(24);
    eventsRow->addWidget(chkEventsCsv_);
    eventsRow->addStretch(1);
    rows->addLayout(eventsRow);
    rows->addLayout(buildLimitRow());
    rows->addLayout(buildCorrectionRows());
    return rows;
}

// Corrections for real board logs, each off unless asked for, so that the outputs
// stay as the log says by default.
QLayout* ProcessingWindow::buildCorrectionRows() {
    auto* rows = new QVBoxLayout;
    // Kept so that correctionsRect can measure this group later, for the statistics window.
    correctionRows_ = rows;
    rows->addWidget(
        MakeCaption(kProcessingForm, QStringLiteral("lblCorrections"),
                    QStringLiteral("Corrections for real board logs (off unless chosen)"), this));
    auto* gateRow = new QHBoxLayout;
    auto* gateCaption =
        MakeCaption(kProcessingForm, QStringLiteral("lblDefaultGate"), kDefaultGateCaption, this);
    txtDefaultGate_ = MakeInputBox(kProcessingForm, QStringLiteral("txtDefaultGate"), {}, this);
    txtDefaultGate_->setMaximumWidth(90);
    // The placeholder is only shown text; an empty box reaches ReadDefaultGate as an empty string.
    txtDefaultGate_->setPlaceholderText(QStringLiteral("none"));
    // The buddy lets the caption's shortcut move the focus into the box.
    gateCaption->setBuddy(txtDefaultGate_);
    gateRow->addWidget(gateCaption);
    gateRow->addWidget(txtDefaultGate_);
    gateRow->addSpacing(24);
    addClockControls(gateRow);
    gateRow->addStretch(1);
    rows->addLayout(gateRow);
    chkAcceptUnlockedGps_ = MakeCheckBox(kProcessingForm, QStringLiteral("chkAcceptUnlockedGps"),
                                         kAcceptUnlockedGpsCaption, this);
    chkFixTime_ =
        MakeCheckBox(kProcessingForm, QStringLiteral("chkFixTime"), kFixTimeCaption, this);
    chkOldBoard_ =
        MakeCheckBox(kProcessingForm, QStringLiteral("chkOldBoard"), kOldBoardCaption, this);
    rows->addWidget(chkAcceptUnlockedGps_);
    // Side by side, so that the window still fits a small screen.
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(chkFixTime_);
    lastRow->addSpacing(24);
    lastRow->addWidget(chkOldBoard_);
    lastRow->addStretch(1);
    rows->addLayout(lastRow);
    return rows;
}

// The board's clock: empty for the 25 MHz of current boards, a number of Hz, or "auto".
void ProcessingWindow::addClockControls(QHBoxLayout* row) {
    auto* caption =
        MakeCaption(kProcessingForm, QStringLiteral("lblClockHz"), kClockHzCaption, this);
    txtClockHz_ = MakeInputBox(kProcessingForm, QStringLiteral("txtClockHz"), {}, this);
    txtClockHz_->setMaximumWidth(110);
    // As with the gate, the placeholder is display only; the box's real text stays empty until
    // typed.
    txtClockHz_->setPlaceholderText(QStringLiteral("25000000"));
    caption->setBuddy(txtClockHz_);
    row->addWidget(caption);
    row->addWidget(txtClockHz_);
}

QLayout* ProcessingWindow::buildLimitRow() {
    auto* row = new QHBoxLayout;
    chkLifetime_ = MakeCheckBox(kProcessingForm, QStringLiteral("chkLifetime"),
                                QStringLiteral("Lifetime Data"), this);
    // Ticking or unticking Lifetime Data shows or hides the limit captions and boxes.
    connect(chkLifetime_, &QCheckBox::toggled, this, &ProcessingWindow::lifetimeToggled);
    lblLifetime1_ = MakeCaption(kProcessingForm, QStringLiteral("lblLifetime1"),
                                QStringLiteral("Lifetime Limits (ns)"), this);
    lblLifetime2_ =
        MakeCaption(kProcessingForm, QStringLiteral("lblLifetime2"), kMinimumLifetimeCaption, this);
    txtMinimumLifetime_ = MakeInputBox(kProcessingForm, QStringLiteral("txtMinimumLifetime"),
                                       QStringLiteral("200"), this);
    lblLifetime3_ =
        MakeCaption(kProcessingForm, QStringLiteral("lblLifetime3"), kMaximumLifetimeCaption, this);
    txtMaximumLifetime_ = MakeInputBox(kProcessingForm, QStringLiteral("txtMaximumLifetime"),
                                       QStringLiteral("10000"), this);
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
        MakeButton(kProcessingForm, QStringLiteral("cmdProcess"), QStringLiteral("Process"), this);
    cmdExit_ = MakeButton(kProcessingForm, QStringLiteral("cmdExit"), QStringLiteral("Exit"), this);
    cmdOpenAnother_ = MakeButton(kProcessingForm, QStringLiteral("cmdOpenAnother"),
                                 QStringLiteral("Open Another Log…"), this);
    connect(cmdProcess_, &QPushButton::clicked, this, &ProcessingWindow::processClicked);
    connect(cmdExit_, &QPushButton::clicked, this, &ProcessingWindow::endProgram);
    connect(cmdOpenAnother_, &QPushButton::clicked, this, &ProcessingWindow::openAnotherLog);
    progressBar_ = new QProgressBar(this);
    // Named before the tooltip is looked up, since ToolTip finds it by the object name.
    SetControlName(progressBar_, QStringLiteral("ProgressBar1"));
    // The bar shows a percentage, which showCounters works out from bytes read.
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setToolTip(ToolTip(kProcessingForm, progressBar_->objectName()));
    row->addWidget(cmdProcess_);
    row->addWidget(progressBar_, 1);
    row->addWidget(cmdOpenAnother_);
    row->addWidget(cmdExit_);
    return row;
}

QLayout* ProcessingWindow::buildCounterRows() {
    auto* grid = new QGridLayout;
    lblRecordsRead_ = MakeCaption(kProcessingForm, QStringLiteral("Label10"),
                                  QStringLiteral("Input Records Read"), this);
    txtRecordsRead_ =
        MakeValueBox(kProcessingForm, QStringLiteral("txtRecordsRead"), QStringLiteral("0"), this);
    lblEventsFile_ = MakeCaption(kProcessingForm, QStringLiteral("Label11"),
                                 QStringLiteral("Events Output Filename:"), this);
    txtEventsFile_ = MakeValueBox(kProcessingForm, QStringLiteral("txtEventsFile"), {}, this);
    lblEventsWritten_ = MakeCaption(kProcessingForm, QStringLiteral("Label12"),
                                    QStringLiteral("Events Written"), this);
    txtEventsWritten_ = MakeValueBox(kProcessingForm, QStringLiteral("txtEventsWritten"),
                                     QStringLiteral("0"), this);
    lblLifetimesFile_ = MakeCaption(kProcessingForm, QStringLiteral("Label13"),
                                    QStringLiteral("Lifetimes Output Filename:"), this);
    txtLifetimesFile_ = MakeValueBox(kProcessingForm, QStringLiteral("txtLifetimesFile"), {}, this);
    lblLifetimesWritten_ = MakeCaption(kProcessingForm, QStringLiteral("Label14"),
                                       QStringLiteral("Lifetimes Written"), this);
    txtLifetimesWritten_ = MakeValueBox(kProcessingForm, QStringLiteral("txtLifetimesWritten"),
                                        QStringLiteral("-"), this);
    for (QLineEdit* count : {txtRecordsRead_, txtEventsWritten_, txtLifetimesWritten_})
        count->setMaximumWidth(110);
    for (QLineEdit* path : {txtEventsFile_, txtLifetimesFile_})
        path->setMinimumWidth(300);
    grid->addWidget(lblRecordsRead_, 0, 0);
    grid->addWidget(txtRecordsRead_, 0, 1);
    grid->addWidget(lblEventsFile_, 1, 0);
    grid->addWidget(txtEventsFile_, 1, 1);
    grid->addWidget(lblEventsWritten_, 1, 2);
    grid->addWidget(txtEventsWritten_, 1, 3);
    grid->addWidget(lblLifetimesFile_, 2, 0);
    grid->addWidget(txtLifetimesFile_, 2, 1);
    grid->addWidget(lblLifetimesWritten_, 2, 2);
    grid->addWidget(txtLifetimesWritten_, 2, 3);
    // Only the path column stretches, so long output paths take the spare width and the counts
    // stay narrow.
    grid->setColumnStretch(1, 1);
    return grid;
}

QLayout* ProcessingWindow::buildFooterRows() {
    auto* rows = new QVBoxLayout;
    lblMessage_ = MakeCaption(kProcessingForm, QStringLiteral("lblMessage"), {}, this);
    lblMessage_->setWordWrap(true);
    // Room for three lines is kept, so that a message never pushes the form about.
    lblMessage_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblMessage_->setFixedHeight(3 * lblMessage_->fontMetrics().lineSpacing());
    lblMessage_->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    rows->addWidget(lblMessage_);
    rows->addWidget(MakeSeparator(QStringLiteral("Line3"), this));
    rows->addWidget(MakeCaption(
        kProcessingForm, QStringLiteral("Label6"),
        QStringLiteral(
            "This program is designed to analyze data produced by the series 7300 ORVA DAQ"),
        this));
    return rows;
}

void ProcessingWindow::hideRunControls() {
    // Every control that only matters during or after a run; each keeps its place while hidden, so
    // the form's layout does not change when they appear.
    const std::initializer_list<QWidget*> runControls{
        lblLifetime1_,       lblLifetime2_,        lblLifetime3_,        txtMinimumLifetime_,
        txtMaximumLifetime_, lblRecordsRead_,      lblEventsFile_,       lblEventsWritten_,
        lblLifetimesFile_,   lblLifetimesWritten_, txtEventsFile_,       txtLifetimesFile_,
        txtRecordsRead_,     txtEventsWritten_,    txtLifetimesWritten_, progressBar_};
    for (QWidget* widget : runControls) {
        KeepPlaceWhenHidden(widget);
        widget->hide();
    }
}

bool ProcessingWindow::load(const std::string& path) {
    // On failure the reader's error is kept in loadError_, and inputPath_ and the shown name stay
    // as they were.
    if (!input_.open(path)) {
        loadError_ = QString::fromStdString(input_.error());
        return false;
    }
    loadError_.clear();
    inputPath_ = path;
    txtInputFile_->setText(QString::fromStdString(path));
    // A newly loaded log starts with the run controls hidden again, so figures from a previous log
    // are not left on show.
    hideRunControls();
    return true;
}

void ProcessingWindow::lifetimeToggled(bool checked) {
    // Only the limit controls follow the box; the lifetimes counters appear at the next run.
    showLimitControls(checked);
}

void ProcessingWindow::showLimitControls(bool shown) {
    for (QWidget* widget : std::initializer_list<QWidget*>{
             lblLifetime1_, lblLifetime2_, lblLifetime3_, txtMinimumLifetime_, txtMaximumLifetime_})
        widget->setVisible(shown);
}

void ProcessingWindow::processClicked() {
    // A second click while a run is going is ignored rather than starting another run.
    if (isRunning())
        return;
    lblMessage_->clear();
    // A fresh set of options each time, so no path chosen for an earlier run carries over.
    BatchOptions options;
    options.writeEvents = chkEvent_->isChecked();
    options.writeLifetimes = chkLifetime_->isChecked();
    options.writeCsv = chkEventsCsv_->isChecked();
    // The options are checked first, so a typing error costs no trip through the choosers.
    if (!readOptions(options))
        return;
    switch (chooseOutputs(options)) {
        case Choice::Exit:
            // Exit in a chooser ends the whole program, just as the Exit button does.
            endProgram();
            return;
        case Choice::Abandoned:
            return;
        case Choice::Chosen:
            break;
    }
    // The choosers may have been in front; the form is brought back before the run starts.
    raise();
    activateWindow();
    if (startRun(options))
        hintWhenNothingTicked();
}

// A run with no box ticked only counts the lines, which looks like nothing
// happened; it still runs, as it always has, and says how to get more.
void ProcessingWindow::hintWhenNothingTicked() {
    // Any one of the four boxes, Statistical Analysis included, means the run does more than
    // count, so no hint is needed.
    if (chkStatistics_->isChecked() || chkEvent_->isChecked() || chkLifetime_->isChecked() ||
        chkEventsCsv_->isChecked())
        return;
    lblMessage_->setText(
        QStringLiteral("Nothing was ticked, so this run only counts the lines: tick Statistical "
                       "Analysis, Event-Trigger Data or Lifetime Data, then Process again."));
}

// The boxes are read as velk-batch reads its options. The limits are read even
// without a lifetimes file, since they bound the plots and the fit as well.
bool ProcessingWindow::readOptions(BatchOptions& options) {
    // The three correction boxes are copied without checks; only typed text can be refused.
    options.corrections.AcceptUnlockedGps = chkAcceptUnlockedGps_->isChecked();
    options.corrections.FixTime = chkFixTime_->isChecked();
    options.corrections.OldBoard = chkOldBoard_->isChecked();
    const OptionWords& words = WindowOptionWords();
    // Boxes are read in a fixed order: minimum, maximum, gate, clock. Each is read only while
    // nothing was refused before it, so the first refusal is the one shown. For example, "abc" as
    // the minimum is refused and the maximum is not read at all.
    std::optional<OptionRefusal> refusal =
        ReadLifetimeLimit(BatchOption::MinLifetime, txtMinimumLifetime_->text().toStdString(),
                          words, options.minLifetime);
    if (!refusal)
        refusal =
            ReadLifetimeLimit(BatchOption::MaxLifetime, txtMaximumLifetime_->text().toStdString(),
                              words, options.maxLifetime);
    if (!refusal)
        refusal = ReadDefaultGate(txtDefaultGate_->text().toStdString(), words,
                                  options.corrections.DefaultGateNs);
    if (!refusal)
        refusal =
            ReadClockHz(txtClockHz_->text().toStdString(), words, options.corrections.ClockHz);
    if (!refusal)
        refusal = CheckBatchOptions(options, words);
    if (refusal)
        showOptionRefusal(*refusal);
    // True only when every step passed; the caller then goes on to the choosers.
    return !refusal;
}

// A typing error is told once, beside the form, with the box shown and ready to
// correct.
void ProcessingWindow::showOptionRefusal(const OptionRefusal& refusal) {
    lblMessage_->setText(QString::fromStdString(refusal.sentence()) +
                         QStringLiteral(" The run was not started."));
    // Picks the box to fix from the option named; any option other than the gate, the clock or the
    // maximum falls to the minimum box.
    QLineEdit* box = refusal.option == BatchOption::DefaultGate   ? txtDefaultGate_
                     : refusal.option == BatchOption::ClockHz     ? txtClockHz_
                     : refusal.option == BatchOption::MaxLifetime ? txtMaximumLifetime_
                                                                  : txtMinimumLifetime_;
    // The limit boxes may be hidden while Lifetime Data is unticked, so they are shown before they
    // take the focus.
    if (box != txtDefaultGate_ && box != txtClockHz_)
        showLimitControls(true);
    box->setFocus();
    // Selecting the whole text lets the user type over the wrong value straight away.
    box->selectAll();
}

ProcessingWindow::Choice ProcessingWindow::chooseOutputs(BatchOptions& options) {
    // Choosers run in the order events, lifetimes, CSV; any result other than Chosen stops the
    // remaining ones and goes back to the caller.
    if (options.writeEvents) {
        const auto refusal = [this](const std::string& path) {
            // The events file is refused only where it clashes with the input; no other output has
            // been chosen yet.
            return QString::fromStdString(OutputPathConflict(inputPath_, path, {}));
        };
        const Choice choice = chooseOutput(QStringLiteral("Choose Event Output File"),
                                           QStringLiteral("Create New Event File"),
                                           kEventsChooserLeft, refusal, options.eventsPath);
        if (choice != Choice::Chosen)
            return choice;
    }
    if (options.writeLifetimes) {
        // Copied so the refusal lambda holds its own events path instead of pointing into options;
        // it stays empty when no events file was chosen.
        const std::string events = options.eventsPath;
        const auto refusal = [this, events](const std::string& path) {
            return QString::fromStdString(OutputPathConflict(inputPath_, events, path));
        };
        const Choice choice = chooseOutput(QStringLiteral("Choose Lifetime Output File"),
                                           QStringLiteral("Create New Lifetime File"),
                                           kLifetimesChooserLeft, refusal, options.lifetimesPath);
        if (choice != Choice::Chosen)
            return choice;
    }
    if (options.writeCsv)
        return chooseCsvOutput(options);
    return Choice::Chosen;
}

// The CSV is refused where it is the input or an output chosen before it.
ProcessingWindow::Choice ProcessingWindow::chooseCsvOutput(BatchOptions& options) {
    // Outputs not written pass as empty paths, so a path left in options from an earlier run
    // cannot refuse the CSV.
    const std::string events = options.writeEvents ? options.eventsPath : std::string();
    const std::string lifetimes = options.writeLifetimes ? options.lifetimesPath : std::string();
    const auto refusal = [this, events, lifetimes](const std::string& path) {
        return QString::fromStdString(OutputPathConflict(inputPath_, events, lifetimes, path));
    };
    return chooseOutput(QStringLiteral("Choose Events CSV File"),
                        QStringLiteral("Create New Events CSV File"), kEventsChooserLeft, refusal,
                        options.csvPath);
}

ProcessingWindow::Choice ProcessingWindow::chooseOutput(
    const QString& prompt, const QString& createCaption, int leftTwips,
    const FileSelectionWindow::OutputRefusal& refusal, std::string& path) {
    // The chooser takes the refusal function, so a clashing path is turned down inside the chooser
    // rather than here.
    switch (selectFile_.ChooseOutputFile(prompt, createCaption, leftTwips, refusal)) {
        case FileSelectionWindow::ChooseResult::Exit:
            return Choice::Exit;
        case FileSelectionWindow::ChooseResult::Closed:
            // Closing the chooser is the user's way to cancel: nothing to tell.
            return Choice::Abandoned;
        case FileSelectionWindow::ChooseResult::Chosen:
            break;
    }
    // The path is written only for Chosen; on Exit or Closed the caller's string is left as it
    // was.
    path = selectFile_.selectedPath();
    return Choice::Chosen;
}

bool ProcessingWindow::startRun(const BatchOptions& options) {
    // After closeForGood no new run may begin, even if the form is still on screen.
    if (isRunning() || ended_)
        return false;
    // A pass of its own, over its own reader, so that nothing of an earlier run
    // (shown in its windows) is touched.
    auto session = std::make_unique<BatchSession>();
    // The new session stays local until it has opened the input and begun; on failure session_ and
    // lastResult_ of the previous run are untouched.
    if (!session->openInput(inputPath_) || !session->begin(options)) {
        showProblem(QString::fromStdString(session->message()));
        return false;
    }
    // From here on, session_ is the run in progress, which showCounters and each slice read.
    session_ = std::move(session);
    // Read at the start, so the statistics shown at the end follow the box as it was when the run
    // began.
    showStatistics_ = chkStatistics_->isChecked();
    delete statistics_;  // its figures, and its plots, are of the run before
    // Only the outputs of this run are shown; outputs not chosen keep their controls hidden.
    showOutputControls(options);
    lblRecordsRead_->show();
    txtRecordsRead_->show();
    progressBar_->setValue(0);
    progressBar_->show();
    // Disabled before the first slice, so the options cannot be changed under a running session.
    setRunControlsEnabled(false);
    // Shows zero counts at once, before the first slice has run.
    showCounters();
    // Started last, once session_ is set, since every timeout reads it.
    sliceTimer_->start();
    return true;
}

StatisticsWindow* ProcessingWindow::statisticsWindow() const {
    return statistics_.data();
}

bool ProcessingWindow::inputOpen() const {
    // ownInput can be null, so it is checked before its reader is asked.
    const bool sessionHoldsInput = session_ && session_->ownInput() != nullptr;
    // True when the reader opened by load is open, or the running session's own reader is.
    return input_.isOpen() || (sessionHoldsInput && session_->ownInput()->isOpen());
}

bool ProcessingWindow::isRunning() const {
    // The timer runs exactly while a run is in progress: startRun starts it, and finishRun and
    // closeFiles stop it.
    return sliceTimer_->isActive();
}

void ProcessingWindow::showOutputControls(const BatchOptions& options) {
    if (options.writeEvents) {
        for (QWidget* widget : std::initializer_list<QWidget*>{lblEventsFile_, lblEventsWritten_,
                                                               txtEventsWritten_, txtEventsFile_})
            widget->show();
        // Shows the chosen path beside the events count.
        txtEventsFile_->setText(QString::fromStdString(options.eventsPath));
    }
    if (options.writeLifetimes) {
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 lblLifetimesFile_, lblLifetimesWritten_, txtLifetimesWritten_, txtLifetimesFile_})
            widget->show();
        txtLifetimesFile_->setText(QString::fromStdString(options.lifetimesPath));
    }
}

void ProcessingWindow::runNextSlice() {
    // Runs for at most sliceTime_ before handing back to the event loop, where the timer calls
    // this again.
    const BatchStatus status = session_->runSlice(sliceTime_);
    showCounters();
    if (status == BatchStatus::Running)
        emit progressShown();
    else
        finishRun(status == BatchStatus::Finished);
}

void ProcessingWindow::showCounters() {
    // Counters are written from one snapshot of the session's progress.
    const BatchProgress progress = session_->progress();
    txtRecordsRead_->setText(NumberText(progress.recordsRead));
    txtEventsWritten_->setText(NumberText(progress.eventsWritten));
    txtLifetimesWritten_->setText(NumberText(progress.lifetimesWritten));
    // An empty file has no fraction to show; a file that grew during the run
    // leaves the bar where it was.
    if (progress.length > 0 && progress.bytesRead <= progress.length)
        progressBar_->setValue(static_cast<int>(progress.bytesRead * 100 / progress.length));
}

void ProcessingWindow::finishRun(bool ok) {
    // Stopped first, so no further slice runs on a session that has ended.
    sliceTimer_->stop();
    progressBar_->hide();
    setRunControlsEnabled(true);
    // Kept even on failure; the session itself stays in session_ until closeFiles resets it.
    lastResult_ = session_->result();
    if (!ok) {
        showProblem(QString::fromStdString(session_->message()));
        emit runFinished(false);
        return;
    }
    // Statistics are shown only after a run that succeeded and was started with the box ticked.
    if (showStatistics_)
        showStatistics();
    emit runFinished(true);
}

void ProcessingWindow::setRunControlsEnabled(bool enabled) {
    // Exit and Open Another Log are not in the list; they stay usable during a run, so a run can
    // be cut short.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             cmdProcess_, cmdReview_, chkStatistics_, chkEvent_, chkEventsCsv_, chkLifetime_,
             txtMinimumLifetime_, txtMaximumLifetime_, txtDefaultGate_, chkAcceptUnlockedGps_,
             chkFixTime_, txtClockHz_, chkOldBoard_})
        widget->setEnabled(enabled);
    if (enabled)
        keepFocusOffExit();
}

// Disabling the focused control for a run hands the focus on to Exit, where the
// next Space or Enter would end the program.
void ProcessingWindow::keepFocusOffExit() {
    // Moves the focus to Process when no control has it or Exit does.
    if (focusWidget() == nullptr || focusWidget() == cmdExit_)
        cmdProcess_->setFocus(Qt::OtherFocusReason);
}

// What the eye sees of the group: its controls' texts, not the width of the row.
QRect ProcessingWindow::correctionsRect() const {
    QRect group;
    // Screen coordinates, worked out again on each call, so the rectangle follows the form if it
    // has moved.
    for (int i = 0; i < correctionRows_->count(); ++i)
        group |= ContentRect(correctionRows_->itemAt(i));
    return group;
}

void ProcessingWindow::showStatistics() {
    // A window still open keeps the figures it was filled with; it is only
    // brought to the front.
    if (statistics_.isNull()) {
        // A new window is filled from the last result; setting a run going again deletes it in
        // startRun.
        statistics_ = new StatisticsWindow(lastResult_);
        statistics_->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the statistics window brings this form back to the front.
        connect(statistics_, &StatisticsWindow::closeClicked, this, &ProcessingWindow::showAgain);
        // Queued: the run deletes the window whose button asked for it.
        connect(statistics_, &StatisticsWindow::correctionRequested, this,
                &ProcessingWindow::applyCorrectionAndProcessAgain, Qt::QueuedConnection);
        // The statistics window gets a function rather than a rectangle, so it always asks where
        // the correction group is now.
        statistics_->setQualityKeepsInView([this] { return QList<QRect>{correctionsRect()}; });
        // Placed so it does not cover the Process button.
        PlaceClearOf(statistics_, cmdProcess_);
    }
    statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
}

bool ProcessingWindow::applyCorrectionAndProcessAgain(Remedy correction) {
    // Refused while a run is going, after the window has ended, or when no run has finished yet to
    // take the outputs from.
    if (isRunning() || ended_ || !lastResult_)
        return false;
    // The form itself is changed, so the correction shows in its box and is kept for later runs.
    tickCorrection(correction);
    lblMessage_->clear();
    BatchOptions options;
    // The outputs and their paths come from the last run, so no chooser is opened; the output
    // boxes on the form are not read.
    options.writeEvents = lastResult_->options.writeEvents;
    options.eventsPath = lastResult_->options.eventsPath;
    options.writeLifetimes = lastResult_->options.writeLifetimes;
    options.lifetimesPath = lastResult_->options.lifetimesPath;
    options.writeCsv = lastResult_->options.writeCsv;
    options.csvPath = lastResult_->options.csvPath;
    // Typed boxes are checked again, then the user is asked before existing outputs are
    // overwritten; either refusal leaves the run unstarted.
    if (!readOptions(options) || !agreedToReplaceOutputs(options))
        return false;
    raise();
    activateWindow();
    return startRun(options);
}

void ProcessingWindow::tickCorrection(Remedy correction) {
    switch (correction) {
        case Remedy::DefaultGate:
            // The suggested gate is filled in only when the box is empty, so a gate the user typed
            // is kept.
            if (txtDefaultGate_->text().trimmed().isEmpty())
                txtDefaultGate_->setText(QString::number(kSuggestedGateNs));
            break;
        case Remedy::AcceptUnlockedGps:
            chkAcceptUnlockedGps_->setChecked(true);
            break;
        case Remedy::FixTime:
            chkFixTime_->setChecked(true);
            break;
        case Remedy::OldBoard:
            chkOldBoard_->setChecked(true);
            break;
        // No correction: the form is left as it is, and the run goes ahead with the boxes as they
        // stand.
        case Remedy::None:
            break;
    }
}

// The outputs of the last run are someone's files too: they are replaced only
// once the user has seen which ones and agreed.
bool ProcessingWindow::agreedToReplaceOutputs(const BatchOptions& options) {
    QStringList existing;
    // Each output the run will write is listed when its file exists already; an output not written
    // is skipped whatever its path.
    for (const auto& [written, path] : {std::pair{options.writeEvents, options.eventsPath},
                                        std::pair{options.writeLifetimes, options.lifetimesPath},
                                        std::pair{options.writeCsv, options.csvPath}}) {
        const QString file = QString::fromStdString(path);
        if (written && QFileInfo::exists(file))
            existing << ExistingFileText(file);
    }
    // Nothing would be overwritten, so there is nothing to ask.
    if (existing.isEmpty())
        return true;
    const QString question =
        QStringLiteral("Process the log again with the correction, replacing:\n%1?")
            .arg(existing.join(QLatin1Char('\n')));
    // No is the default, so pressing Enter does not overwrite the files.
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void ProcessingWindow::reviewClicked() {
    if (isRunning())
        return;
    // The review reads the log through a pass of its own; the last run's outputs
    // are only kept from being printed over. A log gone since the load is told
    // here, and the window stays.
    auto session = std::make_unique<ReviewSession>();
    // Opened before the old review is deleted, so a failure leaves any open review in place.
    if (!session->open(inputPath_)) {
        showProblem(QString::fromStdString(session->input().error()));
        return;
    }
    delete review_;
    RunFiles runOutputs;
    if (lastResult_)
        runOutputs = {
            {}, lastResult_->eventsPath(), lastResult_->lifetimesPath(), lastResult_->csvPath()};
    review_ = new ReviewWindow(std::move(session), runOutputs);
    review_->setAttribute(Qt::WA_DeleteOnClose);
    // The review's closed signal brings this form back.
    connect(review_, &ReviewWindow::closed, this, &ProcessingWindow::showAgain);
    PlaceWindow(review_, this);
    review_->show();
    // The form is hidden while the review is open, keeping its position for when it comes back.
    HideKeepingPlace(this);
}

void ProcessingWindow::showAgain() {
    // A child window closing after the window has ended must not bring back a form whose files are
    // closed.
    if (ended_)
        return;
    show();
    raise();
    activateWindow();
    // Any control may have had the focus when the form was hidden, so it is moved off Exit again.
    keepFocusOffExit();
}

void ProcessingWindow::endProgram() {
    // closeForGood answers true only the first time, so exitRequested is sent at most once.
    if (closeForGood())
        emit exitRequested();
}

// Leaves this log; the program goes on with the next one.
void ProcessingWindow::openAnotherLog() {
    // After Exit, a later close finds the window ended and sends no anotherLogRequested.
    if (closeForGood())
        emit anotherLogRequested();
}

// Closes every file, once; false when they were closed before.
bool ProcessingWindow::closeForGood() {
    if (ended_)
        return false;
    ended_ = true;
    // Read before closeFiles, which stops the timer that isRunning looks at.
    const bool interrupted = isRunning();
    closeFiles();
    // Files cut short must not pass for whole ones.
    if (interrupted)
        QMessageBox::information(this, windowTitle(), QString::fromStdString(lastResult_->message));
    return true;
}

void ProcessingWindow::closeEvent(QCloseEvent* event) {
    // Closing the window counts as leaving this log; when the window has already ended, nothing
    // more is sent.
    openAnotherLog();
    // The close is always accepted, even when a run was cut short.
    event->accept();
}

// A run cut short leaves its result too: what it read, and why it is incomplete.
void ProcessingWindow::closeFiles() {
    // Called from both closeForGood and the destructor; on a second call session_ is already gone
    // and only the reader is closed again.
    sliceTimer_->stop();
    if (session_) {
        // Read before interrupt, which may end the session's running state.
        const bool wasRunning = session_->running();
        session_->interrupt();
        // A session that had already finished keeps the result finishRun stored; only an
        // interrupted one replaces it.
        if (wasRunning)
            lastResult_ = session_->result();
        session_.reset();
    }
    input_.close();
}

void ProcessingWindow::showProblem(const QString& text) {
    // The problem stays in the form's message after the warning box is dismissed.
    lblMessage_->setText(text);
    QMessageBox::warning(this, windowTitle(), text);
}

}  // namespace velk
