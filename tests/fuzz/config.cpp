// The per-user configuration key: the option, editor and link records, the texts and the
// window bounds, read by the configuration object from a settings store that holds the input.
//
// Input: values one after the other, each a kind byte (0 integer, 1 text, 2 bytes), a name
// (length byte, Latin-1), a value length (uint16 little-endian) and the value (an integer takes
// its first 4 bytes, little-endian; a text is UTF-8).

#include "tests/fuzz/fuzz_support.h"

#include "link/link_settings.h"
#include "model/base/byte_io.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "shell/common_config.h"
#include "shell/editor_prefs.h"

#include <memory>

namespace {

// Serves one key under every name: every key exists, every read returns it and every write
// replaces it. So the configuration reads the decoded input whatever key it asks for, and key()
// holds what the last save wrote.
class OneKeyStore final : public SettingsStore {
public:
    explicit OneKeyStore(SettingsKey key) : m_key(std::move(key)) {}
    bool keyExists(const QString&) override { return true; }
    bool readKey(const QString&, SettingsKey& values) override {
        values = m_key;
        return true;
    }
    bool writeKey(const QString&, const SettingsKey& values) override {
        m_key = values;
        return true;
    }
    bool deleteKey(const QString&) override { return true; }
    const SettingsKey& key() const { return m_key; }

private:
    SettingsKey m_key;
};

// Lookups find nothing and stores fail, so no secret reaches the configuration.
class NoSecrets final : public SecretStore {
public:
    Result store(const QString&, const QString&) override { return Result::Unavailable; }
    Result lookup(const QString&, QString&) override { return Result::NotFound; }
    Result clear(const QString&) override { return Result::Unavailable; }
};

// The bounds start at top 10, left 20, 800 by 600, and keep whatever the configuration sets.
class Bounds final : public WindowBounds {
public:
    int boundsTop() const override { return top; }
    int boundsLeft() const override { return left; }
    int boundsWidth() const override { return width; }
    int boundsHeight() const override { return height; }
    void setBoundsTop(int value) override { top = value; }
    void setBoundsLeft(int value) override { left = value; }
    void setBoundsWidth(int value) override { width = value; }
    void setBoundsHeight(int value) override { height = value; }
    int top = 10, left = 20, width = 800, height = 600;
};

// The name is cut to 255 Latin-1 bytes so its length fits one byte, and the value to 0xFFFF bytes
// so its length fits two, low byte first: a 300-byte value writes 0x2C, then 0x01.
void Append(QByteArray& out, int kind, const QString& name, const QByteArray& value) {
    const QByteArray latin = name.toLatin1().left(255);
    out.append(char(kind));
    out.append(char(latin.size()));
    out.append(latin);
    const qsizetype size = std::min<qsizetype>(value.size(), 0xFFFF);
    out.append(char(size & 0xFF));
    out.append(char(size >> 8));
    out.append(value.left(size));
}

// An Int becomes kind 0 in four little-endian bytes (-1 gives FF FF FF FF), a byte array becomes
// kind 2, and any other value becomes kind 1 as UTF-8.
QByteArray Encode(const SettingsKey& key) {
    QByteArray out;
    for (auto it = key.values().cbegin(); it != key.values().cend(); ++it) {
        const QVariant& v = it.value();
        if (v.typeId() == QMetaType::Int) {
            const quint32 n = quint32(v.toInt());
            const char bytes[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
            Append(out, 0, it.key(), QByteArray(bytes, 4));
        } else if (v.typeId() == QMetaType::QByteArray) {
            Append(out, 2, it.key(), v.toByteArray());
        } else {
            Append(out, 1, it.key(), v.toString().toUtf8());
        }
    }
    return out;
}

// Stops when fewer than two bytes remain or when a name and its two length bytes would pass the
// end. The kind is taken modulo 3, so a kind byte of 4 reads as text.
SettingsKey Decode(const QByteArray& data) {
    SettingsKey key;
    qsizetype at = 0;
    const auto byte = [&](qsizetype i) { return std::uint8_t(data[i]); };
    while (at + 2 <= data.size()) {
        const int kind = byte(at);
        const int nameSize = byte(at + 1);
        at += 2;
        if (at + nameSize + 2 > data.size()) break;
        const QString name = QString::fromLatin1(data.mid(at, nameSize));
        at += nameSize;
        // A length that reaches past the end is cut to what remains: 0x10 0x00 followed by 5 bytes
        // gives a 5-byte value.
        const qsizetype size = std::min<qsizetype>(byte(at) | (byte(at + 1) << 8), data.size() - at - 2);
        at += 2;
        const QByteArray value = data.mid(at, size);
        at += size;
        switch (kind % 3) {
        case 0: {
            // Short values are padded with zero bytes and long ones are cut to four: the single
            // byte 0x05 reads as 5.
            QByteArray four = value.leftJustified(4, '\0', true);
            key.setInteger(name, int(quint32(std::uint8_t(four[0])) | (quint32(std::uint8_t(four[1])) << 8) |
                                     (quint32(std::uint8_t(four[2])) << 16) | (quint32(std::uint8_t(four[3])) << 24)));
            break;
        }
        case 1: key.setString(name, QString::fromUtf8(value)); break;
        default: key.setBinary(name, value); break;
        }
    }
    return key;
}

// The callbacks capture this, so defaults, load and save act on this object's prefs. The members
// that config points to are declared before it and so are built first.
struct Config {
    explicit Config(SettingsKey key) : store(std::move(key)), config(QStringLiteral("VEXA_EDITOR")) {
        config.Store = &store;
        config.Secrets = &secrets;
        config.MainWindow = &bounds;
        config.OnSetDefaults = [this](TCommonConfig& c, int&) { SetDefaultEditorPrefs(c, prefs); };
        config.OnLoadValues = [this](TCommonConfig& c, int& error) { error = ReadEditorPrefs(c, prefs); };
        config.OnSaveValues = [this](TCommonConfig& c, int& error) { error = WriteEditorPrefs(c, prefs); };
    }
    OneKeyStore store;
    NoSecrets secrets;
    Bounds bounds;
    TEditorPrefs prefs;
    TCommonConfig config;
};

} // namespace

// Saves the defaults through the configuration's own save path and encodes what the store
// received. The second seed gives the Comunic and EditorPrefs records 40 and 100 bytes. A failed
// save writes no seed.
void WriteFuzzSeeds(FuzzSeeds& seeds) {
    Config defaults{SettingsKey()};
    defaults.config.SetDefaults();
    defaults.config.Preferences = QStringList{QStringLiteral("a=1"), QStringLiteral("b=dois")};
    if (!defaults.config.SaveToRegistry()) return;
    seeds.Add(QStringLiteral("defaults"), Encode(defaults.store.key()));
    SettingsKey shortRecords = defaults.store.key();
    shortRecords.setBinary(QStringLiteral("Comunic"), QByteArray(40, '\1'));
    shortRecords.setBinary(QStringLiteral("EditorPrefs"), QByteArray(100, '\2'));
    seeds.Add(QStringLiteral("short-records"), Encode(shortRecords));
}

// The input becomes the one key the store serves; when loading reports failure, nothing further
// runs.
void FuzzOneInput(const QByteArray& data) {
    Config c(Decode(data));
    if (!c.config.LoadFromRegistry()) return;
    try {
        // The link reads the same record into its own settings.
        TZkLinkSettings::FromBytes(c.config.LinkSettings);
    } catch (const EReadPastEnd&) {
        // A record shorter than 176 bytes is refused: that is the reader's answer.
    }
    // Writing the preferences back and reading the password run those paths over values loaded
    // from the input.
    c.prefs.toBytes();
    c.config.Params.password();
}
