#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "CaptureLog.h"
#include "LineSplitter.h"
#include "batch/LiveFigures.h"

namespace velk {

// How the port is opened. The defaults are the board's: 115200 baud, 8N1, no flow
// control.
struct SerialSettings {
    QString portName;  // "ttyUSB0", "COM3" or a full path
    qint32 baudRate = 115200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};

struct CaptureOptions {
    SerialSettings serial;
    QString logPath;
    bool append = false;      // add to an existing log instead of refusing it
    bool splitDaily = false;  // a new file, run-YYYYMMDD.txt, at each UTC midnight
    QStringList commands;     // sent once the port is open, each ending with CR
    std::chrono::milliseconds syncInterval{1000};
    std::chrono::milliseconds reconnectInterval{250};  // how often a lost port is tried
    std::chrono::milliseconds commandGap{200};         // between two commands sent
    // How long the port may stay silent before the session says so; 0 never.
    std::chrono::milliseconds silenceWarning{0};
    // A log that this capture made and that received nothing is removed at the stop.
    bool removeEmptyLog = false;
};

// Records a board's serial output into a log file, byte for byte, and runs the
// engine on it as it comes. Every byte read is written to the file at once, as
// received; the file is synced to disk every syncInterval. When the port goes away
// the session says so, keeps the file and opens the port again when it comes
// back; nothing but the board's bytes ever goes into the file.
class CaptureSession : public QObject {
    Q_OBJECT

  public:
    enum class State { Idle, Recording, PortLost, Stopped, Failed };
    Q_ENUM(State)

    explicit CaptureSession(QObject* parent = nullptr);
    ~CaptureSession() override;

    // Opens the log and the port and starts recording; false, with errorString(),
    // when either cannot be opened (a log made by this call is then removed).
    bool start(const CaptureOptions& options);
    // Takes what the port still holds, ends the live pass, syncs and closes the file.
    void stop();
    // Queues a command for the board; it is sent with a CR after it. False when
    // the port is not open.
    bool sendCommand(const QString& command);

    State state() const { return state_; }
    bool isActive() const { return state_ == State::Recording || state_ == State::PortLost; }
    const QString& errorString() const { return error_; }
    // What went wrong with the log file when start() or the recording failed for it.
    CaptureLog::Failure logFailure() const { return log_.failure(); }
    QString portName() const { return options_.serial.portName; }
    // The file being written (it changes at a daily split).
    QString logPath() const { return logPath_; }
    qint64 bytesRecorded() const { return bytesRecorded_; }
    int portLosses() const { return portLosses_; }
    // The engine's figures over everything recorded; the window reads a snapshot
    // about once a second. start() begins new figures: take the reference again.
    const LiveFigures& figures() const { return *figures_; }

    // The UTC clock that decides the daily split; tests set their own.
    void setUtcClock(std::function<QDateTime()> clock) { utcClock_ = std::move(clock); }

  signals:
    void stateChanged(velk::CaptureSession::State state);
    // A sentence for the user about what just happened.
    void statusMessage(const QString& text);
    // The bytes of one read, exactly as received.
    void bytesReceived(const QByteArray& bytes);
    // The lines that a read completed, without their line ends (for a terminal view).
    void linesReceived(const QStringList& lines);
    void commandSent(const QString& command);
    void portLost(const QString& reason);
    void reconnected();
    void logFileChanged(const QString& path);
    void failed(const QString& error);

  private:
    bool openPort();
    void readPort();
    void record(const QByteArray& bytes);
    bool writeToLogs(std::string_view bytes);
    bool writeToLog(std::string_view bytes);
    bool openNextDailyLog();
    void emitLines(std::string_view bytes);
    void onPortError(QSerialPort::SerialPortError error);
    void portGone(const QString& reason);
    void tryReopen();
    void drainPort();
    void sendNextCommand();
    void syncLog();
    void syncWhenDue();
    void stopTimers();
    void reportSilence();
    void readSetupOfEarlierLog();
    void restartSilenceTimer();
    void removeEmptyLogMadeHere();
    void fail(const QString& message);
    void setState(State state);

    CaptureOptions options_;
    QSerialPort port_;
    CaptureLog log_;
    QString logPath_;
    std::unique_ptr<LiveFigures> figures_;
    LineSplitter lineSplitter_;
    State state_ = State::Idle;
    QString error_;
    qint64 bytesRecorded_ = 0;
    int portLosses_ = 0;
    bool lossQueued_ = false;
    char lastByteWritten_ = '\n';  // to the current file; '\n' while it is empty
    bool splitPending_ = false;
    QDateTime nextMidnight_;
    std::function<QDateTime()> utcClock_;
    QStringList commands_;
    QTimer syncTimer_;
    QTimer silenceTimer_;
    bool logExisted_ = false;  // before this capture opened it
    QTimer reconnectTimer_;
    QTimer commandTimer_;
    QElapsedTimer sinceSync_;
};

}  // namespace velk
