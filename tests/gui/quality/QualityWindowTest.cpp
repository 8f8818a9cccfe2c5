// The data-quality window from the statistics window, and the processing window's
// corrections for real board logs, driven offscreen.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "gui/quality/FindingCorrections.h"
#include "gui/quality/QualityWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/ProcessingRig.h"
#include "support/QtWait.h"

namespace velk {

using namespace velk::test;

namespace {

// Runs the log generator whose path the build supplies in VELK_LOGGEN and returns what it writes
// to standard output. A run that takes longer than 60 seconds or exits with a nonzero code gives
// an empty array, so every caller checks isEmpty before loading the log.
QByteArray Generated(const QStringList& options) {
    QProcess loggen;
    loggen.start(QStringLiteral(VELK_LOGGEN), options);
    if (!loggen.waitForFinished(60000) || loggen.exitCode() != 0)
        return {};
    return loggen.readAllStandardOutput();
}

// The codes in the findings table, top to bottom.
QStringList Codes(const QualityWindow* window) {
    // Column 0 of the findings table holds the code. The rows keep the order of the run's
    // findings, and applyAndProcessAgain relies on that to index rig.result().findings by row.
    const auto* table = window->findChild<QTableWidget*>(QStringLiteral("tblFindings"));
    QStringList codes;
    for (int row = 0; row < table->rowCount(); ++row)
        codes << table->item(row, 0)->text();
    return codes;
}

// Adds the board's gate line after the first line of a log.
QByteArray WithGateLine(QByteArray log, const QByteArray& gateNs) {
    // When the log has no newline, indexOf gives -1, so firstEnd is 0 and the gate line goes
    // first. For "A\r\nB", the newline is at 2, so firstEnd is 3 and the line is inserted just
    // before "B". The inserted line ends in "\r\n".
    const int firstEnd = log.indexOf('\n') + 1;
    log.insert(firstEnd, " Gate Width     : " + gateNs + "\r\n");
    return log;
}

}  // namespace

// QTEST_MAIN runs each private slot as a test. Each slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class QualityWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void findingsOfTheRunAreShown_data();
    void findingsOfTheRunAreShown();
    void defaultGateActsAsTheLogsGateLine();
    void acceptUnlockedGpsKeepsTheEvents();
    void badGateIsToldBeforeAnyChooser();
    void aFileWithoutDataLinesIsSaidSo();
    void applyAndProcessAgain_data();
    void applyAndProcessAgain();
};

// The codes column only needs to be a subset of what is shown. An empty summary means the label
// must be hidden. Rows that give only "see Quality" check just the ending, so their finding count
// is left open.
void QualityWindowTest::findingsOfTheRunAreShown_data() {
    QTest::addColumn<QStringList>("loggen");
    QTest::addColumn<QStringList>("codes");  // that must be among the findings
    QTest::addColumn<QString>("summary");
    QTest::newRow("clean log") << QStringList{"--events", "300", "--seed", "4"} << QStringList{}
                               << QString();
    QTest::newRow("no gate line") << QStringList{"--events", "300", "--seed", "4", "--no-gate-line"}
                                  << QStringList{"no-gate"}
                                  << "1 data-quality finding — see Quality";
    QTest::newRow("GPS without a fix for a while")
        << QStringList{"--events", "600", "--seed", "4", "--quirks=gps-unlocked"}
        << QStringList{"gps-unlocked"} << "see Quality";
    QTest::newRow("gate too short for decays, coincidence written mid-run")
        << QStringList{"--events",
                       "600",
                       "--seed",
                       "4",
                       "--gate",
                       "400",
                       "--quirks=coincidence-write"}
        << QStringList{"short-gate", "setup-changed"} << "2 data-quality findings — see Quality";
    QTest::newRow("dead channel, after-pulses")
        << QStringList{"--events", "600", "--seed", "5", "--quirks=dead-channel,after-pulses"}
        << QStringList{"dead-channel", "after-pulses"} << "see Quality";
}

// Generates a log, processes it with statistics on, and checks the summary line. It then opens the
// Quality window and checks its codes, heading, title and advice, and finally closes the window
// with Escape.
void QualityWindowTest::findingsOfTheRunAreShown() {
    QFETCH(QStringList, loggen);
    QFETCH(QStringList, codes);
    QFETCH(QString, summary);
    const QByteArray log = Generated(loggen);
    QVERIFY(!log.isEmpty());
    ProcessingRig rig(log);
    QVERIFY(rig.loaded);
    rig.tick(QStringLiteral("chkStatistics"), true);
    QVERIFY(rig.processToEnd());
    StatisticsWindow* statistics = rig.window.statisticsWindow();
    QVERIFY(statistics != nullptr);
    const auto* line = Control<QLabel>(statistics, QStringLiteral("lblQualitySummary"));
    // The label is visible exactly when a summary is expected. For the clean row, endsWith of an
    // empty string always holds, so only visibility is tested there.
    QCOMPARE(line->isVisible(), !summary.isEmpty());
    QVERIFY2(line->text().endsWith(summary), qPrintable(line->text()));

    Click(statistics, QStringLiteral("cmdQuality"));
    QualityWindow* quality = statistics->qualityWindow();
    QVERIFY(quality != nullptr && quality->isVisible());
    const QStringList shown = Codes(quality);
    for (const QString& code : codes)
        QVERIFY2(shown.contains(code), qPrintable(shown.join(',')));
    // With no expected codes, the table must have no rows and the heading must call the log clean.
    if (codes.isEmpty()) {
        QCOMPARE(shown, QStringList{});
        QVERIFY(Control<QLabel>(quality, QStringLiteral("lblQualityHeading"))
                    ->text()
                    .contains(QStringLiteral("clean")));
    }
    QVERIFY(quality->windowTitle().contains(QStringLiteral("input.txt")));
    // The advice names the window's own controls, not the command line's options.
    const auto* table = quality->findChild<QTableWidget*>(QStringLiteral("tblFindings"));
    // Column 3 holds the advice for each finding.
    for (int row = 0; row < table->rowCount(); ++row)
        QVERIFY2(!table->item(row, 3)->text().contains(QStringLiteral("--")),
                 qPrintable(table->item(row, 3)->text()));
    QTest::keyClick(quality, Qt::Key_Escape);
    // Hiding the window is not enough: the test polls until the statistics window no longer
    // returns it.
    QTRY_VERIFY(statistics->qualityWindow() == nullptr);
}

// A log without a gate line, with the gate typed in, gives the events file of the
// same log with the board's gate line.
void QualityWindowTest::defaultGateActsAsTheLogsGateLine() {
    // The log has no gate line. It is processed twice: first as it is, with 640 typed into the
    // default gate box, then with a board gate line of 640 inserted. The events files of the two
    // runs are then compared.
    const QByteArray log = Generated({"--events", "400", "--seed", "9", "--no-gate-line"});
    QVERIFY(!log.isEmpty());
    QByteArray events[2];
    for (int withLine = 0; withLine < 2; ++withLine) {
        ProcessingRig rig(withLine == 1 ? WithGateLine(log, "640") : log);
        QVERIFY(rig.loaded);
        rig.tick(QStringLiteral("chkEvent"), true);
        if (withLine == 0)
            rig.control<QLineEdit>(QStringLiteral("txtDefaultGate"))->setText("640");
        // Types the new name "events" into the chooser, so the events file is written to
        // events.txt in the rig's directory.
        rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
        QVERIFY(rig.processToEnd());
        QVERIFY(rig.lastRunSucceeded);
        events[withLine] = ReadBytes(rig.path(QStringLiteral("events.txt")));
        // In both runs the missing gate line must not be counted, whether the gate came from the
        // box or from the log.
        QCOMPARE(rig.result().totals.Quality.NoGate.Count, 0);
    }
    // The headings name the input; the events are the same.
    const int body0 = events[0].indexOf("\n", events[0].indexOf("\n") + 1);
    const int body1 = events[1].indexOf("\n", events[1].indexOf("\n") + 1);
    // Without this size check, two nearly empty files would also compare equal.
    QVERIFY(events[0].size() > 1000);
    QCOMPARE(events[0].mid(body0), events[1].mid(body1));
}

void QualityWindowTest::acceptUnlockedGpsKeepsTheEvents() {
    const QByteArray log = Generated({"--events", "300", "--seed", "2", "--quirks=gps-no-fix"});
    QVERIFY(!log.isEmpty());
    // The -1 start values show up if a run never stores its count.
    std::int64_t valid[2] = {-1, -1};
    for (int accept = 0; accept < 2; ++accept) {
        ProcessingRig rig(log);
        QVERIFY(rig.loaded);
        rig.tick(QStringLiteral("chkAcceptUnlockedGps"), accept == 1);
        QVERIFY(rig.processToEnd());
        valid[accept] = rig.result().counters().ValidEvents;
    }
    // With unlocked GPS refused, no event is valid. With it accepted, more than 200 of the 300
    // generated events must be kept.
    QCOMPARE(valid[0], std::int64_t{0});
    QVERIFY(valid[1] > 200);
}

void QualityWindowTest::badGateIsToldBeforeAnyChooser() {
    // Processing starts with a gate of -40.
    ProcessingRig rig(ReadBytes(QStringLiteral(VELK_EXAMPLES "/example.txt")));
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.control<QLineEdit>(QStringLiteral("txtDefaultGate"))->setText("-40");
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    rig.press(QStringLiteral("cmdProcess"));
    // Drains pending events so that any message or chooser raised by the press has appeared before
    // the checks run.
    test::DrainEvents();
    // The message must name the rejected value. No chooser may have been opened, no run may have
    // finished, and focus must return to the gate box.
    QVERIFY2(rig.message().contains(QStringLiteral("-40")), qPrintable(rig.message()));
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
    QCOMPARE(finished.count(), 0);
    QVERIFY(rig.control<QLineEdit>(QStringLiteral("txtDefaultGate"))->hasFocus());
}

// A script chosen by mistake is not called a clean log.
void QualityWindowTest::aFileWithoutDataLinesIsSaidSo() {
    // The input is two lines with no data lines.
    ProcessingRig rig(QByteArrayLiteral("#!/bin/sh\necho done\n"));
    QVERIFY(rig.loaded);
    rig.tick(QStringLiteral("chkStatistics"), true);
    QVERIFY(rig.processToEnd());
    StatisticsWindow* statistics = rig.window.statisticsWindow();
    QVERIFY(statistics != nullptr);
    Click(statistics, QStringLiteral("cmdQuality"));
    QualityWindow* quality = statistics->qualityWindow();
    QVERIFY(quality != nullptr && quality->isVisible());
    QCOMPARE(Codes(quality), QStringList{QStringLiteral("no-data")});
    const auto* table = quality->findChild<QTableWidget*>(QStringLiteral("tblFindings"));
    // Column 1 reads 2, matching the two lines of the input.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2"));
    QVERIFY2(table->item(0, 3)->text().contains(QStringLiteral("is this a board log?")),
             qPrintable(table->item(0, 3)->text()));
    QVERIFY(!Control<QLabel>(quality, QStringLiteral("lblQualityHeading"))
                 ->text()
                 .contains(QStringLiteral("clean")));
}

// Each row names a finding code and the box its button must set. The "agreed" column is the answer
// given to the question about replacing the earlier outputs.
void QualityWindowTest::applyAndProcessAgain_data() {
    QTest::addColumn<QStringList>("loggen");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("control");  // the correction's box, which the button sets
    QTest::addColumn<bool>("agreed");      // to replace the outputs of the run before
    // The two no-gate rows differ only in that answer.
    const QStringList noGate{"--events", "300", "--seed", "4", "--no-gate-line"};
    QTest::newRow("no gate") << noGate << "no-gate"
                             << "txtDefaultGate" << true;
    QTest::newRow("no gate, outputs kept") << noGate << "no-gate"
                                           << "txtDefaultGate" << false;
    QTest::newRow("GPS without a fix for a while")
        << QStringList{"--events", "600", "--seed", "4", "--quirks=gps-unlocked"} << "gps-unlocked"
        << "chkAcceptUnlockedGps" << true;
    QTest::newRow("1PPS count before the time string")
        << QStringList{"--events", "600", "--seed", "4", "--quirks=pps-glitch"} << "time-backwards"
        << "chkFixTime" << true;
    QTest::newRow("a missed 1PPS update")
        << QStringList{"--events", "600", "--seed", "4", "--quirks=missed-pps"} << "missed-pps"
        << "chkFixTime" << true;
    QTest::newRow("a board of the older series")
        << QStringList{"--events",           "600",        "--seed",  "4",
                       "--quirks=old-board", "--clock-hz", "41666661"}
        << "clock-frequency"
        << "chkOldBoard" << true;
}

// The finding's button ticks its correction and runs the same log into the same
// files, once the user agrees to replace them.
void QualityWindowTest::applyAndProcessAgain() {
    // A first run writes events.txt with statistics on. Then the chosen finding's apply button is
    // clicked, and the settings and outputs after that click are checked.
    QFETCH(QStringList, loggen);
    QFETCH(QString, code);
    QFETCH(QString, control);
    QFETCH(bool, agreed);
    const QByteArray log = Generated(loggen);
    QVERIFY(!log.isEmpty());
    ProcessingRig rig(log);
    rig.tick(QStringLiteral("chkStatistics"), true);
    rig.tick(QStringLiteral("chkEvent"), true);
    rig.answers.answerChooser(kEventsPrompt, TypeNewName(rig.dir.path(), "events"));
    QVERIFY(rig.processToEnd());
    const QByteArray before = ReadBytes(rig.path(QStringLiteral("events.txt")));
    QVERIFY(!before.isEmpty());
    StatisticsWindow* statistics = rig.window.statisticsWindow();
    Click(statistics, QStringLiteral("cmdQuality"));
    QualityWindow* quality = statistics->qualityWindow();
    const QStringList codes = Codes(quality);
    QVERIFY2(codes.contains(code), qPrintable(codes.join(',')));
    // Only a finding whose advice names a correction has the button.
    const std::vector<QualityFinding> findings = rig.result().findings;
    for (int row = 0; row < codes.size(); ++row) {
        const bool mendable = findings[static_cast<std::size_t>(row)].remedy != Remedy::None;
        QCOMPARE(Control<QPushButton>(quality, QStringLiteral("cmdApply_%1").arg(row)) != nullptr,
                 mendable);
    }

    // The answer is queued before the click so the replace question is answered as soon as it is
    // asked.
    rig.answers.answerQuestion(agreed ? QMessageBox::Yes : QMessageBox::No);
    // The spy is created before the click so that a run finishing straight away is still counted.
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    Click(quality, QStringLiteral("cmdApply_%1").arg(codes.indexOf(code)));
    // Polls until exactly one question has been asked; that question must name the events file
    // about to be replaced.
    QTRY_COMPARE(rig.answers.questions().size(), 1);
    QVERIFY2(rig.answers.questions().first().contains(rig.path(QStringLiteral("events.txt"))),
             qPrintable(rig.answers.questions().first()));
    // The button sets the correction's box even when the user declines. A check box must be
    // ticked, and the gate box must hold kSuggestedGateNs.
    if (control.startsWith(QStringLiteral("chk")))
        QVERIFY(rig.control<QCheckBox>(control)->isChecked());
    else
        QCOMPARE(rig.text(control), QString::number(kSuggestedGateNs));
    const Remedy correction = findings[static_cast<std::size_t>(codes.indexOf(code))].remedy;
    // After a No, no run may start and events.txt must still hold the bytes of the first run.
    if (!agreed) {
        test::DrainEvents();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(ReadBytes(rig.path(QStringLiteral("events.txt"))), before);
        return;
    }
    // The run may already have finished during the polling above; otherwise the spy waits up to 60
    // seconds for it.
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    // Stores the first argument of the first runFinished signal in the rig and requires it to be
    // true.
    QVERIFY(rig.lastRunSucceeded = finished.first().first().toBool());
    // The rerun must use the correction and the same events path. It must change the file and must
    // not open any chooser.
    QVERIFY(CorrectionWasOn(correction, rig.result().options.corrections));
    QCOMPARE(QString::fromStdString(rig.result().options.eventsPath),
             rig.path(QStringLiteral("events.txt")));
    QVERIFY(ReadBytes(rig.path(QStringLiteral("events.txt"))) != before);
    QCOMPARE(rig.answers.unexpectedChoosers(), QStringList{});
}

}  // namespace velk

// QTEST_MAIN supplies main and runs the test class. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(velk::QualityWindowTest)
#include "QualityWindowTest.moc"
