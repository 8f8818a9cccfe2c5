#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

namespace velk {

class ProcessingWindow;
class RunsWindow;
class FileSelectionWindow;

// The program's windows and the way between them: the selection window at
// start, the processing window once an input file is chosen, back to the
// selection window for another log, and the end of the program from Exit in
// either, or from closing the last window shown.
class WindowFlow : public QObject {
    Q_OBJECT
  public:
    explicit WindowFlow(QObject* parent = nullptr);
    ~WindowFlow() override;

    // Shows the selection window in input mode.
    void start();
    // Starts from the command line's argument: a folder is where the selection
    // starts; a file is selected too, as if it were clicked in that folder.
    // False, with a line on stderr, when the argument names nothing readable.
    bool start(const QString& argument);
    // Opens `path` in a new processing window, which takes the place of any
    // earlier one; on a file that cannot be read, says why and goes back to the
    // selection window.
    bool openInput(const std::string& path);
    // Shows the capture window in place of the selection window; the selection
    // window comes back when it is closed, the processing window opens on the log
    // from its "Process this log". Does nothing where the capture is not built.
    void openCapture();
    // Processes `paths` as runs of one measurement in a new Runs window, which takes
    // the place of any earlier one; the selection window comes back when it closes.
    void openRuns(const std::vector<std::string>& paths);

    // The capture window once opened; null before, and where it is not built.
    QWidget* capture() const { return capture_.get(); }

    FileSelectionWindow& selectFile() { return *selectFile_; }
    ProcessingWindow* processing() const { return processing_.get(); }
    // The Runs window once several logs were chosen; null before.
    RunsWindow* runs() const { return runs_.get(); }

  signals:
    // Every file is closed; the program is to end now.
    void programEnded();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void processCapturedLog(const QString& path);
    void backToSelection();
    void retireProcessing();
    void retireRuns();
    void endIfNoWindowShown();
    void endProgram();

    std::unique_ptr<FileSelectionWindow> selectFile_;
    std::unique_ptr<QWidget> capture_;
    // Declared after the selection window, which it uses to its end.
    std::unique_ptr<ProcessingWindow> processing_;
    std::unique_ptr<RunsWindow> runs_;
    bool ended_ = false;
};

}  // namespace velk
