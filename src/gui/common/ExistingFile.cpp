/*
 * Builds the text that names an existing file: its quoted path, its size grouped by the system
 * locale, and its last change to the minute.
 */
#include "ExistingFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace velk {

QString ExistingFileText(const QString& path) {
    const QFileInfo file(path);
    return QStringLiteral("\"%1\" (%2 bytes, last changed %3)")
        .arg(path, QLocale::system().toString(file.size()),
             file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

}  // namespace velk
