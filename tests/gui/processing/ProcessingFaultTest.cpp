// The processing window when files misbehave: the input deleted or cut short
// during a run, outputs that cannot be written, paths of spaces and non-ASCII
// letters, and an output that is the input under another name.

#include <unistd.h>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/processing/ProcessingWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/Logs.h"
#include "support/ProcessingRig.h"

using namespace velk;
using namespace velk::test;

namespace {

// Types a new name in the chooser as a keyboard with those letters does: the test
// library's key clicks know ASCII only, so other letters go as key events that
// carry their text.
ChooserAnswer TypeNewNameOfAnyLetters(const QString& folder, const QString& typed) {
    // The returned answer runs once the chooser is on show, and it acts on that chooser rather
    // than on any window the rig holds.
    return [folder, typed](FileSelectionWindow& chooser) {
        // The chooser is opened on the folder first, so the name typed below is made inside it.
        chooser.setDirectory(folder);
        // Key events go to the name box itself, which must hold the focus so that the typed text
        // lands there.
        auto* box = Control<QWidget>(&chooser, QStringLiteral("txtNewFileName"));
        box->setFocus();
        // Each letter is sent on its own, so one name can mix the two ways of typing below, as in
        // a name that is mostly ASCII with a single accented letter.
        for (const QChar c : typed) {
            // Code points below 0x80 map to a single Latin-1 character that keyClick can turn into
            // a key; any letter above that has no such key and goes as text only.
            if (c.unicode() < 0x80)
                QTest::keyClick(box, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        // Create takes the typed name as the new file, which ends the chooser's answer.
        QTest::mouseClick(Control<QPushButton>(&chooser, QStringLiteral("cmdCreate")),
                          Qt::LeftButton);
    };
}

}  // namespace

class ProcessingFaultTest : public QObject {
    Q_OBJECT

  private slots:
    void inputChangedDuringARun_data();
    void inputChangedDuringARun();
    void inputGoneSinceTheLoad();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void pathsWithSpacesAndNonAsciiLetters();
    void outputThatIsTheInputUnderAnotherName_data();
    void outputThatIsTheInputUnderAnotherName();
};

// Each row names how the input is changed during the run and whether the run is still expected to
// succeed.
void ProcessingFaultTest::inputChangedDuringARun_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ok");
    // On Linux an open file stays readable when its name is removed.
    QTest::newRow("deleted") << "delete" << true;
    // Half the bytes of the log are left, so the reader finds the file shorter than the length it
    // had when the run began.
    QTest::newRow("cut to half") << "half" << false;
    QTest::newRow("cut to nothing") << "empty" << false;
}

void ProcessingFaultTest::inputChangedDuringARun() {
    QFETCH(QString, change);
    QFETCH(bool, ok);
    // A large log is used so that the run needs many slices, and the change made at the first
    // progress signal lands well before the end of the input.
    const QByteArray log = QByteArray::fromStdString(LargeLog());
    ProcessingRig rig(log);
    QVERIFY(rig.loaded);
    // A slice time of zero ends each slice at once, so progressShown comes while most of the input
    // is still unread.
    rig.window.setSliceTime(std::chrono::nanoseconds(0));
    rig.tick(QStringLiteral("chkStatistics"), true);
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    bool changed = false;
    // The handler runs at every progress signal, but the flag lets it change the file only at the
    // first one.
    connect(&rig.window, &ProcessingWindow::progressShown, &rig.window, [&] {
        if (changed)
            return;
        changed = true;
        // Removing the name leaves the open reader working, while resizing changes the bytes that
        // are still to be read.
        if (change == "delete")
            QFile::remove(rig.input);
        else
            QFile::resize(rig.input, change == "half" ? log.size() / 2 : 0);
    });
    // processToEnd is expected to return whether the run ended well or badly; lastRunSucceeded
    // below tells which.
    QVERIFY(rig.processToEnd());

    QVERIFY(changed);
    QCOMPARE(rig.lastRunSucceeded, ok);
    // A plain pass over the untouched bytes in memory gives the counts that a whole, unharmed run
    // must match.
    MemoryPass whole(log.toStdString());
    whole.runToEnd();
    if (ok) {
        QVERIFY(rig.result().counters() == whole.state.Counters);
        QCOMPARE(rig.text("txtRecordsRead"), QString::number(whole.state.RecordsRead));
        QCOMPARE(rig.answers.messages(), QStringList{});
        QTRY_VERIFY(rig.window.statisticsWindow() != nullptr);
        return;
    }
    // A run cut short ends with exactly one message, which must say both that the input shrank and
    // that the output is incomplete.
    QTRY_COMPARE(rig.answers.messages().size(), 1);
    const QString says = rig.answers.messages().first();
    QVERIFY2(says.contains(QStringLiteral("became shorter")), qPrintable(says));
    QVERIFY2(says.contains(QStringLiteral("incomplete")), qPrintable(says));
    // The same text is also expected beside the form, not only in the message box.
    QCOMPARE(rig.message(), says);
    QVERIFY(rig.window.statisticsWindow() == nullptr);
    // The counts show the part read before the cut, always fewer records than the whole log holds.
    QVERIFY(rig.result().totals.RecordsRead < whole.state.RecordsRead);
}

// Each run and each review reads the log through a reader of its own, so a log
// removed after the load is told when it is needed, and nothing else changes.
void ProcessingFaultTest::inputGoneSinceTheLoad() {
    ProcessingRig rig(ReadBytes(ExampleLog()));
    QVERIFY(rig.loaded);
    // The load has already read the file's size and name, and this removes it from under the
    // window.
    QVERIFY(QFile::remove(rig.input));

    // Review is expected to fail with a message naming the input, open no review window and leave
    // this window shown.
    rig.press(QStringLiteral("cmdReview"));
    QTRY_COMPARE(rig.answers.messages().size(), 1);
    QVERIFY2(rig.answers.messages().first().contains(QStringLiteral("input.txt")),
             qPrintable(rig.answers.messages().first()));
    QVERIFY(ShownWindow<ReviewWindow>() == nullptr);
    QVERIFY(rig.window.isVisible());

    // The first message is still in the list, so the failed Process adds a second one and the
    // count rises to 2.
    rig.tick(QStringLiteral("chkStatistics"), true);
    rig.press(QStringLiteral("cmdProcess"));
    QTRY_COMPARE(rig.answers.messages().size(), 2);
    QVERIFY(!rig.window.isRunning());
    QVERIFY(rig.window.statisticsWindow() == nullptr);
    QVERIFY(rig.window.isVisible());
}

// Each row gives the events and lifetimes paths relative to the rig's folder, with empty meaning
// the output is off, and then whether startRun accepts the run, what the message must say and
// which files must be new or changed.
void ProcessingFaultTest::outputThatCannotBeWritten_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("lifetimes");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QStringList>("changed");
    // /dev/full accepts the open but fails every write, so the run starts, writes events.txt, and
    // fails on the lifetimes file.
    QTest::newRow("lifetimes on a full disk after the events file")
        << "events.txt"
        << "/dev/full" << true << "incomplete" << QStringList{"events.txt"};
    // Permission bits do not stop root, whom the CI runs as: a path under a file
    // cannot be created by anyone.
    if (::geteuid() == 0)
        QTest::newRow("events under a file") << "input.txt/events.txt"
                                             << "" << false << "not started" << QStringList{};
    else
        QTest::newRow("events in a read-only folder")
            << "locked/events.txt"
            << "" << false << "not started" << QStringList{};
}

void ProcessingFaultTest::outputThatCannotBeWritten() {
    QFETCH(QString, events);
    QFETCH(QString, lifetimes);
    QFETCH(bool, started);
    QFETCH(QString, says);
    QFETCH(QStringList, changed);
    ProcessingRig rig(ReadBytes(ExampleLog()));
    const QDir dir(rig.dir.path());
    // Only the read-only row needs its folder, made here with read and search rights and no write
    // right, so nothing can be created inside it.
    if (events.startsWith(QStringLiteral("locked/"))) {
        dir.mkdir(QStringLiteral("locked"));
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::ExeOwner);
    }
    // The listing taken before the run is what ChangedSince compares against at the end.
    const FolderListing before = ListFolder(rig.dir.path());
    rig.tick(QStringLiteral("chkStatistics"), true);
    // The options go straight to startRun, skipping the choosers, so paths that a chooser would
    // not offer can be tried.
    BatchOptions options;
    options.writeEvents = !events.isEmpty();
    options.writeLifetimes = !lifetimes.isEmpty();
    options.eventsPath = dir.absoluteFilePath(events).toStdString();
    options.lifetimesPath = dir.absoluteFilePath(lifetimes).toStdString();
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);

    // A refused run returns false at once and its message follows without any runFinished; a
    // started one returns true.
    QCOMPARE(rig.window.startRun(options), started);
    if (started) {
        QVERIFY(finished.wait(30000));
        // The first argument of the only runFinished is the run's success, which must be false.
        QCOMPARE(finished.first().first().toBool(), false);
    }
    QTRY_COMPARE(rig.answers.messages().size(), 1);
    // Write access is given back to the locked folder before the checks below, whatever they find.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString message = rig.answers.messages().first();
    QVERIFY2(message.contains(says), qPrintable(message));
    // The message must name the file that failed: the lifetimes file for the run that started, the
    // events file for a refused one.
    QVERIFY2(message.contains(QFileInfo(started ? lifetimes : events).fileName()),
             qPrintable(message));
    QCOMPARE(rig.message(), message);
    QVERIFY(rig.window.statisticsWindow() == nullptr);
    // The disk-full row leaves events.txt as its only change; the refused rows change nothing.
    QCOMPARE(ChangedSince(before, rig.dir.path()), changed);
}

// The path goes from the chooser to the engine as UTF-8 and comes back unchanged:
// the window shows it as it was typed, the files are made where it says, and the
// headings name the input with the same letters.
void ProcessingFaultTest::pathsWithSpacesAndNonAsciiLetters() {
    // The folder name holds a space and non-ASCII letters, and so does the input's name inside it.
    const QString folder = QStringLiteral("M\u00fcon L\u00e4ufe");
    ProcessingRig rig(ReadBytes(ExampleLog()), folder + QStringLiteral("/run 1.txt"));
    // On a failed load the message shows the window's load error, so a wrong conversion of the
    // path can be seen.
    QVERIFY2(rig.loaded, qPrintable(rig.window.loadError()));
    QCOMPARE(rig.text("txtInputFile"), rig.input);
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.tick(QStringLiteral("chkLifetime"), true);
    // rig.path gives the absolute path of the folder inside the rig's temporary directory.
    const QString where = rig.path(folder);
    // Both output names are typed through key events, as a user would type them, so they reach the
    // window the way the chooser hands them over.
    rig.answers.answerChooser(
        kEventsPrompt, TypeNewNameOfAnyLetters(where, QStringLiteral("\u00e9v\u00e9nements 1")));
    rig.answers.answerChooser(kLifetimesPrompt,
                              TypeNewNameOfAnyLetters(where, QStringLiteral("Lebensdauer \u00e4")));
    QVERIFY(rig.processToEnd());
    // The engine's input path must match, byte for byte, the file name as Qt encodes it for the
    // file system.
    QCOMPARE(QByteArray::fromStdString(rig.result().inputPath()), QFile::encodeName(rig.input));

    QVERIFY(rig.lastRunSucceeded);
    QCOMPARE(rig.answers.messages(), QStringList{});
    // A typed name with no extension gets .txt, so these are the full paths the files must have.
    const QString events = where + QStringLiteral("/\u00e9v\u00e9nements 1.txt");
    const QString lifetimes = where + QStringLiteral("/Lebensdauer \u00e4.txt");
    QCOMPARE(rig.text("txtEventsFile"), events);
    QCOMPARE(rig.text("txtLifetimesFile"), lifetimes);
    // Only the input and the two outputs may be in the folder: no file with a wrongly converted
    // name beside them.
    QCOMPARE(QDir(where).entryList(QDir::Files, QDir::Name),
             (QStringList{"Lebensdauer \u00e4.txt", "run 1.txt", "\u00e9v\u00e9nements 1.txt"}));
    // The second line of each output file is the heading naming the input, quoted and ended by CR
    // LF.
    const QByteArray heading = " \"Input File: " + rig.input.toUtf8() + "\"\r\n";
    for (const QString& file : {events, lifetimes}) {
        const QList<QByteArray> lines = ReadBytes(file).split('\n');
        QVERIFY(lines.size() > 2);
        // Splitting on LF keeps the CR, so adding back the LF rebuilds the heading line exactly as
        // written.
        QCOMPARE(lines[1] + '\n', heading);
    }
    // More than 11 LF characters means the events file holds records after its heading lines, not
    // just an empty shell.
    QVERIFY(ReadBytes(events).count('\n') > 11);
}

void ProcessingFaultTest::outputThatIsTheInputUnderAnotherName_data() {
    QTest::addColumn<QString>("how");   // "pick" or "type"
    QTest::addColumn<QString>("name");  // picked from the list, or typed
    QTest::addColumn<bool>("asLifetimes");
    // A symbolic link named link.txt points at input.txt, and it is picked from the chooser's
    // list.
    QTest::newRow("a link to the input") << "pick"
                                         << "link.txt" << false;
    QTest::newRow("./ before the name") << "type"
                                        << "./input" << false;
    // %1 is replaced below by the temporary folder's own name, so the path leaves the folder and
    // comes straight back into it.
    QTest::newRow("through .. and back") << "type"
                                         << "../%1/input" << true;
    // The subfolder is made below, so this path exists and resolves to the input.
    QTest::newRow("through a subfolder and ..") << "type"
                                                << "sub/../input" << true;
}

void ProcessingFaultTest::outputThatIsTheInputUnderAnotherName() {
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(bool, asLifetimes);
    ProcessingRig rig(ReadBytes(ExampleLog()));
    // The link target is relative, so it resolves inside the rig's folder whatever that folder's
    // absolute path is.
    QVERIFY(QFile::link(QStringLiteral("input.txt"), rig.path(QStringLiteral("link.txt"))));
    QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("sub")));
    // The input's bytes are kept so the end can check that nothing wrote over them.
    const QByteArray input = ReadBytes(rig.input);
    const FolderListing before = ListFolder(rig.dir.path());
    // For rows with no %1 the name is left as it is.
    name = name.arg(QDir(rig.dir.path()).dirName());

    rig.tick(asLifetimes ? QStringLiteral("chkLifetime") : QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(
        asLifetimes ? kLifetimesPrompt : kEventsPrompt,
        how == "pick" ? PickFile(rig.dir.path(), name) : TypeNewName(rig.dir.path(), name));
    // Refused in the chooser, which stays for another name; the user gives up.
    rig.answers.answerChooser(asLifetimes ? kLifetimesPrompt : kEventsPrompt, CloseThroughFrame());
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    rig.press(QStringLiteral("cmdProcess"));
    // Process must show exactly one message, the refusal of the chosen name.
    QTRY_COMPARE(rig.answers.messages().size(), 1);

    const QString message = rig.answers.messages().first();
    QVERIFY2(message.contains(QStringLiteral("is the input file")), qPrintable(message));
    // Both queued chooser answers are used: the refused name and the close that gives up.
    QTRY_VERIFY(rig.answers.allAnswered());
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
    // No replace question may be asked, because the name is refused before anything about
    // replacing it.
    QCOMPARE(rig.answers.questions(), QStringList{});
    QVERIFY(!rig.window.isRunning());
    QCOMPARE(finished.count(), 0);
    // The input holds the same bytes as before, and no file in the folder was added or changed.
    QCOMPARE(ReadBytes(rig.input), input);
    QCOMPARE(ChangedSince(before, rig.dir.path()), QStringList{});
}

QTEST_MAIN(ProcessingFaultTest)
#include "ProcessingFaultTest.moc"
