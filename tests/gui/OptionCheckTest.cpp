// The option boxes of the windows take and refuse the values velk-batch takes and
// refuses, with the same words: the processing window's gate and lifetime limits,
// the plots window's fit start and bins.

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "batch/BatchRun.h"
#include "batch/CollectingWriters.h"
#include "gui/common/WindowWords.h"
#include "gui/plots/PlotsWindow.h"
#include "support/OptionCases.h"
#include "support/ProcessingRig.h"

using namespace velk;
using namespace velk::test;

// Registers BatchOption with Qt's meta-type system so that QTest::addColumn<BatchOption> and
// QFETCH can carry it as a column of the data-driven rows.
Q_DECLARE_METATYPE(velk::BatchOption)

namespace {

// Maps an option to the object name of the box the user types it into. FitFrom leaves the switch
// through its break and falls to the return after it, so it gets the fit-start box. Every
// enumerator is listed and there is no default label.
QString BoxOf(BatchOption option) {
    switch (option) {
        case BatchOption::DefaultGate:
            return QStringLiteral("txtDefaultGate");
        case BatchOption::MinLifetime:
            return QStringLiteral("txtMinimumLifetime");
        case BatchOption::MaxLifetime:
            return QStringLiteral("txtMaximumLifetime");
        case BatchOption::Bins:
            return QStringLiteral("txtBins");
        case BatchOption::ClockHz:
            return QStringLiteral("txtClockHz");
        case BatchOption::FitFrom:
            break;
    }
    return QStringLiteral("txtFitFrom");
}

// Bins and FitFrom are checked in the plots window; every other option goes through the processing
// window.
bool InPlotsWindow(BatchOption option) {
    return option == BatchOption::Bins || option == BatchOption::FitFrom;
}

// The summaries of the processing window's default limits over the example log.
std::shared_ptr<const RunSummaries> ExampleSummaries() {
    // Makes one full batch pass over the example log with default BatchOptions, collecting into
    // the summaries the plots window is built from. A log that cannot be opened or a pass that
    // does not finish stops the whole test binary through qFatal.
    auto summaries = std::make_shared<RunSummaries>(200, 10000);
    AnalysisState state;
    RecordReader reader;
    if (!reader.open(ExampleLog().toStdString()))
        qFatal("cannot read the example log");
    // The state points at the local reader, so the pass has to be over before this function
    // returns.
    state.Input = &reader;
    CollectingWriters writers(summaries.get());
    BatchRun run(state, writers);
    // begin must succeed before runToEnd is tried; any status other than Finished counts as a
    // failed pass.
    if (!run.begin(BatchOptions{}) || run.runToEnd() != BatchStatus::Finished)
        qFatal("the pass over the example log failed");
    return summaries;
}

// Each case becomes one row named after the case. The refusal is worded through WindowOptionWords,
// so the expected text uses the names a window user sees, not the command-line ones.
void AddRows(const std::vector<OptionCase>& cases) {
    for (const OptionCase& c : cases) {
        QTest::newRow(c.name) << c.option << QString::fromStdString(c.text)
                              << QString::fromStdString(RefusalIn(c, WindowOptionWords()));
    }
}

}  // namespace

class OptionCheckTest : public QObject {
    Q_OBJECT

  private slots:
    void refusedWithTheWordsOfVelkBatch_data();
    void refusedWithTheWordsOfVelkBatch();
    void takenAsVelkBatchTakesThem_data();
    void takenAsVelkBatchTakesThem();

  private:
    // Both _data slots share these three columns; the taken test fetches only option and text and
    // leaves refusal unread.
    void columns();
};

void OptionCheckTest::columns() {
    QTest::addColumn<BatchOption>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");  // in the windows' names
}

void OptionCheckTest::refusedWithTheWordsOfVelkBatch_data() {
    columns();
    AddRows(RefusedOptionCases());
}

// Told beside the form, the sentence first, with the box to correct shown and in focus.
void OptionCheckTest::refusedWithTheWordsOfVelkBatch() {
    QFETCH(BatchOption, option);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // Turns the refusal into a sentence by capitalising its first letter and adding a full stop,
    // so "bins too few" becomes "Bins too few.".
    const QString sentence = refusal.left(1).toUpper() + refusal.mid(1) + QLatin1Char('.');
    if (InPlotsWindow(option)) {
        PlotsWindow window(ExampleSummaries(), RunFiles{});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Kept so the test can show that the refused value left the existing fit's bin count
        // untouched.
        const std::size_t binsBefore = window.fit().binned.counts.size();
        Type(&window, BoxOf(option), text);
        Click(&window, QStringLiteral("cmdFit"));
        QCOMPARE(Control<QLabel>(&window, QStringLiteral("lblMessage"))->text(),
                 sentence + QStringLiteral(" The fit was not changed."));
        QVERIFY(Control<QLineEdit>(&window, BoxOf(option))->hasFocus());
        QCOMPARE(window.fit().binned.counts.size(), binsBefore);
        return;
    }
    ProcessingRig rig(ReadBytes(ExampleLog()));
    QVERIFY(rig.loaded);
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    // The text is set directly rather than typed, since only the check on Process is under test
    // here.
    rig.control<QLineEdit>(BoxOf(option))->setText(text);
    QSignalSpy finished(&rig.window, &ProcessingWindow::runFinished);
    rig.press(QStringLiteral("cmdProcess"));
    QCOMPARE(rig.message(), sentence + QStringLiteral(" The run was not started."));
    // Limits out of order are put right from the Minimum, whichever was typed last.
    const QString box = refusal.contains(QStringLiteral("lower lifetime limit"))
                            ? BoxOf(BatchOption::MinLifetime)
                            : BoxOf(option);
    QVERIFY(rig.control<QLineEdit>(box)->isVisible());
    QVERIFY(rig.control<QLineEdit>(box)->hasFocus());
    // No run started, runFinished never fired, and no message box was raised: the refusal appears
    // only in the label beside the form.
    QVERIFY(!rig.window.isRunning());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(rig.answers.messages(), QStringList{});
}

void OptionCheckTest::takenAsVelkBatchTakesThem_data() {
    columns();
    AddRows(TakenOptionCases());
}

void OptionCheckTest::takenAsVelkBatchTakesThem() {
    QFETCH(BatchOption, option);
    QFETCH(QString, text);
    if (InPlotsWindow(option)) {
        const auto summaries = ExampleSummaries();
        PlotsWindow window(summaries, RunFiles{});
        window.show();
        Type(&window, BoxOf(option), text);
        Click(&window, QStringLiteral("cmdFit"));
        QCOMPARE(Control<QLabel>(&window, QStringLiteral("lblMessage"))->text(), QString());
        // Only Bins has a count to check; for FitFrom, an empty message is the whole check.
        if (option == BatchOption::Bins) {
            // As many bins as typed, where the fine bins of the run allow them.
            const std::size_t typed = text.toULongLong();
            // The expected count is the smaller of the typed value and the number of lifetimes in
            // the summaries, so typing 50 over 30 entries expects 30.
            QCOMPARE(window.fit().binned.counts.size(),
                     std::min(typed, summaries->eventLifetimes().size()));
        }
        return;
    }
    ProcessingRig rig(ReadBytes(ExampleLog()));
    QVERIFY(rig.loaded);
    rig.control<QLineEdit>(BoxOf(option))->setText(text);
    rig.tick(QStringLiteral("chkStatistics"), true);  // a run with results: no hint either
    // processToEnd reports only that the run ended; lastRunSucceeded is checked separately for its
    // outcome.
    QVERIFY(rig.processToEnd());
    QVERIFY(rig.lastRunSucceeded);
    QCOMPARE(rig.message(), QString());
}

QTEST_MAIN(OptionCheckTest)
#include "OptionCheckTest.moc"
