#include "platform/settings_store.h"

#include <QSettings>

namespace {

std::unique_ptr<QSettings> OpenSettings(const QString& file) {
    if (file.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorin"),
                                           QStringLiteral("Vexa"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

std::unique_ptr<SettingsStore>& slot() {
    static std::unique_ptr<SettingsStore> store = std::make_unique<QSettingsStore>();
    return store;
}

} // namespace

qsizetype SettingsKey::binarySize(const QString& name) const {
    const auto v = binary(name);
    return v ? v->size() : -1;
}

std::optional<int> SettingsKey::integer(const QString& name) const {
    const auto it = m_values.constFind(name);
    if (it == m_values.cend()) return std::nullopt;
    // INI files keep no types: integers come back as text.
    if (it->typeId() == QMetaType::QByteArray) return std::nullopt;
    bool ok = false;
    const int v = it->toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<QString> SettingsKey::string(const QString& name) const {
    const auto it = m_values.constFind(name);
    if (it == m_values.cend() || it->typeId() == QMetaType::QByteArray) return std::nullopt;
    if (it->typeId() == QMetaType::QStringList) return it->toStringList().join(u',');
    return it->toString();
}

std::optional<QByteArray> SettingsKey::binary(const QString& name) const {
    const auto it = m_values.constFind(name);
    if (it == m_values.cend() || it->typeId() != QMetaType::QByteArray) return std::nullopt;
    return it->toByteArray();
}

bool QSettingsStore::keyExists(const QString& key) {
    auto s = OpenSettings(m_file);
    return s->childGroups().contains(key);
}

bool QSettingsStore::readKey(const QString& key, SettingsKey& values) {
    auto s = OpenSettings(m_file);
    if (s->status() != QSettings::NoError) return false;
    s->beginGroup(key);
    for (const QString& name : s->childKeys()) values.values().insert(name, s->value(name));
    s->endGroup();
    return s->status() == QSettings::NoError;
}

bool QSettingsStore::writeKey(const QString& key, const SettingsKey& values) {
    auto s = OpenSettings(m_file);
    if (s->status() != QSettings::NoError) return false;
    // QSettings replaces its file atomically on sync, so a failed write leaves the old file.
    s->beginGroup(key);
    for (auto it = values.values().cbegin(); it != values.values().cend(); ++it) s->setValue(it.key(), it.value());
    s->endGroup();
    s->sync();
    return s->status() == QSettings::NoError;
}

bool QSettingsStore::deleteKey(const QString& key) {
    auto s = OpenSettings(m_file);
    s->remove(key);
    s->sync();
    return s->status() == QSettings::NoError;
}

SettingsStore& CurrentSettingsStore() { return *slot(); }

std::unique_ptr<SettingsStore> InstallSettingsStore(std::unique_ptr<SettingsStore> store) {
    if (!store) store = std::make_unique<QSettingsStore>();
    std::swap(slot(), store);
    return store;
}

QString ProgramConfigKey() { return QStringLiteral("VEXA_EDITOR"); }

bool IsProgramSettingName(const QString& name) {
    static const QStringList kNames = {QStringLiteral("AboutUnlockCode"), QStringLiteral("CalibrationTable"),
                                       QStringLiteral("DefaultAccessPassword"), QStringLiteral("VersionCheckUrl"),
                                       QStringLiteral("ZlpCipherKey")};
    return kNames.contains(name);
}

QVariant ProgramSetting(const QString& name) {
    SettingsKey values;
    if (!CurrentSettingsStore().readKey(ProgramConfigKey(), values)) return {};
    return values.values().value(name);
}
