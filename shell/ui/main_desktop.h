#pragma once

#include "shell/ui/main_dock_layout.h"

#include <QList>
#include <QPointer>

#include <memory>

class TFormMain;
class TFormAeeCplMessages;

// The main window's desktop: the docking framework on its four dock panels, the tool windows
// (project tree, palette, compiler messages and log) as the user shows them, the default
// desktop, and the arrangement of the child windows of the work area.
class MainDesktop {
public:
    explicit MainDesktop(TFormMain& main);
    MainDesktop(const MainDesktop&) = delete;
    MainDesktop& operator=(const MainDesktop&) = delete;

    TDockHandler* DockHandler() const { return m_dockHandler; }
    // The dock layout the configuration saves and restores.
    MainDockLayout& Layout() { return *m_layout; }
    MainDockPanels Panels;

    // Every tool window made so far at its place of the default desktop (the start, before a
    // layout is restored).
    void DockToolWindowsByDefault();
    // The default desktop, now and once more after the pending messages (the tool windows are
    // placed again when their sizes are known), and in the compile and interface window.
    void ResetDesktopLayout();
    // What WM_MAIN_RESETDESKTOP does: the default desktop (shell/ui/main_dock_layout.h).
    void ResetDockDesktop();
    // Asks, then resets the desktop.
    void RebuildDefaultFloats();
    // Docked tool windows step aside while the compile and interface window is maximised.
    void SetDockPanelsVisible(bool visible);

    // The compiler log: made hidden at the start, shown beside the compiler messages.
    void MakeCompilerLog();
    TFormAeeCplMessages* CompilerLog() const { return m_compilerLog.data(); }
    TFormAeeCplMessages* ShowCompilerLog();
    void ShowCompileMessages();
    void ShowProjectTree();
    void ShowPalette();

    // Restored child windows side by side (Horizontal: one row; Vertical: one column).
    void TileWindows(Qt::Orientation orientation);
    // Minimised child windows in a row along the bottom of the work area.
    void ArrangeIcons();

private:
    TFormMain& m_main;
    TDockHandler* m_dockHandler;
    std::unique_ptr<MainDockLayout> m_layout;
    QPointer<TFormAeeCplMessages> m_compilerLog;
    QList<QPointer<QWidget>> m_hiddenDocks;
};
