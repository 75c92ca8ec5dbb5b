#pragma once

#include <QString>

#include <cstdint>

// Line settings of a serial port, as the link settings store them (indices into these lists).
enum TCommSpeed : std::uint8_t {
    spd110,
    spd300,
    spd600,
    spd1200,
    spd2400,
    spd4800,
    spd9600,
    spd14400,
    spd19200,
    spd38400,
    spd56000,
    spd57600,
    spd115200,
    spd128000,
};
constexpr int kCommSpeedCount = 14;
enum TCommParity : std::uint8_t { prtEven, prtMark, prtNone, prtOdd };
enum TCommStopBits : std::uint8_t { stpbOne, stpbOneHalf, stpbTwo };

// Baud rate of a speed index; indices outside the table give 38400.
int BaudRate(int speed);
QString BaudToStr(int speed);

enum TCommByteLength : std::uint8_t { btl7, btl8 };

// Modem lines a serial port reports, as a set of bits.
enum TCommStatus : std::uint8_t { cstRing = 1, cstCTS = 2, cstDSR = 4, cstRLSD = 8 };
using TCommStatusSet = std::uint8_t;

// How a serial port is set up when it opens.
struct TCommSettings {
    TCommSpeed Speed = spd38400;
    TCommParity Parity = prtNone;
    TCommStopBits StopBits = stpbOne;
    TCommByteLength ByteLength = btl8;
    int CommPort = 1;              // 1 = first port; 0 or less becomes 1
    std::uint32_t ReadTimeOut = 0; // milliseconds

    bool operator==(const TCommSettings&) const = default;
};
