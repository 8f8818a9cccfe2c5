#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/RunPool.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velk {

// Each run's own output files, written on request once the runs are read: the
// events file RUN.events.txt and the lifetimes file RUN.lifetimes.txt of RUN.txt,
// beside each log or in a chosen folder, as velk-batch's --each-events,
// --each-lifetimes and --each-dir write them. The logs are read again on a pool
// of workers. Names that clash (an output that would be a log, or two runs' same
// output) are refused, and files that exist are replaced only when agreed.
//
// Controls: chkEachEvents, chkEachLifetimes, optEachBeside, optEachFolder,
// txtEachDir, cmdEachDir, cmdWriteEach and lblEachRun (what was written, or why not).
class RunFilesPanel : public QWidget {
    Q_OBJECT
  public:
    explicit RunFilesPanel(BatchOptions base, QWidget* parent = nullptr);
    ~RunFilesPanel() override;

    // The logs whose files are written; the panel takes requests once given some.
    void setLogs(std::vector<std::string> logs);
    // Checks the choices, asks before replacing files, then starts the writing.
    void write();
    bool writing() const { return pool_ != nullptr; }
    QString message() const;

  signals:
    // The files asked for are written, or the writing ended with the reason shown.
    void written();

  private:
    void buildControls();
    void buildLayout();
    void updateEnabled();
    void chooseFolder();
    // The pool's outputs for the choices made; empty with the reason shown.
    std::unique_ptr<RunPool> planned();
    bool replaceAgreed(const RunPoolOptions& options);
    void poll();
    void ended();
    void say(const QString& text);

    BatchOptions base_;
    std::vector<std::string> logs_;
    std::unique_ptr<RunPool> pool_;
    QTimer poll_;

    QCheckBox* events_ = nullptr;
    QCheckBox* lifetimes_ = nullptr;
    QRadioButton* beside_ = nullptr;
    QRadioButton* inFolder_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    QPushButton* write_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace velk
