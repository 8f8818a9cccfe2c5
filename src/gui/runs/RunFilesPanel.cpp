/*
 * Writes the events and lifetimes files of each finished run by reading its log again on a
 * RunPool. The user sets this up on a small form: two check boxes, a choice between beside each
 * log and a folder, and a Write button. write() asks planned() for a pool. planned() refuses a
 * folder that does not exist and any clash the pool reports, then asks before replacing existing
 * files. Only a started pool is kept in pool_. While pool_ is set, the controls are disabled and a
 * timer calls poll() to show progress. When the pool is done, ended() reports each run, drops the
 * pool and emits written(). Nothing is enabled until setLogs gives the panel some logs.
 */
#include "RunFilesPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "gui/common/Controls.h"
#include "gui/common/ToolTips.h"

namespace velk {

namespace {

// Interval of the progress timer in milliseconds; each tick asks the pool whether it is done.
constexpr int kPollMs = 100;
// The existing files a question names; more are counted.
constexpr int kNamedFiles = 5;

// Only the last path component, so the messages name files without their folders.
QString FileName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// The error_code overload turns a failed check into false instead of throwing, so a path that
// cannot be checked counts as missing and is left out of the replace question.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

// Predicts the paths the pool would write, using the pool's own path helpers, so replaceAgreed can
// look for them before anything runs; for example, three logs with both boxes checked give six
// paths, events then lifetimes for each log in turn.
std::vector<std::string> OutputsOf(const std::vector<std::string>& logs,
                                   const RunPoolOptions& options) {
    std::vector<std::string> outputs;
    for (const std::string& log : logs) {
        if (options.writeEvents)
            outputs.push_back(RunPool::EventsPathFor(log, options.outputDir));
        if (options.writeLifetimes)
            outputs.push_back(RunPool::LifetimesPathFor(log, options.outputDir));
    }
    return outputs;
}

}  // namespace

// The timer is only set up here; write() starts it after a pool has started. Because logs_ is
// still empty, updateEnabled leaves every control disabled.
RunFilesPanel::RunFilesPanel(BatchOptions base, QWidget* parent)
    : QWidget(parent), base_(std::move(base)) {
    buildControls();
    buildLayout();
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &RunFilesPanel::poll);
    updateEnabled();
}

// The pool's own end stops and waits for its workers; their files are marked
// incomplete.
RunFilesPanel::~RunFilesPanel() = default;

// Toggling a box or the folder choice recomputes what is enabled. The two radio buttons share a
// parent, so checking one unchecks the other, and the folder button's toggled signal covers both.
void RunFilesPanel::buildControls() {
    events_ = MakeCheckBox(kRunsForm, QStringLiteral("chkEachEvents"),
                           QStringLiteral("&Events file of each run (RUN.events.txt)"), this);
    lifetimes_ =
        MakeCheckBox(kRunsForm, QStringLiteral("chkEachLifetimes"),
                     QStringLiteral("L&ifetimes file of each run (RUN.lifetimes.txt)"), this);
    beside_ = new QRadioButton(QStringLiteral("&Beside each log"), this);
    beside_->setObjectName(QStringLiteral("optEachBeside"));
    beside_->setChecked(true);
    inFolder_ = new QRadioButton(QStringLiteral("In the &folder"), this);
    inFolder_->setObjectName(QStringLiteral("optEachFolder"));
    folder_ = MakeInputBox(kRunsForm, QStringLiteral("txtEachDir"), QString(), this);
    chooseFolder_ =
        MakeButton(kRunsForm, QStringLiteral("cmdEachDir"), QStringLiteral("C&hoose…"), this);
    write_ = MakeButton(kRunsForm, QStringLiteral("cmdWriteEach"),
                        QStringLiteral("&Write Each Run's Files"), this);
    status_ = MakeCaption(kRunsForm, QStringLiteral("lblEachRun"), QString(), this);
    status_->setWordWrap(true);
    for (QCheckBox* box : {events_, lifetimes_})
        connect(box, &QCheckBox::toggled, this, &RunFilesPanel::updateEnabled);
    connect(inFolder_, &QRadioButton::toggled, this, &RunFilesPanel::updateEnabled);
    // Typing a folder chooses it.
    connect(folder_, &QLineEdit::textEdited, this, [this] { inFolder_->setChecked(true); });
    connect(chooseFolder_, &QPushButton::clicked, this, &RunFilesPanel::chooseFolder);
    connect(write_, &QPushButton::clicked, this, &RunFilesPanel::write);
}

void RunFilesPanel::buildLayout() {
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(inFolder_);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(chooseFolder_);
    auto* writeRow = new QHBoxLayout;
    writeRow->addWidget(write_);
    writeRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(events_);
    layout->addWidget(lifetimes_);
    layout->addWidget(beside_);
    layout->addLayout(folderRow);
    layout->addLayout(writeRow);
    layout->addWidget(status_);
    layout->addStretch(1);
}

// A non-empty list enables the form while no pool is running; an empty list disables it again.
void RunFilesPanel::setLogs(std::vector<std::string> logs) {
    logs_ = std::move(logs);
    updateEnabled();
}

QString RunFilesPanel::message() const {
    return status_->text();
}

// Choices are enabled only while idle with logs; Write also needs at least one file kind, so with
// logs given and both boxes unchecked the choices are on and Write is off.
void RunFilesPanel::updateEnabled() {
    const bool idle = pool_ == nullptr;
    for (QWidget* choice : std::initializer_list<QWidget*>{events_, lifetimes_, beside_, inFolder_,
                                                           folder_, chooseFolder_})
        choice->setEnabled(idle && !logs_.empty());
    write_->setEnabled(idle && !logs_.empty() && (events_->isChecked() || lifetimes_->isChecked()));
}

void RunFilesPanel::chooseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Folder for Each Run's Files"), folder_->text());
    if (chosen.isEmpty())
        return;
    // Choosing a folder also selects the folder option, so the folder picked is the one planned()
    // uses.
    folder_->setText(QDir::toNativeSeparators(chosen));
    inFolder_->setChecked(true);
}

void RunFilesPanel::say(const QString& text) {
    status_->setText(text);
}

std::unique_ptr<RunPool> RunFilesPanel::planned() {
    RunPoolOptions options;
    options.writeEvents = events_->isChecked();
    options.writeLifetimes = lifetimes_->isChecked();
    options.base = base_;
    // With the beside option, outputDir keeps its default and the pool's path helpers place each
    // file next to its log.
    if (inFolder_->isChecked()) {
        const QString folder = folder_->text().trimmed();
        // The text is trimmed first; an empty box or a path that is not an existing directory
        // refuses the whole request before any pool work.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            say(QStringLiteral("The folder \"%1\" does not exist; choose an existing folder. "
                               "No file was written.")
                    .arg(folder));
            return nullptr;
        }
        options.outputDir = QDir::toNativeSeparators(folder).toStdString();
    }
    // The pool is built but not started; checkOutputs returns an empty string when no names clash.
    auto pool = std::make_unique<RunPool>(logs_, options);
    const std::string clash = pool->checkOutputs();
    if (!clash.empty()) {
        say(QString::fromStdString(clash) + QStringLiteral(" No file was written."));
        return nullptr;
    }
    // The question comes last, so the user is never asked about a plan that would be refused
    // anyway.
    if (!replaceAgreed(options)) {
        say(QStringLiteral("No file was written."));
        return nullptr;
    }
    return pool;
}

bool RunFilesPanel::replaceAgreed(const RunPoolOptions& options) {
    QStringList existing;
    for (const std::string& output : OutputsOf(logs_, options)) {
        if (Exists(output))
            existing.append(FileName(output));
    }
    if (existing.isEmpty())
        return true;
    // With eight existing files, the first five are named and " and 3 more" is added.
    QString names = existing.mid(0, kNamedFiles).join(QStringLiteral(", "));
    if (existing.size() > kNamedFiles)
        names += QStringLiteral(" and %1 more").arg(existing.size() - kNamedFiles);
    const QString question = QStringLiteral("%1 of these files exist already: %2. Replace them?")
                                 .arg(existing.size())
                                 .arg(names);
    // No is the default button, so pressing Enter declines and nothing is replaced.
    return QMessageBox::question(this, QStringLiteral("Replace Files"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void RunFilesPanel::write() {
    // Ignored while a pool runs or before any logs are given.
    if (pool_ || logs_.empty())
        return;
    std::unique_ptr<RunPool> pool = planned();
    if (!pool)
        return;
    // A pool that fails to start is dropped on return, so pool_ stays empty and the form stays
    // usable.
    if (!pool->start()) {
        say(QString::fromStdString(pool->message()) + QStringLiteral(" No file was written."));
        return;
    }
    // pool_ is set only once the pool has started; writing() and updateEnabled treat a non-null
    // pool_ as busy.
    pool_ = std::move(pool);
    say(QStringLiteral("Writing the files of %1 runs…").arg(logs_.size()));
    updateEnabled();
    poll_.start();
}

void RunFilesPanel::poll() {
    // pool_ is always set here, because the timer starts only after pool_ is assigned and stops
    // before ended() resets it.
    if (!pool_->done()) {
        const RunPoolProgress p = pool_->progress();
        say(QStringLiteral("Writing: %1 of %2 runs done…").arg(p.filesDone).arg(p.filesTotal));
        return;
    }
    // The timer is stopped before ended(), so no later tick finds pool_ already reset.
    poll_.stop();
    ended();
}

// Names the runs whose files are whole and those whose are not, with the reason.
void RunFilesPanel::ended() {
    // Waits for the workers before any state or result is read.
    pool_->wait();
    QStringList failed;
    std::size_t whole = 0;
    for (std::size_t run = 0; run < pool_->size(); ++run) {
        if (pool_->state(run) == RunState::Finished) {
            ++whole;
            continue;
        }
        // A run without a result is still listed, with an empty reason.
        const auto result = pool_->result(run);
        failed.append(FileName(pool_->input(run)) + QStringLiteral(": ") +
                      QString::fromStdString(result ? result->message : std::string()));
    }
    // For example: Wrote the files of 2 of 3 runs into "D:\out". Not complete: c.txt: the reason.
    QString text = QStringLiteral("Wrote the files of %1 of %2 runs").arg(whole).arg(pool_->size());
    text += inFolder_->isChecked() ? QStringLiteral(" into \"%1\".").arg(folder_->text().trimmed())
                                   : QStringLiteral(", each beside its log.");
    if (!failed.isEmpty())
        text += QStringLiteral(" Not complete: ") + failed.join(QStringLiteral("; "));
    // The pool is reset before updateEnabled, so the controls come back on for another request.
    pool_.reset();
    say(text);
    updateEnabled();
    emit written();
}

}  // namespace velk
