/*
 * A tmpfs of the requested size is mounted over a scratch folder, inside a mount namespace private
 * to the calling thread. Files are put there, and fill() then takes all the remaining space. Any
 * setup failure leaves its reason in m_error with m_mounted false, and fill() then refuses.
 */
#include "tests/support/full_disk.h"

#include "platform/file_saver.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr const char* kFiller = ".filler";

// A private mount namespace for this thread, once: mounts made here stay invisible outside.
bool PrivateMounts(QString& error) {
    // Runs once per thread and caches 0 or the errno. Later fixtures on the same thread reuse the
    // namespace, or see the same error again. Making "/" recursively private keeps the new mounts
    // from propagating to the host.
    static thread_local int result = [] {
        if (::unshare(CLONE_NEWNS) != 0) return errno;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
        return 0;
    }();
    if (result != 0)
        error = QStringLiteral("a private mount namespace needs root (CAP_SYS_ADMIN): ") + SystemErrorText(result);
    return result == 0;
}

} // namespace

QString DiskFullText() { return SystemErrorText(ENOSPC); }

FullDisk::FullDisk(int sizeKiB) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no scratch folder");
        return;
    }
    if (!PrivateMounts(m_error)) return;
    // 1 MiB by default: room for the files a test puts before filling it.
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    // The size option is in KiB, and the tmpfs is mounted with nosuid and nodev.
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
        0) {
        m_error = QStringLiteral("cannot mount a tmpfs: ") + SystemErrorText(errno);
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk() {
    // A lazy detach unmounts even while files are still open. The destructor body runs before
    // m_dir's destructor, so the tmpfs is gone before the folder is removed.
    if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool FullDisk::put(const QString& name, const QByteArray& bytes) {
    QFile f(file(name));
    // Unbuffered writing plus flush makes a short write show up in this result.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) && f.write(bytes) == bytes.size() &&
           f.flush();
}

bool FullDisk::fill() {
    if (!m_mounted) return false;
    const int fd = ::open(QFile::encodeName(file(QString::fromLatin1(kFiller))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Large pieces first, then single bytes until the last page is taken too.
    static const QByteArray piece(64 * 1024, '\0');
    // Each size is written until a write fails, then the size is quartered: 65536, 16384, 4096,
    // 1024, 256, 64, 16, 4, 1.
    for (qsizetype size = piece.size(); size > 0; size /= 4) {
        while (::write(fd, piece.constData(), std::size_t(size)) > 0) {
        }
    }
    bool full = false;
    // Writing one byte at a time continues until an error; the disk counts as full only when that
    // error is ENOSPC.
    for (;;) {
        const ssize_t n = ::write(fd, "", 1);
        if (n < 0) {
            full = errno == ENOSPC;
            break;
        }
    }
    ::close(fd);
    return full;
}

void FullDisk::unfill() { QFile::remove(file(QString::fromLatin1(kFiller))); }

QByteArray FullDisk::bytesOf(const QString& name) const {
    QFile f(file(name));
    // An absent or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
