// The program as its user meets it: the selection window at start, the
// processing window, the choosers, the statistics and review windows, and the
// ways the program ends.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/WindowFlow.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/ProcessingRig.h"
#include "support/QtWait.h"

using namespace velk;
using namespace velk::test;

namespace {

// The statistics boxes as the command-line tool computes them for `input`.
QJsonObject BatchBoxes(const QString& input) {
    // Runs the command-line tool at the VELK_BATCH path with --json on the same input, to give the
    // reference wording for each box.
    QProcess batch;
    batch.start(QStringLiteral(VELK_BATCH), {input, QStringLiteral("--json")});
    // Waits up to two minutes. A timeout or a non-zero exit gives an empty object, which the
    // caller rejects with isEmpty.
    if (!batch.waitForFinished(120000) || batch.exitCode() != 0)
        return {};
    // Only the "boxes" member of the output is used; if it is missing, the result is an empty
    // object too.
    return QJsonDocument::fromJson(batch.readAllStandardOutput()).object()["boxes"].toObject();
}

// The program started in the example's folder, with the example picked.
struct Program {
    // The spy is built in the initializer list from flow. This works because flow is declared
    // before ended, so flow exists when the spy connects to it.
    Program() : ended(&flow, &WindowFlow::programEnded) {
        const QFileInfo example(ExampleLog());
        input = example.absoluteFilePath();
        // The selection starts in the example's own folder, so pickExample can find the log by
        // file name alone.
        flow.selectFile().setDirectory(example.absolutePath());
        flow.start();
    }

    // True only once a processing window exists and is shown.
    bool pickExample() {
        ClickFileInList(flow.selectFile(), QFileInfo(input).fileName());
        return flow.processing() != nullptr && flow.processing()->isVisible();
    }

    bool processToEnd() {
        // The spy is connected before the click, so a runFinished emitted during the click itself
        // is counted. The count check catches that case; otherwise it waits up to 30 seconds.
        QSignalSpy finished(flow.processing(), &ProcessingWindow::runFinished);
        Click(flow.processing(), QStringLiteral("cmdProcess"));
        return finished.count() > 0 || finished.wait(30000);
    }

    // Looks the box up in whichever processing window is current, so it follows a new window after
    // another log is opened.
    QCheckBox* box(const QString& name) const {
        return Control<QCheckBox>(flow.processing(), name);
    }

    WindowFlow flow;
    QSignalSpy ended;
    QString input;
};

}  // namespace

class WindowFlowTest : public QObject {
    Q_OBJECT

  private slots:
    // The windows word fractions as the C locale does, as the command-line tool does.
    void init() { QLocale::setDefault(QLocale::c()); }
    // Each test function sets the C locale in init, and it is restored here so the setting does
    // not outlive the test.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void userRunsTheExampleWithEveryOption();
    void secondRunReplacesTheOpenStatistics();
    void statisticsWindowUnloadsWithoutEndingTheProgram_data();
    void statisticsWindowUnloadsWithoutEndingTheProgram();
    void reviewAfterARunLeavesTheOutputsAlone();
    void inputThatCannotBeReadLeadsBackToTheSelection();
    void commandLineArgumentSelects_data();
    void commandLineArgumentSelects();
    void programEnds_data();
    void programEnds();
    void anotherLogWithoutARestart_data();
    void anotherLogWithoutARestart();
    void logOpenedOverAnOpenOneIsShown();
};

void WindowFlowTest::userRunsTheExampleWithEveryOption() {
    QTemporaryDir out;
    // An earlier file at the events path makes the chooser's replace question come up.
    QVERIFY(WriteBytes(out.filePath("old-events.txt"), "an earlier events file\n"));
    Program program;
    QVERIFY(program.flow.selectFile().isVisible());
    QVERIFY(program.pickExample());
    QVERIFY(!program.flow.selectFile().isVisible());
    ProcessingWindow* processing = program.flow.processing();
    QCOMPARE(Control<QLineEdit>(processing, "txtInputFile")->text(), program.input);

    // The answers are given in the order the dialogs appear. The events chooser picks the existing
    // file, Yes replaces it, and the lifetimes chooser takes a new name typed without an
    // extension, which the run writes as lifetimes.txt.
    UserAnswers answers(program.flow.selectFile());
    answers.answerChooser(kEventsPrompt, PickFile(out.path(), "old-events.txt"));
    answers.answerQuestion(QMessageBox::Yes);  // replace the earlier events file
    answers.answerChooser(kLifetimesPrompt, TypeNewName(out.path(), "lifetimes"));
    for (const char* name : {"chkStatistics", "chkEvent", "chkLifetime"})
        Tick(program.box(name));
    QVERIFY(program.processToEnd());

    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.messages(), QStringList{});
    QCOMPARE(Control<QLineEdit>(processing, "txtEventsFile")->text(),
             out.filePath("old-events.txt"));
    QCOMPARE(Control<QLineEdit>(processing, "txtLifetimesFile")->text(),
             out.filePath("lifetimes.txt"));
    // The tool writes the same two outputs, and the window's files must match them byte for byte.
    QVERIFY(RunBatch({program.input, "--events", out.filePath("batch-events.txt"), "--lifetimes",
                      out.filePath("batch-lifetimes.txt")}));
    const QByteArray events = ReadBytes(out.filePath("old-events.txt"));
    // The size check keeps two empty or tiny files from passing as a match.
    QVERIFY(events.size() > 1000);
    QCOMPARE(events, ReadBytes(out.filePath("batch-events.txt")));
    QCOMPARE(ReadBytes(out.filePath("lifetimes.txt")),
             ReadBytes(out.filePath("batch-lifetimes.txt")));

    // Every box as the command-line tool words it.
    StatisticsWindow* statistics = processing->statisticsWindow();
    QVERIFY(statistics != nullptr && statistics->isVisible());
    const QJsonObject batchBoxes = BatchBoxes(program.input);
    QVERIFY(!batchBoxes.isEmpty());
    for (auto it = batchBoxes.begin(); it != batchBoxes.end(); ++it) {
        // Each JSON key of the tool is mapped to the object name of the line edit that shows it.
        const QString name = ObjectNameOfKey(it.key());
        const auto* shown = Control<QLineEdit>(statistics, name);
        QVERIFY2(shown != nullptr, qPrintable(name));
        QCOMPARE(shown->text(), it.value().toString());
    }
    // Equal counts show that the window has no line edit beyond the boxes the tool reports.
    QCOMPARE(statistics->findChildren<QLineEdit*>().size(), batchBoxes.size());
    QCOMPARE(program.ended.count(), 0);
}

// Another run replaces an open statistics window, whose figures are of the run
// before; once closed, the next run loads a fresh one too.
void WindowFlowTest::secondRunReplacesTheOpenStatistics() {
    Program program;
    QVERIFY(program.pickExample());
    ProcessingWindow* processing = program.flow.processing();
    Tick(program.box("chkStatistics"));
    QVERIFY(program.processToEnd());
    QPointer<StatisticsWindow> first = processing->statisticsWindow();
    QVERIFY(!first.isNull());

    // Checked right after the run with no wait, so the open statistics window must already be
    // destroyed by the time runFinished is seen.
    QVERIFY(program.processToEnd());
    QVERIFY(first.isNull());
    first = processing->statisticsWindow();
    QVERIFY(first != nullptr && first->isVisible());

    first->close();
    // QTRY is used because the closed window may be deleted later through the event loop.
    QTRY_VERIFY(first.isNull());
    QVERIFY(program.processToEnd());
    QVERIFY(processing->statisticsWindow() != nullptr);
    QVERIFY(processing->statisticsWindow()->isVisible());
}

void WindowFlowTest::statisticsWindowUnloadsWithoutEndingTheProgram_data() {
    QTest::addColumn<bool>("throughFrame");
    QTest::newRow("closed through its frame") << true;
    QTest::newRow("Close pressed") << false;
}

void WindowFlowTest::statisticsWindowUnloadsWithoutEndingTheProgram() {
    QFETCH(bool, throughFrame);
    Program program;
    QVERIFY(program.pickExample());
    Tick(program.box("chkStatistics"));
    QVERIFY(program.processToEnd());
    const QPointer<StatisticsWindow> statistics = program.flow.processing()->statisticsWindow();
    QVERIFY(!statistics.isNull());

    if (throughFrame)
        statistics->close();
    else
        Click(statistics, QStringLiteral("cmdClose"));
    QTRY_VERIFY(statistics.isNull());
    // The window is gone; draining the events lets any queued end of the program arrive before
    // ended is counted.
    test::DrainEvents();

    QVERIFY(program.flow.processing()->isVisible());
    QCOMPARE(program.ended.count(), 0);
}

void WindowFlowTest::reviewAfterARunLeavesTheOutputsAlone() {
    QTemporaryDir out;
    Program program;
    QVERIFY(program.pickExample());
    ProcessingWindow* processing = program.flow.processing();
    UserAnswers answers(program.flow.selectFile());
    answers.answerChooser(kEventsPrompt, TypeNewName(out.path(), "events"));
    Tick(program.box("chkEvent"));
    QVERIFY(program.processToEnd());
    // The events file as the run left it, compared again after the review has stepped through
    // events.
    const QByteArray written = ReadBytes(out.filePath("events.txt"));

    Click(processing, QStringLiteral("cmdReview"));
    ReviewWindow* review = ShownWindow<ReviewWindow>();
    QVERIFY(review != nullptr);
    // The processing window is hidden while the review window is open, and it is shown again when
    // the review exits.
    QVERIFY(!processing->isVisible());
    for (int i = 0; i < 20; ++i) {
        Click(review, QStringLiteral("cmdNextEvent"));
        // Each step waits until the review's command has finished, so the next click is not sent
        // while one is still running.
        QTRY_VERIFY(!review->commandRunning());
    }
    Click(review, QStringLiteral("cmdExit"));

    QTRY_VERIFY(processing->isVisible());
    QCOMPARE(ReadBytes(out.filePath("events.txt")), written);
    QCOMPARE(program.ended.count(), 0);
}

void WindowFlowTest::inputThatCannotBeReadLeadsBackToTheSelection() {
    QTemporaryDir dir;
    QVERIFY(WriteBytes(dir.filePath("vanishing.txt"), "a log\n"));
    WindowFlow flow;
    QSignalSpy ended(&flow, &WindowFlow::programEnded);
    flow.selectFile().setDirectory(dir.path());
    flow.start();
    // Whether the selection window stands while the message is up: with no window
    // left behind the message, closing it would end the program.
    QList<bool> selectionShownUnderMessage;
    // A 1 ms timer samples, each time a message box is visible, whether the selection window is
    // shown too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible())
                selectionShownUnderMessage << flow.selectFile().isVisible();
        }
    });
    watch.start(1);
    UserAnswers answers(flow.selectFile());
    // The file is removed after start has listed it, so the selection offers a file that can no
    // longer be read.
    QVERIFY(QFile::remove(dir.filePath("vanishing.txt")));  // gone after it was listed

    ClickFileInList(flow.selectFile(), "vanishing.txt");

    // Exactly one message, which must name the file that could not be read.
    QTRY_COMPARE(answers.messages().size(), 1);
    QVERIFY2(answers.messages().first().contains("vanishing.txt"),
             qPrintable(answers.messages().first()));
    QVERIFY(flow.processing() == nullptr);
    QTRY_VERIFY(flow.selectFile().isVisible());
    test::DrainEvents();  // the program must still stand once the message is gone
    QCOMPARE(ended.count(), 0);
    QVERIFY(flow.selectFile().isVisible());
    // A non-empty list shows that the timer caught the message at least once; no false means the
    // selection window was never hidden under it.
    QVERIFY(!selectionShownUnderMessage.isEmpty());
    QVERIFY(!selectionShownUnderMessage.contains(false));
}

void WindowFlowTest::commandLineArgumentSelects_data() {
    QTest::addColumn<QString>("argument");
    // known is the value start returns for the argument; opened tells whether a processing window
    // is expected.
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a log file is opened") << "logs/run.txt" << true << true;
    QTest::newRow("a folder is where the selection starts") << "logs" << true << false;
    QTest::newRow("a missing name starts as usual") << "logs/none.txt" << false << false;
}

// velk FILE selects that file; velk FOLDER starts the selection there.
void WindowFlowTest::commandLineArgumentSelects() {
    QFETCH(QString, argument);
    QFETCH(bool, known);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logs")));
    QVERIFY(WriteBytes(dir.filePath(QStringLiteral("logs/run.txt")),
                       ReadBytes(QStringLiteral(VELK_EXAMPLES "/example.txt"))));
    // Kept and restored at the end, so a change of the current folder in one row does not carry
    // into the next.
    const QString previous = QDir::currentPath();
    WindowFlow flow;
    QCOMPARE(flow.start(dir.filePath(argument)), known);
    QCOMPARE(flow.processing() != nullptr, opened);
    if (opened) {
        QVERIFY(flow.processing()->isVisible());
        QVERIFY(!flow.selectFile().isVisible());
        QCOMPARE(Control<QLineEdit>(flow.processing(), QStringLiteral("txtInputFile"))->text(),
                 QDir::toNativeSeparators(dir.filePath(QStringLiteral("logs/run.txt"))));
    } else {
        QVERIFY(flow.selectFile().isVisible());
    }
    // For both the file row and the folder row, the selection's folder is logs itself.
    if (known)
        QCOMPARE(flow.selectFile().directory(), dir.filePath(QStringLiteral("logs")));
    QDir::setCurrent(previous);
}

void WindowFlowTest::programEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit in the selection window") << "selection exit";
    QTest::newRow("selection window closed at start") << "selection close";
    QTest::newRow("Exit in the processing window") << "processing exit";
    QTest::newRow("Exit in the chooser") << "chooser exit";
}

// The two selection rows end the program without a log; the others open the example first and end
// it from the processing window or from its chooser.
void WindowFlowTest::programEnds() {
    QFETCH(QString, how);
    Program program;
    if (how == "selection exit") {
        Click(&program.flow.selectFile(), QStringLiteral("cmdExit"));
    } else if (how == "selection close") {
        program.flow.selectFile().close();
    } else {
        QVERIFY(program.pickExample());
        ProcessingWindow* processing = program.flow.processing();
        if (how == "processing exit")
            Click(processing, QStringLiteral("cmdExit"));
        UserAnswers answers(program.flow.selectFile());
        if (how == "chooser exit") {
            answers.answerChooser(kEventsPrompt, PressChooserExit());
            Tick(program.box("chkEvent"));
            Click(processing, QStringLiteral("cmdProcess"));
        }
        QTRY_COMPARE(program.ended.count(), 1);
        // The processing window is still reachable after the end, and its input file must be
        // closed.
        QVERIFY(!program.flow.processing()->inputOpen());  // the input file is closed
    }
    // Applies to every row, so the selection rows are checked here too.
    QTRY_COMPARE(program.ended.count(), 1);
}

void WindowFlowTest::anotherLogWithoutARestart_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Open Another Log") << "button";
    QTest::newRow("processing window closed through its frame") << "close";
}

// The next log from the same folder, whatever folder the outputs went to; the
// log left behind is closed with its windows.
void WindowFlowTest::anotherLogWithoutARestart() {
    QFETCH(QString, how);
    QTemporaryDir out;
    Program program;
    QVERIFY(program.pickExample());
    QPointer<ProcessingWindow> first = program.flow.processing();
    UserAnswers answers(program.flow.selectFile());
    answers.answerChooser(kEventsPrompt, TypeNewName(out.path(), "events"));
    Tick(program.box("chkStatistics"));
    Tick(program.box("chkEvent"));
    QVERIFY(program.processToEnd());
    QPointer<StatisticsWindow> statistics = first->statisticsWindow();
    QVERIFY(statistics != nullptr);

    // close returns true when the window accepted the close.
    if (how == "button")
        Click(first, QStringLiteral("cmdOpenAnother"));
    else
        QVERIFY(first->close());
    // The selection is shown at once, while the first processing window and its statistics are
    // deleted later, hence the QTRY on first.
    QVERIFY(program.flow.selectFile().isVisible());
    QTRY_VERIFY(first.isNull());
    QVERIFY(statistics.isNull());
    // The selection returns to the example's folder, not to the folder the outputs were written
    // to.
    QCOMPARE(program.flow.selectFile().directory(), QFileInfo(program.input).absolutePath());
    // The label, the hidden cmdCreate button and the modeless window show that the selection is
    // back in its plain choose-a-log form.
    QCOMPARE(Control<QLabel>(&program.flow.selectFile(), QStringLiteral("Label1"))->text(),
             QStringLiteral("Choose an Input File"));
    QVERIFY(!Control<QPushButton>(&program.flow.selectFile(), QStringLiteral("cmdCreate"))
                 ->isVisible());
    QVERIFY(!program.flow.selectFile().isModal());
    test::DrainEvents();  // a queued end of the program would come now
    QCOMPARE(program.ended.count(), 0);

    // The second log opens from the same selection without a restart, runs, and the next Exit ends
    // the program exactly once.
    QVERIFY(program.pickExample());
    QVERIFY(program.flow.processing() != nullptr);
    QCOMPARE(Control<QLineEdit>(program.flow.processing(), "txtInputFile")->text(), program.input);
    QVERIFY(program.processToEnd());
    Click(program.flow.processing(), QStringLiteral("cmdExit"));
    QTRY_COMPARE(program.ended.count(), 1);
}

// A log handed over while a processing window is open (a capture's "Process this
// log") is opened, not dropped for the one on show.
void WindowFlowTest::logOpenedOverAnOpenOneIsShown() {
    QTemporaryDir dir;
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    QVERIFY(QFile::copy(ExampleLog(), second));
    Program program;
    QVERIFY(program.pickExample());
    QPointer<ProcessingWindow> first = program.flow.processing();
    // openInput is given the second path while the first processing window is still open.
    QVERIFY(program.flow.openInput(second.toStdString()));
    QVERIFY(program.flow.processing() != nullptr);
    QVERIFY(program.flow.processing()->isVisible());
    QCOMPARE(Control<QLineEdit>(program.flow.processing(), "txtInputFile")->text(), second);
    // The first window is deleted through the event loop, hence QTRY, and the program does not end
    // in the exchange.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(program.ended.count(), 0);
}

// QTEST_MAIN creates the application object and runs the private slots; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(WindowFlowTest)
#include "WindowFlowTest.moc"
