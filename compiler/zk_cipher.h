#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

// A text file kept enciphered on disk and plain in memory: the intermediate program text.
// The file is Blowfish in 8-bit cipher feedback mode over the whole text, with no header, length
// or padding, so its size equals the text's. The key is a fixed constant (a setting whose default
// is built in) of which only the first byte takes effect: this hides the text, it does not
// protect it.
class TZkCipher {
public:
    explicit TZkCipher(QString fileName) : m_fileName(std::move(fileName)) {}
    // Saves first when modified (errors are ignored here; call Save() to see them).
    ~TZkCipher();
    TZkCipher(const TZkCipher&) = delete;
    TZkCipher& operator=(const TZkCipher&) = delete;

    // When modified: enciphers the text and writes the file atomically, then position 0.
    // The text in memory stays plain and the modified flag is cleared, so a later close does
    // not write the file a second time.
    bool Save();

    const QString& fileName() const { return m_fileName; }
    bool modified() const { return m_modified; }
    const QByteArray& buffer() const { return m_buffer; }
    // Room for a text of Bytes, so that writing it line by line does not copy it as it grows.
    void Reserve(qsizetype bytes) { m_buffer.reserve(bytes); }
    qsizetype position() const { return m_position; }

private:
    friend bool ZkCipherOpen(std::unique_ptr<TZkCipher>&, const QString&);
    friend bool ZkCipherWriteBytesLn(TZkCipher*, QByteArrayView);
    friend bool ZkCipherReadLn(TZkCipher*, QString&);
    friend bool ZkCipherEof(const TZkCipher*);
    friend void ZkCipherRewind(TZkCipher*);

    QString m_fileName;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_modified = false;
};

// Last-error codes of the routines below.
enum : std::uint32_t {
    zkcOk = 0,
    zkcCreateFailed = 1,
    zkcLoadFailed = 2,
    zkcWriteFailed = 3,
    zkcReadFailed = 4,
    zkcSaveFailed = 5,
};
std::uint32_t ZkCipherLastError();
// The system's reason of the last failed save ("No space left on device"), empty when unknown.
QString ZkCipherSaveFailure();

// Loads and deciphers the whole file; on failure `cipher` is left empty.
bool ZkCipherOpen(std::unique_ptr<TZkCipher>& cipher, const QString& fileName);
// An empty text for a new file; nothing is read or written yet.
bool ZkCipherCreate(std::unique_ptr<TZkCipher>& cipher, const QString& fileName);
// Writes text + CR LF at the current position and sets the modified flag.
bool ZkCipherWriteLn(TZkCipher* cipher, const QString& text);
// The same with the line as it stands in the file (8-bit text).
bool ZkCipherWriteBytesLn(TZkCipher* cipher, QByteArrayView text);
// Reads the next line: CR LF ends it; a lone LF stays in the text; a CR followed by CR or by
// another byte stays in the text. False (with an empty text) at the end.
bool ZkCipherReadLn(TZkCipher* cipher, QString& text);
bool ZkCipherEof(const TZkCipher* cipher);
void ZkCipherRewind(TZkCipher* cipher);
// Frees the object (saving first when modified), ignoring any failure.
void ZkCipherClose(std::unique_ptr<TZkCipher>& cipher);

// Enciphers or deciphers a whole buffer in place (nothing for an empty one).
bool ZkEncipherBuffer(QByteArray& buffer);
bool ZkDecipherBuffer(QByteArray& buffer);

// The key setting ("ZlpCipherKey", hexadecimal, in the program's configuration key); its
// default is the built-in constant. Only its first byte is handed to the key schedule.
QByteArray ZkCipherKey();
