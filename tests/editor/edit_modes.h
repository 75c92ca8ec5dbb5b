#pragma once

// The editing modes as a bit set: a summary of the controller's tool and selection in one value,
// for checks that compare the whole state at once.

#include "editor/page_edit_controller.h"

#include <cstdint>

using TEditPageState = std::uint8_t;
enum : TEditPageState {
    Selecting = 0x01,
    Moving = 0x02,
    SelectBox = 0x04,
    Adding = 0x08,
    Editing = 0x10,
    Connecting = 0x20,
    Copying = 0x40,
};

inline TEditPageState EditModesOf(const TPageEditController& controller) {
    TEditPageState modes = controller.IsSelecting() ? Selecting : 0;
    switch (controller.Tool()) {
    case TEditTool::Idle: break;
    case TEditTool::RubberBand: modes |= SelectBox; break;
    case TEditTool::Moving: modes |= Moving; break;
    case TEditTool::DrawingConduit: modes |= Editing | Connecting; break;
    case TEditTool::Floating: modes |= Adding | Moving | (controller.IsFloatingCopy() ? Copying : 0); break;
    }
    return modes;
}
