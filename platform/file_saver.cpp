#include "platform/file_saver.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// A new file is written beside its target as "." + the target's name + kScratchMark + six
// random letters or digits, and held under an exclusive lock (flock) until it is renamed or
// removed. The mark tells these files apart from anything a user keeps beside the file.
constexpr char kScratchMark[] = ".vexa-save-";
constexpr int kScratchRandom = 6;
// A scratch file nobody wrote to for this long, and that no save holds locked, was left by a
// killed save.
constexpr time_t kScratchIdleSeconds = 60;
// New files a save makes before it gives up making one its own (each taken from it by another
// save's clean-up; in practice that happens at most once).
constexpr int kScratchAttempts = 8;
// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : (slash == 0 ? QByteArray("/") : QByteArray("."));
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The file a save of Path replaces: Path itself, or the end of the chain of symbolic links it
// starts (a relative link is taken from the folder of the link); a missing file ends the chain
// there (a save creates it). Answers an empty path with Error set for a loop.
QByteArray FinalTarget(QByteArray path, int& error) {
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        if (links == kMaxLinks) {
            error = ELOOP;
            return {};
        }
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), std::size_t(target.size()));
        if (n < 0) {
            error = errno;
            return {};
        }
        if (n >= target.size()) continue; // the link changed meanwhile: read it again
        target.truncate(n);
        if (!target.startsWith('/') && path.contains('/')) target = path.left(path.lastIndexOf('/') + 1) + target;
        path = target;
    }
}

bool IsScratchOf(const char* entry, const QByteArray& prefix) {
    const std::size_t length = std::strlen(entry);
    if (length != std::size_t(prefix.size()) + kScratchRandom ||
        std::strncmp(entry, prefix.constData(), std::size_t(prefix.size())) != 0)
        return false;
    for (const char* c = entry + prefix.size(); *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

// Removes the scratch files of Target that a save killed before its rename left behind: the
// files named as FileSaver names them for that target alone, that no save holds locked and
// that nobody wrote to lately. A save holds its file locked from just after making it; a file
// made moments ago may be one whose save has not taken its lock yet, so it is left alone.
// Where the file system has no locks, nothing is ever taken for stale.
void RemoveStaleScratch(const QByteArray& target) {
    const QByteArray prefix = '.' + NameOf(target) + kScratchMark;
    const int folder = ::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsScratchOf(entry->d_name, prefix)) continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        struct stat named {};
        // Not written to lately (nor in the future: a clock set back), free, and still the file
        // of that name.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && now.tv_sec - info.st_mtim.tv_sec >= kScratchIdleSeconds &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == info.st_dev && named.st_ino == info.st_ino)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(entries); // closes Folder too
}

// What became of a new file a save just made.
enum class Scratch {
    Held,    // the save's to use (locked, or unlocked where there are no locks)
    Refused, // another holds its lock; still there under its name, and this save's to remove
    Gone,    // another save's clean-up removed it: the name is no longer this save's
};

// Marks the new file Fd, just made as Path, as in use until it is renamed or removed (see
// RemoveStaleScratch). A file system without locks (ENOLCK, EOPNOTSUPP) gives none, and the
// file is used unlocked: the save goes on all the same. A file whose lock another holds is
// refused unless Last, when a file still there is used unlocked.
Scratch HoldScratch(int fd, const QByteArray& path, bool last) {
    int locked = 0;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    const bool refused = locked != 0 && errno == EWOULDBLOCK && !last;
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) != 0) return refused ? Scratch::Gone : Scratch::Held; // nothing to tell: the writes will
    if (mine.st_nlink == 0 || ::lstat(path.constData(), &named) != 0 || named.st_dev != mine.st_dev ||
        named.st_ino != mine.st_ino)
        return Scratch::Gone;
    return refused ? Scratch::Refused : Scratch::Held;
}

mode_t NewFileMode() {
    // The mode a newly created file gets: rw for all, less the process umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Renames From to To unless To exists (EEXIST then). File systems without an atomic way
// (RENAME_NOREPLACE, or failing that a hard link) are checked first and then renamed.
bool RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::link(from, to) == 0) {
        ::unlink(from);
        return true;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    struct stat info {};
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from, to) == 0;
}

void SyncFolder(const QByteArray& path) {
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    const int fd = ::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

QString FileSaver::newFileName() const { return m_fd >= 0 ? QFile::decodeName(m_scratch) : QString(); }

bool FileSaver::fail(int error) {
    if (m_error.isEmpty()) {
        m_error = SystemErrorText(error);
        m_errorNumber = error;
    }
    cancel();
    return false;
}

bool FileSaver::open() {
    if (m_fd >= 0) return true;
    if (!m_error.isEmpty()) return false;
    if (m_fileName.isEmpty()) return fail(ENOENT);
    int error = 0;
    m_target = FinalTarget(QFile::encodeName(m_fileName), error);
    if (error != 0) return fail(error);
    RemoveStaleScratch(m_target);
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray pattern =
        m_target.left(slash + 1) + '.' + m_target.mid(slash + 1) + kScratchMark + QByteArray(kScratchRandom, 'X');
    for (int attempt = 1;; ++attempt) {
        m_scratch = pattern;
        m_fd = ::mkostemp(m_scratch.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_scratch.clear();
            return fail(errno);
        }
        const Scratch held = HoldScratch(m_fd, m_scratch, attempt == kScratchAttempts);
        if (held == Scratch::Held) break;
        // Taken by another save's clean-up: a new one. What this save made and cannot use goes
        // (the clean-up holding it then finds the name gone and removes nothing).
        if (held == Scratch::Refused) ::unlink(m_scratch.constData());
        ::close(m_fd);
        m_fd = -1;
        m_scratch.clear();
        if (attempt == kScratchAttempts) return fail(ENOENT);
    }
    struct stat old {};
    const mode_t mode = ::stat(m_target.constData(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (::fchmod(m_fd, mode) != 0) return fail(errno);
    return true;
}

int WriteFully(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

bool FileSaver::write(const char* data, qint64 size) {
    if (m_fd < 0) return m_error.isEmpty() ? fail(EBADF) : false;
    const int error = WriteFully(m_fd, data, size);
    return error == 0 || fail(error);
}

bool FileSaver::commit() { return finish(true); }

bool FileSaver::commitAsNew() { return finish(false); }

bool FileSaver::finish(bool replace) {
    if (m_fd < 0) return m_error.isEmpty() ? fail(EBADF) : false;
    if (::fsync(m_fd) != 0) return fail(errno);
    // The lock stays with a second descriptor until the rename, so that no other save takes the
    // file for a stale one meanwhile.
    const int lock = ::dup(m_fd);
    if (lock < 0) return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    // A close can still report a delayed write error (network file systems).
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        ::close(lock);
        return fail(error);
    }
    const bool renamed = replace ? ::rename(m_scratch.constData(), m_target.constData()) == 0
                                 : RenameNoReplace(m_scratch.constData(), m_target.constData());
    const int error = errno;
    ::close(lock);
    if (!renamed) return fail(error);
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

namespace {

// Copies the whole of Source (from its start) into File and commits it, replacing the target
// or only as a new file.
bool CopyInto(QFile& source, FileSaver& file, bool replace) {
    bool copied = source.seek(0) && file.open();
    QByteArray piece;
    while (copied && !source.atEnd()) {
        piece = source.read(65536);
        copied = source.error() == QFileDevice::NoError && file.write(piece);
    }
    return copied && (replace ? file.commit() : file.commitAsNew());
}

QString ReasonOf(const FileSaver& file, const QFile& source) {
    return file.errorString().isEmpty() ? source.errorString() : file.errorString();
}

} // namespace

bool CopyFileSafely(const QString& from, const QString& to, QString* reason) {
    QFile source(from);
    FileSaver file(to);
    const bool copied = source.open(QIODevice::ReadOnly) && CopyInto(source, file, true);
    if (!copied && reason) *reason = ReasonOf(file, source);
    return copied;
}

QString CopyFileToNewName(const QString& from, const std::function<QString(int)>& nameAt, QString* reason) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (reason) *reason = source.errorString();
        return {};
    }
    constexpr int kMaxNames = 10000;
    for (int i = 0; i < kMaxNames; ++i) {
        const QString name = nameAt(i);
        const QFileInfo info(name);
        if (info.exists() || info.isSymLink()) continue;
        FileSaver file(name);
        if (CopyInto(source, file, false)) return name;
        // Another file took the name meanwhile: the next one.
        if (file.errorNumber() == EEXIST) continue;
        if (reason) *reason = ReasonOf(file, source);
        return {};
    }
    if (reason) *reason = SystemErrorText(EEXIST);
    return {};
}
