/*
 * Computes the parts of a daily log split. NextUtcMidnight gives the moment of the next split,
 * DailyLogPath the dated name of the next file beside the current one, and NextLineBoundary the
 * point in a read where that file may begin without cutting a line in two.
 */
#include "DailySplit.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace velk {

QDateTime NextUtcMidnight(const QDateTime& utc) {
    return QDateTime(utc.toUTC().date().addDays(1), QTime(0, 0), QTimeZone::utc());
}

QString DailyLogPath(const QString& currentLog, QDate date, bool append) {
    const QDir folder = QFileInfo(currentLog).absoluteDir();
    const QString stem = QStringLiteral("run-") + date.toString(QStringLiteral("yyyyMMdd"));
    QString path = folder.filePath(stem + QStringLiteral(".txt"));
    // Without append, a taken name gets -2, then -3, until a free one is found; with append the
    // plain dated name is returned even when it exists.
    for (int n = 2; !append && QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral("-%1.txt").arg(n));
    return path;
}

std::size_t NextLineBoundary(std::string_view bytes, char previous) {
    if (previous == '\n')
        return 0;
    if (previous == '\r')
        return bytes.empty() ? std::string_view::npos : (bytes.front() == '\n' ? 1 : 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return i + 1;
        if (bytes[i] == '\r') {
            if (i + 1 == bytes.size())
                return std::string_view::npos;
            return bytes[i + 1] == '\n' ? i + 2 : i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace velk
