// The capture window driven as its user drives it, against a pseudo-terminal
// standing in for the board: the test plays the board's bytes into the master side
// and reads what the window sends.

#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "gui/WindowFlow.h"
#include "gui/capture/CaptureWindow.h"
#include "gui/capture/CommandHistory.h"
#include "gui/capture/RateChart.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "support/PtyBoard.h"
#include "support/QtWait.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;
using namespace std::chrono_literals;

namespace {

// Ends in a slash so a log name can be appended directly. Each log has a .txt file and a
// .stats.json file with its expected counters.
const QString kGolden = QStringLiteral(VELK_TEST_DATA "/golden/");

// A failed QVERIFY here returns from Press only. The failure is still recorded, but the calling
// test goes on.
void Press(const QWidget* window, const QString& name) {
    auto* button = Control<QPushButton>(window, name);
    QVERIFY2(button != nullptr, qPrintable(name));
    // A disabled button would ignore the click without any error, so being enabled is checked
    // first.
    QVERIFY2(button->isEnabled(), qPrintable(name + QStringLiteral(" is not enabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

// If the line edit is missing, this returns "<no name>" instead of dereferencing null, so the
// comparison that uses it fails with a readable value.
QString ShownText(const QWidget* window, const QString& name) {
    const auto* box = Control<QLineEdit>(window, name);
    return box != nullptr ? box->text() : QStringLiteral("<no %1>").arg(name);
}

// Presses `button` in the "file exists" question as soon as it is shown.
void AnswerFileExists(const QString& button, bool* asked) {
    // Must be called before the action that asks. The 5 ms timer fires inside the question's own
    // event loop, while the caller is still blocked in that action. The timer has no parent and
    // deletes itself once it has answered.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, asked] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // Only the file-exists question qualifies. Its buttons are found by object name, such
            // as cmdCancel or cmdAppend, not by standard role.
            if (box == nullptr || !box->isVisible() ||
                box->objectName() != QLatin1String("msgFileExists"))
                continue;
            *asked = true;
            timer->deleteLater();
            QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
            return;
        }
    });
    timer->start(5);
}

// Answers the next message box with its `button` and keeps its text.
void AnswerMessageBox(QMessageBox::StandardButton button, QString* text) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, text] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // Answers the first visible box that offers this standard button, whatever its name.
            // The text is kept so the test can check what was said.
            if (box == nullptr || !box->isVisible() || box->button(button) == nullptr)
                continue;
            *text = box->text();
            timer->deleteLater();
            QTest::mouseClick(box->button(button), Qt::LeftButton);
            return;
        }
    });
    timer->start(5);
}

// Message boxes nobody expected: their texts, each closed.
QStringList CloseMessageBoxes() {
    QStringList texts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
            texts << box->text();
            // Runs from cleanup after every test function and row. Rejecting a leftover box makes
            // that test fail instead of leaving the box to block the next one.
            box->reject();
        }
    }
    return texts;
}

// Returns an empty object when the file cannot be opened or holds no "counters" object. Callers
// check isEmpty before trusting the values.
QJsonObject GoldenCounters(const QString& log) {
    QFile file(kGolden + log + QStringLiteral(".stats.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("counters"))
        .toObject();
}

// A capture window with a board on a pty and a folder for its logs.
struct Rig {
    // Declared first, so it is built before `board` and `window`, which both take its path.
    // Members are initialized in declaration order.
    QTemporaryDir dir;
    // The pty is made inside the temporary folder, so each Rig gets its own device path.
    PtyBoard board{QDir(dir.path()).filePath(QStringLiteral("ttyBOARD")).toStdString()};
    CaptureWindow window{dir.path()};

    Rig() {
        // An empty lister keeps real serial devices out of the list. The board's path is then
        // chosen by hand, as a typed path.
        window.setPortLister([] { return QList<PortEntry>{}; });
        window.show();
        window.choosePort(QString::fromStdString(board.path()));
    }

    QString logPath(const QString& name = QStringLiteral("run.txt")) const {
        return QDir(dir.path()).filePath(name);
    }

    void nameLog(const QString& name) {
        Control<QLineEdit>(&window, QStringLiteral("txtLogName"))->setText(name);
    }

    // True only if the click left the session Recording. A test that expects a question must start
    // its answerer before calling this.
    bool start(const QString& name = QStringLiteral("run.txt")) {
        nameLog(name);
        QTest::mouseClick(Control<QPushButton>(&window, QStringLiteral("cmdStart")),
                          Qt::LeftButton);
        return window.session().state() == CaptureSession::State::Recording;
    }

    // Plays bytes into the board from another thread while this one runs the
    // window, until the window has recorded every one.
    bool playAndRecord(const QByteArray& bytes) {
        // Counts from what is already recorded. For example, 16 bytes in the log plus 30 played
        // gives a target of 46.
        const qint64 target = window.session().bytesRecorded() + bytes.size();
        const std::string copy = bytes.toStdString();
        // The lambda captures by reference. That is safe because `copy` and `board` outlive get()
        // below.
        auto playing = std::async(std::launch::async, [&] { board.play(copy, 0); });
        const bool recorded = WaitFor([&] {
            return playing.wait_for(0s) == std::future_status::ready &&
                   window.session().bytesRecorded() >= target;
        });
        // Waits for the player thread and rethrows anything it threw.
        playing.get();
        return recorded;
    }
};

}  // namespace

class CaptureWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs after each test function and each data row.
    void cleanup() { QVERIFY2(CloseMessageBoxes().isEmpty(), "a message box was left open"); }

    void defaultNameIsRunAndTheUtcMinute_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("name");
        // Seconds are dropped: 05:12:59 UTC gives 0512.
        QTest::newRow("utc") << QDateTime(QDate(2026, 12, 13), QTime(5, 12, 59), Qt::UTC)
                             << "run-20261213-0512.txt";
        // 01:30 at UTC+2 is 23:30 UTC of the previous day, so both the date and the time roll
        // back.
        QTest::newRow("local_time_east_of_utc_the_day_before")
            << QDateTime(QDate(2026, 1, 1), QTime(1, 30), QTimeZone(2 * 3600))
            << "run-20251231-2330.txt";
        QTest::newRow("leap_day") << QDateTime(QDate(2028, 2, 29), QTime(23, 59, 0), Qt::UTC)
                                  << "run-20280229-2359.txt";
    }
    void defaultNameIsRunAndTheUtcMinute() {
        QFETCH(QDateTime, when);
        QFETCH(QString, name);
        QCOMPARE(DefaultCaptureFileName(when), name);
    }

    // The name is made when the window is built, so it must fall in a minute between the two
    // surrounding readings of the clock.
    void windowOffersTheNameOfNow() {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        CaptureWindow window(QDir::tempPath());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const QString name = ShownText(&window, QStringLiteral("txtLogName"));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^run-(\\d{8}-\\d{4})\\.txt$")).match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        // fromString returns a local time, so the zone is set to UTC to match the name's meaning.
        QDateTime named = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmm"));
        named.setTimeZone(QTimeZone::utc());
        // Drops seconds and milliseconds. For example, before 10:04:59.8 and after 10:05:00.1
        // accept a name of either 1004 or 1005.
        const auto minuteOf = [](QDateTime t) {
            t.setTime(QTime(t.time().hour(), t.time().minute()));
            return t;
        };
        QVERIFY(named >= minuteOf(before) && named <= minuteOf(after));
        // By default the log folder is the one the window was given, shown with native separators,
        // and the baud rate is 115200.
        QCOMPARE(ShownText(&window, QStringLiteral("txtFolder")),
                 QDir::toNativeSeparators(QDir::tempPath()));
        QCOMPARE(Control<QComboBox>(&window, QStringLiteral("cboBaud"))->currentText(),
                 QStringLiteral("115200"));
    }

    void historyGoesBackAndForthAndKeepsTheDraft() {
        CommandHistory history;
        // With an empty history, older gives back the text it was handed.
        QCOMPARE(history.older(QStringLiteral("typed")), QStringLiteral("typed"));
        history.add(QStringLiteral("V1"));
        history.add(QStringLiteral("DG"));
        // A repeat of the newest command and an empty command are not added, which leaves two
        // entries.
        history.add(QStringLiteral("DG"));
        history.add(QString());
        QCOMPARE(history.commands(), QStringList({"V1", "DG"}));
        // The first step back keeps "S" as the draft.
        QCOMPARE(history.older(QStringLiteral("S")), QStringLiteral("DG"));
        QCOMPARE(history.older(QStringLiteral("DG")), QStringLiteral("V1"));
        QCOMPARE(history.older(QStringLiteral("V1")), QStringLiteral("V1"));  // the oldest
        QCOMPARE(history.newer(QStringLiteral("V1")), QStringLiteral("DG"));
        QCOMPARE(history.newer(QStringLiteral("DG")), QStringLiteral("S"));  // the draft
        QCOMPARE(history.newer(QStringLiteral("S")), QStringLiteral("S"));
        // Sending ends the browsing: Up starts again from the newest.
        QCOMPARE(history.older(QString()), QStringLiteral("DG"));
        // Adding a command restarts browsing from the newest entry.
        history.add(QStringLiteral("ST"));
        QCOMPARE(history.older(QString()), QStringLiteral("ST"));

        CommandHistory small(2);
        for (const char* command : {"A", "B", "C"})
            small.add(QString::fromLatin1(command));
        // A history of capacity 2 drops the oldest command when a third arrives.
        QCOMPARE(small.commands(), QStringList({"B", "C"}));
    }

    void commandBoxSendsWithCarriageReturnAndRemembers() {
        Rig rig;
        QVERIFY(rig.start());
        auto* box = Control<QLineEdit>(&rig.window, QStringLiteral("txtCommand"));
        QTest::keyClicks(box, QStringLiteral("V1"));
        QTest::keyClick(box, Qt::Key_Return);
        // Reads the three bytes the window wrote to the pty, while events keep being processed.
        QCOMPARE(ReadWhileEventLoopRuns(rig.board, 3), std::string("V1\r"));
        QCOMPARE(box->text(), QString());
        QTest::keyClicks(box, QStringLiteral("dg"));
        QTest::mouseClick(Control<QPushButton>(&rig.window, QStringLiteral("cmdSend")),
                          Qt::LeftButton);
        // The lowercase command goes out as typed, with no change of case.
        QCOMPARE(ReadWhileEventLoopRuns(rig.board, 3), std::string("dg\r"));
        // Up and Down in the box move through the history: "dg" is the newest entry and "V1" the
        // one before it.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QStringLiteral("dg"));
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->text(), QStringLiteral("V1"));
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->text(), QStringLiteral("dg"));
        QTest::keyClick(box, Qt::Key_Return);  // a command from the history goes as typed
        QCOMPARE(ReadWhileEventLoopRuns(rig.board, 3), std::string("dg\r"));
    }

    void commonCommandButtonsSendTheirCommands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("settings") << "cmdV1" << QByteArray("V1\r");
        QTest::newRow("gps_status") << "cmdDG" << QByteArray("DG\r");
        QTest::newRow("status") << "cmdST" << QByteArray("ST\r");
        QTest::newRow("counting_on") << "cmdCE" << QByteArray("CE\r");
        QTest::newRow("counting_off") << "cmdCD" << QByteArray("CD\r");
    }
    void commonCommandButtonsSendTheirCommands() {
        QFETCH(QString, button);
        QFETCH(QByteArray, sent);
        Rig rig;
        // The Rig has chosen a port but has not started, so the command buttons are still
        // disabled.
        QVERIFY(!Control<QPushButton>(&rig.window, button)->isEnabled());  // no port yet
        QVERIFY(rig.start());
        Press(&rig.window, button);
        QCOMPARE(QByteArray::fromStdString(ReadWhileEventLoopRuns(rig.board, 3)), sent);
    }

    void startRecordsAndStopOffersTheLogForProcessing() {
        Rig rig;
        const QStringList setup{"cboPort",   "cboBaud",    "txtFolder",
                                "cmdBrowse", "txtLogName", "cmdStart"};
        QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdStop"))->isEnabled());
        QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdProcess"))->isEnabled());
        QVERIFY(rig.start(QStringLiteral("first.txt")));
        // While recording, the port, baud, folder, name and Start controls are disabled. An empty
        // list means none differs from that.
        QCOMPARE(ControlsNotEnabledAs(&rig.window, setup, false), QStringList());
        QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdProcess"))->isEnabled());

        // Every line end kept as sent, and a line cut short by the stop.
        const QByteArray bytes("V1\r\r\n  Run Mode: Off\r\nline two\nline three\rhalf a li");
        QVERIFY(rig.playAndRecord(bytes));
        Press(&rig.window, QStringLiteral("cmdStop"));
        QCOMPARE(rig.window.session().state(), CaptureSession::State::Stopped);
        // The file must hold exactly the bytes received, line ends untranslated, with the cut-off
        // last line included.
        QCOMPARE(ReadBytes(rig.logPath(QStringLiteral("first.txt"))), bytes);
        // After the stop, the setup controls are enabled again, while Stop and the command buttons
        // are disabled.
        QCOMPARE(ControlsNotEnabledAs(&rig.window, setup, true), QStringList());
        QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdStop"))->isEnabled());
        QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdV1"))->isEnabled());

        QSignalSpy process(&rig.window, &CaptureWindow::processRequested);
        Press(&rig.window, QStringLiteral("cmdProcess"));
        QCOMPARE(process.count(), 1);
        // The signal carries the full path of the log just recorded.
        QCOMPARE(process.first().first().toString(), rig.logPath(QStringLiteral("first.txt")));
    }

    void livePanelShowsTheFiguresOfTheLog_data() {
        QTest::addColumn<QString>("log");
        QTest::newRow("clean_crlf") << "sample-crlf";
        QTest::newRow("faults_lf") << "sample-faults-lf";
    }
    void livePanelShowsTheFiguresOfTheLog() {
        QFETCH(QString, log);
        const QByteArray bytes = ReadBytes(kGolden + log + QStringLiteral(".txt"));
        const QJsonObject expected = GoldenCounters(log);
        // Both the log and its counters must load, or every comparison below would pass or fail
        // for the wrong reason.
        QVERIFY(!bytes.isEmpty() && !expected.isEmpty());
        // A counter missing from the JSON reads as 0, because toInteger's default is 0.
        const auto counter = [&](const char* name) {
            return QString::number(expected.value(QLatin1String(name)).toInteger());
        };
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.playAndRecord(bytes));
        Press(&rig.window, QStringLiteral("cmdStop"));

        const QWidget* w = &rig.window;
        QCOMPARE(ShownText(w, QStringLiteral("txtBytes")), QString::number(bytes.size()));
        QCOMPARE(ShownText(w, QStringLiteral("txtLines")), counter("RecordsRead"));
        QCOMPARE(ShownText(w, QStringLiteral("txtDataLines")), counter("DataLines"));
        QCOMPARE(ShownText(w, QStringLiteral("txtEvents")), counter("EventsTotal"));
        QCOMPARE(ShownText(w, QStringLiteral("txtInvalidGps")), counter("InvalidGPSStatus"));
        QCOMPARE(ShownText(w, QStringLiteral("txtNoGpsUpdate")), counter("NoGPSUpdate"));
        QCOMPARE(ShownText(w, QStringLiteral("txtNoFpgaClock")), counter("NoFPGAClock"));
        QCOMPARE(ShownText(w, QStringLiteral("txtInvalidEvents")), counter("InvalidEvents"));
        // The panel shows rising and falling orphan edges as one total.
        QCOMPARE(ShownText(w, QStringLiteral("txtOrphanEdges")),
                 QString::number(expected.value(QStringLiteral("RisingOrphans")).toInteger() +
                                 expected.value(QStringLiteral("FallingOrphans")).toInteger()));
        // Only the " /s" unit is checked for the four trigger rates.
        for (int n = 1; n <= 4; ++n) {
            const QString rate = ShownText(w, QStringLiteral("txtTriggerRate_%1").arg(n));
            QVERIFY2(rate.endsWith(QStringLiteral(" /s")), qPrintable(rate));
        }
        QCOMPARE(ShownText(w, QStringLiteral("txtGpsStatus")), QStringLiteral("A (valid)"));
        // The findings so far: the faulty log's lines without a GPS status, its data
        // lines cut short at lines 422, 1105 and 1112, show by their code and count;
        // the clean log has none.
        const QString findings = Control<QLabel>(w, QStringLiteral("lblFindings"))->text();
        if (log == QLatin1String("sample-crlf")) {
            QCOMPARE(findings, QStringLiteral("Findings: none"));
        } else {
            QCOMPARE(counter("InvalidGPSStatus"), QStringLiteral("3"));
            QVERIFY2(findings.contains(QStringLiteral("cut-line (3)")), qPrintable(findings));
            QVERIFY2(!findings.contains(QStringLiteral("gps-unlocked")), qPrintable(findings));
        }

        // The terminal keeps the newest lines only, the last one last.
        const auto* terminal = Control<QPlainTextEdit>(w, QStringLiteral("txtTerminal"));
        // The golden log has more lines than the terminal keeps, so the terminal is full to its
        // cap.
        QCOMPARE(terminal->document()->blockCount(), terminal->maximumBlockCount());
        // trimmed drops the final line end, and the second trim drops any CR left by "\r\n". For
        // example, "a\r\nb\r\n" gives "b".
        const QByteArray lastLine = bytes.trimmed().split('\n').last().trimmed();
        QCOMPARE(terminal->document()->lastBlock().text(), QString::fromLatin1(lastLine));
    }

    void existingFileIsNeverReplaced() {
        Rig rig;
        const QByteArray old("an earlier run\r\n");
        // A log already exists under the name Start will use.
        QVERIFY(WriteBytes(rig.logPath(), old));

        bool asked = false;
        AnswerFileExists(QStringLiteral("cmdCancel"), &asked);
        // Cancel stops before recording starts, leaving the session Idle and the old file
        // untouched.
        QVERIFY(!rig.start());
        QVERIFY(asked);
        QCOMPARE(rig.window.session().state(), CaptureSession::State::Idle);
        QCOMPARE(ReadBytes(rig.logPath()), old);

        asked = false;
        AnswerFileExists(QStringLiteral("cmdAppend"), &asked);
        QVERIFY(rig.start());
        QVERIFY(asked);
        const QByteArray more("V1\r\n  Ch(s) Enabled  : 0 1 2 3\r\n");
        QVERIFY(rig.playAndRecord(more));
        Press(&rig.window, QStringLiteral("cmdStop"));
        // Append keeps the old bytes and writes the new ones after them.
        QCOMPARE(ReadBytes(rig.logPath()), old + more);
    }

    void aPortThatCannotBeOpenedLeavesNoFile() {
        Rig rig;
        // No device exists at this path inside the temporary folder, so opening it fails.
        rig.window.choosePort(QDir(rig.dir.path()).filePath(QStringLiteral("ttyNONE")));
        QString message;
        AnswerMessageBox(QMessageBox::Ok, &message);
        QVERIFY(!rig.start());
        // The error message names the port that failed to open.
        QVERIFY2(message.contains(QStringLiteral("ttyNONE")), qPrintable(message));
        QVERIFY(!QFileInfo::exists(rig.logPath()));
        // Start stays enabled so the user can pick another port and try again.
        QVERIFY(Control<QPushButton>(&rig.window, QStringLiteral("cmdStart"))->isEnabled());
    }

    void closingWhileRecordingAsksFirst() {
        Rig rig;
        QSignalSpy closed(&rig.window, &CaptureWindow::closed);
        QVERIFY(rig.start());
        const QByteArray bytes("DG\r\n  Status:    A (valid)\r\n");
        QVERIFY(rig.playAndRecord(bytes));

        QString question;
        AnswerMessageBox(QMessageBox::No, &question);
        // close() runs the window's close handling, which asks first. The answerer replies No, so
        // the window stays open and recording.
        rig.window.close();
        QVERIFY(!question.isEmpty());
        QVERIFY(rig.window.isVisible());
        QVERIFY(rig.window.session().isActive());
        QCOMPARE(closed.count(), 0);

        // This time the answer is Yes: the session stops, the window hides, `closed` is emitted
        // once, and the log keeps what was recorded.
        AnswerMessageBox(QMessageBox::Yes, &question);
        rig.window.close();
        QVERIFY(!rig.window.isVisible());
        QCOMPARE(rig.window.session().state(), CaptureSession::State::Stopped);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(ReadBytes(rig.logPath()), bytes);
    }

    void portListFollowsTheDevicesAndKeepsTheChoice() {
        QList<PortEntry> devices{{QStringLiteral("ttyS0"), QString()}};
        CaptureWindow window(QDir::tempPath());
        // Captures `devices` by reference, so each poll of the window sees the list as changed
        // below.
        window.setPortLister([&devices] { return devices; });
        window.show();
        auto* ports = Control<QComboBox>(&window, QStringLiteral("cboPort"));
        auto* description = Control<QLabel>(&window, QStringLiteral("lblPortDescription"));
        QCOMPARE(ports->currentText(), QStringLiteral("ttyS0"));

        devices.append({QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART, FTDI")});
        // The list is refreshed by polling, so the test waits up to 10 s for the new entry.
        QVERIFY(WaitFor([&] { return ports->count() == 2; }, 10s));  // polled, not asked
        QCOMPARE(ports->currentText(), QStringLiteral("ttyS0"));
        ports->setCurrentIndex(1);
        QCOMPARE(description->text(), QStringLiteral("FT232R USB UART, FTDI"));

        devices.removeFirst();
        QVERIFY(WaitFor([&] { return ports->count() == 1; }, 10s));
        // The chosen device is gone, so the one that remains becomes current.
        QCOMPARE(ports->currentText(), QStringLiteral("ttyUSB0"));

        // A device path typed by hand is no list entry, and stays.
        window.choosePort(QStringLiteral("/dev/pts/7"));
        devices.append({QStringLiteral("ttyACM0"), QString()});
        QVERIFY(WaitFor([&] { return ports->count() == 2; }, 10s));
        QCOMPARE(ports->currentText(), QStringLiteral("/dev/pts/7"));
        // A typed path has no list entry, so no description is shown for it.
        QCOMPARE(description->text(), QString());
    }

    void rateChartPointsPerMinute_data() {
        QTest::addColumn<std::vector<std::int64_t>>("perMinute");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<QList<QPointF>>("points");
        using Counts = std::vector<std::int64_t>;
        QTest::newRow("nothing_yet") << Counts{} << 0.0 << QList<QPointF>{};
        QTest::newRow("first_minute_too_young") << Counts{40} << 9.0 << QList<QPointF>{};
        // 40 events in 20 s are scaled to a full minute: 40 × 60 / 20 = 120.
        QTest::newRow("first_minute_scaled") << Counts{40} << 20.0 << QList<QPointF>{{1, 120}};
        // At 125 s, two minutes are complete. The third has had only 5 s and gives no point yet.
        QTest::newRow("whole_minutes_and_a_young_one")
            << Counts{60, 90, 3} << 125.0 << QList<QPointF>{{1, 60}, {2, 90}};
        // At 180 s, with counts for one minute only, minutes 2 and 3 are plotted as 0.
        QTest::newRow("minutes_without_events_are_zero")
            << Counts{60} << 180.0 << QList<QPointF>{{1, 60}, {2, 0}, {3, 0}};
        // The second minute has had 30 s and 30 events, which scales to 60 per minute.
        QTest::newRow("partial_minute_after_whole_ones")
            << Counts{60, 30} << 90.0 << QList<QPointF>{{1, 60}, {2, 60}};
    }
    void rateChartPointsPerMinute() {
        QFETCH(std::vector<std::int64_t>, perMinute);
        QFETCH(double, elapsed);
        QFETCH(QList<QPointF>, points);
        QCOMPARE(MinuteRatePoints(perMinute, elapsed), points);
    }

    void everyControlIsNamedAndTheWindowFitsTheScreen() {
        CaptureWindow window(QDir::tempPath());
        window.show();
        QStringList unnamed;
        QSet<QString> names;
        QStringList twice;
        const QList<QWidget*> widgets = window.findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            // Counts as a control if it is a button, combo box, plain text edit or chart view, or
            // a line edit not owned by a combo box. The line edit inside an editable combo is left
            // out.
            const bool control = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                                 qobject_cast<QComboBox*>(widget) != nullptr ||
                                 qobject_cast<QPlainTextEdit*>(widget) != nullptr ||
                                 qobject_cast<QChartView*>(widget) != nullptr ||
                                 (qobject_cast<QLineEdit*>(widget) != nullptr &&
                                  qobject_cast<QComboBox*>(widget->parentWidget()) == nullptr);
            if (!control)
                continue;
            if (widget->objectName().isEmpty())
                unnamed << QString::fromLatin1(widget->metaObject()->className());
            else if (names.contains(widget->objectName()))
                twice << widget->objectName();
            // Inserted after the check, so a name that appears three times is listed twice in
            // `twice`.
            names.insert(widget->objectName());
        }
        QCOMPARE(unnamed, QStringList());
        QCOMPARE(twice, QStringList());
        // 1366 x 768 less a 40 px panel and a title bar of 30 px.
        const QSize room(1366, 768 - 40 - 30);
        QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
        QVERIFY(window.minimumSizeHint().width() <= room.width() &&
                window.minimumSizeHint().height() <= room.height());
    }

    // From the selection window to the capture and back, and on to processing.
    void flowLeadsThroughTheCapture() {
        QTemporaryDir dir;
        PtyBoard board(QDir(dir.path()).filePath(QStringLiteral("ttyBOARD")).toStdString());
        WindowFlow flow;
        // The capture window takes its log folder from the selection window's directory.
        flow.selectFile().setDirectory(dir.path());
        flow.start();
        Press(&flow.selectFile(), QStringLiteral("cmdCapture"));
        auto* capture = qobject_cast<CaptureWindow*>(flow.capture());
        QVERIFY(capture != nullptr && capture->isVisible());
        // The capture window takes the selection window's place on screen.
        QVERIFY(!flow.selectFile().isVisible());
        QCOMPARE(ShownText(capture, QStringLiteral("txtFolder")),
                 QDir::toNativeSeparators(dir.path()));

        capture->close();
        // Closing the capture window brings the selection window back. A second press shows the
        // same capture object again.
        QVERIFY(flow.selectFile().isVisible());
        Press(&flow.selectFile(), QStringLiteral("cmdCapture"));
        QVERIFY(capture->isVisible());

        capture->choosePort(QString::fromStdString(board.path()));
        Control<QLineEdit>(capture, QStringLiteral("txtLogName"))
            ->setText(QStringLiteral("run.txt"));
        Press(capture, QStringLiteral("cmdStart"));
        const QByteArray log = ReadBytes(kGolden + QStringLiteral("sample-crlf.txt"));
        const std::string bytes = log.toStdString();
        auto playing = std::async(std::launch::async, [&] { board.play(bytes, 0); });
        // The same wait as Rig::playAndRecord, written out because this window belongs to the
        // flow, not to a Rig.
        QVERIFY(WaitFor([&] {
            return playing.wait_for(0s) == std::future_status::ready &&
                   capture->session().bytesRecorded() >= log.size();
        }));
        playing.get();
        Press(capture, QStringLiteral("cmdStop"));
        Press(capture, QStringLiteral("cmdProcess"));

        // Process hands the log to the processing window and hides the capture window.
        QVERIFY(flow.processing() != nullptr && flow.processing()->isVisible());
        QVERIFY(!capture->isVisible());
        QCOMPARE(ShownText(flow.processing(), QStringLiteral("txtInputFile")),
                 QDir(dir.path()).filePath(QStringLiteral("run.txt")));
    }

    // After "Process this log", another log and another capture without a restart.
    void captureAgainAfterProcessing() {
        QTemporaryDir dir;
        PtyBoard board(QDir(dir.path()).filePath(QStringLiteral("ttyBOARD")).toStdString());
        WindowFlow flow;
        flow.selectFile().setDirectory(dir.path());
        flow.start();
        const QByteArray log = ReadBytes(kGolden + QStringLiteral("sample-crlf.txt"));
        const std::string bytes = log.toStdString();
        // Returns false at the first step that fails, so a single QVERIFY covers the whole round.
        const auto recordAndProcess = [&](const QString& name) {
            Press(&flow.selectFile(), QStringLiteral("cmdCapture"));
            auto* capture = qobject_cast<CaptureWindow*>(flow.capture());
            if (capture == nullptr || !capture->isVisible())
                return false;
            capture->choosePort(QString::fromStdString(board.path()));
            Control<QLineEdit>(capture, QStringLiteral("txtLogName"))->setText(name);
            Press(capture, QStringLiteral("cmdStart"));
            if (capture->session().state() != CaptureSession::State::Recording)
                return false;
            auto playing = std::async(std::launch::async, [&] { board.play(bytes, 0); });
            const bool recorded = WaitFor([&] {
                return playing.wait_for(0s) == std::future_status::ready &&
                       capture->session().bytesRecorded() >= log.size();
            });
            playing.get();
            Press(capture, QStringLiteral("cmdStop"));
            Press(capture, QStringLiteral("cmdProcess"));
            return recorded && flow.processing() != nullptr && flow.processing()->isVisible() &&
                   !capture->isVisible();
        };
        QVERIFY(recordAndProcess(QStringLiteral("first.txt")));
        // Goes back to the selection window so a second capture can start.
        Press(flow.processing(), QStringLiteral("cmdOpenAnother"));
        QVERIFY(flow.selectFile().isVisible());
        QVERIFY(recordAndProcess(QStringLiteral("second.txt")));
        QCOMPARE(ShownText(flow.processing(), QStringLiteral("txtInputFile")),
                 QDir(dir.path()).filePath(QStringLiteral("second.txt")));
        // The second log is a fresh file holding exactly the golden bytes.
        QCOMPARE(ReadBytes(QDir(dir.path()).filePath(QStringLiteral("second.txt"))), log);
    }

    // A port without a board: the window says what to check, and a capture that got
    // nothing leaves no empty file behind.
    void silentPortIsToldAndLeavesNoFile() {
        Rig rig;
        // Shortened to 50 ms so the silence warning appears quickly in the test.
        rig.window.setSilenceWarning(50ms);
        QVERIFY(rig.start(QStringLiteral("quiet.txt")));
        const QString port = QString::fromStdString(rig.board.path());
        const auto* status = Control<QLabel>(&rig.window, QStringLiteral("lblStatus"));
        // QTRY_VERIFY retries until the warning shows or its timeout ends.
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("No data from %1 for ").arg(port)));
        QVERIFY(status->text().endsWith(QStringLiteral("powered, and at 115200 baud?")));
        Press(&rig.window, QStringLiteral("cmdStop"));
        // Nothing was received, so stopping leaves no file and Process stays disabled.
        QVERIFY(!QFileInfo::exists(rig.logPath(QStringLiteral("quiet.txt"))));
        QVERIFY(!Control<QPushButton>(&rig.window, QStringLiteral("cmdProcess"))->isEnabled());
    }

    void captureIsOfferedInInputModeOnly() {
        WindowFlow flow;
        flow.start();
        auto* button = Control<QPushButton>(&flow.selectFile(), QStringLiteral("cmdCapture"));
        QVERIFY(button != nullptr && button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Capture from Board…"));
        // The size in input mode, to compare with the size in output mode.
        const QSize inputSize = flow.selectFile().size();
        bool hidden = false;
        QSize outputSize;
        // ChooseOutputFile returns only once the window closes. This 50 ms timer records the
        // window's state during the call, then closes it so the call can return.
        QTimer::singleShot(50, &flow.selectFile(), [&] {
            hidden = !button->isVisible();
            outputSize = flow.selectFile().size();
            flow.selectFile().close();
        });
        // Hidden first, so ChooseOutputFile shows the window again, now in output mode.
        flow.selectFile().hide();
        flow.selectFile().ChooseOutputFile(QStringLiteral("Choose Event Output File"),
                                           QStringLiteral("Create New File"), 0);
        QVERIFY(hidden);
        QCOMPARE(outputSize, inputSize);
    }
};

// QTEST_MAIN supplies main() with a QApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(CaptureWindowTest)
#include "CaptureWindowTest.moc"
