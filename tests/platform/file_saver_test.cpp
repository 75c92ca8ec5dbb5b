#include "platform/file_saver.h"
#include "platform/settings_store.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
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
