#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace velk {

class EnterPressesButton;

// The startup window that chooses the input file, or several logs as runs of one
// measurement (cmdRunsSelected, cmdRunsFolder); shown modally again to choose or
// name each output file.
class FileSelectionWindow : public QWidget {
    Q_OBJECT
  public:
    enum class ChooseResult { Chosen, Closed, Exit };
    // Why a path may not be taken as the output being chosen; empty when it may.
    using OutputRefusal = std::function<QString(const std::string& path)>;

    explicit FileSelectionWindow(QWidget* parent = nullptr);
    ~FileSelectionWindow() override;

    // Output mode, modal: Chosen when a file was picked or created (its path is
    // selectedPath()), Closed when the window was closed through its frame,
    // Exit when the user pressed Exit (the program is to end). A path that
    // `refusal` refuses is told and not taken; an existing file is taken only once
    // the user agrees to replace it. Either way the chooser stays for another try.
    ChooseResult ChooseOutputFile(const QString& prompt, const QString& createCaption,
                                  int leftTwips, OutputRefusal refusal = {});

    // The folder the lists show now and after the window is loaded afresh (it
    // starts as the working directory). False, and nothing changes, when the
    // folder cannot be read.
    bool setDirectory(const QString& path);
    // The folder the lists show, with '/' separators.
    QString directory() const { return directory_; }
    // The prompt and controls of input mode, the folder and pattern kept; for the
    // next log once the outputs of the last were chosen here.
    void enterInputMode();
    // Shows "Capture from Board…" in input mode (only where the capture is built).
    void offerCapture(bool offered);
    // The path of the file last chosen or created; a choice that is abandoned
    // leaves it as it was.
    const std::string& selectedPath() const { return selectedPath_; }
    // The logs last chosen to be processed together as runs, in list order.
    const std::vector<std::string>& selectedRunPaths() const { return selectedRunPaths_; }

  signals:
    // Input mode: a file was clicked; selectedPath() holds its path.
    void inputChosen();
    // Input mode: several logs, or a whole folder, were chosen as runs of one
    // measurement; selectedRunPaths() holds their paths.
    void runsChosen();
    // Exit was pressed in input mode.
    void exitRequested();
    // "Capture from Board…" was pressed.
    void captureRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void buildLayout();
    void applyLook();
    void connectControls();
    void loadAfresh();
    void enterOutputMode(const QString& prompt, const QString& createCaption);
    void moveLeftEdgeTo(int leftTwips);

    void fillDrives();
    bool changeDirectory(const QString& path);
    void fillDirectoryList();
    void fillFileList();
    void showDriveOfDirectory();
    void driveChosen(int index);
    void directoryActivated(QListWidgetItem* item);
    void leaveDirectoryList(Qt::FocusReason reason);

    void chooseFile(const QString& name);
    void fileClicked(QListWidgetItem* item);
    void showRunChoices();
    void chooseRuns(const QStringList& names);
    void chooseSelectedRuns();
    void chooseFolderRuns();
    void createNewFile();
    bool outputMayBe(const QString& path);
    void exitClicked();
    void finishChoice(ChooseResult result);
    QString pathInDirectory(const QString& name) const;

    std::string selectedPath_;
    std::vector<std::string> selectedRunPaths_;
    QLabel* title_ = nullptr;
    QLabel* prompt_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* criteria_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QComboBox* drives_ = nullptr;
    QListWidget* directories_ = nullptr;
    QListWidget* files_ = nullptr;
    QLineEdit* newName_ = nullptr;
    QLabel* suffix_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* capture_ = nullptr;
    QPushButton* runsSelected_ = nullptr;
    QPushButton* runsFolder_ = nullptr;
    Qt::KeyboardModifiers clickModifiers_;
    EnterPressesButton* enterKey_ = nullptr;
    bool captureOffered_ = false;

    QString startDirectory_;
    QString directory_;
    QHash<QString, QString> lastDirectoryOnDrive_;
    QEventLoop* modalLoop_ = nullptr;
    OutputRefusal outputRefusal_;
    ChooseResult result_ = ChooseResult::Closed;
};

}  // namespace velk
