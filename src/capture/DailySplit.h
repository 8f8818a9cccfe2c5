#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <string_view>

namespace velk {

// The start of the UTC day after the one `utc` falls in.
QDateTime NextUtcMidnight(const QDateTime& utc);

// "run-YYYYMMDD.txt" in the folder of `currentLog`. When that file exists and
// `append` is not asked, "-2", "-3" … is added to the name, as an existing file
// is never replaced and the recording must go on.
QString DailyLogPath(const QString& currentLog, QDate date, bool append);

// Where the next file begins in `bytes` once the day has turned: at once when the
// file written so far ends with a line, else just after the line in hand ends, so
// that no line is cut in two. `previous` is the last byte written to the current
// file ('\n' when it is empty); after a CR, an LF that comes next still belongs to
// it. npos when `bytes` does not yet show the end of the line.
std::size_t NextLineBoundary(std::string_view bytes, char previous);

}  // namespace velk
