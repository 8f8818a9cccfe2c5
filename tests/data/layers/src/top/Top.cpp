/*
 * Builds a QString from the mid and low labels, giving "low midlow".
 */
#include <sys/types.h>
#include <QString>

#include "low/Low.h"
#include "mid/Mid.h"

QString Top() {
    return QString::fromStdString(Mid() + Low());
}
