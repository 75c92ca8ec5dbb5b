#include "platform/serial_ports.h"

#include <QByteArray>

QString SerialPortDevicePath(int port) {
    const QByteArray override = qgetenv("VEXA_COM" + QByteArray::number(port));
    if (!override.isEmpty()) return QString::fromLocal8Bit(override);
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}
