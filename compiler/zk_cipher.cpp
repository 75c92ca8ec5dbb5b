#include "compiler/zk_cipher.h"

#include "model/base/text_codec.h"
#include "platform/file_saver.h"
#include "platform/settings_store.h"

#include <QFile>

#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::uint32_t g_lastError = zkcOk;
QString g_saveFailure;

bool InitGcrypt() {
    static const bool ok = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ok;
}

// Deciphering CFB8: the register of each byte is the eight enciphered bytes before it, all
// known beforehand, so the blocks do not wait for each other. A chunk's registers go through
// libgcrypt's 64-bit CFB decipher, which enciphers its blocks several at a time: given the
// registers R(k) as its enciphered blocks after R(0) as its start, it answers
// R(k+1) ^ E(R(k)), and the first byte of E(R(k)) is what is added to byte k.
bool DecipherByBlocks(const char* in, char* out, std::size_t size, unsigned char keyByte, const unsigned char* iv) {
    constexpr std::size_t kChunk = 4096;
    gcry_cipher_hd_t cfb = nullptr;
    if (gcry_cipher_open(&cfb, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB, 0)) return false;
    if (gcry_cipher_setkey(cfb, &keyByte, 1) != 0) {
        gcry_cipher_close(cfb);
        return false;
    }
    // Window: the eight enciphered bytes before the chunk, the chunk's own and the eight after
    // it (zeros past the end: the last register's successor is only a filler).
    std::vector<unsigned char> window(16 + std::min(size, kChunk));
    std::vector<unsigned char> registers(8 * std::min(size, kChunk));
    std::memcpy(window.data(), iv, 8);
    bool ok = true;
    for (std::size_t start = 0; ok && start < size; start += kChunk) {
        const std::size_t length = std::min(kChunk, size - start);
        const std::size_t ahead = std::min<std::size_t>(8, size - start - length);
        std::memcpy(window.data() + 8, in + start, length);
        std::memset(window.data() + 8 + length, 0, 8);
        std::memcpy(window.data() + 8 + length, in + start + length, ahead);
        // Block k holds R(k+1); the start is R(0).
        for (std::size_t k = 0; k < length; ++k) std::memcpy(&registers[8 * k], &window[k + 1], 8);
        ok = gcry_cipher_setiv(cfb, window.data(), 8) == 0 &&
             gcry_cipher_decrypt(cfb, registers.data(), 8 * length, nullptr, 0) == 0;
        // The first byte of block k is R(k+1)[0] ^ E(R(k))[0], and R(k+1)[0] is window[k + 1].
        for (std::size_t k = 0; ok && k < length; ++k)
            out[start + k] = char(window[8 + k] ^ registers[8 * k] ^ window[k + 1]);
        std::memmove(window.data(), window.data() + length, 8);
    }
    gcry_cipher_close(cfb); // wipes the key material
    return ok;
}

// Blowfish CFB8 over Size bytes from In to Out (the same place or apart); the register
// starts as the encipherment of eight 0xFF bytes under the key.
bool Process(const char* in, char* out, std::size_t size, bool encipher) {
    if (size == 0) return true;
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

    if (!encipher) return DecipherByBlocks(in, out, size, keyByte, iv);
    // Enciphering feeds each enciphered byte into the next block, one block per byte:
    // libgcrypt's own loop over the whole buffer is the fastest way to run it.
    gcry_cipher_hd_t cfb = nullptr;
    if (gcry_cipher_open(&cfb, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB8, 0)) return false;
    ok = gcry_cipher_setkey(cfb, &keyByte, 1) == 0 && gcry_cipher_setiv(cfb, iv, sizeof iv) == 0 &&
         gcry_cipher_encrypt(cfb, out, size, in, size) == 0;
    gcry_cipher_close(cfb); // wipes the key material
    return ok;
}

} // namespace

QByteArray ZkCipherKey() {
    static const char* kDefault = "3c9a71e0b25d84f6";
    const QByteArray key = QByteArray::fromHex(ProgramSetting(QStringLiteral("ZlpCipherKey")).toString().toLatin1());
    return key.isEmpty() ? QByteArray::fromHex(kDefault) : key;
}

bool ZkEncipherBuffer(QByteArray& buffer) {
    if (buffer.isEmpty()) return true;
    char* data = buffer.data();
    return Process(data, data, std::size_t(buffer.size()), true);
}

bool ZkDecipherBuffer(QByteArray& buffer) {
    if (buffer.isEmpty()) return true;
    char* data = buffer.data();
    return Process(data, data, std::size_t(buffer.size()), false);
}

std::uint32_t ZkCipherLastError() { return g_lastError; }

QString ZkCipherSaveFailure() { return g_saveFailure; }

TZkCipher::~TZkCipher() {
    if (m_modified) Save();
}

bool TZkCipher::Save() {
    if (!m_modified) {
        g_lastError = zkcOk;
        return true;
    }
    // Enciphered from the plain text straight into the bytes to write: the text stays plain.
    QByteArray data(m_buffer.size(), Qt::Uninitialized);
    g_saveFailure.clear();
    if (!Process(m_buffer.constData(), data.data(), std::size_t(data.size()), true) ||
        !SaveFileBytes(m_fileName, data, &g_saveFailure)) {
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
    // ASCII and the accented letters of Latin-1 (nearly every line) are their own 8-bit text.
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype length = text.size();
    qsizetype direct = 0;
    while (direct < length && (chars[direct] < 0x80 || (chars[direct] >= 0xA0 && chars[direct] <= 0xFF))) ++direct;
    if (direct < length) return ZkCipherWriteBytesLn(cipher, QByteArrayView(ToAnsi(text)));
    const QByteArray latin1 = text.toLatin1();
    return ZkCipherWriteBytesLn(cipher, QByteArrayView(latin1));
}

bool ZkCipherWriteBytesLn(TZkCipher* cipher, QByteArrayView text) {
    if (!cipher) {
        g_lastError = zkcWriteFailed;
        return false;
    }
    QByteArray& b = cipher->m_buffer;
    const qsizetype size = text.size();
    const qsizetype end = cipher->m_position + size + 2;
    if (end > b.size()) {
        // Room grows by half again, so a text written line by line is copied a few times only.
        if (end > b.capacity()) b.reserve(std::max(end, b.capacity() + b.capacity() / 2));
        b.resize(end);
    }
    char* out = b.data() + cipher->m_position;
    if (size > 0) std::memcpy(out, text.data(), std::size_t(size));
    out[size] = '\r';
    out[size + 1] = '\n';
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
    // The line ends at the first CR LF; a CR not followed by LF is text, except a CR that is
    // the very last byte, which is dropped.
    const char* data = b.constData();
    const qsizetype start = cipher->m_position;
    const qsizetype size = b.size();
    qsizetype end = -1;
    for (qsizetype at = start; at + 1 < size;) {
        const void* cr = std::memchr(data + at, '\r', std::size_t(size - 1 - at));
        if (!cr) break;
        at = static_cast<const char*>(cr) - data;
        if (data[at + 1] == '\n') {
            end = at;
            break;
        }
        ++at;
    }
    if (end >= 0) {
        cipher->m_position = end + 2;
    } else {
        end = size > start && data[size - 1] == '\r' ? size - 1 : size;
        cipher->m_position = size;
    }
    // Without a byte of 0x80..0x9F (nearly every line) the 8-bit text reads as Latin-1.
    bool latin1 = true;
    for (qsizetype i = start; i < end && latin1; ++i) latin1 = (static_cast<unsigned char>(data[i]) & 0xE0) != 0x80;
    text = latin1 ? QString::fromLatin1(data + start, end - start) : FromAnsi(data + start, end - start);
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
