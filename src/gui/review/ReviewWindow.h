#pragma once

#include <QWidget>
#include <chrono>
#include <memory>
#include <unordered_map>

#include "gui/common/WindowTools.h"
#include "review/ReviewSession.h"

class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace velk {

// Steps through the input by record, data line, event or header line. Making it
// is its load: it starts the session's pass, which writes no output, from the top
// of its input. A print never replaces the input nor the outputs of the last run
// (`runOutputs`, whose input is taken from the session).
class ReviewWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ReviewWindow(std::unique_ptr<ReviewSession> session, const RunFiles& runOutputs = {},
                          QWidget* parent = nullptr);

    // True while a stepping command is still working through the input.
    bool commandRunning() const { return session_->commands().running(); }
    // The review's own pass, flags and boxes.
    const ReviewSession& session() const { return *session_; }
    // How long a command works between two turns of the event loop.
    void setSliceBudget(std::chrono::nanoseconds budget) { sliceBudget_ = budget; }

  signals:
    // Close was pressed or the window was closed through its frame.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Building the window.
    QLayout* buildCommandRow();
    QLayout* buildSetupGroup();
    QLayout* buildLineGroup();
    QLayout* buildEventGroup();
    QLayout* buildChannelGroup();
    QPushButton* commandButton(const char* name, const char* caption);
    QLineEdit* valueBox(const QString& name, int widthChars, int index = -1);
    QLineEdit* fixedPitchBox(const char* name, int widthChars);
    QLabel* caption(const QString& text, QWidget* buddy = nullptr);
    QLabel* fixedPitchLabel(const char* text);
    QLabel* groupTitle(const char* text);
    void addLabelledBox(QGridLayout* grid, int row, int column, const QString& label,
                        QLineEdit* box, int columnSpan = 1);
    void buildHelpBox();

    // The commands.
    void startCommand(ReviewCommand command);
    void runNextSlice();
    void finishCommand();
    void setCommandsEnabled(bool enabled);
    void toggleHelp();
    void showBoxes();
    void showLineNumberProgress();
    void reportReadFailure();
    void showReadProblem(const QString& problem);
    int leftColumnWidth() const;
    void placeHelpBox();

    std::unique_ptr<ReviewSession> session_;
    RunFiles runFiles_;
    QTimer* sliceTimer_ = nullptr;
    // Short enough that a long command lets the window repaint and respond well
    // inside 100 ms.
    std::chrono::nanoseconds sliceBudget_ = std::chrono::milliseconds(20);
    bool closedSent_ = false;
    bool readFailureShown_ = false;
    int leftColumnWidth_ = 0;

    std::unordered_map<std::string, QLineEdit*> boxWidgets_;
    QPushButton* cmdNextRecord_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    QList<QPushButton*> commandButtons_;  // the ones that may not start inside a command
    QLineEdit* txtLineNumber_ = nullptr;
    QLabel* newEventCaption_ = nullptr;
    QPlainTextEdit* helpDisplay_ = nullptr;
};

}  // namespace velk
