/*
 * Dispatches the main window's private messages to the host. SrcMessage wraps a raw lParam in a
 * std::any and sends it to the host's message target. For WM_SRC_PICKUP that value is a
 * TZkControl*; for every other message it is the number. Handle, run for each message there, first
 * tells the host that action enabling may have changed. It then tries the mouse-mode messages, and
 * otherwise forwards page, float, desktop and update messages to the host, storing any result in
 * the message.
 */
#include "shell/ui/main_message_handler.h"

#include "editor/src_messages.h"
#include "editor/ui/float_insertion.h"
#include "model/base/message_boxes.h"
#include "platform/win_message.h"
#include "shell/main_messages.h"
#include "shell/ui/mouse_modes.h"

#include <QPointer>

namespace {

// Reads a number stored as std::intptr_t or int; any other type, or an empty value, gives 0, so a
// missing number acts as zero.
std::intptr_t NumberOf(const std::any& value) {
    if (const auto* n = std::any_cast<std::intptr_t>(&value)) return *n;
    if (const auto* n = std::any_cast<int>(&value)) return *n;
    return 0;
}

// An lParam that holds no QString gives an empty file name.
QString TextOf(const std::any& value) {
    if (const auto* text = std::any_cast<QString>(&value)) return *text;
    return QString();
}

} // namespace

std::intptr_t MainMessageHandler::SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    std::any typed;
    // Only the pickup message carries a pointer, typed as TZkControl* so Handle's any_cast finds
    // it; other messages keep their number as std::intptr_t, which NumberOf reads.
    if (message == WM_SRC_PICKUP)
        typed = reinterpret_cast<TZkControl*>(lParam);
    else
        typed = lParam;
    return SendWinMessage(&m_host.MessageTarget(), message, wParam, std::move(typed));
}

bool MainMessageHandler::HandleMouseMode(WinMessage& m) {
    // A nonzero wParam turns the mode on and zero clears it, in each case below.
    const bool on = m.wParam != 0;
    MouseModes& mouse = m_host.Mouse();
    switch (m.msg) {
    case WM_SRC_MOVING:
        // lParam 1 adds sizing to moving; clearing also drops segment grab and sizing, so it ends
        // every mode a move could have started.
        if (on)
            mouse.SetMouseMode(NumberOf(m.lParam) == 1 ? mmMoving | mmSizing : mmMoving);
        else
            mouse.ClearMouseMode(mmMoving | mmSegmentGrab | mmSizing);
        return true;
    case WM_SRC_SEGMENTGRAB:
        // The direction is taken from lParam, truncated to 8 bits, whether the mode is set or
        // cleared, and before the cursor is updated.
        mouse.SegmentDirection = std::uint8_t(NumberOf(m.lParam));
        if (on)
            mouse.SetMouseMode(mmMoving | mmSegmentGrab);
        else
            mouse.ClearMouseMode(mmMoving | mmSegmentGrab);
        mouse.UpdateMouseCursor();
        return true;
    case WM_SRC_SELECTION:
        mouse.SelectionCount = std::int32_t(NumberOf(m.lParam));
        if (on)
            mouse.SetMouseMode(mmSelection);
        else
            mouse.ClearMouseMode(mmSelection);
        return true;
    case WM_SRC_CONDUITDRAW:
        if (on)
            mouse.SetMouseMode(mmConduit);
        else
            mouse.ClearMouseMode(mmConduit);
        return true;
    default: return false;
    }
}

void MainMessageHandler::Handle(WinMessage& m) {
    // Called before dispatch, so every message, the mouse-mode ones too, triggers a refresh of the
    // actions.
    m_host.ActionStateChanged();
    if (HandleMouseMode(m)) return;
    TFloatInsertion& floats = m_host.Floats();
    switch (m.msg) {
    case WM_SRC_PICKUP:
        // A sent control pointer picks up that control; a posted QPointer passes its editor, which
        // is null once the page is gone; any other lParam gives -1.
        if (const auto* control = std::any_cast<TZkControl*>(&m.lParam))
            m.result = floats.PickUp(*control);
        else if (const auto* editor = std::any_cast<QPointer<TEditPage>>(&m.lParam))
            m.result = floats.PickUpSelection(editor->data());
        else
            m.result = -1;
        break;
    case WM_SRC_RELEASE: m.result = floats.Release(); break;
    case WM_SRC_ACTIVATED:
        m_host.PageActivated();
        m.result = floats.Activated();
        break;
    // wParam 1 limits the query to the project's pages.
    case WM_SRC_CLOSEQUERYALL: m.result = m_host.CloseQueryAll(m.wParam == 1); break;
    case WM_SRC_CLOSEPAGES: m.result = m_host.ClosePages(m.wParam, TextOf(m.lParam)); break;
    case WM_SRC_OPENPAGE: m_host.OpenPage(TextOf(m.lParam)); break;
    case WM_MAIN_RESETDESKTOP: m_host.ResetDockDesktop(); break;
    case WM_MAIN_COMMANDLINE: m_host.ProcessCommandLine(); break;
    case WM_MAIN_COMPILERSTATE: m_host.SetDockPanelsVisible(!m_host.CompileWindowMaximized()); break;
    case WM_SRC_INCOMPATREMOVED:
        // Repaints first so the window shows the removal before the modal warning; the sender then
        // gets 1.
        m_host.Repaint();
        AskWarning(QStringLiteral("ATENÇÃO\r\nUm ou mais componentes incompatíveis com essa página de fonte foram "
                                  "automaticamente removidos."),
                   0, true);
        m.result = 1;
        break;
    case WM_MAIN_CHECKVERSION: m_host.StartUpdateCheck(m.wParam == 1); break;
    case WM_MAIN_SHOWHIDDENMENU: m_host.ShowHiddenMenu(); break;
    case WM_MAIN_CLOSEMAINTWINDOWS: m_host.CloseCompileInterfaceWindows(); break;
    default: break;
    }
}
