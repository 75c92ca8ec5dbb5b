#pragma once

// The page editor's private messages to the main window, and the window that receives them.
//
// The editor never includes the main window: it talks to a TSrcWindowHost. A posted message is
// delivered later, from the event loop, first in first out (the editor queues the call); a sent
// message is a direct call whose result the editor reads at once. The receiver may call back
// into the editor while a sent message runs.

#include <cstdint>

enum : std::uint32_t {
    WM_SRC_RELEASE = 0x52E,         // 0, 0: let go of the floating insertion
    WM_SRC_MOVING = 0x537,          // 1 on / 0 off, 1 = a single size box resized by a grip
    WM_SRC_SEGMENTGRAB = 0x538,     // 1, orientation: 0 horizontal, 1 vertical, 2 zero length
    WM_SRC_SELECTION = 0x539,       // 1 on / 0 off, selection count
    WM_SRC_CONDUITDRAW = 0x53A,     // 1 on / 0 off, 0
    WM_SRC_INCOMPATREMOVED = 0x546, // number removed, 0
};

class TSrcWindowHost {
public:
    virtual ~TSrcWindowHost() = default;
    // Handles one message and answers its result (ignored for posted messages).
    virtual std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};
