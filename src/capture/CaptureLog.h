#pragma once

#include <QFile>
#include <QString>

namespace velk {

// The log file that a capture writes: every byte goes straight to the system as it
// is written (no buffer in the program), and sync() puts it on the disk. An
// existing file is never replaced: it is refused, or added to when asked.
class CaptureLog {
  public:
    enum class Failure { None, Exists, CannotOpen, CannotWrite };

    CaptureLog() = default;
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;
    ~CaptureLog() { close(); }

    // Creates the file; with `append`, an existing file is opened at its end.
    bool open(const QString& path, bool append);
    bool write(const char* data, qint64 size);
    bool sync();
    // Syncs and closes; false when the last sync failed.
    bool close();

    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }
    // Whether bytes were written since the last sync.
    bool dirty() const { return dirty_; }
    Failure failure() const { return failure_; }
    const QString& errorString() const { return error_; }

  private:
    bool fail(Failure failure, const QString& message);

    QFile file_;
    bool dirty_ = false;
    Failure failure_ = Failure::None;
    QString error_;
};

}  // namespace velk
