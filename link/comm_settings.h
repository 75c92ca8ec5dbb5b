#pragma once

#include <QString>

#include <cstdint>

// Line settings of a serial port, as the link settings store them (indices into these lists).
enum TCommSpeed : std::uint8_t {
    spd110, spd300, spd600, spd1200, spd2400, spd4800, spd9600, spd14400,
    spd19200, spd38400, spd56000, spd57600, spd115200, spd128000,
};
constexpr int kCommSpeedCount = 14;
enum TCommParity : std::uint8_t { prtEven, prtMark, prtNone, prtOdd };
enum TCommStopBits : std::uint8_t { stpbOne, stpbOneHalf, stpbTwo };

// Baud rate of a speed index; indices outside the table give 38400.
int BaudRate(int speed);
QString BaudToStr(int speed);
