#pragma once

// Helpers for the widget tests that drive the program as a user would: they
// answer the modal file chooser and the message boxes from timers, since a modal
// window holds the test function until it is answered.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

#include "gui/selection/FileSelectionWindow.h"
#include "support/TestSupport.h"

namespace velk::test {

// The bundled example log, or a reference log while the example is missing.
inline QString ExampleLog() {
    const QString example = QStringLiteral(VELK_EXAMPLES "/example.txt");
    if (QFileInfo::exists(example))
        return example;
    return QStringLiteral(VELK_TEST_DATA "/golden/sample-crlf.txt");
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#ifdef VELK_BATCH
// Runs the command-line tool; true when it succeeded.
inline bool RunBatch(const QStringList& args) {
    QProcess batch;
    batch.start(QStringLiteral(VELK_BATCH), args);
    return batch.waitForFinished(120000) && batch.exitStatus() == QProcess::NormalExit &&
           batch.exitCode() == 0;
}
#endif

template <typename T = QWidget>
T* Control(const QWidget* window, const QString& name) {
    return window->findChild<T*>(name);
}

// Controls named in `names` that are not shown (shown == true) or are shown
// (shown == false); empty when all are as expected.
inline QStringList ControlsNotAsExpected(const QWidget* window, const QStringList& names,
                                         bool shown) {
    QStringList wrong;
    for (const QString& name : names) {
        const QWidget* widget = Control(window, name);
        if (widget == nullptr || widget->isVisible() != shown)
            wrong << name;
    }
    return wrong;
}

inline QStringList ControlsNotEnabledAs(const QWidget* window, const QStringList& names,
                                        bool enabled) {
    QStringList wrong;
    for (const QString& name : names) {
        const QWidget* widget = Control(window, name);
        if (widget == nullptr || widget->isEnabled() != enabled)
            wrong << name;
    }
    return wrong;
}

// The top-level window of type T on show, if any.
template <typename T>
T* ShownWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(window); found != nullptr && found->isVisible())
            return found;
    }
    return nullptr;
}

// Clicks a push button of a window.
inline void Click(const QWidget* window, const QString& name) {
    QTest::mouseClick(Control<QPushButton>(window, name), Qt::LeftButton);
}

// Clicks a check box where its tick mark is, as a user does.
inline void Tick(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

inline void SetTicked(QCheckBox* box, bool ticked) {
    if (box->isChecked() != ticked)
        Tick(box);
}

// Types into a text box of a window what was in it replaced.
inline void Type(const QWidget* window, const QString& box, const QString& text) {
    auto* edit = Control<QLineEdit>(window, box);
    edit->clear();
    QTest::keyClicks(edit, text);
}

inline FolderListing ListFolder(const QString& folder) {
    return ListFolder(std::filesystem::path(folder.toStdString()));
}

// The entries under `folder` that differ from the listing made before.
inline QStringList ChangedSince(const FolderListing& before, const QString& folder) {
    QStringList changed;
    for (const std::string& name : ChangedEntries(before, ListFolder(folder)))
        changed << QString::fromStdString(name);
    return changed;
}

// The object name of the box a report or a reference file names by its key: an
// element of a control array carries its index after "_" ("txtLine0" is "txtLine_0").
inline QString ObjectNameOfKey(QString key) {
    return key.replace(QRegularExpression(QStringLiteral("(\\d+)$")), QStringLiteral("_\\1"));
}

// A font is fixed pitch here when every printable ASCII character advances by the
// same width: what a column layout needs, whatever the font's own flags claim.
inline bool AsciiAdvancesEqual(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = '!'; c <= '~'; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) != space)
            return false;
    }
    return space > 0;
}

using ChooserAnswer = std::function<void(FileSelectionWindow&)>;

// Clicks a file in the chooser's file list, as the user does with the mouse.
inline void ClickFileInList(FileSelectionWindow& chooser, const QString& name) {
    auto* list = Control<QListWidget>(&chooser, QStringLiteral("filList"));
    const QList<QListWidgetItem*> items =
        list != nullptr ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>{};
    if (items.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("\"%1\" is not in the file list").arg(name)),
                     __FILE__, __LINE__);
        chooser.close();  // never leave the test waiting on the modal window
        return;
    }
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.first()).center());
}

// The answers a user gives to the chooser in output mode. `folder` is where the
// user goes first (the chooser starts where it was left).
inline ChooserAnswer PickFile(const QString& folder, const QString& name) {
    return [folder, name](FileSelectionWindow& chooser) {
        chooser.setDirectory(folder);
        ClickFileInList(chooser, name);
    };
}

inline ChooserAnswer TypeNewName(const QString& folder, const QString& typed) {
    return [folder, typed](FileSelectionWindow& chooser) {
        chooser.setDirectory(folder);
        auto* box = Control<QWidget>(&chooser, QStringLiteral("txtNewFileName"));
        box->setFocus();
        QTest::keyClicks(box, typed);
        QTest::mouseClick(Control<QPushButton>(&chooser, QStringLiteral("cmdCreate")),
                          Qt::LeftButton);
    };
}

inline ChooserAnswer CloseThroughFrame() {
    return [](FileSelectionWindow& chooser) { chooser.close(); };
}

inline ChooserAnswer PressChooserExit() {
    return [](FileSelectionWindow& chooser) {
        QTest::mouseClick(Control<QPushButton>(&chooser, QStringLiteral("cmdExit")),
                          Qt::LeftButton);
    };
}

// Watches for the modal windows of a test. Each expected chooser, told apart by
// its prompt, gets its answer once, in order; a chooser shown with no answer
// waiting is recorded and closed. Every message box is read and closed with OK.
class UserAnswers : public QObject {
  public:
    explicit UserAnswers(FileSelectionWindow& chooser) : chooser_(chooser) {
        connect(&timer_, &QTimer::timeout, this, &UserAnswers::look);
        timer_.start(5);
    }

    void answerChooser(const QString& prompt, ChooserAnswer answer) {
        answers_.append({prompt, std::move(answer)});
    }

    // Each question (a box with Yes and No) gets the next of these answers, in
    // order; No once they are used up.
    void answerQuestion(QMessageBox::StandardButton answer) { questionAnswers_.append(answer); }

    const QStringList& messages() const { return messages_; }
    // The text of every question asked, answered as above.
    const QStringList& questions() const { return questions_; }
    // Prompts of choosers that were shown although no answer was waiting.
    const QStringList& unexpectedChoosers() const { return unexpected_; }
    bool allAnswered() const { return answers_.isEmpty(); }

  private:
    void look() {
        closeMessageBoxes();
        if (answering_ || !chooserWaiting())
            return;
        const QString prompt = Control<QLabel>(&chooser_, QStringLiteral("Label1"))->text();
        if (answers_.isEmpty() || answers_.first().first != prompt) {
            unexpected_ << prompt;
            chooser_.close();
            return;
        }
        // From a timer of its own: the answer may open a question, whose nested loop
        // this timer must be free to answer.
        const ChooserAnswer answer = answers_.takeFirst().second;
        answering_ = true;
        QTimer::singleShot(0, this, [this, answer] {
            answer(chooser_);
            answering_ = false;
        });
    }

    // Shown modally in output mode, where the create button is on show.
    bool chooserWaiting() const {
        const auto* create = Control<QPushButton>(&chooser_, QStringLiteral("cmdCreate"));
        return chooser_.isVisible() && chooser_.isModal() && create != nullptr &&
               create->isVisible();
    }

    void closeMessageBoxes() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box == nullptr || !box->isVisible())
                continue;
            if (box->button(QMessageBox::Yes) != nullptr) {
                answer(box);
                continue;
            }
            messages_ << box->text();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok != nullptr)
                ok->click();
            else
                box->reject();
        }
    }

    void answer(QMessageBox* box) {
        questions_ << box->text();
        const QMessageBox::StandardButton answer =
            questionAnswers_.isEmpty() ? QMessageBox::No : questionAnswers_.takeFirst();
        box->button(answer)->click();
    }

    FileSelectionWindow& chooser_;
    QTimer timer_;
    QList<std::pair<QString, ChooserAnswer>> answers_;
    QList<QMessageBox::StandardButton> questionAnswers_;
    QStringList questions_;
    QStringList messages_;
    bool answering_ = false;
    QStringList unexpected_;
};

}  // namespace velk::test
