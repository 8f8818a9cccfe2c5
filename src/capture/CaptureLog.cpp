/*
 * Wraps a QFile as the capture log, opened unbuffered, that SyncToDisk puts on disk at each sync()
 * and at close. Each failure goes through fail(), which keeps a Failure kind and a message for the
 * caller, and open() clears both. dirty_ tells whether written bytes still await a sync.
 */
#include "CaptureLog.h"

#include <QFileInfo>

#include "FileSync.h"

namespace velk {

bool CaptureLog::fail(Failure failure, const QString& message) {
    failure_ = failure;
    error_ = message;
    return false;
}

// Any file still open is synced and closed first. A failed open without append on a path that
// exists is reported as Exists so the caller can suggest --append; every other cause is CannotOpen
// with Qt's reason.
bool CaptureLog::open(const QString& path, bool append) {
    close();
    failure_ = Failure::None;
    error_.clear();
    const QFileInfo info(path);
    if (info.isDir())
        return fail(Failure::CannotOpen,
                    QStringLiteral("\"%1\" is a folder; give a file name for the log.").arg(path));
    file_.setFileName(path);
    // NewOnly creates the file in the same system call that checks for it, so a
    // file that appears meanwhile is not replaced either.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (append ? QIODevice::Append : QIODevice::NewOnly);
    if (file_.open(mode))
        return true;
    if (!append && info.exists())
        return fail(Failure::Exists,
                    QStringLiteral("\"%1\" already exists and is never replaced.").arg(path));
    return fail(Failure::CannotOpen,
                QStringLiteral("Cannot open \"%1\": %2.").arg(path, file_.errorString()));
}

// Loops because QFile::write may take fewer bytes than asked. A return of 0 or -1 ends the loop
// with CannotWrite.
bool CaptureLog::write(const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = file_.write(data, size);
        if (written <= 0)
            return fail(
                Failure::CannotWrite,
                QStringLiteral("Cannot write to \"%1\": %2.").arg(path(), file_.errorString()));
        data += written;
        size -= written;
        dirty_ = true;
    }
    return true;
}

// A closed log counts as synced.
bool CaptureLog::sync() {
    if (!file_.isOpen())
        return true;
    std::string reason;
    if (!SyncToDisk(file_.handle(), reason))
        return fail(Failure::CannotWrite, QStringLiteral("Cannot save \"%1\" to disk: %2.")
                                              .arg(path(), QString::fromStdString(reason)));
    dirty_ = false;
    return true;
}

// The file is closed even when the sync fails.
bool CaptureLog::close() {
    if (!file_.isOpen())
        return true;
    const bool synced = sync();
    file_.close();
    return synced;
}

}  // namespace velk
