#pragma once

#include <QString>

#include <cstdint>

class MouseModes;
class QObject;
class TFloatInsertion;
class WinMessage;

// What the message handler reads of the main window and asks of it.
class MainMessageHost {
public:
    virtual ~MainMessageHost() = default;
    // Where a page window's message is sent to be handled (the main window).
    virtual QObject& MessageTarget() = 0;
    // Something the actions' enabling reads may have changed.
    virtual void ActionStateChanged() = 0;
    virtual MouseModes& Mouse() = 0;
    virtual TFloatInsertion& Floats() = 0;
    // Pages: WM_SRC_ACTIVATED, WM_SRC_CLOSEQUERYALL, WM_SRC_CLOSEPAGES and WM_SRC_OPENPAGE
    // (shell/ui/main_page_actions.h).
    virtual void PageActivated() = 0;
    virtual std::intptr_t CloseQueryAll(bool projectOnly) = 0;
    virtual std::intptr_t ClosePages(std::intptr_t mode, const QString& fileName) = 0;
    virtual void OpenPage(const QString& fileName) = 0;
    // The desktop (shell/ui/main_desktop.h).
    virtual void ResetDockDesktop() = 0;
    virtual void SetDockPanelsVisible(bool visible) = 0;
    // The compile and interface window is open and maximised.
    virtual bool CompileWindowMaximized() const = 0;
    virtual void CloseCompileInterfaceWindows() = 0;
    // The files and windows the command line names.
    virtual void ProcessCommandLine() = 0;
    // Paints the main window now.
    virtual void Repaint() = 0;
    virtual void StartUpdateCheck(bool interactive) = 0;
    virtual void ShowHiddenMenu() = 0;
};

// The main window's private messages: those of the page windows and their editors (floating
// insertion, mouse modes, closing and opening pages), of the compile and interface window and
// of the window itself. lParam types: WM_SRC_PICKUP a TZkControl* (sent only) or a
// QPointer<TEditPage> (the Duplicate action may post it); WM_SRC_CLOSEPAGES and
// WM_SRC_OPENPAGE a QString file name; numbers as std::intptr_t.
class MainMessageHandler {
public:
    explicit MainMessageHandler(MainMessageHost& host) : m_host(host) {}
    MainMessageHandler(const MainMessageHandler&) = delete;
    MainMessageHandler& operator=(const MainMessageHandler&) = delete;

    void Handle(WinMessage& message);
    // A page window's or editor's message with a raw lParam, sent as its WinMessage.
    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

private:
    // The messages that set and clear mouse modes; false for another message.
    bool HandleMouseMode(WinMessage& message);

    MainMessageHost& m_host;
};
