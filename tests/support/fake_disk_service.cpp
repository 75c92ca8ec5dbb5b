/*
 * A scripted removable-disk service. Each call first appends a line to `calls`, then answers from
 * the public fields. Format and Check pass (code, value, text) to the report callback, and a true
 * answer stops the operation with false.
 */
#include "tests/support/fake_disk_service.h"

bool FakeDiskService::ListDrives(std::vector<RemovableDrive>& out) {
    calls << QStringLiteral("ListDrives");
    if (listFails) return false;
    out = drives;
    return true;
}

bool FakeDiskService::Format(const QString& id, const QString& label, const Report& report) {
    calls << QStringLiteral("Format ") + id + QLatin1Char(' ') + label;
    // Code 0 is reported three times, with values 0, 50 and 100.
    for (int p : {0, 50, 100})
        if (report(0, p, {})) return false;
    if (report(14, 0, QStringLiteral("  mkfs.fat: FAT16, label ") + label + QStringLiteral("  "))) return false;
    // Code 1 is sent only when formatting succeeds. The final code 11 carries 1 or 0, and its
    // answer is ignored.
    if (formatSucceeds && report(1, 0, {})) return false;
    report(11, formatSucceeds ? 1 : 0, {});
    return true;
}

bool FakeDiskService::Check(const QString& id, const Report& report) {
    calls << QStringLiteral("Check ") + id;
    // Each scripted line goes out as code 14, followed by code 11 carrying the outcome.
    for (const QString& line : checkLines)
        if (report(14, 0, line)) return false;
    report(11, checkSucceeds ? 1 : 0, {});
    return true;
}

QString FakeDiskService::Mount(const QString& id) {
    calls << QStringLiteral("Mount ") + id;
    return mountFolder;
}

bool FakeDiskService::SyncAndUnmount(const QString& id) {
    calls << QStringLiteral("SyncAndUnmount ") + id;
    return true;
}
