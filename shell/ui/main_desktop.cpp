/*
 * Puts the main window's desktop together: a docking handler on the window, its dock panels and
 * the saved layout, the tool windows docked into those panels when asked for, desktop resets
 * posted as WM_MAIN_RESETDESKTOP, and hand-made tiling of the work area's child windows. The host
 * supplies the window, the work area, the configuration and the tool windows. This class keeps
 * only the handler, the layout, the compiler log and the docks it hid.
 */
#include "shell/ui/main_desktop.h"

#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "model/base/message_boxes.h"
#include "platform/win_message.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"
#include "shell/main_messages.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

MainDesktop::MainDesktop(MainDesktopHost& host) : m_host(host) {
    // The docking framework on the window's dock areas; tool windows made from now on join it.
    // The window keeps its status bar below the dock areas by itself.
    m_dockHandler = new TDockHandler(host.Window());
    m_dockHandler->SetOption(2);
    // Both the panels and the layout are built on the handler, so it must be made first.
    Panels = CreateMainDockPanels(*m_dockHandler);
    m_layout = std::make_unique<MainDockLayout>(*m_dockHandler);
}

void MainDesktop::DockToolWindowsByDefault() { ::DockToolWindowsByDefault(*m_dockHandler, Panels); }

void MainDesktop::ResetDesktopLayout() {
    PostWinMessage(&m_host.Window(), WM_MAIN_RESETDESKTOP);
    PostWinMessage(&m_host.Window(), WM_MAIN_RESETDESKTOP);
    PostWinMessage(m_host.CompileInterfaceTarget(), WM_MAIN_RESETDESKTOP);
}

void MainDesktop::ResetDockDesktop() {
    ::ResetDockDesktop(m_host.Window(), *m_dockHandler, Panels);
    const TCommonConfig* config = m_host.Config();
    // The configuration and its placing hook are optional; the hook gets only those of the three
    // named forms that the handler finds.
    if (config && config->OnPlaceFloatingForm)
        for (const char* name : {"FormDockPrjSources", "FormDockComps", "FormDockCompileMsg"})
            if (TDockableForm* form = m_dockHandler->FindForm(QString::fromLatin1(name))) config->OnPlaceFloatingForm(form);
}

void MainDesktop::RebuildDefaultFloats() {
    // If the user declines, nothing is reset or posted.
    if (!Ask(QStringLiteral("Atenção !\r\n\r\nAo executar este comando todas as janelas flutuantes, e outras configurações "
                            "da \"área de trabalho\" do programa, serão recolocadas nas condições padrão, "
                            "desconsiderando as suas preferências e ajustes anteriores.\r\n\r\nDeseja prosseguir ?"),
             0, true, false))
        return;
    ResetDesktopLayout();
}

void MainDesktop::SetDockPanelsVisible(bool visible) {
    if (visible) {
        // Only the forms hidden by the last hiding call are shown again; QPointer turns destroyed
        // ones into null, so they are skipped.
        for (const QPointer<QWidget>& dock : std::as_const(m_hiddenDocks))
            if (dock) dock->show();
        m_hiddenDocks.clear();
        return;
    }
    for (TDockableForm* form : m_dockHandler->Forms()) {
        // Forms that are already hidden, floating or not in a panel stay as they are, so showing
        // again never brings up one the user had closed.
        if (!form || !form->isVisible() || form->isFloating() || !m_dockHandler->PanelOf(form)) continue;
        m_hiddenDocks << form;
        form->hide();
    }
}

void MainDesktop::MakeCompilerLog() { m_compilerLog = new TFormAeeCplMessages(&m_host.Window()); }

TFormAeeCplMessages* MainDesktop::ShowCompilerLog() {
    if (!m_compilerLog) MakeCompilerLog();
    TFormAeeCplMessages* log = m_compilerLog;
    // The log is made on first use. If it is neither docked nor floating, it becomes a tab beside
    // the docked compiler messages, or else goes to the bottom panel.
    if (!m_dockHandler->PanelOf(log) && !log->isFloating()) {
        TFormDockCompileMsg* messages = m_host.CompileMessagesForm();
        if (messages && m_dockHandler->PanelOf(messages))
            m_dockHandler->DockAsTab(messages, log);
        else
            m_dockHandler->DockForm(log, Panels.Bottom);
    }
    log->ShowDockable(true);
    return log;
}

void MainDesktop::ShowCompileMessages() {
    if (TFormDockCompileMsg* messages = m_host.MakeCompileMessages()) messages->ShowDockable(true);
}

void MainDesktop::ShowProjectTree() {
    if (ProjectTreeWindow* tree = m_host.MakeProjectTree()) tree->showWindow();
}

void MainDesktop::ShowPalette() {
    if (PaletteWindow* palette = m_host.MakePalette()) palette->showWindow();
}

void MainDesktop::TileWindows(Qt::Orientation orientation) {
    // Minimised windows are left where they are.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : m_host.WorkArea().subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized()) windows << sub;
    if (windows.isEmpty()) return;
    const QRect area = m_host.WorkArea().viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized()) sub->showNormal();
        if (orientation == Qt::Horizontal) {
            // The last window takes the remainder: for a width of 1000 and 3 windows, w is 333,
            // and the third window gets 1000 - 666 = 334.
            const int w = area.width() / n;
            sub->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        } else {
            const int h = area.height() / n;
            sub->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        }
    }
}

void MainDesktop::ArrangeIcons() {
    const QRect area = m_host.WorkArea().viewport()->rect();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* sub : m_host.WorkArea().subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        // A row fills from the bottom left. With a width of 500 and icons 200 wide, the third icon
        // would reach 600, so it wraps to x 0 one icon-height higher. The x > 0 test keeps an icon
        // wider than the area from wrapping an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height());
        x += size.width();
    }
}
