/*
 * Maps link port numbers to serial device paths and lists the serial devices present. Ports up to
 * kNumberedSerialPorts are /dev/ttyS(n-1); higher numbers are given out by SerialPortOfDevice and
 * kept as COMn values under the VEXA_SERIAL settings key, which SerialPortDevicePath and
 * SerialDevices read back. Every device and sysfs path is resolved under a root that tests move
 * with SetSerialDeviceRoot. SerialOpenFailureText turns an errno from opening a device into a
 * Portuguese message.
 */
#include "platform/serial_ports.h"

#include "platform/settings_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The key that keeps the devices given numbers above the numbered ports: "COM21" = the device.
const QString kDeviceKey = QStringLiteral("VEXA_SERIAL");

// A function-local static, so the root is set before any first use; SetSerialDeviceRoot is the
// only writer.
QString& DeviceRoot() {
    static QString root = QStringLiteral("/");
    return root;
}

// Root /tmp/fake and dev/ttyS0 give /tmp/fake/dev/ttyS0; with root "/" the doubled slash is
// cleaned away.
QString UnderRoot(const QString& path) { return QDir::cleanPath(DeviceRoot() + QLatin1Char('/') + path); }

QString PortValueName(int port) { return QStringLiteral("COM%1").arg(port); }

SettingsKey KeptDevices() {
    SettingsKey key;
    // A key that cannot be read gives an empty key, so lookups simply find nothing.
    if (!CurrentSettingsStore().readKey(kDeviceKey, key)) return {};
    return key;
}

// A /dev/ttyS device with no UART behind it (the kernel makes a few whatever the machine has)
// reports type 0.
bool HasUart(const QString& name) {
    QFile type(UnderRoot(QStringLiteral("sys/class/tty/") + name + QStringLiteral("/type")));
    // A missing or unreadable type file counts as no UART.
    if (!type.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    const int value = QString::fromLatin1(type.readAll()).trimmed().toInt(&ok);
    return ok && value != 0;
}

} // namespace

QString SetSerialDeviceRoot(const QString& root) {
    QString previous = DeviceRoot();
    DeviceRoot() = root.isEmpty() ? QStringLiteral("/") : root;
    return previous;
}

QString SerialPortDevicePath(int port) {
    // The environment wins over everything: VEXA_COM3 set replaces /dev/ttyS2.
    const QByteArray override = qgetenv("VEXA_COM" + QByteArray::number(port));
    if (!override.isEmpty()) return QString::fromLocal8Bit(override);
    // An empty kept value falls back to the ttyS path, the same as a number never given out.
    if (port > kNumberedSerialPorts)
        if (const auto kept = KeptDevices().string(PortValueName(port)); kept && !kept->isEmpty()) return *kept;
    return UnderRoot(QStringLiteral("dev/ttyS%1").arg(port - 1));
}

std::vector<SerialDevice> SerialDevices() {
    // The stable names first, to label the devices they point at.
    std::vector<std::pair<QString, QString>> byId; // (device, by-id path)
    const QDir idDir(UnderRoot(QStringLiteral("dev/serial/by-id")));
    // A link whose target cannot be resolved has an empty canonical path and is skipped.
    for (const QFileInfo& link : idDir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty()) byId.emplace_back(target, link.absoluteFilePath());
    }
    const QDir dev(UnderRoot(QStringLiteral("dev")));
    static const QRegularExpression name(QStringLiteral("^tty(S|USB|ACM)(\\d+)$"));
    struct Found {
        int kind;
        int number;
        SerialDevice device;
    };
    std::vector<Found> found;
    const SettingsKey kept = KeptDevices();
    // System is needed because device nodes are not regular files.
    for (const QString& entry : dev.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const auto m = name.match(entry);
        if (!m.hasMatch()) continue;
        const QString kindName = m.captured(1);
        const int number = m.captured(2).toInt();
        if (kindName == QLatin1String("S") && !HasUart(entry)) continue;
        SerialDevice d;
        d.Path = dev.absoluteFilePath(entry);
        // Compared canonically, because a /dev entry may itself be a link to the node a by-id name
        // points at.
        const QString canonical = QFileInfo(d.Path).canonicalFilePath();
        for (const auto& [target, link] : byId)
            if (target == canonical) d.ById = link;
        // ttyS0 to ttyS19 take their own numbers 1 to 20; higher ttyS, every ttyUSB and every
        // ttyACM only get a number kept for their path or by-id name.
        if (kindName == QLatin1String("S") && number < kNumberedSerialPorts) {
            d.Port = number + 1;
        } else {
            // When several kept numbers match, the last one in the map's key order wins.
            for (auto it = kept.values().cbegin(); it != kept.values().cend(); ++it) {
                const QString value = it->toString();
                if (value != d.Path && (d.ById.isEmpty() || value != d.ById)) continue;
                bool ok = false;
                // Keys read "COMn": mid(3) drops the prefix, and a key that is not a number above
                // the numbered ports is ignored.
                const int port = it.key().mid(3).toInt(&ok);
                if (ok && it.key().startsWith(QLatin1String("COM")) && port > kNumberedSerialPorts) d.Port = port;
            }
        }
        d.Label = d.ById.isEmpty() ? d.Path : d.Path + QStringLiteral(" (") + QFileInfo(d.ById).fileName() + u')';
        // Kind 0 is ttyS, 1 ttyUSB, 2 ttyACM; sorting by the parsed number puts ttyUSB10 after
        // ttyUSB2.
        found.push_back({kindName == QLatin1String("S") ? 0 : kindName == QLatin1String("USB") ? 1 : 2, number, d});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::tie(a.kind, a.number) < std::tie(b.kind, b.number); });
    std::vector<SerialDevice> out;
    for (Found& f : found) out.push_back(std::move(f.device));
    return out;
}

int SerialPortOfDevice(const SerialDevice& device) {
    if (device.Port > 0) return device.Port;
    // The stable name when there is one: the adapter keeps its number on whatever ttyUSB it gets.
    const QString value = device.ById.isEmpty() ? device.Path : device.ById;
    SettingsKey kept = KeptDevices();
    // Scans COM21, COM22 and on, returning a number already held by this device; the first number
    // with no value stops the scan and becomes the new one.
    int port = kNumberedSerialPorts + 1;
    for (;; ++port) {
        const auto held = kept.string(PortValueName(port));
        if (!held) break;
        if (*held == value) return port;
    }
    SettingsKey add;
    add.setString(PortValueName(port), value);
    // Only the new value is written, since writeKey merges it into the existing key; past 0x7FFF
    // or when the write fails, 0 means no number.
    if (port > 0x7FFF || !CurrentSettingsStore().writeKey(kDeviceKey, add)) return 0;
    return port;
}

QString SerialOpenFailureText(const QString& device, int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return QStringLiteral("A porta %1 não existe neste computador.").arg(device);
    case EBUSY: return QStringLiteral("A porta %1 está em uso por outro programa.").arg(device);
    case EACCES:
    case EPERM: {
        // Names the group owning the device, falling back to dialout when it has none or is root.
        QString group = QFileInfo(device).group();
        if (group.isEmpty() || group == QLatin1String("root")) group = QStringLiteral("dialout");
        return QStringLiteral(
                   "Sem permissão para abrir a porta %1.\r\n"
                   "Inclua seu usuário no grupo \"%2\" (sudo usermod -a -G %2 $USER) e entre novamente "
                   "na sessão.")
            .arg(device, group);
    }
    // Any other error adds the system's own text for the errno.
    default:
        return QStringLiteral("Não foi possível abrir a porta %1 (%2).")
            .arg(device, QString::fromLocal8Bit(std::strerror(error)));
    }
}
