#include "platform/file_saver.h"
#include "platform/settings_store.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(SettingsStore, AFullDiskKeepsTheOldSettings) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    QSettingsStore store(disk.file(QStringLiteral("s.ini")));
    SettingsKey values;
    values.setInteger(QStringLiteral("N"), 7);
    values.setBinary(QStringLiteral("B"), QByteArray(300, '\x01'));
    ASSERT_TRUE(store.writeKey(QStringLiteral("K"), values));
    const QByteArray old = disk.bytesOf(QStringLiteral("s.ini"));
    ASSERT_FALSE(old.isEmpty());
    ASSERT_TRUE(disk.fill());

    // A small change and a large one: neither fits, and the file keeps its settings.
    for (const qsizetype size : {qsizetype(4), qsizetype(200000)}) {
        SettingsKey more;
        more.setBinary(QStringLiteral("Big"), QByteArray(size, 'b'));
        EXPECT_FALSE(store.writeKey(QStringLiteral("K"), more)) << size;
        EXPECT_FALSE(store.deleteKey(QStringLiteral("K"))) << size;
        EXPECT_EQ(disk.bytesOf(QStringLiteral("s.ini")), old) << size;
    }
    SettingsKey read;
    ASSERT_TRUE(store.readKey(QStringLiteral("K"), read));
    EXPECT_EQ(read.integer(QStringLiteral("N")), 7);
    EXPECT_FALSE(read.hasValue(QStringLiteral("Big")));
    EXPECT_EQ(Entries(disk.path()), (QStringList{QStringLiteral(".filler"), QStringLiteral("s.ini")}));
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

// Saves killed before their rename (a crash, a kill, a power cut) leave their scratch files; the
// next save of the same file removes those, and nothing else.
TEST(FileSaver, TheNextSaveRemovesScratchFilesOfKilledSavesOfThatFile) {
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
    // The second killed save already removed the first one's file.
    QStringList left = Entries(dir.path());
    ASSERT_EQ(left.size(), 2) << qPrintable(left.join(u' '));
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".a.bin."))) << qPrintable(left[0]);
    EXPECT_EQ(QFileInfo(dir.filePath(left[0])).size(), big.size());

    // Beside it: files that only look like scratch files, and the scratch file of another file.
    const QStringList others = {QStringLiteral(".a.bin.backup"),
                                QStringLiteral(".a.bin.vexa-save-Ab12C"),
                                QStringLiteral(".a.bin.vexa-save-Ab12Cde"),
                                QStringLiteral("a.bin.vexa-save-Ab12Cd"),
                                QStringLiteral(".a.bin.vexa-save-Ab1-Cd"),
                                QStringLiteral(".b.bin.vexa-save-Ab12Cd"),
                                QStringLiteral(".xa.bin.vexa-save-Ab12Cd")};
    for (const QString& other : others) ASSERT_TRUE(SaveFileBytes(dir.filePath(other), "keep"));
    // And a save of the same file still running: its file stays and it still commits.
    FileSaver running(name);
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("running"));

    QString reason;
    ASSERT_TRUE(SaveFileBytes(name, "new", &reason)) << qPrintable(reason);
    EXPECT_EQ(Bytes(name), QByteArray("new"));
    left = Entries(dir.path());
    for (const QString& other : others) EXPECT_TRUE(left.removeOne(other)) << qPrintable(other);
    EXPECT_TRUE(left.removeOne(QStringLiteral("a.bin")));
    ASSERT_EQ(left.size(), 1) << qPrintable(left.join(u' ')); // the running save's
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".a.bin.vexa-save-")));
    ASSERT_TRUE(running.commit()) << qPrintable(running.errorString());
    EXPECT_EQ(Bytes(name), QByteArray("running"));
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
