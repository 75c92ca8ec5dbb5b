#pragma once

#include "link/comm_settings.h"

#include <QString>

#include <termios.h>

#include <vector>

// The line settings of a serial port as termios: raw mode, receiver on, modem lines ignored, no
// flow control, reads that never wait. Speeds without a B-constant (14400, 56000, 128000) are
// left at B38400 here and set through termios2 afterwards (`customBaud` receives the rate, else
// 0). False, with the reason, for a setting no port can take (1.5 stop bits).
bool BuildTermios(const TCommSettings& settings, termios& t, int& customBaud, QString& error);

// Compares what a device holds with what was asked: the data bits, parity, stop bits and speed.
// Empty when they agree, else the first setting the device did not take, as the user reads it
// ("paridade Even", "7 bits de dados").
QString TermiosMismatch(const termios& wanted, const termios& got);

// The way from what a device holds to what was asked, one setting at a time, for finding the one
// a device refuses when it refuses them together: first the line discipline (raw mode, flow
// control) with the device's own data bits, parity, stop bits and speed, then the data bits, the
// parity, the stop bits and the speed in turn (a step that changes nothing is left out). The
// setting a step adds is TermiosMismatch(step, the step before); for the first it is empty.
std::vector<termios> TermiosSteps(const termios& current, const termios& wanted);

// The standard speed constant of a baud rate; 0 when there is none.
speed_t StandardSpeed(int baud);
