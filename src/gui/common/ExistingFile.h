#pragma once

#include <QString>

namespace velk {

// An existing file as a question about replacing it names it: its path, its size
// and when it was last changed, so that the user can tell whose file it is.
QString ExistingFileText(const QString& path);

}  // namespace velk
