#include "platform/file_saver.h"
#include "platform/settings_store.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// How the next flock calls on a save's new file go wrong, as file systems and other saves make
// them go wrong.
enum class LockRefusal {
    NoLocks,          // ENOLCK: a file system without locks (an NFS mount without its lock service)
    NotSupported,     // EOPNOTSUPP: likewise
    TakenMeanwhile,   // an older program's clean-up holds the file locked and removes it
    RemovedMeanwhile, // ...or has removed it already
    HeldMeanwhile,    // ...or holds it locked and leaves it there
};
LockRefusal g_lockRefusal = LockRefusal::NoLocks;
int g_lockRefusalsLeft = 0;

int RealFlock(int fd, int operation) { return int(::syscall(SYS_flock, fd, operation)); }

// The path of an open descriptor, empty when unknown.
std::string PathOf(int fd) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

} // namespace

// Every flock of this program passes here; while refusals are set, those on a save's new file
// fail as the refusal says.
extern "C" int flock(int fd, int operation) noexcept {
    const std::string path = g_lockRefusalsLeft > 0 ? PathOf(fd) : std::string();
    if (path.find(".vexa-save-") == std::string::npos) return RealFlock(fd, operation);
    switch (g_lockRefusal) {
    case LockRefusal::NoLocks:
        --g_lockRefusalsLeft;
        errno = ENOLCK;
        return -1;
    case LockRefusal::NotSupported:
        --g_lockRefusalsLeft;
        errno = EOPNOTSUPP;
        return -1;
    case LockRefusal::TakenMeanwhile:
    case LockRefusal::RemovedMeanwhile:
    case LockRefusal::HeldMeanwhile: break;
    }
    // Only the save's own file (open for writing), not those its clean-up looks at.
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) return RealFlock(fd, operation);
    --g_lockRefusalsLeft;
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    RealFlock(other, LOCK_EX | LOCK_NB);
    if (g_lockRefusal == LockRefusal::RemovedMeanwhile) {
        ::unlink(path.c_str());
        ::close(other);
        return RealFlock(fd, operation);
    }
    const int result = RealFlock(fd, operation);
    const int error = errno;
    if (g_lockRefusal != LockRefusal::HeldMeanwhile) ::unlink(path.c_str());
    ::close(other);
    errno = error;
    return result;
}

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(FileSaver, ReplacesTheFileKeepingItsPermissionsAndLeavesNoScratch) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(SaveFileBytes(name, "old"));
    ASSERT_TRUE(QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QString reason;
    ASSERT_TRUE(SaveFileBytes(name, QByteArray(100000, 'x'), &reason)) << qPrintable(reason);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(100000, 'x'));
    const auto kOwnerGroupOthers = QFile::Permissions(0x7077);
    EXPECT_EQ(QFile::permissions(name) & kOwnerGroupOthers, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("a.bin")});
}

TEST(FileSaver, FailuresKeepTheOldFileAndGiveTheSystemsReason) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    const QByteArray old("the user's file");
    ASSERT_TRUE(disk.put(QStringLiteral("a.bin"), old));
    ASSERT_TRUE(disk.fill());
    // A small file (all of it in one write, as a buffered device would keep it until the end)
    // and a large one written in pieces.
    for (const qsizetype size : {qsizetype(634), qsizetype(300000)}) {
        FileSaver file(disk.file(QStringLiteral("a.bin")));
        bool ok = file.open();
        for (qsizetype done = 0; ok && done < size; done += 4096) ok = file.write(QByteArray(4096, 'n'));
        ok = ok && file.commit();
        EXPECT_FALSE(ok) << size;
        EXPECT_EQ(file.errorString(), DiskFullText()) << size;
        EXPECT_EQ(disk.bytesOf(QStringLiteral("a.bin")), old) << size;
        EXPECT_FALSE(file.commit()); // a failed file never commits later
        EXPECT_EQ(disk.bytesOf(QStringLiteral("a.bin")), old) << size;
    }
    EXPECT_EQ(Entries(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("a.bin")}));

    QString reason;
    EXPECT_FALSE(SaveFileBytes(disk.file(QStringLiteral("none/b.bin")), "x", &reason));
    EXPECT_EQ(reason, SystemErrorText(ENOENT));
    EXPECT_EQ(WithReason(QStringLiteral("Erro."), reason), QStringLiteral("Erro.\r\n") + reason);
    EXPECT_EQ(WithReason(QStringLiteral("Erro."), QString()), QStringLiteral("Erro."));

    // Room again: the same save goes through.
    disk.unfill();
    EXPECT_TRUE(SaveFileBytes(disk.file(QStringLiteral("a.bin")), "new", &reason)) << qPrintable(reason);
    EXPECT_EQ(disk.bytesOf(QStringLiteral("a.bin")), QByteArray("new"));
}

TEST(FileSaver, CancelledOrAbandonedSavesLeaveTheOldFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(SaveFileBytes(name, "old"));
    {
        FileSaver file(name);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("new bytes"));
        file.cancel();
        EXPECT_FALSE(file.commit());
    }
    {
        FileSaver file(name);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("new bytes"));
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("a.bin")});
}

// A full disk: the settings file keeps what it had and the store tells the system's reason,
// whether the disk has no room at all, room for less than the change, or no settings file yet.
TEST(SettingsStore, AFullDiskKeepsTheOldSettingsAndIsNamed) {
    struct Case {
        const char* name;
        bool fileBefore;
        qsizetype room;                 // bytes free once the disk is filled
        std::vector<qsizetype> changes; // sizes of changes that do not fit
    };
    const Case cases[] = {
        {"no room", true, 0, {4, 200000}},
        {"a page of room", true, 4096, {200000}},
        {"no settings file yet", false, 0, {4, 200000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
        QSettingsStore store(disk.file(QStringLiteral("s.ini")));
        SettingsKey values;
        values.setInteger(QStringLiteral("N"), 7);
        values.setBinary(QStringLiteral("B"), QByteArray(300, '\x01'));
        if (c.fileBefore) {
            ASSERT_TRUE(store.writeKey(QStringLiteral("K"), values));
            ASSERT_TRUE(store.writeKey(QStringLiteral("L"), values)); // left when K is deleted
        }
        const QByteArray old = disk.bytesOf(QStringLiteral("s.ini"));
        ASSERT_EQ(old.isEmpty(), !c.fileBefore);
        if (c.room > 0) {
            ASSERT_TRUE(disk.put(QStringLiteral("room"), QByteArray(c.room, 'r')));
        }
        ASSERT_TRUE(disk.fill());
        if (c.room > 0) {
            ASSERT_TRUE(QFile::remove(disk.file(QStringLiteral("room"))));
        }

        // Changes that do not fit, and the file keeps its settings.
        for (const qsizetype size : c.changes) {
            SettingsKey more;
            more.setBinary(QStringLiteral("Big"), QByteArray(size, 'b'));
            EXPECT_FALSE(store.writeKey(QStringLiteral("K"), more)) << size;
            EXPECT_EQ(store.errorString(), DiskFullText()) << size;
            if (c.fileBefore && c.room == 0) {
                EXPECT_FALSE(store.deleteKey(QStringLiteral("K"))) << size;
                EXPECT_EQ(store.errorString(), DiskFullText()) << size;
            }
            EXPECT_EQ(disk.bytesOf(QStringLiteral("s.ini")), old) << size;
        }
        SettingsKey read;
        ASSERT_TRUE(store.readKey(QStringLiteral("K"), read));
        EXPECT_EQ(read.integer(QStringLiteral("N")), c.fileBefore ? std::optional<int>(7) : std::nullopt);
        EXPECT_FALSE(read.hasValue(QStringLiteral("Big")));
        const QStringList kept = c.fileBefore ? QStringList{QStringLiteral(".filler"), QStringLiteral("s.ini")}
                                              : QStringList{QStringLiteral(".filler")};
        EXPECT_EQ(Entries(disk.path()), kept);
    }
}

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(FileSaver, AChainOfLinksIsFollowedToTheFileAtItsEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("in/deep")));
    const QString real = dir.filePath(QStringLiteral("real.bin"));
    ASSERT_TRUE(SaveFileBytes(real, "old"));
    // user.bin -> in/first (absolute) -> deep/second (relative to in/) -> ../../real.bin.
    ASSERT_EQ(::symlink("../../real.bin", QFile::encodeName(dir.filePath(QStringLiteral("in/deep/second"))).constData()), 0);
    ASSERT_EQ(::symlink("deep/second", QFile::encodeName(dir.filePath(QStringLiteral("in/first"))).constData()), 0);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("in/first")), dir.filePath(QStringLiteral("user.bin"))));

    QString reason;
    ASSERT_TRUE(SaveFileBytes(dir.filePath(QStringLiteral("user.bin")), "new", &reason)) << qPrintable(reason);
    EXPECT_EQ(Bytes(real), QByteArray("new"));
    for (const char* link : {"user.bin", "in/first", "in/deep/second"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(link))).isSymLink()) << link;
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("real.bin"), QStringLiteral("user.bin")}));
    EXPECT_EQ(Entries(dir.filePath(QStringLiteral("in"))), QStringList{QStringLiteral("first")});
    EXPECT_EQ(Entries(dir.filePath(QStringLiteral("in/deep"))), QStringList{QStringLiteral("second")});

    // A chain whose end is missing makes the file there; a loop is refused and makes nothing.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("in/made.bin")), dir.filePath(QStringLiteral("dangling"))));
    ASSERT_TRUE(SaveFileBytes(dir.filePath(QStringLiteral("dangling")), "made", &reason)) << qPrintable(reason);
    EXPECT_EQ(Bytes(dir.filePath(QStringLiteral("in/made.bin"))), QByteArray("made"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("dangling"))).isSymLink());
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loop2")), dir.filePath(QStringLiteral("loop1"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loop1")), dir.filePath(QStringLiteral("loop2"))));
    EXPECT_FALSE(SaveFileBytes(dir.filePath(QStringLiteral("loop1")), "x", &reason));
    EXPECT_EQ(reason, SystemErrorText(ELOOP));
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("dangling"), QStringLiteral("loop1"), QStringLiteral("loop2"),
                                                QStringLiteral("real.bin"), QStringLiteral("user.bin")}));
}

namespace {

// Sets the time a file was last written to Seconds ago.
bool WrittenAgo(const QString& path, int seconds) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, {now.tv_sec - seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

// Saves killed before their rename (a crash, a kill, a power cut) leave their scratch files; a
// later save of the same file removes those once they lay idle a while, and nothing else.
TEST(FileSaver, ALaterSaveRemovesScratchFilesOfKilledSavesOfThatFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(SaveFileBytes(name, "old"));
    const QByteArray big(200000, 'k');
    for (int killed = 0; killed < 2; ++killed) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSaver file(name);
            if (file.open() && file.write(big)) ::raise(SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    // The second killed save left the first one's file: it was written to just before.
    QStringList killed = Entries(dir.path());
    ASSERT_TRUE(killed.removeOne(QStringLiteral("a.bin")));
    ASSERT_EQ(killed.size(), 2) << qPrintable(killed.join(u' '));
    for (const QString& file : killed) {
        EXPECT_TRUE(file.startsWith(QStringLiteral(".a.bin.vexa-save-"))) << qPrintable(file);
        EXPECT_EQ(QFileInfo(dir.filePath(file)).size(), big.size());
        ASSERT_TRUE(WrittenAgo(dir.filePath(file), 120));
    }

    // Beside them: files that only look like scratch files, the scratch file of another file,
    // and one just made by a save that has not locked it yet.
    const QStringList others = {QStringLiteral(".a.bin.backup"),
                                QStringLiteral(".a.bin.vexa-save-Ab12C"),
                                QStringLiteral(".a.bin.vexa-save-Ab12Cde"),
                                QStringLiteral("a.bin.vexa-save-Ab12Cd"),
                                QStringLiteral(".a.bin.vexa-save-Ab1-Cd"),
                                QStringLiteral(".b.bin.vexa-save-Ab12Cd"),
                                QStringLiteral(".xa.bin.vexa-save-Ab12Cd"),
                                QStringLiteral(".a.bin.vexa-save-Unlckd")};
    for (const QString& other : others) {
        ASSERT_TRUE(SaveFileBytes(dir.filePath(other), "keep"));
        if (other != others.back()) {
            ASSERT_TRUE(WrittenAgo(dir.filePath(other), 120));
        }
    }
    // And a save of the same file still running, idle since long: its file stays and it still
    // commits.
    FileSaver running(name);
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("running"));
    QStringList left = Entries(dir.path());
    for (const QString& file : killed + others + QStringList{QStringLiteral("a.bin")}) left.removeOne(file);
    ASSERT_EQ(left.size(), 1) << qPrintable(left.join(u' ')); // the running save's
    ASSERT_TRUE(WrittenAgo(dir.filePath(left[0]), 120));

    QString reason;
    ASSERT_TRUE(SaveFileBytes(name, "new", &reason)) << qPrintable(reason);
    EXPECT_EQ(Bytes(name), QByteArray("new"));
    QStringList expected = others + left + QStringList{QStringLiteral("a.bin")};
    QStringList kept = Entries(dir.path());
    expected.sort();
    kept.sort();
    EXPECT_EQ(kept, expected);
    ASSERT_TRUE(running.commit()) << qPrintable(running.errorString());
    EXPECT_EQ(Bytes(name), QByteArray("running"));
}

// A save goes on when its new file cannot be locked: on a file system without locks, and when
// another save's clean-up takes the file from it (it then makes another, and removes the one it
// could not use when the clean-up left it there).
TEST(FileSaver, ASaveWhoseLockIsRefusedStillSaves) {
    struct Case {
        const char* name;
        LockRefusal refusal;
        int refusals;
        bool leftoverStays; // a killed save's file: without locks it cannot be told from a running save's
    };
    const Case cases[] = {
        {"no locks", LockRefusal::NoLocks, 1000, true},
        {"locks not supported", LockRefusal::NotSupported, 1000, true},
        {"taken by a clean-up", LockRefusal::TakenMeanwhile, 1, false},
        {"taken by clean-ups three times", LockRefusal::TakenMeanwhile, 3, false},
        {"removed by a clean-up", LockRefusal::RemovedMeanwhile, 1, false},
        {"held by a clean-up that leaves it", LockRefusal::HeldMeanwhile, 1, false},
        {"held every time", LockRefusal::HeldMeanwhile, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("a.bin"));
        ASSERT_TRUE(SaveFileBytes(name, "old"));
        const QString leftover = QStringLiteral(".a.bin.vexa-save-Killed");
        ASSERT_TRUE(SaveFileBytes(dir.filePath(leftover), "killed"));
        ASSERT_TRUE(WrittenAgo(dir.filePath(leftover), 120));

        g_lockRefusal = c.refusal;
        g_lockRefusalsLeft = c.refusals;
        QString reason;
        const bool saved = SaveFileBytes(name, "new", &reason);
        const int refusalsLeft = g_lockRefusalsLeft;
        g_lockRefusalsLeft = 0;
        EXPECT_TRUE(saved) << qPrintable(reason);
        EXPECT_LT(refusalsLeft, c.refusals) << "no lock was refused";
        EXPECT_EQ(Bytes(name), QByteArray("new"));
        const QStringList kept =
            c.leftoverStays ? QStringList{leftover, QStringLiteral("a.bin")} : QStringList{QStringLiteral("a.bin")};
        EXPECT_EQ(Entries(dir.path()), kept);
    }
}

namespace {

// What writer Writer saves as its save number Save: a first line naming both, then bytes that
// follow from them, so that a file made of two saves is told from a whole one.
QByteArray SaveOf(int writer, int save) {
    QByteArray bytes = QByteArray::number(writer) + ' ' + QByteArray::number(save) + '\n';
    for (int i = bytes.size(); i < 16384; ++i) bytes += char((writer * 131 + save * 7 + i) & 0xFF);
    return bytes;
}

bool IsWholeSave(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\n');
    const QList<QByteArray> fields = bytes.left(end).split(' ');
    return end > 0 && fields.size() == 2 && bytes == SaveOf(fields[0].toInt(), fields[1].toInt());
}

} // namespace

// Two programs save one file at the same moment, again and again: every save succeeds, and the
// file is always one whole save of one of them.
TEST(FileSaver, TwoProgramsSavingOneFileAtOnceAllSucceed) {
    constexpr int kWriters = 2;
    constexpr int kSaves = 2000;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(SaveFileBytes(name, SaveOf(9, 0)));
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t writers[kWriters];
    int reports[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            ::close(gate[1]);
            ::close(report[0]);
            char go = 0;
            if (::read(gate[0], &go, 1) < 0) ::_exit(2); // both start together
            int failed = 0;
            int mixed = 0;
            QString firstReason;
            for (int save = 0; save < kSaves; ++save) {
                QString reason;
                if (!SaveFileBytes(name, SaveOf(w, save), &reason)) {
                    if (failed++ == 0) firstReason = reason;
                }
                if (!IsWholeSave(Bytes(name))) ++mixed;
            }
            const QByteArray result =
                QByteArray::number(failed) + ' ' + QByteArray::number(mixed) + ' ' + firstReason.toUtf8();
            if (::write(report[1], result.constData(), std::size_t(result.size())) < 0) ::_exit(2);
            ::_exit(0);
        }
        ::close(report[1]);
        reports[w] = report[0];
    }
    ::close(gate[0]);
    ::close(gate[1]); // go
    int failedAll = 0;
    for (int w = 0; w < kWriters; ++w) {
        QByteArray result;
        char piece[256];
        for (ssize_t n; (n = ::read(reports[w], piece, sizeof piece)) > 0;) result.append(piece, n);
        ::close(reports[w]);
        int status = 0;
        ASSERT_EQ(::waitpid(writers[w], &status, 0), writers[w]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QList<QByteArray> fields = result.split(' ');
        ASSERT_GE(fields.size(), 2) << result.constData();
        failedAll += fields[0].toInt();
        EXPECT_EQ(fields[0].toInt(), 0) << "writer " << w << ": " << result.constData();
        EXPECT_EQ(fields[1].toInt(), 0) << "writer " << w << " read a file that is no whole save";
    }
    std::printf("two programs, one file: %d of %d saves failed\n", failedAll, kWriters * kSaves);
    EXPECT_TRUE(IsWholeSave(Bytes(name)));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("a.bin")});
}

TEST(FileSaver, NewNamesNeverReplaceAFile) {
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("f.zlq"));
    ASSERT_TRUE(SaveFileBytes(from, "one"));
    const auto nameAt = [&](int i) {
        return dir.filePath(i == 0 ? QStringLiteral("f.zlq.bak") : QStringLiteral("f.zlq.%1.bak").arg(i + 1));
    };
    QString reason;
    EXPECT_EQ(CopyFileToNewName(from, nameAt, &reason), nameAt(0)) << qPrintable(reason);
    ASSERT_TRUE(SaveFileBytes(from, "two"));
    EXPECT_EQ(CopyFileToNewName(from, nameAt, &reason), nameAt(1)) << qPrintable(reason);
    // A link in the way counts as a file (its target is not written).
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), nameAt(2)));
    ASSERT_TRUE(SaveFileBytes(from, "three"));
    EXPECT_EQ(CopyFileToNewName(from, nameAt, &reason), nameAt(3)) << qPrintable(reason);
    EXPECT_EQ(Bytes(nameAt(0)), QByteArray("one"));
    EXPECT_EQ(Bytes(nameAt(1)), QByteArray("two"));
    EXPECT_EQ(Bytes(nameAt(3)), QByteArray("three"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));

    // A file made between the look and the rename is not replaced either.
    FileSaver late(nameAt(4));
    ASSERT_TRUE(late.open());
    ASSERT_TRUE(late.write("late"));
    ASSERT_TRUE(SaveFileBytes(nameAt(4), "first"));
    EXPECT_FALSE(late.commitAsNew());
    EXPECT_EQ(late.errorNumber(), EEXIST);
    EXPECT_EQ(Bytes(nameAt(4)), QByteArray("first"));

    EXPECT_TRUE(CopyFileToNewName(dir.filePath(QStringLiteral("none")), nameAt, &reason).isEmpty());
    EXPECT_FALSE(reason.isEmpty());
}
