#pragma once

#include <cstdint>

class TFormMain;
class WinMessage;

// The main window's private messages: those of the page windows and their editors (floating
// insertion, mouse modes, closing and opening pages), of the compile and interface window and
// of the window itself. lParam types: WM_SRC_PICKUP a TZkControl* (sent only) or a
// QPointer<TEditPage> (the Duplicate action may post it); WM_SRC_CLOSEPAGES and
// WM_SRC_OPENPAGE a QString file name; numbers as std::intptr_t.
class MainMessageHandler {
public:
    explicit MainMessageHandler(TFormMain& main) : m_main(main) {}
    MainMessageHandler(const MainMessageHandler&) = delete;
    MainMessageHandler& operator=(const MainMessageHandler&) = delete;

    void Handle(WinMessage& message);
    // A page window's or editor's message with a raw lParam, sent as its WinMessage.
    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

private:
    // The messages that set and clear mouse modes; false for another message.
    bool HandleMouseMode(WinMessage& message);

    TFormMain& m_main;
};
