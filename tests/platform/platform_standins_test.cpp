#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/system_language.h"
#include "platform/version_resource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SystemLanguage, LocalesMapToLanguageIds) {
    struct Row {
        const char* locale;
        int id;
    } rows[] = {
        {"pt_BR", 1046}, {"pt_PT", 2070}, {"en_US", 1033}, {"en_GB", 2057}, {"de_DE", 1031},
        {"es_ES", 3082}, {"pt_AO", 1046}, {"fr_BE", 1036}, {"C", 1033},
    };
    // The rows cover exact matches and fallbacks: pt_AO takes pt_BR's id and the C locale takes
    // en_US's; each failure message names the locale.
    for (const Row& r : rows) EXPECT_EQ(LanguageIdOfLocale(QLocale(QString::fromLatin1(r.locale))), r.id) << r.locale;
}

TEST(SettingsStore, KeysAreWrittenMergedAndDeleted) {
    QTemporaryDir dir;
    QSettingsStore store(dir.filePath(QStringLiteral("s.ini")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("K")));

    SettingsKey first;
    first.setInteger(QStringLiteral("N"), -7);
    first.setString(QStringLiteral("S"), QStringLiteral("a\r\nb"));
    first.setBinary(QStringLiteral("B"), QByteArray("\x00\x01\xff", 3));
    ASSERT_TRUE(store.writeKey(QStringLiteral("K"), first));
    SettingsKey second;
    second.setInteger(QStringLiteral("N"), 12);
    // A second write of the same key merges: it replaces N but leaves S and B from the first write
    // in place.
    ASSERT_TRUE(store.writeKey(QStringLiteral("K"), second));

    SettingsKey read;
    ASSERT_TRUE(store.keyExists(QStringLiteral("K")));
    ASSERT_TRUE(store.readKey(QStringLiteral("K"), read));
    EXPECT_EQ(read.integer(QStringLiteral("N")), 12);
    EXPECT_EQ(read.string(QStringLiteral("S")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(read.binary(QStringLiteral("B")), QByteArray("\x00\x01\xff", 3));
    // Kinds are not mixed up: text is no binary value and bytes are no integer.
    EXPECT_FALSE(read.binary(QStringLiteral("S")));
    EXPECT_FALSE(read.integer(QStringLiteral("B")));
    // binarySize answers -1 for a value that is not binary.
    EXPECT_EQ(read.binarySize(QStringLiteral("S")), -1);

    ASSERT_TRUE(store.deleteKey(QStringLiteral("K")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("K")));
}

TEST(VersionResource, OnlyTheProgramFileHasOne) {
    VersionResource own;
    ASSERT_TRUE(ReadVersionResource(ProgramFile(), own));
    EXPECT_EQ(own.language, 1046);
    // FileVersion must have four dot-separated parts, hence three dots.
    EXPECT_EQ(own.strings.value(QStringLiteral("FileVersion")).count(u'.'), 3);

    QTemporaryDir dir;
    VersionResource other;
    // A folder has no version resource, and the failed read leaves the strings empty.
    EXPECT_FALSE(ReadVersionResource(dir.path(), other));
    EXPECT_TRUE(other.strings.isEmpty());
}
