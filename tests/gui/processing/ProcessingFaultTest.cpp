// The processing window when files misbehave: the input deleted or cut short
// during a run, outputs that cannot be written, paths of spaces and non-ASCII
// letters, and an output that is the input under another name.

#include <unistd.h>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/processing/ProcessingWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;

namespace {

const char* const kEventsPrompt = "Choose Event Output File";
const char* const kLifetimesPrompt = "Choose Lifetime Output File";

void SetTicked(QCheckBox* box, bool ticked) {
    if (box->isChecked() == ticked)
        return;
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// Everything under a folder: files with their bytes, links with their targets.
QMap<QString, QByteArray> Listing(const QString& folder) {
    QMap<QString, QByteArray> listing;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            listing[name] = "-> " + info.symLinkTarget().toUtf8();
        else if (info.isFile())
            listing[name] = ReadBytes(info.filePath());
        else
            listing[name] = "(folder)";
    }
    return listing;
}

QStringList Changed(const QMap<QString, QByteArray>& before,
                    const QMap<QString, QByteArray>& after) {
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    changed.sort();
    return changed;
}

// Types a new name in the chooser as a keyboard with those letters does: the test
// library's key clicks know ASCII only, so other letters go as key events that
// carry their text.
ChooserAnswer TypeNewNameOfAnyLetters(const QString& folder, const QString& typed) {
    return [folder, typed](FileSelectionWindow& chooser) {
        chooser.setDirectory(folder);
        auto* box = Control<QWidget>(&chooser, QStringLiteral("txtNewFileName"));
        box->setFocus();
        for (const QChar c : typed) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::mouseClick(Control<QPushButton>(&chooser, QStringLiteral("cmdCreate")),
                          Qt::LeftButton);
    };
}

// A log of several read-ahead chunks, so that it is changed while most of it is
// still to be read.
QByteArray LargeLog() {
    const QByteArray sample =
        ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/sample-faults-lf.txt"));
    QByteArray log;
    while (log.size() < (6 << 20))
        log += sample;
    return log;
}

// One processing window over a log at `inputName` (under a folder of its own),
// with the chooser starting in the input's folder.
struct Rig {
    Rig(const QByteArray& log, const QString& inputName = QStringLiteral("input.txt"))
        : chooser(state), window(state, chooser), answers(chooser) {
        input = dir.filePath(inputName);
        QDir().mkpath(QFileInfo(input).path());
        WriteBytes(input, log);
        chooser.setDirectory(QFileInfo(input).path());
        state.SelectedPath = input.toStdString();
        loaded = window.load();
        window.show();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString text(const QString& name) const { return Control<QLineEdit>(&window, name)->text(); }
    QString message() const {
        return Control<QLabel>(&window, QStringLiteral("lblMessage"))->text();
    }
    void tick(const QString& name, bool ticked) {
        SetTicked(Control<QCheckBox>(&window, name), ticked);
    }
    bool processToEnd(QSignalSpy& finished) {
        QTest::mouseClick(Control<QPushButton>(&window, QStringLiteral("cmdProcess")),
                          Qt::LeftButton);
        return finished.count() > 0 || finished.wait(60000);
    }

    QTemporaryDir dir;
    AnalysisState state;
    FileSelectionWindow chooser;
    ProcessingWindow window;
    UserAnswers answers;
    QString input;
    bool loaded = false;
};

}  // namespace

class ProcessingFaultTest : public QObject {
    Q_OBJECT

  private slots:
    void inputChangedDuringARun_data();
    void inputChangedDuringARun();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void pathsWithSpacesAndNonAsciiLetters();
    void outputThatIsTheInputUnderAnotherName_data();
    void outputThatIsTheInputUnderAnotherName();
};

void ProcessingFaultTest::inputChangedDuringARun_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("ok");
    // On Linux an open file stays readable when its name is removed.
    QTest::newRow("deleted") << "delete" << true;
    QTest::newRow("cut to half") << "half" << false;
    QTest::newRow("cut to nothing") << "empty" << false;
}

void ProcessingFaultTest::inputChangedDuringARun() {
    QFETCH(QString, change);
    QFETCH(bool, ok);
    const QByteArray log = LargeLog();
    Rig rig(log);
    QVERIFY(rig.loaded);
    rig.window.setSliceTime(std::chrono::nanoseconds(0));
    rig.tick(QStringLiteral("chkStatistics"), true);
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    bool changed = false;
    connect(&rig.window, &ProcessingWindow::progressShown, &rig.window, [&] {
        if (changed)
            return;
        changed = true;
        if (change == "delete")
            QFile::remove(rig.input);
        else
            QFile::resize(rig.input, change == "half" ? log.size() / 2 : 0);
    });
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    QVERIFY(rig.processToEnd(finished));

    QVERIFY(changed);
    QCOMPARE(finished.first().first().toBool(), ok);
    MemoryPass whole(log.toStdString());
    whole.runToEnd();
    if (ok) {
        QVERIFY(rig.state.Counters == whole.state.Counters);
        QCOMPARE(rig.text("txtRecordsRead"), QString::number(whole.state.RecordsRead));
        QCOMPARE(rig.answers.messages(), QStringList{});
        QTRY_VERIFY(rig.window.statisticsWindow() != nullptr);
        return;
    }
    QTRY_COMPARE(rig.answers.messages().size(), 1);
    const QString says = rig.answers.messages().first();
    QVERIFY2(says.contains(QStringLiteral("became shorter")), qPrintable(says));
    QVERIFY2(says.contains(QStringLiteral("incomplete")), qPrintable(says));
    QCOMPARE(rig.message(), says);
    QVERIFY(rig.window.statisticsWindow() == nullptr);
    QVERIFY(rig.state.RecordsRead < whole.state.RecordsRead);
}

void ProcessingFaultTest::outputThatCannotBeWritten_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("lifetimes");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QStringList>("changed");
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
    Rig rig(ReadBytes(ExampleLog()));
    const QDir dir(rig.dir.path());
    if (events.startsWith(QStringLiteral("locked/"))) {
        dir.mkdir(QStringLiteral("locked"));
        QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                              QFile::ReadOwner | QFile::ExeOwner);
    }
    const auto before = Listing(rig.dir.path());
    rig.tick(QStringLiteral("chkStatistics"), true);
    BatchOptions options;
    options.writeEvents = !events.isEmpty();
    options.writeLifetimes = !lifetimes.isEmpty();
    options.eventsPath = dir.absoluteFilePath(events).toStdString();
    options.lifetimesPath = dir.absoluteFilePath(lifetimes).toStdString();
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);

    QCOMPARE(rig.window.startRun(options), started);
    if (started) {
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toBool(), false);
    }
    QTRY_COMPARE(rig.answers.messages().size(), 1);
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString message = rig.answers.messages().first();
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY2(message.contains(QFileInfo(started ? lifetimes : events).fileName()),
             qPrintable(message));
    QCOMPARE(rig.message(), message);
    QVERIFY(rig.window.statisticsWindow() == nullptr);
    QCOMPARE(Changed(before, Listing(rig.dir.path())), changed);
}

// The path goes from the chooser to the engine as UTF-8 and comes back unchanged:
// the window shows it as it was typed, the files are made where it says, and the
// headings name the input with the same letters.
void ProcessingFaultTest::pathsWithSpacesAndNonAsciiLetters() {
    const QString folder = QStringLiteral("M\u00fcon L\u00e4ufe");
    Rig rig(ReadBytes(ExampleLog()), folder + QStringLiteral("/run 1.txt"));
    QVERIFY2(rig.loaded, qPrintable(rig.window.loadError()));
    QCOMPARE(rig.text("txtInputFile"), rig.input);
    QCOMPARE(QByteArray::fromStdString(rig.state.InputPath), QFile::encodeName(rig.input));
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.tick(QStringLiteral("chkLifetime"), true);
    const QString where = rig.path(folder);
    rig.answers.answerChooser(
        kEventsPrompt, TypeNewNameOfAnyLetters(where, QStringLiteral("\u00e9v\u00e9nements 1")));
    rig.answers.answerChooser(kLifetimesPrompt,
                              TypeNewNameOfAnyLetters(where, QStringLiteral("Lebensdauer \u00e4")));
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    QVERIFY(rig.processToEnd(finished));

    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(rig.answers.messages(), QStringList{});
    const QString events = where + QStringLiteral("/\u00e9v\u00e9nements 1.txt");
    const QString lifetimes = where + QStringLiteral("/Lebensdauer \u00e4.txt");
    QCOMPARE(rig.text("txtEventsFile"), events);
    QCOMPARE(rig.text("txtLifetimesFile"), lifetimes);
    QCOMPARE(QDir(where).entryList(QDir::Files, QDir::Name),
             (QStringList{"Lebensdauer \u00e4.txt", "run 1.txt", "\u00e9v\u00e9nements 1.txt"}));
    const QByteArray heading = " \"Input File: " + rig.input.toUtf8() + "\"\r\n";
    for (const QString& file : {events, lifetimes}) {
        const QList<QByteArray> lines = ReadBytes(file).split('\n');
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines[1] + '\n', heading);
    }
    QVERIFY(ReadBytes(events).count('\n') > 11);
}

void ProcessingFaultTest::outputThatIsTheInputUnderAnotherName_data() {
    QTest::addColumn<QString>("how");   // "pick" or "type"
    QTest::addColumn<QString>("name");  // picked from the list, or typed
    QTest::addColumn<bool>("asLifetimes");
    QTest::newRow("a link to the input") << "pick"
                                         << "link.txt" << false;
    QTest::newRow("./ before the name") << "type"
                                        << "./input" << false;
    QTest::newRow("through .. and back") << "type"
                                         << "../%1/input" << true;
    QTest::newRow("through a subfolder and ..") << "type"
                                                << "sub/../input" << true;
}

void ProcessingFaultTest::outputThatIsTheInputUnderAnotherName() {
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(bool, asLifetimes);
    Rig rig(ReadBytes(ExampleLog()));
    QVERIFY(QFile::link(QStringLiteral("input.txt"), rig.path(QStringLiteral("link.txt"))));
    QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("sub")));
    const QByteArray input = ReadBytes(rig.input);
    const auto before = Listing(rig.dir.path());
    name = name.arg(QDir(rig.dir.path()).dirName());

    rig.tick(asLifetimes ? QStringLiteral("chkLifetime") : QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(
        asLifetimes ? kLifetimesPrompt : kEventsPrompt,
        how == "pick" ? PickFile(rig.dir.path(), name) : TypeNewName(rig.dir.path(), name));
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    QTest::mouseClick(Control<QPushButton>(&rig.window, QStringLiteral("cmdProcess")),
                      Qt::LeftButton);
    QTRY_COMPARE(rig.answers.messages().size(), 1);

    const QString message = rig.answers.messages().first();
    QVERIFY2(message.contains(QStringLiteral("is the input file")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("not started")), qPrintable(message));
    QCOMPARE(rig.message(), message);
    QVERIFY(rig.answers.allAnswered());
    QVERIFY(!rig.window.isRunning());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(ReadBytes(rig.input), input);
    QCOMPARE(Changed(before, Listing(rig.dir.path())), QStringList{});
}

QTEST_MAIN(ProcessingFaultTest)
#include "ProcessingFaultTest.moc"
