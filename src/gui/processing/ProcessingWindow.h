#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "batch/BatchSession.h"
#include "batch/DataQuality.h"
#include "batch/OptionCheck.h"
#include "batch/RunResult.h"
#include "engine/RecordReader.h"

class QCheckBox;
class QLabel;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace velk {

class ReviewWindow;
class StatisticsWindow;
class FileSelectionWindow;

// The hub window. It holds the input file open from its load to the end of the
// program, runs a batch pass of its own over it for each Process, a time slice at a
// time from the event loop (so the window stays responsive on a log of millions of
// lines), and leads to the review and statistics windows.
class ProcessingWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ProcessingWindow(FileSelectionWindow& selectFile, QWidget* parent = nullptr);
    ~ProcessingWindow() override;

    // The window's load: opens `path` as the input file. False, with loadError(),
    // when the file cannot be read; the window is then unchanged.
    bool load(const std::string& path);
    QString loadError() const { return loadError_; }

    // Starts a batch run whose output paths and limits are already chosen (Process
    // asks for them first). Refuses, with a message, an output that is the input
    // file or the other output, and an output that cannot be opened.
    bool startRun(const BatchOptions& options);
    bool isRunning() const;
    // Ticks `correction` (for the gate, fills its box when empty) and runs the log
    // again into the last run's outputs, once the user agrees to replace them.
    // False when no run was made yet, the options are refused or the user declines.
    bool applyCorrectionAndProcessAgain(Remedy correction);

    // How long the engine runs between two turns of the event loop.
    void setSliceTime(std::chrono::nanoseconds time) { sliceTime_ = time; }
    // The statistics window, while it is loaded.
    StatisticsWindow* statisticsWindow() const;
    // What the last run gave, once it has ended; null before.
    std::shared_ptr<const RunResult> lastResult() const { return lastResult_; }
    // The pass of the run going on or last run; null before the first and once
    // the files are closed.
    const BatchSession* session() const { return session_.get(); }
    // Whether any file of the input is still held open.
    bool inputOpen() const;
    // The log this window was loaded with.
    const std::string& inputPath() const { return inputPath_; }
    // Where the corrections group is on the screen, for windows that point to it.
    QRect correctionsRect() const;

  signals:
    // The counters and the progress bar were refreshed in the middle of a run.
    void progressShown();
    // A run has ended; ok is false when it stopped on an error.
    void runFinished(bool ok);
    // Exit was pressed: every file is closed and the program is to end.
    void exitRequested();
    // "Open Another Log…" was pressed or the window was closed: every file is
    // closed and the user is to choose the next log.
    void anotherLogRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Choice { Chosen, Abandoned, Exit };

    // Building the window.
    QLayout* buildTitleRows();
    QLayout* buildReviewRow();
    QLayout* buildOptionRows();
    QLayout* buildLimitRow();
    QLayout* buildCorrectionRows();
    void addClockControls(QHBoxLayout* row);
    QLayout* buildButtonRow();
    QLayout* buildCounterRows();
    QLayout* buildFooterRows();
    void hideRunControls();

    // Handlers.
    void lifetimeToggled(bool checked);
    void processClicked();
    void hintWhenNothingTicked();
    void reviewClicked();
    void showAgain();
    void endProgram();
    void openAnotherLog();
    bool closeForGood();

    // The batch run.
    bool readOptions(BatchOptions& options);
    void showOptionRefusal(const OptionRefusal& refusal);
    void showLimitControls(bool shown);
    Choice chooseOutputs(BatchOptions& options);
    Choice chooseCsvOutput(BatchOptions& options);
    Choice chooseOutput(const QString& prompt, const QString& createCaption, int leftTwips,
                        const std::function<QString(const std::string&)>& refusal,
                        std::string& path);
    void showOutputControls(const BatchOptions& options);
    void runNextSlice();
    void finishRun(bool ok);
    void showCounters();
    void setRunControlsEnabled(bool enabled);
    void keepFocusOffExit();
    void showStatistics();
    void tickCorrection(Remedy correction);
    bool agreedToReplaceOutputs(const BatchOptions& options);
    void closeFiles();
    void showProblem(const QString& text);

    FileSelectionWindow& selectFile_;
    std::string inputPath_;
    // Held open from the load, so that a file that cannot be read is told at once.
    RecordReader input_;
    std::unique_ptr<BatchSession> session_;
    std::shared_ptr<const RunResult> lastResult_;
    // The "Statistical Analysis" choice of the run going on.
    bool showStatistics_ = false;
    QTimer* sliceTimer_ = nullptr;
    std::chrono::nanoseconds sliceTime_ = std::chrono::milliseconds(25);
    QPointer<StatisticsWindow> statistics_;
    QPointer<ReviewWindow> review_;
    QString loadError_;
    bool ended_ = false;

    QLineEdit* txtInputFile_ = nullptr;
    QPushButton* cmdReview_ = nullptr;
    QCheckBox* chkStatistics_ = nullptr;
    QCheckBox* chkEvent_ = nullptr;
    QCheckBox* chkEventsCsv_ = nullptr;
    QCheckBox* chkLifetime_ = nullptr;
    QLabel* lblLifetime1_ = nullptr;
    QLabel* lblLifetime2_ = nullptr;
    QLabel* lblLifetime3_ = nullptr;
    QLineEdit* txtMinimumLifetime_ = nullptr;
    QLineEdit* txtMaximumLifetime_ = nullptr;
    QLineEdit* txtDefaultGate_ = nullptr;
    QCheckBox* chkAcceptUnlockedGps_ = nullptr;
    QCheckBox* chkFixTime_ = nullptr;
    QLayout* correctionRows_ = nullptr;
    QLineEdit* txtClockHz_ = nullptr;
    QCheckBox* chkOldBoard_ = nullptr;
    QPushButton* cmdProcess_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
    QPushButton* cmdOpenAnother_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* lblRecordsRead_ = nullptr;
    QLineEdit* txtRecordsRead_ = nullptr;
    QLabel* lblEventsFile_ = nullptr;
    QLineEdit* txtEventsFile_ = nullptr;
    QLabel* lblEventsWritten_ = nullptr;
    QLineEdit* txtEventsWritten_ = nullptr;
    QLabel* lblLifetimesFile_ = nullptr;
    QLineEdit* txtLifetimesFile_ = nullptr;
    QLabel* lblLifetimesWritten_ = nullptr;
    QLineEdit* txtLifetimesWritten_ = nullptr;
    QLabel* lblMessage_ = nullptr;
};

}  // namespace velk
