/*
 * Carries out the main window's page and project commands against a host interface, which supplies
 * the MDI work area, the project tree, the palette, the configuration, the pre-compiler and the
 * menus. Page windows are found by walking the work area's subwindows in creation order and
 * matching file names without regard to case. The active page is the work area's current
 * subwindow, and most commands act on it or do nothing when there is none. Pre-compiling goes
 * through StartPreCompile, then AddSource or AddSourceFile for each page, then RunPreCompiler,
 * which executes the run and lists its messages.
 */
#include "shell/ui/main_page_actions.h"

#include "compiler/precompiler.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "compiler/ui/precompile_report.h"
#include "editor/ui/control_props.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/form_edit_remove_page.h"
#include "editor/ui/form_new_page.h"
#include "editor/ui/page_export_dialog.h"
#include "editor/ui/page_print_dialog.h"
#include "editor/ui/page_window.h"
#include "editor/ui/property_check.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "platform/program_folder.h"
#include "platform/win_message.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"
#include "shell/config_records.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"
#include "shell/main_messages.h"
#include "shell/ui/main_actions.h"
#include "shell/ui/mouse_modes.h"
#include "shell/ui/project_tree_dock.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace {

// True only when a configuration exists and WarnDeviceChange is exactly 1; OpenProjectFile checks
// the same field inline and accepts any nonzero value.
bool AnnounceDeviceChange(const TCommonConfig* config) { return config && config->Params.WarnDeviceChange == 1; }

} // namespace

// Subwindows that are not page windows are dropped by qobject_cast, so the list holds only
// TFormSourcePage windows, oldest first.
QList<TFormSourcePage*> PageWindowsOf(const QMdiArea& area) {
    QList<TFormSourcePage*> pages;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder))
        if (auto* page = qobject_cast<TFormSourcePage*>(sub)) pages << page;
    return pages;
}

TFormSourcePage* CurrentPageOf(const QMdiArea& area) {
    // The current window, which stays current while a floating tool window has the focus.
    return qobject_cast<TFormSourcePage*>(area.currentSubWindow());
}

// Returns the first match in creation order; an empty name matches the first page window that has
// no file name.
TFormSourcePage* FindPageWindowIn(const QMdiArea& area, const QString& fileName) {
    for (TFormSourcePage* page : PageWindowsOf(area))
        if (page->FileName().compare(fileName, Qt::CaseInsensitive) == 0) return page;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Page windows

TFormSourcePage* MainPageActions::NewPageWindow(std::uint8_t kind) {
    // The window is made with the host's page-window host, and its kind is set before the caption
    // so the caption reflects the kind.
    auto* page = new TFormSourcePage(m_host.PageWindowHost());
    page->Editor()->SetPageKind(kind);
    page->UpdateCaption();
    ConnectPropertiesDialog(*page->Editor());
    // Added to the work area before the cascade step is computed, so the count below already
    // includes this window.
    m_host.WorkArea().addSubWindow(page);
    // A new page window takes most of the work area, a step below and right of the previous.
    const QSize area = m_host.WorkArea().viewport()->size();
    // The offset cycles through eight positions: with 10 windows open, (10 - 1) % 8 = 1 gives a
    // step of 24 px, and the ninth window returns to 0.
    const int step = 24 * int((PageWindows().size() - 1) % 8);
    // Sizes take 60% of the viewport's width and 70% of its height, with a floor of 400 by 300. A
    // 1000x800 viewport gives 600x560; a 500x300 viewport gives 400x300.
    page->resize(std::max(400, area.width() * 3 / 5), std::max(300, area.height() * 7 / 10));
    page->move(step, step);
    return page;
}

bool MainPageActions::OpenPageFile(const QString& fileName, std::uint8_t kind) {
    TFormSourcePage* page = NewPageWindow(kind);
    // A failed load marks the window SkipCloseQuery and deletes it before it is ever shown, so the
    // caller gets false and no window remains.
    if (!page->LoadPage(fileName)) {
        page->SkipCloseQuery = true;
        delete page;
        return false;
    }
    page->show();
    m_host.WorkArea().setActiveSubWindow(page);
    qCInfo(lcShell) << "Page opened:" << fileName;
    return true;
}

void MainPageActions::ShowPageWindow(TFormSourcePage& page) {
    // A minimised window is restored first; otherwise it would be activated while still shown as
    // an icon.
    if (page.isMinimized()) page.showNormal();
    page.show();
    m_host.WorkArea().setActiveSubWindow(&page);
    page.raise();
}

void MainPageActions::OpenPage(const QString& fileName) {
    // An empty name is ignored. A file already open is brought forward rather than loaded into a
    // second window.
    if (fileName.isEmpty()) return;
    if (TFormSourcePage* page = FindPageWindowIn(m_host.WorkArea(), fileName)) {
        ShowPageWindow(*page);
        return;
    }
    OpenPageFile(fileName);
}

bool MainPageActions::OpenProjectFile(const QString& fileName) {
    ProjectTreeWindow* tree = m_host.MakeProjectTree();
    if (!tree) {
        qCWarning(lcShell) << "No project tree to open" << fileName;
        return false;
    }
    // The user may refuse to close the current project, in which case nothing is opened and false
    // is returned.
    if (!CloseProjectFirst()) return false;
    if (!tree->openProject(fileName)) return false;
    const TCommonConfig* config = m_host.Config();
    // A target device is selected only when the opened project yields a nonzero model; otherwise
    // the current one stays.
    if (const TZkModel model = tree->projectModel())
        m_host.SelectTargetDevice(model, config && config->Params.WarnDeviceChange != 0);
    m_host.RefreshMacroList(true);
    tree->showWindow();
    if (PaletteWindow* palette = m_host.Palette()) palette->showWindow();
    return true;
}

void MainPageActions::InsertPaletteComponent(const QString& fileName) {
    // Does nothing when no page window is active.
    if (TFormSourcePage* page = ActiveSourcePage()) page->LoadMacroFile(fileName);
}

void MainPageActions::ShowBlockInPage(TZkControl* control, const QString&) {
    if (!control) return;
    // Only a control a page window holds now is shown; nothing is read from it before.
    for (TFormSourcePage* page : PageWindows()) {
        TEditPage* editor = page->Editor();
        // Only a page whose source lists the control as a child is used, and the first such page
        // in creation order wins.
        if (editor->Controller().Page().IndexOfChild(control) < 0) continue;
        ShowPageWindow(*page);
        editor->setFocus(Qt::OtherFocusReason);
        // The control is selected before it is highlighted. Both calls pass true, and the other
        // controls of the page lose their selection and highlight.
        editor->Controller().SelectOnly(control, true);
        editor->Controller().HighlightOnly(control, true);
        return;
    }
}

TZkControl* MainPageActions::FindMessageObject(const TCompileMessageRef& ref) const {
    if (!ref.HasObject()) return nullptr;
    for (TFormSourcePage* page : PageWindows()) {
        // Only windows whose file name equals the message's page file, ignoring case, are
        // searched.
        if (page->FileName().compare(ref.PageFile, Qt::CaseInsensitive) != 0) continue;
        // Addresses are compared, never followed: the object of a closed page is not found.
        const TZkPageSource& source = page->Editor()->Controller().Page();
        for (int i = 0; i < source.Count(); ++i)
            if (reinterpret_cast<std::uintptr_t>(static_cast<const void*>(source.GetChild(i))) == ref.Key)
                return dynamic_cast<TZkControl*>(source.GetChild(i));
    }
    return nullptr;
}

std::intptr_t MainPageActions::CloseQueryAll(bool projectOnly) {
    // Each page is asked in creation order. The first refusal stops the loop with -1, and pages
    // asked earlier have already given their answer.
    for (TFormSourcePage* page : PageWindows()) {
        const ProjectTreeWindow* tree = m_host.ProjectTree();
        // When projectOnly is set, only pages the project tree owns are asked, and with no tree no
        // page is asked at all.
        if (projectOnly && !(tree && tree->ownsPage(page->FileName()))) continue;
        if (!page->CloseQuery()) return -1;
    }
    return 0;
}

std::intptr_t MainPageActions::ClosePages(std::intptr_t mode, const QString& fileName) {
    // The windows are held as QPointers because closing one may destroy others. A pointer that has
    // gone null is skipped rather than dereferenced.
    QList<QPointer<TFormSourcePage>> pages;
    for (TFormSourcePage* page : PageWindows()) pages << page;
    for (const QPointer<TFormSourcePage>& page : pages) {
        if (!page) continue;
        // A non-empty file name limits the close to that file. Otherwise modes 1 and 2 limit it to
        // pages the project owns, and any other mode closes every page.
        if (!fileName.isEmpty()) {
            if (page->FileName().compare(fileName, Qt::CaseInsensitive) != 0) continue;
        } else if (mode == 1 || mode == 2) {
            const ProjectTreeWindow* tree = m_host.ProjectTree();
            if (!(tree && tree->ownsPage(page->FileName()))) continue;
        }
        // Mode 2 closes without asking. In the other modes a refusal stops with -1, leaving the
        // pages closed so far closed.
        if (mode != 2 && !page->CloseQuery()) return -1;
        page->CloseWithoutQuery();
    }
    return 0;
}

void MainPageActions::SrcActivated() {
    m_host.SetDockPanelsVisible(true);
    TFormSourcePage* page = ActiveSourcePage();
    // The tree selects the page's file only when both a page and a tree exist.
    if (ProjectTreeWindow* tree = m_host.ProjectTree(); page && tree) tree->selectPage(page->FileName());
}

bool MainPageActions::AnythingModified() const {
    // The open project counts as a change when the tree reports it modified. Otherwise any page
    // with unsaved edits makes the result true.
    if (const TFormDockPrjSources* tree = m_host.ProjectTreeForm(); tree && tree->ProjectOpen() && tree->Modified())
        return true;
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor()->Controller().IsModified()) return true;
    return false;
}

QString MainPageActions::ProjectFilesFolder() const {
    QStringList candidates;
    if (const TFormDockPrjSources* tree = m_host.ProjectTreeForm(); tree && tree->ProjectOpen())
        candidates << tree->Project().ProjectFolder();
    if (const TFormSourcePage* page = ActiveSourcePage(); page && !page->FileName().isEmpty())
        candidates << QFileInfo(page->FileName()).absolutePath();
    // Candidates are tried in order: the project folder, the active page's folder, the preferred
    // projects folder, then the user's projects folder. The home folder is the last resort.
    candidates << EditorPrefs().ProjectsFolder << UserProjectsFolder();
    // A folder since removed is passed over: the dialog would fall back to the working folder.
    for (const QString& folder : std::as_const(candidates))
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return QDir::cleanPath(folder);
    return QDir::homePath();
}

// ---------------------------------------------------------------------------------------
// Arquivo

bool MainPageActions::CloseProjectFirst() {
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return true;
    // Declining the question keeps the project open and returns false. Accepting returns whatever
    // CloseProject reports.
    if (!Ask(QStringLiteral("Para abrir um novo projeto, o atual precisa ser fechado.\r\nDeseja fechar o projeto atual?"), 0,
             true, true))
        return false;
    return tree->CloseProject();
}

void MainPageActions::NewProject() {
    // Ensures the tree exists before its form is looked up, so a first new project has a tree to
    // go into.
    m_host.MakeProjectTree();
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (!tree || !CloseProjectFirst()) return;
    // A new project that is cancelled or fails leaves the docks, device and macros untouched.
    if (!tree->NewProject()) return;
    m_host.ShowProjectTree();
    m_host.ShowPalette();
    // The device switches to the new project's target model, announced only when WarnDeviceChange
    // is 1.
    m_host.SelectTargetDevice(TZkModel(tree->TargetModel()), AnnounceDeviceChange(m_host.Config()));
    m_host.RefreshMacroList(true);
}

void MainPageActions::OpenProjectDialog() {
    FileRequest request;
    request.directory = ProjectFilesFolder();
    request.filter = FilterProject();
    const QString file = CurrentPrompter().openFileName(request);
    if (!file.isEmpty()) OpenProjectFile(file);
}

void MainPageActions::SaveProject(bool asNew) {
    if (TFormDockPrjSources* tree = m_host.ProjectTreeForm()) asNew ? tree->SaveAs() : tree->SaveProject();
}

void MainPageActions::CloseProject() {
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (!tree) return;
    // A close the user cancels leaves the model, the palette and the link as they were.
    if (!tree->CloseProject()) return;
    // With no configuration, the device is left as the closed project had it.
    if (const TCommonConfig* config = m_host.Config())
        m_host.SelectTargetDevice(config->Params.DefaultModel, AnnounceDeviceChange(config));
}

void MainPageActions::SaveAll() {
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor()->Controller().IsModified() && !page->SavePage()) return;
    if (TFormDockPrjSources* tree = m_host.ProjectTreeForm(); tree && tree->ProjectOpen() && tree->Modified())
        tree->SaveProject();
}

void MainPageActions::NewPage() {
    // Posted before any new page window is made, whichever branch follows.
    PostWinMessage(&m_host.Window(), WM_SRC_RELEASE);
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (tree && tree->ProjectOpen()) {
        // The dialog writes the new page through a hidden page window and opens it afterwards.
        ShowNewPageDialog(
            &tree->Project(), &m_host.Window(),
            [this](const TZkPageHeader& header, const QString& fileName) -> QWidget* {
                TFormSourcePage* page = NewPageWindow(TZkPageSource::KindPage);
                page->hide();
                page->SetPageHeader(header);
                // If the new page cannot be written, the hidden window is deleted and the dialog
                // receives nullptr instead of a window.
                if (!page->SavePageTo(fileName)) {
                    page->SkipCloseQuery = true;
                    delete page;
                    return nullptr;
                }
                return page;
            },
            &m_host.Window());
    } else {
        // Without an open project the page is untitled and shown at once; its file name comes with
        // the first save.
        TFormSourcePage* page = NewPageWindow(TZkPageSource::KindPage);
        page->show();
        m_host.WorkArea().setActiveSubWindow(page);
    }
    m_host.RefreshZoomBox();
}

void MainPageActions::NewMacroPage() {
    PostWinMessage(&m_host.Window(), WM_SRC_RELEASE);
    // While a project is open no macro page is made, and no message is shown.
    if (TFormDockPrjSources* tree = m_host.ProjectTreeForm(); tree && tree->ProjectOpen()) return;
    TFormSourcePage* page = NewPageWindow(TZkPageSource::KindMacroPage);
    page->UpdateCaption();
    page->show();
    m_host.WorkArea().setActiveSubWindow(page);
    m_host.RefreshZoomBox();
}

void MainPageActions::LoadPageDialog() {
    FileRequest request;
    request.directory = ProjectFilesFolder();
    request.filter = FilterSourcePage();
    const QString file = CurrentPrompter().openFileName(request);
    if (file.isEmpty()) return;
    // The suffix is upper-cased, so "a.zkg" and "A.ZKG" both open as pages. Any other suffix gives
    // an error and nothing is opened.
    const QString extension = QFileInfo(file).suffix().toUpper();
    if (extension == QStringLiteral("ZKG"))
        OpenPageFile(file);
    else if (extension == QStringLiteral("ZKM"))
        OpenMacroPageFile(file);
    else
        ShowError(QStringLiteral("O arquivo indicado não é um arquivo fonte do Vexa."));
}

void MainPageActions::SaveActivePageAs() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    // The old name is taken before SavePageAs replaces it. A page never saved before has an empty
    // old name and is never renamed in the project.
    const QString oldName = page->FileName();
    if (!page->SavePageAs()) return;
    // Only a page of the project is renamed in it.
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (tree && tree->ProjectOpen() && !oldName.isEmpty() && tree->ContainsPage(oldName))
        tree->RenamePage(oldName, page->FileName());
}

void MainPageActions::PrintActivePage() {
    if (TFormSourcePage* page = ActiveSourcePage()) {
        TFormSrcPrint dialog(*page->Editor(), &m_host.Window());
        // The dialog starts in the same folder that file dialogs on the project's files use.
        dialog.StartFolder = ProjectFilesFolder();
        dialog.exec();
    }
}

void MainPageActions::ExportActivePage() {
    if (TFormSourcePage* page = ActiveSourcePage()) {
        TFormSrcExportBmp dialog(*page->Editor(), &m_host.Window());
        dialog.StartFolder = ProjectFilesFolder();
        dialog.exec();
    }
}

// ---------------------------------------------------------------------------------------
// Editar and Pagina

void MainPageActions::DuplicateSelection() {
    TFormSourcePage* page = ActiveSourcePage();
    // With nothing selected, nothing is posted.
    if (!page || page->Editor()->Controller().SelCount() == 0) return;
    // The editor travels as a QPointer, so a window closed before the message is handled is seen
    // there as null.
    PostWinMessage(&m_host.Window(), WM_SRC_PICKUP, 0, QPointer<TEditPage>(page->Editor()));
}

void MainPageActions::DeleteKey() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    // While an object floats the key cancels the insertion instead of deleting the selection.
    const int key = (m_host.Mouse().MouseMode & mmHolding) ? Qt::Key_Escape : Qt::Key_Delete;
    // The action's own key is off while the key travels, or it would start the action again.
    QAction* action = m_host.Action("acEditDelete");
    // The previous enabled state is restored afterwards rather than forced on.
    const bool enabled = action && action->isEnabled();
    if (action) action->setEnabled(false);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the press and then the release synchronously, so the key has been handled
    // before the action is re-enabled.
    QApplication::sendEvent(page->Editor(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(page->Editor(), &release);
    if (action) action->setEnabled(enabled);
}

void MainPageActions::EditPageProps() {
    if (TFormSourcePage* page = ActiveSourcePage()) page->EditPageProps();
}

void MainPageActions::EditMacroProps() {
    if (TFormSourcePage* page = ActiveSourcePage()) page->EditMacroProps();
}

void MainPageActions::SaveAsMacro() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) return;
    // Only a macro page may be saved as a macro; any other kind gets an error.
    if (page->Editor()->Controller().Page().Kind != TZkPageSource::KindMacroPage) {
        ShowError(QStringLiteral("A página de fonte atual não pode ser compilada como macro."));
        return;
    }
    // The palette's macro list is refreshed only after a successful save, so the new macro appears
    // in it.
    if (page->SaveAsMacro()) m_host.RefreshMacroList(true);
}

void MainPageActions::ClearHighlights() {
    // Clears highlights in every page window, not only the active one.
    for (TFormSourcePage* page : PageWindows()) page->Editor()->Controller().HighlightOnly(nullptr);
}

// ---------------------------------------------------------------------------------------
// Projeto

void MainPageActions::AddProjectPage() {
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return;
    FileRequest request;
    request.directory = ProjectFilesFolder();
    request.filter = FilterPage();
    const QString file = CurrentPrompter().openFileName(request);
    if (file.isEmpty()) return;
    // The page is added to the project before it is shown, and OpenPage reuses its window if the
    // file is already open.
    tree->AddPage(file);
    OpenPage(file);
}

void MainPageActions::RemoveProjectPage() {
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return;
    // The remove dialog starts on the tree's current item, by its first column's text, or on no
    // page when nothing is selected.
    QTreeWidgetItem* item = tree->VSourcesList->currentItem();
    ShowRemovePageDialog(tree->Project(), item ? item->text(0) : QString(), &m_host.Window(), &m_host.Window());
}

void MainPageActions::EditProjectInfo() {
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
    if (!tree || !tree->ProjectOpen()) return;
    // The device is reselected only when the info dialog reports a change.
    if (tree->EditProjectInfo(false))
        m_host.SelectTargetDevice(TZkModel(tree->TargetModel()), AnnounceDeviceChange(m_host.Config()));
}

void MainPageActions::StartPreCompile(const QString& sourceFile) {
    m_host.ShowCompileMessages();
    if (TFormDockCompileMsg* messages = m_host.CompileMessagesForm()) messages->Clear();
    // The pre-compiler is cleared so that sources from an earlier run are not compiled again.
    TPreCompiler& preCompiler = *m_host.PreCompiler();
    preCompiler.Clear();
    const QFileInfo info(sourceFile);
    // The output sits beside the source, with the last suffix replaced: "/p/main.v2.zkg" gives
    // "/p/main.v2.zlp".
    preCompiler.OutputFileName = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".zlp");
}

bool MainPageActions::PreCompileActivePage() {
    TFormSourcePage* page = ActiveSourcePage();
    if (!page) {
        // Each check below warns and returns false, and none of them touches the pre-compiler or
        // the messages window.
        AskWarning(QStringLiteral("Nenhum fonte selecionado !"), 0, true);
        return false;
    }
    if (page->Editor()->Controller().Page().Kind == TZkPageSource::KindMacroPage) {
        AskWarning(QStringLiteral("Macros não podem ser compiladas para uso direto no Zlk."), 0, true);
        return false;
    }
    if (page->FileName().isEmpty()) {
        AskWarning(QStringLiteral("Grave a página antes de acionar a compilação pela primeira vez."), 0, true);
        return false;
    }
    // Old highlights are cleared so that after the run only the new messages' objects stand out.
    page->Editor()->Controller().HighlightOnly(nullptr);
    StartPreCompile(page->FileName());
    // The page is passed from memory, so edits not yet saved are compiled.
    m_host.PreCompiler()->AddSource(&page->Editor()->Controller().Page(), page->FileName());
    return RunPreCompiler();
}

bool MainPageActions::PreCompileProject() {
    TFormDockPrjSources* tree = m_host.ProjectTreeForm();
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
    // The output file is named after the project file, not after any of its pages.
    StartPreCompile(tree->ProjectFileName());
    TPreCompiler& preCompiler = *m_host.PreCompiler();
    for (int i = 0; i < tree->GetPageCount(); ++i) {
        // Each stored page path is made absolute, then looked up among the open windows, ignoring
        // case.
        const QString file = tree->GetPageFullPath(tree->GetPagePath(i));
        // An open page is taken from memory, its unsaved changes included.
        if (TFormSourcePage* page = FindPageWindowIn(m_host.WorkArea(), file)) {
            preCompiler.AddSource(&page->Editor()->Controller().Page(), file);
            page->Editor()->Controller().HighlightOnly(nullptr);
        } else {
            preCompiler.AddSourceFile(file);
        }
    }
    return RunPreCompiler();
}

bool MainPageActions::RunPreCompiler() {
    TPreCompiler& preCompiler = *m_host.PreCompiler();
    m_host.Mouse().SetMouseMode(mmBusy);
    // The busy mouse mode is set for the run; on an exception it is cleared and the exception is
    // rethrown without any report.
    try {
        preCompiler.Execute();
    } catch (...) {
        m_host.Mouse().ClearMouseMode(mmBusy);
        throw;
    }
    // Messages are listed before the busy mode ends. The result is true only when the run counted
    // no errors, and warnings alone do not fail it.
    ReportPreCompileMessages();
    m_host.Mouse().ClearMouseMode(mmBusy);
    if (preCompiler.ErrorCount() > 0) ShowError(QStringLiteral("Pré-compilação com erros"));
    return preCompiler.ErrorCount() == 0;
}

void MainPageActions::ReportPreCompileMessages() {
    // With no messages window, the run's messages are not listed anywhere.
    if (TFormDockCompileMsg* messages = m_host.CompileMessagesForm())
        ::ReportPreCompileMessages(*m_host.PreCompiler(), *messages);
}
