/*
 * Tests the runs window, which processes several generated logs in a pool of workers and shows a
 * table of runs, a combined lifetime fit and charts. Before each test, init writes three seeded
 * logs of kEvents events into a fresh temporary folder; processed starts a window over them and
 * waits until the combined result is shown. Many checks compare the window with a BatchSession
 * pass over one log alone, both for each run's share of the combination and for the files written
 * per run. Column constants index the table by position, message boxes are answered by a polling
 * timer, and the last test enters through WindowFlow and the folder button.
 */
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "batch/BatchSession.h"
#include "gui/WindowFlow.h"
#include "gui/runs/RunFilesPanel.h"
#include "gui/runs/RunsWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "gui/statistics/StatisticsWindow.h"
#include "support/QtWait.h"
#include "tools/GeneratedLog.h"

using namespace velk;
using velk::test::GenerateLog;
using velk::test::WaitFor;

namespace {

// Positions of the columns the tests read; they must match the table's layout.
constexpr int kUseColumn = 0;
constexpr int kFileColumn = 1;
constexpr int kBeginColumn = 3;
constexpr int kEndColumn = 4;
constexpr int kEventsColumn = 6;
constexpr int kPullColumn = 10;

// Writes a generated log with the given seed and number of events; returns false if the file
// cannot be opened or fewer bytes are written than were generated.
bool WriteLog(const QString& path, std::uint64_t seed, std::uint64_t events) {
    loggen::Options options;
    options.events = events;
    options.seed = seed;
    QFile file(path);
    const std::string bytes = GenerateLog(options);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

// The item is not checked for null, so the cell must exist.
QString Cell(const QTableWidget* table, int row, int column) {
    return table->item(row, column)->text();
}

// Returns -1 when no row holds that file name. Rows are found by name because sorting can reorder
// them.
int RowOfFile(const QTableWidget* table, const QString& name) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (Cell(table, row, kFileColumn) == name)
            return row;
    }
    return -1;
}

// A channel's measured pulse widths in a pass over the log alone.
std::int64_t OwnWidths(const std::string& log, int channel) {
    // Returns -1 when the log cannot be opened or the pass cannot begin; otherwise the channel's
    // count of widths in range.
    BatchSession session;
    if (!session.openInput(log) || !session.begin(BatchOptions{}))
        return -1;
    session.runToEnd();
    return session.result()->summaries->tot(channel).inRange();
}

// The counts a step line holds: each bin gives two points at its height, and
// the line starts and ends on the floor.
double StepTotal(QChart* chart, int series) {
    // Each bin adds two points at its height and the floor points add nothing: one bin of height 5
    // gives 5 + 5 = 10, halved to 5.
    double sum = 0;
    for (const QPointF& p : qobject_cast<QLineSeries*>(chart->series().at(series))->points())
        sum += p.y();
    return sum / 2;
}

// The events file of a pass over the log alone, written to `path`.
QByteArray LoneEvents(const std::string& log, const QString& path) {
    BatchSession session;
    BatchOptions options;
    options.writeEvents = true;
    options.eventsPath = path.toStdString();
    if (!session.openInput(log) || !session.begin(options))
        return {};
    session.runToEnd();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the next message box with `button` and keeps its text.
void AnswerMessageBox(QMessageBox::StandardButton button, QString* text) {
    // Polls every 5 ms for a visible message box that has the wanted button, stores its text,
    // deletes itself and clicks the button. It must be armed before the action that shows the box,
    // because the box blocks the caller until answered, and text must outlive the answer.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, text] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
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

// Ticks the files of each run and the place they go (beside the logs when `folder`
// is empty), then asks for them.
void AskForEachRunsFiles(RunsWindow& window, bool events, bool lifetimes, const QString& folder) {
    // An empty folder selects optEachBeside, otherwise optEachFolder; the folder box is set in
    // both cases.
    RunFilesPanel* panel = window.filesPanel();
    panel->findChild<QCheckBox*>(QStringLiteral("chkEachEvents"))->setChecked(events);
    panel->findChild<QCheckBox*>(QStringLiteral("chkEachLifetimes"))->setChecked(lifetimes);
    panel
        ->findChild<QRadioButton*>(folder.isEmpty() ? QStringLiteral("optEachBeside")
                                                    : QStringLiteral("optEachFolder"))
        ->setChecked(true);
    panel->findChild<QLineEdit*>(QStringLiteral("txtEachDir"))->setText(folder);
    // The click only starts the writing; callers that expect files wait until writing() is false.
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("cmdWriteEach")),
                      Qt::LeftButton);
}

}  // namespace

class RunsWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void tableShowsEachRunAndTheCombinedFit();
    void runsTooSmallToFitAloneHaveNoPull();
    void untickingARunCombinesAgainWithoutReadingTheLogs();
    void combinedChartsShowTheRunsSummed();
    void eachRunsFilesAreWrittenWhereChosen_data();
    void eachRunsFilesAreWrittenWhereChosen();
    void eachRunsFilesReplaceExistingFilesOnlyWhenAgreed();
    void eachRunsFilesNeedAnExistingFolder();
    void tableSortsByItsColumns();
    void openingARunShowsItsStatistics_data();
    void openingARunShowsItsStatistics();
    void cancelStopsEveryWorkerAndNamesTheUnfinished();
    void choosingTheFolderStartsTheRuns();

  private:
    // Paths of the three logs with native separators, in the order of names_; the window and the
    // lone BatchSession passes both receive them.
    std::vector<std::string> logs() const;
    // The runs processed and combined in a shown window.
    std::unique_ptr<RunsWindow> processed(unsigned jobs = 2);
    QTableWidget* table(RunsWindow& window) const {
        return window.findChild<QTableWidget*>(QStringLiteral("tblRuns"));
    }
    QString fitText(RunsWindow& window) const {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("txtCombinedFit"))->toPlainText();
    }

    std::unique_ptr<QTemporaryDir> folder_;
    QStringList names_{QStringLiteral("run1.txt"), QStringLiteral("run2.txt"),
                       QStringLiteral("run3.txt")};
    // Events per log; the Events column and the fit text are checked against it (3 runs × 3000 =
    // 9000 events).
    static constexpr std::uint64_t kEvents = 3000;
};

void RunsWindowTest::init() {
    // A new folder for each test keeps one test's rewritten or deleted logs out of the next; the
    // logs get seeds 1, 2 and 3.
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    for (int run = 0; run < names_.size(); ++run)
        QVERIFY(
            WriteLog(folder_->filePath(names_[run]), static_cast<std::uint64_t>(run + 1), kEvents));
}

void RunsWindowTest::cleanup() {
    // Deleting the temporary folder removes every file written in it.
    folder_.reset();
}

std::vector<std::string> RunsWindowTest::logs() const {
    std::vector<std::string> paths;
    for (const QString& name : names_)
        paths.push_back(QDir::toNativeSeparators(folder_->filePath(name)).toStdString());
    return paths;
}

// Returns null when start fails or WaitFor gives up before the combined result is shown; tests
// catch this with QVERIFY(window).
std::unique_ptr<RunsWindow> RunsWindowTest::processed(unsigned jobs) {
    RunPoolOptions options;
    options.jobs = jobs;
    auto window = std::make_unique<RunsWindow>(logs(), options);
    window->show();
    if (!window->start() || !WaitFor([&] { return window->combinedShown(); }))
        return nullptr;
    return window;
}

void RunsWindowTest::tableShowsEachRunAndTheCombinedFit() {
    auto window = processed();
    QVERIFY(window);
    QTableWidget* runs = table(*window);
    QCOMPARE(runs->rowCount(), names_.size());
    for (const QString& name : names_) {
        const int row = RowOfFile(runs, name);
        QVERIFY2(row >= 0, qPrintable(name));
        QCOMPARE(Cell(runs, row, kEventsColumn), QString::number(kEvents));
        QCOMPARE(runs->item(row, kUseColumn)->checkState(), Qt::Checked);
    }
    QVERIFY(window->combined().fit.ok());
    // The fit text must begin with tau divided by 1000 and rounded to three decimals; for example,
    // a tau of 2197.4 gives "2.197".
    const QString tau = QString::number(window->combined().fit.tau / 1000, 'f', 3);
    QVERIFY2(fitText(*window).startsWith(QStringLiteral("Combined over 3 of 3 runs: τ = ") + tau),
             qPrintable(fitText(*window)));
    QVERIFY(fitText(*window).contains(QStringLiteral("%1 events").arg(3 * kEvents)));
    QVERIFY(window->message().startsWith(QStringLiteral("3 of 3 files complete")));
}

// Runs of 300 events cannot be fitted alone; their sum can. None has a pull, and
// the consistency line says that no run could be fitted alone.
void RunsWindowTest::runsTooSmallToFitAloneHaveNoPull() {
    // Overwrites the three logs with 300 events each, seeds 40 to 42, before any window reads
    // them.
    for (int run = 0; run < names_.size(); ++run)
        QVERIFY(
            WriteLog(folder_->filePath(names_[run]), static_cast<std::uint64_t>(run + 40), 300));
    auto window = processed();
    QVERIFY(window);
    QVERIFY(window->combined().fit.ok());
    QTableWidget* runs = table(*window);
    for (int row = 0; row < runs->rowCount(); ++row) {
        // The combined runs are read by table row index.
        QVERIFY(!window->combined().runs[static_cast<std::size_t>(row)].fit.ok());
        QCOMPARE(Cell(runs, row, kPullColumn), QString());
    }
    QVERIFY2(fitText(*window).contains(QStringLiteral("No run could be fitted alone.")),
             qPrintable(fitText(*window)));
}

// The logs are gone before the run is left out: the combination is made from the
// results the pool kept.
void RunsWindowTest::untickingARunCombinesAgainWithoutReadingTheLogs() {
    auto window = processed();
    QVERIFY(window);
    // With the logs deleted, any attempt to read them again would fail, so the new combination can
    // only come from the results the pool kept.
    for (const QString& name : names_)
        QVERIFY(QFile::remove(folder_->filePath(name)));
    QTableWidget* runs = table(*window);
    const double allTau = window->combined().fit.tau;
    runs->setFocus();
    // Space on the Use cell of the second run unticks it.
    runs->setCurrentCell(RowOfFile(runs, names_[1]), kUseColumn);
    QTest::keyClick(runs, Qt::Key_Space);
    QVERIFY(WaitFor([&] { return window->combined().includedRuns == 2; }));
    QCOMPARE(runs->rowCount(), names_.size());
    QCOMPARE(runs->item(RowOfFile(runs, names_[1]), kUseColumn)->checkState(), Qt::Unchecked);
    QVERIFY2(fitText(*window).startsWith(QStringLiteral("Combined over 2 of 3 runs")),
             qPrintable(fitText(*window)));
    QVERIFY(fitText(*window).contains(QStringLiteral("%1 events").arg(2 * kEvents)));
    QVERIFY(window->combined().fit.tau != allTau);
    // The plots follow: two runs' rates, and the fit of two runs.
    auto chart = [&](const char* name) {
        return window->findChild<QChartView*>(QString::fromLatin1(name))->chart();
    };
    QCOMPARE(chart("chtRate")->series().size(), 2);
    QVERIFY(chart("chtLifetime")->title().contains(QStringLiteral("2 runs combined")));

    runs->item(RowOfFile(runs, names_[1]), kUseColumn)->setCheckState(Qt::Checked);
    QVERIFY(WaitFor([&] { return window->combined().includedRuns == 3; }));
    // Ticking the run again must bring tau back to the value of all three runs.
    QCOMPARE(window->combined().fit.tau, allTau);
}

// Pulse widths, flux and time of flight of the runs used, beside the lifetime and
// the rate; the table gives the runs' times in readable UTC.
void RunsWindowTest::combinedChartsShowTheRunsSummed() {
    auto window = processed();
    QVERIFY(window);
    auto chart = [&](const char* name) {
        return window->findChild<QChartView*>(QString::fromLatin1(name))->chart();
    };
    const std::vector<std::string> paths = logs();
    // Sums one channel's in-range widths over the three lone passes; withSecond false leaves out
    // the run at index 1, the one unticked later.
    const auto widths = [&](int channel, bool withSecond) {
        std::int64_t sum = 0;
        for (std::size_t run = 0; run < paths.size(); ++run)
            sum += run == 1 && !withSecond ? 0 : OwnWidths(paths[run], channel);
        return static_cast<double>(sum);
    };
    // Four step series, one per channel, in channel order.
    QCOMPARE(chart("chtTot")->series().size(), 4);
    for (int channel = 1; channel <= 4; ++channel)
        QCOMPARE(StepTotal(chart("chtTot"), channel - 1), widths(channel, true));
    QVERIFY(chart("chtTof")->series().size() > 0);
    QVERIFY(chart("chtFlux") != nullptr);

    QTableWidget* runs = table(*window);
    // Begin and end cells must hold a date and a time to the second, with a year beginning with 20
    // and nothing else in the cell.
    const QRegularExpression utc(QStringLiteral("^20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (int row = 0; row < runs->rowCount(); ++row) {
        QVERIFY2(utc.match(Cell(runs, row, kBeginColumn)).hasMatch(),
                 qPrintable(Cell(runs, row, kBeginColumn)));
        QVERIFY2(utc.match(Cell(runs, row, kEndColumn)).hasMatch(),
                 qPrintable(Cell(runs, row, kEndColumn)));
    }

    runs->item(RowOfFile(runs, names_[1]), kUseColumn)->setCheckState(Qt::Unchecked);
    QVERIFY(WaitFor([&] { return window->combined().includedRuns == 2; }));
    for (int channel = 1; channel <= 4; ++channel)
        QCOMPARE(StepTotal(chart("chtTot"), channel - 1), widths(channel, false));
}

void RunsWindowTest::eachRunsFilesAreWrittenWhereChosen_data() {
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("beside each log") << false;
    QTest::newRow("in a chosen folder") << true;
}

// The logs are read again and each run's files are those of a pass over it alone.
void RunsWindowTest::eachRunsFilesAreWrittenWhereChosen() {
    QFETCH(bool, inFolder);
    QTemporaryDir out, alone;
    auto window = processed();
    QVERIFY(window);
    // The files land beside the logs, in the test folder, or in out.
    const QString where = inFolder ? out.path() : folder_->path();
    AskForEachRunsFiles(*window, true, true, inFolder ? out.path() : QString());
    RunFilesPanel* panel = window->filesPanel();
    QVERIFY(WaitFor([&] { return !panel->writing(); }));
    QVERIFY2(panel->message().startsWith(QStringLiteral("Wrote the files of 3 of 3 runs")),
             qPrintable(panel->message()));
    const std::vector<std::string> paths = logs();
    for (int run = 0; run < names_.size(); ++run) {
        // run1.txt has the base name run1, so its files are expected as run1.events.txt and
        // run1.lifetimes.txt.
        const QString stem = QFileInfo(names_[run]).completeBaseName();
        const QByteArray written =
            FileBytes(QDir(where).filePath(stem + QStringLiteral(".events.txt")));
        QVERIFY(!written.isEmpty());
        // The events file must match, byte for byte, the one written by a lone pass into alone;
        // the lifetimes file is only checked to exist.
        QCOMPARE(written, LoneEvents(paths[static_cast<std::size_t>(run)],
                                     alone.filePath(QStringLiteral("e.txt"))));
        QVERIFY(QFileInfo::exists(QDir(where).filePath(stem + QStringLiteral(".lifetimes.txt"))));
    }
}

void RunsWindowTest::eachRunsFilesReplaceExistingFilesOnlyWhenAgreed() {
    QTemporaryDir out;
    QFile kept(out.filePath(QStringLiteral("run2.events.txt")));
    // A file already in place for run2, holding the five bytes "mine\n".
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("mine\n") == 5);
    kept.close();
    auto window = processed();
    QVERIFY(window);
    RunFilesPanel* panel = window->filesPanel();

    QString question;
    // Armed before the click, because the question box blocks until it is answered.
    AnswerMessageBox(QMessageBox::No, &question);
    AskForEachRunsFiles(*window, true, false, out.path());
    QVERIFY2(question.contains(QStringLiteral("run2.events.txt")), qPrintable(question));
    // Answering No writes no file at all, not even run1's, whose name did not clash.
    QCOMPARE(panel->message(), QStringLiteral("No file was written."));
    QCOMPARE(FileBytes(out.filePath(QStringLiteral("run2.events.txt"))), QByteArray("mine\n"));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("run1.events.txt"))));

    // Yes replaces run2's file and writes the other runs' files too.
    AnswerMessageBox(QMessageBox::Yes, &question);
    AskForEachRunsFiles(*window, true, false, out.path());
    QVERIFY(WaitFor([&] { return !panel->writing(); }));
    QVERIFY2(panel->message().startsWith(QStringLiteral("Wrote")), qPrintable(panel->message()));
    QVERIFY(FileBytes(out.filePath(QStringLiteral("run2.events.txt"))) != QByteArray("mine\n"));
    QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("run1.events.txt"))));
}

void RunsWindowTest::eachRunsFilesNeedAnExistingFolder() {
    QTemporaryDir out;
    auto window = processed();
    QVERIFY(window);
    const QString missing = out.filePath(QStringLiteral("missing"));
    AskForEachRunsFiles(*window, true, true, missing);
    RunFilesPanel* panel = window->filesPanel();
    // A missing folder is refused before any writing starts and is not created; the log folder
    // still holds only the three logs.
    QVERIFY(!panel->writing());
    QVERIFY2(panel->message().contains(QStringLiteral("does not exist")),
             qPrintable(panel->message()));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files).size(), names_.size());
    // Nothing ticked: nothing to write.
    AskForEachRunsFiles(*window, false, false, QString());
    // With neither kind of file ticked, the write button is disabled.
    QVERIFY(!panel->findChild<QPushButton*>(QStringLiteral("cmdWriteEach"))->isEnabled());
}

void RunsWindowTest::tableSortsByItsColumns() {
    auto window = processed();
    QVERIFY(window);
    QTableWidget* runs = table(*window);
    QHeaderView* header = runs->horizontalHeader();
    // Clicks 5 px into the File header twice; the second click must reverse whatever order the
    // first one set.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kFileColumn) + 5, 5));
    const Qt::SortOrder first = header->sortIndicatorOrder();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(kFileColumn) + 5, 5));
    QVERIFY(header->sortIndicatorOrder() != first);
    // Ascending order puts run1.txt on top, descending order puts run3.txt.
    const QString top =
        header->sortIndicatorOrder() == Qt::AscendingOrder ? names_.front() : names_.back();
    QCOMPARE(Cell(runs, 0, kFileColumn), top);
}

void RunsWindowTest::openingARunShowsItsStatistics_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("double click") << false;
    QTest::newRow("Enter") << true;
}

void RunsWindowTest::openingARunShowsItsStatistics() {
    QFETCH(bool, byKeyboard);
    auto window = processed();
    QVERIFY(window);
    QTableWidget* runs = table(*window);
    const int row = RowOfFile(runs, names_[2]);
    if (byKeyboard) {
        runs->setFocus();
        runs->setCurrentCell(row, kFileColumn);
        QTest::keyClick(runs, Qt::Key_Return);
    } else {
        const QPoint at = runs->visualItemRect(runs->item(row, kFileColumn)).center();
        // A single click selects the cell before the double click opens it.
        QTest::mouseClick(runs->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(runs->viewport(), Qt::LeftButton, {}, at);
    }
    QVERIFY(WaitFor([&] {
        return window->statisticsWindow() != nullptr && window->statisticsWindow()->isVisible();
    }));
    // The statistics window shows the third run's result, compared by its native-separator path.
    QCOMPARE(window->statisticsWindow()->result().inputPath(), logs()[2]);
}

// One worker and a Cancel long before it can read four large logs: the logs not
// read to their end are named, and only those read to their end are combined.
void RunsWindowTest::cancelStopsEveryWorkerAndNamesTheUnfinished() {
    // Four logs of 100000 events each with a single worker, so a Cancel right after start comes
    // before all of them are read.
    const QStringList large{QStringLiteral("large1.txt"), QStringLiteral("large2.txt"),
                            QStringLiteral("large3.txt"), QStringLiteral("large4.txt")};
    std::vector<std::string> paths;
    for (int run = 0; run < large.size(); ++run) {
        const QString path = folder_->filePath(large[run]);
        QVERIFY(WriteLog(path, static_cast<std::uint64_t>(run + 10), 100000));
        paths.push_back(QDir::toNativeSeparators(path).toStdString());
    }
    RunPoolOptions options;
    options.jobs = 1;
    RunsWindow window(paths, options);
    window.show();
    QVERIFY(window.start());
    // Progress right after start: files done out of 4, lines read, then an estimate in s or min,
    // or "time left unknown".
    const QRegularExpression progress(
        QStringLiteral("^[0-4] of 4 files done, \\d+ lines read, (about \\d+ (s|min) left|time "
                       "left unknown)\\.$"));
    QVERIFY2(progress.match(window.message()).hasMatch(), qPrintable(window.message()));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    QVERIFY(cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return window.combinedShown(); }));
    QVERIFY2(window.message().startsWith(QStringLiteral("Stopped. ")),
             qPrintable(window.message()));
    QVERIFY2(window.message().contains(QStringLiteral("not complete: ")),
             qPrintable(window.message()));
    // The test expects the fourth log to be among the unfinished ones.
    QVERIFY(window.message().contains(large.back()));
    QVERIFY(!cancel->isEnabled());
    // The text after "not complete: " names the unfinished logs; no combined run may appear in it.
    const QString unfinished = window.message().section(QStringLiteral("not complete: "), 1);
    QVERIFY(window.combined().runs.size() < static_cast<std::size_t>(large.size()));
    for (const CombinedRunRow& run : window.combined().runs)
        QVERIFY(!unfinished.contains(QFileInfo(QString::fromStdString(run.file)).fileName()));
}

void RunsWindowTest::choosingTheFolderStartsTheRuns() {
    WindowFlow flow;
    // Points the selection window at the test folder; the folder button then opens the runs window
    // over its logs and hides the selection window.
    QVERIFY(flow.selectFile().setDirectory(folder_->path()));
    flow.start();
    QTest::mouseClick(flow.selectFile().findChild<QPushButton*>(QStringLiteral("cmdRunsFolder")),
                      Qt::LeftButton);
    QVERIFY(flow.runs() != nullptr);
    QVERIFY(flow.runs()->isVisible());
    QVERIFY(!flow.selectFile().isVisible());
    QVERIFY(WaitFor([&] { return flow.runs()->combinedShown(); }));
    QCOMPARE(table(*flow.runs())->rowCount(), names_.size());
    QTest::mouseClick(flow.runs()->findChild<QPushButton*>(QStringLiteral("cmdClose")),
                      Qt::LeftButton);
    // Closing the runs window brings the selection window back.
    QVERIFY(WaitFor([&] { return flow.selectFile().isVisible(); }));
}

QTEST_MAIN(RunsWindowTest)
#include "RunsWindowTest.moc"
