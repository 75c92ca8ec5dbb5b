#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A real full file system: a small tmpfs mounted on a scratch folder in a private mount
// namespace of the calling thread (the host's mounts are not touched), into which a test puts
// the user's files and then fills every last byte. Mounting needs root (CAP_SYS_ADMIN), which
// CI has; without it the fixture reports the failure and the test fails: it never skips.
class FullDisk {
public:
    // `sizeKiB`: the size of the file system (rounded up to whole pages).
    explicit FullDisk(int sizeKiB = 1024);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Empty when the tmpfs is mounted; else why not (the caller fails the test with it).
    const QString& error() const { return m_error; }
    // The mounted folder.
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return path() + u'/' + name; }

    // Writes a file before the disk is filled (the user's file that a save must not lose).
    bool put(const QString& name, const QByteArray& bytes);
    // Takes the rest of the space: a write of one more byte fails with ENOSPC.
    bool fill();
    // Frees the filler again.
    void unfill();

    // The bytes of a file (empty when absent).
    QByteArray bytesOf(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
};

// The system's text for a full disk ("No space left on device", in the process locale).
QString DiskFullText();
