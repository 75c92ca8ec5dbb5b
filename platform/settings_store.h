#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The values of one settings key, read or to be written as a whole. Integers, texts and raw
// bytes; a value of another kind than asked reads as absent-or-wrong (the typed readers return
// false or nullopt).
class SettingsKey {
public:
    bool hasValue(const QString& name) const { return m_values.contains(name); }
    // The value's size in bytes when it is raw bytes, -1 when absent or of another kind.
    qsizetype binarySize(const QString& name) const;

    std::optional<int> integer(const QString& name) const;
    std::optional<QString> string(const QString& name) const;
    std::optional<QByteArray> binary(const QString& name) const;

    void setInteger(const QString& name, int value) { m_values.insert(name, value); }
    void setString(const QString& name, const QString& value) { m_values.insert(name, value); }
    void setBinary(const QString& name, const QByteArray& value) { m_values.insert(name, value); }

    const QMap<QString, QVariant>& values() const { return m_values; }
    QMap<QString, QVariant>& values() { return m_values; }

private:
    QMap<QString, QVariant> m_values;
};

// The per-user settings store. A key is one group of values under the program's branch.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool keyExists(const QString& key) = 0;
    // Reads every value of the key; false when it cannot be read.
    virtual bool readKey(const QString& key, SettingsKey& values) = 0;
    // Writes the values into the key (creating it, keeping values not named) in one go: either
    // all values reach the store or, on failure, the store keeps what it had.
    virtual bool writeKey(const QString& key, const SettingsKey& values) = 0;
    virtual bool deleteKey(const QString& key) = 0;
    // Why the last write or delete failed, in the system's words where it gave any.
    virtual QString errorString() const { return {}; }
};

// The store on QSettings in INI form: by default the user's file of organisation "Quorin" and
// application "Vexa"; a file path selects another file (tests).
class QSettingsStore final : public SettingsStore {
public:
    QSettingsStore() = default;
    explicit QSettingsStore(QString iniFile) : m_file(std::move(iniFile)) {}

    bool keyExists(const QString& key) override;
    bool readKey(const QString& key, SettingsKey& values) override;
    bool writeKey(const QString& key, const SettingsKey& values) override;
    bool deleteKey(const QString& key) override;
    QString errorString() const override { return m_error; }

private:
    QString m_file;
    QString m_error;
};

// The store in use (the user's QSettings file unless another was installed).
SettingsStore& CurrentSettingsStore();
// Installs a store (nullptr restores the default) and returns the previous one.
std::unique_ptr<SettingsStore> InstallSettingsStore(std::unique_ptr<SettingsStore> store);

// The program's configuration key ("VEXA_EDITOR").
QString ProgramConfigKey();
// One value of the program's configuration key in the store in use; an invalid QVariant when
// absent or unreadable. For the few settings read outside the configuration object.
QVariant ProgramSetting(const QString& name);
// The names of those settings (values with a built-in default that the configuration object
// neither reads nor writes): a key holding only these is no configuration yet.
bool IsProgramSettingName(const QString& name);
