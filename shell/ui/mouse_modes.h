#pragma once

#include <cstdint>

// The main window's mouse modes (the mm flags of shell/main_messages.h) and the cursor they
// choose, shown as the application's override cursor while a mode asks for one.
class MouseModes {
public:
    MouseModes() = default;
    MouseModes(const MouseModes&) = delete;
    MouseModes& operator=(const MouseModes&) = delete;
    ~MouseModes();

    void SetMouseMode(std::uint8_t flags);
    void ClearMouseMode(std::uint8_t flags);
    void UpdateMouseCursor();
    // Gives the override cursor back (the modes stay as they are).
    void ReleaseCursor();
    // The cursor of a mouse mode: a program cursor number (1 to 5, shell/ui/cursors.h) or,
    // negated, a Qt::CursorShape; 0 the default cursor.
    static int CursorForMode(std::uint8_t mouseMode, std::uint8_t segmentDirection, std::int32_t selectionCount);

    std::uint8_t MouseMode = 0;
    std::uint8_t SegmentDirection = 0;
    std::int32_t SelectionCount = 0;

private:
    bool m_overrideCursor = false;
};
