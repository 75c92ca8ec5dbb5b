/*
 * Builds the main window's actions, menus, tool bars and zoom box from static tables, then keeps
 * their enabled and checked states in step with the program. Create runs its steps in a fixed
 * order because menus and tool bars look actions up by name and the tool bars place the zoom box.
 * A triggered action checks its rule again through UpdateActions, runs its handler on the main
 * form, refreshes, and queues a deferred refresh on a zero-interval single-shot timer.
 * CurrentState collects a ShellState snapshot from the active page, project tree, compile window,
 * active graph and link, and ActionEnabled decides each action from that snapshot. The zoom box
 * and the Zoom menu both set the active source page's zoom, and the box is then reset to the zoom
 * the page actually has.
 */
#include "shell/ui/main_menus.h"

#include "editor/ui/edit_page.h"
#include "editor/ui/page_window.h"
#include "link/net_comm_vexa.h"
#include "model/base/message_boxes.h"
#include "model/ui/window_utils.h"
#include "online/ui/compile_window.h"
#include "online/ui/graphic_monitor_window.h"
#include "platform/help_service.h"
#include "platform/program_folder.h"
#include "shell/program_images.h"
#include "shell/ui/about_box.h"
#include "shell/ui/main_form.h"
#include "shell/ui/project_tree_dock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// The help topic of the window with the focus: the first "helpContext" up its parents, the
// main window's otherwise.
int FocusHelpContext(const QWidget& main) {
    // Walks up from the focused widget through its parents, and the first positive helpContext
    // wins, so an inner widget's topic comes before its window's. With no focus widget, or no
    // positive value, the main window's property is used; an unset property gives 0.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (const int context = w->property("helpContext").toInt(); context > 0) return context;
    return main.property("helpContext").toInt();
}

} // namespace

MainMenus::MainMenus(TFormMain& main) : m_main(main) {}

void MainMenus::Create() {
    // Must come first: menus and tool bars find actions by name.
    CreateActions();
    // Must come before the tool bars, which place cboSrdScale.
    CreateZoomBox();
    CreateMenus();
    CreateToolBars();
}

void MainMenus::CreateActions() {
    // Each table entry becomes one QAction owned by the main window and kept in m_actions under
    // its table name.
    for (const MainActionSpec& spec : MainActionTable()) {
        auto* action = new QAction(QString::fromUtf8(spec.Caption), &m_main);
        action->setObjectName(QString::fromLatin1(spec.Name));
        action->setIcon(ActionImage(QString::fromLatin1(spec.Name)));
        action->setCheckable(spec.Checkable);
        QList<QKeySequence> keys;
        // An empty shortcut string adds no key. PortableText reads the table's text in its
        // platform-independent form.
        if (*spec.Shortcut) keys << QKeySequence(QString::fromLatin1(spec.Shortcut), QKeySequence::PortableText);
        // acSrcShowSeal gets a fixed second shortcut in addition to its table one.
        if (std::string_view(spec.Name) == "acSrcShowSeal") keys << QKeySequence(QStringLiteral("Ctrl+Shift+S"));
        action->setShortcuts(keys);
        if (spec.Scoped) {
            // Space, Del, arrows and page keys act only while the work area has the focus, so
            // edits and lists of the tool windows keep them.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // Added to the work area, so the widget-with-children context limits the keys to it.
            m_main.WorkArea()->addAction(action);
        } else {
            m_main.addAction(action);
        }
        // Copied, so the lambda keeps the handler by value.
        const ActionHandler handler = spec.Handler;
        connect(action, &QAction::triggered, this, [this, handler, action] {
            // A shortcut may arrive between two refreshes: the rule is checked again.
            UpdateActions();
            // A missing handler or a rule that now fails means nothing runs.
            if (!handler || !action->isEnabled()) return;
            handler(m_main);
            // Check marks mirror the windows at once; the rest follows what the handler left behind.
            UpdateActions();
            // Also queues the deferred refresh for state that changes after the handler returns.
            ActionStateChanged();
        });
        m_actions[spec.Name] = action;
    }
    // F1 in any window of the program that no dialog blocks: the help topic of that window.
    auto* helpKey = new QAction(&m_main);
    helpKey->setObjectName(QStringLiteral("HelpKey"));
    helpKey->setShortcut(QKeySequence(Qt::Key_F1));
    helpKey->setShortcutContext(Qt::ApplicationShortcut);
    m_main.addAction(helpKey);
    // Opens the help topic of the focused window, found by FocusHelpContext.
    connect(helpKey, &QAction::triggered, this, [this] { Help().showTopic(FocusHelpContext(m_main)); });

    // A zero-interval single-shot timer: several ActionStateChanged calls within one pass of the
    // event loop lead to one UpdateActions once control returns to the loop.
    m_actionUpdate = new QTimer(this);
    m_actionUpdate->setSingleShot(true);
    m_actionUpdate->setInterval(0);
    connect(m_actionUpdate, &QTimer::timeout, this, [this] { UpdateActions(); });
    // Changing subwindow can change the active page, so the zoom box shows that page's zoom and
    // the actions are refreshed.
    connect(m_main.WorkArea(), &QMdiArea::subWindowActivated, this, [this] {
        RefreshZoomBox();
        ActionStateChanged();
    });
}

QAction* MainMenus::Action(const char* name) const {
    const auto found = m_actions.find(name);
    // Unknown names give nullptr.
    return found == m_actions.end() ? nullptr : found->second;
}

void MainMenus::CreateZoomBox() {
    cboSrdScale = new QComboBox;
    cboSrdScale->setObjectName(QStringLiteral("cboSrdScale"));
    cboSrdScale->setEditable(true);
    // The zooms offered in the box; the Zoom menu offers the same values except 12.
    for (const char* zoom : {"2", "3", "5", "7", "10", "12", "15", "20"}) cboSrdScale->addItem(QString::fromLatin1(zoom));
    cboSrdScale->setMinimumContentsLength(3);
    // The list holds the offered zooms only; a typed one is applied, not added.
    cboSrdScale->setInsertPolicy(QComboBox::NoInsert);
    // Typing applies each change and keeps the box (a zoom may take two digits); choosing from
    // the list or Enter commits it.
    connect(cboSrdScale, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Applies only while the box has the focus or its list is open, so text set from code
        // elsewhere does not change the page's zoom.
        if (cboSrdScale->hasFocus() || cboSrdScale->view()->isVisible()) ApplyZoomText(text);
    });
    connect(cboSrdScale, &QComboBox::activated, this, [this](int index) { CommitZoomText(cboSrdScale->itemText(index)); });
    connect(cboSrdScale->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { CommitZoomText(cboSrdScale->currentText()); });
    // When editing ends, the box shows the zoom the page actually has again.
    connect(cboSrdScale->lineEdit(), &QLineEdit::editingFinished, this, [this] { RefreshZoomBox(); });
    // Escape is handled in eventFilter.
    cboSrdScale->installEventFilter(this);
    connect(m_main.DeviceBox(), &QComboBox::activated, this, [this](int index) { m_main.DeviceChosen(index); });
}

void MainMenus::CreateMenus() {
    // The table entry named mnQuorin fills the main window's existing hidden menu instead of
    // creating a new one.
    QMenu* const mnQuorin = m_main.HiddenMenu();
    for (const MainMenuSpec& spec : MainMenuTable()) {
        QMenu* menu =
            std::string_view(spec.Name) == "mnQuorin" ? mnQuorin : new QMenu(QString::fromUtf8(spec.Caption), &m_main);
        menu->setObjectName(QString::fromLatin1(spec.Name));
        // New menus are inserted before the hidden menu's action, so they appear in table order
        // ahead of it.
        if (menu != mnQuorin) m_main.menuBar()->insertMenu(mnQuorin->menuAction(), menu);
        // An item is a separator ("-"), a known action, or else a special item for AddMenuItem.
        // Names AddMenuItem does not know add nothing, since its false result is ignored here.
        for (const char* item : spec.Items) {
            const std::string_view name(item);
            if (name == "-")
                menu->addSeparator();
            else if (QAction* action = Action(item))
                menu->addAction(action);
            else
                AddMenuItem(*menu, name);
        }
    }
    // The menu item of the firmware update carries its own caption.
    if (QAction* firmware = Action("acZLKSendFirmw")) firmware->setIconText(firmware->text());
}

bool MainMenus::AddMenuItem(QMenu& menu, std::string_view name) {
    // Special items begin with '@' and are built here rather than taken from the action table.
    if (name == "@Zoom") {
        mnZoom = menu.addMenu(QStringLiteral("Zoom"));
        mnZoom->setObjectName(QStringLiteral("mnZoom"));
        // Each item stores its factor as data and commits it exactly as a choice from the box
        // would.
        for (int zoom : {2, 3, 5, 7, 10, 15, 20}) {
            QAction* zoomItem = mnZoom->addAction(QStringLiteral("Zoom %1").arg(zoom));
            zoomItem->setData(zoom);
            connect(zoomItem, &QAction::triggered, this, [this, zoom] { CommitZoomText(QString::number(zoom)); });
        }
    } else if (name == "@MonGraph") {
        QMenu* sub = menu.addMenu(QStringLiteral("Monitoração gráfica"));
        for (const char* mgr : {"acMGrNewWin", "acMGrProps", "acMGrGo"}) sub->addAction(Action(mgr));
    } else if (name == "@Sair") {
        QAction* quit = menu.addAction(QStringLiteral("Sair"));
        // Closes the main window through QWidget::close, so its normal close handling runs.
        connect(quit, &QAction::triggered, &m_main, &QWidget::close);
    } else if (name == "@Sobre") {
        QAction* about = menu.addAction(QStringLiteral("Sobre..."));
        connect(about, &QAction::triggered, this, [this] { ShowAboutBox(); });
    } else if (name == "@ManualProtocol" || name == "@FlashCopy") {
        const bool console = name == "@ManualProtocol";
        QAction* service =
            menu.addAction(console ? QStringLiteral("Comunicação Manual") : QStringLiteral("Cópia da memória flash do Zlk"));
        service->setObjectName(console ? QStringLiteral("mnManualProtocol") : QStringLiteral("mnFlashCopy"));
        connect(service, &QAction::triggered, this, [this, console] {
            // Either service window changes what is open, so a deferred action refresh follows.
            console ? m_main.OnlineActions().ShowManualProtocol() : m_main.OnlineActions().ShowFlashCopy();
            ActionStateChanged();
        });
    } else {
        return false;
    }
    return true;
}

void MainMenus::CreateToolBars() {
    for (const MainToolBarSpec& spec : MainToolBarTable()) {
        QToolBar* bar =
            std::string_view(spec.Name) == "tbarDevice" ? m_main.DeviceToolBar() : new QToolBar(m_main.ToolBarHost());
        bar->setObjectName(QString::fromLatin1(spec.Name));
        bar->setMovable(false);
        bar->setIconSize(QSize(16, 16));
        SetToolBarTag(bar, spec.Tag);
        if (bar == m_main.DeviceToolBar()) continue;
        // Items are separators, the zoom box, or known actions; unknown names are skipped.
        for (const char* item : spec.Items) {
            const std::string_view name(item);
            if (name == "-")
                bar->addSeparator();
            else if (name == "@cboSrdScale")
                bar->addWidget(cboSrdScale);
            else if (QAction* action = Action(item))
                bar->addAction(action);
        }
    }
}

ShellState MainMenus::CurrentState() const {
    // Fields left unset keep ShellState's defaults. For example, with no source page, Page and the
    // edit fields stay at their defaults.
    ShellState s;
    if (TFormSourcePage* page = m_main.ActiveSourcePage()) {
        const TEditPage* editor = page->Editor();
        s.Page = true;
        s.Kind = editor->Controller().Page().Kind;
        // The editor counts as busy while it draws a conduit or holds a floating copy.
        s.EditBusy = editor->Controller().IsDrawingConduit() || editor->Controller().IsFloatingCopy();
        s.PageModified = editor->Controller().IsModified();
        s.CanUndo = editor->Controller().CanUndo();
        s.CanRedo = editor->Controller().CanRedo();
    }
    s.MouseMode = m_main.Mouse().MouseMode;
    if (const TFormDockPrjSources* tree = m_main.ProjectTreeForm(); tree && tree->ProjectOpen()) {
        s.Project = true;
        s.ProjectModified = tree->Modified();
    }
    s.AnyModified = m_main.PageActions().AnythingModified();
    s.Children = int(m_main.WorkArea()->subWindowList().size());
    // Compile-window fields are filled only while that window is open; the session and online
    // fields also need the adapter's form.
    if (m_main.OnlineActions().IsCompilerWindowOpen()) {
        CompileInterfaceWindow* window = m_main.CompileInterface();
        s.CW = true;
        s.Active = window->isActive();
        s.ProgramState = window->programState();
        s.CWBusy = window->busy();
        if (TFormCompileInterface* form = m_main.CompileForm()) {
            s.CrcState = int(form->Session().CrcState());
            s.Monitoring = form->Online().IsMonitoring();
            s.Layout = form->Layouts().HasLayout();
            // False when there is no rack.
            s.HasIHMModule = form->Rack && form->Rack->HasIHMModule();
        }
    }
    if (const TFormMonitorVarGr* graph = m_main.OnlineActions().ActiveGraph()) {
        s.Graph = true;
        s.GraphMode = graph->Mode();
    }
    if (LinkObject* link = m_main.Link())
        if (const TZkNetCommVexa* comm = link->netComm()) {
            s.Open = comm->IsOpen();
            s.LinkState = comm->LinkState();
            // The status counts as known only on an open link with a valid status time.
            s.StatusKnown = s.Open && comm->StatusTime().isValid();
        }
    return s;
}

void MainMenus::UpdateActions() {
    const ShellState state = CurrentState();
    for (const MainActionSpec& spec : MainActionTable())
        if (QAction* action = Action(spec.Name)) action->setEnabled(ActionEnabled(spec, state));
    TFormSourcePage* page = m_main.ActiveSourcePage();
    // With no source page, grid and seal are both unchecked.
    if (QAction* grid = Action("acSrcGrid")) grid->setChecked(page && page->Editor()->DotsShown());
    if (QAction* seal = Action("acSrcShowSeal")) seal->setChecked(page && page->Editor()->SealShown());
    if (QAction* monitor = Action("acZLKMonitStart")) monitor->setChecked(state.Monitoring);
    // The zoom box and Zoom menu are enabled only while a source page is active.
    if (cboSrdScale) cboSrdScale->setEnabled(state.Page);
    if (mnZoom) mnZoom->setEnabled(state.Page);
}

void MainMenus::ActionStateChanged() {
    if (m_actionUpdate) m_actionUpdate->start();
}

void MainMenus::ApplyZoomText(const QString& text) {
    TFormSourcePage* page = m_main.ActiveSourcePage();
    if (!page) return;
    // The text goes through ZoomFromText; the viewport is then repainted with the new zoom.
    page->Editor()->SetZoom(ZoomFromText(text));
    page->Editor()->viewport()->update();
}

void MainMenus::RefreshZoomBox() {
    if (!cboSrdScale) return;
    TFormSourcePage* page = m_main.ActiveSourcePage();
    cboSrdScale->setEnabled(page != nullptr);
    if (page) {
        // Without the blocker, setting the index and text here would emit currentTextChanged and
        // lead back to ApplyZoomText.
        const QSignalBlocker block(cboSrdScale);
        // The list opens on the zoom shown when it offers it.
        const QString zoom = QString::number(page->Editor()->Controller().Zoom());
        // findText gives -1 for a zoom the list does not offer, such as 4, which leaves no current
        // item; the edit text still shows 4.
        cboSrdScale->setCurrentIndex(cboSrdScale->findText(zoom));
        cboSrdScale->setEditText(zoom);
    }
}

void MainMenus::CommitZoomText(const QString& text) {
    // Applies the zoom, shows the page's actual zoom in the box, then gives the focus back to the
    // page.
    ApplyZoomText(text);
    RefreshZoomBox();
    FocusActivePage();
}

void MainMenus::FocusActivePage() {
    if (TFormSourcePage* page = m_main.ActiveSourcePage()) page->Editor()->setFocus(Qt::OtherFocusReason);
}

bool MainMenus::eventFilter(QObject* watched, QEvent* event) {
    // Escape in the box resets it and gives the focus back to the page. Returning true keeps the
    // combo box from handling the press.
    if (watched == cboSrdScale && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The key's release reaches the page, which ends what it was drawing.
        RefreshZoomBox();
        FocusActivePage();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MainMenus::OpenProductsDocument() {
    const QString file = ProgramFolder() + QStringLiteral("/Produtos.pdf");
    // With no file at that path, the user is told so and nothing is opened.
    if (!QFileInfo::exists(file)) {
        ShowInfo(
            QStringLiteral("O arquivo PDF com apresentação dos produtos e acessórios Quorin não está instalado no "
                           "local esperado.\r\nVocê encontrará essas informações no CD-Rom que acompanha o Zlk."));
        return;
    }
    // The main form's OpenDocument hook, when set, comes before the desktop's default handler. A
    // false result from either shows an error.
    const bool opened =
        m_main.OpenDocument ? m_main.OpenDocument(file) : QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!opened)
        ShowError(
            QStringLiteral("Não foi possível abrir o arquivo PDF com apresentação dos produtos e acessórios Quorin.\r\n"
                           "Para ler esse arquivo é necessário instalar o aplicativo Adobe Acrobat Reader.\r\n"
                           "Consulte informações no CD-Rom que acompanha o Zlk."));
}

void MainMenus::ShowAboutBox() {
    // A modal about box parented to the main window.
    TFormAboutBox about(&m_main);
    about.exec();
}
