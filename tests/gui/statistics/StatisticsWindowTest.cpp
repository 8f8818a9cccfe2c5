/*
 * Qt Test suite for StatisticsWindow. Each case builds an AnalysisState from a batch pass over a
 * reference log in the golden data folder, wraps it in a RunResult and opens the window. It then
 * checks the named controls against golden JSON figures, and covers layout geometry, captions,
 * tool tips, the help panel, closing and tab order. run_ is computed once in initTestCase and
 * shared read-only by most cases. window_ is deleted in cleanup, and the default locale is set to
 * C before each case and put back to the system locale after it, so number text compares in C
 * unless a case changes it.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "batch/BatchRun.h"
#include "batch/RunResult.h"
#include "engine/RecordReader.h"
#include "gui/common/HelpText.h"
#include "gui/quality/QualityWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;

namespace {

// Folder of the reference logs and their JSON figures; file names are appended straight onto it,
// so it ends in a slash.
const QString kGolden = QStringLiteral(VELK_TEST_DATA "/golden/");

// The state after a batch run over a reference log that writes no output.
AnalysisState PassOver(const QString& name) {
    AnalysisState state;
    // The reader lives only inside this function while state.Input points at it, which is why
    // Input is cleared again before returning.
    RecordReader reader;
    if (!reader.open((kGolden + name).toStdString()))
        qFatal("cannot read %s", qPrintable(name));
    state.Input = &reader;
    OutputWriters writers;
    BatchRun run(state, writers);
    // begin must succeed before runToEnd; any status other than Finished stops the whole test
    // binary through qFatal rather than failing one case.
    if (!run.begin(BatchOptions{}) || run.runToEnd() != BatchStatus::Finished)
        qFatal("the pass over %s failed", qPrintable(name));
    // Both pointers are cleared so the returned copy points at neither the destroyed local reader
    // nor any output.
    state.Input = nullptr;
    state.Output = nullptr;
    // InputPath is the bare reference name, which the window titles show, e.g. "File Statistics —
    // sample-crlf.txt".
    state.InputPath = name.toStdString();
    return state;
}

// The result a finished run leaves with those totals.
std::shared_ptr<const RunResult> ResultOf(const PassTotals& totals,
                                          std::shared_ptr<const RunSummaries> summaries = nullptr) {
    // Default options, a Finished status and an empty fourth argument; summaries stay null unless
    // a caller passes them, as titleNamesTheRun does.
    return std::make_shared<const RunResult>(
        MakeRunResult(totals, BatchOptions{}, BatchStatus::Finished, {}, std::move(summaries)));
}

// Returns the "boxes" object of a golden JSON file; if that key is absent or not an object,
// toObject yields an empty object.
QJsonObject GoldenBoxes(const QString& name) {
    QFile file(kGolden + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("boxes"))
        .toObject();
}

// Maps the control's origin into the window's coordinates, so controls with different parents can
// be compared in one frame.
QRect GeometryIn(const QWidget* window, const QWidget* control) {
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

}  // namespace

class FileStatsWidgetTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boxesShowTheFiguresOfARun_data();
    void boxesShowTheFiguresOfARun();
    void boxesSitByTheirCaptions_data();
    void boxesSitByTheirCaptions();
    void decimalSeparatorFollowsTheLocale();
    void placeholdersWithoutEvents_data();
    void placeholdersWithoutEvents();
    void figuresAreReadOnce();
    void rowCaptions();
    void captions_data();
    void captions();
    void titleNamesTheRun();
    void toolTips_data();
    void toolTips();
    void helpTogglesAndLeavesButtonsFree();
    void closing_data();
    void closing();
    void tabGoesFromButtonToButton();

  private:
    // The window is stored in window_ so cleanup deletes it; a window that never becomes exposed
    // stops the run.
    StatisticsWindow* open(const AnalysisState& state) {
        window_ = new StatisticsWindow(ResultOf(state));
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_))
            qFatal("the window did not show");
        return window_;
    }
    // Null when no QLineEdit has that object name, so callers check before dereferencing where
    // absence is possible.
    QLineEdit* box(const QString& name) const { return window_->findChild<QLineEdit*>(name); }

    AnalysisState run_;
    // QPointer turns null when the window deletes itself, as in closing, which makes the delete in
    // cleanup harmless.
    QPointer<StatisticsWindow> window_;
};

void FileStatsWidgetTest::initTestCase() {
    run_ = PassOver(QStringLiteral("sample-crlf.txt"));
}

void FileStatsWidgetTest::init() {
    // C locale gives '.' as decimal separator, matching the golden figures.
    QLocale::setDefault(QLocale::c());
}

void FileStatsWidgetTest::cleanup() {
    delete window_;
    QLocale::setDefault(QLocale::system());
}

void FileStatsWidgetTest::boxesShowTheFiguresOfARun_data() {
    QTest::addColumn<QString>("log");
    QTest::newRow("clean run, CR LF") << "sample-crlf";
    QTest::newRow("faults, LF") << "sample-faults-lf";
}

void FileStatsWidgetTest::boxesShowTheFiguresOfARun() {
    QFETCH(QString, log);
    const AnalysisState state = PassOver(log + QStringLiteral(".txt"));
    open(state);
    // Every box of the reference with its text, and no other box.
    const QJsonObject golden = GoldenBoxes(log + QStringLiteral(".stats.json"));
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        // JSON keys go through ObjectNameOfKey before the lookup rather than being used as object
        // names directly.
        const QString name = ObjectNameOfKey(it.key());
        const QLineEdit* edit = box(name);
        QVERIFY2(edit != nullptr, qPrintable(name));
        QVERIFY2(edit->isReadOnly(), qPrintable(name));
        QVERIFY2(edit->text() == it.value().toString(),
                 qPrintable(name + ": " + edit->text() + " vs " + it.value().toString()));
    }
    // Equal counts mean the window has no line edit beyond the ones listed in the golden file.
    QCOMPARE(window_->findChildren<QLineEdit*>().size(), golden.size());
}

// A box stands right of its caption on the same row, or below a column head.
void FileStatsWidgetTest::boxesSitByTheirCaptions_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("above");
    const QList<QPair<const char*, const char*>> beside = {
        {"Label1_0", "txtLine_0"},         {"Label1_2", "txtLine_2"},
        {"Label1_6", "txtLine_3"},         {"Label1_8", "txtLine_5"},
        {"Label1_9", "txtLine_6"},         {"Label1_10", "txtLine_7"},
        {"Label1_3", "txtEvent_0"},        {"Label1_5", "txtEvent_2"},
        {"Label1_11", "txtCoincidence_1"}, {"Label1_14", "txtCoincidence_4"},
        {"Label1_15", "txtCoincidence_5"}, {"txtCoincidence_2", "txtCoincidencePC_2"},
        {"Label1_16", "txtTrig_0"},        {"Label1_18", "txtTrig_2"},
        {"Label1_21", "txtTrig_5"},        {"Label5", "txtAvgTrig"},
        {"Label1_22", "txtTrig_6"},        {"Label1_25", "txtTrig_9"},
        {"Label1_26", "txtTrig_10"},       {"txtTrig_7", "txtDifferencePC_2"},
        {"txtTrig_10", "txtTrigAvg"},      {"Label36", "txtBeginDate"},
        {"txtBeginDate", "txtBeginTime"},  {"Label2", "txtEndDate"},
        {"txtEndDate", "TxtEndTime"},      {"TxtEndTime", "txtElapsedSeconds"},
        {"Label8", "txt3Event_1"},         {"Label12", "txt3Event_4"},
        {"txt3Event_3", "txtEffPC_3"},     {"Label13", "txt3EventTotal"},
        {"txtChEnable_1", "txtChEnable_2"}};
    // Beside rows are named by the box alone, since each box appears at most once in this list.
    for (const auto& [caption, box] : beside)
        QTest::newRow(box) << caption << box << false;
    const QList<QPair<const char*, const char*>> heads = {
        {"Label16", "txtSerialNumber"},     {"Label17", "txtChEnable_1"},
        {"Label19", "txtCoincidenceLevel"}, {"Label25", "txtVetoEnabled"},
        {"Label18", "txtPreTrigWindow"},    {"Label23", "txtGateWindow"},
        {"Label24", "txtPostTrigWindow"},   {"Label37", "txtElapsedSeconds"},
        {"Label3", "txtCoincidencePC_1"},   {"Label4", "txtDifferencePC_1"},
        {"Label6", "txtTrigAvg"},           {"Label9", "txt3Event_1"},
        {"txtFilPath", "txtSerialNumber"}};
    // These rows are named by box and caption together, because a box can sit under two heads:
    // txtSerialNumber is under both Label16 and txtFilPath.
    for (const auto& [caption, box] : heads)
        QTest::newRow(qPrintable(QStringLiteral("%1 under %2").arg(box, caption)))
            << caption << box << true;
}

void FileStatsWidgetTest::boxesSitByTheirCaptions() {
    QFETCH(QString, caption);
    QFETCH(QString, box);
    QFETCH(bool, above);
    open(run_);
    const auto* head = window_->findChild<QWidget*>(caption);
    const auto* value = window_->findChild<QWidget*>(box);
    QVERIFY(head != nullptr && value != nullptr);
    const QRect c = GeometryIn(window_, head);
    const QRect v = GeometryIn(window_, value);
    if (above) {
        // Strict: the caption's bottom row must be above the box's top row, and the horizontal
        // spans must overlap.
        QVERIFY(c.bottom() < v.top());
        QVERIFY(c.left() < v.right() && v.left() < c.right());  // columns overlap
    } else {
        // The box starts right of the caption, and its vertical centre lies within the caption's
        // rows; e.g. a caption spanning y 10 to 30 accepts a box centred at y 20.
        QVERIFY(c.right() < v.left());
        QVERIFY(c.top() <= v.center().y() && v.center().y() <= c.bottom());
    }
}

void FileStatsWidgetTest::decimalSeparatorFollowsTheLocale() {
    // German uses ',' as decimal separator; it is set before the window opens, and cleanup
    // restores the system locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open(run_);
    const QString average = GoldenBoxes(QStringLiteral("sample-crlf.stats.json"))
                                .value(QStringLiteral("txtAvgTrig"))
                                .toString();
    // Without a '.' in the golden value the replace below would change nothing and the comparison
    // would prove nothing.
    QVERIFY(average.contains(QLatin1Char('.')));
    QCOMPARE(box(QStringLiteral("txtAvgTrig"))->text(),
             QString(average).replace(QLatin1Char('.'), QLatin1Char(',')));
}

void FileStatsWidgetTest::placeholdersWithoutEvents_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Twelve rows from three arrays times elements 1 to 4, e.g. "txtEffPC_3".
    for (int n = 1; n <= 4; ++n) {
        for (const char* array : {"txtCoincidencePC", "txtDifferencePC", "txtEffPC"}) {
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(n);
            QTest::newRow(qPrintable(name)) << name << "-";
        }
    }
    QTest::newRow("average triggers") << "txtAvgTrig"
                                      << "-";
    QTest::newRow("end date") << "txtEndDate"
                              << "-";
    QTest::newRow("end time") << "TxtEndTime"
                              << "-";
    QTest::newRow("elapsed") << "txtElapsedSeconds"
                             << "-";
    // The totals are counts and show zero.
    QTest::newRow("coincidence total") << "txtCoincidence_5"
                                       << "0";
    QTest::newRow("channel average") << "txtTrigAvg"
                                     << "0";
    QTest::newRow("missing total") << "txt3EventTotal"
                                   << "0";
    QTest::newRow("records") << "txtLine_0"
                             << "0";
    QTest::newRow("channel 1 not enabled") << "txtChEnable_1"
                                           << "";
    QTest::newRow("veto") << "txtVetoEnabled"
                          << "False";
}

void FileStatsWidgetTest::placeholdersWithoutEvents() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // A default-constructed state, as if no events were read.
    const AnalysisState empty;
    open(empty);
    QVERIFY(box(name) != nullptr);
    QCOMPARE(box(name)->text(), text);
}

// The figures are read once from a result the window keeps: with nothing else
// holding it, the boxes stay, and the quality window opened later is of that run.
void FileStatsWidgetTest::figuresAreReadOnce() {
    std::shared_ptr<const RunResult> result = ResultOf(run_);
    // Watches the result without owning it, so expiry would show that nothing else keeps it alive.
    const std::weak_ptr<const RunResult> watched = result;
    // Moving hands the window the only strong reference.
    window_ = new StatisticsWindow(std::move(result));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    const QString records = box(QStringLiteral("txtLine_0"))->text();
    QVERIFY(!watched.expired());
    // Pending events and a repaint must not reload the boxes; the records text stays as first
    // read.
    QCoreApplication::processEvents();
    window_->repaint();
    QCOMPARE(box(QStringLiteral("txtLine_0"))->text(), records);
    QVERIFY(box(QStringLiteral("txtAvgTrig"))->text() != QStringLiteral("-"));
    // The quality window is opened from the kept result, so its title names the same input file.
    Click(window_, QStringLiteral("cmdQuality"));
    QVERIFY(window_->qualityWindow() != nullptr);
    QCOMPARE(window_->qualityWindow()->windowTitle(),
             QStringLiteral("Data Quality — sample-crlf.txt"));
}

// The row captions form one array without element 7, each with a border.
void FileStatsWidgetTest::rowCaptions() {
    open(run_);
    // Names Label1_0 to Label1_26, 27 in all; every one exists except element 7.
    for (int n = 0; n <= 26; ++n) {
        const auto* label = window_->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(n));
        QCOMPARE(label != nullptr, n != 7);
        if (label != nullptr)
            QVERIFY2(label->frameShape() == QFrame::Box, qPrintable(label->objectName()));
    }
    // The line boxes also have no element 4.
    QVERIFY(box(QStringLiteral("txtLine_4")) == nullptr);
    // Line1 to Line3 are horizontal rule frames.
    for (const char* name : {"Line1", "Line2", "Line3"}) {
        const auto* line = window_->findChild<QFrame*>(QLatin1String(name));
        QVERIFY(line != nullptr);
        QCOMPARE(line->frameShape(), QFrame::HLine);
    }
}

void FileStatsWidgetTest::captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bordered");
    QTest::newRow("invalid GPS row") << "Label1_6"
                                     << "- Invalid GPS Status" << true;
    QTest::newRow("valid lines row") << "Label1_10"
                                     << "= Valid Data Lines" << true;
    QTest::newRow("4-fold row") << "Label1_14"
                                << "4-fold Coincidences" << true;
    QTest::newRow("falling before row") << "Label1_18"
                                        << "- Falling before Rise" << true;
    QTest::newRow("channel total row") << "Label1_26"
                                       << "Total" << true;
    QTest::newRow("average per event") << "Label5"
                                       << "Avg Triggers/event" << true;
    QTest::newRow("begin row") << "Label36"
                               << "Beginning Date/Time UTC" << false;
    QTest::newRow("end row") << "Label2"
                             << "Ending Date/Time UTC" << false;
    QTest::newRow("percent head") << "Label3"
                                  << "%" << false;
    QTest::newRow("efficiency head") << "Label9"
                                     << "Chnl      Events                  % Eff" << false;
    QTest::newRow("efficiency note")
        << "Label7"
        << "Efficiency Studies:     Based on all 4 counters stacked.  Number of events with one "
           "and only one channel missing"
        << false;
    QTest::newRow("print") << "cmdPrintWindow"
                           << "Print" << false;
    QTest::newRow("close") << "cmdClose"
                           << "&Close" << false;
    QTest::newRow("help") << "cmdHelp"
                          << "Help" << false;
}

void FileStatsWidgetTest::captions() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, bordered);
    open(run_);
    const QWidget* control = window_->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // The "text" property works for both QLabel and QPushButton, so one column serves labels and
    // buttons.
    QCOMPARE(control->property("text").toString(), text);
    // The bordered column is only checked for labels; for buttons it is ignored.
    if (const auto* label = qobject_cast<const QLabel*>(control))
        QCOMPARE(label->frameShape() == QFrame::Box, bordered);
    QCOMPARE(window_->windowTitle(), QStringLiteral("File Statistics — sample-crlf.txt"));
}

// The title names the run the figures are of: its input file, and the lifetime
// limits of the summaries the plots come from.
void FileStatsWidgetTest::titleNamesTheRun() {
    // The window is not shown; the title is already set at construction, with both summary limits.
    window_ = new StatisticsWindow(ResultOf(run_, std::make_shared<RunSummaries>(300, 5000)));
    QCOMPARE(window_->windowTitle(),
             QStringLiteral("File Statistics — sample-crlf.txt (lifetimes 300 to 5000 ns)"));
}

void FileStatsWidgetTest::toolTips_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    // Tool tips are compared exactly, doubled and trailing blanks included.
    const QString enabled =
        "Channels Enabled: Lists each of the four channels (1-4) that are enabled by the DAQ to "
        "take data.  This information is extracted from one of the header records created when "
        "the  user executed the V1 command.";
    QTest::newRow("first channel box") << "txtChEnable_1" << enabled;
    QTest::newRow("last channel box") << "txtChEnable_4" << enabled;
    QTest::newRow("end time, trailing blanks")
        << "TxtEndTime"
        << "Ending Date/Time: This is the UTC date and Time from the last event of the input "
           "file.  It is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  ";
    QTest::newRow("element 7 of the line boxes")
        << "txtLine_7"
        << "Valid Data Lines: Usable Data Lines (i.e. without Invalid GPS, No FPGA, & No GPS "
           "update)";
    QTest::newRow("coincidence total, leading blank")
        << "txtCoincidence_5"
        << " Total Coincidences: This is the sum of all 4 n-fold counts.  It should equal the "
           "Valid Event count.";
    QTest::newRow("percent, n kept") << "txtCoincidencePC_3"
                                     << "%:  This is the ratio of n-fold events to all events";
    QTest::newRow("channel total")
        << "txtTrig_10"
        << "Total: This is the sum of all 4 Ch n Trigger counts.  It should equal the Triggers "
           "Total count.";
    QTest::newRow("average") << "txtTrigAvg"
                             << "Avg: Total / 4";
    QTest::newRow("efficiency label") << "Label7"
                                      << "Efficiency Studies:  ";
    QTest::newRow("close")
        << "cmdClose"
        << "Close:  This button will close the FileStats form and return to the Processing form.";
    // An empty string means the control has no tool tip.
    QTest::newRow("help has none") << "cmdHelp"
                                   << "";
    QTest::newRow("help box has none") << "HelpDisplay"
                                       << "";
    QTest::newRow("row caption has none") << "Label1_0"
                                          << "";
}

void FileStatsWidgetTest::toolTips() {
    QFETCH(QString, name);
    QFETCH(QString, tip);
    open(run_);
    const QWidget* control = window_->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->toolTip(), tip);
}

void FileStatsWidgetTest::helpTogglesAndLeavesButtonsFree() {
    open(run_);
    auto* help = window_->findChild<QPlainTextEdit*>(QStringLiteral("HelpDisplay"));
    auto* button = window_->findChild<QPushButton*>(QStringLiteral("cmdHelp"));
    QVERIFY(help != nullptr && button != nullptr);
    // The help panel starts hidden.
    QVERIFY(help->isHidden());
    QVERIFY(help->isReadOnly());
    QVERIFY(AsciiAdvancesEqual(help->font()));
    QString text = QString::fromStdString(DataFormatHelpText());
    // The help text may carry CR LF endings; they become LF before comparing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The editor's plain text lacks the final newline, so one is appended first.
    QCOMPARE(help->toPlainText() + QLatin1Char('\n'), text);

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(help->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Close Help"));
    const QRect area = help->geometry();
    // These controls must lie wholly inside the shown help area.
    for (const char* covered :
         {"txtLine_7", "Label1_10", "txtCoincidence_4", "txtEffPC_4", "txt3EventTotal"})
        QVERIFY2(area.contains(GeometryIn(window_, window_->findChild<QWidget*>(covered))),
                 covered);
    // These must not touch the help area at all, so the buttons stay clickable while help is open.
    for (const char* free :
         {"txtLine_6", "txtCoincidence_3", "cmdPrintWindow", "cmdClose", "cmdHelp"})
        QVERIFY2(!area.intersects(GeometryIn(window_, window_->findChild<QWidget*>(free))), free);

    // A second click hides the panel and restores the caption.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(help->isHidden());
    QCOMPARE(button->text(), QStringLiteral("Help"));
}

void FileStatsWidgetTest::closing_data() {
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("emitted");
    // Only the Close button emits closeClicked; closing from the window frame emits none.
    QTest::newRow("Close button") << true << 1;
    QTest::newRow("window frame") << false << 0;
}

void FileStatsWidgetTest::closing() {
    QFETCH(bool, byButton);
    QFETCH(int, emitted);
    open(run_);
    // The spy is attached before the close so it catches a synchronous emission.
    QSignalSpy closed(window_.data(), &StatisticsWindow::closeClicked);
    if (byButton)
        QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
    else
        window_->close();
    QCOMPARE(closed.count(), emitted);
    // Polls until the window has been deleted, which nulls the QPointer.
    QTRY_VERIFY(window_.isNull());  // unloaded
}

// Tab runs through the buttons alone, every one of them, and back to the first;
// a figure is still selected with the mouse.
void FileStatsWidgetTest::tabGoesFromButtonToButton() {
    StatisticsWindow* window = open(run_);
    // Keyboard focus needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QStringList visited;
    // At most 12 presses; the loop stops at the first repeated widget, which means the tab cycle
    // has closed.
    for (int tab = 0; tab < 12; ++tab) {
        QWidget* focused = window->focusWidget();
        QVERIFY(focused != nullptr);
        if (visited.contains(focused->objectName()))
            break;
        visited.append(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QStringList buttons;
    for (const QPushButton* button : window->findChildren<QPushButton*>())
        buttons.append(button->objectName());
    // Both lists are sorted because only the set matters; a line edit in the cycle or a skipped
    // button makes them differ.
    std::sort(visited.begin(), visited.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(visited, buttons);

    QLineEdit* figure = box(QStringLiteral("txtLine_0"));
    // A double click gives the box focus and selects text, so figures take mouse focus though tab
    // passes them by.
    QTest::mouseDClick(figure, Qt::LeftButton);
    QCOMPARE(window->focusWidget(), figure);
    QVERIFY(figure->hasSelectedText());
}

// Creates the application and runs each private slot with its data rows; the moc include supplies
// the Q_OBJECT code for this class.
QTEST_MAIN(FileStatsWidgetTest)
#include "StatisticsWindowTest.moc"
