#pragma once

#include <cstdint>

// Private messages of the main window (the page side's WM_SRC_ ones are in
// editor/src_messages.h).
enum : std::uint32_t {
    WM_MAIN_RESETDESKTOP = 0x53E,      // posted by the main window itself
    WM_MAIN_COMMANDLINE = 0x53F,       // posted once at the end of the start
    WM_MAIN_COMPILERSTATE = 0x540,     // from the compile and interface window
    WM_MAIN_CHECKVERSION = 0x547,      // 1 interactive, 0 silent
    WM_MAIN_SHOWHIDDENMENU = 0x548,    // from the about box
    WM_MAIN_CLOSEMAINTWINDOWS = 0x549, // from the compile and interface window
};

// The main window's mouse modes (one byte of flags).
enum : std::uint8_t {
    mmHolding = 0x01,
    mmMoving = 0x02,
    mmSegmentGrab = 0x04,
    mmSelection = 0x08,
    mmSizing = 0x10,
    mmConduit = 0x20,
    mmBusy = 0x40,
};
