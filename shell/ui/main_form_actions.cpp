// The main window's actions: their QActions, menus and tool bars, the refresh of their
// enabling, and what they do.
#include "shell/ui/main_form.h"

#include "compiler/ui/form_dock_compile_msg.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/form_edit_macro_props.h"
#include "editor/ui/form_edit_remove_page.h"
#include "editor/ui/form_edit_source_props.h"
#include "editor/ui/form_new_page.h"
#include "editor/ui/form_source_page.h"
#include "editor/ui/form_src_export_bmp.h"
#include "editor/ui/form_src_print.h"
#include "link/link_settings.h"
#include "link/net_comm_vexa.h"
#include "link/ui/form_cfg_comunic.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "model/ui/lib_package_form.h"
#include "model/ui/window_utils.h"
#include "platform/program_folder.h"
#include "platform/win_message.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"
#include "shell/program_images.h"
#include "shell/ui/about_box.h"
#include "shell/ui/config_editor.h"
#include "shell/ui/form_dock_prj_sources.h"
#include "tools/ui/form_compile_interface.h"
#include "tools/ui/form_monitor_var_gr.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <cmath>

namespace {

// Two bits of the editor's State. CurrentState reports the editor busy when either bit is set:
// State 0x40 gives EditBusy true, State 0x10 gives false.
constexpr std::uint8_t kEditBusyBits = 0x20 | 0x40;

} // namespace

// ---------------------------------------------------------------------------------------
// Actions, menus and tool bars

void TFormMain::CreateActions() {
    // Each table row becomes one QAction, owned by the window and recorded in m_actions under its
    // name. CreateMenusAndToolBars only reuses these objects and silently skips names it cannot
    // find, so it has to run after this loop.
    for (const MainActionSpec& spec : MainActionTable()) {
        auto* action = new QAction(QString::fromUtf8(spec.Caption), this);
        action->setObjectName(QString::fromLatin1(spec.Name));
        action->setIcon(ActionImage(QString::fromLatin1(spec.Name)));
        action->setCheckable(spec.Checkable);
        QList<QKeySequence> keys;
        // A row whose Shortcut text is non-empty gets that key, parsed in the portable form. Rows
        // without one start with no key.
        if (*spec.Shortcut) keys << QKeySequence(QString::fromLatin1(spec.Shortcut), QKeySequence::PortableText);
        // acSrcShowSeal gets Ctrl+Shift+S added to whatever key its row names.
        if (std::string_view(spec.Name) == "acSrcShowSeal") keys << QKeySequence(QStringLiteral("Ctrl+Shift+S"));
        action->setShortcuts(keys);
        if (spec.Scoped) {
            // Space, Del, arrows and page keys act only while the work area has the focus, so
            // edits and lists of the tool windows keep them.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The shortcut context works relative to the widget the action is added to. The action
            // therefore goes to the work area, not to the main window.
            mdiArea->addAction(action);
        } else {
            // Unscoped actions keep the default window context and fire wherever the focus is
            // inside the main window.
            addAction(action);
        }
        // The handler pointer is copied into the lambda, so the connection keeps no reference to
        // the table row.
        const ActionHandler handler = spec.Handler;
        connect(action, &QAction::triggered, this, [this, handler, action] {
            // A shortcut may arrive between two refreshes: the rule is checked again.
            UpdateActions();
            // A row without a handler does nothing when triggered. An action that the fresh
            // refresh disables is ignored even though its key already fired.
            if (!handler || !action->isEnabled()) return;
            handler(*this);
            // Check marks mirror the windows at once; the rest follows what the handler left behind.
            UpdateActions();
            // Besides the immediate refresh, a deferred one is scheduled. It catches state that
            // changes only once queued events run.
            ActionStateChanged();
        });
        // A later row with the same name replaces the map entry. Both QActions stay alive as
        // children of the window.
        m_actions[spec.Name] = action;
    }
    // The timer is single-shot with interval 0, and start() on a running timer restarts it. Any
    // number of ActionStateChanged calls in one event-loop pass therefore yield one UpdateActions.
    m_actionUpdate = new QTimer(this);
    m_actionUpdate->setSingleShot(true);
    m_actionUpdate->setInterval(0);
    connect(m_actionUpdate, &QTimer::timeout, this, [this] { UpdateActions(); });
    // Switching child windows changes the page whose zoom the box shows and the page the rules
    // read.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        RefreshZoomBox();
        ActionStateChanged();
    });
}

// Returns nullptr for a name no row created. Every caller in this file checks for that before use.
QAction* TFormMain::Action(const char* name) const {
    const auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : found->second;
}

// Builds the zoom box, then the menus from MainMenuTable, then the tool bars from
// MainToolBarTable. Each table item is either a separator, a special "@" entry built here, or the
// name of an action made by CreateActions.
void TFormMain::CreateMenusAndToolBars() {
    cboSrdScale = new QComboBox;
    cboSrdScale->setObjectName(QStringLiteral("cboSrdScale"));
    cboSrdScale->setEditable(true);
    // These are the preset zoom values. The box is editable, so other numbers can be typed.
    for (const char* zoom : {"2", "3", "5", "7", "10", "12", "15", "20"}) cboSrdScale->addItem(QString::fromLatin1(zoom));
    cboSrdScale->setMinimumContentsLength(3);
    connect(cboSrdScale, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Only typing or browsing the open list is applied to the page. Text written by code while
        // the box has no focus and no visible list is not fed back.
        if (cboSrdScale->hasFocus() || cboSrdScale->view()->isVisible()) ApplyZoomText(text);
    });
    // activated fires on every pick, even of the text already shown, so reselecting a value
    // applies it again.
    connect(cboSrdScale, &QComboBox::activated, this, [this](int index) { ApplyZoomText(cboSrdScale->itemText(index)); });
    // When editing ends, the box is rewritten with the active editor's actual Zoom. It then shows
    // the value ApplyZoomText left in effect.
    connect(cboSrdScale->lineEdit(), &QLineEdit::editingFinished, this, [this] { RefreshZoomBox(); });
    // activated fires only on a user choice, not on setCurrentIndex. DeviceChosen's own restore of
    // the index therefore does not call it again.
    connect(cboDevice, &QComboBox::activated, this, [this](int index) { DeviceChosen(index); });

    // mnQuorin is the one menu not created here. It is reused as it is, and every other menu is
    // inserted before its menu action, in table order.
    for (const MainMenuSpec& spec : MainMenuTable()) {
        QMenu* menu =
            std::string_view(spec.Name) == "mnQuorin" ? mnQuorin : new QMenu(QString::fromUtf8(spec.Caption), this);
        menu->setObjectName(QString::fromLatin1(spec.Name));
        if (menu != mnQuorin) menuBar()->insertMenu(mnQuorin->menuAction(), menu);
        // Item names: "-" is a separator, "@..." is a special entry built below, and any other
        // name is an action looked up by name. Unknown names are skipped.
        for (const char* item : spec.Items) {
            const std::string_view name(item);
            if (name == "-") {
                menu->addSeparator();
            } else if (name == "@Zoom") {
                // The submenu offers the box's presets except 12. Each item carries its zoom as
                // the action's data.
                mnZoom = menu->addMenu(QStringLiteral("Zoom"));
                mnZoom->setObjectName(QStringLiteral("mnZoom"));
                for (int zoom : {2, 3, 5, 7, 10, 15, 20}) {
                    QAction* zoomItem = mnZoom->addAction(QStringLiteral("Zoom %1").arg(zoom));
                    zoomItem->setData(zoom);
                    connect(zoomItem, &QAction::triggered, this, [this, zoom] {
                        // setEditText may emit currentTextChanged, but that handler applies only
                        // under focus or an open list. The explicit ApplyZoomText that follows is
                        // what sets the page's zoom.
                        cboSrdScale->setEditText(QString::number(zoom));
                        ApplyZoomText(QString::number(zoom));
                    });
                }
            } else if (name == "@MonGraph") {
                QMenu* sub = menu->addMenu(QStringLiteral("Monitoração gráfica"));
                // The three graph actions are shared with any other menu or bar that lists them.
                // They are not copied.
                for (const char* mgr : {"acMGrNewWin", "acMGrProps", "acMGrGo"}) sub->addAction(Action(mgr));
            } else if (name == "@Sair") {
                QAction* quit = menu->addAction(QStringLiteral("Sair"));
                // Quitting goes through close(), so the window's close handling runs as for any
                // other close.
                connect(quit, &QAction::triggered, this, &QWidget::close);
            } else if (name == "@Sobre") {
                QAction* about = menu->addAction(QStringLiteral("Sobre..."));
                connect(about, &QAction::triggered, this, [this] { ShowAboutBox(); });
            } else if (name == "@ManualProtocol" || name == "@FlashCopy") {
                const bool console = name == "@ManualProtocol";
                QAction* service = menu->addAction(console ? QStringLiteral("Comunicação Manual")
                                                           : QStringLiteral("Cópia da memória flash do Zlk"));
                service->setObjectName(console ? QStringLiteral("mnManualProtocol") : QStringLiteral("mnFlashCopy"));
                connect(service, &QAction::triggered, this, [this, console] {
                    // The console and the flash copy open through their own calls. A deferred
                    // action refresh follows either one.
                    console ? ShowManualProtocol() : ShowFlashCopy();
                    ActionStateChanged();
                });
            } else if (QAction* action = Action(item)) {
                menu->addAction(action);
            }
        }
    }
    // The menu item of the firmware update carries its own caption.
    if (QAction* firmware = Action("acZLKSendFirmw")) firmware->setIconText(firmware->text());

    // tbarDevice is reused. Every other bar is created inside the tool bar host. All bars are
    // fixed in place with 16-pixel icons and carry the table's tag.
    for (const MainToolBarSpec& spec : MainToolBarTable()) {
        QToolBar* bar = std::string_view(spec.Name) == "tbarDevice" ? tbarDevice : new QToolBar(ctBarTop);
        bar->setObjectName(QString::fromLatin1(spec.Name));
        bar->setMovable(false);
        bar->setIconSize(QSize(16, 16));
        SetToolBarTag(bar, spec.Tag);
        // The model bar keeps its existing content. Its table row only sets its name, icon size
        // and tag.
        if (bar == tbarDevice) continue;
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

// Takes a fresh snapshot each time. A block whose window is absent leaves its fields as ShellState
// constructs them; with no page window, for example, Page, CanUndo and CanRedo are not touched.
ShellState TFormMain::CurrentState() const {
    ShellState s;
    if (TFormSourcePage* page = ActiveSourcePage()) {
        const TEditPage* editor = page->Editor();
        s.Page = true;
        s.Kind = editor->PageKind();
        // Busy means either of the kEditBusyBits is set in the editor's State.
        s.EditBusy = (editor->State & kEditBusyBits) != 0;
        s.PageModified = editor->Modified;
        s.CanUndo = editor->CanUndo();
        s.CanRedo = editor->CanRedo();
    }
    s.MouseMode = MouseMode;
    // The project fields are filled only when the tree is the program's own form and a project is
    // open.
    if (const TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen()) {
        s.Project = true;
        s.ProjectModified = tree->Modified();
    }
    // AnyModified covers the open project and every page window, not only the active page.
    s.AnyModified = AnythingModified();
    s.Children = int(mdiArea->subWindowList().size());
    // The compile window's general fields need only an open window. The CRC, monitoring, layout
    // and module fields also need it to be the program's own form.
    if (IsCompilerWindowOpen()) {
        s.CW = true;
        s.Active = m_compileInterface->isActive();
        s.ProgramState = m_compileInterface->programState();
        s.CWBusy = m_compileInterface->busy();
        if (TFormCompileInterface* form = CompileForm()) {
            s.CrcState = int(form->Session().CrcState());
            s.Monitoring = form->Online().IsMonitoring();
            s.Layout = form->Layouts().HasLayout();
            // A form without a Rack reports no IHM module.
            s.HasIHMModule = form->Rack && form->Rack->HasIHMModule();
        }
    }
    if (const TFormMonitorVarGr* graph = ActiveGraph()) {
        s.Graph = true;
        s.GraphMode = graph->Mode();
    }
    // The link fields need both a link object and its net comm. StatusKnown also requires the link
    // open and a valid status time.
    if (const TZkNetCommVexa* comm = m_link ? m_link->netComm() : nullptr) {
        s.Open = comm->IsOpen();
        s.LinkState = comm->LinkState();
        s.StatusKnown = s.Open && comm->StatusTime().isValid();
    }
    return s;
}

// Enables every table action from one snapshot, so all rules see the same state. The check marks
// and the zoom controls are then set from it as well.
void TFormMain::UpdateActions() {
    const ShellState state = CurrentState();
    for (const MainActionSpec& spec : MainActionTable())
        if (QAction* action = Action(spec.Name)) action->setEnabled(ActionEnabled(spec, state));
    TFormSourcePage* page = ActiveSourcePage();
    // The grid and seal marks follow the active page's editor. With no page both are unchecked.
    if (QAction* grid = Action("acSrcGrid")) grid->setChecked(page && page->Editor()->ShowDots);
    if (QAction* seal = Action("acSrcShowSeal")) seal->setChecked(page && page->Editor()->ShowSeal);
    // The monitoring mark is false whenever no compile form supplied a value.
    if (QAction* monitor = Action("acZLKMonitStart")) monitor->setChecked(state.Monitoring);
    if (cboSrdScale) cboSrdScale->setEnabled(state.Page);
    if (mnZoom) mnZoom->setEnabled(state.Page);
}

// Before CreateActions has made the timer, this call does nothing.
void TFormMain::ActionStateChanged() {
    if (m_actionUpdate) m_actionUpdate->start();
}

// ---------------------------------------------------------------------------------------
// Zoom and model boxes

void TFormMain::ApplyZoomText(const QString& text) {
    // With no active page the text is dropped. Otherwise the parsed zoom is set and the viewport
    // repainted at once.
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    page->Editor()->SetZoom(ZoomFromText(text));
    page->Editor()->viewport()->update();
}

// Also disables the box when no page is active.
void TFormMain::RefreshZoomBox() {
    if (!cboSrdScale) return;
    TFormSourcePage* page = ActiveSourcePage();
    cboSrdScale->setEnabled(page != nullptr);
    if (page) {
        // The blocker stops currentTextChanged. Writing the page's own zoom into the box then does
        // not loop back into ApplyZoomText.
        const QSignalBlocker block(cboSrdScale);
        cboSrdScale->setEditText(QString::number(page->Editor()->Zoom));
    }
}

void TFormMain::DeviceChosen(int index) {
    // Each box entry holds its model as integer item data.
    const TZkModel model = TZkModel(cboDevice->itemData(index).toInt());
    if (const TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen()) {
        // An open project fixes the target model. The user is warned and the box goes back to
        // TargetModel's entry; findData gives -1 when that model is not listed, which leaves the
        // box without a selection.
        AskWarning(QStringLiteral("Dispositivo alvo não pode ser alterado enquanto houver projeto aberto.\r\n"
                                  "(O dispositivo está associado com o projeto)"),
                   0, true);
        cboDevice->setCurrentIndex(cboDevice->findData(int(TargetModel)));
        return;
    }
    // A change chosen in the box is never announced.
    SelectTargetDevice(model, false);
}

// ---------------------------------------------------------------------------------------
// State the rules read

bool TFormMain::IsCompilerWindowOpen() const { return m_compileInterface && m_compileInterface->isOpen(); }

// Returns nullptr when no tree exists yet (the dynamic_cast of null yields null) or when the
// factory made a different kind of tree window.
TFormDockPrjSources* TFormMain::ProjectTreeForm() const {
    auto* own = dynamic_cast<DockProjectTree*>(m_projectTree.get());
    return own ? own->Form() : nullptr;
}

// Checks the project first, then each page window in turn, and stops at the first modified one.
bool TFormMain::AnythingModified() const {
    if (const TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen() && tree->Modified()) return true;
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor()->Modified) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Arquivo

namespace {

// Only the value 1 in the configuration announces a device change. A missing configuration never
// announces.
bool AnnounceDeviceChange(const TCommonConfig* config) { return config && config->Params.WarnDeviceChange == 1; }

} // namespace

// Returns true at once when nothing is open. Declining the question returns false. Otherwise the
// result is whatever the tree's own CloseProject returns.
bool TFormMain::CloseProjectFirst() {
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return true;
    if (!Ask(QStringLiteral("Para abrir um novo projeto, o atual precisa ser fechado.\r\nDeseja fechar o projeto atual?"), 0,
             true, true))
        return false;
    return tree->CloseProject();
}

// The tree is created on demand. If the factory makes none, or not the program's own form,
// ProjectTreeForm is null and nothing further happens.
void TFormMain::NewProject() {
    if (!m_projectTree) {
        m_projectTree = m_factory.createProjectTree(*this);
        ConnectProjectTree();
    }
    TFormDockPrjSources* tree = ProjectTreeForm();
    // CloseProjectFirst runs only once the tree exists. A refusal there, or a failed NewProject,
    // leaves the model and the palette unchanged.
    if (!tree || !CloseProjectFirst()) return;
    if (!tree->NewProject()) return;
    ShowProjectTree();
    ShowPalette();
    // The new project's target model drives the palette. Macros are then listed again with errors
    // reported.
    SelectTargetDevice(TZkModel(tree->TargetModel()), AnnounceDeviceChange(m_config.get()));
    RefreshMacroList(true);
}

// An empty name means the dialog was cancelled.
void TFormMain::OpenProjectDialog() {
    FileRequest request;
    request.filter = FilterProject();
    const QString file = CurrentPrompter().openFileName(request);
    if (!file.isEmpty()) OpenProjectFile(file);
}

// asNew picks SaveAs; otherwise the project is saved under its current name.
void TFormMain::SaveProject(bool asNew) {
    if (TFormDockPrjSources* tree = ProjectTreeForm()) asNew ? tree->SaveAs() : tree->SaveProject();
}

void TFormMain::CloseProject() {
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (!tree) return;
    // A close the user cancels leaves the model, the palette and the link as they were.
    if (!tree->CloseProject()) return;
    // After a real close the palette falls back to the configuration's default model.
    if (m_config) SelectTargetDevice(m_config->Params.DefaultModel, AnnounceDeviceChange(m_config.get()));
}

// Pages are saved in PageWindows order. The first failed save stops the run, so neither the
// remaining pages nor the project are saved.
void TFormMain::SaveAll() {
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor()->Modified && !page->SavePage()) return;
    // The project is saved only when it is open and modified.
    if (TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen() && tree->Modified()) tree->SaveProject();
}

void TFormMain::NewPage() {
    // The message is posted, so it is handled after this method returns, not before the new page
    // appears.
    PostWinMessage(this, WM_SRC_RELEASE);
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (tree && tree->ProjectOpen()) {
        // The dialog writes the new page through a hidden page window and opens it afterwards.
        ShowNewPageDialog(
            &tree->Project(), this,
            [this](const TZkPageHeader& header, const QString& fileName) -> QWidget* {
                // The page window stays hidden while the header is written to the chosen file. On
                // a failed write it is marked SkipCloseQuery and destroyed, and the dialog
                // receives nullptr.
                TFormSourcePage* page = NewPageWindow(TZkPageSource::KindPage);
                page->hide();
                page->SetPageHeader(header);
                if (!page->SavePageTo(fileName)) {
                    page->SkipCloseQuery = true;
                    delete page;
                    return nullptr;
                }
                return page;
            },
            this);
    } else {
        // Without a project, a blank page window is shown and made active straight away.
        TFormSourcePage* page = NewPageWindow(TZkPageSource::KindPage);
        page->show();
        mdiArea->setActiveSubWindow(page);
    }
    RefreshZoomBox();
}

// Posts the release first. With a project open it then stops, and no macro page is created.
void TFormMain::NewMacroPage() {
    PostWinMessage(this, WM_SRC_RELEASE);
    if (TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen()) return;
    TFormSourcePage* page = NewPageWindow(TZkPageSource::KindMacroPage);
    page->UpdateCaption();
    page->show();
    mdiArea->setActiveSubWindow(page);
    RefreshZoomBox();
}

void TFormMain::LoadPageDialog() {
    FileRequest request;
    request.filter = FilterSourcePage();
    const QString file = CurrentPrompter().openFileName(request);
    if (file.isEmpty()) return;
    // The suffix is compared in upper case, so "a.zkg" and "A.ZKG" both open as pages. Any other
    // suffix is reported as an error.
    const QString extension = QFileInfo(file).suffix().toUpper();
    if (extension == QStringLiteral("ZKG"))
        OpenPageFile(file);
    else if (extension == QStringLiteral("ZKM"))
        OpenMacroPageFile(file);
    else
        ShowError(QStringLiteral("O arquivo indicado não é um arquivo fonte do Vexa."));
}

// The old name is read before SavePageAs, which may change FileName. A cancelled save returns with
// the project untouched.
void TFormMain::SaveActivePageAs() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    const QString oldName = page->FileName();
    if (!page->SavePageAs()) return;
    // Only a page of the project is renamed in it.
    TFormDockPrjSources* tree = ProjectTreeForm();
    // A page that had no name, or is not in the project, is never renamed there.
    if (tree && tree->ProjectOpen() && !oldName.isEmpty() && tree->ContainsPage(oldName))
        tree->RenamePage(oldName, page->FileName());
}

void TFormMain::PrintActivePage() {
    if (TFormSourcePage* page = ActiveSourcePage()) {
        // The dialog works on the active editor and is modal. It is destroyed when exec returns.
        TFormSrcPrint dialog(*page->Editor(), this);
        dialog.exec();
    }
}

void TFormMain::ExportActivePage() {
    if (TFormSourcePage* page = ActiveSourcePage()) {
        // Same pattern as printing: a modal dialog on the active editor, living only for the call.
        TFormSrcExportBmp dialog(*page->Editor(), this);
        dialog.exec();
    }
}

// ---------------------------------------------------------------------------------------
// Editar and Pagina

void TFormMain::DuplicateSelection() {
    TFormSourcePage* page = ActiveSourcePage();
    // Nothing happens without an active page or with nothing selected.
    if (!page || page->Editor()->SelCount() == 0) return;
    // The editor travels as a QPointer. If the editor is destroyed before the posted message is
    // handled, the receiver reads null instead of a dangling pointer.
    PostWinMessage(this, WM_SRC_PICKUP, 0, QPointer<TEditPage>(page->Editor()));
}

void TFormMain::DeleteKey() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    // While an object floats the key cancels the insertion instead of deleting the selection.
    const int key = (MouseMode & mmHolding) ? Qt::Key_Escape : Qt::Key_Delete;
    // The action's own key is off while the key travels, or it would start the action again.
    QAction* action = Action("acEditDelete");
    // The previous enabled state is saved so it can be restored exactly, not simply switched back
    // on.
    const bool enabled = action && action->isEnabled();
    if (action) action->setEnabled(false);
    // A press and a release are sent synchronously, so the editor has handled both before the
    // action is re-enabled.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(page->Editor(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(page->Editor(), &release);
    if (action) action->setEnabled(enabled);
}

void TFormMain::EditPageProps() {
    if (TFormSourcePage* page = ActiveSourcePage()) page->EditPageProps();
}

void TFormMain::EditMacroProps() {
    if (TFormSourcePage* page = ActiveSourcePage()) page->EditMacroProps();
}

// Only macro pages can be saved as a macro. A successful save lists the macros again with errors
// reported.
void TFormMain::SaveAsMacro() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    if (page->Editor()->PageKind() != TZkPageSource::KindMacroPage) {
        ShowError(QStringLiteral("A página de fonte atual não pode ser compilada como macro."));
        return;
    }
    if (page->SaveAsMacro()) RefreshMacroList(true);
}

void TFormMain::ClearHighlights() {
    // Clears the highlight on every page window, not only the active one.
    for (TFormSourcePage* page : PageWindows()) page->Editor()->HighlightOnly(nullptr);
}

// ---------------------------------------------------------------------------------------
// Projeto

void TFormMain::AddProjectPage() {
    // Needs an open project. The chosen file is added to the project first and then opened.
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return;
    FileRequest request;
    request.filter = FilterPage();
    const QString file = CurrentPrompter().openFileName(request);
    if (file.isEmpty()) return;
    tree->AddPage(file);
    OpenPage(file);
}

void TFormMain::RemoveProjectPage() {
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return;
    // The dialog is preselected with the first-column text of the tree's current item, or an empty
    // name when no item is current.
    QTreeWidgetItem* item = tree->VSourcesList->currentItem();
    ShowRemovePageDialog(tree->Project(), item ? item->text(0) : QString(), this, this);
}

void TFormMain::EditProjectInfo() {
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return;
    // Only when the edit reports true is the device selected again from the project's model.
    if (tree->EditProjectInfo(false))
        SelectTargetDevice(TZkModel(tree->TargetModel()), AnnounceDeviceChange(m_config.get()));
}

// The checks run in order: an active page, a non-macro page, a page saved under a name. Each
// failure warns and returns false before anything is cleared.
bool TFormMain::PreCompileActivePage() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) {
        AskWarning(QStringLiteral("Nenhum fonte selecionado !"), 0, true);
        return false;
    }
    if (page->Editor()->PageKind() == TZkPageSource::KindMacroPage) {
        AskWarning(QStringLiteral("Macros não podem ser compiladas para uso direto no Zlk."), 0, true);
        return false;
    }
    if (page->FileName().isEmpty()) {
        AskWarning(QStringLiteral("Grave a página antes de acionar a compilação pela primeira vez."), 0, true);
        return false;
    }
    page->Editor()->HighlightOnly(nullptr);
    ShowCompileMessages();
    if (TFormDockCompileMsg* messages = CompileMessagesForm()) messages->Clear();
    m_preCompiler->Clear();
    const QFileInfo info(page->FileName());
    // completeBaseName drops only the last suffix. For example, "/work/press.v2.zkg" gives the
    // output "/work/press.v2.zlp".
    m_preCompiler->OutputFileName = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".zlp");
    // The editor's in-memory source is compiled, so unsaved changes are included.
    m_preCompiler->AddSource(page->Editor()->PageSource.get(), page->FileName());
    return RunPreCompiler();
}

// The checks run in order: an open project, at least one page, a project file name. The output
// file is named after the project file.
bool TFormMain::PreCompileProject() {
    TFormDockPrjSources* tree = ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) {
        ShowError(QStringLiteral("Não há projeto selecionado!"));
        return false;
    }
    if (tree->GetPageCount() == 0) {
        AskWarning(QStringLiteral("Este projeto está vazio."), 0, true);
        return false;
    }
    if (tree->ProjectFileName().isEmpty()) {
        AskWarning(QStringLiteral("Não é possível compilar um projeto sem nome."), 0, true);
        return false;
    }
    ShowCompileMessages();
    if (TFormDockCompileMsg* messages = CompileMessagesForm()) messages->Clear();
    m_preCompiler->Clear();
    const QFileInfo info(tree->ProjectFileName());
    m_preCompiler->OutputFileName = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".zlp");
    for (int i = 0; i < tree->GetPageCount(); ++i) {
        // Each stored page path is made into a full path. That full path is what FindPageWindow
        // matches open windows against.
        const QString file = tree->GetPageFullPath(tree->GetPagePath(i));
        // An open page is taken from memory, its unsaved changes included.
        if (TFormSourcePage* page = FindPageWindow(file)) {
            m_preCompiler->AddSource(page->Editor()->PageSource.get(), file);
            page->Editor()->HighlightOnly(nullptr);
        } else {
            // A page with no open window is read from disk.
            m_preCompiler->AddSourceFile(file);
        }
    }
    return RunPreCompiler();
}

// Busy mouse mode covers the run. If Execute throws, the mode is cleared and the exception passed
// on unchanged, so no messages are reported in that case.
bool TFormMain::RunPreCompiler() {
    SetMouseMode(mmBusy);
    try {
        m_preCompiler->Execute();
    } catch (...) {
        ClearMouseMode(mmBusy);
        throw;
    }
    ReportPreCompileMessages();
    ClearMouseMode(mmBusy);
    if (m_preCompiler->ErrorCount() > 0) ShowError(QStringLiteral("Pré-compilação com erros"));
    // True only with zero errors. Warnings alone do not fail the run.
    return m_preCompiler->ErrorCount() == 0;
}

// A failed pre-compile passes false, and nothing is opened.
void TFormMain::CompileInCompiler(bool preCompiled) {
    if (!preCompiled) return;
    ShowCompilerWindow();
    // The compile window may still fail to open, and then nothing is loaded.
    if (!IsCompilerWindowOpen()) return;
    m_compileInterface->openProgram(m_preCompiler->OutputFileName);
    // The pre-compile messages are copied only when the messages window is the program's own form.
    if (TFormDockCompileMsg* messages = CompileMessagesForm()) m_compileInterface->addPreCompileMessages(*messages->Grid());
}

// ---------------------------------------------------------------------------------------
// Programa

void TFormMain::OpenProgramDialog() {
    FileRequest request;
    request.filter = FilterProgram();
    const QString file = CurrentPrompter().openFileName(request);
    if (file.isEmpty()) return;
    ShowCompilerWindow();
    // The chosen program is opened only if the compile window actually opened.
    if (IsCompilerWindowOpen()) m_compileInterface->openProgram(file);
}

// ---------------------------------------------------------------------------------------
// Janelas

void TFormMain::ShowCompileMessages() {
    // The messages window is created on first use. Docking and showing apply only to the program's
    // own form.
    if (!m_compileMessages) m_compileMessages = m_factory.createCompileMessages(*this);
    if (TFormDockCompileMsg* messages = CompileMessagesForm()) messages->ShowDockable(true);
}

void TFormMain::ShowProjectTree() {
    if (!m_projectTree) {
        m_projectTree = m_factory.createProjectTree(*this);
        ConnectProjectTree();
    }
    // Nothing is shown when the factory made no tree.
    if (m_projectTree) m_projectTree->showWindow();
}

void TFormMain::ShowPalette() {
    if (!m_palette) {
        m_palette = m_factory.createPalette(*this);
        ConnectPalette();
        // On first creation the palette loads the current TargetModel's libraries and lists the
        // macros without reporting errors. Later calls only show it.
        if (m_palette) m_palette->loadModelLibraries(TargetModel);
        RefreshMacroList(false);
    }
    if (m_palette) m_palette->showWindow();
}

void TFormMain::ToggleCompilerAndSources() {
    // If the compile window is closed or not active, it is brought up.
    if (!IsCompilerWindowOpen() || !m_compileInterface->isActive()) {
        ShowCompilerWindow();
        return;
    }
    // If it is already active, the focus cycles to the next child window, but only when there is
    // more than one.
    if (mdiArea->subWindowList().size() > 1) mdiArea->activateNextSubWindow();
}

void TFormMain::TileWindows(Qt::Orientation orientation) {
    // Restored windows side by side (Horizontal: one row; Vertical: one column), minimised
    // ones left where they are.
    QList<QMdiSubWindow*> windows;
    // Only visible, non-minimised windows are tiled, in stacking order.
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized()) windows << sub;
    if (windows.isEmpty()) return;
    const QRect area = mdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized()) sub->showNormal();
        if (orientation == Qt::Horizontal) {
            // The last window takes the remainder of the division. For example, width 1000 with 3
            // windows gives x = 0, 333 and 666, with widths 333, 333 and 334.
            const int w = area.width() / n;
            sub->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        } else {
            const int h = area.height() / n;
            sub->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        }
    }
}

// Rows grow from the bottom-left corner.
void TFormMain::ArrangeIcons() {
    // Minimised windows in a row along the bottom of the work area.
    const QRect area = mdiArea->viewport()->rect();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        // A window that would cross the right edge starts a new row above, unless it is the first
        // of its row. For example, in a 400 by 300 area, 160 by 30 icons land at (0,270),
        // (160,270) and then (0,240).
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height());
        x += size.width();
    }
}

void TFormMain::RebuildDefaultFloats() {
    // Nothing is reset unless the user confirms.
    if (!Ask(QStringLiteral("Atenção !\r\n\r\nAo executar este comando todas as janelas flutuantes, e outras configurações "
                            "da \"área de trabalho\" do programa, serão recolocadas nas condições padrão, "
                            "desconsiderando as suas preferências e ajustes anteriores.\r\n\r\nDeseja prosseguir ?"),
             0, true, false))
        return;
    ResetDesktopLayout();
}

// ---------------------------------------------------------------------------------------
// Config, Comunicador and help

void TFormMain::EditLibraryList() {
    // Only the package-based library list has an editing dialog. Any other list makes this call do
    // nothing.
    auto* list = dynamic_cast<PackageLibraryList*>(m_libraries.get());
    if (!list) return;
    TFormLibPackage dialog(list->package(), this);
    bool changed = false;
    dialog.Execute(changed);
    // The palette is reloaded only after a change, and only when it exists.
    if (!changed || !m_palette) return;
    const TFormDockPrjSources* tree = ProjectTreeForm();
    // With a project open, the project's model is reloaded. Otherwise the fixed value 2 is loaded,
    // not TargetModel.
    const TZkModel model = tree && tree->ProjectOpen() ? TZkModel(tree->TargetModel()) : TZkModel(2);
    m_palette->loadModelLibraries(model);
    RefreshMacroList(false);
}

void TFormMain::EditPreferences() {
    if (!m_config) return;
    TFormConfigEditor dialog(*m_config, EditorPrefs(), {}, this);
    // The dialog's result is not checked. ApplyOnlineOptions runs after Cancel as well as after
    // OK.
    dialog.exec();
    ApplyOnlineOptions();
}

void TFormMain::EditLinkSettings() {
    if (!m_config) return;
    // The dialog edits a decoded copy; Cancel leaves the stored record as it was.
    TZkLinkSettings settings = TZkLinkSettings::FromBytes(m_config->LinkSettings);
    TFormCfgComunic dialog(settings, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_config->LinkSettings = settings.ToBytes();
    if (!m_link) return;
    // The driver kind comes from the first byte of the re-encoded record.
    const int kind = DriveKindOfTransport(std::uint8_t(m_config->LinkSettings.at(0)));
    // The settings are set before the driver kind.
    m_link->setSettings(m_config->LinkSettings);
    m_link->setDriveKind(kind);
    // A closed link stays closed under another driver: no state change tells the windows that
    // show it, so they are told here and name the new link at once.
    if (TZkNetCommVexa* comm = m_link->netComm(); comm && comm->OnLinkStateChange) comm->OnLinkStateChange(comm);
}

void TFormMain::OpenProductsDocument() {
    // The document is expected in the program folder under a fixed name. If it is missing, the
    // user gets an information message instead.
    const QString file = ProgramFolder() + QStringLiteral("/Produtos.pdf");
    if (!QFileInfo::exists(file)) {
        ShowInfo(
            QStringLiteral("O arquivo PDF com apresentação dos produtos e acessórios Quorin não está instalado no "
                           "local esperado.\r\nVocê encontrará essas informações no CD-Rom que acompanha o Zlk."));
        return;
    }
    // A test-set OpenDocument takes priority. Otherwise the desktop's default program opens the
    // file. A false result from either shows an error.
    const bool opened = OpenDocument ? OpenDocument(file) : QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!opened)
        ShowError(
            QStringLiteral("Não foi possível abrir o arquivo PDF com apresentação dos produtos e acessórios Quorin.\r\n"
                           "Para ler esse arquivo é necessário instalar o aplicativo Adobe Acrobat Reader.\r\n"
                           "Consulte informações no CD-Rom que acompanha o Zlk."));
}

void TFormMain::ShowAboutBox() {
    // The about box is modal and lives only for this call.
    TFormAboutBox about(this);
    about.exec();
}
