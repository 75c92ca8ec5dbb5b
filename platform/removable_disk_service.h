#pragma once

// Removable drives: listing, formatting FAT16 with a label, a read-only file-system check,
// mounting, and flushing and unmounting before the card is pulled. Never offers a drive that
// is not removable or that holds a system path.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct RemovableDrive {
    QString Id;     // the service's handle of the volume
    QString Device; // e.g. /dev/sdb1
    QString Label;
    QString MountPoint; // empty when not mounted
    QString FileSystem;
    QString Model; // vendor and model of the drive, as the drive reports them
    std::int64_t TotalBytes = 0;
    std::int64_t FreeBytes = 0;
    std::uint32_t Serial = 0;
    bool ReadOnly = false;
};

class RemovableDiskService {
public:
    // Reports from a long operation. Codes: 0 progress (percent in `value`), 1 structure
    // created, 11 done (`value` 1 success, 0 failure), 14 a line of the service's own output.
    // Returns true to ask for cancel.
    using Report = std::function<bool(int code, int value, const QString& text)>;

    virtual ~RemovableDiskService() = default;
    // False when the drives cannot be listed (no service answering).
    virtual bool ListDrives(std::vector<RemovableDrive>& drives) = 0;
    // Formats FAT16 with the label (full, not quick); the volume ends unmounted.
    virtual bool Format(const QString& id, const QString& label, const Report& report) = 0;
    // Checks the file system without changing it (the volume unmounted).
    virtual bool Check(const QString& id, const Report& report) = 0;
    // Mounts the volume; returns the mount point, empty on failure.
    virtual QString Mount(const QString& id) = 0;
    // Flushes everything written and unmounts.
    virtual bool SyncAndUnmount(const QString& id) = 0;
};

// System disks, by the mount table. A drive counts as a system disk when one of its file systems
// is mounted at a system path, followed down through device-mapper and RAID volumes (LUKS, LVM,
// md) to the disks under them; the disk service never offers one, and a folder chosen without
// the service is refused on the same rule.
//
// The mount table and the kernel's block-device tree are read under `root`: "/" on this machine,
// a folder holding proc/self/mountinfo, sys/class/block, sys/dev/block and dev in tests.
bool IsSystemMountPoint(const QString& path);
struct MountedVolume {
    QString Device; // e.g. /dev/sda1
    QString MountPoint;
};
// The disk a block device belongs to by its name alone: /dev/sdb1 -> sdb, /dev/mmcblk0p1 ->
// mmcblk0, /dev/nvme0n1p2 -> nvme0n1; a device that is not a partition names itself.
QString WholeDiskOf(const QString& device);
// The disks a block device lies on, by the block-device tree: a partition's disk; for a
// device-mapper or RAID volume the disks of every device under it, followed down to the end. A
// device the tree does not know gives WholeDiskOf's name.
QStringList DisksOf(const QString& device, const QString& root = QStringLiteral("/"));
// True when `device`, mounted at `mountPoint`, is a system disk or a partition of one.
bool IsOnSystemDisk(const QString& device, const QString& mountPoint, const std::vector<MountedVolume>& mounts,
                    const QString& root = QStringLiteral("/"));
// The mounted file systems, each with the block device it is on (/dev/dm-0 for a
// /dev/mapper/... name or a link; the kernel's name where the table says /dev/root).
std::vector<MountedVolume> MountedVolumes(const QString& root = QStringLiteral("/"));
