#pragma once

#include "platform/removable_disk_service.h"

#include <QStringList>

// A removable-disk service for tests: its drives, scripted reports, and a journal of calls.
// Mounting answers a folder the test chooses; nothing touches a device.
class FakeDiskService final : public RemovableDiskService {
public:
    bool ListDrives(std::vector<RemovableDrive>& out) override;
    bool Format(const QString& id, const QString& label, const Report& report) override;
    bool Check(const QString& id, const Report& report) override;
    QString Mount(const QString& id) override;
    bool SyncAndUnmount(const QString& id) override;

    std::vector<RemovableDrive> drives;
    bool listFails = false;
    bool formatSucceeds = true;
    QStringList checkLines; // lines the check reports (code 14)
    bool checkSucceeds = true;
    QString mountFolder; // what Mount answers
    QStringList calls;   // "Format <id> <label>", "Check <id>", "Mount <id>", "SyncAndUnmount <id>"
};
