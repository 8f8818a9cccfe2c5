/*
 * Builds the statistics report window of one finished run, fills its boxes once from the run's
 * shared result, and opens the plots and data-quality windows on request. The constructor lays out
 * the groups and buttons first, then the help box outside the layout, then writes every figure
 * into the value boxes. The boxes are found by object name, so they must exist before
 * FillStatistics runs. The plots and quality windows are top-level children held by QPointer: each
 * is made on the first request, raised on later ones, deleted when closed, and hands the keyboard
 * focus back here as it goes. The help box is placed again on every show and resize.
 */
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

#include "batch/DataQuality.h"
#include "batch/StatisticsFigures.h"
#include "gui/common/Controls.h"
#include "gui/common/EnterPressesButton.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"
#include "gui/plots/PlotsWindow.h"
#include "gui/quality/QualityWindow.h"

namespace velk {

namespace {

// Pixels kept clear between the right edge of the help box and the left edge of the Print button.
constexpr int kHelpGap = 6;  // between the help box and the buttons

// The user's decimal separator where it is one plain character, "." otherwise.
char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // A locale giving "," yields ','; one whose point is not ASCII or has more than one character
    // falls back to '.', so the result is a single byte.
    return point.size() == 1 && point.at(0).unicode() < 128 ? point.at(0).toLatin1() : '.';
}

}  // namespace

// The layout must exist before TightenRows and before the help box, which lies over it;
// FillStatistics comes last because it looks up the value boxes by name.
StatisticsWindow::StatisticsWindow(std::shared_ptr<const RunResult> result, QWidget* parent)
    : QWidget(parent), result_(std::move(result)) {
    setObjectName(QStringLiteral("FileStats"));
    setWindowTitle(RunWindowTitle(QStringLiteral("File Statistics"), result_->inputPath(),
                                  result_->summaries.get()));
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    TightenRows(this);
    buildHelpDisplay();
    FillStatistics();
    new EnterPressesButton(this, nullptr);
}

// The plots and quality windows are children of this one, so the base-class destructor deletes
// them after this body has run; disconnecting them first keeps their destroyed and
// correctionRequested signals from reaching takeKeysBack or this window's signal once the
// StatisticsWindow part is gone.
StatisticsWindow::~StatisticsWindow() {
    for (QWidget* window : std::initializer_list<QWidget*>{plots_, quality_}) {
        if (window != nullptr)
            window->disconnect(this);
    }
}

// The keys come back here when a window opened from here closes, whatever the
// window manager makes of it, so that they never land in another window.
void StatisticsWindow::takeKeysBack() {
    // A hidden window, such as one being closed, takes nothing back.
    if (isVisible())
        activateWindow();
}

// The figures in the user's decimal separator, worked out again from the frozen
// totals where it is not the result's '.'.
void StatisticsWindow::FillStatistics() {
    const char separator = DecimalSeparator();
    const std::vector<BoxText> figures =
        separator == '.' ? result_->figures : StatisticsFigures(result_->totals, separator);
    for (const BoxText& box : figures) {
        // Each figure names its box, and the name must match one given by valueBox; otherwise the
        // assertion fires in debug builds, and in release builds the figure is skipped without
        // notice.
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
    // The separators span both grid columns, so the lines also run under the button column.
    layout->addWidget(MakeSeparator(QStringLiteral("Line1"), this), 1, 0, 1, 2);
    layout->addLayout(buildCountsGroup(), 2, 0);
    layout->addWidget(MakeSeparator(QStringLiteral("Line2"), this), 3, 0, 1, 2);
    layout->addLayout(buildTriggerGroup(), 4, 0);
    layout->addWidget(MakeSeparator(QStringLiteral("Line3"), this), 5, 0, 1, 2);
    layout->addLayout(buildEfficiencyGroup(), 6, 0);
    // lblQualitySummary_ is created in buildButtonColumn, so that call must stay above this one.
    layout->addWidget(lblQualitySummary_, 7, 0, 1, 2);
    // Rows 0 to 7 hold the content; empty row 8 takes any extra height so the groups stay packed
    // at the top, and the stretch on column 0 keeps the button column at its natural width.
    layout->setRowStretch(8, 1);
    layout->setColumnStretch(0, 1);
}

// Three stacked parts: the file path box, the DAQ settings grid and the begin/end time grid. The
// path box is given width 0, so it has no fixed width and fills the row.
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
    // Row 1 mirrors the caption row: channel box n goes in column n, under the "Channels Enabled"
    // caption that spans columns 1 to 4, so the coincidence level follows in column 5.
    setup->addWidget(valueBox(QStringLiteral("txtSerialNumber"), -1, 100), 1, 0);
    for (int n = 1; n <= kChannels; ++n)
        setup->addWidget(valueBox(QStringLiteral("txtChEnable"), n, 24), 1, n);
    setup->addWidget(valueBox(QStringLiteral("txtCoincidenceLevel")), 1, 5);
    setup->addWidget(valueBox(QStringLiteral("txtVetoEnabled")), 1, 6);
    setup->addWidget(valueBox(QStringLiteral("txtPreTrigWindow")), 1, 7);
    setup->addWidget(valueBox(QStringLiteral("txtGateWindow")), 1, 8);
    setup->addWidget(valueBox(QStringLiteral("txtPostTrigWindow")), 1, 9);
    // Empty column 10 takes the spare width, keeping the fixed-size boxes together on the left.
    setup->setColumnStretch(10, 1);

    auto* times = new QGridLayout;
    times->addWidget(
        caption(QStringLiteral("Label36"), -1, QStringLiteral("Beginning Date/Time UTC")), 0, 0);
    times->addWidget(valueBox(QStringLiteral("txtBeginDate")), 0, 1);
    times->addWidget(valueBox(QStringLiteral("txtBeginTime"), -1, 90), 0, 2);
    times->addWidget(caption(QStringLiteral("Label37"), -1, QStringLiteral("Elapsed seconds")), 0,
                     4);
    times->addWidget(caption(QStringLiteral("Label2"), -1, QStringLiteral("Ending Date/Time UTC")),
                     1, 0);
    times->addWidget(valueBox(QStringLiteral("txtEndDate")), 1, 1);
    times->addWidget(valueBox(QStringLiteral("TxtEndTime"), -1, 90), 1, 2);
    times->addWidget(valueBox(QStringLiteral("txtElapsedSeconds"), -1, 90), 1, 4);
    // Empty column 3 keeps at least 24 px between the end time and the elapsed seconds; column 5
    // absorbs the spare width.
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
    // Each addCountRow call gives the grid row, the caption's grid column (its box goes one column
    // right), the Label1 index, the text, the box name and the box index. For example, "- No FPGA
    // clock" puts Label1 index 8 in column 0 and txtLine box 5 in column 1 of row 4.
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
    // Channel n goes in row 2 + n. With n = 4 that is row 6, level with "= Valid Data Lines" on
    // the left, using Label1 index 14, txtCoincidence box 4, and txtCoincidencePC box 4 (width 50)
    // in column 5 under the "%" header.
    for (int n = 1; n <= kChannels; ++n) {
        addCountRow(grid, 2 + n, 3, 10 + n, QStringLiteral("%1-fold Coincidences").arg(n),
                    coincidence, n);
        grid->addWidget(valueBox(QStringLiteral("txtCoincidencePC"), n, 50), 2 + n, 5);
    }
    addCountRow(grid, 7, 3, 15, QStringLiteral("Total Coincidences"), coincidence, 5);
    // Empty column 2 keeps at least 24 px between the two halves; column 6 takes the spare width.
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(6, 1);
    return grid;
}

// Trigger quality in the left column, triggers per channel in the right.
QLayout* StatisticsWindow::buildTriggerGroup() {
    auto* grid = new QGridLayout;
    const QString trig = QStringLiteral("txtTrig");
    // The left half uses txtTrig boxes 0 to 5 and Label1 indexes 16 to 21; the per-channel half
    // continues the same arrays at box 5 + n and index 21 + n.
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
    // Channel n goes in row n, so with four channels rows 1 to 4 are filled. Row 5 of column 5
    // then holds only the "Avg" header above txtTrigAvg, beside the Total row.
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
    // A fixed width of 220 with word wrap turns the long caption into a narrow block beside the
    // table, top-aligned with it.
    about->setWordWrap(true);
    about->setFixedWidth(220);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* table = new QGridLayout;
    table->addWidget(caption(QStringLiteral("Label9"), -1,
                             QStringLiteral("Chnl      Events                  % Eff")),
                     0, 0, 1, 3);
    // Caption names for channel rows 1 to 4, taken by index n - 1.
    const char* rowLabels[] = {"Label8", "Label10", "Label11", "Label12"};
    for (int n = 1; n <= kChannels; ++n) {
        table->addWidget(caption(QString::fromLatin1(rowLabels[n - 1]), -1, QString::number(n)), n,
                         0);
        table->addWidget(valueBox(QStringLiteral("txt3Event"), n), n, 1);
        table->addWidget(valueBox(QStringLiteral("txtEffPC"), n), n, 2);
    }
    // The total row sits below the channel rows and has no efficiency box.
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
    // The buttons start in the order Print, Close, Help. Plots and Quality are then inserted,
    // giving the final order Print, Plots (only when the result has summaries), Quality, Close,
    // Help.
    printButton_ = MakeButton(kStatisticsForm, QStringLiteral("cmdPrintWindow"),
                              QStringLiteral("Print"), this);
    closeButton_ =
        MakeButton(kStatisticsForm, QStringLiteral("cmdClose"), QStringLiteral("&Close"), this);
    helpButton_ =
        MakeButton(kStatisticsForm, QStringLiteral("cmdHelp"), HelpButtonCaption(false), this);
    auto* column = new QVBoxLayout;
    buttonColumn_ = column;
    for (QPushButton* button : {printButton_, closeButton_, helpButton_})
        column->addWidget(button);
    connect(printButton_, &QPushButton::clicked, this, [this] {
        // The print job is given the run's input path and its three output paths, read from the
        // shared result at click time.
        PrintWindow(this, {result_->inputPath(), result_->eventsPath(), result_->lifetimesPath(),
                           result_->csvPath()});
    });
    connect(closeButton_, &QPushButton::clicked, this, &StatisticsWindow::closeWindow);
    connect(helpButton_, &QPushButton::clicked, this, &StatisticsWindow::toggleHelp);
    if (result_->summaries) {
        plotsButton_ =
            MakeButton(kStatisticsForm, QStringLiteral("cmdPlots"), QStringLiteral("Plots"), this);
        column->insertWidget(1, plotsButton_);
        connect(plotsButton_, &QPushButton::clicked, this, &StatisticsWindow::showPlots);
    }
    qualityButton_ =
        MakeButton(kStatisticsForm, QStringLiteral("cmdQuality"), QStringLiteral("Quality"), this);
    // Quality goes directly below Plots when that button exists, and otherwise directly below
    // Print.
    column->insertWidget(result_->summaries ? 2 : 1, qualityButton_);
    connect(qualityButton_, &QPushButton::clicked, this, &StatisticsWindow::showQuality);
    const QString summary = QualitySummary(result_->findings.size());
    lblQualitySummary_ =
        MakeCaption(kStatisticsForm, QStringLiteral("lblQualitySummary"), summary, this);
    lblQualitySummary_->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    // The text depends on the number of quality findings; when it comes back empty, the label
    // stays hidden.
    lblQualitySummary_->setVisible(!summary.isEmpty());
    return column;
}

PlotsWindow* StatisticsWindow::plotsWindow() const {
    // Null before the first showPlots and again once the window is closed, because the QPointer
    // clears itself when the window, deleted on close, is destroyed.
    return plots_.data();
}

void StatisticsWindow::showPlots() {
    // The window is made once and reused while it is open; a later click only brings it to the
    // front. With this window as parent and the Qt::Window flag, it is a separate top-level window
    // that is still deleted with this one.
    if (plots_.isNull()) {
        // A window of its own that closes with this one, as the figures it shows do.
        plots_ = new PlotsWindow(result_, this);
        plots_->setWindowFlag(Qt::Window);
        plots_->setAttribute(Qt::WA_DeleteOnClose);
        // Closing it deletes it, and the focus then returns here.
        connect(plots_, &QObject::destroyed, this, &StatisticsWindow::takeKeysBack);
        // Placement happens only on creation, so a window the user has moved keeps its position on
        // later clicks.
        PlaceWindow(plots_, this, {ScreenRect(buttonColumn_)});
    }
    plots_->show();
    plots_->raise();
    plots_->activateWindow();
}

QualityWindow* StatisticsWindow::qualityWindow() const {
    // Null when no quality window is open, as for plotsWindow.
    return quality_.data();
}

void StatisticsWindow::showQuality() {
    if (quality_.isNull()) {
        // Like the plots: of this run, and closed with its window.
        quality_ = new QualityWindow(
            result_, RunWindowTitle(QStringLiteral("Data Quality"), result_->inputPath(), nullptr),
            this);
        quality_->setWindowFlag(Qt::Window);
        quality_->setAttribute(Qt::WA_DeleteOnClose);
        // Signal-to-signal: a correction asked for in the quality window is re-emitted by this
        // window unchanged.
        connect(quality_, &QualityWindow::correctionRequested, this,
                &StatisticsWindow::correctionRequested);
        connect(quality_, &QObject::destroyed, this, &StatisticsWindow::takeKeysBack);
        QList<QRect> keepInView;
        // The callback, set through setQualityKeepsInView, adds the controls the quality advice
        // points to; without it, only the button column is kept clear.
        if (qualityKeepsInView_)
            keepInView = qualityKeepsInView_();
        keepInView.append(ScreenRect(buttonColumn_));
        PlaceWindow(quality_, this, keepInView);
    }
    quality_->show();
    quality_->raise();
    quality_->activateWindow();
}

// Lies over the lower part of the window, outside the layout, so that showing
// it moves nothing.
void StatisticsWindow::buildHelpDisplay() {
    helpDisplay_ = MakeHelpDisplay(this);
}

QLineEdit* StatisticsWindow::valueBox(const QString& name, int index, int width) {
    // Every box starts with kNoFigure and keeps it unless FillStatistics finds a figure for its
    // name. A width of 0 or less leaves the box free to resize with the layout.
    auto* box = MakeValueBox(kStatisticsForm, name, QString::fromLatin1(kNoFigure), this, index);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

QLabel* StatisticsWindow::caption(const QString& name, int index, const QString& text,
                                  bool bordered) {
    QLabel* label = MakeCaption(kStatisticsForm, name, text, this, index);
    // Bordered captions get a plain box frame, as every counter row does.
    if (bordered)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

// One counter: its bordered row caption from the Label1 array and its box.
void StatisticsWindow::addCountRow(QGridLayout* grid, int row, int column, int labelIndex,
                                   const QString& text, const QString& boxName, int boxIndex) {
    // The caption takes the given column and its box the next one, in the same row.
    grid->addWidget(caption(QStringLiteral("Label1"), labelIndex, text, true), row, column);
    grid->addWidget(valueBox(boxName, boxIndex), row, column + 1);
}

void StatisticsWindow::toggleHelp() {
    // Whether to show is read before the visibility changes. On showing, the box is positioned
    // first and then raised above the value boxes it covers, since no layout manages it.
    const bool show = helpDisplay_->isHidden();
    if (show) {
        placeHelpDisplay();
        helpDisplay_->raise();
    }
    helpDisplay_->setVisible(show);
    helpButton_->setText(HelpButtonCaption(show));
}

// From the row of "= Valid Data Lines" down to the bottom, left of the buttons.
void StatisticsWindow::placeHelpDisplay() {
    if (layout() != nullptr)
        layout()->activate();
    const auto* validLines = findChild<QWidget*>(QStringLiteral("Label1_10"));
    // The left and bottom edges sit inside both the window's margins and the layout's margins.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int top = validLines->mapTo(this, QPoint(0, 0)).y();
    const int right = printButton_->mapTo(this, QPoint(0, 0)).x() - kHelpGap;
    // A QRect built from two points includes both corners, hence the -1 on the right and bottom.
    // For example, with Print at x = 600 and the gap of 6, the box ends at x = 593.
    helpDisplay_->setGeometry(
        QRect(QPoint(margins.left(), top), QPoint(right - 1, height() - margins.bottom() - 1)));
}

void StatisticsWindow::resizeEvent(QResizeEvent* event) {
    // Nothing in the layout moves the help box, so it is placed again on each resize, whether or
    // not it is shown.
    QWidget::resizeEvent(event);
    placeHelpDisplay();
}

void StatisticsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeHelpDisplay();
}

void StatisticsWindow::closeWindow() {
    // With WA_DeleteOnClose, close only schedules the deletion, so the signal can still be emitted
    // here; listeners find the window already hidden.
    close();
    emit closeClicked();
}

}  // namespace velk
