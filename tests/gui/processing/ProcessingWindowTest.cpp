// The processing window driven as a user drives it: check boxes, limit boxes,
// Process, the file chooser and the message boxes.

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/processing/ProcessingWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/ProcessingRig.h"
#include "support/QtWait.h"
#include "tools/GeneratedLog.h"

using namespace velk;
using namespace velk::test;

namespace {

// Controls shown from the load onward, whatever is ticked; each check expects an empty list back,
// meaning no control is off from what is asked.
const QStringList kAlwaysShown{
    "Label1",        "Label2", "txtInputFile", "Label3",      "cmdReview",     "Label4",
    "chkStatistics", "Label5", "chkEvent",     "chkLifetime", "cmdProcess",    "cmdExit",
    "Label6",        "Line1",  "Line2",        "Line3",       "cmdOpenAnother"};
// The limit labels and boxes are shown only while chkLifetime is ticked.
const QStringList kLimitControls{"lblLifetime1", "lblLifetime2", "lblLifetime3",
                                 "txtMinimumLifetime", "txtMaximumLifetime"};
// Controls shown during a run; after it the bar hides, while the record label and count stay.
const QStringList kRunControls{"ProgressBar1", "Label10", "txtRecordsRead"};
// Shown once a run writes events and kept on show after it, even by a later run without events.
const QStringList kEventControls{"Label11", "Label12", "txtEventsFile", "txtEventsWritten"};
const QStringList kLifetimeControls{"Label13", "Label14", "txtLifetimesFile",
                                    "txtLifetimesWritten"};
// Disabled for the length of a run and enabled again when it ends; Exit stays enabled throughout
// so a run can be left.
const QStringList kLockedDuringRun{"cmdProcess",        "cmdReview",   "chkStatistics",
                                   "chkEvent",          "chkLifetime", "txtMinimumLifetime",
                                   "txtMaximumLifetime"};

QByteArray ExampleBytes() {
    return ReadBytes(ExampleLog());
}

// The number at the start of the last record line of an output file.
qint64 LastRecordNumber(const QByteArray& file) {
    const QList<QByteArray> lines = file.trimmed().split('\n');
    return lines.isEmpty() ? -1 : lines.last().simplified().split(' ').first().toLongLong();
}

}  // namespace

class ProcessingWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void loadShowsOnlyTheStartControls();
    void inputThatCannotBeReadFailsToLoad_data();
    void inputThatCannotBeReadFailsToLoad();
    void lifetimeLimitControlsFollowTheBox();
    void controlsBeforeDuringAndAfterARun_data();
    void controlsBeforeDuringAndAfterARun();
    void progressAndCountersFollowTheEngine_data();
    void progressAndCountersFollowTheEngine();
    void limitsReachTheLifetimesFile_data();
    void limitsReachTheLifetimesFile();
    void olderBoardControlsReachThePass_data();
    void olderBoardControlsReachThePass();
    void badLimitStopsTheRunBeforeAnyChooser_data();
    void badLimitStopsTheRunBeforeAnyChooser();
    void refusedChoiceAbandonsTheRun_data();
    void refusedChoiceAbandonsTheRun();
    void eventsCsvIsChosenLikeTheEventsFileAndHoldsItsEvents();
    void existingOutputIsReplacedOnlyWhenAgreed_data();
    void existingOutputIsReplacedOnlyWhenAgreed();
    void outputFailureIsNeverShownAsSuccess_data();
    void outputFailureIsNeverShownAsSuccess();
    void secondRunRewritesItsFile();
    void secondRunWithoutEventsKeepsTheOldFile();
    void clicksDuringARunStartNothing();
    void processWithNothingTickedGivesAHint_data();
    void processWithNothingTickedGivesAHint();
    void exitDuringARunClosesTheFilesCompletely();
    void exitInTheChooserEndsTheProgramBeforeAnyFileIsOpened();
    void leavingTheWindow_data();
    void leavingTheWindow();
    void reviewHidesTheWindowUntilItCloses();
    void enterPressesTheFocusedOrDefaultButton_data();
    void enterPressesTheFocusedOrDefaultButton();
    void keyboardRunLeavesTheFocusOffExit();
};

void ProcessingWidgetTest::loadShowsOnlyTheStartControls() {
    ProcessingRig rig(ExampleBytes());
    // rig.loaded holds the result of the window's load of the rig's input file.
    QVERIFY(rig.loaded);
    QCOMPARE(rig.text("txtInputFile"), rig.input);
    // The load starts no pass.
    QVERIFY(rig.window.session() == nullptr);
    QVERIFY(rig.window.lastResult() == nullptr);
    // Only the start controls are on show: all limit, run and output controls stay hidden until
    // they are needed.
    QCOMPARE(ControlsNotAsExpected(&rig.window, kAlwaysShown, true), QStringList{});
    QCOMPARE(
        ControlsNotAsExpected(
            &rig.window, kLimitControls + kRunControls + kEventControls + kLifetimeControls, false),
        QStringList{});
}

void ProcessingWidgetTest::inputThatCannotBeReadFailsToLoad_data() {
    QTest::addColumn<QString>("name");
    // Both a name that does not exist and a folder must fail to load.
    QTest::newRow("missing file") << "no-such-log.txt";
    QTest::newRow("folder") << "folder";
}

void ProcessingWidgetTest::inputThatCannotBeReadFailsToLoad() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The folder is made in every row, so the missing-file row shows that the check looks at the
    // exact name.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    FileSelectionWindow chooser;
    ProcessingWindow window(chooser);

    // load takes a std::string path and returns false when the input cannot be opened.
    QVERIFY(!window.load(dir.filePath(name).toStdString()));
    QVERIFY2(window.loadError().contains(name), qPrintable(window.loadError()));
    // A failed load leaves the input box empty and no input open, so no run can start on it.
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("txtInputFile"))->text(), QString());
    QVERIFY(!window.inputOpen());
}

void ProcessingWidgetTest::lifetimeLimitControlsFollowTheBox() {
    ProcessingRig rig(ExampleBytes());
    // Ticking on, off, on, off checks showing from hidden and hiding from shown twice each.
    for (bool ticked : {true, false, true, false}) {
        rig.tick(QStringLiteral("chkLifetime"), ticked);
        QCOMPARE(ControlsNotAsExpected(&rig.window, kLimitControls, ticked), QStringList{});
    }
    // The defaults must survive the boxes being hidden and shown again.
    QCOMPARE(rig.text("txtMinimumLifetime"), QStringLiteral("200"));
    QCOMPARE(rig.text("txtMaximumLifetime"), QStringLiteral("10000"));
}

void ProcessingWidgetTest::controlsBeforeDuringAndAfterARun_data() {
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("lifetimes");
    QTest::newRow("no output") << false << false;
    QTest::newRow("events only") << true << false;
    QTest::newRow("lifetimes only") << false << true;
    QTest::newRow("both outputs") << true << true;
}

void ProcessingWidgetTest::controlsBeforeDuringAndAfterARun() {
    QFETCH(bool, events);
    QFETCH(bool, lifetimes);
    // The sample's CRLF golden log has enough records for a zero slice time to produce several
    // slices.
    ProcessingRig rig(ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/sample-crlf.txt")));
    rig.window.setSliceTime(std::chrono::nanoseconds(0));  // several slices to watch
    rig.tick(QStringLiteral("chkEvent"), events);
    rig.tick(QStringLiteral("chkLifetime"), lifetimes);
    // Answers are queued before Process, and the rig hands each one to the chooser that shows the
    // matching prompt.
    if (events)
        rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    if (lifetimes)
        rig.answers.answerChooser(kLifetimesPrompt, TypeNewName(rig.dir.path(), "lifetimes"));
    // With both outputs on, the limit controls count as shown because chkLifetime is ticked.
    const QStringList outputShown =
        (events ? kEventControls : QStringList{}) +
        (lifetimes ? kLifetimeControls + kLimitControls : QStringList{});
    const QStringList outputHidden =
        (events ? QStringList{} : kEventControls) +
        (lifetimes ? QStringList{} : kLifetimeControls + kLimitControls);

    QStringList wrongDuringRun;
    int slicesSeen = 0;
    // Every slice runs all four checks, and a slice where all of them pass adds nothing to the
    // list.
    connect(&rig.window, &ProcessingWindow::progressShown, &rig.window, [&] {
        ++slicesSeen;
        wrongDuringRun << ControlsNotAsExpected(&rig.window,
                                                kAlwaysShown + kRunControls + outputShown, true)
                       << ControlsNotAsExpected(&rig.window, outputHidden, false)
                       << ControlsNotEnabledAs(&rig.window, kLockedDuringRun, false)
                       << ControlsNotEnabledAs(&rig.window, {"cmdExit"}, true);
    });
    QVERIFY(rig.processToEnd());

    // More than one slice proves that the checks ran while the run was going on, not only at its
    // last step.
    QVERIFY(slicesSeen > 1);
    QCOMPARE(wrongDuringRun, QStringList{});
    // After the run the bar is hidden again while the record count and the output controls stay.
    QCOMPARE(ControlsNotAsExpected(&rig.window, {"ProgressBar1"}, false), QStringList{});
    QCOMPARE(ControlsNotAsExpected(
                 &rig.window, kAlwaysShown + QStringList{"Label10", "txtRecordsRead"} + outputShown,
                 true),
             QStringList{});
    QCOMPARE(ControlsNotAsExpected(&rig.window, outputHidden, false), QStringList{});
    QCOMPARE(ControlsNotEnabledAs(&rig.window, kLockedDuringRun, true), QStringList{});
    // Every queued chooser answer was used, and no message box was shown.
    QVERIFY(rig.answers.allAnswered());
    QCOMPARE(rig.answers.messages(), QStringList{});
}

void ProcessingWidgetTest::progressAndCountersFollowTheEngine_data() {
    QTest::addColumn<QByteArray>("log");
    const QByteArray example = ExampleBytes();
    QTest::newRow("bundled example") << example;
    QTest::newRow("LF line ends with faults")
        << ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/sample-faults-lf.txt"));
    QTest::newRow("empty file") << QByteArray();
    // The first record line alone, with its CR and everything after it cut off, so the last line
    // has no line end at all.
    QTest::newRow("one line, no line end") << example.left(example.indexOf('\r'));
}

// Between slices the boxes and the bar show the state as it is; at the end the
// exact final counts of a plain pass over the same bytes.
void ProcessingWidgetTest::progressAndCountersFollowTheEngine() {
    QFETCH(QByteArray, log);
    ProcessingRig rig(log);
    // Zero slice time gives a progress signal after each slice, so the bar is checked at many
    // points of the run.
    rig.window.setSliceTime(std::chrono::nanoseconds(0));
    auto* bar = rig.control<QProgressBar>(QStringLiteral("ProgressBar1"));
    QStringList wrong;
    int lastValue = 0;
    connect(&rig.window, &ProcessingWindow::progressShown, &rig.window, [&] {
        // The session's own reader gives the bytes read so far and the input's length at each
        // slice.
        const RecordReader* input = rig.window.session()->ownInput();
        // The percentage is truncated by integer division: 250 bytes of 1000 give 25, and 999 of
        // 1000 give 99, not 100.
        const int expected = static_cast<int>(input->bytesRead() * 100 / input->length());
        // The bar must show the exact percentage and must never go back below an earlier value.
        if (bar->value() != expected || bar->value() < lastValue)
            wrong << QStringLiteral("bar %1, expected %2").arg(bar->value()).arg(expected);
        lastValue = bar->value();
        if (rig.text("txtRecordsRead") !=
            QString::number(rig.window.session()->state().RecordsRead))
            wrong << QStringLiteral("records box %1").arg(rig.text("txtRecordsRead"));
    });
    rig.tick(QStringLiteral("chkStatistics"), true);
    QVERIFY(rig.processToEnd());

    // A plain pass in memory over the same bytes gives the counts the window's sliced run must end
    // with.
    MemoryPass plain(log.toStdString());
    plain.runToEnd();
    QCOMPARE(wrong, QStringList{});
    QVERIFY(rig.result().counters() == plain.state.Counters);
    QCOMPARE(rig.text("txtRecordsRead"), QString::number(plain.state.RecordsRead));
    // With no output ticked both written counts must read 0, not stay empty.
    QCOMPARE(rig.text("txtEventsWritten"), QStringLiteral("0"));
    QCOMPARE(rig.text("txtLifetimesWritten"), QStringLiteral("0"));
    QVERIFY(!bar->isVisible());
    // For an empty log the bar never moved from 0.
    if (log.isEmpty())
        QCOMPARE(bar->value(), 0);
    // Statistics were ticked, so a successful run opens and shows the statistics window.
    QVERIFY(rig.window.statisticsWindow() != nullptr);
    QVERIFY(rig.window.statisticsWindow()->isVisible());
}

void ProcessingWidgetTest::olderBoardControlsReachThePass_data() {
    QTest::addColumn<bool>("oldBoard");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<qint64>("clockHz");  // what the pass timed its events by, 0 for 25 MHz
    QTest::addColumn<bool>("everyEvent");
    // Neither option: the pass keeps its default clock, shown as 0, and not every one of the 400
    // events is valid.
    QTest::newRow("neither") << false << "" << qint64{0} << false;
    QTest::newRow("older board, its own clock") << true << "" << qint64{41666661} << true;
    // Spaces around a typed clock are allowed, and the typed value is the one the pass uses.
    QTest::newRow("older board, clock given") << true << " 41000000 " << qint64{41000000} << true;
    // auto finds the log's own clock without the older-board option, but without that option not
    // every event is valid.
    QTest::newRow("clock auto alone") << false << "auto" << qint64{41666661} << false;
}

// A log of the older series: the check box reads its timing status 2, and the clock
// is the one the box gives, or the log's own.
void ProcessingWidgetTest::olderBoardControlsReachThePass() {
    QFETCH(bool, oldBoard);
    QFETCH(QString, clock);
    QFETCH(qint64, clockHz);
    QFETCH(bool, everyEvent);
    loggen::Options options;
    options.events = 400;
    // The generator makes a log of the older series, with 400 events.
    options.quirks = loggen::kQuirkOldBoard;
    const std::string log = GenerateLog(options);
    ProcessingRig rig(QByteArray::fromStdString(log));
    QVERIFY(rig.loaded);
    rig.tick(QStringLiteral("chkOldBoard"), oldBoard);
    // An empty box leaves the clock to the pass; it is set even when empty so every row goes
    // through the same path.
    rig.control<QLineEdit>(QStringLiteral("txtClockHz"))->setText(clock);
    QVERIFY(rig.processToEnd());
    QVERIFY(rig.lastRunSucceeded);
    QCOMPARE(rig.result().totals.ClockHz, clockHz);
    // All 400 events count as valid only when the older-board box is ticked.
    QCOMPARE(rig.result().totals.Counters.ValidEvents == 400, everyEvent);
}

void ProcessingWidgetTest::limitsReachTheLifetimesFile_data() {
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::newRow("defaults") << "200"
                              << "10000";
    // The halves round to the even neighbour, 150.5 to 150 and 2500.5 to 2500, and the file must
    // match the batch tool's rounding of the same text.
    QTest::newRow("halves to the even neighbour") << "150.5"
                                                  << "2500.5";
    QTest::newRow("blanks and exponent") << " 300 "
                                         << "1e4";
    // The lowest and highest 32-bit values are accepted as they are.
    QTest::newRow("32-bit ends") << "-2147483648"
                                 << "2147483647";
}

void ProcessingWidgetTest::limitsReachTheLifetimesFile() {
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    ProcessingRig rig(ExampleBytes());
    rig.tick(QStringLiteral("chkLifetime"), true);
    rig.control<QLineEdit>(QStringLiteral("txtMinimumLifetime"))->setText(minimum);
    rig.control<QLineEdit>(QStringLiteral("txtMaximumLifetime"))->setText(maximum);
    // The typed name gui becomes gui.txt, read back below.
    rig.answers.answerChooser(kLifetimesPrompt, TypeNewName(rig.dir.path(), "gui"));
    QVERIFY(rig.processToEnd());
    QCOMPARE(rig.answers.messages(), QStringList{});

    // The batch tool is run on the same input with the same limit text, and its file is the one
    // the window's file must equal byte for byte.
    QVERIFY(RunBatch(
        {rig.input, "--lifetimes", rig.path("batch.txt"), "--min", minimum, "--max", maximum}));
    const QByteArray expected = ReadBytes(rig.path("batch.txt"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ReadBytes(rig.path("gui.txt")), expected);
    // The box counts the lines of the file, which are numbered from 1.
    QCOMPARE(rig.text("txtLifetimesWritten"), QString::number(LastRecordNumber(expected)));
}

void ProcessingWidgetTest::badLimitStopsTheRunBeforeAnyChooser_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("word") << "txtMinimumLifetime"
                          << "abc"
                          << "Minimum";
    // Every row names the box that is filled, the text typed into it and the caption the message
    // must name.
    QTest::newRow("too large for 32 bits") << "txtMaximumLifetime"
                                           << "99999999999"
                                           << "Maximum";
    // 2147483648 is one more than the largest 32-bit value, so it must be refused, not wrapped
    // round to a negative limit.
    QTest::newRow("one past the top") << "txtMaximumLifetime"
                                      << "2147483648"
                                      << "Maximum";
    QTest::newRow("one past the bottom") << "txtMinimumLifetime"
                                         << "-2147483649"
                                         << "Minimum";
    QTest::newRow("empty") << "txtMinimumLifetime"
                           << ""
                           << "Minimum";
    QTest::newRow("number then text") << "txtMaximumLifetime"
                                      << "12ns"
                                      << "Maximum";
    // 20000 is a valid minimum but above the default maximum of 10000, so the message names the
    // Maximum caption while the focus goes to the minimum box.
    QTest::newRow("minimum above the maximum") << "txtMinimumLifetime"
                                               << "20000"
                                               << "Maximum";
}

void ProcessingWidgetTest::badLimitStopsTheRunBeforeAnyChooser() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    ProcessingRig rig(ExampleBytes());
    // A first run with nothing ticked gives a result and a record count for the refused run to
    // leave untouched.
    QVERIFY(rig.processToEnd());  // a first run, whose counts must survive
    const std::shared_ptr<const RunResult> before = rig.window.lastResult();
    const QString recordsShown = rig.text("txtRecordsRead");
    const FolderListing files = ListFolder(rig.dir.path());
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.tick(QStringLiteral("chkLifetime"), true);
    // The text is set after the ticks, once the limit boxes are shown.
    rig.control<QLineEdit>(box)->setText(text);

    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    rig.press(QStringLiteral("cmdProcess"));
    // Draining events lets any chooser or message box the bad press might open appear before the
    // checks.
    test::DrainEvents();

    // One message, beside the form, naming the box and what was typed; no dialog.
    const QString message = rig.control<QLabel>(QStringLiteral("lblMessage"))->text();
    QVERIFY2(message.contains(caption) && message.contains(text) &&
                 message.contains(QStringLiteral("not started")),
             qPrintable(message));
    QCOMPARE(rig.answers.messages(), QStringList{});
    // The focus goes to the box that holds the bad text, ready to be corrected.
    QVERIFY(rig.control<QLineEdit>(box)->hasFocus());
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
    QVERIFY(!rig.window.isRunning());
    QCOMPARE(finished.count(), 0);
    // The same shared pointer means no new result was stored by the refused press.
    QVERIFY(rig.window.lastResult() == before);
    QCOMPARE(rig.text("txtRecordsRead"), recordsShown);
    QCOMPARE(ChangedSince(files, rig.dir.path()), QStringList{});
}

void ProcessingWidgetTest::refusedChoiceAbandonsTheRun_data() {
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("lifetimes");
    // Per chooser shown: "events:" or "lifetimes:", then "close", "pick:NAME" or
    // "type:NAME". A refused name leaves its chooser on show for the next answer.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("because");
    // How many "replace?" questions are asked (and answered Yes).
    QTest::addColumn<int>("questions");
    QTest::newRow("events chooser closed")
        << true << false << QStringList{"events:close"} << "" << 0;
    QTest::newRow("lifetimes chooser closed after the events file was chosen")
        << true << true << QStringList{"events:pick:existing.txt", "lifetimes:close"} << "" << 1;
    QTest::newRow("input chosen as events file")
        << true << false << QStringList{"events:pick:input.txt", "events:close"}
        << "is the input file" << 0;
    QTest::newRow("input chosen as lifetimes file")
        << true << true
        << QStringList{"events:type:new", "lifetimes:pick:input.txt", "lifetimes:close"}
        << "is the input file" << 0;
    // The second pick of existing.txt is refused as the same file as the events output, after only
    // the events file's replace question.
    QTest::newRow("one file for both outputs")
        << true << true
        << QStringList{"events:pick:existing.txt", "lifetimes:pick:existing.txt", "lifetimes:close"}
        << "same file" << 1;
}

void ProcessingWidgetTest::refusedChoiceAbandonsTheRun() {
    QFETCH(bool, events);
    QFETCH(bool, lifetimes);
    QFETCH(QStringList, answers);
    QFETCH(QString, because);
    QFETCH(int, questions);
    ProcessingRig rig(ExampleBytes());
    QVERIFY(rig.processToEnd());  // a first run, whose counts must survive
    const std::shared_ptr<const RunResult> before = rig.window.lastResult();
    const QString recordsShown = rig.text("txtRecordsRead");
    QVERIFY(WriteBytes(rig.path("existing.txt"), "an earlier file, to be kept\n"));
    const FolderListing files = ListFolder(rig.dir.path());

    rig.tick(QStringLiteral("chkEvent"), events);
    rig.tick(QStringLiteral("chkLifetime"), lifetimes);
    // An answer such as "events:pick:existing.txt" splits into prompt "events", how "pick" and
    // name "existing.txt"; section from 2 onward keeps a name with colons whole.
    for (const QString& answer : answers) {
        const QString prompt =
            answer.section(':', 0, 0) == "events" ? kEventsPrompt : kLifetimesPrompt;
        const QString how = answer.section(':', 1, 1);
        const QString name = answer.section(':', 2);
        rig.answers.answerChooser(prompt, how == "close"  ? CloseThroughFrame()
                                          : how == "pick" ? PickFile(rig.dir.path(), name)
                                                          : TypeNewName(rig.dir.path(), name));
    }
    // Yes answers are queued for the expected number of replace questions.
    for (int i = 0; i < questions; ++i)
        rig.answers.answerQuestion(QMessageBox::Yes);
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    rig.press(QStringLiteral("cmdProcess"));
    // An empty reason marks the rows where a chooser is closed, which must end with no message at
    // all.
    if (because.isEmpty()) {
        // Closing a chooser cancels quietly, like Cancel.
        QTRY_VERIFY(rig.answers.allAnswered());
        test::DrainEvents();
        QCOMPARE(rig.answers.messages(), QStringList{});
    } else {
        QTRY_VERIFY(rig.answers.allAnswered());
        QTRY_COMPARE(rig.answers.messages().size(), 1);
        QVERIFY2(rig.answers.messages().first().contains(because),
                 qPrintable(rig.answers.messages().first()));
    }
    // A refused file is refused before any question about replacing it.
    QCOMPARE(rig.answers.questions().size(), questions);
    QVERIFY(rig.answers.allAnswered());
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
    QVERIFY(!rig.window.isRunning());
    QCOMPARE(finished.count(), 0);
    // Neither existing.txt nor any other file was changed, and the earlier result and count stay
    // on show.
    QCOMPARE(ChangedSince(files, rig.dir.path()), QStringList{});
    QVERIFY(rig.window.lastResult() == before);
    QCOMPARE(rig.text("txtRecordsRead"), recordsShown);
}

// The CSV's chooser refuses the input as the events file's does, and the run writes
// one row per line of the events file.
void ProcessingWidgetTest::eventsCsvIsChosenLikeTheEventsFileAndHoldsItsEvents() {
    ProcessingRig rig(ExampleBytes());
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.tick(QStringLiteral("chkEventsCsv"), true);
    // The events chooser comes first; the CSV chooser follows it with its own prompt.
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    // Picking the input is refused with one message and leaves the CSV chooser open for the next
    // answer, which types events.csv.
    rig.answers.answerChooser(QStringLiteral("Choose Events CSV File"),
                              PickFile(rig.dir.path(), "input.txt"));
    rig.answers.answerChooser(QStringLiteral("Choose Events CSV File"),
                              TypeNewName(rig.dir.path(), "events.csv"));
    QVERIFY(rig.processToEnd());
    QVERIFY(rig.lastRunSucceeded);
    QVERIFY(rig.answers.allAnswered());
    // The only message is the refusal; the run itself ends with none.
    QCOMPARE(rig.answers.messages().size(), 1);
    QVERIFY2(rig.answers.messages().first().contains(QStringLiteral("is the input file")),
             qPrintable(rig.answers.messages().first()));
    const std::shared_ptr<const RunResult> result = rig.window.lastResult();
    QVERIFY(result->options.writeCsv);
    const QList<QByteArray> rows =
        ReadBytes(QString::fromStdString(result->options.csvPath)).trimmed().split('\n');
    // The first row is the header, so the rows after it are the events.
    QVERIFY(rows.first().startsWith("utc_time,run_seconds,fold,"));
    const QByteArray events = ReadBytes(QString::fromStdString(result->options.eventsPath));
    // One row per events line: rows minus the header equal the number of the last record in the
    // events file.
    QCOMPARE(rows.size() - 1, LastRecordNumber(events));
    QCOMPARE(ReadBytes(rig.path("input.txt")), ExampleBytes());
}

void ProcessingWidgetTest::existingOutputIsReplacedOnlyWhenAgreed_data() {
    QTest::addColumn<QString>("how");  // "pick" from the list or "type" its name
    QTest::addColumn<bool>("agreed");
    QTest::newRow("picked, replaced") << "pick" << true;
    QTest::newRow("picked, kept") << "pick" << false;
    QTest::newRow("typed, replaced") << "type" << true;
    QTest::newRow("typed, kept") << "type" << false;
}

// Someone else's file is never replaced by one click: the question names it, its
// size and its date, and No goes back to the chooser.
void ProcessingWidgetTest::existingOutputIsReplacedOnlyWhenAgreed() {
    QFETCH(QString, how);
    QFETCH(bool, agreed);
    ProcessingRig rig(ExampleBytes());
    // The file is 22 bytes, and the question must give that size.
    const QByteArray theirs = "another student's log\n";
    QVERIFY(WriteBytes(rig.path("other_student_log.txt"), theirs));
    // The day the file was last changed, in the form the question is checked for.
    const QString day = QFileInfo(rig.path("other_student_log.txt"))
                            .lastModified()
                            .toString(QStringLiteral("yyyy-MM-dd"));
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt,
                              how == "pick" ? PickFile(rig.dir.path(), "other_student_log.txt")
                                            : TypeNewName(rig.dir.path(), "other_student_log"));
    // When not agreed, the only answer queued after the pick closes the chooser that comes back
    // after the question.
    if (agreed)
        rig.answers.answerQuestion(QMessageBox::Yes);
    else
        rig.answers.answerChooser(kEventsPrompt, CloseThroughFrame());
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    rig.press(QStringLiteral("cmdProcess"));
    QTRY_VERIFY(rig.answers.allAnswered());
    if (agreed)
        QTRY_COMPARE(finished.count(), 1);
    else
        test::DrainEvents();
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
    // Whether the name is picked or typed, exactly one question is asked.
    QCOMPARE(rig.answers.questions().size(), 1);
    const QString question = rig.answers.questions().first();
    for (const QString& told : {QStringLiteral("other_student_log.txt"),
                                QStringLiteral("%1 bytes").arg(theirs.size()), day})
        QVERIFY2(question.contains(told), qPrintable(question));
    const QByteArray now = ReadBytes(rig.path("other_student_log.txt"));
    // The file is replaced only when Yes was given; otherwise it keeps its bytes.
    QCOMPARE(now == theirs, !agreed);
    QCOMPARE(finished.count(), agreed ? 1 : 0);
}

void ProcessingWidgetTest::outputFailureIsNeverShownAsSuccess_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("lifetimes");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("says");
    // /dev/full takes the open, so the run starts and then fails on its writes.
    QTest::newRow("disk full while writing") << "/dev/full"
                                             << "" << true << "incomplete";
    QTest::newRow("folder of the events file missing") << "missing/events.txt"
                                                       << "" << false << "not started";
    // "." resolves to the rig's folder, which is refused as a folder before the run starts.
    QTest::newRow("events file is a folder") << "."
                                             << "" << false << "folder";
    // The lifetimes path cannot be made, so the run is refused before it opens events.txt, which
    // keeps its old bytes.
    QTest::newRow("lifetimes folder missing, events file kept as it was")
        << "events.txt"
        << "missing/lifetimes.txt" << false << "not started";
}

void ProcessingWidgetTest::outputFailureIsNeverShownAsSuccess() {
    QFETCH(QString, events);
    QFETCH(QString, lifetimes);
    QFETCH(bool, started);
    QFETCH(QString, says);
    ProcessingRig rig(ExampleBytes());
    rig.tick(QStringLiteral("chkStatistics"), true);
    BatchOptions options;
    options.writeEvents = !events.isEmpty();
    options.writeLifetimes = !lifetimes.isEmpty();
    options.eventsPath = QDir(rig.dir.path()).absoluteFilePath(events).toStdString();
    options.lifetimesPath = QDir(rig.dir.path()).absoluteFilePath(lifetimes).toStdString();
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    // An existing file that a refused run must leave exactly as it was.
    const QString oldEvents = QDir(rig.dir.path()).absoluteFilePath(QStringLiteral("events.txt"));
    // An existing events.txt holds "old events" before every row, so each row can show it was left
    // unwritten.
    WriteFile(oldEvents.toStdString(), "old events\n");

    // For the started row the file may be opened while the run goes on, yet it still reads the
    // same here.
    QCOMPARE(rig.window.startRun(options), started);
    // None of these runs writes to it: a refused one leaves it as it was, too.
    QCOMPARE(ReadBytes(oldEvents), QByteArray("old events\n"));
    if (started) {
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), false);
    }
    QTRY_COMPARE(rig.answers.messages().size(), 1);

    QVERIFY2(rig.answers.messages().first().contains(says),
             qPrintable(rig.answers.messages().first()));
    // The same failure is shown beside the form as well as in the message box.
    QVERIFY(rig.control<QLabel>(QStringLiteral("lblMessage"))->text().contains(says));
    QVERIFY(rig.window.statisticsWindow() == nullptr);
    QVERIFY(!rig.window.isRunning());
    // After a failure every locked control is enabled again, ready for another run.
    QCOMPARE(ControlsNotEnabledAs(&rig.window, kLockedDuringRun, true), QStringList{});
}

void ProcessingWidgetTest::secondRunRewritesItsFile() {
    ProcessingRig rig(ExampleBytes());
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    QVERIFY(rig.processToEnd());
    const QByteArray first = ReadBytes(rig.path("events.txt"));
    // The last record's number equals the count of events the run wrote.
    QCOMPARE(LastRecordNumber(first), rig.result().totals.EventsWritten);

    // The second run picks the first run's file, which asks whether to replace it.
    rig.answers.answerChooser(kEventsPrompt, PickFile(rig.dir.path(), "events.txt"));
    rig.answers.answerQuestion(QMessageBox::Yes);  // replace the first run's file
    QVERIFY(rig.processToEnd());

    // The same input read again gives the same bytes, so the file was written anew and not
    // appended to.
    QCOMPARE(ReadBytes(rig.path("events.txt")), first);
    QCOMPARE(rig.answers.messages(), QStringList{});
}

void ProcessingWidgetTest::secondRunWithoutEventsKeepsTheOldFile() {
    ProcessingRig rig(ExampleBytes());
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    QVERIFY(rig.processToEnd());
    const QByteArray first = ReadBytes(rig.path("events.txt"));
    QVERIFY(rig.text("txtEventsWritten").toLongLong() > 0);

    // Events unticked, so the second run must not open or change events.txt.
    rig.tick(QStringLiteral("chkEvent"), false);
    QVERIFY(rig.processToEnd());

    QCOMPARE(ReadBytes(rig.path("events.txt")), first);
    // The events controls stay on show with the old path and a written count of 0 for this run.
    QCOMPARE(ControlsNotAsExpected(&rig.window, kEventControls, true), QStringList{});
    QCOMPARE(rig.text("txtEventsFile"), rig.path("events.txt"));
    QCOMPARE(rig.text("txtEventsWritten"), QStringLiteral("0"));
    // The record count comes from the second run, checked against a plain pass over the input.
    MemoryPass plain(ReadBytes(rig.input).toStdString());
    plain.runToEnd();
    QCOMPARE(rig.text("txtRecordsRead"), QString::number(plain.state.RecordsRead));
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
}

// Process, Review and the options are locked while the run goes on: clicks on
// them neither start a second pass nor change what the run writes.
void ProcessingWidgetTest::processWithNothingTickedGivesAHint_data() {
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<bool>("hinted");
    // Nothing ticked: the run still goes, and its message names Statistical Analysis as a hint.
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("statistics") << "chkStatistics" << false;
}

void ProcessingWidgetTest::processWithNothingTickedGivesAHint() {
    QFETCH(QString, ticked);
    QFETCH(bool, hinted);
    ProcessingRig rig(ExampleBytes());
    if (!ticked.isEmpty())
        rig.tick(ticked, true);
    QVERIFY(rig.processToEnd());
    QVERIFY(rig.lastRunSucceeded);
    // Ticking statistics gives a run with no hint in its message.
    QCOMPARE(rig.message().contains(QStringLiteral("Statistical Analysis")), hinted);
    // The run still counts the lines, as before.
    QVERIFY(rig.text("txtRecordsRead").toLongLong() > 0);
}

void ProcessingWidgetTest::clicksDuringARunStartNothing() {
    ProcessingRig rig(ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/sample-crlf.txt")));
    // Zero slice time makes sure a progress signal comes while the run is still going on.
    rig.window.setSliceTime(std::chrono::nanoseconds(0));
    rig.tick(QStringLiteral("chkLifetime"), true);
    rig.answers.answerChooser(kLifetimesPrompt, TypeNewName(rig.dir.path(), "lifetimes"));
    bool clicked = false;
    // Only the first progress signal clicks, so the clicks all land on the locked controls during
    // one slice.
    connect(&rig.window, &ProcessingWindow::progressShown, &rig.window, [&] {
        if (clicked)
            return;
        clicked = true;
        for (const char* name : {"cmdProcess", "cmdReview"})
            rig.press(name);
        // Ticking the three boxes would turn lifetimes off and the other two on if any of them
        // were still enabled.
        for (const char* name : {"chkLifetime", "chkEvent", "chkStatistics"})
            Tick(rig.control<QCheckBox>(name));
    });
    QVERIFY(rig.processToEnd());

    QVERIFY(clicked);
    QVERIFY(rig.window.isVisible());
    QVERIFY(rig.window.findChild<ReviewWindow*>() == nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(qobject_cast<ReviewWindow*>(window) == nullptr);
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
    // The boxes are as they were before the run: lifetimes ticked, events not.
    QVERIFY(rig.control<QCheckBox>(QStringLiteral("chkLifetime"))->isChecked());
    QVERIFY(!rig.control<QCheckBox>(QStringLiteral("chkEvent"))->isChecked());
    QVERIFY(rig.result().options.writeLifetimes);
    // The lifetimes file matches what the batch tool writes for the same input, so the clicks did
    // not change the run's output.
    QVERIFY(RunBatch({rig.input, "--lifetimes", rig.path("batch.txt")}));
    QCOMPARE(ReadBytes(rig.path("lifetimes.txt")), ReadBytes(rig.path("batch.txt")));
}

void ProcessingWidgetTest::exitDuringARunClosesTheFilesCompletely() {
    ProcessingRig rig(ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/sample-crlf.txt")));
    rig.window.setSliceTime(std::chrono::nanoseconds(0));
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    QSignalSpy exit(&rig.window, &ProcessingWindow::exitRequested);
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    // -1 marks that Exit has not yet been pressed; the first progress signal sets the real count.
    std::int64_t recordsAtExit = -1;
    connect(&rig.window, &ProcessingWindow::progressShown, &rig.window, [&] {
        if (recordsAtExit < 0) {
            // The records read when Exit is pressed are what the stopped run's totals must show.
            recordsAtExit = rig.window.session()->state().RecordsRead;
            rig.press(QStringLiteral("cmdExit"));
        }
    });
    rig.press(QStringLiteral("cmdProcess"));
    // Exit is requested once, and no further slice runs afterwards.
    QTRY_COMPARE(exit.count(), 1);
    test::DrainEvents();

    QVERIFY(!rig.window.isRunning());
    // A run stopped by Exit sends no runFinished.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(rig.result().totals.RecordsRead, recordsAtExit);
    QVERIFY(!rig.window.inputOpen());
    // The user is told the files are cut short, and where.
    QTRY_COMPARE(rig.answers.messages().size(), 1);
    // The message must say the files are incomplete and give the number of records read when Exit
    // was pressed.
    QVERIFY2(rig.answers.messages().first().contains(QStringLiteral("incomplete")) &&
                 rig.answers.messages().first().contains(QString::number(recordsAtExit)),
             qPrintable(rig.answers.messages().first()));
    // Every record line written before Exit reached the file.
    const QByteArray events = ReadBytes(rig.path("events.txt"));
    // The file starts with its first heading, so the opening lines were written.
    QVERIFY(events.startsWith(" \"Events/Triggers File\""));
    QVERIFY(rig.result().totals.EventsWritten > 0);
    // The last line written is record number EventsWritten, so no line was lost or cut.
    QCOMPARE(LastRecordNumber(events), rig.result().totals.EventsWritten);
}

void ProcessingWidgetTest::exitInTheChooserEndsTheProgramBeforeAnyFileIsOpened() {
    ProcessingRig rig(ExampleBytes());
    const FolderListing files = ListFolder(rig.dir.path());
    rig.tick(QStringLiteral("chkEvent"), true);
    // Exit in the chooser is pressed before any output file is opened.
    rig.answers.answerChooser(kEventsPrompt, PressChooserExit());
    QSignalSpy exit(&rig.window, &ProcessingWindow::exitRequested);
    rig.press(QStringLiteral("cmdProcess"));
    QTRY_COMPARE(exit.count(), 1);

    QVERIFY(!rig.window.isRunning());
    QVERIFY(!rig.window.inputOpen());
    // Nothing was created in the folder.
    QCOMPARE(ChangedSince(files, rig.dir.path()), QStringList{});
}

void ProcessingWidgetTest::leavingTheWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("exits");
    QTest::newRow("closed through its frame") << "close" << false;
    QTest::newRow("Open Another Log") << "cmdOpenAnother" << false;
    QTest::newRow("Exit") << "cmdExit" << true;
}

// Only Exit ends the program; closing the window leads to another log. Either way
// the files are closed.
void ProcessingWidgetTest::leavingTheWindow() {
    QFETCH(QString, how);
    QFETCH(bool, exits);
    ProcessingRig rig(ExampleBytes());
    QSignalSpy exit(&rig.window, &ProcessingWindow::exitRequested);
    QSignalSpy another(&rig.window, &ProcessingWindow::anotherLogRequested);
    // close on a shown window returns true when the close is accepted.
    if (how == "close")
        QVERIFY(rig.window.close());
    else
        rig.press(how);
    // Exit alone requests the end; the other two ask for another log.
    QCOMPARE(exit.count(), exits ? 1 : 0);
    QCOMPARE(another.count(), exits ? 0 : 1);
    // Every way out closes the input.
    QVERIFY(!rig.window.inputOpen());
}

void ProcessingWidgetTest::reviewHidesTheWindowUntilItCloses() {
    ProcessingRig rig(ExampleBytes());
    rig.press(QStringLiteral("cmdReview"));
    // Review shows its window at once and hides this one.
    ReviewWindow* review = ShownWindow<ReviewWindow>();
    QVERIFY(review != nullptr);
    QVERIFY(!rig.window.isVisible());

    // The guarded pointer becomes null when the review window is deleted after closing.
    QPointer<ReviewWindow> watched(review);
    review->close();
    // Closing the review shows this window again.
    QTRY_VERIFY(rig.window.isVisible());
    QTRY_VERIFY(watched.isNull());
}

void ProcessingWidgetTest::enterPressesTheFocusedOrDefaultButton_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<bool>("reviews");
    QTest::newRow("Review focused") << "cmdReview" << true;
    QTest::newRow("Process focused") << "cmdProcess" << false;
    QTest::newRow("a check box: Process, the default") << "chkStatistics" << false;
    // txtDefaultGate must be a control this window has, since rig.control looks it up by this
    // name.
    QTest::newRow("a limit box: Process, the default") << "txtDefaultGate" << false;
}

void ProcessingWidgetTest::enterPressesTheFocusedOrDefaultButton() {
    QFETCH(QString, focused);
    QFETCH(bool, reviews);
    ProcessingRig rig(ExampleBytes());
    // Key events reach the focused control only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QWidget* control = rig.control(focused);
    control->setFocus();
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    QTest::keyClick(control, Qt::Key_Return);
    if (reviews) {
        QVERIFY(ShownWindow<ReviewWindow>() != nullptr);
        QVERIFY(!rig.window.isVisible());
    } else {
        // The run may finish during keyClick itself, so a signal already caught counts before
        // waiting.
        QVERIFY(finished.count() > 0 || finished.wait(30000));
    }
}

// Process pressed by Space is disabled for the run, which hands the focus on; once
// the run ends it is back on Process, never on Exit.
void ProcessingWidgetTest::keyboardRunLeavesTheFocusOffExit() {
    ProcessingRig rig(ExampleBytes());
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    QWidget* process = rig.control(QStringLiteral("cmdProcess"));
    process->setFocus();
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    // Space presses the focused button, and the run starts from it.
    QTest::keyClick(process, Qt::Key_Space);
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    // After the run the focus is back on Process.
    QCOMPARE(rig.window.focusWidget(), process);
}

QTEST_MAIN(ProcessingWidgetTest)
#include "ProcessingWindowTest.moc"
