#include "platform/file_saver.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t NewFileMode() {
    // The mode a newly created file gets: rw for all, less the process umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncFolder(const QByteArray& path) {
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : (slash == 0 ? QByteArray("/") : QByteArray("."));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

QString SystemErrorText(int error) {
    char buffer[256] = {};
    // GNU strerror_r: answers a text that may or may not be in the buffer.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

QString WithReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + QStringLiteral("\r\n") + reason;
}

FileSaver::FileSaver(QString fileName) : m_fileName(std::move(fileName)) {}

FileSaver::~FileSaver() { cancel(); }

bool FileSaver::fail(int error) {
    if (m_error.isEmpty()) m_error = SystemErrorText(error);
    cancel();
    return false;
}

bool FileSaver::open() {
    if (m_fd >= 0) return true;
    if (!m_error.isEmpty()) return false;
    if (m_fileName.isEmpty()) return fail(ENOENT);
    const QFileInfo info(m_fileName);
    m_target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : m_fileName);
    const qsizetype slash = m_target.lastIndexOf('/');
    m_scratch = m_target.left(slash + 1) + '.' + m_target.mid(slash + 1) + ".XXXXXX";
    m_fd = ::mkostemp(m_scratch.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_scratch.clear();
        return fail(errno);
    }
    struct stat old {};
    const mode_t mode = ::stat(m_target.constData(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (::fchmod(m_fd, mode) != 0) return fail(errno);
    return true;
}

bool FileSaver::write(const char* data, qint64 size) {
    if (m_fd < 0) return m_error.isEmpty() ? fail(EBADF) : false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool FileSaver::commit() {
    if (m_fd < 0) return m_error.isEmpty() ? fail(EBADF) : false;
    if (::fsync(m_fd) != 0) return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    // A close can still report a delayed write error (network file systems).
    if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    if (::rename(m_scratch.constData(), m_target.constData()) != 0) return fail(errno);
    m_scratch.clear();
    SyncFolder(m_target);
    return true;
}

void FileSaver::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_scratch.isEmpty()) {
        ::unlink(m_scratch.constData());
        m_scratch.clear();
    }
}

bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason) {
    FileSaver file(fileName);
    const bool saved = file.open() && file.write(bytes) && file.commit();
    if (!saved && reason) *reason = file.errorString();
    return saved;
}

bool CopyFileSafely(const QString& from, const QString& to, QString* reason) {
    QFile source(from);
    FileSaver file(to);
    bool copied = source.open(QIODevice::ReadOnly) && file.open();
    QByteArray piece;
    while (copied && !source.atEnd()) {
        piece = source.read(65536);
        copied = source.error() == QFileDevice::NoError && file.write(piece);
    }
    copied = copied && file.commit();
    if (!copied && reason) *reason = file.errorString().isEmpty() ? source.errorString() : file.errorString();
    return copied;
}
