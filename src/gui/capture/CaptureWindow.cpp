/*
 * Runs a serial capture from a board into a log file and shows it live. The constructor builds the
 * controls, then connects them, then sets their enabled state, and this order matters because the
 * connecting and enabling code uses every control built before it. Start checks the port, baud and
 * file name, then hands them to the CaptureSession. From then on the session's lines are buffered
 * and flushed to the terminal every 100 ms, its figures are redrawn each second, and its state
 * changes decide which controls are enabled. When a capture stops or fails, its log path is kept
 * so "Process this log" can send it on through processRequested. The port list is polled only
 * while the window is shown.
 */
#include "CaptureWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "LivePanel.h"
#include "RateChart.h"
#include "gui/common/Controls.h"
#include "gui/common/ToolTips.h"
#include "gui/common/WindowTools.h"

namespace velk {

namespace {

// Enough lines for a few screens of the board's replies; older ones are dropped.
constexpr int kTerminalLines = 500;
// Lines are buffered between flushes, so a burst of replies becomes one append to the terminal
// rather than one per line.
constexpr int kTerminalRefreshMs = 100;
constexpr int kFiguresRefreshMs = 1000;
// Often enough that a board plugged in shows up before the user looks again.
constexpr int kPortPollMs = 1500;
// The rate the baud box shows at first; any other whole number can be typed in.
constexpr qint32 kBoardBaud = 115200;
const QList<qint32> kBaudRates{9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// One button of the common commands: its control name, the text sent to the board, and its
// caption.
struct BoardCommand {
    const char* name;
    const char* command;
    const char* caption;
};

// buildCommands makes one button from each entry, in this order, and keeps the text to send in the
// button's "boardCommand" property.
constexpr BoardCommand kBoardCommands[] = {
    {"cmdV1", "V1", "V1 Settings"},     {"cmdDG", "DG", "DG GPS Status"},
    {"cmdST", "ST", "ST Status"},       {"cmdCE", "CE", "CE Counting On"},
    {"cmdCD", "CD", "CD Counting Off"},
};

// Equal only when both lists have the same length and the same names and descriptions in the same
// order; any other PortEntry fields are ignored.
bool SamePorts(const QList<PortEntry>& a, const QList<PortEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const PortEntry& x, const PortEntry& y) {
                          return x.name == y.name && x.description == y.description;
                      });
}

template <typename Widget>
Widget* Named(Widget* widget, const QString& name) {
    // Sets the control name, and sets a tooltip only when the capture form's table has one for
    // that name.
    SetControlName(widget, name);
    const QString tip = ToolTip(kCaptureForm, name);
    if (!tip.isEmpty())
        widget->setToolTip(tip);
    return widget;
}

QGroupBox* Group(const QString& title, const QString& name, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    SetControlName(group, name);
    return group;
}

}  // namespace

// Names to the minute in UTC, so two captures started in the same minute get the same name;
// startClicked then asks whether to append to the earlier file.
QString DefaultCaptureFileName(const QDateTime& when) {
    return QStringLiteral("run-%1.txt").arg(when.toUTC().toString(QStringLiteral("yyyyMMdd-HHmm")));
}

// Ports are listed by the system lister until setPortLister replaces it.
CaptureWindow::CaptureWindow(const QString& folder, QWidget* parent)
    : QWidget(parent), listPorts_(&ListSerialPorts) {
    setObjectName(QStringLiteral("Capture"));
    setWindowTitle(QStringLiteral("Capture"));
    // Closing this window does not count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildSetup());
    left->addWidget(buildTerminal(), 1);
    left->addWidget(buildCommands());
    auto* right = new QVBoxLayout;
    right->addWidget(buildLive());
    columns->addLayout(left, 5);
    columns->addLayout(right, 4);

    status_ = Named(new QLabel(this), QStringLiteral("lblStatus"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(status_);

    // Set before connectControls, so these texts are not taken for user edits.
    folderBox_->setText(QDir::toNativeSeparators(folder));
    nameBox_->setText(DefaultCaptureFileName(QDateTime::currentDateTimeUtc()));
    live_->clearFigures();
    connectControls();
    updateControls();
    // Fits a 1366x768 screen with a 40 px panel, the title bar included.
    resize(1200, 660);
}

CaptureWindow::~CaptureWindow() {
    // The session's last signals would reach controls already gone.
    session_.disconnect(this);
}

QWidget* CaptureWindow::buildSetup() {
    auto* group = Group(QStringLiteral("Board and log file"), QStringLiteral("grpSetup"), this);
    portBox_ = Named(new QComboBox(group), QStringLiteral("cboPort"));
    // Editable so that a port path the system does not list can be typed; NoInsert keeps typed
    // text out of the list, and refreshPorts keeps it shown through choosePort.
    portBox_->setEditable(true);
    portBox_->setInsertPolicy(QComboBox::NoInsert);
    portBox_->setMinimumContentsLength(16);
    portDescription_ = Named(new QLabel(group), QStringLiteral("lblPortDescription"));
    baudBox_ = Named(new QComboBox(group), QStringLiteral("cboBaud"));
    baudBox_->setEditable(true);
    baudBox_->setInsertPolicy(QComboBox::NoInsert);
    // The validator allows only 1 to 99,999,999 while typing; startClicked still rejects text that
    // does not convert.
    baudBox_->setValidator(new QIntValidator(1, 99'999'999, baudBox_));
    for (const qint32 rate : kBaudRates)
        baudBox_->addItem(QString::number(rate));
    baudBox_->setCurrentText(QString::number(kBoardBaud));
    folderBox_ = MakeInputBox(kCaptureForm, QStringLiteral("txtFolder"), {}, group);
    browse_ =
        MakeButton(kCaptureForm, QStringLiteral("cmdBrowse"), QStringLiteral("&Browse…"), group);
    nameBox_ = MakeInputBox(kCaptureForm, QStringLiteral("txtLogName"), {}, group);
    start_ = MakeButton(kCaptureForm, QStringLiteral("cmdStart"), QStringLiteral("&Start"), group);
    stop_ = MakeButton(kCaptureForm, QStringLiteral("cmdStop"), QStringLiteral("S&top"), group);

    auto* grid = new QGridLayout(group);
    const auto caption = [group](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, group);
        label->setBuddy(buddy);
        return label;
    };
    grid->addWidget(caption(QStringLiteral("&Port"), portBox_), 0, 0);
    grid->addWidget(portBox_, 0, 1);
    grid->addWidget(portDescription_, 0, 2, 1, 2);
    grid->addWidget(caption(QStringLiteral("B&aud"), baudBox_), 1, 0);
    grid->addWidget(baudBox_, 1, 1);
    grid->addWidget(caption(QStringLiteral("&Folder"), folderBox_), 2, 0);
    grid->addWidget(folderBox_, 2, 1, 1, 2);
    grid->addWidget(browse_, 2, 3);
    grid->addWidget(caption(QStringLiteral("F&ile"), nameBox_), 3, 0);
    grid->addWidget(nameBox_, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 1, 1, 3);
    grid->setColumnStretch(2, 1);
    return group;
}

QWidget* CaptureWindow::buildTerminal() {
    terminal_ = Named(new QPlainTextEdit(this), QStringLiteral("txtTerminal"));
    terminal_->setReadOnly(true);
    terminal_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past 500 lines, the terminal drops its oldest lines.
    terminal_->setMaximumBlockCount(kTerminalLines);
    terminal_->setFont(FixedPitchFont(9));
    terminal_->setMinimumHeight(180);
    return terminal_;
}

QWidget* CaptureWindow::buildCommands() {
    auto* group =
        Group(QStringLiteral("Commands to the board"), QStringLiteral("grpCommands"), this);
    commandBox_ = MakeInputBox(kCaptureForm, QStringLiteral("txtCommand"), {}, group);
    // The filter turns Up and Down in this box into steps through the command history.
    commandBox_->installEventFilter(this);
    send_ = MakeButton(kCaptureForm, QStringLiteral("cmdSend"), QStringLiteral("Se&nd"), group);
    auto* typed = new QHBoxLayout;
    typed->addWidget(commandBox_, 1);
    typed->addWidget(send_);
    auto* common = new QHBoxLayout;
    for (const BoardCommand& command : kBoardCommands) {
        auto* button = MakeButton(kCaptureForm, QString::fromLatin1(command.name),
                                  QString::fromLatin1(command.caption), group);
        button->setProperty("boardCommand", QString::fromLatin1(command.command));
        commandButtons_.append(button);
        common->addWidget(button);
    }
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(typed);
    layout->addLayout(common);
    return group;
}

QWidget* CaptureWindow::buildLive() {
    auto* group = Group(QStringLiteral("Live figures"), QStringLiteral("grpLive"), this);
    live_ = new LivePanel(group);
    chart_ = Named(new RateChart(group), QStringLiteral("chartRate"));
    chart_->setMinimumHeight(200);
    process_ = MakeButton(kCaptureForm, QStringLiteral("cmdProcess"),
                          QStringLiteral("&Process this log"), group);
    close_ = MakeButton(kCaptureForm, QStringLiteral("cmdClose"), QStringLiteral("&Close"), group);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(process_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(live_);
    layout->addWidget(chart_, 1);
    layout->addLayout(buttons);
    return group;
}

void CaptureWindow::connectControls() {
    connect(portBox_, &QComboBox::currentTextChanged, this, &CaptureWindow::showPortDescription);
    connect(browse_, &QPushButton::clicked, this, &CaptureWindow::browseFolder);
    // textEdited fires only on the user's own edits, so the default names set in code never set
    // this flag; once set, it stays set for the life of the window.
    connect(nameBox_, &QLineEdit::textEdited, this, [this] { nameEdited_ = true; });
    connect(start_, &QPushButton::clicked, this, &CaptureWindow::startClicked);
    connect(stop_, &QPushButton::clicked, this, &CaptureWindow::stopClicked);
    connect(commandBox_, &QLineEdit::returnPressed, this, &CaptureWindow::sendTyped);
    connect(send_, &QPushButton::clicked, this, &CaptureWindow::sendTyped);
    for (QPushButton* button : commandButtons_) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { sendCommand(button->property("boardCommand").toString()); });
    }
    // recordedLog_ is the path kept by captureEnded; updateControls enables this button only when
    // that file is non-empty.
    connect(process_, &QPushButton::clicked, this, [this] { emit processRequested(recordedLog_); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    connect(&session_, &CaptureSession::linesReceived, this, &CaptureWindow::queueLines);
    connect(&session_, &CaptureSession::statusMessage, this, &CaptureWindow::showStatus);
    // Both Stopped and Failed end a capture, so the timers stop and the log path is kept either
    // way.
    connect(&session_, &CaptureSession::stateChanged, this, [this](CaptureSession::State state) {
        updateControls();
        if (state == CaptureSession::State::Stopped || state == CaptureSession::State::Failed)
            captureEnded();
    });
    // After the session has finished reporting, not in the middle of it.
    connect(&session_, &CaptureSession::failed, this, &CaptureWindow::warn, Qt::QueuedConnection);

    connect(&portTimer_, &QTimer::timeout, this, &CaptureWindow::refreshPorts);
    connect(&terminalTimer_, &QTimer::timeout, this, &CaptureWindow::flushTerminal);
    connect(&figuresTimer_, &QTimer::timeout, this, &CaptureWindow::refreshFigures);
}

void CaptureWindow::setPortLister(PortLister lister) {
    listPorts_ = std::move(lister);
    refreshPorts();
}

void CaptureWindow::choosePort(const QString& name) {
    // An exact match selects that item; otherwise the name is shown as typed text that is not in
    // the list.
    const int index = portBox_->findText(name);
    if (index >= 0)
        portBox_->setCurrentIndex(index);
    else
        portBox_->setEditText(name);
}

// Rebuilds the list only when it changed, keeping what the box shows: the port
// chosen, or a path typed that the system does not list.
void CaptureWindow::refreshPorts() {
    const QList<PortEntry> ports = listPorts_();
    // The count check also catches a box whose items no longer match ports_, e.g. after it was
    // cleared, even when the lister returns the same ports.
    if (SamePorts(ports, ports_) && portBox_->count() == ports.size())
        return;
    ports_ = ports;
    const QString kept = portBox_->currentText().trimmed();
    {
        // Blocking stops the clear and re-fill from sending currentTextChanged for passing texts;
        // the description is set once afterwards.
        const QSignalBlocker quiet(portBox_);
        portBox_->clear();
        for (const PortEntry& port : ports_)
            portBox_->addItem(port.name);
        if (kept.isEmpty())
            portBox_->setCurrentIndex(ports_.isEmpty() ? -1 : 0);
        else
            choosePort(kept);
    }
    showPortDescription();
}

void CaptureWindow::showPortDescription() {
    const QString chosen = portBox_->currentText().trimmed();
    QString description;
    // With no match, e.g. for a typed path, the description is empty; if names repeat, the last
    // match wins.
    for (const PortEntry& port : ports_) {
        if (port.name == chosen)
            description = port.description;
    }
    portDescription_->setText(description);
}

void CaptureWindow::browseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Folder for the log"), folderBox_->text());
    if (!folder.isEmpty())
        folderBox_->setText(QDir::toNativeSeparators(folder));
}

void CaptureWindow::startClicked() {
    const QString port = portBox_->currentText().trimmed();
    if (port.isEmpty()) {
        warn(QStringLiteral("Choose the serial port the board is plugged into."));
        return;
    }
    bool baudOk = false;
    // toInt fails on empty or non-numeric text, and baudOk then stays false.
    const qint32 baud = baudBox_->currentText().toInt(&baudOk);
    if (!baudOk || baud <= 0) {
        warn(QStringLiteral("The baud rate must be a whole number above 0."));
        return;
    }
    const QString name = nameBox_->text().trimmed();
    if (name.isEmpty()) {
        warn(QStringLiteral("Type a name for the log file."));
        return;
    }
    // The name is resolved against the folder, so an absolute name is used as it is; an empty
    // folder resolves against the current directory.
    const QString path = QDir::cleanPath(
        QDir(QDir::fromNativeSeparators(folderBox_->text().trimmed())).absoluteFilePath(name));
    CaptureOptions options;
    options.serial.portName = port;
    options.serial.baudRate = baud;
    options.logPath = path;
    options.silenceWarning = silenceWarning_;
    // A capture that got nothing leaves no empty file to mistake for a log.
    options.removeEmptyLog = true;
    if (QFileInfo::exists(path)) {
        if (!confirmAppend(path))
            return;
        options.append = true;
    }
    // On a failed start nothing in the window changes except the warning.
    if (!session_.start(options)) {
        warn(session_.errorString());
        return;
    }
    captureStarted();
}

// An existing file is never replaced: the capture goes on at its end, or not at all.
bool CaptureWindow::confirmAppend(const QString& path) {
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("The file %1 already exists.\n\nAdd this capture to its end, "
                                   "or cancel and choose another name?")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("msgFileExists"));
    QPushButton* append = box.addButton(QStringLiteral("&Append"), QMessageBox::AcceptRole);
    append->setObjectName(QStringLiteral("cmdAppend"));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Cancel is the default, so pressing Enter never appends.
    box.setDefaultButton(cancel);
    box.exec();
    // Closing the box any way other than the Append button returns false.
    return box.clickedButton() == append;
}

void CaptureWindow::stopClicked() {
    session_.stop();
}

void CaptureWindow::captureStarted() {
    // Clearing recordedLog_ keeps "Process this log" disabled until this capture ends.
    recordedLog_.clear();
    pendingLines_.clear();
    terminal_->clear();
    chart_->clearRates();
    refreshFigures();
    terminalTimer_.start(kTerminalRefreshMs);
    figuresTimer_.start(kFiguresRefreshMs);
    updateControls();
}

void CaptureWindow::captureEnded() {
    terminalTimer_.stop();
    figuresTimer_.stop();
    // The last flush and refresh run after the timers stop, so the final lines and figures still
    // reach the window.
    flushTerminal();
    refreshFigures();
    recordedLog_ = session_.logPath();
    // The next capture gets a name of its own unless the user chose one.
    if (!nameEdited_)
        nameBox_->setText(DefaultCaptureFileName(QDateTime::currentDateTimeUtc()));
    updateControls();
}

void CaptureWindow::updateControls() {
    // Setup controls are locked for as long as the session is active; commands can be sent only
    // while it is Recording.
    const bool active = session_.isActive();
    const bool recording = session_.state() == CaptureSession::State::Recording;
    for (QWidget* setup :
         std::initializer_list<QWidget*>{portBox_, baudBox_, folderBox_, browse_, nameBox_, start_})
        setup->setEnabled(!active);
    stop_->setEnabled(active);
    commandBox_->setEnabled(recording);
    send_->setEnabled(recording);
    for (QPushButton* button : commandButtons_)
        button->setEnabled(recording);
    // QFileInfo gives size 0 for a missing file, so a log that was removed or never written leaves
    // Process disabled.
    process_->setEnabled(!active && !recordedLog_.isEmpty() && QFileInfo(recordedLog_).size() > 0);
}

void CaptureWindow::sendTyped() {
    const QString command = commandBox_->text().trimmed();
    if (command.isEmpty())
        return;
    sendCommand(command);
    // The box is cleared even when the send failed; the status line shows the command that was not
    // sent.
    commandBox_->clear();
}

void CaptureWindow::sendCommand(const QString& command) {
    if (!session_.sendCommand(command)) {
        showStatus(QStringLiteral("\"%1\" was not sent: the port is not open.").arg(command));
        return;
    }
    // Only commands that were sent go into the history.
    history_.add(command);
}

void CaptureWindow::queueLines(const QStringList& lines) {
    pendingLines_ += lines;
    // Lines the terminal would drop at once are not kept for it.
    if (pendingLines_.size() > kTerminalLines)
        pendingLines_.remove(0, pendingLines_.size() - kTerminalLines);
}

void CaptureWindow::flushTerminal() {
    if (pendingLines_.isEmpty())
        return;
    terminal_->appendPlainText(pendingLines_.join(QLatin1Char('\n')));
    pendingLines_.clear();
}

void CaptureWindow::refreshFigures() {
    const LiveFigures& figures = session_.figures();
    const LiveSnapshot snapshot = figures.snapshot();
    live_->showFigures(snapshot, figures.state(), session_.bytesRecorded());
    chart_->showRates(figures.eventsPerMinute(), snapshot.elapsedSeconds);
}

void CaptureWindow::showStatus(const QString& text) {
    status_->setText(text);
}

void CaptureWindow::warn(const QString& text) {
    showStatus(text);
    QMessageBox::warning(this, windowTitle(), text);
}

void CaptureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshPorts();
    // Polling runs only while the window is shown; hideEvent stops it.
    portTimer_.start(kPortPollMs);
}

void CaptureWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    portTimer_.stop();
}

void CaptureWindow::closeEvent(QCloseEvent* event) {
    // While a capture runs, closing needs a Yes; any other answer leaves the window open and the
    // capture running.
    if (session_.isActive()) {
        const auto answer = QMessageBox::question(
            this, windowTitle(),
            QStringLiteral("A capture is running. Stop it and close the window?"));
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        session_.stop();
    }
    event->accept();
    // closed is emitted only when the close goes ahead.
    emit closed();
}

bool CaptureWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == commandBox_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Up fetches an older entry and Down a newer one, each given the current text;
            // returning true keeps these keys from also reaching the line edit.
            commandBox_->setText(key == Qt::Key_Up ? history_.older(commandBox_->text())
                                                   : history_.newer(commandBox_->text()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velk
