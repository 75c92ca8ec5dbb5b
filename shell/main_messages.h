#pragma once

#include <cstdint>

// Private messages the main window posts itself.
enum : std::uint32_t {
    WM_MAIN_RESETDESKTOP = 0x53E,
    WM_MAIN_COMMANDLINE = 0x53F,
    WM_MAIN_CHECKVERSION = 0x547,
};
