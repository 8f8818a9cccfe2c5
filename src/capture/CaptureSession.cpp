#include "CaptureSession.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSignalBlocker>
#include <string>
#include <vector>

#include "DailySplit.h"

namespace velk {

namespace {

// How long stop() goes on taking bytes that are still arriving.
constexpr int kDrainMs = 500;
// How long stop() waits for a command still being sent.
constexpr int kSendWaitMs = 200;

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Why the port is taken for gone, or nothing when the error leaves it usable. The
// system's own text is not used: a hung-up device reads as an end of file, and the
// text then describes whatever failed before.
QString PortGoneReason(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::ResourceError:
            return CaptureSession::tr("the device was removed");
        case QSerialPort::ReadError:
            return CaptureSession::tr("it can no longer be read; unplugged?");
        case QSerialPort::WriteError:
            return CaptureSession::tr("it can no longer be written to; unplugged?");
        case QSerialPort::DeviceNotFoundError:
            return CaptureSession::tr("the device is not there");
        case QSerialPort::PermissionError:
            return CaptureSession::tr("access to it was refused");
        default:
            return {};
    }
}

}  // namespace

CaptureSession::CaptureSession(QObject* parent)
    : QObject(parent),
      figures_(std::make_unique<LiveFigures>()),
      utcClock_(&QDateTime::currentDateTimeUtc) {
    connect(&port_, &QSerialPort::readyRead, this, &CaptureSession::readPort);
    connect(&port_, &QSerialPort::errorOccurred, this, &CaptureSession::onPortError);
    connect(&syncTimer_, &QTimer::timeout, this, &CaptureSession::syncLog);
    silenceTimer_.setSingleShot(true);
    connect(&silenceTimer_, &QTimer::timeout, this, &CaptureSession::reportSilence);
    connect(&reconnectTimer_, &QTimer::timeout, this, &CaptureSession::tryReopen);
    commandTimer_.setSingleShot(true);
    connect(&commandTimer_, &QTimer::timeout, this, &CaptureSession::sendNextCommand);
}

CaptureSession::~CaptureSession() {
    // Receivers may be gone already; a session being destroyed tells nobody.
    const QSignalBlocker quiet(this);
    stop();
}

bool CaptureSession::start(const CaptureOptions& options) {
    if (isActive()) {
        error_ = tr("A capture is already running.");
        return false;
    }
    options_ = options;
    error_.clear();
    bytesRecorded_ = 0;
    portLosses_ = 0;
    lossQueued_ = false;
    lastByteWritten_ = '\n';
    splitPending_ = false;
    commands_.clear();
    figures_ = std::make_unique<LiveFigures>();
    lineSplitter_ = LineSplitter();

    // The file first: opening a port can reset a board, which is not done for a
    // capture that cannot be kept.
    const bool existed = QFileInfo::exists(options.logPath);
    logExisted_ = existed;
    if (!log_.open(options.logPath, options.append)) {
        error_ = log_.errorString();
        return false;
    }
    if (!openPort()) {
        error_ = tr("Cannot open the port \"%1\": %2.")
                     .arg(options.serial.portName, port_.errorString());
        log_.close();
        if (!existed)
            QFile::remove(options.logPath);
        return false;
    }
    logPath_ = log_.path();
    if (options.append && existed)
        readSetupOfEarlierLog();
    nextMidnight_ = NextUtcMidnight(utcClock_());
    sinceSync_.start();
    syncTimer_.start(options.syncInterval);
    restartSilenceTimer();
    setState(State::Recording);
    emit logFileChanged(logPath_);
    emit statusMessage(tr("Recording %1 into %2.").arg(options.serial.portName, logPath_));
    for (const QString& command : options.commands)
        sendCommand(command);
    return true;
}

bool CaptureSession::openPort() {
    const SerialSettings& s = options_.serial;
    port_.setPortName(s.portName);
    port_.setBaudRate(s.baudRate);
    port_.setDataBits(s.dataBits);
    port_.setParity(s.parity);
    port_.setStopBits(s.stopBits);
    port_.setFlowControl(s.flowControl);
    return port_.open(QIODevice::ReadWrite);
}

void CaptureSession::readPort() {
    if (state_ != State::Recording)
        return;
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty())
        record(bytes);
}

void CaptureSession::record(const QByteArray& bytes) {
    if (!writeToLogs(View(bytes))) {
        fail(log_.errorString());
        return;
    }
    bytesRecorded_ += bytes.size();
    restartSilenceTimer();
    syncWhenDue();
    if (state_ != State::Recording)
        return;
    figures_->feed(View(bytes));
    emit bytesReceived(bytes);
    if (isSignalConnected(QMetaMethod::fromSignal(&CaptureSession::linesReceived)))
        emitLines(View(bytes));
}

bool CaptureSession::writeToLogs(std::string_view bytes) {
    if (options_.splitDaily && !splitPending_ && utcClock_() >= nextMidnight_)
        splitPending_ = true;
    while (splitPending_) {
        const std::size_t boundary = NextLineBoundary(bytes, lastByteWritten_);
        if (boundary == std::string_view::npos)
            return writeToLog(bytes);
        if (!writeToLog(bytes.substr(0, boundary)))
            return false;
        bytes.remove_prefix(boundary);
        if (!openNextDailyLog())
            return false;
    }
    return writeToLog(bytes);
}

bool CaptureSession::writeToLog(std::string_view bytes) {
    if (bytes.empty())
        return true;
    lastByteWritten_ = bytes.back();
    return log_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool CaptureSession::openNextDailyLog() {
    const QDateTime now = utcClock_();
    const QString path = DailyLogPath(logPath_, now.date(), options_.append);
    if (!log_.close() || !log_.open(path, options_.append))
        return false;
    splitPending_ = false;
    lastByteWritten_ = '\n';
    nextMidnight_ = NextUtcMidnight(now);
    logPath_ = log_.path();
    emit logFileChanged(logPath_);
    emit statusMessage(tr("A new day: recording into %1.").arg(logPath_));
    return true;
}

void CaptureSession::emitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    lineSplitter_.take(bytes, lines);
    if (lines.empty())
        return;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        texts.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
    emit linesReceived(texts);
}

void CaptureSession::onPortError(QSerialPort::SerialPortError error) {
    const QString reason = PortGoneReason(error);
    if (state_ != State::Recording || reason.isEmpty() || lossQueued_)
        return;
    // The port is closed outside its own notification, once that has returned.
    lossQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this, reason] { portGone(reason); }, Qt::QueuedConnection);
}

void CaptureSession::portGone(const QString& reason) {
    lossQueued_ = false;
    if (state_ != State::Recording)
        return;
    readPort();
    if (state_ != State::Recording)
        return;
    port_.close();
    commands_.clear();
    commandTimer_.stop();
    ++portLosses_;
    syncLog();
    if (state_ != State::Recording)
        return;
    setState(State::PortLost);
    emit portLost(reason);
    emit statusMessage(tr("The port %1 is gone (%2); the log is kept and the port will be "
                          "opened again when it comes back.")
                           .arg(options_.serial.portName, reason));
    reconnectTimer_.start(options_.reconnectInterval);
}

void CaptureSession::tryReopen() {
    if (state_ != State::PortLost) {
        reconnectTimer_.stop();
        return;
    }
    if (!openPort())
        return;
    reconnectTimer_.stop();
    setState(State::Recording);
    emit reconnected();
    emit statusMessage(tr("The port %1 is back; recording goes on.").arg(options_.serial.portName));
}

bool CaptureSession::sendCommand(const QString& command) {
    if (state_ != State::Recording)
        return false;
    QString text = command;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    commands_.append(text);
    if (!commandTimer_.isActive())
        sendNextCommand();
    return true;
}

void CaptureSession::sendNextCommand() {
    if (commands_.isEmpty() || !port_.isOpen())
        return;
    const QString command = commands_.takeFirst();
    port_.write(command.toLatin1() + '\r');
    emit commandSent(command);
    // The board reads its commands a character at a time: the next waits a little.
    commandTimer_.start(options_.commandGap);
}

void CaptureSession::syncLog() {
    if (!log_.dirty())
        return;
    if (!log_.sync()) {
        fail(log_.errorString());
        return;
    }
    sinceSync_.restart();
}

void CaptureSession::syncWhenDue() {
    // The timer may wait behind a busy event loop; a steady stream syncs here.
    if (sinceSync_.elapsed() >= options_.syncInterval.count())
        syncLog();
}

void CaptureSession::drainPort() {
    readPort();
    if (port_.bytesToWrite() > 0)
        port_.waitForBytesWritten(kSendWaitMs);
    QElapsedTimer draining;
    draining.start();
    // Each wait that finds bytes hands them to readPort through readyRead.
    while (state_ == State::Recording && draining.elapsed() < kDrainMs &&
           port_.waitForReadyRead(0)) {
    }
}

void CaptureSession::stop() {
    if (!isActive())
        return;
    stopTimers();
    commands_.clear();
    if (port_.isOpen()) {
        drainPort();
        port_.close();
    }
    if (state_ == State::Failed)
        return;
    figures_->finish();
    if (!log_.close()) {
        fail(log_.errorString());
        return;
    }
    setState(State::Stopped);
    if (options_.removeEmptyLog && bytesRecorded_ == 0 && !logExisted_) {
        removeEmptyLogMadeHere();
        return;
    }
    emit statusMessage(tr("Stopped: %1 bytes in %2.").arg(bytesRecorded_).arg(logPath_));
}

// A capture that received nothing leaves no empty file of its own making behind;
// a file that was there before is never removed.
void CaptureSession::removeEmptyLogMadeHere() {
    if (QFileInfo(logPath_).size() == 0 && QFile::remove(logPath_)) {
        emit statusMessage(
            tr("Stopped: nothing was received, so the empty file %1 was removed.").arg(logPath_));
        return;
    }
    emit statusMessage(tr("Stopped: %1 bytes in %2.").arg(bytesRecorded_).arg(logPath_));
}

// The lines added to a log are read under the setup its earlier lines set (the
// gate above all), so that the live figures tell no fault that the log has not.
void CaptureSession::readSetupOfEarlierLog() {
    QFile earlier(logPath_);
    if (!earlier.open(QIODevice::ReadOnly))
        return;
    LiveFigures pass;
    constexpr qint64 kPiece = 1 << 20;
    while (!earlier.atEnd()) {
        const QByteArray piece = earlier.read(kPiece);
        if (piece.isEmpty())
            break;
        pass.feed(View(piece));
    }
    pass.finish();
    figures_->startWithSetup(pass.state().Setup);
}

void CaptureSession::restartSilenceTimer() {
    if (options_.silenceWarning.count() > 0)
        silenceTimer_.start(options_.silenceWarning);
}

// A port without a board looks just like a quiet board: after a while without a
// byte, the user is told what to check.
void CaptureSession::reportSilence() {
    if (state_ != State::Recording)
        return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(options_.silenceWarning).count();
    emit statusMessage(
        tr("No data from %1 for %2 s: is the board on this port, powered, and at %3 baud?")
            .arg(options_.serial.portName)
            .arg(seconds)
            .arg(options_.serial.baudRate));
}

void CaptureSession::stopTimers() {
    syncTimer_.stop();
    silenceTimer_.stop();
    reconnectTimer_.stop();
    commandTimer_.stop();
}

void CaptureSession::fail(const QString& message) {
    stopTimers();
    commands_.clear();
    if (port_.isOpen())
        port_.close();
    log_.close();
    figures_->finish();
    error_ = message;
    setState(State::Failed);
    emit failed(message);
    emit statusMessage(message);
}

void CaptureSession::setState(State state) {
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

}  // namespace velk
