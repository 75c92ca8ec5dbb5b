/*
 * Converts between bytes and text with one fixed 8-bit code page. Bytes 0x80..0x9F go through a
 * 32-entry table, and every other byte equals its code point. Writing reverses this, with a linear
 * search of the same table. A character with no byte becomes '?'.
 */
#include "model/base/text_codec.h"

#include <algorithm>
#include <array>

namespace {

// Code points of the bytes 0x80..0x9F.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar FromAnsiChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Outside 0x80..0x9F a byte's value is its code point, as in Latin-1.
    if (b >= 0x80 && b <= 0x9F) return QChar(kHigh[b - 0x80]);
    return QChar(char16_t(b));
}

char ToAnsiChar(QChar c) {
    const char16_t u = c.unicode();
    // Code points below 0x80 and from 0xA0 to 0xFF map to themselves. One in 0x80..0x9F has a byte
    // only if the table holds it; otherwise it falls through to '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u) return static_cast<char>(0x80 + i);
    return '?';
}

QString FromAnsi(const char* data, qsizetype size) {
    // Without a byte of 0x80..0x9F the code page is Latin-1, which Qt converts in bulk.
    if (size > 0 && std::none_of(data, data + size, [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b >= 0x80 && b <= 0x9F;
        }))
        return QString::fromLatin1(data, size);
    QString out;
    out.resize(size);
    // Each byte is mapped on its own, so the result has exactly `size` characters.
    for (qsizetype i = 0; i < size; ++i) out[i] = FromAnsiChar(data[i]);
    return out;
}

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

QByteArray ToAnsi(const QString& text) {
    QByteArray out;
    out.resize(text.size());
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character the code page cannot hold: one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        out[n++] = ToAnsiChar(c);
    }
    // A surrogate pair gives one byte for two units, so the array is cut to the bytes written.
    out.resize(n);
    return out;
}
