/*
 * Checks the 176-byte link settings record. The defaults must serialise to a fixture built by
 * hand. Values must round-trip, with text fields cut to 64 characters, and a short record must
 * throw. Transport numbers map to drive kinds, with an error beyond 2. The baud table gives both
 * text and rate.
 */
#include "link/comm_settings.h"
#include "link/link_settings.h"
#include "model/base/byte_io.h"

#include <gtest/gtest.h>

namespace {

// The first-run record, laid out by hand: offsets, padding and text fields.
QByteArray DefaultsFixture() {
    // The helpers write little-endian; put32 writes two put16 halves, so 500 (0x01F4) becomes F4
    // 01 00 00 at offset 4.
    QByteArray b(176, '\0');
    auto put16 = [&](int at, int v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    };
    auto put32 = [&](int at, int v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, (v >> 16) & 0xFFFF);
    };
    put32(4, 500);
    put16(8, 1);
    put16(10, 9);
    put16(12, 2);
    put16(14, 2);
    // The address text starts at 20 and the modem init at 108; every other byte stays zero as
    // padding or terminator.
    b.replace(20, 13, "192.168.0.128");
    put32(88, 9000);
    put16(92, 9);
    put16(94, 2);
    put16(96, 9);
    put16(98, 2);
    b.replace(108, 6, "ATE0V1");
    return b;
}

TEST(LinkSettings, DefaultsSerialiseToTheRecord) {
    const QByteArray bytes = TZkLinkSettings::Defaults().ToBytes();
    ASSERT_EQ(bytes.size(), 176);
    EXPECT_EQ(bytes.toHex(' '), DefaultsFixture().toHex(' '));
    EXPECT_EQ(TZkLinkSettings::FromBytes(bytes), TZkLinkSettings::Defaults());
}

TEST(LinkSettings, RoundTripAndLimits) {
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 2;
    s.MinReplyTime = 80000;
    s.RSMinReplyTime = 600000;
    s.TCPAddress = QString(70, QLatin1Char('a')); // longer than the field holds
    s.TCPPort = 65535;
    s.MdmStopBits = stpbTwo;
    s.MdmInit = QStringLiteral("ATZ ção");
    const QByteArray bytes = s.ToBytes();
    ASSERT_EQ(bytes.size(), 176);
    // Offset 84 is byte 64 of the address field starting at 20, so 70 characters come back as 64.
    EXPECT_EQ(bytes[20 + 64], '\0'); // the address always ends inside its field
    const TZkLinkSettings back = TZkLinkSettings::FromBytes(bytes);
    EXPECT_EQ(back.TCPAddress, QString(64, QLatin1Char('a')));
    EXPECT_EQ(back.MdmInit, QStringLiteral("ATZ ção"));
    EXPECT_EQ(back.Transport, 2);
    EXPECT_EQ(back.RSMinReplyTime, 600000);
    EXPECT_EQ(back.MdmStopBits, stpbTwo);

    // A field with no terminator is cut to its 64 characters; a short record is refused.
    QByteArray unterminated = bytes;
    // The 65 bytes from 108 leave the field with no zero, so the reader must stop at 64
    // characters.
    unterminated.replace(108, 65, QByteArray(65, 'Z'));
    EXPECT_EQ(TZkLinkSettings::FromBytes(unterminated).MdmInit, QString(64, QLatin1Char('Z')));
    // 175 bytes is one short of the record.
    EXPECT_THROW(TZkLinkSettings::FromBytes(bytes.left(175)), EReadPastEnd);
}

TEST(LinkSettings, TransportSelectsTheDriveKind) {
    // Transports 0, 1 and 2 give kinds 1, 2 and 3; transport 3 must throw EZkError with its
    // message.
    EXPECT_EQ(DriveKindOfTransport(0), 1);
    EXPECT_EQ(DriveKindOfTransport(1), 2);
    EXPECT_EQ(DriveKindOfTransport(2), 3);
    try {
        DriveKindOfTransport(3);
        FAIL() << "no exception";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), "Drive de comunicação desconhecido");
    }
}

TEST(CommSettings, BaudTable) {
    EXPECT_EQ(BaudToStr(spd110), "110");
    EXPECT_EQ(BaudToStr(spd38400), "38400");
    EXPECT_EQ(BaudToStr(spd128000), "128000");
    EXPECT_EQ(BaudRate(spd14400), 14400);
}

} // namespace
