/*
 * Qt Test cases that drive a FileSelectionWindow through its named child controls and check what
 * it shows, emits and returns. Before each test, init builds a temporary folder and a shown window
 * pointed at it; cleanup destroys the window, then the folder. The folder holds four files, a
 * "sub" folder with one file, and an "empty" folder. Input-mode tests act on the shown window and
 * watch the inputChosen, runsChosen and exitRequested signals. Output-mode tests go through
 * chooseOutput, which runs the blocking ChooseOutputFile while timers act on the window, answer
 * any replace question and force a close after five seconds.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "gui/selection/FileSelectionWindow.h"

using namespace velk;
using Result = FileSelectionWindow::ChooseResult;

// These declarations let QTest::addColumn and QFETCH carry Qt::FocusReason and ChooseResult values
// as data-row columns.
Q_DECLARE_METATYPE(Qt::FocusReason)
Q_DECLARE_METATYPE(FileSelectionWindow::ChooseResult)

namespace {

// Returns the item texts in list order, trimmed so that padding around entries does not affect
// comparisons; an empty list gives an empty QStringList.
QStringList Entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text().trimmed());
    return texts;
}

// Returns the first item whose trimmed text equals text, or nullptr when no item matches.
QListWidgetItem* Entry(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().trimmed() == text)
            return list->item(i);
    }
    return nullptr;
}

// The click goes to the viewport at the centre of the item's visual rectangle, because list items
// are drawn on the viewport and it receives their mouse events.
void ClickEntry(QListWidget* list, QListWidgetItem* item) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Sends a plain click first so the item is current before the double-click, as it would be after
// the first press of a real double click.
void DoubleClickEntry(QListWidget* list, QListWidgetItem* item) {
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Converts to platform separators and std::string, the form the tests compare against selectedPath
// and selectedRunPaths.
std::string Native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

}  // namespace

// Qt Test runs each private slot as a test, wrapped by init and cleanup; a slot ending in _data
// supplies rows to the test slot of the same name.
class SelectFileTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void startsInInputMode_data();
    void startsInInputMode();
    void windowLook();
    void listsEveryFileOfTheFolder();
    void patternFiltersFileListOnly_data();
    void patternFiltersFileListOnly();
    void patternBoxSelectsAllOnFocus();
    void openingFolders();
    void leavingDirectoryListOpensHighlightedFolder_data();
    void leavingDirectoryListOpensHighlightedFolder();
    void unreadableFolderIsRefused();
    void drivesStartAtRoot();
    void inputChoice_data();
    void inputChoice();
    void exitInInputModeAsksToEnd();
    void severalLogsChosenAsRuns_data();
    void severalLogsChosenAsRuns();
    void runChoicesHiddenInOutputMode();

    void outputModeShowsTheCallersTexts();
    void createAddsSuffix_data();
    void createAddsSuffix();
    void createWithEmptyNameDoesNothing();
    void createAtRootUsesOneSeparator();
    void clickingExistingFileInOutputMode_data();
    void clickingExistingFileInOutputMode();
    void closingThroughFrameMakesNoChoice();
    void exitInOutputMode();
    void chooserByKeyboard_data();
    void chooserByKeyboard();

  private:
    // Finds a descendant of the window by object name; qFatal stops the whole run rather than
    // failing one test, because every test relies on these names.
    template <typename T>
    T* control(const char* name) {
        T* widget = window_->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    // Runs ChooseOutputFile while `inside` acts on the shown window; a window
    // left open is closed after a while so that a failing test cannot hang.
    Result chooseOutput(const std::function<void()>& inside, int leftTwips = 500);
    // Joins a relative name onto the temporary folder, so nested names such as "sub/inner.txt"
    // also work.
    QString path(const QString& name) const { return folder_->filePath(name); }

    // Both are recreated by init and released by cleanup, so each test starts with fresh files and
    // a newly built window.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<FileSelectionWindow> window_;
    // The button that chooseOutput's polling timer clicks on a replace question; it defaults to
    // Yes and only clickingExistingFileInOutputMode changes it.
    QMessageBox::StandardButton replaceAnswer_ = QMessageBox::Yes;
    // Texts of the questions the timer has answered; init does not clear it, so the test that
    // counts them clears it itself.
    QStringList questions_;
};

void SelectFileTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Creates the parent folder of each name first so "sub/inner.txt" can be written; each file is
    // opened for writing and closed at scope end, leaving it 0 bytes long.
    for (const char* name : {"a.txt", "data.log", "README", "Upper.TXT", "sub/inner.txt"}) {
        QDir().mkpath(QFileInfo(path(QString::fromLatin1(name))).path());
        QFile file(path(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A second subfolder for the folder list, and a target that opens with no files in it.
    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    window_ = std::make_unique<FileSelectionWindow>();
    // setDirectory reports success; unreadableFolderIsRefused expects false for a missing folder.
    QVERIFY(window_->setDirectory(folder_->path()));
    window_->show();
    // Waiting for exposure ensures item rectangles and visibility are real before any click or
    // isVisible check.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The window is destroyed before the folder it lists is deleted.
void SelectFileTest::cleanup() {
    window_.reset();
    folder_.reset();
}

// Hides the window first because ChooseOutputFile shows it itself, modally. All timers use window_
// as context, so they stop firing if the window is gone. The answerer polls every 10 ms, inside
// runs once the call's event loop starts, and the 5000 ms close ends a stuck call.
Result SelectFileTest::chooseOutput(const std::function<void()>& inside, int leftTwips) {
    window_->hide();
    // Answers the question about replacing an existing file with replaceAnswer_.
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, window_.get(), [this] {
        // Acts only when the active modal widget is a message box with the wanted button, so polls
        // before the question appears do nothing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->button(replaceAnswer_) == nullptr)
            return;
        questions_ << box->text();
        box->button(replaceAnswer_)->click();
    });
    answerer.start(10);
    // Queued rather than called directly, because ChooseOutputFile does not return until the
    // window closes.
    QTimer::singleShot(0, window_.get(), inside);
    QTimer::singleShot(5000, window_.get(), [this] { window_->close(); });
    // leftTwips becomes the window's left offset from the screen edge in pixels, at 15 twips per
    // pixel: the default 500 gives 33 and 1000 gives 67.
    return window_->ChooseOutputFile(QStringLiteral("Choose Event Output File"),
                                     QStringLiteral("Create New Event File"), leftTwips);
}

// Each row gives a control's object name, its expected text property and its input-mode
// visibility; the output-mode controls (new name, suffix, create) start hidden, and "&" marks a
// mnemonic letter.
void SelectFileTest::startsInInputMode_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::newRow("title") << "Label2"
                           << "VELK" << true;
    QTest::newRow("prompt") << "Label1"
                            << "Choose an Input File" << true;
    QTest::newRow("criteria") << "lblCriteria"
                              << "Search &Criteria:" << true;
    QTest::newRow("pattern") << "txtSearchSpec"
                             << "*.*" << true;
    QTest::newRow("new name") << "txtNewFileName"
                              << "" << false;
    QTest::newRow("suffix") << "Label3"
                            << ".txt" << false;
    QTest::newRow("create") << "cmdCreate"
                            << "Create New File" << false;
    QTest::newRow("exit") << "cmdExit"
                          << "E&xit" << true;
}

void SelectFileTest::startsInInputMode() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    auto* widget = window_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // property("text") works for labels, line edits and push buttons alike, since each has a text
    // property.
    QCOMPARE(widget->property("text").toString(), text);
    QCOMPARE(widget->isVisible(), visible);
}

// A fixed size shows as equal minimum and maximum sizes, and the missing minimize and maximize
// hints remove those frame buttons.
void SelectFileTest::windowLook() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Open Data File"));
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(255, 255, 192));
    QCOMPARE(window_->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QVERIFY(window_->font().bold());
    QCOMPARE(window_->font().pointSizeF(), 8.25);
    QCOMPARE(control<QLabel>("Label2")->font().pointSizeF(), 24.0);
    QCOMPARE(control<QLabel>("Label1")->font().pointSizeF(), 18.0);
    QVERIFY(!(window_->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    // Alt+C reaches the pattern box through its caption.
    QCOMPARE(control<QLabel>("lblCriteria")->buddy(), control<QLineEdit>("txtSearchSpec"));
    // The five list controls sit on the panel.
    for (const char* name : {"lblCriteria", "txtSearchSpec", "drvList", "dirList", "filList"})
        QCOMPARE(control<QWidget>(name)->parentWidget(), control<QWidget>("Picture1"));
}

void SelectFileTest::listsEveryFileOfTheFolder() {
    // Only files directly in the folder are listed, in this order; sub/inner.txt does not appear.
    QCOMPARE(Entries(control<QListWidget>("filList")),
             QStringList({"a.txt", "data.log", "README", "Upper.TXT"}));
    // The folder list can hold other entries, such as the folder above, so only the two subfolders
    // and the last position are checked: "sub" sorts after "empty".
    const QStringList folders = Entries(control<QListWidget>("dirList"));
    QVERIFY(folders.contains(QStringLiteral("sub")));
    QVERIFY(folders.contains(QStringLiteral("empty")));
    QCOMPARE(folders.last(), QStringLiteral("sub"));
}

// The rows show that matching ignores letter case, that ';' separates patterns, that "*.*" and
// "name.*" also take names without a dot, and that an empty pattern lists everything.
void SelectFileTest::patternFiltersFileListOnly_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("files");
    const QStringList all = {"a.txt", "data.log", "README", "Upper.TXT"};
    QTest::newRow("*.* takes names without a dot too") << "*.*" << all;
    QTest::newRow("empty pattern") << "" << all;
    QTest::newRow("*.txt, any letter case") << "*.txt" << QStringList{"a.txt", "Upper.TXT"};
    QTest::newRow("several patterns")
        << "*.log;*.txt" << QStringList{"a.txt", "data.log", "Upper.TXT"};
    QTest::newRow("one-character wildcard") << "?.txt" << QStringList{"a.txt"};
    QTest::newRow("name.* takes the bare name") << "README.*" << QStringList{"README"};
    QTest::newRow("prefix") << "READ*" << QStringList{"README"};
    QTest::newRow("nothing matches") << "*.csv" << QStringList{};
}

void SelectFileTest::patternFiltersFileListOnly() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);
    auto* box = control<QLineEdit>("txtSearchSpec");
    // The folder list is captured first to show that the pattern leaves it untouched.
    const QStringList folders = Entries(control<QListWidget>("dirList"));
    box->clear();
    // Typing character by character refilters on each change; only the final lists are compared.
    QTest::keyClicks(box, pattern);
    QCOMPARE(Entries(control<QListWidget>("filList")), files);
    QCOMPARE(Entries(control<QListWidget>("dirList")), folders);
}

void SelectFileTest::patternBoxSelectsAllOnFocus() {
    auto* box = control<QLineEdit>("txtSearchSpec");
    box->setText(QStringLiteral("*.log"));
    box->deselect();
    // The event is sent directly instead of calling setFocus so the focus reason is Tab;
    // QTRY_COMPARE retries for a while, so a selection made after the event returns still passes.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &focus);
    QTRY_COMPARE(box->selectedText(), QStringLiteral("*.log"));
}

// Double-clicking "sub" opens it, lists its one file and leaves "sub" as the current folder entry.
void SelectFileTest::openingFolders() {
    auto* folders = control<QListWidget>("dirList");
    auto* files = control<QListWidget>("filList");
    DoubleClickEntry(folders, Entry(folders, QStringLiteral("sub")));
    QCOMPARE(window_->directory(), path(QStringLiteral("sub")));
    QCOMPARE(Entries(files), QStringList{"inner.txt"});
    QCOMPARE(folders->currentItem()->text().trimmed(), QStringLiteral("sub"));

    // The folder above is listed before it and opens the same way.
    const QString parentName = QDir(folder_->path()).dirName();
    DoubleClickEntry(folders, Entry(folders, parentName));
    QCOMPARE(window_->directory(), folder_->path());
    QCOMPARE(Entries(files).size(), 4);
}

// Losing focus by Tab or by a click opens the highlighted folder; losing it because another
// program became active does not.
void SelectFileTest::leavingDirectoryListOpensHighlightedFolder_data() {
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("opens");
    QTest::newRow("tab to another control") << Qt::TabFocusReason << true;
    QTest::newRow("click on another control") << Qt::MouseFocusReason << true;
    QTest::newRow("switch to another program") << Qt::ActiveWindowFocusReason << false;
}

void SelectFileTest::leavingDirectoryListOpensHighlightedFolder() {
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, opens);
    auto* folders = control<QListWidget>("dirList");
    // Highlighting "empty" only moves the current item; the FocusOut event decides whether it
    // opens, and opening it leaves no files listed.
    folders->setCurrentItem(Entry(folders, QStringLiteral("empty")));
    QCOMPARE(window_->directory(), folder_->path());  // highlighting alone opens nothing
    QFocusEvent leave(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(folders, &leave);
    QCOMPARE(window_->directory(), opens ? path(QStringLiteral("empty")) : folder_->path());
    QCOMPARE(control<QListWidget>("filList")->count(), opens ? 0 : 4);
}

// A failed setDirectory keeps the previous folder and its listing.
void SelectFileTest::unreadableFolderIsRefused() {
    QVERIFY(!window_->setDirectory(path(QStringLiteral("no-such-folder"))));
    QCOMPARE(window_->directory(), folder_->path());
    QCOMPARE(control<QListWidget>("filList")->count(), 4);
}

// The drive box holds a root path as each entry's data; the first entry is a root, and the current
// one is the root of the volume that holds the temporary folder.
void SelectFileTest::drivesStartAtRoot() {
    auto* drives = control<QComboBox>("drvList");
    QVERIFY(drives->count() >= 1);
    QVERIFY(QDir(drives->itemData(0).toString()).isRoot());
    QCOMPARE(drives->currentData().toString(), QStorageInfo(folder_->path()).rootPath());
}

void SelectFileTest::inputChoice_data() {
    QTest::addColumn<bool>("byKeyboard");
    // Both rows emit inputChosen once, store the native path and hide the window.
    QTest::newRow("single click") << false;
    QTest::newRow("Enter on the highlighted file") << true;
}

void SelectFileTest::inputChoice() {
    QFETCH(bool, byKeyboard);
    QSignalSpy chosen(window_.get(), &FileSelectionWindow::inputChosen);
    auto* files = control<QListWidget>("filList");
    QListWidgetItem* item = Entry(files, QStringLiteral("data.log"));
    if (byKeyboard) {
        files->setCurrentItem(item);
        // The selected path and signal depend on the Return key, not on the highlight.
        QCOMPARE(chosen.count(), 0);  // moving the highlight chooses nothing
        QTest::keyClick(files, Qt::Key_Return);
    } else {
        ClickEntry(files, item);
    }
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(window_->selectedPath(), Native(path(QStringLiteral("data.log"))));
    QVERIFY(window_->isHidden());
}

// Exit in input mode only emits exitRequested; no file is chosen and the stored path is unchanged.
void SelectFileTest::exitInInputModeAsksToEnd() {
    QSignalSpy exit(window_.get(), &FileSelectionWindow::exitRequested);
    QSignalSpy chosen(window_.get(), &FileSelectionWindow::inputChosen);
    const std::string before = window_->selectedPath();
    QTest::mouseClick(control<QPushButton>("cmdExit"), Qt::LeftButton);
    QCOMPARE(exit.count(), 1);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(window_->selectedPath(), before);
}

void SelectFileTest::severalLogsChosenAsRuns_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("expected");
    const QStringList picked{QStringLiteral("a.txt"), QStringLiteral("data.log")};
    QTest::newRow("Ctrl+click, then the button") << "ctrl-click" << picked;
    QTest::newRow("Shift+Down, then Enter") << "shift-down" << picked;
    // For the folder row the *.txt criteria leave a.txt and Upper.TXT, in list order.
    QTest::newRow("whole folder, as the criteria filter it")
        << "folder" << QStringList{QStringLiteral("a.txt"), QStringLiteral("Upper.TXT")};
}

// The logs come in list order, whatever order they were picked in; a modified
// click only picks, it opens nothing.
void SelectFileTest::severalLogsChosenAsRuns() {
    QFETCH(QString, how);
    QFETCH(QStringList, expected);
    QSignalSpy runs(window_.get(), &FileSelectionWindow::runsChosen);
    QSignalSpy single(window_.get(), &FileSelectionWindow::inputChosen);
    auto* files = control<QListWidget>("filList");
    auto* selected = control<QPushButton>("cmdRunsSelected");
    // The runs button is disabled before any file is picked and enabled after the two Ctrl+clicks.
    QVERIFY(!selected->isEnabled());
    if (how == QLatin1String("ctrl-click")) {
        // data.log is picked before a.txt, yet the expected order is a.txt first: list order.
        for (const char* name : {"data.log", "a.txt"}) {
            QTest::mouseClick(
                files->viewport(), Qt::LeftButton, Qt::ControlModifier,
                files->visualItemRect(Entry(files, QString::fromLatin1(name))).center());
        }
        QCOMPARE(single.count(), 0);
        QVERIFY(selected->isEnabled());
        QTest::mouseClick(selected, Qt::LeftButton);
    } else if (how == QLatin1String("shift-down")) {
        files->setFocus();
        // Shift+Down from a.txt extends the selection to data.log, so Return chooses two runs and
        // emits runsChosen instead of inputChosen.
        files->setCurrentItem(Entry(files, QStringLiteral("a.txt")));
        QTest::keyClick(files, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(files, Qt::Key_Return);
        QCOMPARE(single.count(), 0);
    } else {
        control<QLineEdit>("txtSearchSpec")->setText(QStringLiteral("*.txt"));
        QTest::mouseClick(control<QPushButton>("cmdRunsFolder"), Qt::LeftButton);
    }
    QCOMPARE(runs.count(), 1);
    std::vector<std::string> paths;
    for (const QString& name : expected)
        paths.push_back(Native(path(name)));
    // selectedRunPaths is compared as a vector of native-separator strings.
    QCOMPARE(window_->selectedRunPaths(), paths);
    QVERIFY(window_->isHidden());
}

void SelectFileTest::runChoicesHiddenInOutputMode() {
    bool shown = true;
    // Both run buttons are hidden while the output chooser is open; after it returns, showing the
    // window in input mode brings them back.
    chooseOutput([&] {
        shown = control<QPushButton>("cmdRunsSelected")->isVisible() ||
                control<QPushButton>("cmdRunsFolder")->isVisible();
        window_->close();
    });
    QVERIFY(!shown);
    window_->show();
    QVERIFY(control<QPushButton>("cmdRunsFolder")->isVisible());
}

void SelectFileTest::outputModeShowsTheCallersTexts() {
    // A name left in the box by an earlier call is cleared by the next one.
    chooseOutput([this] {
        control<QLineEdit>("txtNewFileName")->setText(QStringLiteral("left over"));
        window_->close();
    });
    QString prompt, createCaption, newName;
    bool createShown = false, nameShown = false, suffixShown = false, modal = false;
    QPoint position;
    const Result result = chooseOutput(
        [&] {
            prompt = control<QLabel>("Label1")->text();
            createCaption = control<QPushButton>("cmdCreate")->text();
            newName = control<QLineEdit>("txtNewFileName")->text();
            createShown = control<QPushButton>("cmdCreate")->isVisible();
            nameShown = control<QLineEdit>("txtNewFileName")->isVisible();
            suffixShown = control<QLabel>("Label3")->isVisible();
            modal = window_->isModal();
            position = window_->pos();
            window_->close();
        },
        1000);
    QCOMPARE(result, Result::Closed);
    QCOMPARE(prompt, QStringLiteral("Choose Event Output File"));
    QCOMPARE(createCaption, QStringLiteral("Create New Event File"));
    QCOMPARE(newName, QString());
    QVERIFY(createShown && nameShown && suffixShown);
    QVERIFY(modal);
    // 1000 twips / 15 = 66.67, which qRound makes 67 pixels from the screen's left edge.
    QCOMPARE(position.x(), window_->screen()->geometry().left() + qRound(1000 / 15.0));
}

// ".txt" is added unless the name already ends in lowercase ".txt"; the check is case-sensitive,
// so "data.TXT" becomes "data.TXT.txt", and a name of spaces counts as non-empty.
void SelectFileTest::createAddsSuffix_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("no suffix") << "data"
                               << "data.txt";
    QTest::newRow("suffix already there") << "data.txt"
                                          << "data.txt";
    QTest::newRow("suffix in capitals") << "data.TXT"
                                        << "data.TXT.txt";
    QTest::newRow("another suffix") << "run.log"
                                    << "run.log.txt";
    QTest::newRow("spaces only") << "   "
                                 << "   .txt";
}

void SelectFileTest::createAddsSuffix() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    const Result result = chooseOutput([&] {
        QTest::keyClicks(control<QLineEdit>("txtNewFileName"), typed);
        QTest::mouseClick(control<QPushButton>("cmdCreate"), Qt::LeftButton);
    });
    QCOMPARE(result, Result::Chosen);
    // The name box shows the final name with its suffix, and the window is hidden on Chosen.
    QCOMPARE(control<QLineEdit>("txtNewFileName")->text(), name);
    QCOMPARE(window_->selectedPath(), Native(path(name)));
    QVERIFY(window_->isHidden());
    QVERIFY(!QFile::exists(path(name)));  // the batch run creates it, not this window
}

// With an empty name box, Create leaves the window open and the stored path unchanged, so the
// later close returns Closed.
void SelectFileTest::createWithEmptyNameDoesNothing() {
    const std::string before = window_->selectedPath();
    bool stillShown = false;
    const Result result = chooseOutput([&] {
        QTest::mouseClick(control<QPushButton>("cmdCreate"), Qt::LeftButton);
        stillShown = window_->isVisible();
        window_->close();
    });
    QVERIFY(stillShown);
    QCOMPARE(result, Result::Closed);
    QCOMPARE(window_->selectedPath(), before);
}

void SelectFileTest::createAtRootUsesOneSeparator() {
    QVERIFY(window_->setDirectory(QDir::rootPath()));
    const Result result = chooseOutput([&] {
        control<QLineEdit>("txtNewFileName")->setText(QStringLiteral("events"));
        QTest::mouseClick(control<QPushButton>("cmdCreate"), Qt::LeftButton);
    });
    QCOMPARE(result, Result::Chosen);
    // QDir::rootPath already ends with a separator, so the expected path joins it to "events.txt"
    // without adding another.
    QCOMPARE(window_->selectedPath(), Native(QDir::rootPath() + QStringLiteral("events.txt")));
}

void SelectFileTest::clickingExistingFileInOutputMode_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace agreed") << true;
    QTest::newRow("replace declined") << false;
}

// An existing file is taken only once the user agrees to replace it; No leaves
// the chooser on show for another choice.
void SelectFileTest::clickingExistingFileInOutputMode() {
    QFETCH(bool, replace);
    // Sets the button the answerer clicks; questions_ is cleared so exactly one question can be
    // counted.
    replaceAnswer_ = replace ? QMessageBox::Yes : QMessageBox::No;
    questions_.clear();
    const std::string before = window_->selectedPath();
    QSignalSpy inputSignal(window_.get(), &FileSelectionWindow::inputChosen);
    bool stillShown = false;
    const Result result = chooseOutput([&] {
        auto* files = control<QListWidget>("filList");
        ClickEntry(files, Entry(files, QStringLiteral("a.txt")));
        stillShown = window_->isVisible();
        if (stillShown)
            window_->close();
    });
    QCOMPARE(questions_.size(), 1);
    // The question names the file's native path and its size; init's files are empty, hence "0
    // bytes".
    QVERIFY2(questions_.first().contains(Native(path(QStringLiteral("a.txt"))).c_str()) &&
                 questions_.first().contains(QStringLiteral("0 bytes")),
             qPrintable(questions_.first()));
    // With No the window stays visible and the test closes it, giving Closed; output mode never
    // emits inputChosen.
    QCOMPARE(stillShown, !replace);
    QCOMPARE(result, replace ? Result::Chosen : Result::Closed);
    QCOMPARE(window_->selectedPath(), replace ? Native(path(QStringLiteral("a.txt"))) : before);
    QCOMPARE(inputSignal.count(), 0);
}

// A close() call here stands for closing through the frame: the result is Closed and the stored
// path is unchanged.
void SelectFileTest::closingThroughFrameMakesNoChoice() {
    const std::string before = window_->selectedPath();
    bool openedSub = false;
    const Result result = chooseOutput([&] {
        control<QLineEdit>("txtSearchSpec")->setText(QStringLiteral("*.log"));
        auto* folders = control<QListWidget>("dirList");
        DoubleClickEntry(folders, Entry(folders, QStringLiteral("sub")));
        openedSub = window_->directory() == path(QStringLiteral("sub"));
        window_->close();
    });
    QVERIFY(openedSub);
    QCOMPARE(result, Result::Closed);
    QCOMPARE(window_->selectedPath(), before);
    // Back as newly loaded: input-mode texts, all files, the starting folder.
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("Choose an Input File"));
    QVERIFY(control<QPushButton>("cmdCreate")->isHidden());
    QVERIFY(control<QLineEdit>("txtNewFileName")->isHidden());
    QCOMPARE(control<QLineEdit>("txtSearchSpec")->text(), QStringLiteral("*.*"));
    QCOMPARE(window_->directory(), folder_->path());
    QCOMPARE(control<QListWidget>("filList")->count(), 4);
}

// Unlike in input mode, Exit here ends the call with Result::Exit and emits no exitRequested
// signal.
void SelectFileTest::exitInOutputMode() {
    QSignalSpy exit(window_.get(), &FileSelectionWindow::exitRequested);
    const std::string before = window_->selectedPath();
    const Result result =
        chooseOutput([&] { QTest::mouseClick(control<QPushButton>("cmdExit"), Qt::LeftButton); });
    QCOMPARE(result, Result::Exit);
    QCOMPARE(exit.count(), 0);
    QCOMPARE(window_->selectedPath(), before);
}

void SelectFileTest::chooserByKeyboard_data() {
    // The key is stored as an int and cast back to Qt::Key when sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<Result>("expected");
    QTest::newRow("Enter creates") << int(Qt::Key_Return) << Result::Chosen;
    QTest::newRow("keypad Enter creates") << int(Qt::Key_Enter) << Result::Chosen;
    QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << Result::Closed;
}

// Each chooser of a run, the second one too, opens ready for the name; the keys do
// the rest.
void SelectFileTest::chooserByKeyboard() {
    QFETCH(int, key);
    QFETCH(Result, expected);
    const std::string before = window_->selectedPath();
    // Two names in a row check that the second chooser also opens with focus in the name box.
    for (const QString& name : {QStringLiteral("events"), QStringLiteral("lifetimes")}) {
        QWidget* focused = nullptr;
        const Result result = chooseOutput([&] {
            // If the window never becomes active, nothing is typed; the five-second close ends the
            // call and the focus comparison fails.
            if (!QTest::qWaitForWindowActive(window_.get()))
                return;
            focused = window_->focusWidget();
            if (focused == nullptr)
                return;  // left to the test's own close
            QTest::keyClicks(focused, name);
            QTest::keyClick(focused, static_cast<Qt::Key>(key));
        });
        QCOMPARE(focused, control<QLineEdit>("txtNewFileName"));
        QCOMPARE(result, expected);
        const std::string chosen = Native(path(name + QStringLiteral(".txt")));
        QCOMPARE(window_->selectedPath(), expected == Result::Chosen ? chosen : before);
    }
}

// QTEST_MAIN creates the application object and runs every test slot; the .moc include is needed
// because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(SelectFileTest)
#include "FileSelectionWindowTest.moc"
