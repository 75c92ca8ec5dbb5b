#include "platform/settings_store.h"

#include "platform/file_saver.h"
#include "platform/logging.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

namespace {

// Every value of a settings file by its whole key ("group/name").
using SettingsMap = QMap<QString, QVariant>;

std::unique_ptr<QSettings> OpenSettings(const QString& file) {
    if (file.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorin"),
                                           QStringLiteral("Vexa"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// A value the INI file keeps as its text: a text or a number.
bool IsTextValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// A value of another kind as QSettings keeps it: its data stream.
QByteArray StreamOf(const QVariant& v) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << v;
    return bytes;
}

// A value as text or bytes, the same whether it was set or read back from the INI file (which
// keeps no types: numbers come back as text, a list of one text as that text). Values of other
// kinds compare by their data stream.
QByteArray Comparable(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return 'b' + v.toByteArray();
    if (v.typeId() == QMetaType::QStringList) return 't' + v.toStringList().join(u',').toUtf8();
    if (!v.isValid() || IsTextValue(v)) return 't' + v.toString().toUtf8();
    return 'v' + StreamOf(v);
}

SettingsMap AllValues(const QSettings& s) {
    SettingsMap values;
    for (const QString& key : s.allKeys()) values.insert(key, s.value(key));
    return values;
}

QMap<QString, QByteArray> ComparableValues(const SettingsMap& values) {
    QMap<QString, QByteArray> comparable;
    for (auto it = values.cbegin(); it != values.cend(); ++it) comparable.insert(it.key(), Comparable(it.value()));
    return comparable;
}

// A key as QSettings keeps it: its parts between single "/", none empty.
QString NormalKey(const QString& key) { return key.split(u'/', Qt::SkipEmptyParts).join(u'/'); }

// The settings file's text, written here rather than by QSettings, whose own save can fail
// unseen. It is the INI form QSettings reads (and writes): "[section]" lines, the first part of
// each key naming its section (keys of one part under "[General]"), "name=value" lines.

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void AppendHex(QByteArray& out, char16_t c, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHexDigits[(c >> shift) & 0xF];
}

// A key or section name: letters, digits, "_", "-" and "." as they are, "/" between the parts
// of a key as "\", any other character as %XX, or %UXXXX past U+00FF.
void AppendIniKey(QByteArray& out, QStringView key) {
    for (const QChar ch : key) {
        const char16_t c = ch.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            AppendHex(out, c, 2);
        } else {
            out += "%U";
            AppendHex(out, c, 4);
        }
    }
}

// A section name; one that reads "general" in any case would name the keys of one part, so
// its first letter is escaped.
void AppendIniSection(QByteArray& out, const QString& section) {
    out += '[';
    if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
        out += '%';
        AppendHex(out, section[0].unicode(), 2);
        AppendIniKey(out, QStringView(section).mid(1));
    } else {
        AppendIniKey(out, section);
    }
    out += "]\n";
}

// One text between double quotes, so that no blank, ",", ";" or "=" in it is taken for syntax.
// "\" and '"' are escaped, line ends and tabs as \n, \r, \t, other control characters, lone
// surrogates and (for Bytes, where each character is one byte) everything past ASCII as \x
// and the character's code; a hex digit right after such an escape is escaped too, or the
// reader would take it for part of it. Other text goes as UTF-8.
void AppendIniText(QByteArray& out, QStringView text, bool bytes) {
    out += '"';
    bool afterHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        if (c < 0x20 || c == 0x7F || (afterHex && IsHexDigit(c)) || (bytes && c >= 0x80) ||
            (QChar::isSurrogate(c) && !pair)) {
            if (c == '\n' || c == '\r' || c == '\t') {
                out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
                afterHex = false;
            } else {
                out += "\\x";
                AppendHex(out, c, c <= 0xFF ? 2 : 4);
                afterHex = true;
            }
            continue;
        }
        afterHex = false;
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            out += text.mid(i, pair ? 2 : 1).toUtf8();
            if (pair) ++i;
        }
    }
    out += '"';
}

// A text of the user's, whose leading "@" is doubled so that it is not read as a type's mark.
void AppendIniPlainText(QByteArray& out, const QString& text) {
    AppendIniText(out, text.startsWith(u'@') ? u'@' + text : text, false);
}

// A value in the form QSettings gives it: raw bytes as @ByteArray(...), an absent value as
// @Invalid(), a list as its texts separated by ", ", a text or number as it is with a leading
// "@" doubled, anything else as @Variant(...) of its data stream.
void AppendIniValue(QByteArray& out, const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType: out += "@Invalid()"; return;
    case QMetaType::QByteArray:
        AppendIniText(out, QString(QLatin1String("@ByteArray(") + QLatin1String(v.toByteArray()) + u')'), true);
        return;
    case QMetaType::QStringList: {
        const QStringList texts = v.toStringList();
        if (texts.isEmpty()) out += "@Invalid()";
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0) out += ", ";
            AppendIniPlainText(out, texts[i]);
        }
        return;
    }
    default: break;
    }
    if (IsTextValue(v))
        AppendIniPlainText(out, v.toString());
    else
        AppendIniText(out, QString(QLatin1String("@Variant(") + QLatin1String(StreamOf(v)) + u')'), true);
}

QByteArray IniText(const SettingsMap& values) {
    // Section by section: the keys of one part first, under "[General]".
    QMap<QString, SettingsMap> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!out.isEmpty()) out += '\n';
        if (section.key().isEmpty())
            out += "[General]\n";
        else
            AppendIniSection(out, section.key());
        for (auto it = section->cbegin(); it != section->cend(); ++it) {
            AppendIniKey(out, it.key());
            out += '=';
            AppendIniValue(out, it.value());
            out += '\n';
        }
    }
    return out;
}

// The values QSettings reads from the new file of Saver (the bytes written so far). Its name is
// new, so QSettings reads the disk: a name it has seen before it may answer from memory.
bool ReadNewFile(const FileSaver& saver, SettingsMap& values) {
    const QSettings settings(saver.newFileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return false;
    values = AllValues(settings);
    return true;
}

// QSettings' own save can fail unseen (a full disk then leaves a short file in place of the
// user's, and a second QSettings on the file answers from the process's memory, not from the
// disk). So what the file holds is read from the disk, the change is made on that, the file's
// text is made here and written through the checked writer beside the file, the new file is
// read back, and only when it holds what was meant it replaces the old one. On any failure
// the file keeps what it had and the reason is told.
bool EditSettingsFile(const QString& file, const std::function<void(SettingsMap&)>& edit, QString& error) {
    const QString target = OpenSettings(file)->fileName();
    error.clear();
    const auto failed = [&](const QString& why) {
        qCWarning(lcPlatform) << "settings not saved to" << target << ":" << why;
        error = why;
        return false;
    };
    QDir().mkpath(QFileInfo(target).absolutePath());
    SettingsMap meant;
    if (QFileInfo::exists(target)) {
        QFile old(target);
        if (!old.open(QIODevice::ReadOnly)) return failed(old.errorString());
        const QByteArray bytes = old.readAll();
        if (old.error() != QFileDevice::NoError) return failed(old.errorString());
        // What QSettings answers for the file is taken when it is exactly what is on the disk
        // (as after the store's own saves); otherwise the bytes are parsed from a new file.
        const auto current = OpenSettings(target);
        if (current->status() == QSettings::NoError) meant = AllValues(*current);
        if (current->status() != QSettings::NoError || IniText(meant) != bytes) {
            FileSaver copy(target); // discarded once read
            if (!copy.open() || !copy.write(bytes)) return failed(copy.errorString());
            if (!ReadNewFile(copy, meant)) return failed(QStringLiteral("o arquivo de configurações não pôde ser lido"));
        }
    }
    edit(meant);
    const QByteArray text = IniText(meant);

    FileSaver saver(target);
    if (!saver.open() || !saver.write(text)) return failed(saver.errorString());
    QFile written(saver.newFileName());
    SettingsMap read;
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != text || !ReadNewFile(saver, read) ||
        ComparableValues(read) != ComparableValues(meant)) {
        saver.cancel();
        return failed(QStringLiteral("as configurações gravadas não puderam ser lidas de volta"));
    }
    if (!saver.commit()) return failed(saver.errorString());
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
        [&](SettingsMap& all) {
            for (auto it = values.values().cbegin(); it != values.values().cend(); ++it) {
                const QString name = NormalKey(key + u'/' + it.key());
                if (!name.isEmpty()) all.insert(name, it.value());
            }
        },
        m_error);
}

bool QSettingsStore::deleteKey(const QString& key) {
    return EditSettingsFile(
        m_file,
        [&](SettingsMap& all) {
            // The key and everything under it; an empty key is the whole file, as for QSettings.
            const QString name = NormalKey(key);
            for (auto it = all.begin(); it != all.end();) {
                if (name.isEmpty() || it.key() == name || it.key().startsWith(name + u'/'))
                    it = all.erase(it);
                else
                    ++it;
            }
        },
        m_error);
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
