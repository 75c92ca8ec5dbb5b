/*
 * Turns a speed index into its baud rate, as a number or as decimal text, through one table
 * ordered like TCommSpeed.
 */
#include "link/comm_settings.h"

namespace {
constexpr int kBauds[kCommSpeedCount] = {110,   300,   600,   1200,  2400,  4800,   9600,
                                         14400, 19200, 38400, 56000, 57600, 115200, 128000};
}

int BaudRate(int speed) { return speed >= 0 && speed < kCommSpeedCount ? kBauds[speed] : 38400; }

QString BaudToStr(int speed) { return QString::number(BaudRate(speed)); }
