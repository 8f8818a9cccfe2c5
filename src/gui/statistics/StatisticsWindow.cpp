#include "StatisticsWindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "batch/StatisticsFigures.h"
#include "gui/common/HelpText.h"
#include "gui/common/WindowTools.h"
#include "gui/plots/PlotsWindow.h"

namespace velk {

namespace {

const QString kHelpCaption = QStringLiteral("Help");
const QString kCloseHelpCaption = QStringLiteral("Close Help");
constexpr int kHelpGap = 6;  // between the help box and the buttons

struct ToolTipText {
    const char* name;
    int first;  // element range of a control array, -1 for a single control
    int last;
    const char* text;
};

// A range of array elements shares one text; its "n" is part of the text.
constexpr ToolTipText kToolTips[] = {
    {"txtFilPath", -1, -1,
     "Input File Name: This is the path and filename for the chosen input file."},
    {"txtSerialNumber", -1, -1,
     "DAQ Serial Number: This is the serial number of the DAQ that was used to produce this set of "
     "data.  This number is extracted from one of the header records created when the  user "
     "executed the H1 command."},
    {"txtChEnable", 1, 4,
     "Channels Enabled: Lists each of the four channels (1-4) that are enabled by the DAQ to take "
     "data.  This information is extracted from one of the header records created when the  user "
     "executed the V1 command."},
    {"txtCoincidenceLevel", -1, -1,
     "Coincidence Level: Specifies the coincidence level that was set on the DAQ while it was "
     "taking data.  2-fold implies that at least any two of the enabled channels must be triggered "
     "within the gate window of time in order to trigger an event.  This information is extracted "
     "from one of the header records created when the user executed the V1 command."},
    {"txtVetoEnabled", -1, -1,
     "Veto Enabled: Specifies whether one of the channels was set to disallow an event if it was "
     "triggered within the gate window of time even if other channel were coincident.  This "
     "information is extracted from one of the header records created when the user executed the "
     "V1 command."},
    {"txtPreTrigWindow", -1, -1,
     "Pre Trig: This is the maximum piece of the Gate window time that data will be kept prior to "
     "the actual event trigger.  For example, on a 2-fold coincidence, with gate = 100ns and "
     "pre-trig = 40; If one channel trigger occurs 60 ns after the first, it will trigger an event "
     "but only the second trigger will be recorded (60 is less than gate but more than pre-trig).  "
     "This information is extracted from one of the header records created when the user executed "
     "the V1 command."},
    {"txtGateWindow", -1, -1,
     "Gate: This is the maximum amount of time between channel triggers that will be considered "
     "coincident and may trigger an event.  For example, on a 3-fold coincidence, with gate = "
     "100ns and pre-trig = 40; the second trigger occurs 60 ns after the first, the third occurs "
     "50 ns after the second.  This will not produce an event (60 + 50 is greater than gate).  "
     "This information is extracted from one of the header records created when the user executed "
     "the V1 command."},
    {"txtPostTrigWindow", -1, -1,
     "Post: This is the smallest piece of the Gate window that follows the maximum pre-trig.  It "
     "is calculated as Gate - Pre-trig."},
    {"txtBeginDate", -1, -1,
     "Beginning Date/Time: This is the UTC date and Time from the first good event record in the "
     "file.  It is in the format of \"DDMMYY\" and \"HHMMSS.sss\""},
    {"txtBeginTime", -1, -1,
     "Beginning Date/Time: This is the UTC date and Time from the first good event record in the "
     "file.  It is in the format of \"DDMMYY\" and \"HHMMSS.sss\""},
    {"txtEndDate", -1, -1,
     "Ending Date/Time: This is the UTC date and Time from the last event of the input file.  It "
     "is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  "},
    {"TxtEndTime", -1, -1,
     "Ending Date/Time: This is the UTC date and Time from the last event of the input file.  It "
     "is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  "},
    {"txtElapsedSeconds", -1, -1,
     "Elapsed Seconds: This is the total number of seconds that have elapsed from the Beginning to "
     "the Ending Date/Time."},
    {"txtLine", 0, 0, "Record Lines Total: Counts each set of text delimited by CR."},
    {"txtLine", 1, 1, "Header Lines: Counts each record line that is not a data line."},
    {"txtLine", 2, 2,
     "Data Lines: Counts each record line that contains text in the correct word format."},
    {"txtLine", 3, 3, "Invalid GPS Status: Data line with Word 13 not = \"A\""},
    {"txtLine", 5, 5, "No FPGA Clock: Data Line with Word 1 = 0"},
    {"txtLine", 6, 6, "No GPS Update: Data line with Word 15 not= \"0\""},
    {"txtLine", 7, 7,
     "Valid Data Lines: Usable Data Lines (i.e. without Invalid GPS, No FPGA, & No GPS update)"},
    {"txtEvent", 0, 0,
     "Event Total: All Data Lines with New Event flag (i.e. Bit 7 of Word 2 set)"},
    {"txtEvent", 1, 1, "Invalid Events: Events discarded because Data Line was not valid"},
    {"txtEvent", 2, 2, "Valid Events: Valid Data Lines with New Event flag "},
    {"txtCoincidence", 1, 4,
     "n-Fold Coincidences: Count of any Valid Event with n of the 4 channels triggered.  This "
     "counts any trigger normal or otherwise.  Example: An event records channels 1 & 2 as "
     "normally triggered (i.e. rising before falling), nothing for channel 3, and a falling orphan "
     "on channel 4 (i.e. falling but no rising); then it would count as a 3-fold coincidence."},
    {"txtCoincidence", 5, 5,
     " Total Coincidences: This is the sum of all 4 n-fold counts.  It should equal the Valid "
     "Event count."},
    {"txtCoincidencePC", 1, 4, "%:  This is the ratio of n-fold events to all events"},
    {"txtTrig", 0, 0,
     "Triggers Total: Up to 4 triggers (one for each channel) may be counted for each Valid Event. "
     " A channel is counted as triggered if either or both of rising edge or falling edge trigger "
     "bits (bit 5) was set at any time during an event."},
    {"txtTrig", 1, 1,
     "Falling Orphans: A channel records a falling edge without a rising edge during a valid "
     "event."},
    {"txtTrig", 2, 2,
     "Falling Before: A channel records both a rising and a falling edge.  However, the last "
     "falling edge occurred earlier than the last rising edge during a valid event."},
    {"txtTrig", 3, 3,
     "Rising Orphans: A channel records a rising edge without a falling edge during a valid "
     "event."},
    {"txtTrig", 4, 4,
     "Multiple Triggers:  A channel records more than one rising edge during a valid event.  Each "
     "additional rising edge beyond the first will be counted with or without any falling edges.  "
     "The latest rising trigger replaces all previous data for this channel this event."},
    {"txtTrig", 5, 5, "Normal Triggers: All triggers without the above problems."},
    {"txtAvgTrig", -1, -1,
     " Avg Triggers/event: This is the Total Triggers divided by the Valid Events"},
    {"txtTrig", 6, 9,
     "Ch n Trigger: A channel is counted as triggered if either a rising edge or a falling edge "
     "was triggered at least once during an event.  At most, one trigger per channel per event can "
     "be counted this way.  Only Valid Data Lines and Valid Events are included in this. "},
    {"txtTrig", 10, 10,
     "Total: This is the sum of all 4 Ch n Trigger counts.  It should equal the Triggers Total "
     "count."},
    {"txtDifferencePC", 1, 4,
     "% Difference: This is the percentage difference between the Ch n Trigger and the Avg.  It "
     "should indicate any channels that are operating significantly \"hotter\" or \"colder\" than "
     "the others. "},
    {"txtTrigAvg", -1, -1, "Avg: Total / 4"},
    {"Label7", -1, -1, "Efficiency Studies:  "},
    {"txt3Event", 1, 4,
     "Events: Count of events for which Ch n was the only one of four channels that did NOT "
     "trigger."},
    {"txt3EventTotal", -1, -1, "Total: Sum of each of the 4 missing counter-Events above."},
    {"txtEffPC", 1, 4,
     "% Eff: This is the percentage difference between the Total missing-counter events and the "
     "Events count for each channel."},
    {"cmdPrintWindow", -1, -1,
     "Print: This sends a copy of the form to the default windows printer."},
    {"cmdClose", -1, -1,
     "Close:  This button will close the FileStats form and return to the Processing form."},
};

QString ToolTipFor(const QString& name, int index) {
    for (const ToolTipText& tip : kToolTips) {
        if (name == QLatin1String(tip.name) && index >= tip.first && index <= tip.last)
            return QString::fromUtf8(tip.text);
    }
    return QString();
}

// The user's decimal separator where it is one plain character, "." otherwise.
char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 128 ? point.at(0).toLatin1() : '.';
}

QFrame* HorizontalLine(QWidget* parent, const QString& name) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    SetControlName(line, name);
    return line;
}

}  // namespace

StatisticsWindow::StatisticsWindow(const AnalysisState& state,
                                   std::shared_ptr<const RunSummaries> summaries, QWidget* parent)
    : QWidget(parent), state_(state), summaries_(std::move(summaries)) {
    setObjectName(QStringLiteral("FileStats"));
    setWindowTitle(QStringLiteral("File Statistics"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    buildHelpDisplay();
    FillStatistics();
}

void StatisticsWindow::FillStatistics() {
    for (const BoxText& box : StatisticsFigures(state_, DecimalSeparator())) {
        auto* edit = findChild<QLineEdit*>(QString::fromStdString(box.objectName()));
        Q_ASSERT_X(edit != nullptr, "FillStatistics", box.objectName().c_str());
        if (edit != nullptr)
            edit->setText(QString::fromStdString(box.text));
    }
}

// The four groups in the left column, separated by lines across the window,
// and the buttons at the top of the right column.
void StatisticsWindow::buildWindow() {
    auto* layout = new QGridLayout(this);
    layout->addLayout(buildSetupGroup(), 0, 0);
    layout->addLayout(buildButtonColumn(), 0, 1, Qt::AlignTop);
    layout->addWidget(HorizontalLine(this, QStringLiteral("Line1")), 1, 0, 1, 2);
    layout->addLayout(buildCountsGroup(), 2, 0);
    layout->addWidget(HorizontalLine(this, QStringLiteral("Line2")), 3, 0, 1, 2);
    layout->addLayout(buildTriggerGroup(), 4, 0);
    layout->addWidget(HorizontalLine(this, QStringLiteral("Line3")), 5, 0, 1, 2);
    layout->addLayout(buildEfficiencyGroup(), 6, 0);
    layout->setRowStretch(7, 1);
    layout->setColumnStretch(0, 1);
}

QLayout* StatisticsWindow::buildSetupGroup() {
    auto* setup = new QGridLayout;
    setup->addWidget(caption(QStringLiteral("Label16"), -1, QStringLiteral("DAQ Serial Number")), 0,
                     0);
    setup->addWidget(caption(QStringLiteral("Label17"), -1, QStringLiteral("Channels Enabled")), 0,
                     1, 1, 4);
    setup->addWidget(caption(QStringLiteral("Label19"), -1, QStringLiteral("Coincidence Level")), 0,
                     5);
    setup->addWidget(caption(QStringLiteral("Label25"), -1, QStringLiteral("Veto Enabled")), 0, 6);
    setup->addWidget(caption(QStringLiteral("Label18"), -1, QStringLiteral("PreTrig (ns)")), 0, 7);
    setup->addWidget(caption(QStringLiteral("Label23"), -1, QStringLiteral("Gate")), 0, 8);
    setup->addWidget(caption(QStringLiteral("Label24"), -1, QStringLiteral("Post")), 0, 9);
    setup->addWidget(valueBox(QStringLiteral("txtSerialNumber"), -1, 100), 1, 0);
    for (int n = 1; n <= kChannels; ++n)
        setup->addWidget(valueBox(QStringLiteral("txtChEnable"), n, 24), 1, n);
    setup->addWidget(valueBox(QStringLiteral("txtCoincidenceLevel")), 1, 5);
    setup->addWidget(valueBox(QStringLiteral("txtVetoEnabled")), 1, 6);
    setup->addWidget(valueBox(QStringLiteral("txtPreTrigWindow")), 1, 7);
    setup->addWidget(valueBox(QStringLiteral("txtGateWindow")), 1, 8);
    setup->addWidget(valueBox(QStringLiteral("txtPostTrigWindow")), 1, 9);
    setup->setColumnStretch(10, 1);

    auto* times = new QGridLayout;
    times->addWidget(
        caption(QStringLiteral("Label36"), -1, QStringLiteral("Begining Date/TIme UTC")), 0, 0);
    times->addWidget(valueBox(QStringLiteral("txtBeginDate")), 0, 1);
    times->addWidget(valueBox(QStringLiteral("txtBeginTime"), -1, 90), 0, 2);
    times->addWidget(caption(QStringLiteral("Label37"), -1, QStringLiteral("Elapsed seconds")), 0,
                     4);
    times->addWidget(caption(QStringLiteral("Label2"), -1, QStringLiteral("Ending Date/TIme UTC")),
                     1, 0);
    times->addWidget(valueBox(QStringLiteral("txtEndDate")), 1, 1);
    times->addWidget(valueBox(QStringLiteral("TxtEndTime"), -1, 90), 1, 2);
    times->addWidget(valueBox(QStringLiteral("txtElapsedSeconds"), -1, 90), 1, 4);
    times->setColumnMinimumWidth(3, 24);
    times->setColumnStretch(5, 1);

    auto* group = new QVBoxLayout;
    group->addWidget(valueBox(QStringLiteral("txtFilPath"), -1, 0));
    group->addLayout(setup);
    group->addLayout(times);
    return group;
}

// Line counts in the left column; events and coincidences in the right, with
// "= Valid Data Lines" and "4-fold Coincidences" on one row.
QLayout* StatisticsWindow::buildCountsGroup() {
    auto* grid = new QGridLayout;
    const QString line = QStringLiteral("txtLine");
    addCountRow(grid, 0, 0, 0, QStringLiteral("Record Lines Total"), line, 0);
    addCountRow(grid, 1, 0, 1, QStringLiteral("- Header Lines"), line, 1);
    addCountRow(grid, 2, 0, 2, QStringLiteral("= Data Lines"), line, 2);
    addCountRow(grid, 3, 0, 6, QStringLiteral("- Invalid GPS Status"), line, 3);
    addCountRow(grid, 4, 0, 8, QStringLiteral("- No FPGA clock"), line, 5);
    addCountRow(grid, 5, 0, 9, QStringLiteral("- No GPS update"), line, 6);
    addCountRow(grid, 6, 0, 10, QStringLiteral("= Valid Data Lines"), line, 7);

    const QString event = QStringLiteral("txtEvent");
    addCountRow(grid, 0, 3, 3, QStringLiteral("Events Total"), event, 0);
    addCountRow(grid, 1, 3, 4, QStringLiteral("- Invalid Event"), event, 1);
    addCountRow(grid, 2, 3, 5, QStringLiteral("= Valid Events"), event, 2);
    grid->addWidget(caption(QStringLiteral("Label3"), -1, QStringLiteral("%")), 2, 5,
                    Qt::AlignBottom | Qt::AlignHCenter);
    const QString coincidence = QStringLiteral("txtCoincidence");
    for (int n = 1; n <= kChannels; ++n) {
        addCountRow(grid, 2 + n, 3, 10 + n, QStringLiteral("%1-fold Coincidences").arg(n),
                    coincidence, n);
        grid->addWidget(valueBox(QStringLiteral("txtCoincidencePC"), n, 50), 2 + n, 5);
    }
    addCountRow(grid, 7, 3, 15, QStringLiteral("Total Coincidences"), coincidence, 5);
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(6, 1);
    return grid;
}

// Trigger quality in the left column, triggers per channel in the right.
QLayout* StatisticsWindow::buildTriggerGroup() {
    auto* grid = new QGridLayout;
    const QString trig = QStringLiteral("txtTrig");
    addCountRow(grid, 0, 0, 16, QStringLiteral("Triggers Total"), trig, 0);
    addCountRow(grid, 1, 0, 17, QStringLiteral("- Falling Orphans"), trig, 1);
    addCountRow(grid, 2, 0, 18, QStringLiteral("- Falling before Rise"), trig, 2);
    addCountRow(grid, 3, 0, 19, QStringLiteral("- Rising Orphans"), trig, 3);
    addCountRow(grid, 4, 0, 20, QStringLiteral("- Multiple Triggers"), trig, 4);
    addCountRow(grid, 5, 0, 21, QStringLiteral("= Normal Triggers"), trig, 5);
    grid->addWidget(
        caption(QStringLiteral("Label5"), -1, QStringLiteral("Avg Triggers/event"), true), 6, 0);
    grid->addWidget(valueBox(QStringLiteral("txtAvgTrig")), 6, 1);

    grid->addWidget(caption(QStringLiteral("Label4"), -1, QStringLiteral("% Difference")), 0, 5,
                    Qt::AlignBottom | Qt::AlignHCenter);
    for (int n = 1; n <= kChannels; ++n) {
        addCountRow(grid, n, 3, 21 + n, QStringLiteral("Ch %1 Trigger").arg(n), trig, 5 + n);
        grid->addWidget(valueBox(QStringLiteral("txtDifferencePC"), n), n, 5);
    }
    grid->addWidget(caption(QStringLiteral("Label6"), -1, QStringLiteral("Avg")), 5, 5,
                    Qt::AlignBottom | Qt::AlignHCenter);
    addCountRow(grid, 6, 3, 26, QStringLiteral("Total"), trig, 10);
    grid->addWidget(valueBox(QStringLiteral("txtTrigAvg")), 6, 5);
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(6, 1);
    return grid;
}

QLayout* StatisticsWindow::buildEfficiencyGroup() {
    QLabel* about = caption(QStringLiteral("Label7"), -1,
                            QStringLiteral("Efficiency Studies:     Based on all 4 counters "
                                           "stacked.  Number of events with one and only one "
                                           "channel missing"));
    about->setWordWrap(true);
    about->setFixedWidth(220);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* table = new QGridLayout;
    table->addWidget(caption(QStringLiteral("Label9"), -1,
                             QStringLiteral("Chnl      Events                  % Eff")),
                     0, 0, 1, 3);
    const char* rowLabels[] = {"Label8", "Label10", "Label11", "Label12"};
    for (int n = 1; n <= kChannels; ++n) {
        table->addWidget(caption(QString::fromLatin1(rowLabels[n - 1]), -1, QString::number(n)), n,
                         0);
        table->addWidget(valueBox(QStringLiteral("txt3Event"), n), n, 1);
        table->addWidget(valueBox(QStringLiteral("txtEffPC"), n), n, 2);
    }
    table->addWidget(caption(QStringLiteral("Label13"), -1, QStringLiteral("Total")), 5, 0);
    table->addWidget(valueBox(QStringLiteral("txt3EventTotal")), 5, 1);

    auto* group = new QHBoxLayout;
    group->addWidget(about);
    group->addSpacing(24);
    group->addLayout(table);
    group->addStretch(1);
    return group;
}

QLayout* StatisticsWindow::buildButtonColumn() {
    printButton_ = new QPushButton(QStringLiteral("Print"), this);
    SetControlName(printButton_, QStringLiteral("cmdPrintWindow"));
    closeButton_ = new QPushButton(QStringLiteral("&Close"), this);
    SetControlName(closeButton_, QStringLiteral("cmdClose"));
    helpButton_ = new QPushButton(kHelpCaption, this);
    SetControlName(helpButton_, QStringLiteral("cmdHelp"));
    auto* column = new QVBoxLayout;
    for (QPushButton* button : {printButton_, closeButton_, helpButton_}) {
        button->setToolTip(ToolTipFor(button->objectName(), -1));
        column->addWidget(button);
    }
    connect(printButton_, &QPushButton::clicked, this, [this] { PrintWindow(this); });
    connect(closeButton_, &QPushButton::clicked, this, &StatisticsWindow::closeWindow);
    connect(helpButton_, &QPushButton::clicked, this, &StatisticsWindow::toggleHelp);
    if (summaries_) {
        plotsButton_ = new QPushButton(QStringLiteral("Plots"), this);
        SetControlName(plotsButton_, QStringLiteral("cmdPlots"));
        plotsButton_->setToolTip(QStringLiteral(
            "Show the lifetime fit, the event rate and the pulse widths of the run"));
        column->insertWidget(1, plotsButton_);
        connect(plotsButton_, &QPushButton::clicked, this, &StatisticsWindow::showPlots);
    }
    return column;
}

PlotsWindow* StatisticsWindow::plotsWindow() const {
    return plots_.data();
}

void StatisticsWindow::showPlots() {
    if (plots_.isNull()) {
        // A window of its own that closes with this one, as the figures it shows do.
        plots_ = new PlotsWindow(
            summaries_, RunFiles{state_.InputPath, state_.EventsPath, state_.LifetimesPath}, this);
        plots_->setWindowFlag(Qt::Window);
        plots_->setAttribute(Qt::WA_DeleteOnClose);
    }
    plots_->show();
    plots_->raise();
    plots_->activateWindow();
}

// Lies over the lower part of the window, outside the layout, so that showing
// it moves nothing.
void StatisticsWindow::buildHelpDisplay() {
    helpDisplay_ = new QPlainTextEdit(this);
    SetControlName(helpDisplay_, QStringLiteral("HelpDisplay"));
    helpDisplay_->setReadOnly(true);
    helpDisplay_->setLineWrapMode(QPlainTextEdit::NoWrap);
    helpDisplay_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpDisplay_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpDisplay_->setFont(FixedPitchFont(8.25));
    // Tab stops every eight characters, as the text was laid out for.
    helpDisplay_->setTabStopDistance(
        8 * QFontMetricsF(helpDisplay_->font()).horizontalAdvance(QLatin1Char(' ')));
    QString text = QString::fromStdString(DataFormatHelpText());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.chop(1);  // the last line end would show as an empty line
    helpDisplay_->setPlainText(text);
    helpDisplay_->hide();
}

QLineEdit* StatisticsWindow::valueBox(const QString& name, int index, int width) {
    auto* box = new QLineEdit(QString::fromLatin1(kNoFigure), this);
    SetControlName(box, name, index);
    box->setReadOnly(true);
    box->setToolTip(ToolTipFor(name, index));
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

QLabel* StatisticsWindow::caption(const QString& name, int index, const QString& text,
                                  bool bordered) {
    auto* label = new QLabel(text, this);
    SetControlName(label, name, index);
    label->setToolTip(ToolTipFor(name, index));
    if (bordered)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

// One counter: its bordered row caption from the Label1 array and its box.
void StatisticsWindow::addCountRow(QGridLayout* grid, int row, int column, int labelIndex,
                                   const QString& text, const QString& boxName, int boxIndex) {
    grid->addWidget(caption(QStringLiteral("Label1"), labelIndex, text, true), row, column);
    grid->addWidget(valueBox(boxName, boxIndex), row, column + 1);
}

void StatisticsWindow::toggleHelp() {
    const bool show = helpDisplay_->isHidden();
    if (show) {
        placeHelpDisplay();
        helpDisplay_->raise();
    }
    helpDisplay_->setVisible(show);
    helpButton_->setText(show ? kCloseHelpCaption : kHelpCaption);
}

// From the row of "= Valid Data Lines" down to the bottom, left of the buttons.
void StatisticsWindow::placeHelpDisplay() {
    if (layout() != nullptr)
        layout()->activate();
    const auto* validLines = findChild<QWidget*>(QStringLiteral("Label1_10"));
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int top = validLines->mapTo(this, QPoint(0, 0)).y();
    const int right = printButton_->mapTo(this, QPoint(0, 0)).x() - kHelpGap;
    helpDisplay_->setGeometry(
        QRect(QPoint(margins.left(), top), QPoint(right - 1, height() - margins.bottom() - 1)));
}

void StatisticsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHelpDisplay();
}

void StatisticsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeHelpDisplay();
}

void StatisticsWindow::closeWindow() {
    close();
    emit closeClicked();
}

}  // namespace velk
