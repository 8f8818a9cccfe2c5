/*
 * Qt Test suite for the window helpers in WindowTools: control object names, the fixed-pitch font
 * choice, saving a window as PDF, and Print offering a PDF when no default printer is set. Tests
 * that open modal dialogs create a DialogAnswerer first. Its 20 ms timer fires inside the dialog's
 * own event loop and answers whatever modal widget is active, so PrintWindow returns without
 * anyone at the screen. Those tests skip on a machine with a default printer. Each test writes
 * only into its own QTemporaryDir, and RunFiles names the run's files that no PDF may replace.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "gui/common/WindowTools.h"
#include "support/WidgetTestSupport.h"

using namespace velk;
using namespace velk::test;

namespace {

// A small window with something on it to print.
class Sample : public QWidget {
  public:
    // The layout and label are children of the window and are deleted with it. The resize gives
    // the window a definite area to render.
    Sample() {
        setWindowTitle(QStringLiteral("Sample"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Printed text"), this));
        resize(300, 120);
    }
};

bool IsPdf(const QString& path) {
    QFile file(path);
    // The open comes first and a failed open short-circuits to false. More than 100 bytes as well
    // as the "%PDF-" header rules out a file that holds little beyond the header.
    return file.open(QIODevice::ReadOnly) && file.size() > 100 && file.read(5) == "%PDF-";
}

// Answers the dialogs that PrintWindow opens: the question with `answer`, the
// file dialog with `path`. Records what it saw.
class DialogAnswerer : public QObject {
  public:
    DialogAnswerer(QMessageBox::StandardButton answer, QString path)
        : answer_(answer), path_(std::move(path)) {
        // The timer starts at construction, so the answerer must exist before the call that opens
        // dialogs. It stops when the answerer goes out of scope.
        connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::answerModal);
        timer_.start(20);
    }
    // Counted once per timer tick that finds a dialog of that kind active; ticks with no modal
    // widget do nothing.
    int questions = 0;
    int fileDialogs = 0;
    QStringList texts;  // of every message box, in order

  private:
    void answerModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++questions;
            texts << box->text();
            // A warning has only its OK button.
            QAbstractButton* button = box->button(answer_);
            (button != nullptr ? button : box->buttons().first())->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            // The name box of Qt's own dialog; without it the dialog is
            // cancelled and the test fails rather than waits.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                dialog->reject();
                return;
            }
            // The full path typed into the name box, as a user would type it.
            name->setText(path_);
            // Queued: accepting may ask whether to replace the file, which this
            // timer must be free to answer.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }
    QMessageBox::StandardButton answer_;
    QString path_;
    QTimer timer_;
};

}  // namespace

// Qt Test runs the private slots in order; each *_data slot supplies the rows for the slot of the
// same name.
class WindowToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void controlNames_data();
    void controlNames();
    void fixedPitchFont_data();
    void fixedPitchFont();
    void fixedPitchJudgement();
    void savesWindowAsPdf();
    void pdfToUnwritablePathFailsWithMessage();
    void withoutPrinterOffersPdf_data();
    void withoutPrinterOffersPdf();
    void pdfNameWithoutEndingGetsPdf_data();
    void pdfNameWithoutEndingGetsPdf();
    void pdfNeverReplacesAFileOfTheRun_data();
    void pdfNeverReplacesAFileOfTheRun();
};

void WindowToolsTest::controlNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("objectName");
    // An index of -1 leaves the name as it is, and any other index is appended after an
    // underscore, two-digit indexes included.
    QTest::newRow("single control") << "cmdClose" << -1 << "cmdClose";
    QTest::newRow("element 0") << "txtLine" << 0 << "txtLine_0";
    QTest::newRow("element 4") << "txtChTrig" << 4 << "txtChTrig_4";
    QTest::newRow("two-digit element") << "txtTrig" << 10 << "txtTrig_10";
}

void WindowToolsTest::controlNames() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, objectName);
    QWidget widget;
    SetControlName(&widget, name, index);
    QCOMPARE(widget.objectName(), objectName);
}

void WindowToolsTest::fixedPitchFont_data() {
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("help box size") << 8.25;
    QTest::newRow("larger") << 12.0;
}

// Whatever fonts are installed, and whatever they say of themselves, the columns of
// the boxes line up: every ASCII character takes the same width.
void WindowToolsTest::fixedPitchFont() {
    QFETCH(qreal, pointSize);
    const QFont font = FixedPitchFont(pointSize);
    // The size asked for must come back exactly. The failure message names the family that was
    // actually matched.
    QCOMPARE(font.pointSizeF(), pointSize);
    QVERIFY2(AsciiAdvancesEqual(font), qPrintable(QFontInfo(font).family()));
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(pointSize);
    // Courier New is required only where it is installed and itself measures fixed-pitch;
    // otherwise any family that passes the check above is accepted.
    const bool courierFits =
        QFontDatabase::families().contains(QStringLiteral("Courier New"), Qt::CaseInsensitive) &&
        AsciiAdvancesEqual(courier);
    if (courierFits)
        QCOMPARE(font.family(), QStringLiteral("Courier New"));
}

// The program's judgement of fixed pitch is the measure above, for every installed
// family, and tells apart a font whose narrow and wide letters differ.
void WindowToolsTest::fixedPitchJudgement() {
    // `proportional` counts families whose 'i' and 'W' differ, each of which must be judged not
    // fixed. The skip comes after the loop, so every family's comparison still runs before a
    // machine that lacks one kind is skipped.
    int fixed = 0;
    int proportional = 0;
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setPointSizeF(10);
        const bool judged = HasEqualAsciiAdvances(font);
        QCOMPARE(judged, AsciiAdvancesEqual(font));
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(QLatin1Char('i')) !=
            metrics.horizontalAdvance(QLatin1Char('W'))) {
            QVERIFY2(!judged, qPrintable(family));
            ++proportional;
        }
        fixed += judged ? 1 : 0;
    }
    if (fixed == 0 || proportional == 0)
        QSKIP("this machine lacks a fixed-pitch or a proportional font to tell apart");
}

void WindowToolsTest::savesWindowAsPdf() {
    QTemporaryDir dir;
    Sample window;
    // Shown and exposed first, so the save runs on a window that is on the screen, as when it is
    // in use.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString path = dir.filePath(QStringLiteral("window.pdf"));
    QString error;
    QVERIFY(SaveWindowAsPdf(&window, path, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(IsPdf(path));
}

void WindowToolsTest::pdfToUnwritablePathFailsWithMessage() {
    QTemporaryDir dir;
    Sample window;
    // The folder does not exist, so the save must fail, the message must name the file, and no
    // file may be left at the path.
    const QString path = dir.filePath(QStringLiteral("missing-folder/window.pdf"));
    QString error;
    QVERIFY(!SaveWindowAsPdf(&window, path, &error));
    QVERIFY(error.contains(QStringLiteral("window.pdf")));
    QVERIFY(!QFile::exists(path));
}

void WindowToolsTest::withoutPrinterOffersPdf_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
}

void WindowToolsTest::withoutPrinterOffersPdf() {
    // With a default printer, Print has a printer to use, so these dialog counts would not apply.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is set up here");
    QFETCH(bool, accept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("offered.pdf"));
    Sample window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Declined: one question, no file dialog and no file. Accepted: one question, one file dialog
    // and a PDF at the path.
    DialogAnswerer answerer(accept ? QMessageBox::Yes : QMessageBox::No, path);
    PrintWindow(&window);
    QCOMPARE(answerer.questions, 1);
    QCOMPARE(answerer.fileDialogs, accept ? 1 : 0);
    QCOMPARE(IsPdf(path), accept);
}

void WindowToolsTest::pdfNameWithoutEndingGetsPdf_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // A name without an ending gets ".pdf", and a given ending in any case is kept as is. The
    // directory listing below proves that exactly one file was written.
    QTest::newRow("no ending") << "reviewshot"
                               << "reviewshot.pdf";
    QTest::newRow("ending given") << "reviewshot.pdf"
                                  << "reviewshot.pdf";
    QTest::newRow("ending in capitals") << "shot.PDF"
                                        << "shot.PDF";
}

void WindowToolsTest::pdfNameWithoutEndingGetsPdf() {
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is set up here");
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    Sample window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DialogAnswerer answerer(QMessageBox::Yes, dir.filePath(typed));
    PrintWindow(&window);
    QVERIFY(IsPdf(dir.filePath(written)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

void WindowToolsTest::pdfNeverReplacesAFileOfTheRun_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("says");
    QTest::newRow("the input log") << "log.txt"
                                   << "the input log";
    // Reaches log.txt only once "sub/.." is resolved; the "sub" folder made below lets that path
    // exist.
    QTest::newRow("the input log by another spelling") << "./sub/../log.txt"
                                                       << "the input log";
    QTest::newRow("an output file") << "events.txt"
                                    << "an output file";
}

// Without a printer, Print offers a PDF; whichever way the path is reached, a file
// of the run is never replaced by it.
void WindowToolsTest::pdfNeverReplacesAFileOfTheRun() {
    QFETCH(QString, target);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // The same bytes go into both files, so the byte comparisons afterwards show that neither was
    // touched.
    const QByteArray log = "   123 header line\r\n";
    for (const char* name : {"log.txt", "events.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(log);
    }
    // The first two fields name the input log and the events file; the other two are left empty.
    const RunFiles run{dir.filePath(QStringLiteral("log.txt")).toStdString(),
                       dir.filePath(QStringLiteral("events.txt")).toStdString(), "", ""};
    Sample window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString error;
    // The direct call with the run's files must refuse the path, and the message must say which
    // file of the run it would have replaced.
    QVERIFY(!SaveWindowAsPdf(&window, dir.filePath(target), &error, run));
    QVERIFY2(error.contains(says), qPrintable(error));
    for (const char* name : {"log.txt", "events.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), log);
    }
    // The path the dialog gives goes through the same guard.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        DialogAnswerer answerer(QMessageBox::Yes, dir.filePath(target));
        PrintWindow(&window, run);
        // The offer, then the refusal, and no question about replacing before it.
        QCOMPARE(answerer.questions, 2);
        // The last message box is the refusal, and it must name the same file of the run.
        QVERIFY2(answerer.texts.last().contains(says), qPrintable(answerer.texts.join('|')));
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), log);
    }
}

QTEST_MAIN(WindowToolsTest)
#include "WindowToolsTest.moc"
