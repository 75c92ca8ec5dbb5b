/*
 * Covers the low-level codecs used for stored data. It tests single-byte Windows code page text
 * (FromAnsi and ToAnsi), little-endian fields written with ByteWriter and read back with
 * ByteReader, and the ten-byte extended real encoding in double and long double forms.
 * RoundHalfEven is also checked under a changed floating-point rounding mode. The reader's checks
 * show that a read past the end throws EReadPastEnd and leaves the position unchanged.
 */
#include "model/base/byte_io.h"
#include "model/base/extended_real.h"
#include "model/base/rounding.h"
#include "model/base/text_codec.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// All 256 byte values survive the trip, including bytes such as 0x81 that the code page leaves
// unassigned.
TEST(TextCodec, EveryByteRoundTrips) {
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(char(i));
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
}

TEST(TextCodec, MapsTheWindowsRange) {
    // 0x80 and 0x93 map into the Windows range, 0xE7 maps to its Latin-1 character, and 0x81
    // passes through as U+0081.
    EXPECT_EQ(FromAnsi(QByteArray("\x80\x93\xE7\x81")), QString::fromUtf16(u"\u20AC\u201C\u00E7\u0081"));
    // Text without a byte of 0x80..0x9F takes the bulk Latin-1 conversion.
    EXPECT_EQ(FromAnsi(QByteArray("S\xE9rie \xA0\xFF")), QString::fromUtf16(u"S\u00E9rie \u00A0\u00FF"));
    EXPECT_EQ(ToAnsi(QStringLiteral("Série")), QByteArray("S\xE9rie"));
    // Characters outside the code page become one '?' per code point, so the emoji's surrogate
    // pair gives a single '?'.
    EXPECT_EQ(ToAnsi(QString::fromUtf16(u"\u4E2D\U0001F600x")), QByteArray("??x"));
}

TEST(ByteIO, LittleEndianFields) {
    QByteArray out;
    ByteWriter w(out);
    w.u8(0x12);
    w.u16(0x3456);
    w.u32(0x789ABCDE);
    w.i16(-2);
    // "Ação" takes 4 bytes, padded with zeros to 6. "ABCDEFG" is cut to 3 bytes plus the
    // terminator, so the field always ends in 0 and the '-' fill is unused when there is no room.
    w.fixedText(QStringLiteral("Ação"), 6);
    w.fixedText(QStringLiteral("ABCDEFG"), 4, '-');
    EXPECT_EQ(out, QByteArray("\x12\x56\x34\xDE\xBC\x9A\x78\xFE\xFF"
                              "A\xE7\xE3o\0\0"
                              "ABC\0",
                              19));

    ByteReader r(out);
    EXPECT_EQ(r.u8(), 0x12);
    EXPECT_EQ(r.u16(), 0x3456);
    EXPECT_EQ(r.u32(), 0x789ABCDEu);
    EXPECT_EQ(r.i16(), -2);
    // fixedText reads the whole field but returns only the text before the first zero.
    EXPECT_EQ(r.fixedText(6), QStringLiteral("Ação"));
    EXPECT_EQ(r.fixedText(4), "ABC");
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteIO, FillAfterTheTerminator) {
    QByteArray out;
    // Bytes after the terminator take the fill character, here giving "AB\0---".
    ByteWriter(out).fixedText("AB", 6, '-');
    EXPECT_EQ(out, QByteArray("AB\0---", 6));
}

// Each refused read throws before moving the position. After the failed u32, a u16 still reads
// bytes 01 02 as 0x0201, and the last byte can still be read at the end.
TEST(ByteIO, ReadsNeverPassTheEnd) {
    const QByteArray data("\x01\x02\x03", 3);
    ByteReader r(data);
    EXPECT_THROW(r.u32(), EReadPastEnd);
    EXPECT_EQ(r.pos(), 0); // a refused read consumes nothing
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_THROW(r.u16(), EReadPastEnd);
    EXPECT_THROW(r.bytes(-1), EReadPastEnd);
    // Negative and huge counts are refused too, rather than wrapping around the bounds check.
    EXPECT_THROW(r.bytes(std::numeric_limits<qsizetype>::max()), EReadPastEnd);
    EXPECT_THROW(r.fixedText(2), EReadPastEnd);
    EXPECT_THROW(r.seek(4), EReadPastEnd);
    EXPECT_EQ(r.u8(), 3);
}

// Each value must encode to exactly the listed ten bytes and decode back to an equal double.
TEST(ExtendedReal, KnownEncodings) {
    struct Case {
        double value;
        const char* bytes;
    };
    const Case cases[] = {
        {1.0, "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"}, {-2.0, "\x00\x00\x00\x00\x00\x00\x00\x80\x00\xC0"},
        {0.5, "\x00\x00\x00\x00\x00\x00\x00\x80\xFE\x3F"}, {10.0, "\x00\x00\x00\x00\x00\x00\x00\xA0\x02\x40"},
        {0.0, "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"},
    };
    for (const Case& c : cases) {
        unsigned char b[10];
        EncodeExtended(c.value, b);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(b), 10), QByteArray(c.bytes, 10)) << c.value;
        EXPECT_EQ(DecodeExtended(b), c.value);
    }
}

// Decoding to long double and encoding again must give the same ten bytes, even for values a
// double cannot hold.
TEST(ExtendedReal, LongDoubleKeepsEveryBitOfTheStoredValue) {
    // Stored values a double cannot hold: 0.15 and 1/3 to 64 bits, the largest and the
    // smallest denormal extended values, negative zero, infinity; and the double forms.
    const char* const stored[] = {
        "\x9A\x99\x99\x99\x99\x99\x99\x99\xFC\x3F", // 0.15
        "\xAB\xAA\xAA\xAA\xAA\xAA\xAA\xAA\xFD\x3F", // 1/3
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x7F", // largest finite
        "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", // smallest denormal
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80", // -0
        "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\xFF", // -infinity
        "\x00\x00\x00\x00\x00\x00\x00\xA0\x02\x40", // 10
        "\x01\x00\x00\x00\x00\x00\x00\x80\x01\xC0", // -(4 + 2^-61)
    };
    for (const char* bytes : stored) {
        const QByteArray in(bytes, 10);
        const long double v = DecodeExtendedL(reinterpret_cast<const unsigned char*>(in.constData()));
        unsigned char out[10];
        EncodeExtendedL(v, out);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 10).toHex(), in.toHex());
    }
    unsigned char b[10];
    // Computing 1/3 in long double gives the same bytes as the stored entry.
    EncodeExtendedL(1.0L / 3, b);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(b), 10).toHex(), QByteArray(stored[1], 10).toHex());
    // For NaN the test checks only that it stays NaN, not the exact bytes.
    EncodeExtendedL(std::numeric_limits<long double>::quiet_NaN(), b);
    EXPECT_TRUE(std::isnan(DecodeExtendedL(b)));
    // The double encoder and the long double one agree on doubles.
    for (double d : {3.14159, -1e-300, 1e300, std::numeric_limits<double>::denorm_min(), 0.15}) {
        unsigned char a[10];
        EncodeExtended(d, a);
        EncodeExtendedL(d, b);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(a), 10), QByteArray(reinterpret_cast<char*>(b), 10)) << d;
        EXPECT_EQ(DecodeExtendedL(a), static_cast<long double>(d));
    }
}

// Doubles of every class round-trip exactly, and the sign of -0.0 survives.
TEST(ExtendedReal, RoundTripsEveryDoubleClass) {
    const double values[] = {
        3.14159, -1e-300,     1e300, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
        -0.0,    1234.5678e-9};
    for (double v : values) {
        unsigned char b[10];
        EncodeExtended(v, b);
        EXPECT_EQ(DecodeExtended(b), v);
        EXPECT_EQ(std::signbit(DecodeExtended(b)), std::signbit(v));
    }
    unsigned char b[10];
    EncodeExtended(INFINITY, b);
    EXPECT_TRUE(std::isinf(DecodeExtended(b)));
    EncodeExtended(NAN, b);
    EXPECT_TRUE(std::isnan(DecodeExtended(b)));
}

TEST(Rounding, HalfToEven) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.51), 3);
    std::fesetround(FE_UPWARD);
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.2), 1);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The test restores round-to-nearest so later tests run in the default mode.
    std::fesetround(FE_TONEAREST);
}

} // namespace
