#pragma once

#include <cstdint>

// Private messages the main window posts itself.
enum : std::uint32_t {
    WM_MAIN_RESETDESKTOP = 0x53E,
    WM_MAIN_COMMANDLINE = 0x53F,
    WM_MAIN_CHECKVERSION = 0x547,
};

// Posted by the about box when the unlock code was typed: the main window shows its service menu.
enum : std::uint32_t { WM_MAIN_SHOWHIDDENMENU = 0x548 };
