#include <QString>
#include <sys/types.h>

#include "low/Low.h"
#include "mid/Mid.h"

QString Top() {
    return QString::fromStdString(Mid() + Low());
}
