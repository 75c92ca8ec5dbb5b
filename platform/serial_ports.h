#pragma once

#include <QString>

// The device of serial port n (1 = the first port): /dev/ttyS(n-1), unless the environment
// variable VEXA_COMn names another path (a USB adapter, or a pseudo-terminal in tests).
QString SerialPortDevicePath(int port);
