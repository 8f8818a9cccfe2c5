#pragma once

#include <QList>
#include <QString>

namespace velk {

struct PortEntry {
    QString name;         // what the user gives to open it: "ttyUSB0", "COM3"
    QString description;  // the device's own description and maker, or empty
};

// The serial ports the system knows now, by name. Asked again, it shows a device
// plugged in meanwhile.
QList<PortEntry> ListSerialPorts();

}  // namespace velk
