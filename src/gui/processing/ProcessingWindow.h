#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>

#include "batch/BatchSession.h"
#include "batch/OptionCheck.h"
#include "engine/AnalysisState.h"
#include "engine/RecordReader.h"

class QCheckBox;
class QLabel;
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
// program, runs the batch run over it a time slice at a time from the event loop
// (so the window stays responsive on a log of millions of lines), and leads to
// the review and statistics windows.
class ProcessingWindow : public QWidget {
    Q_OBJECT
  public:
    ProcessingWindow(AnalysisState& state, FileSelectionWindow& selectFile,
                     QWidget* parent = nullptr);
    ~ProcessingWindow() override;

    // The window's load: opens SelectedPath as the input file. False, with
    // loadError(), when the file cannot be read; the state is then unchanged.
    bool load();
    QString loadError() const { return loadError_; }

    // Starts a batch run whose output paths and limits are already chosen (Process
    // asks for them first). Refuses, with a message, an output that is the input
    // file or the other output, and an output that cannot be opened.
    bool startRun(const BatchOptions& options);
    bool isRunning() const;

    // How long the engine runs between two turns of the event loop.
    void setSliceTime(std::chrono::nanoseconds time) { sliceTime_ = time; }
    // The statistics window, while it is loaded.
    StatisticsWindow* statisticsWindow() const;

  signals:
    // The counters and the progress bar were refreshed in the middle of a run.
    void progressShown();
    // A run has ended; ok is false when it stopped on an error.
    void runFinished(bool ok);
    // Exit was pressed or the window was closed: every file is closed and the
    // program is to end.
    void exitRequested();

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
    QLayout* buildButtonRow();
    QLayout* buildCounterRows();
    QLayout* buildFooterRows();
    void hideRunControls();

    // Handlers.
    void lifetimeToggled(bool checked);
    void processClicked();
    void reviewClicked();
    void showAgain();
    void endProgram();

    // The batch run.
    bool readOptions(BatchOptions& options);
    void showOptionRefusal(const OptionRefusal& refusal);
    void showLimitControls(bool shown);
    Choice chooseOutputs(BatchOptions& options);
    Choice chooseOutput(const QString& prompt, const QString& createCaption, int leftTwips,
                        std::string& path);
    void showOutputControls(const BatchOptions& options);
    void runNextSlice();
    void finishRun(bool ok);
    void showCounters();
    void setRunControlsEnabled(bool enabled);
    void showStatistics();
    void closeFiles();
    void showProblem(const QString& text);

    AnalysisState& state_;
    FileSelectionWindow& selectFile_;
    RecordReader input_;
    BatchSession session_;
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
    QCheckBox* chkLifetime_ = nullptr;
    QLabel* lblLifetime1_ = nullptr;
    QLabel* lblLifetime2_ = nullptr;
    QLabel* lblLifetime3_ = nullptr;
    QLineEdit* txtMinimumLifetime_ = nullptr;
    QLineEdit* txtMaximumLifetime_ = nullptr;
    QLineEdit* txtDefaultGate_ = nullptr;
    QCheckBox* chkAcceptUnlockedGps_ = nullptr;
    QCheckBox* chkFixTime_ = nullptr;
    QPushButton* cmdProcess_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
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
