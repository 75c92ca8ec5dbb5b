#pragma once

#include "model/base/errors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Raised when a record would be read past the end of its data.
class EReadPastEnd : public EZkError {
public:
    EReadPastEnd() : EZkError(QStringLiteral("Fim inesperado dos dados")) {}
};

// Appends little-endian fields to a byte array.
class ByteWriter {
public:
    explicit ByteWriter(QByteArray& out) : m_out(out) {}

    void u8(std::uint8_t v) { m_out.append(char(v)); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void i16(std::int16_t v) { u16(std::uint16_t(v)); }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void f64(double v);
    void extended(double v); // 10-byte extended real
    void bytes(const QByteArray& b) { m_out.append(b); }
    void bytes(const void* data, qsizetype n) { m_out.append(static_cast<const char*>(data), n); }
    void zeros(qsizetype n) { m_out.append(n, '\0'); }
    // A text field of exactly `width` bytes: the text in the 8-bit code page, cut to width - 1
    // bytes so a NUL always ends it, then filled with `fill` (after the NUL).
    void fixedText(const QString& text, qsizetype width, char fill = '\0');

    qsizetype size() const { return m_out.size(); }

private:
    QByteArray& m_out;
};

// Reads little-endian fields from a byte range; every read checks the bounds and raises
// EReadPastEnd instead of reading past the end.
class ByteReader {
public:
    ByteReader(const char* data, qsizetype size) : m_data(data), m_size(size) {}
    explicit ByteReader(const QByteArray& bytes) : ByteReader(bytes.constData(), bytes.size()) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int16_t i16() { return std::int16_t(u16()); }
    std::int32_t i32() { return std::int32_t(u32()); }
    double f64();
    double extended();
    QByteArray bytes(qsizetype n);
    void skip(qsizetype n);
    // A fixed text field of `width` bytes: the text up to its first NUL.
    QString fixedText(qsizetype width);

    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_size; }
    qsizetype remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    void seek(qsizetype pos);
    // Raises EReadPastEnd unless n more bytes are there.
    void need(qsizetype n) const;

private:
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// Little-endian access to a raw buffer whose size the caller has checked. Inline: the object
// stream reads and writes every field through them.
inline std::uint16_t GetU16LE(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::uint16_t(b[0] | (b[1] << 8));
}

inline std::uint32_t GetU32LE(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

inline void PutU16LE(void* p, std::uint16_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = std::uint8_t(v & 0xFF);
    b[1] = std::uint8_t(v >> 8);
}

inline void PutU32LE(void* p, std::uint32_t v) {
    auto* b = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t((v >> (8 * i)) & 0xFF);
}
