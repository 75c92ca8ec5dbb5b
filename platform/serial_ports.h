#pragma once

#include <QString>

#include <vector>

// Serial ports are numbered as the link settings store them (1 = the first port). Ports 1 to
// kNumberedSerialPorts are /dev/ttyS(n-1); a device the user picks by its path (a USB adapter)
// gets a number above them, kept per user so that it always means the same device.
inline constexpr int kNumberedSerialPorts = 20;

// The device of serial port n: the environment variable VEXA_COMn when set (a pseudo-terminal in
// tests), else the device kept for a number above the numbered ports, else /dev/ttyS(n-1).
QString SerialPortDevicePath(int port);

// A serial device present on this machine.
struct SerialDevice {
    QString Path;  // /dev/ttyUSB0
    QString ById;  // its stable name under /dev/serial/by-id, empty when it has none
    int Port = 0;  // the port number that reaches it (a numbered port, or one kept for it; 0: none yet)
    QString Label; // what the lists show: "/dev/ttyUSB0 (usb-FTDI_...)"
};

// The serial devices present: /dev/ttyS* with a UART behind them, /dev/ttyUSB*, /dev/ttyACM*,
// sorted by kind and number, with their /dev/serial/by-id names.
std::vector<SerialDevice> SerialDevices();

// The port number of a device path (a numbered port's own number; otherwise the number kept for
// the device, or for its by-id name, which is given out and kept when it has none yet). 0 when
// no number can be kept.
int SerialPortOfDevice(const SerialDevice& device);

// The folder the devices are looked for under ("/" unless tests point it at a fake tree with
// dev/ and sys/class/tty/); returns the previous one.
QString SetSerialDeviceRoot(const QString& root);

// What the user reads when a serial device cannot be opened: a missing device, a device in use,
// or a permission, with the group to join.
QString SerialOpenFailureText(const QString& device, int error);
