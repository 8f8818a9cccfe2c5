/*
 * Drives the data review window through its buttons and keys, on tiny in-memory logs and on the
 * reference log, and checks box texts, button captions, Esc and Enter, the help pane and long
 * sliced commands. Each test gives a fresh ReviewSession, filled by openBytes, to a ReviewWindow
 * held in review_, and cleanup destroys that window after every test. click waits until
 * commandRunning is false, so the boxes are read only after a command has ended. The last test
 * enters through the processing window, which opens the review and comes back when the review
 * closes.
 */
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "engine/RecordReader.h"
#include "gui/common/HelpText.h"
#include "gui/processing/ProcessingWindow.h"
#include "gui/review/ReviewWindow.h"
#include "gui/selection/FileSelectionWindow.h"
#include "review/ReviewDisplay.h"
#include "support/Logs.h"
#include "support/QtWait.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;

namespace {

QString GoldenLog() {
    return QStringLiteral(VELK_TEST_DATA "/golden/review-small.txt");
}

// Buttons that a running command must disable and then enable again; cmdHelp is left out because
// it stays usable during a command.
const char* const kSteppingButtons[] = {"cmdNextRecord", "cmdNextData", "cmdNextEvent",
                                        "cmdNextHeader", "CmdPrint",    "cmdExit"};

}  // namespace

class DataReviewTest : public QObject {
    Q_OBJECT

  private:
    // Owns the window under test; open and openGoldenLog replace it, and cleanup resets it.
    std::unique_ptr<ReviewWindow> review_;

    // Wraps the bytes in a session named fixture.txt, which the path box then shows; the window
    // takes ownership of the session.
    void open(const std::string& log) {
        auto session = std::make_unique<ReviewSession>();
        session->openBytes(log, "fixture.txt");
        review_ = std::make_unique<ReviewWindow>(std::move(session));
        review_->show();
    }
    // The reference log, shown under its name as the reference run shows it.
    void openGoldenLog() {
        auto session = std::make_unique<ReviewSession>();
        // Named after the reference file so that the path box matches what the reference steps
        // expect.
        session->openBytes(ReadBytes(GoldenLog()).toStdString(), "review-small.txt");
        review_ = std::make_unique<ReviewWindow>(std::move(session));
        review_->show();
    }
    // A wrong box name ends the whole run through qFatal, because there is no box to read.
    QString text(const QString& name) const {
        auto* box = review_->findChild<QLineEdit*>(name);
        if (box == nullptr)
            qFatal("no box %s", qPrintable(name));
        return box->text();
    }
    QPushButton* button(const char* name) const {
        return review_->findChild<QPushButton*>(QLatin1String(name));
    }
    // Commands can span several event-loop turns, so the click waits until the command has ended.
    void click(const char* name) {
        QTest::mouseClick(button(name), Qt::LeftButton);
        QTRY_VERIFY(!review_->commandRunning());
    }

  private slots:
    // Destroying the window after every test keeps one test's window and session out of the next
    // test.
    void cleanup() { review_.reset(); }

    // Before any command, every box listed by ReviewBoxes exists and is read-only. Each shows "-",
    // except the path box, which shows the name given to openBytes.
    void loadShowsOnlyThePath() {
        open("H1\r\n");
        QCOMPARE(review_->windowTitle(), QStringLiteral("Data Review"));
        const ReviewBoxes unfilled;
        for (const BoxText& box : unfilled.all()) {
            const QString name = QString::fromStdString(box.objectName());
            auto* widget = review_->findChild<QLineEdit*>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            QVERIFY(widget->isReadOnly());
            QCOMPARE(widget->text(),
                     name == "txtFilPath" ? QStringLiteral("fixture.txt") : QStringLiteral("-"));
        }
        QVERIFY(review_->findChild<QPlainTextEdit*>("HelpDisplay")->isHidden());
    }

    void buttons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("record") << "cmdNextRecord"
                                << "Next &Record";
        QTest::newRow("data") << "cmdNextData"
                              << "Next &Data Line";
        QTest::newRow("event") << "cmdNextEvent"
                               << "Next &Event";
        QTest::newRow("header") << "cmdNextHeader"
                                << "Next &Header Line";
        QTest::newRow("print") << "CmdPrint"
                               << "Print";
        QTest::newRow("close") << "cmdExit"
                               << "&Close";
        QTest::newRow("help") << "cmdHelp"
                              << "Help";
    }
    void buttons() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        open("H1\r\n");
        auto* found = review_->findChild<QPushButton*>(name);
        QVERIFY(found != nullptr);
        QCOMPARE(found->text(), caption);
        // Only Next Record is the default button, which is what enterPressesNextRecord relies on.
        QCOMPARE(found->isDefault(), name == "cmdNextRecord");
    }

    void beginningCaptionIsSpelledRight() {
        open("H1\r\n");
        QStringList captions;
        for (const QLabel* label : review_->findChildren<QLabel*>())
            captions << label->text();
        QVERIFY2(captions.contains(QStringLiteral("Beginning Date/Time UTC")),
                 qPrintable(captions.join(QStringLiteral(" | "))));
    }

    void firstNextRecordFillsTheTopLine() {
        // After one Next Record on a two-line log, only the first of the four record lines is
        // filled: the line number right-aligned in eight characters, " : ", then the line's text.
        // Elapsed seconds stays "-".
        open("H1\r\nCD\r\n");
        click("cmdNextRecord");
        QCOMPARE(text("Record_1"), QStringLiteral("       1 : H1"));
        for (const char* name : {"Record_2", "Record_3", "Record_4"})
            QCOMPARE(text(name), QString());
        QCOMPARE(text("txtLineNumber"), QStringLiteral("1"));
        QCOMPARE(text("txtElapsedSeconds"), QStringLiteral("-"));
    }

    void enterPressesNextRecord() {
        open("H1\r\nCD\r\n");
        auto* path = review_->findChild<QLineEdit*>("txtFilPath");
        path->setFocus();
        // Return in the read-only path box fires the default button, Next Record.
        QTest::keyClick(path, Qt::Key_Return);
        QTRY_VERIFY(!review_->commandRunning());
        QCOMPARE(text("Record_1"), QStringLiteral("       1 : H1"));
    }

    // Esc closes the window, from a box or a button alike, and says so once.
    void escapeClosesTheWindow_data() {
        QTest::addColumn<QString>("focused");
        QTest::newRow("path box") << QStringLiteral("txtFilPath");
        QTest::newRow("Next Event") << QStringLiteral("cmdNextEvent");
    }

    void escapeClosesTheWindow() {
        QFETCH(QString, focused);
        open("H1\r\nCD\r\n");
        // Keeps the window alive after closing so that isHidden and the spy can still be read;
        // review_ deletes it at cleanup instead.
        review_->setAttribute(Qt::WA_DeleteOnClose, false);
        // Key clicks reach the focused control only once the window is shown on screen.
        QVERIFY(QTest::qWaitForWindowExposed(review_.get()));
        QSignalSpy closed(review_.get(), &ReviewWindow::closed);
        auto* control = review_->findChild<QWidget*>(focused);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        QVERIFY(review_->isHidden());
        // Exactly one closed signal for one Esc.
        QCOMPARE(closed.count(), 1);
    }

    // The window through the reference run of the review: after every command each
    // box shows the reference's text, and there is no other box. L closes the window
    // and opens it again.
    void boxesFollowTheReferenceRun() {
        // Each step holds a one-letter command and the expected text of every box by key;
        // ObjectNameOfKey turns each key into a box's object name.
        const QJsonArray steps =
            QJsonDocument::fromJson(
                ReadBytes(QStringLiteral(VELK_TEST_DATA "/golden/review-small.steps.json")))
                .array();
        QVERIFY(!steps.isEmpty());
        openGoldenLog();
        const QMap<QString, const char*> buttons{{"R", "cmdNextRecord"},
                                                 {"D", "cmdNextData"},
                                                 {"E", "cmdNextEvent"},
                                                 {"H", "cmdNextHeader"}};
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QJsonObject step = steps[i].toObject();
            const QString command = step[QStringLiteral("command")].toString();
            // L replaces the window with a fresh one on the same log, so the next step starts from
            // an unread session.
            if (command == QStringLiteral("L")) {
                review_.reset();
                openGoldenLog();
            } else {
                QVERIFY2(buttons.contains(command), qPrintable(command));
                click(buttons.value(command));
            }
            const QJsonObject boxes = step[QStringLiteral("boxes")].toObject();
            for (auto it = boxes.begin(); it != boxes.end(); ++it) {
                const QString shown = text(ObjectNameOfKey(it.key()));
                QVERIFY2(shown == it.value().toString(),
                         qPrintable(QStringLiteral("step %1 (%2), %3: \"%4\" vs \"%5\"")
                                        .arg(i)
                                        .arg(command, it.key(), shown, it.value().toString())));
            }
            // Counting the window's boxes against the step's keys catches any box that the
            // reference does not list.
            QCOMPARE(review_->findChildren<QLineEdit*>().size(), boxes.size());
        }
    }

    void helpTwiceReturnsToFirstState() {
        open("H1\r\n");
        auto* help = review_->findChild<QPlainTextEdit*>("HelpDisplay");
        QPushButton* toggle = button("cmdHelp");
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(help->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Close Help"));
        QVERIFY(help->isReadOnly());
        // The same text as the statistics window's help: no empty line after the last.
        QCOMPARE(help->toPlainText() + QLatin1Char('\n'),
                 QString::fromStdString(DataFormatHelpText()).replace("\r\n", "\n"));
        // It covers the lower right and leaves the clock boxes and buttons in view.
        const QRect area = help->geometry();
        // Each box's rectangle is mapped into the window's coordinates before it is compared with
        // the help's geometry: these three boxes lie outside the help, the next three inside it.
        for (const char* name : {"txtEventClock", "txtFPGAClock", "txtSerialNumber"}) {
            auto* box = review_->findChild<QLineEdit*>(name);
            const QRect rect(box->mapTo(review_.get(), QPoint(0, 0)), box->size());
            QVERIFY2(!area.intersects(rect), name);
        }
        for (const char* name : {"txtEventNew", "txtChTrig_1", "txtGPSDelay"}) {
            auto* box = review_->findChild<QLineEdit*>(name);
            const QRect rect(box->mapTo(review_.get(), QPoint(0, 0)), box->size());
            QVERIFY2(area.contains(rect), name);
        }
        QVERIFY(
            !area.intersects(QRect(toggle->mapTo(review_.get(), QPoint(0, 0)), toggle->size())));

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(help->isHidden());
        QCOMPARE(toggle->text(), QStringLiteral("Help"));
    }

    // With the smallest slices a command spans many turns of the event loop:
    // meanwhile nothing else can start, the window still handles events, and the
    // final boxes are exact.
    void longCommandKeepsWindowResponsive() {
        open(DataOnlyLog(200));
        // A zero budget ends every slice at once, so the command needs many turns of the event
        // loop.
        review_->setSliceBudget(std::chrono::nanoseconds(0));
        bool eventHandled = false;
        bool runningWhenHandled = false;
        // A zero-delay timer fires on a later event-loop turn; recording commandRunning there
        // shows that events are handled while the command still runs.
        QTimer::singleShot(0, review_.get(), [&] {
            eventHandled = true;
            runningWhenHandled = review_->commandRunning();
        });
        QTest::mouseClick(button("cmdNextHeader"), Qt::LeftButton);
        // mouseClick returns with the command begun but unfinished, and the line number still at
        // 1.
        QVERIFY(review_->commandRunning());
        for (const char* name : kSteppingButtons)
            QVERIFY2(!button(name)->isEnabled(), name);
        QVERIFY(button("cmdHelp")->isEnabled());
        QCOMPARE(text("txtLineNumber"), QStringLiteral("1"));

        QTRY_VERIFY(eventHandled);
        QVERIFY(runningWhenHandled);
        // A long timeout, because 200 lines read with a zero budget take many event-loop turns.
        QTRY_VERIFY_WITH_TIMEOUT(!review_->commandRunning(), 20000);
        for (const char* name : kSteppingButtons)
            QVERIFY2(button(name)->isEnabled(), name);
        QCOMPARE(text("txtLineNumber"), QStringLiteral("200"));
        QCOMPARE(text("Record_4"), QStringLiteral("End of File"));
        QCOMPARE(text("txtDataRecord"), QStringLiteral("Yes"));
    }

    void frameCloseDuringCommandStopsItAndSignalsOnce() {
        open(DataOnlyLog(200));
        review_->setSliceBudget(std::chrono::nanoseconds(0));
        QSignalSpy closed(review_.get(), &ReviewWindow::closed);
        QTest::mouseClick(button("cmdNextHeader"), Qt::LeftButton);
        QVERIFY(review_->commandRunning());
        // Closing in the middle of a command stops it at once; draining events afterwards must
        // read no further lines.
        review_->close();
        QVERIFY(!review_->commandRunning());
        const std::int64_t linesRead = review_->session().state().RecordsRead;
        test::DrainEvents();
        QCOMPARE(review_->session().state().RecordsRead, linesRead);
        QCOMPARE(closed.count(), 1);
    }

    void reopenFromProcessingWindow_data() {
        QTest::addColumn<bool>("throughFrame");
        QTest::newRow("Close button") << false;
        QTest::newRow("window frame") << true;
    }
    // The processing window opens the review; closing it brings the processing
    // window back, and a second visit starts afresh.
    void reopenFromProcessingWindow() {
        QFETCH(bool, throughFrame);
        FileSelectionWindow select;
        ProcessingWindow processing(select);
        QVERIFY(processing.load(GoldenLog().toStdString()));
        processing.show();

        // Opens the review from the processing window's button; ShownWindow returns the review
        // window that is shown.
        auto openReview = [&processing]() -> ReviewWindow* {
            QTest::mouseClick(processing.findChild<QPushButton*>("cmdReview"), Qt::LeftButton);
            return ShownWindow<ReviewWindow>();
        };
        auto clickIn = [](ReviewWindow* review, const char* name) {
            QTest::mouseClick(review->findChild<QPushButton*>(name), Qt::LeftButton);
            QTRY_VERIFY(!review->commandRunning());
        };

        QPointer<ReviewWindow> first = openReview();
        QVERIFY(first != nullptr);
        QVERIFY(processing.isHidden());
        clickIn(first, "cmdNextEvent");
        const QString firstEvent = first->findChild<QLineEdit*>("Record_1")->text();
        QVERIFY(firstEvent.startsWith("      28 > "));
        clickIn(first, "cmdNextEvent");
        // The second Next Event leaves a line held, which a second visit must not inherit.
        QVERIFY(first->session().flags().LineHeld);
        if (throughFrame)
            first->close();
        else
            clickIn(first, "cmdExit");
        QTRY_VERIFY(processing.isVisible());
        // The QPointer turns null once the window is deleted, so the first review does not outlive
        // its close.
        QTRY_VERIFY(first.isNull());

        ReviewWindow* second = openReview();
        QVERIFY(second != nullptr);
        const ReviewFlags& flags = second->session().flags();
        // A second visit starts afresh: no flags set, no lines read, and every box except the path
        // shows "-".
        QVERIFY(!flags.LineHeld && !flags.EventInProgress && !flags.EventComplete);
        QCOMPARE(second->session().state().RecordsRead, 0);
        const ReviewBoxes unfilled;
        for (const BoxText& box : unfilled.all()) {
            const QString name = QString::fromStdString(box.objectName());
            if (name != "txtFilPath")
                QCOMPARE(second->findChild<QLineEdit*>(name)->text(), QStringLiteral("-"));
        }
        clickIn(second, "cmdNextEvent");
        // The same first event as on the first visit, so the new session reads the log from its
        // start.
        QCOMPARE(second->findChild<QLineEdit*>("Record_1")->text(), firstEvent);
        clickIn(second, "cmdExit");
        QTRY_VERIFY(processing.isVisible());
    }
};

QTEST_MAIN(DataReviewTest)
#include "ReviewWindowTest.moc"
