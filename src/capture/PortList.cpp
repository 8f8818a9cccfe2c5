/*
 * Lists the serial ports the system reports, describing each by the device's description and maker
 * joined with a comma, or by an empty string when neither is known.
 */
#include "PortList.h"

#include <QSerialPortInfo>

namespace velk {

QList<PortEntry> ListSerialPorts() {
    QList<PortEntry> entries;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        QStringList parts;
        if (!port.description().isEmpty())
            parts += port.description();
        if (!port.manufacturer().isEmpty())
            parts += port.manufacturer();
        entries.append({port.portName(), parts.join(QStringLiteral(", "))});
    }
    return entries;
}

}  // namespace velk
