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
#include "gui/common/HelpText.h"
#include "gui/common/WindowTools.h"

namespace velk {

namespace {

constexpr qreal kFixedPitchPoints = 8.25;
constexpr int kBoxPadding = 12;  // frame and margins of a line edit, in pixels

const char* const kRuler =
    "######## > FPGAClk  R1 F1 R2 F2 R3 F3 R4 F4 1PPSOff  UTCTime    Date   S Sa T GPSDly";
const char* const kMarkerLegend =
    "> New Event       - Cont Event       ? Bad Timing      : Header     ";
const char* const kWidestLegendEntry = "- Cont Event";
const char* const kWidestLowerTitle = "Channel Trigger Data";
constexpr int kClockChars = 12;
constexpr int kHelpGap = 2;  // less than the grid spacing, so the flag boxes stay under it

const char* const kTipNextRecord =
    "Next Record: This button causes the next record to be read from the input file.  It is "
    "displayed in the next available display line or scrolled if full.";
const char* const kTipNextData =
    "Next Data Line:  This button causes successive input records to be read and displayed until "
    "the next data line is found.  This will skip over all header type records.  Progress is "
    "reported by updating the Line # field.";
const char* const kTipNextEvent =
    "Next Event: This button causes successive input records to be read and displayed until the "
    "next complete event has been totaled and displayed.  The first record of a new event is "
    "always displayed in the top position unless the event has more than 4 records in it. ";
const char* const kTipNextHeader =
    "Next Header Line:  This button causes successive input records to be read and displayed "
    "until the next non-data line is found.  This will skip over all data-type records.  "
    "Progress is reported by updating the Line # field.";
const char* const kTipPrint =
    "Print: This sends a copy of the form to the default windows printer.";
const char* const kTipClose =
    "Close:  This button will close the DataReview form and return to the Processing form.";
const char* const kTipFilPath =
    "Input File Name: This is the path and filename for the chosen input file.";

const char* const kTipSerialNumber =
    "DAQ Serial Number: This is the serial number of the DAQ that was used to produce this set of "
    "data.  This number is extracted from one of the header records created when the  user "
    "executed the H1 command.";
const char* const kTipChEnable =
    "Channels Enabled: Lists each of the four channels (1-4) that are enabled by the DAQ to take "
    "data.  This information is extracted from one of the header records created when the  user "
    "executed the V1 command.";
const char* const kTipCoincidence =
    "Coincidence Level: Specifies the coincidence level that was set on the DAQ while it was "
    "taking data.  2-fold implies that at least any two of the enabled channels must be triggered "
    "within the gate window of time in order to trigger an event.  This information is extracted "
    "from one of the header records created when the user executed the V1 command.";
const char* const kTipVeto =
    "Veto Enabled: Specifies whether one of the channels was set to disallow an event if it was "
    "triggered within the gate window of time even if other channel were coincident.  This "
    "information is extracted from one of the header records created when the user executed the "
    "V1 command.";
const char* const kTipPreTrig =
    "Pre Trig: This is the maximum piece of the Gate window time that data will be kept prior to "
    "the actual event trigger.  For example, on a 2-fold coincidence, with gate = 100ns and "
    "pre-trig = 40; If one channel trigger occurs 60 ns after the first, it will trigger an event "
    "but only the second trigger will be recorded (60 is less than gate but more than pre-trig).  "
    "This information is extracted from one of the header records created when the user executed "
    "the V1 command.";
const char* const kTipGate =
    "Gate: This is the maximum amount of time between channel triggers that will be considered "
    "coincident and may trigger an event.  For example, on a 3-fold coincidence, with gate = "
    "100ns and pre-trig = 40; the second trigger occurs 60 ns after the first, the third occurs "
    "50 ns after the second.  This will not produce an event (60 + 50 is greater than gate).  "
    "This information is extracted from one of the header records created when the user executed "
    "the V1 command.";
const char* const kTipPostTrig =
    "Post: This is the smallest piece of the Gate window that follows the maximum pre-trig.  It "
    "is calculated as Gate - Pre-trig.";
const char* const kTipBegin =
    "Beginning Date/Time: This is the UTC date and Time from the first good event record in the "
    "file.  It is in the format of \"DDMMYY\" and \"HHMMSS.sss\"";

const char* const kTipRuler =
    "Data Display: This is the display of up to 4 of the latest lines read.  A typical example of "
    "a data line is displayed above.  Header lines will have a \":\" symbol.  Data lines with an "
    "event trigger will have a \">\" symbol.  Data lines without an event trigger (continued "
    "events) will have a \"-\" symbol.  Successive lines will add to the bottom and the list will "
    "scroll.  New event triggers will always clear the display and start at the top.";
const char* const kTipLineNumber =
    "Line #: This is the line number of the last line currently displayed.  It is the number of "
    "successive reads delimited by CR.";
const char* const kTipHeaderNumber =
    "Hdr Lns: This the current count of lines that are NOT in data line format.";
const char* const kTipDataNumber =
    "Data Lns:  This is the current count of lines that are in data line format";
const char* const kTipEventNumber =
    "Events: This is the current count of event that have been triggered.";
const char* const kTipEventNew =
    "New Event: This will be true if bit 7 of word 2 is set in the current record.  This defines "
    "the record to be the first set of data for a new event.  An event is created whenever the "
    "n-fold coincidence condition is met within the gate window of time.  Successive records may "
    "include information about additional triggers within the gate.";
const char* const kTipGoodData =
    "Good Data:  This will be true if the current record is a Data Record, the FPGA clock is not "
    "zero, the GPS Status is \"A\", and the GPS Timing Status is \"0\".  ";
const char* const kTipDataRecord =
    "Data Record:  This will be true if the current record contains text in the correct word "
    "format.";

const char* const kTipUtc =
    "UTC Date & Time: This is the UTC date and Time from the first record of the current event.  "
    "It is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  Calculating the exact UTC time of an "
    "event  = UTC Time + GPS Delay + Event Clock - 1PPS Offset (resolution=40ns)";
const char* const kTipElapsed =
    "Elapsed Seconds: This is the total number of seconds that have elapsed from the Beginning "
    "event to the current event.";
const char* const kTipEventClock =
    "Event Clock: This is the FPGA clock count at the time of the first record of the current "
    "event.  Each count represents 40ns of time.  This clock recycles continuously.";
const char* const kTipPPSOffset =
    "1PPS Offset:  This is the FPGA clock count at the time of the most recent 1PPS signal from "
    "GPS.  In other words it was the clock count when the last UTC Time was correct.";
const char* const kTipGPSStatus =
    "GPS Status: An \"A\" signifies that the GPS system was operating correctly without any "
    "errors";
const char* const kTipGPSSats =
    "GPS Sats: This is the number of satellites currently being tracked.  At least 3 are needed "
    "to get good data.";
const char* const kTipGPSTiming =
    "GPS Time Status: A \"0\" implies that there is no known problem with the time data from the "
    "GPS";
const char* const kTipGPSDelay =
    "GPS Delay: This is the number of ms by which the GPS timing signal is delayed.";
const char* const kTipFPGAClock =
    "FPGA Clock: This is the FPGA clock count at the time of the current data record.  Each count "
    "represents 40ns of time.  This clock recycles continuously.  ";

const char* const kTipChTrig =
    "Trigger-RE:  This is true if a rising edge was triggered on this channel during this event.";
const char* const kTipChTime =
    "TMC Time to RE: This is the TMC count of the RE relative to the event clock.  Each TMC count "
    "represents 1.25ns of time.  These clocks count up 32.  This defines the longest time "
    "interval represented by a single data record and why events are often several records long.";
const char* const kTipChTOT =
    "TMC TOT: This is the TMC count from the rising edge to the falling edge on this channel "
    "during this event.  It is the Time-over-Threshold and is a measure of the total energy "
    "deposited by the muon.";

const char* const kHelpCaption = "Help";
const char* const kCloseHelpCaption = "Close Help";

QFrame* SeparatorLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

int TextWidth(const QWidget* widget, const QString& text) {
    return widget->fontMetrics().horizontalAdvance(text) + kBoxPadding;
}

QFont TitleFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    return font;
}

QString HelpTextForDisplay() {
    // The text keeps the board software's CR LF line ends; the text box wants LF.
    return QString::fromStdString(DataFormatHelpText()).replace(QStringLiteral("\r\n"), "\n");
}

}  // namespace

ReviewWindow::ReviewWindow(AnalysisState& state, QWidget* parent)
    : QWidget(parent), state_(state), run_(state, boxes_) {
    setWindowTitle(QStringLiteral("Data Review"));
    leftColumnWidth_ = leftColumnWidth();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildCommandRow());
    layout->addWidget(valueBox(QStringLiteral("txtFilPath"), kTipFilPath, 0));
    for (QLayout* group :
         {buildSetupGroup(), buildLineGroup(), buildEventGroup(), buildChannelGroup()}) {
        layout->addWidget(SeparatorLine());
        layout->addLayout(group);
    }
    layout->addStretch(1);
    buildHelpBox();

    sliceTimer_ = new QTimer(this);
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &ReviewWindow::runNextSlice);

    // The load: a fresh pass over the input, with nothing shown but its path.
    if (!BeginReview(state_) && state_.Input != nullptr)
        showReadProblem(QStringLiteral("The input file could not be read again from its start."));
    boxes_.setText("txtFilPath", state_.InputPath);
    showBoxes();
}

QLayout* ReviewWindow::buildCommandRow() {
    auto* row = new QHBoxLayout;
    cmdNextRecord_ = commandButton("cmdNextRecord", "Next &Record", kTipNextRecord);
    cmdNextRecord_->setDefault(true);
    auto* nextData = commandButton("cmdNextData", "Next &Data Line", kTipNextData);
    auto* nextEvent = commandButton("cmdNextEvent", "Next &Event", kTipNextEvent);
    auto* nextHeader = commandButton("cmdNextHeader", "Next &Header Line", kTipNextHeader);
    auto* print = commandButton("CmdPrint", "Print", kTipPrint);
    auto* close = commandButton("cmdExit", "&Close", kTipClose);
    connect(cmdNextRecord_, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextRecord); });
    connect(nextData, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextDataLine); });
    connect(nextEvent, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextEvent); });
    connect(nextHeader, &QPushButton::clicked, this,
            [this] { startCommand(ReviewCommand::NextHeaderLine); });
    connect(print, &QPushButton::clicked, this, [this] { PrintWindow(this); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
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
    cmdHelp_ = new QPushButton(QString::fromLatin1(kHelpCaption));
    SetControlName(cmdHelp_, QStringLiteral("cmdHelp"));
    connect(cmdHelp_, &QPushButton::clicked, this, &ReviewWindow::toggleHelp);
    titleRow->addWidget(cmdHelp_);
    group->addLayout(titleRow);

    auto* grid = new QGridLayout;
    addLabelledBox(grid, 0, 0, QStringLiteral("DAQ Serial Number"),
                   valueBox(QStringLiteral("txtSerialNumber"), kTipSerialNumber, 10));
    grid->addWidget(caption(QStringLiteral("Channels Enabled")), 0, 1, 1, 4);
    for (int n = 1; n <= kChannels; ++n)
        grid->addWidget(valueBox(QStringLiteral("txtChEnable"), kTipChEnable, 2, n), 1, n);
    addLabelledBox(grid, 0, 5, QStringLiteral("Coinc"),
                   valueBox(QStringLiteral("txtCoincidenceLevel"), kTipCoincidence, 4));
    addLabelledBox(grid, 0, 6, QStringLiteral("Veto"),
                   valueBox(QStringLiteral("txtVetoEnabled"), kTipVeto, 5));
    addLabelledBox(grid, 0, 7, QStringLiteral("PreTrig (ns)"),
                   valueBox(QStringLiteral("txtPreTrigWindow"), kTipPreTrig, 6));
    addLabelledBox(grid, 0, 8, QStringLiteral("Gate"),
                   valueBox(QStringLiteral("txtGateWindow"), kTipGate, 6));
    addLabelledBox(grid, 0, 9, QStringLiteral("Post"),
                   valueBox(QStringLiteral("txtPostTrigWindow"), kTipPostTrig, 6));
    grid->setColumnStretch(10, 1);
    group->addLayout(grid);

    auto* beginRow = new QGridLayout;
    beginRow->addWidget(caption(QStringLiteral("Begining Date/TIme UTC")), 0, 0);
    beginRow->addWidget(fixedPitchBox("txtBeginDate", kTipBegin, 8), 0, 1);
    beginRow->addWidget(fixedPitchBox("txtBeginTime", kTipBegin, 12), 0, 2);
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
    QLabel* ruler = fixedPitchLabel(kRuler);
    ruler->setObjectName(QStringLiteral("lblRuler"));
    ruler->setFrameShape(QFrame::Box);
    ruler->setToolTip(QString::fromLatin1(kTipRuler));
    grid->addWidget(ruler, 0, 2);
    const int recordWidth = ruler->sizeHint().width();
    const struct {
        const char* label;
        const char* name;
        const char* tip;
    } counters[] = {{"Line #", "txtLineNumber", kTipLineNumber},
                    {"Hdr lns", "txtHeaderNumber", kTipHeaderNumber},
                    {"Data lns", "txtDataNumber", kTipDataNumber},
                    {"Events", "txtEventNumber", kTipEventNumber}};
    for (int i = 1; i <= kChannels; ++i) {
        const auto& counter = counters[i - 1];
        QLineEdit* box = valueBox(QString::fromLatin1(counter.name), counter.tip, 9);
        grid->addWidget(caption(QString::fromLatin1(counter.label), box), i, 0);
        grid->addWidget(box, i, 1);
        QLineEdit* record = valueBox(QStringLiteral("Record"), nullptr, 0, i);
        record->setFont(FixedPitchFont(kFixedPitchPoints));
        record->setFixedWidth(recordWidth);
        grid->addWidget(record, i, 2);
    }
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
    row->addSpacing(leftColumnWidth_ - legendWidth);
    auto* flags = new QGridLayout;
    addLabelledBox(flags, 0, 0, QStringLiteral("New Event"),
                   valueBox(QStringLiteral("txtEventNew"), kTipEventNew, 5));
    newEventCaption_ = qobject_cast<QLabel*>(flags->itemAtPosition(0, 0)->widget());
    addLabelledBox(flags, 0, 1, QStringLiteral("Good Data"),
                   valueBox(QStringLiteral("txtGoodData"), kTipGoodData, 5));
    addLabelledBox(flags, 0, 2, QStringLiteral("Data Record"),
                   valueBox(QStringLiteral("txtDataRecord"), kTipDataRecord, 5));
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
                   valueBox(QStringLiteral("txtEventClock"), kTipEventClock, kClockChars));
    addLabelledBox(grid, 0, 1, QStringLiteral("UTC Date"), fixedPitchBox("txtUTCDate", kTipUtc, 8));
    addLabelledBox(grid, 0, 2, QStringLiteral("UTC Time"),
                   fixedPitchBox("txtUTCTime", kTipUtc, 12));
    grid->addWidget(fixedPitchLabel("  DDMMYY"), 2, 1);
    grid->addWidget(fixedPitchLabel("  HHMMSS.ddd"), 2, 2);
    addLabelledBox(grid, 0, 3, QStringLiteral("Elapsed seconds"),
                   valueBox(QStringLiteral("txtElapsedSeconds"), kTipElapsed, 10));
    addLabelledBox(grid, 0, 4, QStringLiteral("1PPS Offset"),
                   valueBox(QStringLiteral("txtPPSOffset"), kTipPPSOffset, 12));
    addLabelledBox(grid, 0, 5, QStringLiteral("GPS Status"),
                   valueBox(QStringLiteral("txtGPSStatus"), kTipGPSStatus, 3));
    addLabelledBox(grid, 0, 6, QStringLiteral("GPS Sats"),
                   valueBox(QStringLiteral("txtGPSSats"), kTipGPSSats, 3));
    addLabelledBox(grid, 0, 7, QStringLiteral("GPS Time Status"),
                   valueBox(QStringLiteral("txtGPSTimingStatus"), kTipGPSTiming, 3));
    addLabelledBox(grid, 0, 8, QStringLiteral("GPS Delay"),
                   valueBox(QStringLiteral("txtGPSDelay"), kTipGPSDelay, 6));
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
                   valueBox(QStringLiteral("txtFPGAClock"), kTipFPGAClock, kClockChars));
    const char* const heads[] = {"Ch 1 ", "Ch 2", "Ch 3", "Ch 4 "};
    const struct {
        const char* label;
        const char* name;
        const char* tip;
    } rows[] = {{"Trigger-RE", "txtChTrig", kTipChTrig},
                {"TMC Time to RE", "txtChTime", kTipChTime},
                {"TMC TOT", "txtChTOT", kTipChTOT}};
    for (int n = 1; n <= kChannels; ++n)
        grid->addWidget(caption(QString::fromLatin1(heads[n - 1])), 0, n + 1, Qt::AlignHCenter);
    for (int row = 1; row <= 3; ++row) {
        const auto& entry = rows[row - 1];
        grid->addWidget(caption(QString::fromLatin1(entry.label)), row, 1);
        for (int n = 1; n <= kChannels; ++n)
            grid->addWidget(valueBox(QString::fromLatin1(entry.name), entry.tip, 6, n), row, n + 1);
    }
    grid->setColumnStretch(6, 1);
    group->addLayout(grid);
    return group;
}

QPushButton* ReviewWindow::commandButton(const char* name, const char* text, const char* tooltip) {
    auto* button = new QPushButton(QString::fromLatin1(text));
    SetControlName(button, QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(tooltip));
    commandButtons_.append(button);
    return button;
}

// A read-only single-line value box, registered under its box key so that the
// show operations' texts find it. A width of 0 lets it stretch.
QLineEdit* ReviewWindow::valueBox(const QString& name, const char* tooltip, int widthChars,
                                  int index) {
    auto* box = new QLineEdit(QString::fromLatin1(kUnfilledBox));
    box->setReadOnly(true);
    SetControlName(box, name, index);
    if (tooltip != nullptr)
        box->setToolTip(QString::fromLatin1(tooltip));
    if (widthChars > 0)
        box->setFixedWidth(TextWidth(box, QString(widthChars, QLatin1Char('0'))));
    const std::string key = name.toStdString() + (index < 0 ? "" : std::to_string(index));
    boxWidgets_[key] = box;
    return box;
}

QLineEdit* ReviewWindow::fixedPitchBox(const char* name, const char* tooltip, int widthChars) {
    QLineEdit* box = valueBox(QString::fromLatin1(name), tooltip, 0);
    box->setFont(FixedPitchFont(kFixedPitchPoints));
    box->setFixedWidth(TextWidth(box, QString(widthChars, QLatin1Char('0'))));
    return box;
}

QLabel* ReviewWindow::caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    if (buddy != nullptr) {
        label->setBuddy(buddy);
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
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    title->setPalette(palette);
    return title;
}

// Captions stand above their boxes.
void ReviewWindow::addLabelledBox(QGridLayout* grid, int row, int column, const QString& label,
                                  QLineEdit* box, int columnSpan) {
    grid->addWidget(caption(label, box), row, column, 1, columnSpan);
    grid->addWidget(box, row + 1, column, 1, columnSpan);
}

void ReviewWindow::buildHelpBox() {
    helpDisplay_ = new QPlainTextEdit(this);
    SetControlName(helpDisplay_, QStringLiteral("HelpDisplay"));
    helpDisplay_->setReadOnly(true);
    helpDisplay_->setLineWrapMode(QPlainTextEdit::NoWrap);
    helpDisplay_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpDisplay_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpDisplay_->setFont(FixedPitchFont(kFixedPitchPoints));
    helpDisplay_->setTabStopDistance(helpDisplay_->fontMetrics().horizontalAdvance(' ') * 8);
    helpDisplay_->setPlainText(HelpTextForDisplay());
    helpDisplay_->hide();
}

void ReviewWindow::startCommand(ReviewCommand command) {
    if (run_.running())
        return;
    run_.start(command);
    runNextSlice();
}

void ReviewWindow::runNextSlice() {
    if (run_.runSlice(sliceBudget_)) {
        sliceTimer_->stop();
        finishCommand();
        return;
    }
    if (!sliceTimer_->isActive()) {
        setCommandsEnabled(false);
        sliceTimer_->start();
    }
    showLineNumberProgress();
}

void ReviewWindow::finishCommand() {
    setCommandsEnabled(true);
    showBoxes();
    reportReadFailure();
}

void ReviewWindow::setCommandsEnabled(bool enabled) {
    for (QPushButton* button : commandButtons_)
        button->setEnabled(enabled);
}

void ReviewWindow::toggleHelp() {
    const bool show = helpDisplay_->isHidden();
    helpDisplay_->setVisible(show);
    cmdHelp_->setText(QString::fromLatin1(show ? kCloseHelpCaption : kHelpCaption));
    if (show) {
        placeHelpBox();
        helpDisplay_->raise();
    }
}

void ReviewWindow::showBoxes() {
    for (const BoxText& box : boxes_.all()) {
        QLineEdit* widget = boxWidgets_.at(box.key());
        const QString text = QString::fromStdString(box.text);
        if (widget->text() != text) {
            widget->setText(text);
            widget->setCursorPosition(0);  // long records show their start
        }
    }
}

// Shown once per slice, so a long command repaints this box at a bounded rate.
void ReviewWindow::showLineNumberProgress() {
    if (run_.progressLine() >= 0)
        txtLineNumber_->setText(QString::number(run_.progressLine()));
}

void ReviewWindow::reportReadFailure() {
    const RecordReader* input = state_.Input;
    if (input == nullptr || !input->failed() || readFailureShown_)
        return;
    readFailureShown_ = true;
    showReadProblem(
        QStringLiteral("The input file could not be read to its end; the review stops at line %1.")
            .arg(state_.RecordsRead));
}

// Not modal, so that a running test or a long command is never held up by it.
void ReviewWindow::showReadProblem(const QString& problem) {
    QString text = problem;
    if (state_.Input != nullptr && !state_.Input->error().empty())
        text += QStringLiteral("\n") + QString::fromStdString(state_.Input->error());
    auto* message =
        new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

// The lower groups share a left column wide enough for the clock boxes, the
// marker legend and the group titles: the help box covers everything right of
// it, from the row of the line flags down, and leaves those in view.
int ReviewWindow::leftColumnWidth() const {
    const QLineEdit probe;
    return std::max({QFontMetrics(TitleFont(font())).horizontalAdvance(kWidestLowerTitle),
                     TextWidth(&probe, QString(kClockChars, QLatin1Char('0'))),
                     TextWidth(this, QString::fromLatin1(kWidestLegendEntry))});
}

void ReviewWindow::placeHelpBox() {
    const QMargins margins = layout()->contentsMargins();
    const int top = newEventCaption_->mapTo(this, QPoint(0, 0)).y();
    const int left = margins.left() + leftColumnWidth_ + kHelpGap;
    helpDisplay_->setGeometry(left, top, width() - margins.right() - left,
                              height() - margins.bottom() - top);
}

void ReviewWindow::closeEvent(QCloseEvent* event) {
    if (run_.running()) {
        run_.abandon();
        sliceTimer_->stop();
    }
    event->accept();
    if (!closedSent_) {
        closedSent_ = true;
        emit closed();
    }
}

// Enter presses the focused command button, otherwise the default one.
void ReviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* target = focused != nullptr && focused->isEnabled() ? focused : cmdNextRecord_;
    if (target->isEnabled())
        target->click();
    event->accept();
}

void ReviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (helpDisplay_->isVisible())
        placeHelpBox();
}

}  // namespace velk
