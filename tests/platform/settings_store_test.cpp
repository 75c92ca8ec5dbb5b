#include "platform/file_saver.h"
#include "platform/settings_store.h"
#include "tests/support/full_disk.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

namespace {

// The values a settings file holds as QSettings reads it from the disk: its bytes are read
// with QFile and parsed under a name this process never opened before (QSettings answers a
// name it has seen from its memory).
QMap<QString, QVariant> SettingsOnDisk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("copy.ini")));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) return {};
    copy.close();
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Points the runtime folder (XDG_RUNTIME_DIR) elsewhere while it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& path) : m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        if (m_had) m_old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Fills Disk leaving Room bytes free.
bool FillLeaving(FullDisk& disk, qsizetype room) {
    if (room > 0 && !disk.put(QStringLiteral("room"), QByteArray(room, 'r'))) return false;
    if (!disk.fill()) return false;
    return room == 0 || QFile::remove(disk.file(QStringLiteral("room")));
}

QByteArray Pattern(qsizetype size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7 + seed * 31 + i / 256) & 0xFF);
    return bytes;
}

} // namespace

// The stored file is what QSettings reads: every value the store writes comes back from the
// disk as it was written, and what another writer of the file put there (in QSettings' own
// form: lists, rectangles, keys of one part, odd names) stays as it was.
TEST(SettingsStore, TheFileIsReadByQSettingsAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vexa.ini"));
    QMap<QString, QVariant> foreign;
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue(QStringLiteral("Top"), QStringLiteral("one part"));
        other.setValue(QStringLiteral("General/Kept"), 5);
        // QSettings writes this key so that it reads back from the disk as "General/kept",
        // though in this process it answers it as given: the store goes by the disk.
        other.setValue(QStringLiteral("general/kept"), QStringLiteral("lower"));
        other.setValue(QStringLiteral("Outro/Lista"), QStringList{QStringLiteral("a"), QStringLiteral("@b, c"), QString()});
        other.setValue(QStringLiteral("Outro/Ret"), QRect(1, -2, 30, 40));
        other.setValue(QStringLiteral("Outro/Ponto"), QPoint(7, 8));
        other.setValue(QStringLiteral("Outro/Nada"), QVariant());
        other.setValue(QStringLiteral("Outro/sub/Fundo"), QStringLiteral("deep"));
        other.setValue(QStringLiteral("Grupo com espaço/Chave ç%=;"), QStringLiteral("v"));
        other.sync();
        ASSERT_EQ(other.status(), QSettings::NoError);
    }
    foreign = SettingsOnDisk(path);
    ASSERT_EQ(foreign.size(), 9);

    struct Value {
        const char* name;
        QVariant value;
    };
    QByteArray allBytes(256, '\0');
    for (int i = 0; i < 256; ++i) allBytes[i] = char(i);
    const Value values[] = {
        {"integer", -2147483647 - 1},
        {"empty text", QString()},
        {"blanks at both ends", QStringLiteral("  a b  ")},
        {"syntax", QStringLiteral("a,b;c=d#e[f]\"g\"\\h'i")},
        {"line ends", QStringLiteral("um\r\ndois\tt\x01\x1f\x7f")},
        {"hex digit after an escape", QStringLiteral("\x01"
                                                     "Af9\x02"
                                                     "b")},
        {"at sign", QStringLiteral("@ByteArray(x)")},
        {"nul", QString::fromLatin1("a\0b", 3)},
        {"accents and beyond", QString::fromUtf8("Usina São João \xe2\x82\xac \xf0\x9f\x98\x80")},
        {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("1")},
        {"every byte", allBytes},
        {"bytes with hex digits after escapes", QByteArray("\x80"
                                                           "AB\x00"
                                                           "1\xff"
                                                           "f",
                                                           7)},
        {"empty bytes", QByteArray("")},
    };
    QSettingsStore store(path);
    SettingsKey written;
    for (const Value& v : values) written.values().insert(QString::fromLatin1(v.name), v.value);
    written.values().insert(QString::fromUtf8("name: ç/€ 1%"), QStringLiteral("odd name"));
    ASSERT_TRUE(store.writeKey(QStringLiteral("VEXA_EDITOR"), written)) << qPrintable(store.errorString());

    const QMap<QString, QVariant> onDisk = SettingsOnDisk(path);
    for (const Value& v : values) {
        SCOPED_TRACE(v.name);
        const QVariant read = onDisk.value(QStringLiteral("VEXA_EDITOR/") + QString::fromLatin1(v.name));
        if (v.value.typeId() == QMetaType::QByteArray) {
            EXPECT_EQ(read.typeId(), QMetaType::QByteArray);
            EXPECT_EQ(read.toByteArray(), v.value.toByteArray());
        } else {
            EXPECT_EQ(read.typeId(), QMetaType::QString);
            EXPECT_EQ(read.toString(), v.value.toString());
        }
    }
    EXPECT_EQ(onDisk.value(QString::fromUtf8("VEXA_EDITOR/name: ç/€ 1%")), QStringLiteral("odd name"));
    for (auto it = foreign.cbegin(); it != foreign.cend(); ++it) {
        SCOPED_TRACE(qPrintable(it.key()));
        ASSERT_TRUE(onDisk.contains(it.key()));
        EXPECT_EQ(onDisk.value(it.key()), it.value());
    }
    EXPECT_EQ(onDisk.size(), foreign.size() + qsizetype(std::size(values)) + 1);

    // The store reads its own file back, and a delete takes the key and nothing else.
    SettingsKey read;
    ASSERT_TRUE(store.readKey(QStringLiteral("VEXA_EDITOR"), read));
    EXPECT_EQ(read.integer(QStringLiteral("integer")), -2147483647 - 1);
    EXPECT_EQ(read.binary(QStringLiteral("every byte")), allBytes);
    ASSERT_TRUE(store.deleteKey(QStringLiteral("VEXA_EDITOR"))) << qPrintable(store.errorString());
    EXPECT_EQ(SettingsOnDisk(path), foreign);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Vexa.ini")});
}

// Wherever the runtime folder is and however full, a save writes the whole new configuration
// when the configuration's own disk has room, and otherwise leaves the old one and tells the
// system's reason: also at the first save, with no configuration file yet.
TEST(SettingsStore, ASaveIsWholeOrNoneWhateverTheRuntimeFolder) {
    enum class Runtime { AFewKiBFree, NoneFree, Absent };
    enum class Config { Room, Full, FullAtTheFirstSave };
    struct Case {
        const char* name;
        Runtime runtime;
        Config config;
    };
    const Case cases[] = {
        {"runtime folder with a few KiB free", Runtime::AFewKiBFree, Config::Room},
        {"runtime folder full", Runtime::NoneFree, Config::Room},
        {"no runtime folder", Runtime::Absent, Config::Room},
        {"configuration's disk full, runtime folder with a few KiB", Runtime::AFewKiBFree, Config::Full},
        {"configuration's disk full, runtime folder full", Runtime::NoneFree, Config::Full},
        {"configuration's disk full, no runtime folder", Runtime::Absent, Config::Full},
        {"first save on a full disk, runtime folder with a few KiB", Runtime::AFewKiBFree, Config::FullAtTheFirstSave},
        {"first save on a full disk, runtime folder full", Runtime::NoneFree, Config::FullAtTheFirstSave},
        {"first save on a full disk, no runtime folder", Runtime::Absent, Config::FullAtTheFirstSave},
    };
    // The configuration grows by a large value: a short copy of the old one fits the runtime
    // folder's few KiB, the new one does not.
    const QByteArray oldBig = Pattern(1024, 1);
    const QByteArray newBig = Pattern(64 * 1024, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
        const QString path = disk.file(QStringLiteral("Vexa.ini"));
        QSettingsStore store(path);
        if (c.config != Config::FullAtTheFirstSave) {
            // The value that grows is in the first group, so that a cut-short file loses the last one.
            SettingsKey a;
            a.setBinary(QStringLiteral("Big"), oldBig);
            SettingsKey z;
            z.setInteger(QStringLiteral("N"), 1);
            ASSERT_TRUE(store.writeKey(QStringLiteral("A"), a)) << qPrintable(store.errorString());
            ASSERT_TRUE(store.writeKey(QStringLiteral("Z"), z)) << qPrintable(store.errorString());
        }
        const QByteArray before = disk.bytesOf(QStringLiteral("Vexa.ini"));
        ASSERT_EQ(before.isEmpty(), c.config == Config::FullAtTheFirstSave);
        if (c.config != Config::Room) {
            ASSERT_TRUE(disk.fill());
        }

        // The runtime folder the save meets.
        FullDisk runtimeDisk;
        ASSERT_TRUE(runtimeDisk.error().isEmpty()) << qPrintable(runtimeDisk.error());
        // A runtime folder is the user's alone; Qt takes no other.
        ASSERT_TRUE(QFile::setPermissions(runtimeDisk.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QTemporaryDir absent;
        if (c.runtime == Runtime::AFewKiBFree) {
            ASSERT_TRUE(FillLeaving(runtimeDisk, 40 * 1024));
        }
        if (c.runtime == Runtime::NoneFree) {
            ASSERT_TRUE(FillLeaving(runtimeDisk, 0));
        }
        RuntimeFolder runtime(c.runtime == Runtime::Absent ? absent.filePath(QStringLiteral("none")) : runtimeDisk.path());

        SettingsKey change;
        change.setBinary(QStringLiteral("Big"), newBig);
        const bool saved = store.writeKey(QStringLiteral("A"), change);
        const QMap<QString, QVariant> onDisk = SettingsOnDisk(path);
        if (c.config == Config::Room) {
            EXPECT_TRUE(saved) << qPrintable(store.errorString());
            EXPECT_EQ(onDisk.value(QStringLiteral("A/Big")).toByteArray(), newBig);
            EXPECT_EQ(onDisk.value(QStringLiteral("Z/N")), QStringLiteral("1"));
            EXPECT_EQ(onDisk.size(), 2);
            EXPECT_EQ(FilesIn(disk.path()), QStringList{QStringLiteral("Vexa.ini")});
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(store.errorString(), DiskFullText());
            EXPECT_EQ(disk.bytesOf(QStringLiteral("Vexa.ini")), before);
            const QStringList kept = c.config == Config::Full
                                         ? QStringList{QStringLiteral(".filler"), QStringLiteral("Vexa.ini")}
                                         : QStringList{QStringLiteral(".filler")};
            EXPECT_EQ(FilesIn(disk.path()), kept);
        }
        // Nothing is left in the runtime folder.
        QStringList runtimeLeft = FilesIn(runtimeDisk.path());
        runtimeLeft.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(runtimeLeft, QStringList());
        EXPECT_EQ(QDir(runtimeDisk.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }
}
