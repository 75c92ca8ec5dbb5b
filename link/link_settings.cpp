/*
 * Provides the first-run link settings and converts them to and from the fixed 176-byte record.
 * ToBytes and FromBytes walk the fields in one shared order, with zero padding in the same places,
 * so a field that is added or moved must change in both. Also maps a stored transport number to
 * its drive kind.
 */
#include "link/link_settings.h"

#include "link/comm_settings.h"
#include "model/base/byte_io.h"

TZkLinkSettings TZkLinkSettings::Defaults() {
    TZkLinkSettings s;
    s.Transport = 0;
    s.MinReplyTime = 500;
    s.RSPort = 1;
    s.RSSpeed = spd38400;
    s.RSParity = prtNone;
    // The serial link stores 2 here for two stop bits, while the modem keeps stpbOne.
    s.RSStopBits = 2;
    s.RSMinReplyTime = 0;
    s.TCPAddress = DefaultTCPAddress();
    s.TCPPort = 9000;
    s.TCPRemoteSpeed = spd38400;
    s.MdmPort = 2;
    s.MdmSpeed = spd38400;
    s.MdmParity = prtNone;
    s.MdmStopBits = stpbOne;
    s.MdmMinReplyTime = 0;
    s.MdmInit = QStringLiteral("ATE0V1");
    return s;
}

QString TZkLinkSettings::DefaultTCPAddress() { return QStringLiteral("192.168.0.128"); }

QByteArray TZkLinkSettings::ToBytes() const {
    QByteArray out;
    out.reserve(kSize);
    ByteWriter w(out);
    w.u8(Transport);
    w.zeros(3);
    w.i32(MinReplyTime);
    w.i16(RSPort);
    w.i16(RSSpeed);
    w.i16(RSParity);
    w.i16(RSStopBits);
    w.i32(RSMinReplyTime);
    // The 65 text bytes and 3 zero bytes after them put TCPPort at offset 88. The second text ends
    // at 173, and the last 3 zeros make 176.
    w.fixedText(TCPAddress, kTextMax + 1);
    w.zeros(3);
    w.i32(TCPPort);
    w.i16(TCPRemoteSpeed);
    w.i16(MdmPort);
    w.i16(MdmSpeed);
    w.i16(MdmParity);
    w.i16(MdmStopBits);
    w.zeros(2);
    w.i32(MdmMinReplyTime);
    w.fixedText(MdmInit, kTextMax + 1);
    w.zeros(3);
    return out;
}

TZkLinkSettings TZkLinkSettings::FromBytes(const QByteArray& bytes) {
    ByteReader r(bytes);
    r.need(kSize);
    TZkLinkSettings s;
    s.Transport = r.u8();
    r.skip(3);
    s.MinReplyTime = r.i32();
    s.RSPort = r.i16();
    s.RSSpeed = r.i16();
    s.RSParity = r.i16();
    s.RSStopBits = r.i16();
    s.RSMinReplyTime = r.i32();
    // Of the 65 bytes read, at most kTextMax characters are kept.
    s.TCPAddress = r.fixedText(kTextMax + 1).left(kTextMax);
    r.skip(3);
    s.TCPPort = r.i32();
    s.TCPRemoteSpeed = r.i16();
    s.MdmPort = r.i16();
    s.MdmSpeed = r.i16();
    s.MdmParity = r.i16();
    s.MdmStopBits = r.i16();
    // These 2 bytes match the zeros ToBytes writes before MdmMinReplyTime, which keeps it at
    // offset 104.
    r.skip(2);
    s.MdmMinReplyTime = r.i32();
    s.MdmInit = r.fixedText(kTextMax + 1).left(kTextMax);
    return s;
}

int DriveKindOfTransport(int transport) {
    if (transport < 0 || transport > 2) throw EZkError(QStringLiteral("Drive de comunicação desconhecido"));
    return transport + 1;
}
