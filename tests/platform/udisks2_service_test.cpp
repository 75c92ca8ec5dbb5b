// The UDisks2 disk service against a fake daemon on a private bus (dbus-daemon): only removable
// drives that hold no system mount are offered, a read-only card is refused, the format asks for
// FAT16 with the label and fails when the daemon made another FAT, the check, and the flush and
// unmount. No block device is ever touched.
#include "platform/udisks2_disk_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Root of every object path the fake serves: blocks live under block_devices/ and drives under
// drives/.
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");

// A daemon of objects (path -> interface -> properties) that records the methods called.
class FakeUDisks final : public QDBusVirtualObject {
public:
    // Object path to interface name to property map; GetAll and GetBlockDevices answer from it,
    // and Format, Mount and Unmount change it.
    std::map<QString, std::map<QString, QVariantMap>> objects;
    // Each call other than GetBlockDevices and GetAll, as the method name and the last segment of
    // its path, such as "Format sdb1".
    QStringList calls;
    QVariantMap lastFormatOptions;
    // The IdVersion Format leaves behind, so a test can make the daemon seem to ignore the FAT16
    // request.
    QString formatVersion = QStringLiteral("FAT16");
    // What Check replies; true stands for a clean file system.
    bool checkClean = true;
    // Folder that Mount replies with and records as the block's mount point.
    QString mountFolder;
    // Held for the whole of each handleMessage call.
    mutable QMutex mutex;

    // No introspection data is offered; methods are answered by name alone.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QMutexLocker lock(&mutex);
        const QString path = message.path();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // Sends a reply carrying out and returns true, marking the message as handled.
        auto reply = [&](const QList<QVariant>& out) {
            connection.send(message.createReply(out));
            return true;
        };
        // Lists every object with a Block interface, in the map's path order.
        if (member == QStringLiteral("GetBlockDevices")) {
            QList<QDBusObjectPath> blocks;
            for (const auto& [p, interfaces] : objects)
                if (interfaces.count(QStringLiteral("org.freedesktop.UDisks2.Block"))) blocks << QDBusObjectPath(p);
            return reply({QVariant::fromValue(blocks)});
        }
        // An unknown path or interface answers an empty map, not an error.
        if (member == QStringLiteral("GetAll")) {
            const auto object = objects.find(path);
            const QString interface = args.value(0).toString();
            if (object == objects.end() || !object->second.count(interface))
                return reply({QVariant::fromValue(QVariantMap())});
            return reply({QVariant::fromValue(object->second.at(interface))});
        }
        // Only the methods from here on are recorded, so listing drives leaves calls empty.
        calls << member + QLatin1Char(' ') + path.section(u'/', -1);
        // operator[] creates missing Block and Filesystem maps, so an unknown path gains empty
        // interfaces instead of failing.
        QVariantMap& block = objects[path][QStringLiteral("org.freedesktop.UDisks2.Block")];
        QVariantMap& fs = objects[path][QStringLiteral("org.freedesktop.UDisks2.Filesystem")];
        // Format keeps its options for the test and rewrites IdType, IdVersion and IdLabel as a
        // real format would, leaving nothing mounted.
        if (member == QStringLiteral("Format")) {
            lastFormatOptions = qdbus_cast<QVariantMap>(args.value(1));
            block[QStringLiteral("IdType")] = args.value(0).toString();
            block[QStringLiteral("IdVersion")] = formatVersion;
            block[QStringLiteral("IdLabel")] = lastFormatOptions.value(QStringLiteral("label"));
            fs[QStringLiteral("MountPoints")] = QVariant::fromValue(QList<QByteArray>());
            return reply({});
        }
        if (member == QStringLiteral("Mount")) {
            // Each mount point is a byte array ending in a NUL, the same form as the Device
            // property.
            fs[QStringLiteral("MountPoints")] =
                QVariant::fromValue(QList<QByteArray>{mountFolder.toLocal8Bit() + QByteArray(1, '\0')});
            return reply({mountFolder});
        }
        if (member == QStringLiteral("Unmount")) {
            fs[QStringLiteral("MountPoints")] = QVariant::fromValue(QList<QByteArray>());
            return reply({});
        }
        // Check answers the configured verdict and changes no state.
        if (member == QStringLiteral("Check")) return reply({checkClean});
        // Any other method gets an UnknownMethod error reply.
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }

    // A block with its drive: `removable`, `system` hint, mounted at `mount` (empty: not mounted).
    void AddBlock(const QString& name, const QString& drive, bool removable, const QString& mount = {},
                  bool hintSystem = false, bool readOnly = false, bool partitionTable = false) {
        const QString path = kRoot + QStringLiteral("/block_devices/") + name;
        const QString drivePath = kRoot + QStringLiteral("/drives/") + drive;
        // Every block is 64 MiB (64 << 20 bytes) of vfat FAT32 labelled CARD with UUID 1A2B-3C4D;
        // the listing test reads that UUID back as serial 0x1A2B3C4D.
        objects[path][QStringLiteral("org.freedesktop.UDisks2.Block")] = {
            {QStringLiteral("Device"), QByteArray("/dev/" + name.toLatin1() + '\0')},
            {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drivePath))},
            {QStringLiteral("Size"), QVariant::fromValue(quint64(64) << 20)},
            {QStringLiteral("IdType"), QStringLiteral("vfat")},
            {QStringLiteral("IdVersion"), QStringLiteral("FAT32")},
            {QStringLiteral("IdLabel"), QStringLiteral("CARD")},
            {QStringLiteral("IdUUID"), QStringLiteral("1A2B-3C4D")},
            {QStringLiteral("HintSystem"), hintSystem},
            {QStringLiteral("HintIgnore"), false},
            {QStringLiteral("ReadOnly"), readOnly},
        };
        // A whole disk with a partition table gets no Filesystem interface, so it has no mount
        // points.
        if (partitionTable)
            objects[path][QStringLiteral("org.freedesktop.UDisks2.PartitionTable")] = {
                {QStringLiteral("Type"), QStringLiteral("dos")}};
        else
            objects[path][QStringLiteral("org.freedesktop.UDisks2.Filesystem")] = {
                {QStringLiteral("MountPoints"),
                 QVariant::fromValue(mount.isEmpty() ? QList<QByteArray>()
                                                     : QList<QByteArray>{mount.toLocal8Bit() + QByteArray(1, '\0')})}};
        // Blocks sharing a drive name rewrite one drive entry. Vendor ends in a blank and Model is
        // the drive name in upper case; the listing test expects "Acme CARD" from them.
        objects[drivePath][QStringLiteral("org.freedesktop.UDisks2.Drive")] = {
            {QStringLiteral("Removable"), removable},
            {QStringLiteral("MediaRemovable"), removable},
            {QStringLiteral("Vendor"), QStringLiteral("Acme ")},
            {QStringLiteral("Model"), drive.toUpper()}};
    }
};

// A fake machine for the system-disk rule: a folder holding the mount table
// (proc/self/mountinfo), the kernel's block-device tree (sys/block, sys/class/block,
// sys/dev/block) and the device links (dev/mapper), as the code reads them under its root.
class FakeSystem {
public:
    FakeSystem() { Q_ASSERT(m_dir.isValid()); }
    // Every path the code under test reads is taken relative to this folder.
    QString root() const { return m_dir.path(); }

    // A disk with its partitions: sys/block/sda/sda1/partition, linked from sys/class/block.
    void Disk(const QString& disk, const QStringList& partitions, int major = 8, int firstMinor = 0) {
        // Builds the three views of a disk: sys/class/block/<disk> and
        // sys/dev/block/<major>:<minor> link to sys/block/<disk>, and partitions take the minors
        // after firstMinor, so sdc at 8:32 gives sdc1 8:33 and sdc2 8:34.
        Link(QStringLiteral("sys/class/block/") + disk, QStringLiteral("../../block/") + disk);
        Link(QStringLiteral("sys/dev/block/%1:%2").arg(major).arg(firstMinor), QStringLiteral("../../block/") + disk);
        int minor = firstMinor;
        for (const QString& part : partitions) {
            // A partition file inside its disk's folder marks a partition, as in the kernel's
            // tree.
            Put(QStringLiteral("sys/block/") + disk + u'/' + part + QStringLiteral("/partition"), "1");
            Link(QStringLiteral("sys/class/block/") + part, QStringLiteral("../../block/") + disk + u'/' + part);
            Link(QStringLiteral("sys/dev/block/%1:%2").arg(major).arg(++minor),
                 QStringLiteral("../../block/") + disk + u'/' + part);
            // Device nodes are plain empty files.
            Put(QStringLiteral("dev/") + part, {});
        }
        Put(QStringLiteral("dev/") + disk, {});
    }
    // A device-mapper volume (LUKS, LVM) made of `slaves`, named `name` under /dev/mapper.
    void Volume(const QString& dm, const QString& name, const QStringList& slaves) {
        // Each slave is an entry under slaves/, dm/name holds the mapper name with a newline, and
        // /dev/mapper/<name> links to ../<dm>.
        for (const QString& slave : slaves) Put(QStringLiteral("sys/block/") + dm + QStringLiteral("/slaves/") + slave, {});
        Put(QStringLiteral("sys/block/") + dm + QStringLiteral("/dm/name"), name.toLatin1() + '\n');
        Link(QStringLiteral("sys/class/block/") + dm, QStringLiteral("../../block/") + dm);
        Put(QStringLiteral("dev/") + dm, {});
        Link(QStringLiteral("dev/mapper/") + name, QStringLiteral("../") + dm);
    }
    // A line of the mount table.
    void Mount(const QString& numbers, const QString& source, const QString& mountPoint, const QString& type = "ext4") {
        // A mountinfo line: id, parent 1, major:minor, root /, the mount point with blanks written
        // as \040, options, then after the dash the type and source; the whole table is rewritten
        // on each call.
        m_table += QStringLiteral("%1 1 %2 / %3 rw,relatime shared:1 - %4 %5 rw\n")
                       .arg(++m_id)
                       .arg(numbers, QString(mountPoint).replace(u' ', QStringLiteral("\\040")), type, source);
        Put(QStringLiteral("proc/self/mountinfo"), m_table.toLocal8Bit());
    }

private:
    void Put(const QString& path, const QByteArray& bytes) {
        const QString full = m_dir.filePath(path);
        // Parent folders are made before the file is opened; a file that cannot be opened is
        // skipped.
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    void Link(const QString& path, const QString& target) {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile::link(target, full);
        // The target folder exists, as in the kernel's tree.
        QDir().mkpath(QDir::cleanPath(QFileInfo(full).path() + u'/' + target));
    }
    QTemporaryDir m_dir;
    QString m_table;
    // Mount ids count up from here, so the first line gets 21.
    int m_id = 20;
};

class UDisks2Service : public ::testing::Test {
protected:
    // Starts a private session daemon and registers the fake under UDisks2's well-known name on a
    // connection of its own; tests reach it through Service().
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is needed for a private bus";
        // The fake's replies carry lists of mount points and lists of object paths, so both types
        // must be known to Qt D-Bus.
        qDBusRegisterMetaType<QList<QByteArray>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        // --print-address with no descriptor writes the address to standard output.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
        ASSERT_FALSE(m_address.isEmpty());
        QDBusConnection daemonSide = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-udisks"));
        ASSERT_TRUE(daemonSide.isConnected());
        // SubPath lets the fake answer every path below kRoot, so no block or drive object needs a
        // registration of its own.
        ASSERT_TRUE(daemonSide.registerVirtualObject(kRoot, &fake, QDBusConnection::SubPath));
        ASSERT_TRUE(daemonSide.registerService(QStringLiteral("org.freedesktop.UDisks2")));
        // Mount replies point into the fixture's temporary folder.
        fake.mountFolder = mount.path();
    }
    void TearDown() override {
        // Both named connections are dropped before the daemon is stopped.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }
    UDisks2DiskService Service() {
        // Opens, or reuses, the connection named client, and gives the service a 5000 ms timeout
        // and the fake machine's root for the system-disk rule.
        return UDisks2DiskService(QDBusConnection::connectToBus(m_address, QStringLiteral("client")), 5000, system.root());
    }
    // Keeps the last path segment of each drive id, such as "sdb1".
    static std::vector<QString> Ids(const std::vector<RemovableDrive>& drives) {
        std::vector<QString> ids;
        for (const RemovableDrive& d : drives) ids.push_back(d.Id.section(u'/', -1));
        return ids;
    }

    QProcess m_daemon;
    QString m_address;
    QTemporaryDir mount;
    FakeUDisks fake;
    FakeSystem system; // no block-device tree unless a test builds one
};

// Gathers what an operation reports: every code, the text sent with code 14, and "done <value>"
// for code 11.
struct Reports {
    QStringList lines;
    std::vector<int> codes;
    RemovableDiskService::Report report() {
        return [this](int code, int value, const QString& text) {
            codes.push_back(code);
            if (code == 14) lines << text;
            if (code == 11) lines << QStringLiteral("done %1").arg(value);
            return false;
        };
    }
};

TEST_F(UDisks2Service, OffersOnlyRemovableDrivesWithoutSystemMounts) {
    // sda1 is on a drive that is not removable; of the blocks below, only sdb1 passes every rule.
    fake.AddBlock(QStringLiteral("sda1"), QStringLiteral("disk"), false, QStringLiteral("/"));
    fake.AddBlock(QStringLiteral("sdb1"), QStringLiteral("card"), true, QStringLiteral("/media/u/CARD"));
    // A removable drive holding /boot on one partition: none of its partitions is offered.
    fake.AddBlock(QStringLiteral("sdc1"), QStringLiteral("stick"), true, QStringLiteral("/boot"));
    fake.AddBlock(QStringLiteral("sdc2"), QStringLiteral("stick"), true);
    // sdd1 carries HintSystem.
    fake.AddBlock(QStringLiteral("sdd1"), QStringLiteral("hinted"), true, {}, true);
    // sde is a whole disk with a partition table and no file system.
    fake.AddBlock(QStringLiteral("sde"), QStringLiteral("reader"), true, {}, false, false, true);
    UDisks2DiskService service = Service();
    std::vector<RemovableDrive> drives;
    ASSERT_TRUE(service.ListDrives(drives));
    EXPECT_EQ(Ids(drives), std::vector<QString>{QStringLiteral("sdb1")});
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].Device, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(drives[0].MountPoint, QStringLiteral("/media/u/CARD"));
    // The UUID 1A2B-3C4D read as hex without its dash.
    EXPECT_EQ(drives[0].Serial, 0x1A2B3C4Du);
    EXPECT_EQ(drives[0].FileSystem, QStringLiteral("FAT32"));
    EXPECT_EQ(drives[0].TotalBytes, std::int64_t(64) << 20);
    EXPECT_EQ(drives[0].Model, QStringLiteral("Acme CARD"));

    // A system disk is refused even when asked for by its id.
    Reports r;
    // The system rule is applied before any daemon call, so the fake records nothing and the last
    // report is done with value 0.
    EXPECT_FALSE(service.Format(kRoot + QStringLiteral("/block_devices/sda1"), QStringLiteral("ZLK200"), r.report()));
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_EQ(r.lines.last(), QStringLiteral("done 0"));
}

// The daemon's root on a LUKS volume (a block of no drive) of a removable disk, and an ESP at
// /efi: no partition of either disk is offered.
TEST_F(UDisks2Service, DisksUnderASystemVolumeOrAtEfiAreNotOffered) {
    // sdc at 8:32, so sdc1 and sdc2 get 8:33 and 8:34.
    system.Disk("sdc", {"sdc1", "sdc2"}, 8, 32);
    system.Volume("dm-0", "luks-root", {"sdc2"});
    fake.AddBlock(QStringLiteral("sdc1"), QStringLiteral("stick"), true);
    fake.AddBlock(QStringLiteral("sdc2"), QStringLiteral("stick"), true);
    // The daemon's object of /dev/dm-0 (its path escapes the "-"), on no drive.
    fake.AddBlock(QStringLiteral("dm_2d0"), QStringLiteral("none"), false, QStringLiteral("/"));
    QVariantMap& volume =
        fake.objects[kRoot + QStringLiteral("/block_devices/dm_2d0")][QStringLiteral("org.freedesktop.UDisks2.Block")];
    volume[QStringLiteral("Device")] = QByteArray("/dev/dm-0\0", 10);
    // Drive "/" stands for no drive, so only the block tree, through dm-0's slaves, ties the root
    // volume to sdc2.
    volume[QStringLiteral("Drive")] = QVariant::fromValue(QDBusObjectPath("/"));
    // An ESP at /efi rules out sdd2 on the same drive as well.
    fake.AddBlock(QStringLiteral("sdd1"), QStringLiteral("esp"), true, QStringLiteral("/efi"));
    fake.AddBlock(QStringLiteral("sdd2"), QStringLiteral("esp"), true);
    fake.AddBlock(QStringLiteral("sdb1"), QStringLiteral("card"), true, QStringLiteral("/media/u/CARD"));
    UDisks2DiskService service = Service();
    std::vector<RemovableDrive> drives;
    ASSERT_TRUE(service.ListDrives(drives));
    EXPECT_EQ(Ids(drives), std::vector<QString>{QStringLiteral("sdb1")});
}

// An external USB hard disk is removable to the daemon (Removable, not MediaRemovable): it is
// offered, with its model, so the format question can name it.
TEST_F(UDisks2Service, UsbHardDisksAreOfferedWithTheirModel) {
    // Made not removable, then only Removable is set, leaving MediaRemovable false.
    fake.AddBlock(QStringLiteral("sdf1"), QStringLiteral("usbdisk"), false);
    fake.objects[kRoot + QStringLiteral("/drives/usbdisk")][QStringLiteral("org.freedesktop.UDisks2.Drive")]
                [QStringLiteral("Removable")] = true;
    UDisks2DiskService service = Service();
    std::vector<RemovableDrive> drives;
    ASSERT_TRUE(service.ListDrives(drives));
    ASSERT_EQ(Ids(drives), std::vector<QString>{QStringLiteral("sdf1")});
    EXPECT_EQ(drives[0].Model, QStringLiteral("Acme USBDISK"));
}

// The rule that keeps system disks out, for a folder chosen without the daemon: a system mount
// point, or any partition of a disk that holds one.
TEST(SystemDisks, MountTableRule) {
    const FakeSystem empty; // no block-device tree: the names alone tell the disks
    const std::vector<MountedVolume> mounts{{QStringLiteral("/dev/nvme0n1p2"), QStringLiteral("/")},
                                            {QStringLiteral("/dev/nvme0n1p1"), QStringLiteral("/boot/efi")},
                                            {QStringLiteral("/dev/mmcblk0p2"), QStringLiteral("/home")},
                                            {QStringLiteral("/dev/sdb1"), QStringLiteral("/media/u/CARD")},
                                            {QStringLiteral("tmpfs"), QStringLiteral("/run")}};
    const struct {
        const char* device;
        const char* mount;
        bool system;
    } cases[] = {
        {"/dev/nvme0n1p1", "/boot/efi", true},     // the EFI system partition
        {"/dev/sdc1", "/efi", true},               // mounted where systemd mounts it
        {"/dev/nvme0n1p3", "/mnt/dados", true},    // another partition of the system disk
        {"/dev/mmcblk0p1", "/media/u/BOOT", true}, // a card reader's card that holds /home
        {"/dev/sdb1", "/media/u/CARD", false},
        {"/dev/sdc", "/media/u/WHOLE", false},
        {"/dev/sdb1", "/var/lib/x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(IsOnSystemDisk(QString::fromLatin1(c.device), QString::fromLatin1(c.mount), mounts, empty.root()),
                  c.system);
    }
    // WholeDiskOf drops a trailing partition number, and the p before it where the disk name ends
    // in a digit; loop3 and nvme0n1 have no partition part and come back unchanged.
    EXPECT_EQ(WholeDiskOf(QStringLiteral("/dev/sdb1")), QStringLiteral("sdb"));
    EXPECT_EQ(WholeDiskOf(QStringLiteral("/dev/mmcblk0p1")), QStringLiteral("mmcblk0"));
    EXPECT_EQ(WholeDiskOf(QStringLiteral("/dev/nvme0n1")), QStringLiteral("nvme0n1"));
    EXPECT_EQ(WholeDiskOf(QStringLiteral("/dev/nvme0n1p2")), QStringLiteral("nvme0n1"));
    EXPECT_EQ(WholeDiskOf(QStringLiteral("/dev/loop3")), QStringLiteral("loop3"));
}

// Volumes built on disks: a root on LUKS, on LVM over LUKS, on a RAID, a mount table that says
// /dev/root, and an EFI system partition at /efi. The other partitions of those disks are system
// disks; a card elsewhere is not.
TEST(SystemDisks, RootOnVolumesIsTracedToItsDisks) {
    const struct {
        const char* name;
        std::function<void(FakeSystem&)> build;
        const char* device; // the file system asked about
        const char* mount;
        bool system;
    } cases[] = {
        {"LUKS root, another partition of its disk",
         [](FakeSystem& s) {
             // Major 259 from minor 0, so the partitions are 259:1 to 259:3.
             s.Disk("nvme0n1", {"nvme0n1p1", "nvme0n1p2", "nvme0n1p3"}, 259);
             s.Volume("dm-0", "luks-1234", {"nvme0n1p3"});
             // The table names the mapper link; tracing goes from it through dm-0's slaves to
             // nvme0n1.
             s.Mount("254:0", "/dev/mapper/luks-1234", "/");
         },
         "/dev/nvme0n1p2", "/media/u/DADOS", true},
        {"LVM over LUKS root, the ESP-like FAT partition of its disk",
         [](FakeSystem& s) {
             s.Disk("sda", {"sda1", "sda2"});
             s.Volume("dm-0", "luks-abcd", {"sda2"});
             // dm-1's slave is dm-0, so tracing goes two volumes deep before it reaches sda.
             s.Volume("dm-1", "vg0-root", {"dm-0"});
             s.Mount("254:1", "/dev/mapper/vg0-root", "/");
         },
         "/dev/sda1", "/media/u/EFI", true},
        {"LVM over a RAID of two disks",
         [](FakeSystem& s) {
             s.Disk("sda", {"sda1"});
             s.Disk("sdb", {"sdb1", "sdb2"}, 8, 16);
             // md0 spans sda1 and sdb1, so both disks count as system disks.
             s.Volume("md0", "md0", {"sda1", "sdb1"});
             s.Volume("dm-0", "vg-root", {"md0"});
             s.Mount("254:0", "/dev/mapper/vg-root", "/");
         },
         "/dev/sdb2", "/media/u/X", true},
        {"a card beside a LUKS root",
         [](FakeSystem& s) {
             s.Disk("nvme0n1", {"nvme0n1p1", "nvme0n1p2"}, 259);
             s.Disk("sdc", {"sdc1"}, 8, 32);
             s.Volume("dm-0", "luks-1234", {"nvme0n1p2"});
             s.Mount("254:0", "/dev/mapper/luks-1234", "/");
             // The card's own mount in a media folder does not make sdc a system disk.
             s.Mount("8:33", "/dev/sdc1", "/media/u/CARD", "vfat");
         },
         "/dev/sdc1", "/media/u/CARD", false},
        {"the mount table names the root /dev/root",
         [](FakeSystem& s) {
             s.Disk("mmcblk0", {"mmcblk0p1", "mmcblk0p2"}, 179);
             // /dev/root names no device node of the tree, so only the numbers 179:2, through
             // sys/dev/block, can lead to mmcblk0.
             s.Mount("179:2", "/dev/root", "/");
         },
         "/dev/mmcblk0p1", "/media/u/BOOT", true},
        {"an EFI system partition at /efi, and the card's disk is the same",
         [](FakeSystem& s) {
             s.Disk("sdb", {"sdb1", "sdb2"}, 8, 16);
             // sdb at 8:16 makes sdb1 8:17, the ESP mounted at /efi.
             s.Mount("8:17", "/dev/sdb1", "/efi", "vfat");
         },
         "/dev/sdb2", "/media/u/CARD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        c.build(system);
        // Parses the fake mountinfo found under the root.
        const std::vector<MountedVolume> mounts = MountedVolumes(system.root());
        ASSERT_FALSE(mounts.empty());
        EXPECT_EQ(IsOnSystemDisk(QString::fromLatin1(c.device), QString::fromLatin1(c.mount), mounts, system.root()),
                  c.system);
    }

    // The tree itself: a mapper name and a link resolve to the volume, followed down to the disks.
    FakeSystem system;
    system.Disk("sda", {"sda1"});
    system.Disk("sdb", {"sdb1"}, 8, 16);
    system.Volume("md0", "md0", {"sda1", "sdb1"});
    system.Volume("dm-0", "vg-root", {"md0"});
    // A mount point with a blank, written as \040 in the table and expected back decoded.
    system.Mount("254:0", "/dev/mapper/vg-root", "/mnt/com espaço");
    // The mapper name resolves to dm-0, then md0, then both disks under it.
    EXPECT_EQ(DisksOf(QStringLiteral("/dev/mapper/vg-root"), system.root()), (QStringList{"sda", "sdb"}));
    EXPECT_EQ(DisksOf(QStringLiteral("/dev/sdb1"), system.root()), QStringList{"sdb"});
    const std::vector<MountedVolume> mounts = MountedVolumes(system.root());
    ASSERT_EQ(mounts.size(), 1u);
    // The device is given by its dm node, not by the mapper name in the table.
    EXPECT_EQ(mounts[0].Device, QStringLiteral("/dev/dm-0"));
    EXPECT_EQ(mounts[0].MountPoint, QStringLiteral("/mnt/com espaço"));
}

TEST_F(UDisks2Service, FormatsFat16WithTheLabelAndUnmountsAfterTheFiles) {
    fake.AddBlock(QStringLiteral("sdb1"), QStringLiteral("card"), true, QStringLiteral("/media/u/CARD"));
    UDisks2DiskService service = Service();
    const QString id = kRoot + QStringLiteral("/block_devices/sdb1");
    Reports r;
    ASSERT_TRUE(service.Format(id, QStringLiteral("ZLK200"), r.report()));
    // The mounted card is unmounted before it is formatted.
    EXPECT_EQ(fake.calls, (QStringList{"Unmount sdb1", "Format sdb1"}));
    EXPECT_EQ(fake.lastFormatOptions.value("label").toString(), QStringLiteral("ZLK200"));
    // The options ask for the card to be zeroed and for mkfs to make FAT16 (-F 16).
    EXPECT_EQ(fake.lastFormatOptions.value("erase").toString(), QStringLiteral("zero"));
    EXPECT_EQ(fake.lastFormatOptions.value("mkfs-args").toStringList(), (QStringList{"-F", "16"}));
    EXPECT_EQ(r.lines.last(), QStringLiteral("done 1"));
    // A report with code 1 came somewhere during the format.
    EXPECT_NE(std::find(r.codes.begin(), r.codes.end(), 1), r.codes.end());

    // Mount answers the fake's mount folder.
    EXPECT_EQ(service.Mount(id), mount.path());
    EXPECT_TRUE(service.SyncAndUnmount(id));
    // mid(2) skips the two calls made by the format.
    EXPECT_EQ(fake.calls.mid(2), (QStringList{"Mount sdb1", "Unmount sdb1"}));

    // A daemon that made FAT32 (it ignored the FAT16 request) is a failed format.
    fake.formatVersion = QStringLiteral("FAT32");
    Reports again;
    EXPECT_FALSE(service.Format(id, QStringLiteral("ZLK200"), again.report()));
    // The last two lines are the mismatch message and done 0.
    EXPECT_EQ(again.lines.mid(again.lines.size() - 2),
              (QStringList{QStringLiteral("O cartão foi formatado como FAT32, não FAT16."), QStringLiteral("done 0")}));
}

TEST_F(UDisks2Service, ReadOnlyCardsAreRefusedAndTheCheckReportsProblems) {
    // A card on a removable drive, not mounted, and read-only.
    fake.AddBlock(QStringLiteral("sdb1"), QStringLiteral("card"), true, {}, false, true);
    UDisks2DiskService service = Service();
    const QString id = kRoot + QStringLiteral("/block_devices/sdb1");
    Reports r;
    // Refused before any daemon call.
    EXPECT_FALSE(service.Format(id, QStringLiteral("ZLK200"), r.report()));
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("Cartão protegido contra gravação."), QStringLiteral("done 0")}));
    EXPECT_TRUE(fake.calls.isEmpty());

    Reports clean;
    // A clean check reports only done 1.
    EXPECT_TRUE(service.Check(id, clean.report()));
    EXPECT_EQ(clean.lines, QStringList{QStringLiteral("done 1")});
    fake.checkClean = false;
    Reports dirty;
    // A check that finds problems still returns true and reports them as text first.
    EXPECT_TRUE(service.Check(id, dirty.report()));
    EXPECT_EQ(dirty.lines.first(), QStringLiteral("Errors found in the file system of /dev/sdb1"));
    EXPECT_EQ(fake.calls, (QStringList{"Check sdb1", "Check sdb1"}));
}

TEST_F(UDisks2Service, NoDaemonMeansNoList) {
    // Built without the fake machine's root and with a 500 ms timeout.
    UDisks2DiskService service(QDBusConnection::connectToBus(m_address, QStringLiteral("client")), 500);
    // The daemon side drops the UDisks2 name, so the client's calls find no owner.
    QDBusConnection::connectToBus(m_address, QStringLiteral("fake-udisks")).unregisterService("org.freedesktop.UDisks2");
    std::vector<RemovableDrive> drives;
    EXPECT_FALSE(service.ListDrives(drives));
}

} // namespace
