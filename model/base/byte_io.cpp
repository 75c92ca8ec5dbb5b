/*
 * Implements the little-endian writer and the bounds-checked reader. Integers go through the
 * PutU/GetU helpers, 64-bit values travel as two 32-bit halves with the low half first, and
 * doubles are copied bit for bit. Ten-byte extended reals and 8-bit code-page texts go through
 * their codecs. Every reader step calls need before moving m_pos, so a read that raises leaves the
 * position unchanged.
 */
#include "model/base/byte_io.h"

#include "model/base/extended_real.h"
#include "model/base/text_codec.h"

#include <cstring>

void ByteWriter::u16(std::uint16_t v) {
    char b[2];
    PutU16LE(b, v);
    m_out.append(b, 2);
}

void ByteWriter::u32(std::uint32_t v) {
    char b[4];
    PutU32LE(b, v);
    m_out.append(b, 4);
}

void ByteWriter::u64(std::uint64_t v) {
    // The low half is written first: 0x0000000100000002 becomes the bytes 02 00 00 00 01 00 00 00.
    u32(std::uint32_t(v));
    u32(std::uint32_t(v >> 32));
}

void ByteWriter::f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u64(bits);
}

void ByteWriter::extended(double v) {
    unsigned char b[10];
    EncodeExtended(v, b);
    m_out.append(reinterpret_cast<const char*>(b), 10);
}

void ByteWriter::fixedText(const QString& text, qsizetype width, char fill) {
    if (width <= 0) return;
    // With "ABC" and width 6, the output is "ABC", a NUL, then 2 fill bytes. With "ABCDEFG" and
    // width 4, it is "ABC" and a NUL with no fill. Width 1 gives just the NUL.
    QByteArray bytes = ToAnsi(text).left(width - 1);
    m_out.append(bytes);
    m_out.append('\0');
    m_out.append(width - 1 - bytes.size(), fill);
}

void ByteReader::need(qsizetype n) const {
    // The comparison against m_size - m_pos cannot overflow the way m_pos + n could; a negative
    // count raises too.
    if (n < 0 || n > m_size - m_pos) throw EReadPastEnd();
}

std::uint8_t ByteReader::u8() {
    need(1);
    return static_cast<std::uint8_t>(m_data[m_pos++]);
}

std::uint16_t ByteReader::u16() {
    need(2);
    auto v = GetU16LE(m_data + m_pos);
    m_pos += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    need(4);
    auto v = GetU32LE(m_data + m_pos);
    m_pos += 4;
    return v;
}

std::uint64_t ByteReader::u64() {
    need(8);
    std::uint64_t lo = GetU32LE(m_data + m_pos);
    std::uint64_t hi = GetU32LE(m_data + m_pos + 4);
    m_pos += 8;
    return lo | (hi << 32);
}

double ByteReader::f64() {
    std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

double ByteReader::extended() {
    need(10);
    double v = DecodeExtended(reinterpret_cast<const unsigned char*>(m_data + m_pos));
    m_pos += 10;
    return v;
}

QByteArray ByteReader::bytes(qsizetype n) {
    need(n);
    QByteArray out(m_data + m_pos, n);
    m_pos += n;
    return out;
}

void ByteReader::skip(qsizetype n) {
    need(n);
    m_pos += n;
}

void ByteReader::seek(qsizetype pos) {
    // Seeking to exactly m_size is allowed and leaves the reader at its end.
    if (pos < 0 || pos > m_size) throw EReadPastEnd();
    m_pos = pos;
}

QString ByteReader::fixedText(qsizetype width) {
    need(width);
    const char* start = m_data + m_pos;
    const void* nul = std::memchr(start, 0, std::size_t(width));
    // With no NUL, the whole width is text. The position always moves by the full width.
    const qsizetype len = nul ? static_cast<const char*>(nul) - start : width;
    m_pos += width;
    return FromAnsi(start, len);
}
