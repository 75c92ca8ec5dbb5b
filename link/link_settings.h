#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// How the system reaches a controller: the transport and, per transport, its port, speed,
// framing, address and minimum reply time. Stored whole as a 176-byte little-endian record.
struct TZkLinkSettings {
    static constexpr int kSize = 176;
    static constexpr int kTextMax = 64; // characters of the address and modem texts

    std::uint8_t Transport = 0;    // 0 RS-232, 1 TCP/IP, 2 modem
    std::int32_t MinReplyTime = 0; // general minimum reply time, ms
    std::int16_t RSPort = 0;       // 1 = first serial port
    std::int16_t RSSpeed = 0;      // TCommSpeed index
    std::int16_t RSParity = 0;     // TCommParity index
    std::int16_t RSStopBits = 0;   // stored value: 0 one, 2 two
    std::int32_t RSMinReplyTime = 0;
    QString TCPAddress;
    std::int32_t TCPPort = 0;
    std::int16_t TCPRemoteSpeed = 0; // serial speed of the controller behind TCP/IP
    std::int16_t MdmPort = 0;
    std::int16_t MdmSpeed = 0;
    std::int16_t MdmParity = 0;
    std::int16_t MdmStopBits = 0; // TCommStopBits index
    std::int32_t MdmMinReplyTime = 0;
    QString MdmInit;

    // The first-run values.
    static TZkLinkSettings Defaults();
    static QString DefaultTCPAddress();

    QByteArray ToBytes() const;
    // Reads the first 176 bytes; raises EReadPastEnd when fewer are given.
    static TZkLinkSettings FromBytes(const QByteArray& bytes);

    bool operator==(const TZkLinkSettings&) const = default;
};

// The link's drive kind for a transport (0 RS-232 -> 1, 1 TCP/IP -> 2, 2 modem -> 3); raises
// "Drive de comunicação desconhecido" for any other value.
int DriveKindOfTransport(int transport);
