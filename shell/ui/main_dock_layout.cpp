/*
 * Connects the main window to the docking handler and lays out its default desktop. MainDockLayout
 * hands layout loading and saving to the handler, and afterwards lists the floating tool windows
 * that are still visible. CreateMainDockPanels builds the four edge panels. ResetDockDesktop sizes
 * and centres the window, docks the tool windows through DockToolWindowsByDefault, and then may
 * widen the left panel for the palette. That widening has to come after the default docking,
 * because it compares against the width the defaults just set. DockCompileMessages holds the
 * compiler messages form through a QPointer and closes it on request.
 */
#include "shell/ui/main_dock_layout.h"

#include "compiler/ui/form_dock_compile_msg.h"
#include "editor/ui/palette_dock.h"
#include "model/base/rounding.h"
#include "platform/settings_store.h"
#include "shell/logging.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include <exception>

namespace {
// What the palette's frame and the tab widget's edges take beside its tab bar.
constexpr int kPaletteFrame = 12;
} // namespace

// Any std::exception from the handler's load is logged and turned into false. A bad stored layout
// therefore never leaves this method as an exception. Saving below has no such guard.
bool MainDockLayout::loadLayout(const SettingsKey& key) {
    try {
        return m_handler.LoadFromKey(key);
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "dock layout not restored:" << e.what();
        return false;
    }
}

void MainDockLayout::saveLayout(SettingsKey& key) { m_handler.SaveToKey(key); }

// Null entries, docked forms and hidden forms are all skipped. Only windows that float and are on
// screen are returned.
QList<QObject*> MainDockLayout::restoredForms() const {
    QList<QObject*> forms;
    for (TDockableForm* form : m_handler.Forms())
        if (form && form->isFloating() && !form->isHidden()) forms << form;
    return forms;
}

// Each panel gets its object name, its dock area and a MinSize of 50. Aggregate initialisation
// fills the struct in field order: Top, Left, Bottom, Right.
MainDockPanels CreateMainDockPanels(TDockHandler& handler) {
    auto panel = [&](const char* name, Qt::DockWidgetArea area) {
        auto* p = new TDockPanel(handler, QString::fromLatin1(name), area);
        p->MinSize = 50;
        return p;
    };
    return {panel("DockPanelTop", Qt::TopDockWidgetArea), panel("DockPanelLeft", Qt::LeftDockWidgetArea),
            panel("DockPanelBottom", Qt::BottomDockWidgetArea), panel("DockPanelRight", Qt::RightDockWidgetArea)};
}

void ResetDockDesktop(QMainWindow& main, TDockHandler& handler, const MainDockPanels& panels) {
    // Falls back to the primary screen while the window has none yet. With no screen at all the
    // geometry is left unchanged and the docking below still runs. Example: a 1920x1080 screen at
    // the origin gives 1728x864, placed at (96, 108).
    if (QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const int width = int(RoundHalfEven(area.width() * 0.9));
        const int height = int(RoundHalfEven(area.height() * 0.8));
        main.setGeometry(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
    }
    DockToolWindowsByDefault(handler, panels);
    // The palette's group tabs all in sight: the left panel as wide as its tab bar asks, within
    // 40 % of the window.
    if (auto* comps = qobject_cast<TFormDockComps*>(handler.FindForm(QStringLiteral("FormDockComps")));
        comps && comps->PgCtrl && comps->PgCtrl->count() > 0) {
        // Tab bar hint plus the frame, capped at 40 % of the window. With a 500 hint and a
        // 1728-wide window the cap is RoundHalfEven(691.2) = 691, so wanted is 512.
        const int wanted =
            std::min(comps->PgCtrl->tabBar()->sizeHint().width() + kPaletteFrame, int(RoundHalfEven(main.width() * 0.4)));
        // The panel only ever grows here. A left panel already wider than wanted is kept as it is.
        if (wanted > panels.Left->AxisSize()) {
            panels.Left->iWidth = wanted;
            panels.Left->SetAxisSize(wanted);
            handler.Apply();
        }
    }
}

// The begin/end bracket wraps all changes, and Apply runs inside it. The widths are set before
// docking, and the axis sizes after it.
void DockToolWindowsByDefault(TDockHandler& handler, const MainDockPanels& panels) {
    handler.BeginUpdate();
    panels.Left->iWidth = 200;
    panels.Bottom->iWidth = 100;
    if (TDockableForm* tree = handler.FindForm(QStringLiteral("FormDockPrjSources"))) handler.DockForm(tree, panels.Left);
    // Docked after the project tree into the same panel, which puts the palette below the tree.
    if (TDockableForm* comps = handler.FindForm(QStringLiteral("FormDockComps"))) handler.DockForm(comps, panels.Left);
    if (TDockableForm* msg = handler.FindForm(QStringLiteral("FormDockCompileMsg"))) handler.DockForm(msg, panels.Bottom);
    panels.Left->SetAxisSize(200);
    panels.Bottom->SetAxisSize(100);
    handler.Apply();
    handler.EndUpdate();
}

// The destructor is defaulted, and a QPointer never deletes its target. Destroying this wrapper
// therefore does not destroy the form.
DockCompileMessages::DockCompileMessages(QWidget* owner) : m_form(new TFormDockCompileMsg(owner)) {}

DockCompileMessages::~DockCompileMessages() = default;

void DockCompileMessages::closeWindow() {
    // Closes the form rather than deleting it. The check covers a form already destroyed
    // elsewhere, since the QPointer is then null.
    if (m_form) m_form->close();
}
