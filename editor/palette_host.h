#pragma once

// What the component palette asks of the main window. The palette lives in the editor and
// never includes the main window; the main window implements this and hands it over.

#include <cstdint>

class TZkBlock;

class TPaletteHost {
public:
    virtual ~TPaletteHost() = default;
    // A page window exists among the main window's children.
    virtual bool HasPageWindow() const = 0;
    // WM_SRC_PICKUP (wParam 0, lParam the block), sent: float a copy of Block on the active
    // page window. 0 when the float is held, -1 when not.
    virtual std::intptr_t PickUpBlock(TZkBlock* block) = 0;
    // WM_SRC_RELEASE (0, 0), posted: let go of a pending float.
    virtual void ReleaseFloat() = 0;
};
