#pragma once

// The removable-disk service over UDisks2 (D-Bus, the system bus by default). Lists only block
// devices of drives the user can remove, never one the daemon marks as a system or ignored
// device, nor any device of a drive that holds a system mount point (or a volume under one). Formats FAT16 with the
// label, checks the file system read-only, mounts, and flushes and unmounts.
#include "platform/removable_disk_service.h"

#include <QDBusConnection>
#include <QVariantMap>

class UDisks2DiskService final : public RemovableDiskService {
public:
    // `bus`: the bus the daemon answers on; `timeoutMs` bounds every call but the format;
    // `systemRoot`: where the block-device tree is read (see IsOnSystemDisk).
    explicit UDisks2DiskService(QDBusConnection bus = QDBusConnection::systemBus(), int timeoutMs = 10000,
                                QString systemRoot = QStringLiteral("/"));

    bool ListDrives(std::vector<RemovableDrive>& drives) override;
    bool Format(const QString& id, const QString& label, const Report& report) override;
    bool Check(const QString& id, const Report& report) override;
    QString Mount(const QString& id) override;
    bool SyncAndUnmount(const QString& id) override;

private:
    // A method call that lets window messages run while it waits; false on an error reply or
    // a time-out (the error text in `error`).
    bool Call(const QString& path, const QString& interface, const QString& method, const QVariantList& args,
              QList<QVariant>& out, int timeoutMs, QString* error = nullptr);
    bool Properties(const QString& path, const QString& interface, QVariantMap& out);
    // The block behind an id, re-read, refused unless it is still one that ListDrives offers.
    bool Offered(const QString& id, RemovableDrive* drive = nullptr);

    QDBusConnection m_bus;
    int m_timeoutMs;
    QString m_root;
};
