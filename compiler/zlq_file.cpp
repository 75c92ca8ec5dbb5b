/*
 * Reads and writes the hardware configuration file, which holds a magic number, a version and the
 * 312-byte record that TZkHardwareConfig packs and unpacks field by field. TZLQFile keeps one file
 * name and one record. SetFileName should come before SetDefaults or LoadFromFile, because both
 * the default program name and the file read depend on it. Loading checks size, magic and version,
 * applies fix-ups and unscrambles the password. Saving renews the random fill and scrambles the
 * password in a copy; the file saver is committed only after the whole write.
 */
#include "compiler/zlq_file.h"

#include "compiler/logging.h"
#include "model/base/byte_io.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"
#include "platform/file_saver.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <exception>

// Field order must match Unpack byte for byte. Five words take 10 bytes, and the 9 name bytes plus
// 1 reserved reach offset 20. The two 32-bit values and the address reach 30, and the 128 scan
// words reach 286. Then come 8 password bytes, 12 random bytes and three 2-byte fields, ending at
// 312.
QByteArray TZkHardwareConfig::Pack() const {
    QByteArray out;
    out.reserve(kHwConfigSize);
    ByteWriter w(out);
    w.u16(IoFlags);
    w.u16(DaResolution);
    w.u16(DaModes);
    w.u16(AdModes);
    w.u16(SerialFormat);
    w.bytes(ProgramName.data(), qsizetype(ProgramName.size()));
    w.u8(Reserved19);
    w.i32(ModuleSlots);
    w.i32(AuthorCode);
    w.u16(NetworkAddress);
    for (std::uint16_t v : ScanList) w.u16(v);
    w.bytes(Password.data(), qsizetype(Password.size()));
    w.bytes(RandomFill.data(), qsizetype(RandomFill.size()));
    w.u16(ExtraPortSpeeds);
    w.u16(AnalogOptions);
    w.bytes(Reserved310.data(), qsizetype(Reserved310.size()));
    return out;
}

bool TZkHardwareConfig::Unpack(const QByteArray& bytes) {
    if (bytes.size() < kHwConfigSize) return false;
    // Only the first 312 bytes are read, so a longer array is accepted and its tail is ignored.
    ByteReader r(bytes.constData(), kHwConfigSize);
    auto take = [&r](auto& array) {
        const QByteArray b = r.bytes(qsizetype(array.size()));
        for (std::size_t i = 0; i < array.size(); ++i) array[i] = std::uint8_t(b[qsizetype(i)]);
    };
    IoFlags = r.u16();
    DaResolution = r.u16();
    DaModes = r.u16();
    AdModes = r.u16();
    SerialFormat = r.u16();
    take(ProgramName);
    Reserved19 = r.u8();
    ModuleSlots = r.i32();
    AuthorCode = r.i32();
    NetworkAddress = r.u16();
    for (std::uint16_t& v : ScanList) v = r.u16();
    take(Password);
    take(RandomFill);
    ExtraPortSpeeds = r.u16();
    AnalogOptions = r.u16();
    take(Reserved310);
    return true;
}

QString TZkHardwareConfig::ProgramNameText() const {
    // A damaged length byte is clamped, so a value of 200 still reads only the 8 stored
    // characters.
    const int n = std::min<int>(ProgramName[0], 8);
    return FromAnsi(reinterpret_cast<const char*>(ProgramName.data() + 1), n);
}

void TZkHardwareConfig::SetProgramName(const QString& name) {
    const QByteArray bytes = ToAnsi(name).left(8);
    // Clearing first leaves nothing of a longer earlier name behind the new one; "ab" gives length
    // 2, two bytes and six zeros.
    ProgramName.fill(0);
    ProgramName[0] = std::uint8_t(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) ProgramName[std::size_t(i) + 1] = std::uint8_t(bytes[i]);
}

std::array<std::uint8_t, 8> TZkHardwareConfig::ProgramNameBytes() const {
    std::array<std::uint8_t, 8> out{};
    // All eight bytes are copied whatever the length byte says, so a short name brings its
    // trailing zeros, or the blanks SetDefaults pads with.
    for (std::size_t i = 0; i < 8; ++i) out[i] = ProgramName[i + 1];
    return out;
}

QString TZkHardwareConfig::PasswordText() const {
    std::size_t n = 0;
    while (n < Password.size() && Password[n] != 0) ++n;
    return FromAnsi(reinterpret_cast<const char*>(Password.data()), qsizetype(n));
}

void TZkHardwareConfig::SetPassword(const QString& password) {
    const QByteArray bytes = ToAnsi(password).left(8);
    Password.fill(0);
    for (qsizetype i = 0; i < bytes.size(); ++i) Password[std::size_t(i)] = std::uint8_t(bytes[i]);
}

// Each byte wraps modulo 256, so the two functions are exact inverses. For 0x41, subtracting 15
// gives 0x32 and the xor gives 0x98; 0x98 xor 0xAA is 0x32, and adding 15 gives 0x41 again.
std::uint8_t ZlqScramble(std::uint8_t b) { return std::uint8_t(std::uint8_t(b - 15) ^ 0xAA); }
std::uint8_t ZlqUnscramble(std::uint8_t s) { return std::uint8_t((s ^ 0xAA) + 15); }

QString ZlqDefaultPassword() {
    const QString stored = ProgramSetting(QStringLiteral("DefaultAccessPassword")).toString();
    const QByteArray bytes = ToAnsi(stored);
    // The length is counted in 8-bit bytes after conversion, and every byte must lie in 33..127,
    // so blanks or control characters make the setting fall back.
    bool valid = bytes.size() == 7;
    for (char c : bytes) valid = valid && static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 127;
    return valid ? stored : QStringLiteral("#qRT517");
}

namespace {

void FillRandom(std::array<std::uint8_t, 12>& fill) {
    for (std::uint8_t& b : fill) b = std::uint8_t(QRandomGenerator::global()->bounded(256));
}

// Load fix-ups: the module slots start at 2 (the compiler raises them), a zero network address
// is 1 and a scan list must start with an address.
void FixUp(TZkHardwareConfig& c) {
    if (c.ScanList[0] == 0 || c.ScanList[0] == 0xFFFF) c.ScanList[0] = 1;
    c.ModuleSlots = 2;
    if (c.NetworkAddress == 0) c.NetworkAddress = 1;
}

} // namespace

TZLQFile::TZLQFile() { SetDefaults(); }

void TZLQFile::SetFileName(const QString& name) {
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    QString base = name;
    // Only the last suffix is replaced: "prog.zlp" becomes "prog.zlq", "a.b.c" becomes "a.b.zlq"
    // and "prog" gains ".zlq". A name starting with a dot keeps its text, so ".cfg" becomes
    // ".cfg.zlq".
    if (!suffix.isEmpty() && !info.fileName().startsWith(u'.')) base.chop(suffix.size() + 1);
    m_fileName = base + QStringLiteral(".zlq");
}

void TZLQFile::SetDefaults() {
    m_config = TZkHardwareConfig{};
    QString name = QStringLiteral("Sem Nome");
    // The name is cut to 8 bytes and padded with blanks to exactly 8, so "motor" becomes "motor
    // " with length byte 8. With no file name, the fixed text is stored as it stands.
    if (!m_fileName.isEmpty()) {
        name = QFileInfo(m_fileName).completeBaseName();
        QByteArray bytes = ToAnsi(name).left(8);
        bytes.append(8 - bytes.size(), ' ');
        name = FromAnsi(bytes);
    }
    m_config.SetProgramName(name);
    // Addresses 1 to 5 fill the first five entries, and the remaining 123 stay 0xFFFF, the empty
    // mark.
    m_config.ScanList.fill(0xFFFF);
    for (int i = 0; i < 5; ++i) m_config.ScanList[std::size_t(i)] = std::uint16_t(i + 1);
    m_config.SetPassword(ZlqDefaultPassword());
    FillRandom(m_config.RandomFill);
    m_magic = kZlqMagic;
    m_version = kZlqVersion;
}

bool TZLQFile::LoadFromFile(bool reportMissing, bool& missing) {
    // Cleared first, so every return below, the damaged-file path included, leaves it false unless
    // the file is absent.
    missing = false;
    try {
        QFile file(m_fileName);
        if (!file.exists()) {
            if (reportMissing) {
                ShowError(QStringLiteral("O arquivo de configurações de hardware não foi encontrado."));
                return false;
            }
            missing = true;
            SetDefaults();
            return true;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcCompiler) << "hardware file cannot be opened:" << m_fileName << file.errorString();
            ShowError(QStringLiteral("Erro ao carregar configurações de hardware."));
            return false;
        }
        // At most 318 bytes are read; anything past them in the file is ignored.
        const QByteArray data = file.read(kZlqFileSize);
        if (file.error() != QFileDevice::NoError) {
            qCWarning(lcCompiler) << "hardware file cannot be read:" << m_fileName << file.errorString();
            ShowError(QStringLiteral("Erro ao carregar configurações de hardware."));
            return false;
        }
        ByteReader r(data);
        // A file shorter than 4 bytes gets magic 0 and so takes the damaged-file path below.
        const std::uint32_t magic = data.size() >= 4 ? r.u32() : 0;
        if (data.size() < kZlqFileSize || magic != kZlqMagic) {
            if (!Ask(QStringLiteral("O arquivo de configuração de hardware associado não é original do editor, está "
                                    "corrompido ou possui versão incompatível.\r\nDeseja ignorar o erro e utilizar "
                                    "configuração padrão?")))
                return false;
            // The damaged file is kept beside it before the defaults are ever saved over it, as
            // "name.zlq.bak", or when that is taken by an earlier one "name.zlq.2.bak", "name.zlq.3.bak"
            // and on: a backup is never replaced.
            QString reason;
            const auto backupName = [this](int i) {
                return i == 0 ? m_fileName + QStringLiteral(".bak") : m_fileName + QStringLiteral(".%1.bak").arg(i + 1);
            };
            // An empty result means no backup was made, so the load fails and the defaults are not
            // taken.
            if (CopyFileToNewName(m_fileName, backupName, &reason).isEmpty()) {
                qCWarning(lcCompiler) << "damaged hardware file not kept:" << m_fileName << reason;
                ShowError(WithReason(QStringLiteral("Erro ao carregar configurações de hardware."), reason));
                return false;
            }
            // Only the record in memory becomes the defaults; the file on disk stays as it was
            // until SaveToFile.
            SetDefaults();
            return true;
        }
        // Equal or older versions load; only a newer one is refused.
        const std::uint16_t version = r.u16();
        if (version > kZlqVersion) {
            ShowError(
                QStringLiteral("A versão indicada no arquivo de configuração de hardware associado não é "
                               "compatível com este editor."));
            return false;
        }
        TZkHardwareConfig config;
        // The size check above guarantees 312 bytes after the 6-byte head, so Unpack's result
        // needs no check here.
        config.Unpack(data.mid(6, kHwConfigSize));
        FixUp(config);
        // Only the password is scrambled on disk, so it alone is turned back here.
        for (std::uint8_t& b : config.Password) b = ZlqUnscramble(b);
        // Record, magic and version change together, and only after every check has passed; each
        // failing return leaves the previous record in place.
        m_config = config;
        m_magic = magic;
        m_version = version;
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCompiler) << "hardware file load failed:" << m_fileName << e.what();
        ShowError(QStringLiteral("Erro ao carregar configurações de hardware."));
        return false;
    }
}

bool TZLQFile::SaveToFile() {
    try {
        FileSaver file(m_fileName);
        if (!file.open()) {
            qCWarning(lcCompiler) << "hardware file cannot be created:" << m_fileName << file.errorString();
            ShowError(WithReason(QStringLiteral("Uma falha impede que o arquivo de configuração de hardware seja gravado."),
                                 file.errorString()));
            return false;
        }
        // The fill is renewed in the record kept in memory, so that record matches what the file
        // will hold.
        FillRandom(m_config.RandomFill);
        TZkHardwareConfig stored = m_config;
        // Only the copy is scrambled, so Config() keeps the clear password.
        for (std::uint8_t& b : stored.Password) b = ZlqScramble(b);
        QByteArray bytes;
        ByteWriter w(bytes);
        // 4 + 2 + 312 bytes make the 318 that LoadFromFile expects.
        w.u32(kZlqMagic);
        w.u16(kZlqVersion);
        w.bytes(stored.Pack());
        if (!file.write(bytes) || !file.commit()) {
            qCWarning(lcCompiler) << "hardware file cannot be written:" << m_fileName << file.errorString();
            ShowError(WithReason(QStringLiteral("Erro ao gravar arquivo de configuração de hardware."), file.errorString()));
            return false;
        }
        // Magic and version in memory are set only after the commit has succeeded.
        m_magic = kZlqMagic;
        m_version = kZlqVersion;
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCompiler) << "hardware file save failed:" << m_fileName << e.what();
        ShowError(QStringLiteral("Erro ao gravar arquivo de configuração de hardware."));
        return false;
    }
}
