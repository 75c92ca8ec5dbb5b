#pragma once

#include "shell/ui/main_dock_layout.h"

#include <QList>
#include <QPointer>

#include <memory>

class CompileMessagesWindow;
class PaletteWindow;
class ProjectTreeWindow;
class QMainWindow;
class QMdiArea;
class QObject;
class TCommonConfig;
class TFormAeeCplMessages;
class TFormDockCompileMsg;

// What the desktop reads of the main window and asks of it.
class MainDesktopHost {
public:
    virtual ~MainDesktopHost() = default;
    // The window whose dock areas hold the panels; it owns the compiler log and receives
    // WM_MAIN_RESETDESKTOP.
    virtual QMainWindow& Window() = 0;
    // The work area of the child windows.
    virtual QMdiArea& WorkArea() = 0;
    virtual TCommonConfig* Config() const = 0;
    // Where the compile and interface window takes its messages (nullptr while it has none).
    virtual QObject* CompileInterfaceTarget() const = 0;
    // The compiler messages form, if made; MakeCompileMessages makes the window first.
    virtual TFormDockCompileMsg* CompileMessagesForm() const = 0;
    virtual TFormDockCompileMsg* MakeCompileMessages() = 0;
    // The tool windows, made on demand (nullptr when the program has none).
    virtual ProjectTreeWindow* MakeProjectTree() = 0;
    virtual PaletteWindow* MakePalette() = 0;
};

// The main window's desktop: the docking framework on its four dock panels, the tool windows
// (project tree, palette, compiler messages and log) as the user shows them, the default
// desktop, and the arrangement of the child windows of the work area.
class MainDesktop {
public:
    explicit MainDesktop(MainDesktopHost& host);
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
    MainDesktopHost& m_host;
    TDockHandler* m_dockHandler;
    std::unique_ptr<MainDockLayout> m_layout;
    QPointer<TFormAeeCplMessages> m_compilerLog;
    QList<QPointer<QWidget>> m_hiddenDocks;
};
