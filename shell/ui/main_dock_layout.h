#pragma once

// The main window's side of the docking framework: its four dock panels, the layout as the
// configuration saves and restores it, the default desktop, and the compiler message windows
// as tool windows of the main window.

#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "controls/ui/dock_framework.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"

#include <QPointer>

class QMainWindow;

// The dock layout kept in the configuration's "dockData" value.
class MainDockLayout final : public DockLayout {
public:
    explicit MainDockLayout(TDockHandler& handler) : m_handler(handler) {}
    bool loadLayout(const SettingsKey& key) override;
    void saveLayout(SettingsKey& key) override;
    // The floating tool windows the last load showed (the configuration re-places too small ones).
    QList<QObject*> restoredForms() const override;

private:
    TDockHandler& m_handler;
};

// The four panels, named as the main window's dock panels.
struct MainDockPanels {
    TDockPanel* Top;
    TDockPanel* Left;
    TDockPanel* Bottom;
    TDockPanel* Right;
};
MainDockPanels CreateMainDockPanels(TDockHandler& handler);

// The default desktop: the main window at 90 % x 80 % of the screen, centred; the project tree
// at the top of the left panel, the palette below it, the compiler messages in the bottom
// panel; left panel 200 wide, bottom panel 100 high. Tool windows are found by their names
// ("FormDockPrjSources", "FormDockComps", "FormDockCompileMsg"); those not made yet are skipped.
void ResetDockDesktop(QMainWindow& main, TDockHandler& handler, const MainDockPanels& panels);
// The docking part of the default desktop alone.
void DockToolWindowsByDefault(TDockHandler& handler, const MainDockPanels& panels);

// The compiler messages window as the main window owns it: closing hides it.
class DockCompileMessages final : public CompileMessagesWindow {
public:
    explicit DockCompileMessages(QWidget* owner);
    ~DockCompileMessages() override;
    void closeWindow() override;
    TFormDockCompileMsg* Form() const { return m_form; }

private:
    QPointer<TFormDockCompileMsg> m_form;
};
