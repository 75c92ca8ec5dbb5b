/*
 * Lists the removable drives a user may format through the UDisks2 service over D-Bus, and
 * formats, checks, mounts and unmounts them. ListDrives asks the manager for every block device
 * and reads its Block, Filesystem, PartitionTable and Drive properties. It then drops any drive
 * that is not removable or that shares a disk with a system mount; those disk relations come from
 * sysfs, /dev and the mount table, read under the root given to the constructor. Each operation
 * first calls Offered, which lists the drives afresh and refuses an id not among them. Every D-Bus
 * request goes through Call, which keeps window messages flowing while it waits.
 */
#include "platform/udisks2_disk_service.h"

#include "platform/logging.h"
#include "platform/pump_wait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kPartitionTable = QStringLiteral("org.freedesktop.UDisks2.PartitionTable");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
// A full format writes zeros over the whole card first: minutes on a large card.
constexpr int kFormatTimeoutMs = 60 * 60 * 1000;

// A byte-string property ("ay", NUL-terminated) as text.
QString ByteString(const QVariant& v) {
    QByteArray bytes = v.toByteArray();
    // UDisks2 sends paths such as "/dev/sdb1" followed by a NUL. The NUL is chopped so that
    // comparisons and path building see plain text.
    if (bytes.endsWith('\0')) bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

// Each entry of a Filesystem's MountPoints property, which is an array of byte strings. The
// variant holds either a QDBusArgument still to be streamed or an already converted list; both
// give the same texts.
QStringList MountPoints(const QVariant& v) {
    QStringList out;
    if (v.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        QList<QByteArray> list;
        arg >> list;
        for (const QByteArray& b : list) out << ByteString(b);
    } else {
        for (const QByteArray& b : v.value<QList<QByteArray>>()) out << ByteString(b);
    }
    return out;
}

// Handles the same two variant shapes for an array of object paths, as GetBlockDevices answers.
QList<QDBusObjectPath> ObjectPaths(const QVariant& v) {
    if (v.canConvert<QDBusArgument>()) {
        QList<QDBusObjectPath> list;
        v.value<QDBusArgument>() >> list;
        return list;
    }
    return v.value<QList<QDBusObjectPath>>();
}

// A FAT volume's UUID is its serial, "ABCD-1234".
std::uint32_t SerialOf(const QString& uuid) {
    QString hex = uuid;
    hex.remove(QLatin1Char('-'));
    bool ok = false;
    const std::uint32_t serial = hex.toUInt(&ok, 16);
    // "ABCD-1234" becomes "ABCD1234" and reads as 0xABCD1234. Any other length, or text that is
    // not hex, gives 0; a 36-character ext4 UUID is one such case.
    return ok && hex.size() == 8 ? serial : 0;
}

std::int64_t FreeBytesAt(const QString& mountPoint) {
    struct statvfs s {};
    if (mountPoint.isEmpty() || ::statvfs(QFile::encodeName(mountPoint).constData(), &s) != 0) return 0;
    // Multiplies the blocks free to an unprivileged user by the fragment size. Gives 0 when there
    // is no mount point or statvfs fails.
    return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

// The desktop may ask the user to authorise the operation.
QVariantMap AuthOptions() { return {{QStringLiteral("auth.no_user_interaction"), false}}; }

} // namespace

// Registers the list types so that QDBusArgument can stream into them in MountPoints and
// ObjectPaths. The root is where sysfs, /dev and the mount table are read.
UDisks2DiskService::UDisks2DiskService(QDBusConnection bus, int timeoutMs, QString systemRoot)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs), m_root(std::move(systemRoot)) {
    qDBusRegisterMetaType<QList<QByteArray>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

bool IsSystemMountPoint(const QString& path) {
    // /efi and /boot/efi: the EFI system partition, FAT like a card.
    static const char* const kSystem[] = {"/", "/boot", "/efi", "/usr", "/var", "/home", "/etc", "/opt", "/srv", "/root"};
    for (const char* s : kSystem) {
        const QString system = QString::fromLatin1(s);
        // "/" is left out of the prefix test, or every path would match. "/home/user" matches
        // "/home", but "/homework" does not.
        if (path == system || (system != QStringLiteral("/") && path.startsWith(system + QLatin1Char('/')))) return true;
    }
    // A swap area shows "[SWAP]" where a mount point would be.
    return path == QStringLiteral("[SWAP]");
}

QString WholeDiskOf(const QString& device) {
    QString name = device.section(u'/', -1);
    // mmcblk0p1, nvme0n1p2, loop0p1: the disk's name ends in a digit, the partition adds "p" + n.
    static const QRegularExpression numbered(QStringLiteral("^(.*\\d)p\\d+$"));
    // sdb1, vda2, hdc3, xvda1: the disk's letters, then the partition number.
    static const QRegularExpression lettered(QStringLiteral("^((?:sd|vd|hd|xvd)[a-z]+)\\d+$"));
    // The numbered pattern is tried first: "mmcblk0p1" gives "mmcblk0" and "loop0p1" gives
    // "loop0". The lettered one then turns "sdb1" into "sdb". A name matching neither, such as
    // "nvme0n1" or "dm-0", comes back unchanged.
    if (const auto m = numbered.match(name); m.hasMatch()) return m.captured(1);
    if (const auto m = lettered.match(name); m.hasMatch()) return m.captured(1);
    return name;
}

namespace {

// `path` (absolute, as on this machine) under `root`.
QString InTree(const QString& root, const QString& path) {
    // With root "/" the path is returned as given. With root "/tmp/t", "/dev/sdb1" becomes
    // "/tmp/t/dev/sdb1".
    return root == QStringLiteral("/") ? path : QDir::cleanPath(root + QLatin1Char('/') + path);
}

// A device path with its links followed inside `root` (/dev/mapper/x -> /dev/dm-0,
// /dev/disk/by-uuid/... -> /dev/sdb1); a device-mapper name without a link is looked up by the
// names the kernel gives its volumes.
QString ResolvedDevice(const QString& device, const QString& root) {
    if (!device.startsWith(QStringLiteral("/dev/"))) return device;
    const QString base = QFileInfo(root).canonicalFilePath();
    const QString real = QFileInfo(InTree(root, device)).canonicalFilePath();
    QString resolved = device;
    // Links are followed inside the tree and the root's prefix is cut off again, so
    // "/tmp/t/dev/sdb1" goes back to "/dev/sdb1". A target outside the root, or a path that does
    // not resolve, leaves the device as given.
    if (!real.isEmpty() && !base.isEmpty()) {
        if (base == QStringLiteral("/"))
            resolved = real;
        else if (real.startsWith(base + QLatin1Char('/')))
            resolved = real.mid(base.size());
    }
    // Each dm-N entry under the tree's /sys/block names its volume in dm/name, and the matching
    // entry gives /dev/dm-N. Without a match the mapper path is returned.
    if (resolved.startsWith(QStringLiteral("/dev/mapper/"))) {
        const QString name = resolved.section(u'/', -1);
        const QDir block(InTree(root, QStringLiteral("/sys/block")));
        for (const QString& dm : block.entryList({QStringLiteral("dm-*")}, QDir::AllEntries | QDir::NoDotAndDotDot)) {
            QFile file(block.filePath(dm + QStringLiteral("/dm/name")));
            if (file.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(file.readAll()).trimmed() == name)
                return QStringLiteral("/dev/") + dm;
        }
    }
    return resolved;
}

// The disks under the block device `name`, added to `disks`.
void AddDisksUnder(const QString& name, const QString& root, int depth, QStringList& disks) {
    const QString node = InTree(root, QStringLiteral("/sys/class/block/") + name);
    // Volumes nest a few levels deep at most (LVM on LUKS on RAID); a loop in the tree ends here.
    if (depth > 16 || name.isEmpty()) return;
    // With no sysfs node, the name alone decides the disk, through WholeDiskOf.
    if (!QFileInfo::exists(node)) {
        const QString disk = WholeDiskOf(name);
        if (!disks.contains(disk)) disks << disk;
        return;
    }
    // A device-mapper or RAID volume: the devices it is made of.
    const QStringList slaves = QDir(node + QStringLiteral("/slaves"))
                                   .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!slaves.isEmpty()) {
        // Recursion walks through each member, so LVM on LUKS on sdb2 ends at sdb.
        for (const QString& slave : slaves) AddDisksUnder(slave, root, depth + 1, disks);
        return;
    }
    // A partition sits in its disk's folder.
    if (QFileInfo::exists(node + QStringLiteral("/partition"))) {
        // The canonical node of sdb1 lies inside its disk's folder, .../block/sdb/sdb1, so the
        // folder's name gives sdb. The inequality keeps a node from recursing into itself.
        const QString disk = QFileInfo(QFileInfo(node).canonicalFilePath()).dir().dirName();
        if (!disk.isEmpty() && disk != name) {
            AddDisksUnder(disk, root, depth + 1, disks);
            return;
        }
    }
    // A whole disk, or a node of any other kind, counts as a disk itself. Every addition skips
    // names already present.
    if (!disks.contains(name)) disks << name;
}

// Undoes the mount table's escapes of blanks and backslashes ("\040").
QString Unescaped(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits, such as "\040", becomes that one byte, here
        // a blank; any other backslash is kept. Decoding works on bytes, before the local 8-bit
        // conversion.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromLocal8Bit(out);
}

} // namespace

QStringList DisksOf(const QString& device, const QString& root) {
    QStringList disks;
    // Sources that are not under /dev, such as tmpfs or a network share, have no disks and give an
    // empty list.
    if (!device.startsWith(QStringLiteral("/dev/"))) return disks;
    AddDisksUnder(ResolvedDevice(device, root).section(u'/', -1), root, 0, disks);
    return disks;
}

bool IsOnSystemDisk(const QString& device, const QString& mountPoint, const std::vector<MountedVolume>& mounts,
                    const QString& root) {
    if (IsSystemMountPoint(mountPoint)) return true;
    // A device counts as system when any of its disks also holds a system mount. For example,
    // /dev/sdb2 counts as system when /home is on /dev/sdb1, because both lead to sdb.
    const QStringList disks = DisksOf(device, root);
    if (disks.isEmpty()) return false;
    for (const MountedVolume& m : mounts) {
        if (!IsSystemMountPoint(m.MountPoint)) continue;
        for (const QString& disk : DisksOf(m.Device, root))
            if (disks.contains(disk)) return true;
    }
    return false;
}

std::vector<MountedVolume> MountedVolumes(const QString& root) {
    std::vector<MountedVolume> out;
    QFile table(InTree(root, QStringLiteral("/proc/self/mountinfo")));
    if (!table.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "cannot read the mount table" << table.fileName() << table.errorString();
        return out;
    }
    // "36 35 8:2 / /home rw,relatime shared:1 - ext4 /dev/sda2 rw": the device's numbers, the
    // mount point, then after "-" the type and the source.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype dash = fields.indexOf("-");
        // In the example line, field 2 is "8:2", field 4 is "/home", field 7 is "-" and field 9 is
        // "/dev/sda2". The dash must follow at least six fields and have a type and a source after
        // it, so blank and short lines are skipped.
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size()) continue;
        QString device = ResolvedDevice(Unescaped(fields[dash + 2]), root);
        // The numbers name the block device even where the source does not (/dev/root).
        const QString numbered = InTree(root, QStringLiteral("/sys/dev/block/") + QString::fromLatin1(fields[2]));
        // The tree's /sys/dev/block/8:2 links to the device's node, and that node's name, here
        // sda2, replaces the source.
        if (const QString real = QFileInfo(numbered).canonicalFilePath(); QFileInfo::exists(numbered) && !real.isEmpty())
            device = QStringLiteral("/dev/") + QFileInfo(real).fileName();
        // The mount point is unescaped as well, so "/media/my\040card" reads "/media/my card".
        out.push_back({device, Unescaped(fields[4])});
    }
    return out;
}

// Sends one method call to the service and waits for the answer. On success the reply's arguments
// replace out; on failure out is left untouched, and error, when given, receives a short reason or
// the service's message.
bool UDisks2DiskService::Call(const QString& path, const QString& interface, const QString& method, const QVariantList& args,
                              QList<QVariant>& out, int timeoutMs, QString* error) {
    if (!m_bus.isConnected()) {
        if (error) *error = QStringLiteral("no bus");
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    QDBusPendingCall pending = m_bus.asyncCall(message, timeoutMs);
    // Window messages run meanwhile, so the dialog's cancel and repaint keep working.
    PumpUntil([&pending] { return pending.isFinished(); }, timeoutMs + 1000);
    if (!pending.isFinished()) {
        qCWarning(lcPlatform) << "UDisks2" << method << "did not answer";
        if (error) *error = QStringLiteral("time-out");
        return false;
    }
    const QDBusMessage reply = pending.reply();
    // Error replies fail here with the service's message, the bus's own time-out included.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform) << "UDisks2" << method << "failed:" << reply.errorMessage();
        if (error) *error = reply.errorMessage();
        return false;
    }
    out = reply.arguments();
    return true;
}

// Reads every property of one interface with Properties.GetAll. The a{sv} answer arrives either as
// a QDBusArgument or as a map already converted.
bool UDisks2DiskService::Properties(const QString& path, const QString& interface, QVariantMap& out) {
    QList<QVariant> reply;
    if (!Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {interface}, reply,
              m_timeoutMs) ||
        reply.isEmpty())
        return false;
    const QVariant v = reply.first();
    if (v.canConvert<QDBusArgument>()) {
        v.value<QDBusArgument>() >> out;
    } else {
        out = v.toMap();
    }
    // A missing interface answers no properties.
    return !out.isEmpty();
}

// Works in two passes. The first gathers each block's data together with the disks under every
// system mount; the second filters the candidates, so a system mount met after a card's block
// still excludes that card.
bool UDisks2DiskService::ListDrives(std::vector<RemovableDrive>& drives) {
    drives.clear();
    QList<QVariant> reply;
    if (!Call(kManagerPath, kManager, QStringLiteral("GetBlockDevices"), {QVariantMap()}, reply, m_timeoutMs) ||
        reply.isEmpty())
        return false;
    struct Candidate {
        RemovableDrive drive;
        QString drivePath;
        QString device; // the kernel's device node
    };
    // The disks under a system mount, through the volumes built on them: a root on LUKS or LVM
    // is a block of no drive, whose disk is found only this way.
    QStringList systemDisks;
    std::vector<Candidate> candidates;
    std::map<QString, bool> driveOk; // drive object -> removable and holding no system path
    std::map<QString, QString> driveModel;
    for (const QDBusObjectPath& object : ObjectPaths(reply.first())) {
        const QString path = object.path();
        QVariantMap block;
        if (!Properties(path, kBlock, block)) continue;
        const QString drivePath = block.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
        QVariantMap fs;
        const bool hasFs = Properties(path, kFilesystem, fs);
        const QStringList mounts = hasFs ? MountPoints(fs.value(QStringLiteral("MountPoints"))) : QStringList();
        const QString device = ByteString(block.value(QStringLiteral("Device")));
        // Disks under system mounts are collected before the drive checks, whichever drive the
        // block belongs to.
        for (const QString& m : mounts)
            if (IsSystemMountPoint(m)) systemDisks << DisksOf(device, m_root);
        if (drivePath.isEmpty() || drivePath == QStringLiteral("/")) continue; // loop and virtual devices
        // Each drive object is read only once, and all its blocks share the verdict.
        if (!driveOk.count(drivePath)) {
            QVariantMap drive;
            const bool known = Properties(drivePath, kDrive, drive);
            // A USB hard disk counts as removable too: the format question names its model and size.
            driveOk[drivePath] = known && (drive.value(QStringLiteral("Removable")).toBool() ||
                                           drive.value(QStringLiteral("MediaRemovable")).toBool());
            // The vendor and model are joined; when one of them is empty, the outer trim drops the
            // leftover blank.
            driveModel[drivePath] = (drive.value(QStringLiteral("Vendor")).toString().trimmed() + QLatin1Char(' ') +
                                     drive.value(QStringLiteral("Model")).toString().trimmed())
                                        .trimmed();
        }
        bool system =
            block.value(QStringLiteral("HintSystem")).toBool() || block.value(QStringLiteral("HintIgnore")).toBool();
        for (const QString& m : mounts) system = system || IsSystemMountPoint(m);
        // One system block makes its whole drive a system disk.
        if (system) driveOk[drivePath] = false;
        QVariantMap table;
        // A whole disk carrying a partition table is skipped, because its partitions arrive as
        // blocks of their own. An unpartitioned card is listed itself.
        if (Properties(path, kPartitionTable, table)) continue; // its partitions are listed
        const std::int64_t size = block.value(QStringLiteral("Size")).toLongLong();
        if (size <= 0) continue;
        Candidate c;
        c.drivePath = drivePath;
        c.device = device;
        RemovableDrive& d = c.drive;
        d.Id = path;
        d.Device = ByteString(block.value(QStringLiteral("PreferredDevice")));
        if (d.Device.isEmpty()) d.Device = ByteString(block.value(QStringLiteral("Device")));
        d.Label = block.value(QStringLiteral("IdLabel")).toString();
        d.FileSystem = block.value(QStringLiteral("IdType")).toString();
        const QString version = block.value(QStringLiteral("IdVersion")).toString();
        // For vfat, IdVersion such as "FAT16" or "FAT32" replaces the type. That is the same text
        // Format checks after formatting.
        if (d.FileSystem == QStringLiteral("vfat") && !version.isEmpty()) d.FileSystem = version;
        d.Model = driveModel[drivePath];
        d.TotalBytes = size;
        // Only the first mount point is kept; when there is none, FreeBytes is 0.
        d.MountPoint = mounts.value(0);
        d.FreeBytes = FreeBytesAt(d.MountPoint);
        d.Serial = SerialOf(block.value(QStringLiteral("IdUUID")).toString());
        d.ReadOnly = block.value(QStringLiteral("ReadOnly")).toBool();
        candidates.push_back(std::move(c));
    }
    for (Candidate& c : candidates) {
        if (!driveOk[c.drivePath]) continue;
        const QStringList disks = DisksOf(c.device, m_root);
        // A candidate on a removable drive is still dropped when one of its disks is among the
        // system disks from the first pass. This happens, for instance, with a partition of a disk
        // whose root sits on LUKS.
        if (std::any_of(disks.begin(), disks.end(), [&](const QString& d) { return systemDisks.contains(d); })) {
            qCInfo(lcPlatform) << c.device << "is on a system disk" << disks;
            continue;
        }
        drives.push_back(std::move(c.drive));
    }
    // Returns true even when no drives are listed; false comes only from a failed manager call.
    return true;
}

// Lists the drives afresh for every operation, so an id is honoured only while ListDrives still
// offers it. When drive is given, it receives the drive's current data, mount point included.
bool UDisks2DiskService::Offered(const QString& id, RemovableDrive* drive) {
    std::vector<RemovableDrive> drives;
    if (!ListDrives(drives)) return false;
    for (const RemovableDrive& d : drives) {
        if (d.Id != id) continue;
        if (drive) *drive = d;
        return true;
    }
    qCWarning(lcPlatform) << "refused" << id << ": not a removable drive offered for formatting";
    return false;
}

bool UDisks2DiskService::Format(const QString& id, const QString& label, const Report& report) {
    RemovableDrive drive;
    // Each failure reports a text with code 14, when there is one, and ends with report(11, 0).
    // Success ends with report(0, 100) and then report(11, 1).
    if (!Offered(id, &drive)) {
        report(14, 0, QStringLiteral("Dispositivo não disponível para formatação."));
        report(11, 0, {});
        return false;
    }
    if (drive.ReadOnly) {
        report(14, 0, QStringLiteral("Cartão protegido contra gravação."));
        report(11, 0, {});
        return false;
    }
    if (!drive.MountPoint.isEmpty()) {
        QList<QVariant> ignored;
        // A mounted card is unmounted first, and the format runs only if that succeeds.
        if (!Call(id, kFilesystem, QStringLiteral("Unmount"), {AuthOptions()}, ignored, m_timeoutMs)) {
            report(14, 0, QStringLiteral("O cartão está em uso e não pôde ser desmontado."));
            report(11, 0, {});
            return false;
        }
    }
    report(0, 0, {});
    report(14, 0, QStringLiteral("mkfs.fat: FAT16, rótulo ") + label);
    QVariantMap options = AuthOptions();
    options.insert(QStringLiteral("label"), label);
    // "zero" writes over the whole card, which is why the hour-long time-out exists. "-F 16" asks
    // mkfs.fat for FAT16.
    options.insert(QStringLiteral("erase"), QStringLiteral("zero")); // full, not quick
    options.insert(QStringLiteral("update-partition-type"), true);
    options.insert(QStringLiteral("mkfs-args"), QStringList{QStringLiteral("-F"), QStringLiteral("16")});
    QList<QVariant> ignored;
    QString error;
    if (!Call(id, kBlock, QStringLiteral("Format"), {QStringLiteral("vfat"), options}, ignored, kFormatTimeoutMs, &error)) {
        if (!error.isEmpty()) report(14, 0, error);
        report(11, 0, {});
        return false;
    }
    report(1, 0, {});
    // The controller reads FAT16 only: a daemon that chose another FAT is a failed format.
    QVariantMap block;
    // The result of this call is not checked. Unreadable properties leave version empty, which
    // reads as "?" and fails the test below.
    Properties(id, kBlock, block);
    const QString version = block.value(QStringLiteral("IdVersion")).toString();
    if (version != QStringLiteral("FAT16")) {
        report(14, 0,
               QStringLiteral("O cartão foi formatado como ") + (version.isEmpty() ? QStringLiteral("?") : version) +
                   QStringLiteral(", não FAT16."));
        report(11, 0, {});
        return false;
    }
    report(0, 100, {});
    report(11, 1, {});
    return true;
}

bool UDisks2DiskService::Check(const QString& id, const Report& report) {
    RemovableDrive drive;
    if (!Offered(id, &drive)) {
        report(11, 0, {});
        return false;
    }
    // The check runs on the unmounted volume and changes nothing.
    QList<QVariant> reply;
    // A mounted volume is unmounted first; an unmounted one goes straight to the check.
    if (!drive.MountPoint.isEmpty() &&
        !Call(id, kFilesystem, QStringLiteral("Unmount"), {AuthOptions()}, reply, m_timeoutMs)) {
        report(11, 0, {});
        return false;
    }
    report(0, 0, {});
    QString error;
    // The check gets six times the usual time-out, so 25,000 ms becomes 150,000 ms. On success,
    // the Unmount call's arguments in reply are replaced by the Check answer.
    if (!Call(id, kFilesystem, QStringLiteral("Check"), {AuthOptions()}, reply, m_timeoutMs * 6, &error) ||
        reply.isEmpty()) {
        if (!error.isEmpty()) report(14, 0, error);
        report(11, 0, {});
        return false;
    }
    // A check that found errors still returns true, because the check itself ran; only the
    // reported text tells the two outcomes apart.
    if (!reply.first().toBool()) report(14, 0, QStringLiteral("Errors found in the file system of ") + drive.Device);
    report(0, 100, {});
    report(11, 1, {});
    return true;
}

// Returns the current mount point when the drive is already mounted, otherwise the path the Mount
// call answers. Returns an empty text on refusal or failure.
QString UDisks2DiskService::Mount(const QString& id) {
    RemovableDrive drive;
    if (!Offered(id, &drive)) return {};
    if (!drive.MountPoint.isEmpty()) return drive.MountPoint;
    QList<QVariant> reply;
    if (!Call(id, kFilesystem, QStringLiteral("Mount"), {AuthOptions()}, reply, m_timeoutMs) || reply.isEmpty()) return {};
    return reply.first().toString();
}

bool UDisks2DiskService::SyncAndUnmount(const QString& id) {
    RemovableDrive drive;
    if (!Offered(id, &drive)) return false;
    if (!drive.MountPoint.isEmpty()) {
        // Everything written reaches the card before it is unmounted.
        const int fd = ::open(QFile::encodeName(drive.MountPoint).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::syncfs(fd) != 0) {
            if (fd >= 0) ::close(fd);
            qCWarning(lcPlatform) << "sync of" << drive.MountPoint << "failed";
            return false;
        }
        ::close(fd);
    }
    QList<QVariant> reply;
    // An unmounted drive needs nothing more and counts as done.
    return drive.MountPoint.isEmpty() ||
           Call(id, kFilesystem, QStringLiteral("Unmount"), {AuthOptions()}, reply, m_timeoutMs);
}
