#pragma once

// Baud rates without a B-constant, through termios2 (BOTHER). Kept apart from <termios.h>,
// whose definitions clash with the kernel's. Both return false when the device refuses.
bool SetCustomBaudRate(int fd, int baud);
bool GetCustomBaudRate(int fd, int& baud);
