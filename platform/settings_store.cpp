#include "platform/settings_store.h"

#include "platform/file_saver.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<QSettings> OpenSettings(const QString& file) {
    if (file.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorin"),
                                           QStringLiteral("Vexa"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// A value as text or bytes, the same whether it was set or read back from the INI file (which
// keeps no types).
QByteArray Comparable(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',').toUtf8();
    return v.toString().toUtf8();
}

QMap<QString, QByteArray> AllValues(QSettings& s) {
    QMap<QString, QByteArray> values;
    for (const QString& key : s.allKeys()) values.insert(key, Comparable(s.value(key)));
    return values;
}

// QSettings saves its file through a buffered write whose last failure can go unseen (a full
// disk then leaves a short or empty file in place of the user's). So a change is made on a
// scratch copy, the copy is read back and compared with what was meant, and only then the
// copy's bytes replace the file through the checked writer: on any failure the file keeps
// what it had.
bool EditSettingsFile(const QString& file, const std::function<void(QSettings&)>& edit, QString& error) {
    const QString target = OpenSettings(file)->fileName();
    error.clear();
    const auto failed = [&](const QString& why) {
        qCWarning(lcPlatform) << "settings not saved to" << target << ":" << why;
        error = why;
        return false;
    };
    const QString folder = QFileInfo(target).absolutePath();
    QDir().mkpath(folder);
    // QSettings does not say why it could not write a file. So the scratch copy is made in the
    // runtime folder (in memory on a desktop), where a full disk does not stop it, and a full
    // disk fails the checked writer instead, which tells the system's reason. Beside the file
    // where there is no runtime folder to use.
    std::unique_ptr<QTemporaryDir> scratchDir;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) scratchDir = std::make_unique<QTemporaryDir>(runtime + QStringLiteral("/vexa-settings-XXXXXX"));
    if (!scratchDir || !scratchDir->isValid())
        scratchDir = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/.settings-XXXXXX"));
    if (!scratchDir->isValid()) return failed(scratchDir->errorString());
    const QString scratch = scratchDir->filePath(QStringLiteral("settings.ini"));
    QString reason;
    if (QFileInfo::exists(target) && !CopyFileSafely(target, scratch, &reason)) return failed(reason);
    QMap<QString, QByteArray> meant;
    {
        QSettings s(scratch, QSettings::IniFormat);
        if (s.status() != QSettings::NoError) return failed(QStringLiteral("o arquivo de configurações não pôde ser lido"));
        edit(s);
        meant = AllValues(s);
        s.sync();
        if (s.status() != QSettings::NoError)
            return failed(QStringLiteral("o arquivo de configurações não pôde ser gravado"));
    }
    QSettings check(scratch, QSettings::IniFormat);
    if (check.status() != QSettings::NoError || AllValues(check) != meant)
        return failed(QStringLiteral("as configurações gravadas não puderam ser lidas de volta"));
    QFile written(scratch);
    if (!written.open(QIODevice::ReadOnly)) return failed(written.errorString());
    const QByteArray bytes = written.readAll();
    if (written.error() != QFileDevice::NoError) return failed(written.errorString());
    if (!SaveFileBytes(target, bytes, &reason)) return failed(reason);
    return true;
}

std::unique_ptr<SettingsStore>& SettingsSlot() {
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
    return EditSettingsFile(
        m_file,
        [&](QSettings& s) {
            s.beginGroup(key);
            for (auto it = values.values().cbegin(); it != values.values().cend(); ++it) s.setValue(it.key(), it.value());
            s.endGroup();
        },
        m_error);
}

bool QSettingsStore::deleteKey(const QString& key) {
    return EditSettingsFile(
        m_file, [&](QSettings& s) { s.remove(key); }, m_error);
}

SettingsStore& CurrentSettingsStore() { return *SettingsSlot(); }

std::unique_ptr<SettingsStore> InstallSettingsStore(std::unique_ptr<SettingsStore> store) {
    if (!store) store = std::make_unique<QSettingsStore>();
    std::swap(SettingsSlot(), store);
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
