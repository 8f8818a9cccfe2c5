#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "CommandHistory.h"
#include "capture/CaptureSession.h"
#include "capture/PortList.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velk {

class LivePanel;
class RateChart;

// "run-" and the UTC date and time to the minute: run-20261213-0512.txt.
QString DefaultCaptureFileName(const QDateTime& when);

// The "Capture" window: records the board's serial output into a log file,
// shows what arrives and the run's figures as it goes, sends the user's commands
// to the board, and at the end hands the log to the processing window.
//
// Everything the board sends is taken at once by the capture session; the window
// only looks at it on timers (the terminal a few times a second, the figures once
// a second), so that it keeps up with the board at full speed.
class CaptureWindow : public QWidget {
    Q_OBJECT
  public:
    using PortLister = std::function<QList<PortEntry>()>;

    // `folder` is where the log goes unless the user chooses another.
    explicit CaptureWindow(const QString& folder, QWidget* parent = nullptr);
    ~CaptureWindow() override;

    // Where the port list comes from (the system's serial ports unless set);
    // the list is read again now.
    void setPortLister(PortLister lister);
    // How long a silent port is recorded before the window says so (10 s unless set).
    void setSilenceWarning(std::chrono::milliseconds after) { silenceWarning_ = after; }
    // Fills in the port box, as choosing or typing it does.
    void choosePort(const QString& name);

    const CaptureSession& session() const { return session_; }
    // The file of the last capture that ended; empty before.
    const QString& recordedLog() const { return recordedLog_; }

  signals:
    // "Process this log" was pressed.
    void processRequested(const QString& path);
    // The window was closed (any capture stopped).
    void closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Building the window.
    QWidget* buildSetup();
    QWidget* buildTerminal();
    QWidget* buildCommands();
    QWidget* buildLive();
    void connectControls();

    // The port list.
    void refreshPorts();
    void showPortDescription();

    // Recording.
    void browseFolder();
    void startClicked();
    bool confirmAppend(const QString& path);
    void stopClicked();
    void captureStarted();
    void captureEnded();
    void updateControls();

    // Commands.
    void sendTyped();
    void sendCommand(const QString& command);

    // Showing what arrives.
    void queueLines(const QStringList& lines);
    void flushTerminal();
    void refreshFigures();
    void showStatus(const QString& text);
    void warn(const QString& text);

    CaptureSession session_;
    CommandHistory history_;
    PortLister listPorts_;
    QList<PortEntry> ports_;
    QStringList pendingLines_;
    QString recordedLog_;
    bool nameEdited_ = false;
    std::chrono::milliseconds silenceWarning_{10000};

    QTimer portTimer_;
    QTimer terminalTimer_;
    QTimer figuresTimer_;

    QComboBox* portBox_ = nullptr;
    QLabel* portDescription_ = nullptr;
    QComboBox* baudBox_ = nullptr;
    QLineEdit* folderBox_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLineEdit* nameBox_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPlainTextEdit* terminal_ = nullptr;
    QLineEdit* commandBox_ = nullptr;
    QPushButton* send_ = nullptr;
    QList<QPushButton*> commandButtons_;
    LivePanel* live_ = nullptr;
    RateChart* chart_ = nullptr;
    QPushButton* process_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace velk
