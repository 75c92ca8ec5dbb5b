#include "compiler/zk_cipher.h"

#include "model/base/text_codec.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QSaveFile>

#include <gcrypt.h>

namespace {

std::uint32_t g_lastError = zkcOk;

bool InitGcrypt() {
    static const bool ok = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ok;
}

// Blowfish CFB8 over the whole buffer; the register starts as the encipherment of eight 0xFF
// bytes under the key.
bool Process(QByteArray& buffer, bool encipher) {
    if (buffer.isEmpty()) return true;
    if (!InitGcrypt()) return false;
    const QByteArray key = ZkCipherKey();
    if (key.isEmpty()) return false;
    // The key schedule takes one byte (a key size of 8 bits) and repeats it.
    const unsigned char keyByte = static_cast<unsigned char>(key[0]);

    unsigned char iv[8];
    std::memset(iv, 0xFF, sizeof iv);
    gcry_cipher_hd_t ecb = nullptr;
    if (gcry_cipher_open(&ecb, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0)) return false;
    bool ok = gcry_cipher_setkey(ecb, &keyByte, 1) == 0 && gcry_cipher_encrypt(ecb, iv, sizeof iv, nullptr, 0) == 0;
    gcry_cipher_close(ecb);
    if (!ok) return false;

    gcry_cipher_hd_t cfb = nullptr;
    if (gcry_cipher_open(&cfb, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB8, 0)) return false;
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    const auto size = std::size_t(buffer.size());
    ok = gcry_cipher_setkey(cfb, &keyByte, 1) == 0 && gcry_cipher_setiv(cfb, iv, sizeof iv) == 0 &&
         (encipher ? gcry_cipher_encrypt(cfb, data, size, nullptr, 0) : gcry_cipher_decrypt(cfb, data, size, nullptr, 0)) == 0;
    gcry_cipher_close(cfb); // wipes the key material
    return ok;
}

} // namespace

QByteArray ZkCipherKey() {
    static const char* kDefault = "3c9a71e0b25d84f6";
    const QByteArray key = QByteArray::fromHex(ProgramSetting(QStringLiteral("ZlpCipherKey")).toString().toLatin1());
    return key.isEmpty() ? QByteArray::fromHex(kDefault) : key;
}

bool ZkEncipherBuffer(QByteArray& buffer) { return Process(buffer, true); }
bool ZkDecipherBuffer(QByteArray& buffer) { return Process(buffer, false); }

std::uint32_t ZkCipherLastError() { return g_lastError; }

TZkCipher::~TZkCipher() {
    if (m_modified) Save();
}

bool TZkCipher::Save() {
    if (!m_modified) {
        g_lastError = zkcOk;
        return true;
    }
    QByteArray data = m_buffer;
    QSaveFile file(m_fileName);
    if (!ZkEncipherBuffer(data) || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        g_lastError = zkcSaveFailed;
        return false;
    }
    m_modified = false;
    m_position = 0;
    g_lastError = zkcOk;
    return true;
}

bool ZkCipherOpen(std::unique_ptr<TZkCipher>& cipher, const QString& fileName) {
    cipher.reset();
    auto c = std::make_unique<TZkCipher>(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        g_lastError = zkcLoadFailed;
        return false;
    }
    c->m_buffer = file.readAll();
    if (file.error() != QFileDevice::NoError || !ZkDecipherBuffer(c->m_buffer)) {
        g_lastError = zkcLoadFailed;
        return false;
    }
    c->m_modified = false;
    c->m_position = 0;
    cipher = std::move(c);
    g_lastError = zkcOk;
    return true;
}

bool ZkCipherCreate(std::unique_ptr<TZkCipher>& cipher, const QString& fileName) {
    cipher = std::make_unique<TZkCipher>(fileName);
    g_lastError = zkcOk;
    return true;
}

bool ZkCipherWriteLn(TZkCipher* cipher, const QString& text) {
    if (!cipher) {
        g_lastError = zkcWriteFailed;
        return false;
    }
    const QByteArray line = ToAnsi(text) + "\r\n";
    QByteArray& b = cipher->m_buffer;
    const qsizetype end = cipher->m_position + line.size();
    if (end > b.size()) b.resize(end);
    std::memcpy(b.data() + cipher->m_position, line.constData(), std::size_t(line.size()));
    cipher->m_position = end;
    cipher->m_modified = true;
    g_lastError = zkcOk;
    return true;
}

bool ZkCipherReadLn(TZkCipher* cipher, QString& text) {
    text.clear();
    if (!cipher) {
        g_lastError = zkcReadFailed;
        return false;
    }
    const QByteArray& b = cipher->m_buffer;
    if (cipher->m_position >= b.size()) {
        g_lastError = zkcOk;
        return false;
    }
    QByteArray line;
    bool pendingCr = false;
    while (cipher->m_position < b.size()) {
        const char c = b[cipher->m_position++];
        if (c == '\r') {
            if (pendingCr) line.append('\r');
            pendingCr = true;
        } else if (c == '\n' && pendingCr) {
            pendingCr = false;
            break;
        } else {
            // A CR not followed by LF is text, not a line end.
            if (pendingCr) line.append('\r');
            pendingCr = false;
            line.append(c);
        }
    }
    text = FromAnsi(line);
    g_lastError = zkcOk;
    return true;
}

bool ZkCipherEof(const TZkCipher* cipher) { return !cipher || cipher->m_position >= cipher->m_buffer.size(); }

void ZkCipherRewind(TZkCipher* cipher) {
    if (cipher) cipher->m_position = 0;
}

void ZkCipherClose(std::unique_ptr<TZkCipher>& cipher) {
    // Freeing saves a modified buffer; a failed save shows in the last error, never as an exception.
    cipher.reset();
}
