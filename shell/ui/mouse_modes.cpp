/*
 * Keeps the mouse-mode flags and turns them into one application override cursor. Set and clear
 * change the cursor only when a bit really changes. The destructor gives the override back, so it
 * never outlives the object.
 */
#include "shell/ui/mouse_modes.h"

#include "shell/main_messages.h"
#include "shell/ui/cursors.h"

#include <QCursor>
#include <QGuiApplication>

MouseModes::~MouseModes() { ReleaseCursor(); }

void MouseModes::SetMouseMode(std::uint8_t flags) {
    const std::uint8_t before = MouseMode;
    MouseMode |= flags;
    if (MouseMode != before) UpdateMouseCursor();
}

void MouseModes::ClearMouseMode(std::uint8_t flags) {
    const std::uint8_t before = MouseMode;
    MouseMode &= std::uint8_t(~flags);
    if (MouseMode != before) UpdateMouseCursor();
}

int MouseModes::CursorForMode(std::uint8_t mode, std::uint8_t direction, std::int32_t count) {
    // The checks run in priority order: busy, holding, conduit, sizing, moving. For example, busy
    // with moving gives the wait cursor. Moving without a segment grab gives crMoveSingle for a
    // count of 1 and crMoveMany for a count of 3.
    if (mode & (mmBusy | mmHolding)) return (mode & mmBusy) ? -int(Qt::WaitCursor) : crDragBlock;
    if (mode & (mmConduit | mmSizing)) return (mode & mmConduit) ? crConduit : crSizing;
    if (mode & mmMoving) {
        if (!(mode & mmSegmentGrab)) return count < 2 ? crMoveSingle : crMoveMany;
        // With a segment grab the direction picks the shape: 1 gives the horizontal sizing cursor,
        // and any value above 2 gives the drag-move cursor.
        switch (direction) {
        case 0: return -int(Qt::SizeVerCursor);
        case 1: return -int(Qt::SizeHorCursor);
        case 2: return -int(Qt::SizeAllCursor);
        default: return -int(Qt::DragMoveCursor);
        }
    }
    return 0;
}

// An id of 0 drops the override. A positive id is a program cursor from ScreenCursor. A negative
// id is a Qt shape, negated.
void MouseModes::UpdateMouseCursor() {
    const int id = CursorForMode(MouseMode, SegmentDirection, SelectionCount);
    if (id == 0) {
        ReleaseCursor();
        return;
    }
    const QCursor cursor = id > 0 ? ScreenCursor(id) : QCursor(Qt::CursorShape(-id));
    // The override cursor is a stack: it is set once and changed afterwards.
    if (m_overrideCursor) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        m_overrideCursor = true;
    }
}

void MouseModes::ReleaseCursor() {
    // Only one override is ever pushed, so one restore removes it.
    if (m_overrideCursor) QGuiApplication::restoreOverrideCursor();
    m_overrideCursor = false;
}
