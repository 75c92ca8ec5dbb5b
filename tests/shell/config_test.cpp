/*
 * Tests how TCommonConfig loads and saves its settings group through a QSettingsStore ini file.
 * The group holds window bounds, a 24-byte Params record, a 176-byte Comunic record, editor
 * preferences, the dock layout and the last project folder, while a remembered password is kept in
 * a secret store. ConfigTest gives each test its own ini file and program folder in a temporary
 * directory, plus a fake window and the scripted prompter. NewConfig wires a configuration to
 * these the way the main window does, with the editor preferences loaded and saved through
 * callbacks. Put writes raw values with QSettings to imitate old or damaged files, and Stored
 * reads the group back through the store for byte-level checks.
 */
#include "model/base/byte_io.h"
#include "model/base/errors.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/common_config.h"
#include "shell/editor_prefs.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/full_disk.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The settings group name, also used as the item key in the secret store.
const QString kKey = QStringLiteral("VEXA_EDITOR");

// Records bounds in plain fields. Each fit request appends the four values as they stood at that
// moment, so the test can see when and with what values fitting happened.
struct FakeWindow final : WindowBounds {
    int top = 1, left = 2, width = 3, height = 4;
    int boundsTop() const override { return top; }
    int boundsLeft() const override { return left; }
    int boundsWidth() const override { return width; }
    int boundsHeight() const override { return height; }
    void setBoundsTop(int v) override { top = v; }
    void setBoundsLeft(int v) override { left = v; }
    void setBoundsWidth(int v) override { width = v; }
    void setBoundsHeight(int v) override { height = v; }
    // The bounds as they stood when the window was asked to fit them on its screen.
    void fitBoundsOnScreen() override { fitted.push_back({top, left, width, height}); }
    std::vector<std::array<int, 4>> fitted;
};

// A settings file of its own, a program folder below a scratch folder and the scripted prompter.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_iniFile = m_dir.filePath(QStringLiteral("settings.ini"));
        m_store = std::make_unique<QSettingsStore>(m_iniFile);
        QDir(m_dir.path()).mkpath(QStringLiteral("inst/bin"));
        // The program folder is pointed below the scratch folder; TearDown passes an empty path to
        // clear the override.
        OverrideProgramFolder(m_dir.filePath(QStringLiteral("inst/bin")));
        // The folder of the last project is the process's: a project test run before this one
        // (shuffled order) leaves its folder there.
        LastProjectFolder().clear();
    }
    void TearDown() override {
        OverrideProgramFolder({});
        LastProjectFolder().clear();
    }

    // A configuration wired like the main window's.
    std::unique_ptr<TCommonConfig> NewConfig() {
        auto c = std::make_unique<TCommonConfig>(kKey);
        c->Store = m_store.get();
        c->MainWindow = &m_window;
        c->OnLoadValues = [this](TCommonConfig& s, int& e) { e = ReadEditorPrefs(s, m_prefs); };
        c->OnSaveValues = [this](TCommonConfig& s, int& e) { e = WriteEditorPrefs(s, m_prefs); };
        return c;
    }

    // Writes raw values into the key, as an older program or a damaged file could have left them.
    void Put(const QString& name, const QVariant& value) {
        QSettings s(m_iniFile, QSettings::IniFormat);
        s.setValue(kKey + u'/' + name, value);
    }
    // All four main-window bounds set to 100. A load fails without them.
    void PutBounds() {
        for (const char* n : {"MainForm_Top", "MainForm_Left", "MainForm_Width", "MainForm_Height"})
            Put(QString::fromLatin1(n), 100);
    }
    // Reads the whole group back through the store.
    SettingsKey Stored() {
        SettingsKey key;
        m_store->readKey(kKey, key);
        return key;
    }

    QTemporaryDir m_dir;
    QString m_iniFile;
    std::unique_ptr<QSettingsStore> m_store;
    FakeWindow m_window;
    TEditorPrefs m_prefs;
    ScopedPrompter m_prompter;
};

TEST_F(ConfigTest, LoadTable) {
    const QByteArray defaults = DefaultLinkSettings();
    QByteArray custom = defaults;
    // Changing byte 0 makes an accepted record different from the defaults.
    custom[0] = 1;
    // One row per load case. It lists which values are written, whether the load succeeds, the
    // ErrorCode, whether a warning box is shown, and the link record afterwards. The rows show
    // that no key gives -1 and missing bounds give 0. A Params value shorter than 24 bytes is
    // accepted, while one of 25 bytes or an empty one fails with 1. A Comunic value of 176 bytes
    // is taken, one of 175 is replaced by defaults with a warning, and one of 177 fails with 1.
    struct Row {
        const char* name;
        bool bounds;
        std::optional<QByteArray> params, comunic;
        bool ok;
        int errorCode;
        bool warned;
        QByteArray linkAfter;
    } rows[] = {
        {"no key", false, {}, {}, false, -1, false, defaults},
        {"bounds only", true, {}, {}, true, 0, false, defaults},
        {"missing bounds", false, QByteArray(24, '\0'), {}, false, 0, false, defaults},
        {"short Params", true, QByteArray("\x01\x00\x00", 3), {}, true, 0, false, defaults},
        {"long Params", true, QByteArray(25, '\0'), {}, false, 1, false, defaults},
        {"empty Params", true, QByteArray(), {}, false, 1, false, defaults},
        {"Comunic 175", true, {}, custom.left(175), true, 0, true, defaults},
        {"Comunic 176", true, {}, custom, true, 0, false, custom},
        {"Comunic 177", true, {}, custom + '\0', false, 1, false, defaults},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row starts from a deleted group and no recorded boxes.
        m_store->deleteKey(kKey);
        m_prompter->boxes.clear();
        if (r.bounds) PutBounds();
        if (r.params) Put(QStringLiteral("Params"), *r.params);
        if (r.comunic) Put(QStringLiteral("Comunic"), *r.comunic);
        // A row that writes nothing must really find no group.
        if (!r.bounds && !r.params && !r.comunic) {
            ASSERT_FALSE(m_store->keyExists(kKey));
        }

        auto config = NewConfig();
        EXPECT_EQ(config->LoadFromRegistry(), r.ok);
        EXPECT_EQ(config->ErrorCode, r.errorCode);
        EXPECT_EQ(config->LinkSettings, r.linkAfter);
        // ASSERT, so boxes[0] is never read when no box was shown.
        ASSERT_EQ(m_prompter->boxes.size(), r.warned ? 1u : 0u);
        if (r.warned) {
            EXPECT_EQ(m_prompter->boxes[0].box.text,
                      QStringLiteral("As configurações de comunicação existentes são incompatíveis com esta versão."
                                     "\r\nNovas configurações, padrão, serão utilizadas."));
        }
    }
}

TEST_F(ConfigTest, ShortParamsReplaceOnlyTheirFirstBytes) {
    PutBounds();
    Put(QStringLiteral("EditorPrefs"), TEditorPrefs().toBytes()); // else the editor defaults reset the options
    Put(QStringLiteral("Params"), QByteArray("\x01\x00\x00\x00", 4));
    auto config = NewConfig();
    ASSERT_TRUE(config->LoadFromRegistry());
    // The four-byte value sets only the fields it covers; the rest keep their defaults.
    EXPECT_EQ(config->Params.NoLanguageWarning, 1);
    EXPECT_EQ(config->Params.AutoMonitor, 0);     // covered by the value
    EXPECT_EQ(config->Params.CheckNewVersion, 1); // defaults beyond it
    EXPECT_EQ(config->Params.DefaultModel, 2);
    EXPECT_EQ(m_window.top, 100); // bounds applied
}

TEST_F(ConfigTest, RestoredBoundsAreFittedOnTheScreenOnceAllFourAreApplied) {
    Put(QStringLiteral("MainForm_Top"), 80);
    Put(QStringLiteral("MainForm_Left"), 79);
    Put(QStringLiteral("MainForm_Width"), 1442);
    Put(QStringLiteral("MainForm_Height"), 825);
    ASSERT_TRUE(NewConfig()->LoadFromRegistry());
    // The fit happens once, after all four stored values are applied, and sees exactly those
    // values.
    EXPECT_EQ(m_window.fitted, (std::vector<std::array<int, 4>>{{80, 79, 1442, 825}}));

    // A value missing: the load fails and nothing is fitted.
    m_window.fitted.clear();
    m_store->deleteKey(kKey);
    Put(QStringLiteral("MainForm_Top"), 80);
    Put(QStringLiteral("MainForm_Left"), 79);
    Put(QStringLiteral("MainForm_Width"), 1442);
    EXPECT_FALSE(NewConfig()->LoadFromRegistry());
    EXPECT_TRUE(m_window.fitted.empty());
}

TEST_F(ConfigTest, FirstRunDefaultsAreStoredByteForByte) {
    auto config = NewConfig();
    // A first run fails with ErrorCode -1. Defaults are set and saved.
    ASSERT_FALSE(config->LoadFromRegistry());
    ASSERT_EQ(config->ErrorCode, -1);
    SetDefaultEditorPrefs(*config, m_prefs);
    ASSERT_TRUE(config->SaveToRegistry());

    const SettingsKey key = Stored();
    const QByteArray params = *key.binary(QStringLiteral("Params"));
    const QByteArray expectedParams(
        "\x00\x00\x01\x01\x01\x01"
        "\x00\x00\x00\x00\x00\x00\x00\x00" // password: empty
        "\x00\x01\x01\x00\x01\x00"
        "\x02\x00\x01\x01",
        24);
    // Compared as spaced hex, so a failure shows which byte differs.
    EXPECT_EQ(params.toHex(' '), expectedParams.toHex(' '));

    const QByteArray link = *key.binary(QStringLiteral("Comunic"));
    ASSERT_EQ(link.size(), 176);
    // The fields sit at fixed offsets with zero padding. These are a byte at 0; at 4 an int32,
    // four int16 and an int32; a 65-byte string at 20 (ending at 84); an int32 and five int16 at
    // 88; an int32 at 104; and a 65-byte string at 108 ending at 172. Bytes 173 to 175 pad the
    // record to 176.
    ByteReader r(link);
    EXPECT_EQ(r.u8(), 0);
    r.seek(4);
    EXPECT_EQ(r.i32(), 500);
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.i16(), 9);
    EXPECT_EQ(r.i16(), 2);
    EXPECT_EQ(r.i16(), 2);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(link.mid(20, 65), QByteArray("192.168.0.128").leftJustified(65, '\0'));
    r.seek(88);
    EXPECT_EQ(r.i32(), 9000);
    for (int v : {9, 2, 9, 2, 0}) EXPECT_EQ(r.i16(), v);
    r.seek(104);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(link.mid(108, 65), QByteArray("ATE0V1").leftJustified(65, '\0'));
    for (int pad : {1, 2, 3, 85, 86, 87, 102, 103, 173, 174, 175}) EXPECT_EQ(link[pad], '\0') << pad;

    const QByteArray prefs = *key.binary(QStringLiteral("EditorPrefs"));
    ASSERT_EQ(prefs.size(), 408);
    ByteReader p(prefs);
    EXPECT_EQ(p.u8(), 0); // A4
    EXPECT_EQ(p.u8(), 1); // landscape
    p.seek(8);
    EXPECT_EQ(p.f64(), 297.0);
    EXPECT_EQ(p.f64(), 210.0);
    p.seek(32);
    EXPECT_EQ(p.f64(), 8.0);
    EXPECT_EQ(prefs[40], '\0'); // author empty
    p.seek(142);
    EXPECT_EQ(p.u16(), 10);
    EXPECT_EQ(p.u8(), 1);
    EXPECT_EQ(p.u8(), 0);
    // The user's own folders (an installed program cannot write beside itself).
    const QString projects =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Vexa/Projetos/");
    // Read from offset 275 up to the first NUL.
    EXPECT_EQ(QString::fromUtf8(prefs.mid(275).constData()), projects);

    // 3 is the fake window's starting width.
    EXPECT_EQ(key.integer(QStringLiteral("MainForm_Width")), 3);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(key.string(QStringLiteral("LibPath")), data + QStringLiteral("/Lib/"));
    EXPECT_EQ(key.string(QStringLiteral("MacroPath")), data + QStringLiteral("/Macros/"));
    // An empty preferences list and no project used yet leave these values out of the group.
    EXPECT_FALSE(key.hasValue(QStringLiteral("Preferences")));
    EXPECT_FALSE(key.hasValue(QStringLiteral("LastProjectFolder"))) << "no project used yet";
    EXPECT_TRUE(m_prompter->boxes.empty());

    // And the next start reads back exactly what was written.
    auto again = NewConfig();
    TEditorPrefs before = m_prefs;
    // m_prefs is reset, so equality after the load proves that the load filled it back in.
    m_prefs = TEditorPrefs();
    ASSERT_TRUE(again->LoadFromRegistry());
    EXPECT_EQ(again->LinkSettings, link);
    EXPECT_EQ(again->Params.toBytes(), params);
    EXPECT_EQ(m_prefs.toBytes(), before.toBytes());
    EXPECT_EQ(LastProjectFolder(), QString());

    // The folder of the last project used is kept for the next run.
    LastProjectFolder() = QStringLiteral("/home/u/obras/Usina São João");
    ASSERT_TRUE(again->SaveToRegistry());
    LastProjectFolder().clear();
    ASSERT_TRUE(NewConfig()->LoadFromRegistry());
    EXPECT_EQ(LastProjectFolder(), QStringLiteral("/home/u/obras/Usina São João"));
    LastProjectFolder().clear();
}

TEST_F(ConfigTest, AFailedSaveLeavesTheStoredKeyAsItWas) {
    auto config = NewConfig();
    config->LoadFromRegistry();
    SetDefaultEditorPrefs(*config, m_prefs);
    ASSERT_TRUE(config->SaveToRegistry());

    // Everything changes, then the editor record fails to write.
    m_window.top = 555;
    config->Params.DefaultModel = 1;
    // The editor record reports error 1, so the save fails after everything else has changed.
    config->OnSaveValues = [](TCommonConfig&, int& e) { e = 1; };
    EXPECT_FALSE(config->SaveToRegistry());
    EXPECT_EQ(m_prompter->texts(), QStringList(ConfigNotSavedText())) << "the user is told";

    const SettingsKey key = Stored();
    // The stored group keeps the first save's values: top 1 from the fake window, and byte 20 of
    // Params still 2 as in the first-run record.
    EXPECT_EQ(key.integer(QStringLiteral("MainForm_Top")), 1);
    EXPECT_EQ(key.binary(QStringLiteral("Params"))->at(20), 2);
    // The user is not locked out: the next start loads.
    EXPECT_TRUE(NewConfig()->LoadFromRegistry());
}

// On a full disk the save fails, the stored file keeps what it had and the user is told why,
// once for the run however often the program tries again: also at the first save, with no
// settings file yet.
TEST(ConfigFullDisk, TheUserIsToldOnceWithTheSystemsReason) {
    // Runs once with a settings file already written and once with none.
    for (const bool fileBefore : {true, false}) {
        SCOPED_TRACE(fileBefore ? "settings file there" : "first save");
        FullDisk disk;
        // An empty error means the full-disk setup worked.
        ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
        ScopedPrompter prompter;
        QSettingsStore store(disk.file(QStringLiteral("Vexa.ini")));
        FakeSecretStore secrets;
        TCommonConfig config(kKey);
        config.Store = &store;
        config.Secrets = &secrets;
        config.LoadFromRegistry();
        if (fileBefore) {
            ASSERT_TRUE(config.SaveToRegistry());
            // Another program's key, left when the configuration's is deleted.
            SettingsKey other;
            other.setInteger(QStringLiteral("N"), 1);
            ASSERT_TRUE(store.writeKey(QStringLiteral("OUTRO"), other));
        }
        const QByteArray before = disk.bytesOf(QStringLiteral("Vexa.ini"));
        // Before the fill, the file has content only when a save was made.
        ASSERT_EQ(before.isEmpty(), !fileBefore);
        ASSERT_TRUE(disk.fill());

        config.Params.DefaultModel = 1;
        EXPECT_FALSE(config.SaveToRegistry());
        // One box joins the not-saved text and the system's reason with CRLF. The store reports
        // the same reason.
        EXPECT_EQ(prompter->texts(), QStringList(ConfigNotSavedText() + QStringLiteral("\r\n") + DiskFullText()));
        EXPECT_EQ(store.errorString(), DiskFullText());
        // The second save and the key deletion also fail, but the box count stays at one and the
        // file keeps its earlier bytes.
        EXPECT_FALSE(config.SaveToRegistry());
        config.DeleteKey();
        EXPECT_EQ(prompter->boxes.size(), 1u);
        EXPECT_EQ(disk.bytesOf(QStringLiteral("Vexa.ini")), before);
    }
}

TEST_F(ConfigTest, PreferencesAreKeptWhenTheListIsEmpty) {
    PutBounds();
    // The list is stored as CRLF-separated text with a trailing CRLF; it loads as two items.
    Put(QStringLiteral("Preferences"), QStringLiteral("um\r\ndois\r\n"));
    auto config = NewConfig();
    ASSERT_TRUE(config->LoadFromRegistry());
    EXPECT_EQ(config->Preferences, QStringList({QStringLiteral("um"), QStringLiteral("dois")}));
    // An emptied list does not overwrite the stored one.
    config->Preferences.clear();
    ASSERT_TRUE(config->SaveToRegistry());
    EXPECT_EQ(Stored().string(QStringLiteral("Preferences")), QStringLiteral("um\r\ndois\r\n"));
}

TEST_F(ConfigTest, ARememberedPasswordIsNeverStoredInTheClear) {
    // An older settings file held the password in the clear; no secret store answers here.
    PutBounds();
    Put(QStringLiteral("EditorPrefs"), TEditorPrefs().toBytes());
    QByteArray params(24, '\0');
    // Seven characters starting at offset 6, inside the record's eight-byte password field.
    params.replace(6, 7, "abc1234");
    Put(QStringLiteral("Params"), params);
    auto config = NewConfig();
    ASSERT_TRUE(config->LoadFromRegistry());
    EXPECT_EQ(config->Params.password(), QStringLiteral("abc1234")); // usable in this session

    // No secret store is set, so the save zeroes bytes 6 to 13 and tells the user once.
    ASSERT_TRUE(config->SaveToRegistry());
    EXPECT_EQ(Stored().binary(QStringLiteral("Params"))->mid(6, 8), QByteArray(8, '\0'));
    ASSERT_EQ(m_prompter->boxes.size(), 1u);
    EXPECT_EQ(m_prompter->boxes[0].box.text, PasswordNotRememberedText());
}

TEST_F(ConfigTest, TheRememberedPasswordLivesInTheSecretStore) {
    struct Row {
        const char* name;
        bool available;
        bool clearInFile;       // the password comes from an older file, not from this session
        const char* session;    // the password when the program closes ("" = not remembered)
        const char* itemBefore; // nullptr: the store has no item
        const char* itemAfter;
        bool told;
    } rows[] = {
        {"remembered", true, false, "abc1234", nullptr, "abc1234", false},
        {"replaced", true, false, "new9876", "old4567", "new9876", false},
        {"remembered, no store", false, false, "abc1234", nullptr, nullptr, true},
        {"switched off", true, false, "", "old4567", nullptr, false},
        {"switched off, no store", false, false, "", nullptr, nullptr, false},
        {"moved out of an older file", true, true, "abc1234", nullptr, "abc1234", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_store->deleteKey(kKey);
        m_prompter->boxes.clear();
        // The store is available for the load. Its availability at save time comes from the row,
        // set just before saving.
        FakeSecretStore secrets(true);
        if (r.itemBefore) secrets.items.insert(kKey, QString::fromLatin1(r.itemBefore));
        PutBounds();
        Put(QStringLiteral("EditorPrefs"), TEditorPrefs().toBytes());
        QByteArray params(24, '\0');
        if (r.clearInFile) params.replace(6, 7, r.session);
        Put(QStringLiteral("Params"), params);

        auto config = NewConfig();
        config->Secrets = &secrets;
        ASSERT_TRUE(config->LoadFromRegistry());
        // The password expected after loading: from the file for an older file, else the store's
        // item, else empty.
        const char* loaded = r.clearInFile ? r.session : r.itemBefore ? r.itemBefore : "";
        EXPECT_EQ(config->Params.password(), QString::fromLatin1(loaded));
        config->Params.setPassword(QString::fromLatin1(r.session)); // as the password dialog leaves it
        secrets.available = r.available;
        ASSERT_TRUE(config->SaveToRegistry());

        EXPECT_EQ(secrets.items.value(kKey), QString::fromLatin1(r.itemAfter ? r.itemAfter : ""));
        EXPECT_EQ(secrets.items.contains(kKey), r.itemAfter != nullptr);
        ASSERT_EQ(m_prompter->boxes.size(), r.told ? 1u : 0u);
        if (r.told) {
            EXPECT_EQ(m_prompter->boxes[0].box.text, PasswordNotRememberedText());
        }

        // The record keeps its layout with zeros, and the file holds the password nowhere.
        const QByteArray stored = *Stored().binary(QStringLiteral("Params"));
        ASSERT_EQ(stored.size(), 24);
        EXPECT_EQ(stored.mid(6, 8), QByteArray(8, '\0'));
        QFile file(m_iniFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The raw file text must contain no non-empty password that appeared in this row.
        for (const char* secret : {r.session, r.itemBefore}) {
            if (secret && *secret) {
                EXPECT_FALSE(text.contains(secret)) << secret;
            }
        }

        // The next start finds the password again exactly when the store kept it.
        secrets.available = true;
        auto next = NewConfig();
        next->Secrets = &secrets;
        ASSERT_TRUE(next->LoadFromRegistry());
        EXPECT_EQ(next->Params.password(), QString::fromLatin1(r.itemAfter ? r.itemAfter : ""));
    }
}

TEST_F(ConfigTest, LoadingWithoutAStoreIsQuietAndALongItemIsCut) {
    PutBounds();
    Put(QStringLiteral("EditorPrefs"), TEditorPrefs().toBytes());
    // With no store available at load, there is no password and no box.
    FakeSecretStore secrets(false);
    auto config = NewConfig();
    config->Secrets = &secrets;
    ASSERT_TRUE(config->LoadFromRegistry());
    EXPECT_FALSE(config->Params.hasPassword());
    EXPECT_TRUE(m_prompter->boxes.empty()); // nothing to tell at start

    // A stored item longer than the record's field fills only its eight bytes.
    secrets.available = true;
    secrets.items.insert(kKey, QStringLiteral("123456789"));
    ASSERT_TRUE(config->LoadFromRegistry());
    // The nine-character item fills only the eight bytes, leaving "12345678".
    EXPECT_EQ(config->Params.password(), QStringLiteral("12345678"));
}

// loadLayout counts its calls and succeeds only when restore is set and the group has dockData.
// saveLayout writes a fixed dockData value.
struct FakeDock final : DockLayout {
    bool restore = false;
    QList<QObject*> forms;
    int loads = 0;
    bool loadLayout(const SettingsKey& key) override {
        ++loads;
        return restore && key.hasValue(QStringLiteral("dockData"));
    }
    void saveLayout(SettingsKey& key) override { key.setString(QStringLiteral("dockData"), QStringLiteral("Version=1")); }
    QList<QObject*> restoredForms() const override { return forms; }
};

TEST_F(ConfigTest, DockLayoutIsRestoredOrTheDesktopReset) {
    FakeDock dock;
    QObject a, b;
    dock.forms = {&a, &b};
    auto config = NewConfig();
    config->DockHandler = &dock;
    int resets = 0;
    QList<QObject*> placed;
    config->OnResetLayout = [&] { ++resets; };
    config->OnPlaceFloatingForm = [&](QObject* f) { placed << f; };

    config->LoadDockLayout(); // no key: nothing at all
    EXPECT_EQ(dock.loads, 0);
    EXPECT_EQ(resets, 0);

    config->LoadFromRegistry();
    ASSERT_TRUE(config->SaveToRegistry());
    EXPECT_EQ(Stored().string(QStringLiteral("dockData")), QStringLiteral("Version=1"));

    // With restore off, the load restores nothing, so the layout is reset.
    config->LoadDockLayout(); // the framework restored nothing
    EXPECT_EQ(resets, 1);
    dock.restore = true;
    config->LoadDockLayout();
    EXPECT_EQ(resets, 1);
    // After a successful restore, each restored form is passed in order to OnPlaceFloatingForm,
    // and no reset happens.
    EXPECT_EQ(placed, (QList<QObject*>{&a, &b}));

    config->DockHandler = nullptr; // no framework: the default desktop
    // With no dock handler, the layout is reset.
    config->LoadDockLayout();
    EXPECT_EQ(resets, 2);
}

// A failure inside a load or a save is logged in the shell's category, then reported as the
// failed load or save it is.
TEST_F(ConfigTest, FailuresAreLoggedNotSwallowed) {
    auto config = NewConfig();
    config->LoadFromRegistry();
    ASSERT_TRUE(config->SaveToRegistry());

    LogCapture log;
    // An exception thrown by the load callback is logged under "vexa.shell" with its message, and
    // the load returns false.
    config->OnLoadValues = [](TCommonConfig&, int&) { throw std::runtime_error("registro ilegível"); };
    EXPECT_FALSE(config->LoadFromRegistry());
    EXPECT_TRUE(log.warned("vexa.shell", QStringLiteral("registro ilegível")));

    // An EZkError thrown from the save callback is handled the same way.
    config->OnSaveValues = [](TCommonConfig&, int&) { throw EZkError(QStringLiteral("gravação recusada")); };
    EXPECT_FALSE(config->SaveToRegistry());
    EXPECT_TRUE(log.warned("vexa.shell", QStringLiteral("gravação recusada")));

    struct ThrowingDock final : DockLayout {
        bool loadLayout(const SettingsKey&) override { throw std::runtime_error("layout corrompido"); }
        void saveLayout(SettingsKey&) override {}
        QList<QObject*> restoredForms() const override { return {}; }
    } dock;
    config->DockHandler = &dock;
    int resets = 0;
    config->OnResetLayout = [&] { ++resets; };
    // A throwing loadLayout is logged and does not reset the layout.
    config->LoadDockLayout();
    EXPECT_EQ(resets, 0); // the windows stay where they are
    EXPECT_TRUE(log.warned("vexa.shell", QStringLiteral("layout corrompido")));
}

TEST_F(ConfigTest, DeleteKeyMakesTheNextLoadAFirstRun) {
    PutBounds();
    FakeSecretStore secrets;
    secrets.items.insert(kKey, QStringLiteral("abc1234"));
    secrets.items.insert(QStringLiteral("OTHER"), QStringLiteral("xyz7654"));
    auto config = NewConfig();
    config->Secrets = &secrets;
    ASSERT_TRUE(config->LoadFromRegistry());
    // After DeleteKey, the next load is a first run. The secret-store item under kKey goes too,
    // while other items stay.
    config->DeleteKey();
    EXPECT_FALSE(config->LoadFromRegistry());
    EXPECT_EQ(config->ErrorCode, -1);
    // The password remembered with the key goes with it; others stay.
    EXPECT_EQ(secrets.items.keys(), QStringList{QStringLiteral("OTHER")});
}

} // namespace
