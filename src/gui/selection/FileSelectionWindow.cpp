/*
 * Lets the user pick an input file, or several logs as runs, and, through ChooseOutputFile, pick
 * or name an output file while the caller waits. The constructor builds, lays out, styles and
 * wires the controls, then loads the starting folder. changeDirectory is the one way the shown
 * folder changes: it sets directory_, remembers it for its volume, refills both lists and moves
 * the drive box to match. A non-null modalLoop_ marks output mode everywhere. Input choices hide
 * the window and emit a signal, while output choices set result_ and quit the nested loop. Leaving
 * output mode is up to the caller, through enterInputMode, or happens by closing the window.
 */
#include "FileSelectionWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/common/Controls.h"
#include "gui/common/EnterPressesButton.h"
#include "gui/common/ExistingFile.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"

namespace velk {

namespace {

const QString kInputPrompt = QStringLiteral("Choose an Input File");
const QString kCreateCaption = QStringLiteral("Create New File");
const QString kAllFiles = QStringLiteral("*.*");
const QString kTextSuffix = QStringLiteral(".txt");
// Directory items show an indented folder name, so the full absolute path each one opens is kept
// under this role.
constexpr int kPathRole = Qt::UserRole;
// Used by moveLeftEdgeTo to turn twips into pixels; for example, 1500 twips becomes 100 pixels.
constexpr int kTwipsPerPixel = 15;

const QColor kBackground(255, 255, 192);
const QColor kForeground(128, 0, 0);
const QColor kExitBackground(192, 192, 192);

// File-name patterns as the file list takes them: several separated by ";",
// case-insensitive, and "name.*" also matching "name" without any dot, so that
// "*.*" lists every file.
class NamePatterns {
  public:
    // For example, "*.dat; data.*" gives the wildcards "*.dat", "data.*" and "data". Pieces left
    // blank by doubled or trailing ";" are skipped.
    explicit NamePatterns(const QString& text) {
        for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = piece.trimmed();
            if (pattern.isEmpty())
                continue;
            add(pattern);
            if (pattern.endsWith(QLatin1String(".*")))
                add(pattern.chopped(2));
        }
    }

    bool matches(const QString& name) const {
        // With no usable pattern, such as a blank box or just ";", every file is listed.
        if (patterns_.isEmpty())
            return true;
        for (const QRegularExpression& pattern : patterns_) {
            if (pattern.match(name).hasMatch())
                return true;
        }
        return false;
    }

  private:
    void add(const QString& wildcard) {
        patterns_.append(
            QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
                               QRegularExpression::CaseInsensitiveOption));
    }

    QList<QRegularExpression> patterns_;
};

// The volumes a directory can be chosen on: drive letters on Windows, the
// mounted file systems elsewhere with "/" first.
QStringList DriveRoots() {
    QStringList roots;
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives())
        roots.append(drive.absolutePath());
#else
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are invalid or not ready are skipped, and a root mounted twice is listed
        // once.
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots.append(volume.rootPath());
    }
    // Root folders sort before the rest, then by name; for example "/mnt/b", "/" and "/home"
    // become "/", "/home", "/mnt/b".
    std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
        if (QDir(a).isRoot() != QDir(b).isRoot())
            return QDir(a).isRoot();
        return a < b;
    });
#endif
    return roots;
}

QString DriveOf(const QString& path) {
    // The root of the volume holding the path. It keys lastDirectoryOnDrive_ and matches the item
    // data of the drive box.
    return QStorageInfo(path).rootPath();
}

// The directory itself and every folder above it, the root first.
QStringList DirectoryChain(const QString& path) {
    QStringList chain;
    QDir dir(path);
    // Prepending keeps the root first; for example "/home/a" gives "/", "/home", "/home/a". The
    // loop stops at a root, or when cdUp fails.
    for (;;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    return chain;
}

QString FolderName(const QString& path) {
    const QDir dir(path);
    // A root has no folder name of its own, so it shows its path instead, such as "/" or "C:\".
    return dir.isRoot() ? QDir::toNativeSeparators(dir.absolutePath()) : dir.dirName();
}

}  // namespace

FileSelectionWindow::FileSelectionWindow(QWidget* parent)
    : QWidget(parent), startDirectory_(QDir::currentPath()) {
    setObjectName(QStringLiteral("SelectFile"));
    setWindowTitle(QStringLiteral("Open Data File"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // enterKey_ is made in connectControls, and loadAfresh goes through enterInputMode, which uses
    // it. So this order of calls must hold.
    buildControls();
    buildLayout();
    applyLook();
    connectControls();
    fillDrives();
    loadAfresh();
    // Fixed to the size the finished layout asks for. Controls hidden later keep their place, so
    // this size stays right in both modes.
    setFixedSize(sizeHint());
}

// A caller still waiting in ChooseOutputFile gets Closed.
FileSelectionWindow::~FileSelectionWindow() {
    if (modalLoop_ != nullptr)
        modalLoop_->quit();
}

void FileSelectionWindow::buildControls() {
    title_ = new QLabel(QStringLiteral("VELK"), this);
    SetControlName(title_, QStringLiteral("Label2"));
    prompt_ = new QLabel(kInputPrompt, this);
    SetControlName(prompt_, QStringLiteral("Label1"));

    panel_ = new QWidget(this);
    SetControlName(panel_, QStringLiteral("Picture1"));
    criteria_ = new QLabel(QStringLiteral("Search &Criteria:"), panel_);
    SetControlName(criteria_, QStringLiteral("lblCriteria"));
    pattern_ = new QLineEdit(kAllFiles, panel_);
    SetControlName(pattern_, QStringLiteral("txtSearchSpec"));
    criteria_->setBuddy(pattern_);
    drives_ = new QComboBox(panel_);
    SetControlName(drives_, QStringLiteral("drvList"));
    directories_ = new QListWidget(panel_);
    SetControlName(directories_, QStringLiteral("dirList"));
    files_ = new QListWidget(panel_);
    SetControlName(files_, QStringLiteral("filList"));

    newName_ = new QLineEdit(this);
    SetControlName(newName_, QStringLiteral("txtNewFileName"));
    suffix_ = new QLabel(kTextSuffix, this);
    SetControlName(suffix_, QStringLiteral("Label3"));
    create_ = new QPushButton(kCreateCaption, this);
    SetControlName(create_, QStringLiteral("cmdCreate"));
    exit_ = MakeButton(kSelectionForm, QStringLiteral("cmdExit"), QStringLiteral("E&xit"), this);
    capture_ = MakeButton(kSelectionForm, QStringLiteral("cmdCapture"),
                          QStringLiteral("Capture from Board…"), panel_);
    // Hidden until offerCapture shows it.
    capture_->hide();
    runsSelected_ = MakeButton(kSelectionForm, QStringLiteral("cmdRunsSelected"),
                               QStringLiteral("Process Selected as &Runs"), panel_);
    runsFolder_ = MakeButton(kSelectionForm, QStringLiteral("cmdRunsFolder"),
                             QStringLiteral("Whole &Folder as Runs"), panel_);
    // The run buttons keep their place too when output mode hides them.
    for (QPushButton* inputOnly : {runsSelected_, runsFolder_}) {
        QSizePolicy policy = inputOnly->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        inputOnly->setSizePolicy(policy);
    }

    // The output-mode controls keep their place while hidden, so the window
    // looks the same in both modes.
    for (QWidget* outputOnly : {static_cast<QWidget*>(newName_), static_cast<QWidget*>(suffix_),
                                static_cast<QWidget*>(create_)}) {
        QSizePolicy policy = outputOnly->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        outputOnly->setSizePolicy(policy);
    }
}

void FileSelectionWindow::buildLayout() {
    directories_->setMinimumSize(200, 190);
    files_->setMinimumSize(200, 240);

    auto* panelLayout = new QGridLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(criteria_, 0, 0);
    panelLayout->addWidget(pattern_, 0, 1);
    panelLayout->addWidget(drives_, 1, 0);
    panelLayout->addWidget(directories_, 2, 0);
    // The file list spans rows 1 to 3 of the second column, beside the drive box, the folder list
    // and the button column.
    panelLayout->addWidget(files_, 1, 1, 3, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(runsSelected_);
    buttons->addWidget(runsFolder_);
    buttons->addWidget(capture_);
    panelLayout->addLayout(buttons, 3, 0);

    auto* createRow = new QHBoxLayout;
    createRow->addWidget(newName_, 1);
    createRow->addWidget(suffix_);
    createRow->addWidget(create_);
    createRow->addSpacing(24);
    createRow->addWidget(exit_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(prompt_, 0, Qt::AlignHCenter);
    layout->addWidget(panel_);
    layout->addLayout(createRow);
}

void FileSelectionWindow::applyLook() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, kForeground);
    setPalette(colours);
    setAutoFillBackground(true);

    QFont base = font();
    base.setStyleHint(QFont::SansSerif);
    base.setPointSizeF(8.25);
    base.setBold(true);
    setFont(base);
    QFont titleFont = base;
    titleFont.setPointSizeF(24);
    title_->setFont(titleFont);
    QFont promptFont = base;
    promptFont.setPointSizeF(18);
    prompt_->setFont(promptFont);

    QPalette exitColours = exit_->palette();
    exitColours.setColor(QPalette::Button, kExitBackground);
    exit_->setPalette(exitColours);
    exit_->setAutoFillBackground(true);
}

void FileSelectionWindow::connectControls() {
    // Each edit of the pattern filters the file list again at once.
    connect(pattern_, &QLineEdit::textChanged, this, &FileSelectionWindow::fillFileList);
    connect(drives_, &QComboBox::currentIndexChanged, this, &FileSelectionWindow::driveChosen);
    connect(directories_, &QListWidget::itemActivated, this,
            &FileSelectionWindow::directoryActivated);
    connect(files_, &QListWidget::itemClicked, this, &FileSelectionWindow::fileClicked);
    connect(files_, &QListWidget::itemSelectionChanged, this, &FileSelectionWindow::showRunChoices);
    connect(runsSelected_, &QPushButton::clicked, this, &FileSelectionWindow::chooseSelectedRuns);
    connect(runsFolder_, &QPushButton::clicked, this, &FileSelectionWindow::chooseFolderRuns);
    connect(create_, &QPushButton::clicked, this, &FileSelectionWindow::createNewFile);
    connect(exit_, &QPushButton::clicked, this, &FileSelectionWindow::exitClicked);
    connect(capture_, &QPushButton::clicked, this, &FileSelectionWindow::captureRequested);
    // Esc leaves an output chooser as closing it does; Enter in the name box creates.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Only an output chooser that is waiting is closed; Esc does nothing in input mode.
    connect(escape, &QShortcut::activated, this, [this] {
        if (modalLoop_ != nullptr)
            close();
    });
    // Made with no default button; each mode sets or clears the button that Enter presses.
    enterKey_ = new EnterPressesButton(this, nullptr);
    pattern_->installEventFilter(this);
    directories_->installEventFilter(this);
    files_->installEventFilter(this);
    // Mouse presses reach the list's viewport, not the list itself, so both are watched: the list
    // for keys and the viewport for clicks.
    files_->viewport()->installEventFilter(this);
}

// The state of a freshly loaded window: the texts of input mode and the
// starting folder.
void FileSelectionWindow::loadAfresh() {
    enterInputMode();
    pattern_->setText(kAllFiles);
    // If the start folder can no longer be read, the working directory is shown instead.
    if (!changeDirectory(startDirectory_))
        changeDirectory(QDir::currentPath());
}

void FileSelectionWindow::enterInputMode() {
    if (!isVisible())
        setWindowModality(Qt::NonModal);  // modal only while an output is chosen
    prompt_->setText(kInputPrompt);
    create_->setText(kCreateCaption);
    create_->hide();
    enterKey_->setDefaultButton(nullptr);
    newName_->clear();
    newName_->hide();
    suffix_->hide();
    // Capture comes back only if offerCapture asked for it.
    capture_->setVisible(captureOffered_);
    // Ctrl and Shift pick several logs to be processed as runs of one measurement.
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    runsSelected_->show();
    runsFolder_->show();
    // Refreshes the run buttons for the selection and list as they stand.
    showRunChoices();
}

void FileSelectionWindow::offerCapture(bool offered) {
    captureOffered_ = offered;
    // Its place stays when output mode hides it, so the window keeps one size.
    QSizePolicy policy = capture_->sizePolicy();
    // When capture is not offered its place is given up, so the window can shrink to the size
    // reset below.
    policy.setRetainSizeWhenHidden(offered);
    capture_->setSizePolicy(policy);
    // Kept hidden while an output is being chosen.
    capture_->setVisible(offered && modalLoop_ == nullptr);
    setFixedSize(sizeHint());
}

bool FileSelectionWindow::setDirectory(const QString& path) {
    if (!changeDirectory(path))
        return false;
    // loadAfresh returns to this folder, so closing the window later comes back here.
    startDirectory_ = directory_;
    return true;
}

FileSelectionWindow::ChooseResult FileSelectionWindow::ChooseOutputFile(
    const QString& prompt, const QString& createCaption, int leftTwips, OutputRefusal refusal) {
    // A second call while one is waiting returns Closed at once and changes nothing.
    if (modalLoop_ != nullptr)
        return ChooseResult::Closed;  // already waiting for a choice
    outputRefusal_ = std::move(refusal);
    enterOutputMode(prompt, createCaption);
    moveLeftEdgeTo(leftTwips);
    fillDrives();  // a volume may have been mounted since the last look
    showDriveOfDirectory();
    // The window is hidden first, so the modality set next takes effect when it is shown again.
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    modalLoop_ = &loop;
    // Closed is the result unless finishChoice sets another one before the loop ends.
    result_ = ChooseResult::Closed;
    // The window may be deleted while the loop runs; the destructor quits it. In that case no
    // member may be touched afterwards.
    QPointer<FileSelectionWindow> self(this);
    show();
    raise();
    activateWindow();
    // Ends through finishChoice, closeEvent, hideEvent or the destructor, each of which quits this
    // loop.
    loop.exec(QEventLoop::DialogExec);
    if (self.isNull())
        return ChooseResult::Closed;
    // With the loop pointer cleared, the controls act as in input mode again. The output-mode
    // texts stay until enterInputMode is called or the window is closed.
    modalLoop_ = nullptr;
    outputRefusal_ = nullptr;
    return result_;
}

void FileSelectionWindow::enterOutputMode(const QString& prompt, const QString& createCaption) {
    prompt_->setText(prompt);
    create_->setText(createCaption);
    create_->show();
    // Enter now presses Create, wherever the focus is.
    enterKey_->setDefaultButton(create_);
    newName_->clear();
    newName_->show();
    suffix_->show();
    capture_->hide();
    // A single selection, since one output file is chosen.
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    runsSelected_->hide();
    runsFolder_->hide();
}

void FileSelectionWindow::moveLeftEdgeTo(int leftTwips) {
    const QScreen* where = screen();
    if (where == nullptr)
        return;
    // The place asked for, as far as the whole window stays on the screen.
    const QRect area = where->availableGeometry();
    const QSize frame = frameGeometry().size();
    // The left edge is taken from the screen's own left; for example, 3000 twips puts it 200
    // pixels in.
    const int left =
        where->geometry().left() + qRound(static_cast<double>(leftTwips) / kTwipsPerPixel);
    // Each coordinate is clamped so that the whole frame stays on the available area. When the
    // frame is wider or taller than that area, std::max pins it to the top-left instead of passing
    // clamp a reversed range.
    move(std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
         std::clamp(y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
}

void FileSelectionWindow::fillDrives() {
    // Blocked so that clearing and refilling the box does not fire driveChosen and change folders.
    const QSignalBlocker quiet(drives_);
    drives_->clear();
    for (const QString& root : DriveRoots())
        drives_->addItem(QDir::toNativeSeparators(root), root);
}

// Shows another folder in the directory and file lists; false, with nothing
// changed, when it cannot be read.
bool FileSelectionWindow::changeDirectory(const QString& path) {
    const QDir dir(path);
    if (path.isEmpty() || !dir.exists() || !dir.isReadable())
        return false;
    // Kept as a clean absolute path, so comparisons with item paths in leaveDirectoryList hold.
    directory_ = QDir::cleanPath(dir.absolutePath());
    // Remembered as the last folder seen on its volume, so driveChosen can return to it.
    lastDirectoryOnDrive_.insert(DriveOf(directory_), directory_);
    fillDirectoryList();
    fillFileList();
    showDriveOfDirectory();
    return true;
}

void FileSelectionWindow::fillDirectoryList() {
    directories_->clear();
    const QStringList chain = DirectoryChain(directory_);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Indented two spaces per level, so the chain reads as a tree.
    auto addFolder = [this](const QString& path, int depth, const QIcon& icon) {
        auto* item = new QListWidgetItem(
            icon, QString(depth * 2, QLatin1Char(' ')) + FolderName(path), directories_);
        item->setData(kPathRole, path);
        return item;
    };
    for (int depth = 0; depth < chain.size(); ++depth)
        addFolder(chain[depth], depth, open);
    // The current folder, the last of the chain, is highlighted. Its subfolders are added below
    // it, one level deeper and with closed icons.
    directories_->setCurrentRow(directories_->count() - 1);
    const QDir dir(directory_);
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        addFolder(dir.filePath(name), chain.size(), closed);
}

void FileSelectionWindow::fillFileList() {
    files_->clear();
    const NamePatterns patterns(pattern_->text());
    const QStringList names =
        QDir(directory_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (patterns.matches(name))
            files_->addItem(name);
    }
    // Clearing the list drops any selection, so the run buttons are updated.
    showRunChoices();
}

void FileSelectionWindow::showDriveOfDirectory() {
    const QString drive = DriveOf(directory_);
    const QSignalBlocker quiet(drives_);
    int index = drives_->findData(drive);
    // A volume the box lacks, for example one mounted since fillDrives, is added so the box can
    // still show it.
    if (index < 0) {
        drives_->addItem(QDir::toNativeSeparators(drive), drive);
        index = drives_->count() - 1;
    }
    drives_->setCurrentIndex(index);
}

// A drive that cannot be read leaves the lists where they were and the drive
// list back on the drive they show.
void FileSelectionWindow::driveChosen(int index) {
    const QString root = drives_->itemData(index).toString();
    // Opens the folder last seen on that volume, or its root when none was seen yet. If that
    // folder is gone, the root is tried next.
    const QString last = lastDirectoryOnDrive_.value(root, root);
    if (changeDirectory(last) || changeDirectory(root))
        return;
    showDriveOfDirectory();
}

void FileSelectionWindow::directoryActivated(QListWidgetItem* item) {
    if (item != nullptr)
        changeDirectory(item->data(kPathRole).toString());
}

// Moving on from the directory list opens the folder that was only highlighted
// there; switching to another program is not moving on.
void FileSelectionWindow::leaveDirectoryList(Qt::FocusReason reason) {
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    const QListWidgetItem* item = directories_->currentItem();
    // Nothing is reloaded when the highlighted folder is the one already shown.
    if (item != nullptr && item->data(kPathRole).toString() != directory_)
        changeDirectory(item->data(kPathRole).toString());
}

void FileSelectionWindow::chooseFile(const QString& name) {
    // In output mode the path is checked against the refusal and replacing before it is taken. A
    // refused path leaves the chooser open.
    if (modalLoop_ != nullptr) {
        const QString path = pathInDirectory(name);
        if (!outputMayBe(path))
            return;
        selectedPath_ = path.toStdString();
        finishChoice(ChooseResult::Chosen);
        return;
    }
    // In input mode the path is stored before the signal, so handlers can read selectedPath().
    selectedPath_ = pathInDirectory(name).toStdString();
    hide();
    emit inputChosen();
}

// A click with Ctrl or Shift only adds to (or takes from) the logs picked as runs.
void FileSelectionWindow::fileClicked(QListWidgetItem* item) {
    // clickModifiers_ is set by eventFilter on the press and release that make this click. In
    // output mode the list takes single selections, so modifiers are ignored.
    if (modalLoop_ == nullptr && (clickModifiers_ & (Qt::ControlModifier | Qt::ShiftModifier)))
        return;
    chooseFile(item->text());
}

void FileSelectionWindow::showRunChoices() {
    // Running as runs needs at least two selected logs. A whole folder needs at least one file
    // listed under the current pattern.
    runsSelected_->setEnabled(files_->selectedItems().size() >= 2);
    runsFolder_->setEnabled(files_->count() > 0);
}

void FileSelectionWindow::chooseRuns(const QStringList& names) {
    // Ignored while an output is being chosen, and when nothing is given. Otherwise it replaces
    // the previous list.
    if (names.isEmpty() || modalLoop_ != nullptr)
        return;
    selectedRunPaths_.clear();
    for (const QString& name : names)
        selectedRunPaths_.push_back(pathInDirectory(name).toStdString());
    hide();
    emit runsChosen();
}

// In the order the list shows them, whatever the order they were picked in.
void FileSelectionWindow::chooseSelectedRuns() {
    QStringList names;
    for (int row = 0; row < files_->count(); ++row) {
        if (files_->item(row)->isSelected())
            names.append(files_->item(row)->text());
    }
    if (names.size() >= 2)
        chooseRuns(names);
}

void FileSelectionWindow::chooseFolderRuns() {
    QStringList names;
    // Only the files the pattern lets the list show, not every file in the folder.
    for (int row = 0; row < files_->count(); ++row)
        names.append(files_->item(row)->text());
    chooseRuns(names);
}

void FileSelectionWindow::createNewFile() {
    QString name = newName_->text();
    if (name.isEmpty())
        return;
    // The check is case-sensitive. For example, "log" becomes "log.txt", while "log.TXT" becomes
    // "log.TXT.txt".
    if (!name.endsWith(kTextSuffix, Qt::CaseSensitive)) {
        name += kTextSuffix;
        newName_->setText(name);
    }
    const QString path = pathInDirectory(name);
    if (!outputMayBe(path))
        return;
    selectedPath_ = path.toStdString();
    finishChoice(ChooseResult::Chosen);
}

// A file of the run is refused before anyone is asked about replacing it; an
// existing file is named with its size and date, so that nobody's work goes
// by a slip of the mouse.
bool FileSelectionWindow::outputMayBe(const QString& path) {
    // With no refusal function, no path is refused.
    const QString refused = outputRefusal_ ? outputRefusal_(path.toStdString()) : QString();
    if (!refused.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), refused);
        return false;
    }
    if (!QFileInfo::exists(path))
        return true;
    const QString question =
        QStringLiteral("%1 already exists. Replace it?").arg(ExistingFileText(path));
    // No is the default button, so pressing Enter does not replace the file.
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void FileSelectionWindow::exitClicked() {
    // In output mode Exit ends the wait with Exit; in input mode the owner is told instead.
    if (modalLoop_ != nullptr)
        finishChoice(ChooseResult::Exit);
    else
        emit exitRequested();
}

void FileSelectionWindow::finishChoice(ChooseResult result) {
    // Set before the loop quits, so ChooseOutputFile returns this value.
    result_ = result;
    if (modalLoop_ != nullptr)
        modalLoop_->quit();
    hide();
}

// The folder and the name joined by one separator, even at a root folder.
QString FileSelectionWindow::pathInDirectory(const QString& name) const {
    return QDir::toNativeSeparators(QDir(directory_).filePath(name));
}

// Closing through the frame makes no choice; the window comes back as if newly
// loaded the next time it is shown.
void FileSelectionWindow::closeEvent(QCloseEvent* event) {
    // Closing is always allowed. A waiting chooser reports Closed, and the window goes back to
    // input mode in its start folder.
    event->accept();
    result_ = ChooseResult::Closed;
    if (modalLoop_ != nullptr)
        modalLoop_->quit();
    loadAfresh();
}

// The lists are read again each time the window appears, so that they never offer
// a file deleted meanwhile nor hide one made since.
void FileSelectionWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // These lists are refilled from disk on every show.
    fillDirectoryList();
    fillFileList();
    // Ready for typing: the new file's name in an output chooser, the file list
    // otherwise.
    (modalLoop_ != nullptr ? static_cast<QWidget*>(newName_) : files_)
        ->setFocus(Qt::OtherFocusReason);
}

void FileSelectionWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Any hide, even one from outside, ends a waiting chooser with the result_ set so far, which
    // is Closed unless finishChoice set another.
    if (modalLoop_ != nullptr)
        modalLoop_->quit();
}

bool FileSelectionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pattern_ && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus, so the click does not undo it.
        QTimer::singleShot(0, pattern_, &QLineEdit::selectAll);
    } else if (watched == directories_ && event->type() == QEvent::FocusOut) {
        leaveDirectoryList(static_cast<QFocusEvent*>(event)->reason());
    } else if (watched == files_->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                                 event->type() == QEvent::MouseButtonRelease)) {
        // Taken on press and on release, so the itemClicked that follows the release sees the keys
        // held for this click.
        clickModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
    } else if (watched == files_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // In input mode, Enter with two or more logs selected takes them as runs. Otherwise it
        // takes the current item as one file, and the key is consumed either way.
        if (enter && modalLoop_ == nullptr && files_->selectedItems().size() >= 2) {
            chooseSelectedRuns();
            return true;
        }
        if (enter && files_->currentItem() != nullptr) {
            chooseFile(files_->currentItem()->text());
            return true;
        }
    }
    // All other events go on as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace velk
