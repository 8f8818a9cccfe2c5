/*
 * Lets the user step through the input log in a data review window, showing the fields of the
 * current record in read-only boxes grouped as setup, line, event and channel data. Each box is
 * registered in boxWidgets_ under its name plus an optional index, and showBoxes copies the
 * session's box texts into the boxes by that key. A command runs in slices: startCommand starts it
 * in the session and runs the first slice at once. While a command is unfinished, a zero-interval
 * timer keeps calling runNextSlice with the command buttons disabled; when it is done, the boxes
 * are refreshed and a read failure is reported once. A help box lies over the right part of the
 * lower groups and is placed again whenever it is shown and whenever the window is resized.
 */
#include "ReviewWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/RecordReader.h"
#include "gui/common/Controls.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"

namespace velk {

namespace {

// Point size of the fixed-pitch font used for the ruler, the record boxes, the date and time boxes
// and their format hints.
constexpr qreal kFixedPitchPoints = 8.25;
constexpr int kBoxPadding = 12;  // frame and margins of a line edit, in pixels

// Shown above the record boxes in the same fixed-pitch font; its width becomes the width of every
// record box, so the fields of a record line up under their headings.
const char* const kRuler =
    "######## > FPGAClk  R1 F1 R2 F2 R3 F3 R4 F4 1PPSOff  UTCTime    Date   S Sa T GPSDly";
const char* const kMarkerLegend =
    "> New Event       - Cont Event       ? Bad Timing      : Header     ";
// Entries that set widths: the legend is made as wide as its widest entry, and the left column of
// the lower groups is made at least as wide as that entry and that title.
const char* const kWidestLegendEntry = "- Cont Event";
const char* const kWidestLowerTitle = "Channel Trigger Data";
// Clock boxes are this many digits wide, and leftColumnWidth also uses this count.
constexpr int kClockChars = 12;
constexpr int kHelpGap = 2;  // less than the grid spacing, so the flag boxes stay under it

// Width of `text` in the widget's font plus kBoxPadding; for example, text 60 pixels wide gives
// 72.
int TextWidth(const QWidget* widget, const QString& text) {
    return widget->fontMetrics().horizontalAdvance(text) + kBoxPadding;
}

// Group titles use 1.4 times the given point size, in bold; a 9-point font gives 12.6 points.
QFont TitleFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    return font;
}

}  // namespace

ReviewWindow::ReviewWindow(std::unique_ptr<ReviewSession> session, const RunFiles& runOutputs,
                           QWidget* parent)
    : QWidget(parent), session_(std::move(session)), runFiles_(runOutputs) {
    // The input path is taken from the session, so Print reports the file that is actually being
    // reviewed.
    runFiles_.input = session_->state().InputPath;
    setWindowTitle(QStringLiteral("Data Review"));
    // Computed before the groups are built, because the line, event and channel groups all size
    // themselves from leftColumnWidth_.
    leftColumnWidth_ = leftColumnWidth();
    auto* layout = new QVBoxLayout(this);
    // Close rows, so that the window fits a small screen with wide fonts too.
    layout->setSpacing(3);
    layout->addLayout(buildCommandRow());
    // The path box has width 0, so it stretches; its key is just "txtFilPath", since it has no
    // index.
    layout->addWidget(valueBox(QStringLiteral("txtFilPath"), 0));
    for (QLayout* group :
         {buildSetupGroup(), buildLineGroup(), buildEventGroup(), buildChannelGroup()}) {
        layout->addWidget(MakeSeparator());
        layout->addLayout(group);
    }
    layout->addStretch(1);
    // The help display is not added to the layout; placeHelpBox sets its geometry whenever it is
    // shown.
    buildHelpBox();

    sliceTimer_ = new QTimer(this);
    // An interval of 0 fires on every pass of the event loop once pending events are handled, so
    // painting and input are handled between slices.
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &ReviewWindow::runNextSlice);

    // The load: a fresh pass over the input, with nothing shown but its path.
    if (!session_->load())
        showReadProblem(QStringLiteral("The input file could not be read again from its start."));
    showBoxes();
}

QLayout* ReviewWindow::buildCommandRow() {
    auto* row = new QHBoxLayout;
    cmdNextRecord_ = commandButton("cmdNextRecord", "Next &Record");
    // Default, so Enter goes to it; keyPressEvent also falls back to this button.
    cmdNextRecord_->setDefault(true);
    auto* nextData = commandButton("cmdNextData", "Next &Data Line");
    auto* nextEvent = commandButton("cmdNextEvent", "Next &Event");
    auto* nextHeader = commandButton("cmdNextHeader", "Next &Header Line");
    auto* print = commandButton("CmdPrint", "Print");
    auto* close = commandButton("cmdExit", "&Close");
    connect(cmdNextRecord_, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextRecord); });
    connect(nextData, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextDataLine); });
    connect(nextEvent, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextEvent); });
    connect(nextHeader, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextHeaderLine); });
    connect(print, &QPushButton::clicked, this, [this] { PrintWindow(this, runFiles_); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // commandButtons_ holds the buttons in the order commandButton created them, Print and Close
    // included, so setCommandsEnabled disables those two as well while a command runs.
    for (QPushButton* button : commandButtons_)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

QLayout* ReviewWindow::buildSetupGroup() {
    auto* group = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(groupTitle("Setup Data"));
    titleRow->addStretch(1);
    // The Help button is not made with commandButton, so it stays usable while a command runs.
    cmdHelp_ = MakeButton(kReviewForm, QStringLiteral("cmdHelp"), HelpButtonCaption(false));
    connect(cmdHelp_, &QPushButton::clicked, this, &ReviewWindow::toggleHelp);
    titleRow->addWidget(cmdHelp_);
    group->addLayout(titleRow);

    auto* grid = new QGridLayout;
    addLabelledBox(grid, 0, 0, QStringLiteral("DAQ Serial Number"),
                   valueBox(QStringLiteral("txtSerialNumber"), 10));
    // The caption sits in row 0 and spans four columns; the boxes go in row 1, columns 1 up to
    // kChannels, keyed txtChEnable1, txtChEnable2 and so on.
    grid->addWidget(caption(QStringLiteral("Channels Enabled")), 0, 1, 1, 4);
    for (int n = 1; n <= kChannels; ++n)
        grid->addWidget(valueBox(QStringLiteral("txtChEnable"), 2, n), 1, n);
    addLabelledBox(grid, 0, 5, QStringLiteral("Coinc"),
                   valueBox(QStringLiteral("txtCoincidenceLevel"), 4));
    addLabelledBox(grid, 0, 6, QStringLiteral("Veto"),
                   valueBox(QStringLiteral("txtVetoEnabled"), 5));
    addLabelledBox(grid, 0, 7, QStringLiteral("PreTrig (ns)"),
                   valueBox(QStringLiteral("txtPreTrigWindow"), 6));
    addLabelledBox(grid, 0, 8, QStringLiteral("Gate"),
                   valueBox(QStringLiteral("txtGateWindow"), 6));
    addLabelledBox(grid, 0, 9, QStringLiteral("Post"),
                   valueBox(QStringLiteral("txtPostTrigWindow"), 6));
    // A stretching empty column on the right keeps the fixed-width boxes packed to the left.
    grid->setColumnStretch(10, 1);
    group->addLayout(grid);

    auto* beginRow = new QGridLayout;
    beginRow->addWidget(caption(QStringLiteral("Beginning Date/Time UTC")), 0, 0);
    beginRow->addWidget(fixedPitchBox("txtBeginDate", 8), 0, 1);
    beginRow->addWidget(fixedPitchBox("txtBeginTime", 12), 0, 2);
    beginRow->addWidget(fixedPitchLabel("  DDMMYY"), 1, 1);
    beginRow->addWidget(fixedPitchLabel("  HHMMSS.ddd"), 1, 2);
    beginRow->setColumnStretch(3, 1);
    group->addLayout(beginRow);
    return group;
}

QLayout* ReviewWindow::buildLineGroup() {
    auto* group = new QVBoxLayout;
    group->addWidget(groupTitle("Line Data"));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    // Its name is set after creation so that the tooltip lookup below finds the ruler's tip.
    QLabel* ruler = fixedPitchLabel(kRuler);
    ruler->setObjectName(QStringLiteral("lblRuler"));
    ruler->setFrameShape(QFrame::Box);
    ruler->setToolTip(ToolTip(kReviewForm, ruler->objectName()));
    grid->addWidget(ruler, 0, 2);
    // The ruler's preferred width, taken in the fixed-pitch font, is reused as the record box
    // width.
    const int recordWidth = ruler->sizeHint().width();
    const struct {
        const char* label;
        const char* name;
    } counters[] = {{"Line #", "txtLineNumber"},
                    {"Hdr lns", "txtHeaderNumber"},
                    {"Data lns", "txtDataNumber"},
                    {"Events", "txtEventNumber"}};
    // Row i holds the counter named in counters[i - 1] at its left and, in column 2, the record
    // box keyed "Record" plus i.
    for (int i = 1; i <= kChannels; ++i) {
        const auto& counter = counters[i - 1];
        QLineEdit* box = valueBox(QString::fromLatin1(counter.name), 9);
        grid->addWidget(caption(QString::fromLatin1(counter.label), box), i, 0);
        grid->addWidget(box, i, 1);
        QLineEdit* record = valueBox(QStringLiteral("Record"), 0, i);
        record->setFont(FixedPitchFont(kFixedPitchPoints));
        record->setFixedWidth(recordWidth);
        grid->addWidget(record, i, 2);
    }
    // The line-number box is kept for progress updates; at() throws if that key was never
    // registered.
    txtLineNumber_ = boxWidgets_.at("txtLineNumber");
    grid->setColumnStretch(3, 1);
    group->addLayout(grid);

    auto* row = new QHBoxLayout;
    QLabel* legend = caption(QString::fromLatin1(kMarkerLegend));
    legend->setObjectName(QStringLiteral("lblMarkers"));
    legend->setFrameShape(QFrame::Box);
    legend->setWordWrap(true);
    // A fixed size keeps the wrapped text's height out of the window's layout sums.
    const int legendWidth = TextWidth(legend, QString::fromLatin1(kWidestLegendEntry));
    legend->setFixedSize(legendWidth, legend->heightForWidth(legendWidth));
    row->addWidget(legend, 0, Qt::AlignTop);
    // The spacing fills out the left column, so the flag boxes start at the same x as the second
    // column of the lower groups, which reserve leftColumnWidth_ for column 0.
    row->addSpacing(leftColumnWidth_ - legendWidth);
    auto* flags = new QGridLayout;
    addLabelledBox(flags, 0, 0, QStringLiteral("New Event"),
                   valueBox(QStringLiteral("txtEventNew"), 5));
    // The caption at (0, 0) is the New Event label, and placeHelpBox uses its top as the top of
    // the help box.
    newEventCaption_ = qobject_cast<QLabel*>(flags->itemAtPosition(0, 0)->widget());
    addLabelledBox(flags, 0, 1, QStringLiteral("Good Data"),
                   valueBox(QStringLiteral("txtGoodData"), 5));
    addLabelledBox(flags, 0, 2, QStringLiteral("Data Record"),
                   valueBox(QStringLiteral("txtDataRecord"), 5));
    flags->setRowStretch(2, 1);  // captions and boxes stay at the top, beside the legend
    row->addLayout(flags);
    row->addStretch(1);
    group->addLayout(row);
    return group;
}

QLayout* ReviewWindow::buildEventGroup() {
    auto* group = new QVBoxLayout;
    group->addWidget(groupTitle("Event Data"));
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, leftColumnWidth_);
    addLabelledBox(grid, 0, 0, QStringLiteral("Event Clock"),
                   valueBox(QStringLiteral("txtEventClock"), kClockChars));
    addLabelledBox(grid, 0, 1, QStringLiteral("UTC Date"), fixedPitchBox("txtUTCDate", 8));
    addLabelledBox(grid, 0, 2, QStringLiteral("UTC Time"), fixedPitchBox("txtUTCTime", 12));
    // Row 2, because addLabelledBox put the captions in row 0 and the boxes in row 1, so the hints
    // sit under the date and time boxes.
    grid->addWidget(fixedPitchLabel("  DDMMYY"), 2, 1);
    grid->addWidget(fixedPitchLabel("  HHMMSS.ddd"), 2, 2);
    addLabelledBox(grid, 0, 3, QStringLiteral("Elapsed seconds"),
                   valueBox(QStringLiteral("txtElapsedSeconds"), 10));
    addLabelledBox(grid, 0, 4, QStringLiteral("1PPS Offset"),
                   valueBox(QStringLiteral("txtPPSOffset"), 12));
    addLabelledBox(grid, 0, 5, QStringLiteral("GPS Status"),
                   valueBox(QStringLiteral("txtGPSStatus"), 3));
    addLabelledBox(grid, 0, 6, QStringLiteral("GPS Sats"),
                   valueBox(QStringLiteral("txtGPSSats"), 3));
    addLabelledBox(grid, 0, 7, QStringLiteral("GPS Time Status"),
                   valueBox(QStringLiteral("txtGPSTimingStatus"), 3));
    addLabelledBox(grid, 0, 8, QStringLiteral("GPS Delay"),
                   valueBox(QStringLiteral("txtGPSDelay"), 6));
    grid->setColumnStretch(9, 1);
    group->addLayout(grid);
    return group;
}

QLayout* ReviewWindow::buildChannelGroup() {
    auto* group = new QVBoxLayout;
    group->addWidget(groupTitle("Channel Trigger Data"));
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, leftColumnWidth_);
    addLabelledBox(grid, 0, 0, QStringLiteral("FPGA Clock"),
                   valueBox(QStringLiteral("txtFPGAClock"), kClockChars));
    // Channel headings go in column n + 1, because column 0 holds the FPGA clock and column 1
    // holds the row captions.
    const char* const heads[] = {"Ch 1 ", "Ch 2", "Ch 3", "Ch 4 "};
    const struct {
        const char* label;
        const char* name;
    } rows[] = {
        {"Trigger-RE", "txtChTrig"}, {"TMC Time to RE", "txtChTime"}, {"TMC TOT", "txtChTOT"}};
    for (int n = 1; n <= kChannels; ++n)
        grid->addWidget(caption(QString::fromLatin1(heads[n - 1])), 0, n + 1, Qt::AlignHCenter);
    for (int row = 1; row <= 3; ++row) {
        const auto& entry = rows[row - 1];
        grid->addWidget(caption(QString::fromLatin1(entry.label)), row, 1);
        for (int n = 1; n <= kChannels; ++n)
            grid->addWidget(valueBox(QString::fromLatin1(entry.name), 6, n), row, n + 1);
    }
    grid->setColumnStretch(6, 1);
    group->addLayout(grid);
    return group;
}

QPushButton* ReviewWindow::commandButton(const char* name, const char* text) {
    auto* button = MakeButton(kReviewForm, QString::fromLatin1(name), QString::fromLatin1(text));
    commandButtons_.append(button);
    return button;
}

// A read-only single-line value box, registered under its box key so that the
// show operations' texts find it. A width of 0 lets it stretch.
QLineEdit* ReviewWindow::valueBox(const QString& name, int widthChars, int index) {
    // Each box shows kUnfilledBox until showBoxes writes the session's text into it.
    auto* box = MakeValueBox(kReviewForm, name, QString::fromLatin1(kUnfilledBox), nullptr, index);
    if (widthChars > 0)
        box->setFixedWidth(TextWidth(box, QString(widthChars, QLatin1Char('0'))));
    // A negative index gives the bare name; otherwise the index is appended, so "txtChTrig" with 2
    // gives "txtChTrig2". A repeated key replaces the earlier box in the map.
    const std::string key = name.toStdString() + (index < 0 ? "" : std::to_string(index));
    boxWidgets_[key] = box;
    return box;
}

QLineEdit* ReviewWindow::fixedPitchBox(const char* name, int widthChars) {
    // Width 0 here, then the width is set after the font change, so it is measured in the
    // fixed-pitch font.
    QLineEdit* box = valueBox(QString::fromLatin1(name), 0);
    box->setFont(FixedPitchFont(kFixedPitchPoints));
    box->setFixedWidth(TextWidth(box, QString(widthChars, QLatin1Char('0'))));
    return box;
}

QLabel* ReviewWindow::caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    if (buddy != nullptr) {
        label->setBuddy(buddy);
        // The buddy lets the caption's mnemonic focus the box, and copying the box's tooltip gives
        // the caption the same tip.
        label->setToolTip(buddy->toolTip());
    }
    return label;
}

QLabel* ReviewWindow::fixedPitchLabel(const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setFont(FixedPitchFont(kFixedPitchPoints));
    return label;
}

QLabel* ReviewWindow::groupTitle(const char* text) {
    auto* title = new QLabel(QString::fromLatin1(text));
    title->setFont(TitleFont(title->font()));
    QPalette palette = title->palette();
    // Titles are drawn in the palette's highlight colour.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    title->setPalette(palette);
    return title;
}

// Captions stand above their boxes.
void ReviewWindow::addLabelledBox(QGridLayout* grid, int row, int column, const QString& label,
                                  QLineEdit* box, int columnSpan) {
    // Each labelled box takes two grid rows: the caption in `row` and the box in row + 1.
    grid->addWidget(caption(label, box), row, column, 1, columnSpan);
    grid->addWidget(box, row + 1, column, 1, columnSpan);
}

void ReviewWindow::buildHelpBox() {
    helpDisplay_ = MakeHelpDisplay(this);
}

void ReviewWindow::startCommand(ReviewCommand command) {
    // A start while a command is running is ignored.
    if (session_->commands().running())
        return;
    session_->commands().start(command);
    // The first slice runs at once, so a short command finishes without starting the timer or
    // disabling the buttons.
    runNextSlice();
}

void ReviewWindow::runNextSlice() {
    // runSlice returns true once the command is done; sliceBudget_ limits how long each slice
    // runs.
    if (session_->commands().runSlice(sliceBudget_)) {
        sliceTimer_->stop();
        finishCommand();
        return;
    }
    // Only the first unfinished slice disables the buttons and starts the timer; later slices find
    // the timer already active.
    if (!sliceTimer_->isActive()) {
        setCommandsEnabled(false);
        sliceTimer_->start();
    }
    showLineNumberProgress();
}

void ReviewWindow::finishCommand() {
    setCommandsEnabled(true);
    // All boxes are refreshed only at the end; during the run only the line number is updated.
    showBoxes();
    reportReadFailure();
}

void ReviewWindow::setCommandsEnabled(bool enabled) {
    for (QPushButton* button : commandButtons_)
        button->setEnabled(enabled);
}

void ReviewWindow::toggleHelp() {
    // The visibility and the caption flip together, so the button always names the next action.
    const bool show = helpDisplay_->isHidden();
    helpDisplay_->setVisible(show);
    cmdHelp_->setText(HelpButtonCaption(show));
    if (show) {
        // Placed before it is raised, so it appears at once over the boxes it covers.
        placeHelpBox();
        helpDisplay_->raise();
    }
}

void ReviewWindow::showBoxes() {
    for (const BoxText& box : session_->boxes().all()) {
        // at() throws for a key with no box, so every key the session yields must have been
        // registered by valueBox.
        QLineEdit* widget = boxWidgets_.at(box.key());
        const QString text = QString::fromStdString(box.text);
        // Only changed boxes are rewritten, so an unchanged box keeps its cursor position.
        if (widget->text() != text) {
            widget->setText(text);
            widget->setCursorPosition(0);  // long records show their start
        }
    }
}

// Shown once per slice, so a long command repaints this box at a bounded rate.
void ReviewWindow::showLineNumberProgress() {
    // A negative progress line means there is nothing to show, and the box is left as it is.
    if (session_->commands().progressLine() >= 0)
        txtLineNumber_->setText(QString::number(session_->commands().progressLine()));
}

void ReviewWindow::reportReadFailure() {
    const RecordReader& input = session_->input();
    // readFailureShown_ is never cleared, so the failure is reported once for the life of the
    // window.
    if (!input.failed() || readFailureShown_)
        return;
    readFailureShown_ = true;
    showReadProblem(
        QStringLiteral("The input file could not be read to its end; the review stops at line %1.")
            .arg(session_->state().RecordsRead));
}

// Not modal, so that a running test or a long command is never held up by it.
void ReviewWindow::showReadProblem(const QString& problem) {
    QString text = problem;
    // The reader's own error text is appended on a new line when it has one.
    if (!session_->input().error().empty())
        text += QStringLiteral("\n") + QString::fromStdString(session_->input().error());
    auto* message =
        new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    // open() returns at once and the box deletes itself when closed, so the caller does not wait
    // for Ok.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

// The lower groups share a left column wide enough for the clock boxes, the
// marker legend and the group titles: the help box covers everything right of
// it, from the row of the line flags down, and leaves those in view.
int ReviewWindow::leftColumnWidth() const {
    // A throwaway line edit measures the clock boxes in the font line edits actually use, which
    // may differ from the window's.
    const QLineEdit probe;
    // The column is as wide as the widest of three: the title in the title font, twelve clock
    // digits in a box, and the widest legend entry.
    return std::max({QFontMetrics(TitleFont(font())).horizontalAdvance(kWidestLowerTitle),
                     TextWidth(&probe, QString(kClockChars, QLatin1Char('0'))),
                     TextWidth(this, QString::fromLatin1(kWidestLegendEntry))});
}

void ReviewWindow::placeHelpBox() {
    const QMargins margins = layout()->contentsMargins();
    // The top is the New Event caption's y in window coordinates.
    const int top = newEventCaption_->mapTo(this, QPoint(0, 0)).y();
    const int left = margins.left() + leftColumnWidth_ + kHelpGap;
    // The box reaches the right and bottom content margins from that corner.
    helpDisplay_->setGeometry(left, top, width() - margins.right() - left,
                              height() - margins.bottom() - top);
}

void ReviewWindow::closeEvent(QCloseEvent* event) {
    // Stopping the timer after abandoning keeps any further slice from running on the closing
    // window.
    if (session_->commands().running()) {
        session_->commands().abandon();
        sliceTimer_->stop();
    }
    event->accept();
    // closedSent_ makes closed be emitted only once, however many close events arrive.
    if (!closedSent_) {
        closedSent_ = true;
        emit closed();
    }
}

// Enter presses the focused command button, otherwise the default one; Esc
// closes the window, as in the plots and quality windows.
void ReviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // The enabled focused button is pressed, otherwise Next Record; while a command runs both are
    // disabled and Enter does nothing.
    QPushButton* target = focused != nullptr && focused->isEnabled() ? focused : cmdNextRecord_;
    if (target->isEnabled())
        target->click();
    // Enter is consumed even when no button was pressed.
    event->accept();
}

void ReviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A hidden help box is not moved; toggleHelp places it when it is next shown.
    if (helpDisplay_->isVisible())
        placeHelpBox();
}

}  // namespace velk
