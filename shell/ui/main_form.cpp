/*
 * The main editor window. It builds the menu, the tool bar host, the MDI work area and the status
 * bar, then creates its collaborators: menus, page actions, online actions, start-up, message
 * handler and desktop. Each collaborator reaches the window only through the one Services object,
 * which implements all their host interfaces and forwards to the window. The window owns the tool
 * windows the ShellFactory makes, either on demand through the Make methods or all at once in
 * CreateToolWindows. Status tips, posted window messages and an application-wide event filter
 * drive the action state. Closing asks the pages and the project first, saves the configuration
 * and closes the tool windows; the destructor frees everything in a fixed order.
 */
#include "shell/ui/main_form.h"

#include "compiler/ui/compile_messages.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "editor/palette_host.h"
#include "editor/ui/page_window.h"
#include "editor/ui/palette_dock.h"
#include "editor/ui/property_check.h"
#include "model/base/message_boxes.h"
#include "model/ui/lib_package_form.h"
#include "model/ui/window_utils.h"
#include "online/ui/compile_window.h"
#include "platform/removable_disk_service.h"
#include "platform/win_message.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"
#include "shell/ui/compile_interface_adapter.h"
#include "shell/ui/config_editor.h"
#include "shell/ui/main_message_handler.h"
#include "shell/ui/main_start_up.h"
#include "shell/ui/memo_warning.h"
#include "shell/ui/palette_window.h"
#include "shell/ui/project_tree_dock.h"
#include "shell/ui/vexa_application.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

// What the palette asks of the main window: the floating insertion of a library block.
class TFormMain::PaletteHost final : public TPaletteHost {
public:
    explicit PaletteHost(TFormMain& main) : m_main(main) {}
    // True as soon as the work area holds any source page.
    bool HasPageWindow() const override { return !m_main.PageWindows().isEmpty(); }
    std::intptr_t PickUpBlock(TZkBlock* block) override {
        // Sent, not posted, so the message handler runs at once and its result is returned. The
        // block travels as its TZkControl base pointer.
        return SendWinMessage(&m_main, WM_SRC_PICKUP, 0, static_cast<TZkControl*>(block));
    }
    // Posted, so the release is handled after the current event is done.
    void ReleaseFloat() override { PostWinMessage(&m_main, WM_SRC_RELEASE); }

private:
    TFormMain& m_main;
};

// What the collaborators ask of the window, each through its own host (the collaborators'
// headers): the window's parts, and the other collaborators' operations.
class TFormMain::Services final : public MainDesktopHost,
                                  public MainPageHost,
                                  public MainOnlineHost,
                                  public MainMessageHost,
                                  public MainStartUpHost {
public:
    // One object serves all five host interfaces. Methods named in more than one interface share a
    // single forwarding body.
    explicit Services(TFormMain& main) : m_main(main) {}

    // Shared by several hosts.
    QMainWindow& Window() override { return m_main; }
    QMdiArea& WorkArea() override { return *m_main.m_mdiArea; }
    TCommonConfig* Config() const override { return m_main.Config(); }
    TZkModel TargetModel() const override { return m_main.TargetModel; }
    TFormDockCompileMsg* CompileMessagesForm() const override { return m_main.CompileMessagesForm(); }
    ProjectTreeWindow* MakeProjectTree() override { return m_main.MakeProjectTree(); }
    CompileInterfaceWindow* CompileInterface() const override { return m_main.CompileInterface(); }
    TPreCompiler* PreCompiler() const override { return m_main.PreCompiler(); }
    MouseModes& Mouse() override { return m_main.Mouse(); }
    bool SelectTargetDevice(TZkModel model, bool announce) override { return m_main.SelectTargetDevice(model, announce); }
    void RefreshMacroList(bool reportError) override { m_main.RefreshMacroList(reportError); }
    // The desktop collaborator owns the dock panels; this only forwards the visibility to it.
    void SetDockPanelsVisible(bool visible) override { m_main.Desktop().SetDockPanelsVisible(visible); }

    // MainDesktopHost
    QObject* CompileInterfaceTarget() const override {
        // Null until a compile interface exists.
        return m_main.m_compileInterface ? m_main.m_compileInterface->messageTarget() : nullptr;
    }
    TFormDockCompileMsg* MakeCompileMessages() override {
        // Created once and reused afterwards. Later calls return the existing form, or null if the
        // factory's window is not a DockCompileMessages.
        if (!m_main.m_compileMessages) m_main.m_compileMessages = m_main.m_factory.createCompileMessages(m_main);
        return m_main.CompileMessagesForm();
    }
    PaletteWindow* MakePalette() override { return m_main.MakePalette(); }

    // MainPageHost
    TSrcWindowHost* PageWindowHost() override { return &m_main; }
    ProjectTreeWindow* ProjectTree() const override { return m_main.ProjectTree(); }
    TFormDockPrjSources* ProjectTreeForm() const override { return m_main.ProjectTreeForm(); }
    PaletteWindow* Palette() const override { return m_main.Palette(); }
    void ShowProjectTree() override { m_main.Desktop().ShowProjectTree(); }
    void ShowPalette() override { m_main.Desktop().ShowPalette(); }
    void ShowCompileMessages() override { m_main.Desktop().ShowCompileMessages(); }
    QAction* Action(const char* name) const override { return m_main.Action(name); }
    void RefreshZoomBox() override { m_main.Menus().RefreshZoomBox(); }

    // MainOnlineHost
    LinkObject* Link() const override { return m_main.Link(); }
    // Unlike MakeCompileMessages, every call replaces the current link, and the previous one is
    // destroyed.
    LinkObject* MakeLinkObject() override {
        m_main.m_link = m_main.m_factory.createLinkObject(m_main);
        return m_main.m_link.get();
    }
    CompileInterfaceWindow* MakeCompileInterface() override {
        // Same replacing behaviour as MakeLinkObject.
        m_main.m_compileInterface = m_main.m_factory.createCompileInterface(m_main);
        return m_main.m_compileInterface.get();
    }
    TFormCompileInterface* CompileForm() const override { return m_main.CompileForm(); }
    TFormAeeCplMessages* ShowCompilerLog() override { return m_main.Desktop().ShowCompilerLog(); }
    // Dereferences the page actions, so it needs them to exist, which the constructor ensures.
    QString ProjectFilesFolder() const override { return m_main.m_pageActions->ProjectFilesFolder(); }
    void UpdateActions() override { m_main.UpdateActions(); }
    std::unique_ptr<RemovableDiskService> MakeDiskService() override { return m_main.m_factory.createDiskService(); }

    // MainMessageHost
    QObject& MessageTarget() override { return m_main; }
    void ActionStateChanged() override { m_main.ActionStateChanged(); }
    TFloatInsertion& Floats() override { return m_main.Floats(); }
    void PageActivated() override { m_main.PageActions().SrcActivated(); }
    std::intptr_t CloseQueryAll(bool projectOnly) override { return m_main.PageActions().CloseQueryAll(projectOnly); }
    std::intptr_t ClosePages(std::intptr_t mode, const QString& fileName) override {
        return m_main.PageActions().ClosePages(mode, fileName);
    }
    void OpenPage(const QString& fileName) override { m_main.PageActions().OpenPage(fileName); }
    void ResetDockDesktop() override { m_main.Desktop().ResetDockDesktop(); }
    // True only when a compile interface exists, its message target is a widget, and that widget
    // is maximized.
    bool CompileWindowMaximized() const override {
        CompileInterfaceWindow* compile = m_main.CompileInterface();
        auto* window = compile ? qobject_cast<QWidget*>(compile->messageTarget()) : nullptr;
        return window && window->isMaximized();
    }
    void CloseCompileInterfaceWindows() override { m_main.OnlineActions().CloseCompileInterfaceWindows(); }
    void ProcessCommandLine() override { m_main.m_startUp->ProcessCommandLine(); }
    void Repaint() override { m_main.repaint(); }
    void StartUpdateCheck(bool interactive) override { m_main.m_factory.startUpdateCheck(m_main, interactive); }
    // Brings back the menu that FormShow hides.
    void ShowHiddenMenu() override { m_main.m_mnQuorin->menuAction()->setVisible(true); }

    // MainStartUpHost
    WindowBounds& Bounds() override { return m_main; }
    QStringList CommandLine() const override { return m_main.m_factory.commandLine(); }
    void HandleAppException(std::exception_ptr exception) override { m_main.HandleAppException(exception); }
    void CreateToolWindows() override { m_main.CreateToolWindows(); }
    TCommonConfig& KeepConfig(std::unique_ptr<TCommonConfig> config) override {
        // The window takes ownership of the configuration, and any earlier one is destroyed. The
        // returned reference stays valid until the next call or the destructor.
        m_main.m_config = std::move(config);
        return *m_main.m_config;
    }
    DockLayout* DockHandler() override { return m_main.m_factory.dockHandler(m_main); }
    LibraryList& MakeLibraries() override {
        // Replaces any earlier library list. EditLibraryList later works only if this list is a
        // PackageLibraryList.
        m_main.m_libraries = m_main.m_factory.createLibraryList();
        return *m_main.m_libraries;
    }
    void CreateLinkObject() override { m_main.OnlineActions().CreateLinkObject(); }
    void SetTargetModel(TZkModel model) override { m_main.TargetModel = model; }
    bool ShowLanguageWarning() override { return m_main.m_factory.showLanguageWarning(m_main); }
    // FormClose saves the configuration only once this has run, so an unfinished start-up never
    // writes the settings back.
    void MarkStartUpDone() override { m_main.StartUpDone = 1; }
    void ResetDesktopLayout() override { m_main.Desktop().ResetDesktopLayout(); }
    bool OpenProjectFile(const QString& fileName) override { return m_main.PageActions().OpenProjectFile(fileName); }
    bool OpenPageFile(const QString& fileName) override { return m_main.PageActions().OpenPageFile(fileName); }
    bool OpenMacroPageFile(const QString& fileName) override { return m_main.PageActions().OpenMacroPageFile(fileName); }
    void ShowCompilerWindow() override { m_main.OnlineActions().ShowCompilerWindow(); }

private:
    TFormMain& m_main;
};

// FormCreate.
TFormMain::TFormMain(ShellFactory& factory, QWidget* parent)
    : QMainWindow(parent), m_factory(factory), m_services(std::make_unique<Services>(*this)),
      m_menus(std::make_unique<MainMenus>(*this)), m_pageActions(std::make_unique<MainPageActions>(*m_services)),
      m_onlineActions(std::make_unique<MainOnlineActions>(*m_services)),
      m_startUp(std::make_unique<MainStartUp>(*m_services)), m_messages(std::make_unique<MainMessageHandler>(*m_services)) {
    // The object name and the help context are properties other code can look up.
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Quorin Vexa - Editor - Série 200"));
    setProperty("helpContext", 820);
    StartUpDone = 0;
    // Floats reach the editor of the active source page, or null when no source page is active.
    m_floats.ActiveEditor = [this]() -> TEditPage* {
        TFormSourcePage* page = ActiveSourcePage();
        return page ? page->Editor() : nullptr;
    };
    // Holding a float switches the mouse into holding mode, and letting go leaves it.
    m_floats.OnHolding = [this](bool holding) {
        if (holding)
            m_mouse.SetMouseMode(mmHolding);
        else
            m_mouse.ClearMouseMode(mmHolding);
    };
    // Installed on the whole application, so eventFilter sees every widget's events. The
    // destructor removes it first.
    qApp->installEventFilter(this);
    // The lambda is called later, so the preferences are read at that time. The macro path is
    // added only once a configuration has been kept, which happens at start-up through KeepConfig.
    SetSourcePageDefaultsProvider([this] {
        TSourcePageDefaults d;
        d.ShowSeal = EditorPrefs().TitleBlockVisible != 0;
        d.ShowDots = EditorPrefs().GridVisible != 0;
        d.Zoom = EditorPrefs().Zoom;
        if (m_config) d.MacroPath = m_config->MacroPath;
        return d;
    });
    // Built before CreateWidgets and the tool windows, which depend on it later through the
    // Services object.
    m_desktop = std::make_unique<MainDesktop>(*m_services);
    // New pages take their paper and author from the editor preferences.
    SetPageDefaultsProvider([] { return TZkPageDefaults{EditorPrefs().PageFormat, EditorPrefs().Author}; });
    // Must run before the device combo is filled below, since it creates the combo.
    CreateWidgets();

    m_preCompiler = std::make_unique<TPreCompiler>();
    // The busy window of pre-compile runs, shown when the preference asks for it.
    m_preCompiler->SetProgress(&m_compileInfoProgress);
    SetCompileInfoOwner(this);
    // Read at each use, so changing the preference takes effect without rebuilding anything.
    SetCompileInfoEnabled([this] { return m_config && m_config->Params.ShowPreCompileProgress != 0; });

    m_cboDevice->clear();
    // Each item carries its model as int data. findData and itemData map between combo index and
    // model in both directions.
    m_cboDevice->addItem(ZkModelName(mdl200, true), int(mdl200));
    m_cboDevice->addItem(ZkModelName(mdl201, true), int(mdl201));

    // Menus are created after the widgets and the combo exist. UpdateActions then sets their first
    // enabled state.
    m_menus->Create();
    UpdateActions();
}

void TFormMain::CreateWidgets() {
    // Hidden again in FormShow; ShowHiddenMenu makes it visible.
    m_mnQuorin = menuBar()->addMenu(QStringLiteral("Quorin"));
    m_mnQuorin->setObjectName(QStringLiteral("mnQuorin"));

    m_ctBarTop = new QWidget;
    m_ctBarTop->setObjectName(QStringLiteral("ctBarTop"));
    m_tbarDevice = new QToolBar(m_ctBarTop);
    m_tbarDevice->setObjectName(QStringLiteral("tbarDevice"));
    // 256 is the tag the host's own tool bar layout reads.
    SetToolBarTag(m_tbarDevice, 256);
    m_tbarDevice->setMovable(false);
    auto* zlk = new QLabel(QStringLiteral(" Zlk "));
    m_tbarDevice->addWidget(zlk);
    m_cboDevice = new QComboBox;
    m_cboDevice->setObjectName(QStringLiteral("cboDevice"));
    m_tbarDevice->addWidget(m_cboDevice);

    m_mdiArea = new QMdiArea;
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The tool bar host sits above the dock areas; nothing docks into it.
    auto* hostBar = new QToolBar;
    hostBar->setObjectName(QStringLiteral("tbarHost"));
    hostBar->setMovable(false);
    hostBar->setFloatable(false);
    hostBar->toggleViewAction()->setVisible(false);
    hostBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The host lays its tool bars out itself (by their tags): it takes the whole width.
    m_ctBarTop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The host never shrinks below the device bar's preferred size.
    m_ctBarTop->setMinimumSize(m_tbarDevice->sizeHint());
    hostBar->addWidget(m_ctBarTop);
    addToolBar(Qt::TopToolBarArea, hostBar);
    setCentralWidget(m_mdiArea);

    // Two status panels. The second takes the stretch and is where AppHint writes; the first keeps
    // its natural width, at least 50.
    for (int i = 0; i < 2; ++i) {
        m_statBarPanels[i] = new QLabel;
        m_statBarPanels[i]->setObjectName(QStringLiteral("StatBarPanel%1").arg(i));
        m_statBarPanels[i]->setMinimumWidth(50);
    }
    statusBar()->setObjectName(QStringLiteral("StatBarMain"));
    statusBar()->addWidget(m_statBarPanels[0]);
    statusBar()->addWidget(m_statBarPanels[1], 1);

    // Initial bounds only. Stored bounds may overwrite them through the WindowBounds setters, and
    // showEvent fits the result on screen.
    setGeometry(250, 190, 941, 725);
}

// FormDestroy: the pre-compiler, the configuration and the library list, then what the window
// owns as the tool windows' and the link's owner.
TFormMain::~TFormMain() {
    // Removed first, so no application event reaches a window that is partly torn down.
    qApp->removeEventFilter(this);
    // A float ends while its page still exists.
    m_floats.Release();
    m_mouse.ReleaseCursor();
    // The providers' lambdas capture this window, so they are cleared before it goes away.
    SetSourcePageDefaultsProvider(nullptr);
    // The configuration's link to the dock layout is cut before the configuration and the tool
    // windows are freed.
    if (m_config) m_config->DockHandler = nullptr;
    FreeCompileInfo();
    SetCompileInfoEnabled(nullptr);
    m_preCompiler.reset();
    m_clipboardPage.reset();
    m_config.reset();
    m_libraries.reset();
    // Service windows go before the compile interface and the link they may use.
    m_onlineActions->DeleteServiceWindows();
    m_compileInterface.reset();
    m_compileMessages.reset();
    m_projectTree.reset();
    m_palette.reset();
    m_link.reset();
    // Cleared last, after everything that could still raise an exception.
    SetAppExceptionHandler(nullptr);
}

// Start-up runs in the MainStartUp collaborator. Failure text and splash window are read from it
// as well.
bool TFormMain::StartUp() { return m_startUp->Run(); }

const QString& TFormMain::StartUpFailure() const { return m_startUp->Failure(); }

TFormSplash* TFormMain::Splash() const { return m_startUp->Splash(); }

// ---------------------------------------------------------------------------------------
// The target model, its libraries and the program's settings

bool TFormMain::SelectTargetDevice(TZkModel model, bool announce) {
    // Without a palette the result is 0 and counts as success. 1 reports missing libraries but
    // carries on. Any other value is fatal: the window closes, the application quits and false is
    // returned.
    const int result = m_palette ? m_palette->loadModelLibraries(model) : 0;
    if (result == 1) {
        ShowError(
            QStringLiteral("Uma ou mais bibliotecas de componentes não foi encontrada.\r\n"
                           "Verifique as configurações e arquivos instalados."));
    } else if (result != 0) {
        ShowError(QStringLiteral("Erro ao carregar bibliotecas para o dispositivo.\r\n(") + ZkModelName(model, false) +
                  QStringLiteral(")") + QStringLiteral("\r\n") + QStringLiteral("O Vexa não poderá continuar dessa forma.") +
                  QStringLiteral("\r\n") + QStringLiteral("Verifique os arquivos de biblioteca instalados."));
        close();
        QCoreApplication::quit();
        return false;
    }
    RefreshMacroList(true);
    // Compared before TargetModel is overwritten, so an unchanged model never announces itself.
    const bool changed = model != TargetModel;
    TargetModel = model;
    if (m_link) m_link->setModel(model);
    if (m_compileInterface) m_compileInterface->setModel(model);
    // Keeps the combo in step when the model comes from elsewhere than the combo.
    m_cboDevice->setCurrentIndex(m_cboDevice->findData(int(model)));
    if (changed && announce) ShowInfo(QStringLiteral("Device alvo definido para: ") + ZkModelName(model, false));
    return true;
}

void TFormMain::RefreshMacroList(bool reportError) {
    // Silent no-op until both palette and configuration exist. Errors are shown only when
    // reportError is set.
    if (!m_palette || !m_config) return;
    if (!m_palette->refreshMacroList(m_config->MacroPath) && reportError)
        ShowError(QStringLiteral("Erro ao atualizar a lista de macros."));
}

void TFormMain::DeviceChosen(int index) {
    // The model is read back from the item's int data, not from the index.
    const TZkModel model = TZkModel(m_cboDevice->itemData(index).toInt());
    if (const TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen()) {
        AskWarning(QStringLiteral("Dispositivo alvo não pode ser alterado enquanto houver projeto aberto.\r\n"
                                  "(O dispositivo está associado com o projeto)"),
                   0, true);
        // The choice is refused while a project is open, and the combo returns to the current
        // model.
        m_cboDevice->setCurrentIndex(m_cboDevice->findData(int(TargetModel)));
        return;
    }
    SelectTargetDevice(model, false);
}

void TFormMain::EditLibraryList() {
    // Only a package-based library list can be edited; any other kind makes this a no-op.
    auto* list = dynamic_cast<PackageLibraryList*>(m_libraries.get());
    if (!list) return;
    TFormLibPackage dialog(list->package(), this);
    bool changed = false;
    dialog.Execute(changed);
    if (!changed || !m_palette) return;
    const TFormDockPrjSources* tree = ProjectTreeForm();
    // Libraries are reloaded for the open project's model, or for model value 2 when no project is
    // open. Macro errors are not reported on this path.
    const TZkModel model = tree && tree->ProjectOpen() ? TZkModel(tree->TargetModel()) : TZkModel(2);
    m_palette->loadModelLibraries(model);
    RefreshMacroList(false);
}

void TFormMain::EditPreferences() {
    if (!m_config) return;
    TFormConfigEditor dialog(*m_config, EditorPrefs(), {}, this);
    dialog.exec();
    // Online options are applied after the dialog however it was closed.
    m_onlineActions->ApplyOnlineOptions();
}

void TFormMain::HandleAppException(std::exception_ptr exception) {
    // A property frame's input check shows its control and its message.
    try {
        // Rethrown only to test its type. A std::exception that HandlePropertyCheck accepts ends
        // here; everything else falls through.
        if (exception) std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        if (HandlePropertyCheck(e)) return;
    } catch (...) {
        // Not a property check: shown below like any other exception.
    }
    try {
        // Guarded, because failing to show one exception must not throw out of the exception
        // handler itself.
        ShowStandardException(exception);
    } catch (...) {
        qCWarning(lcShell) << "The exception could not be shown:" << ExceptionText(std::current_exception());
    }
}

void TFormMain::AppHint(const QString& hint) {
    // Only the text after the first bar is shown. "Open|Opens a page" shows "Opens a page"; a hint
    // without a bar is shown whole.
    const qsizetype bar = hint.indexOf(u'|');
    m_statBarPanels[1]->setText(bar >= 0 ? hint.mid(bar + 1) : hint);
}

// ---------------------------------------------------------------------------------------
// The tool windows the window owns

ProjectTreeWindow* TFormMain::MakeProjectTree() {
    // Made and connected once; later calls reuse it.
    if (!m_projectTree) {
        m_projectTree = m_factory.createProjectTree(*this);
        ConnectProjectTree();
    }
    return m_projectTree.get();
}

PaletteWindow* TFormMain::MakePalette() {
    if (!m_palette) {
        // The new palette at once loads the current target model's libraries and refreshes its
        // macros without reporting errors. The load result is not checked here.
        m_palette = m_factory.createPalette(*this);
        ConnectPalette();
        if (m_palette) m_palette->loadModelLibraries(TargetModel);
        RefreshMacroList(false);
    }
    return m_palette.get();
}

void TFormMain::ConnectPalette() {
    if (!m_palette) return;
    // The insert callback is set for any palette. Host and memo warning need the window's own
    // TPaletteWindow with a form.
    m_palette->setInsertCallback([this](const QString& fileName) { m_pageActions->InsertPaletteComponent(fileName); });
    auto* own = dynamic_cast<TPaletteWindow*>(m_palette.get());
    TFormDockComps* form = own ? own->Form() : nullptr;
    if (!form) return;
    // One PaletteHost is made and reused for every palette form.
    if (!m_paletteHost) m_paletteHost = std::make_unique<PaletteHost>(*this);
    form->SetHost(m_paletteHost.get());
    form->OnShowMemoWarning = [this](const QString& caption, const QString& label, const QString& text) {
        // The warning text arrives as one string and is shown as lines split on '\n'.
        ShowMemoWarning(caption, label, text.split(u'\n'), this);
    };
}

void TFormMain::ConnectProjectTree() {
    auto* own = dynamic_cast<DockProjectTree*>(m_projectTree.get());
    TFormDockPrjSources* form = own ? own->Form() : nullptr;
    if (!form) return;
    // Popup actions are set only once the menus exist, which acNewPage stands for.
    if (Action("acNewPage"))
        form->SetPopupActions({Action("acNewPage"), Action("acPrjAddPage"), Action("acPrjRemovePage"),
                               Action("acPrjEditInfo"), Action("acProjSave"), Action("acProjClose")});
    // Loading a project brings the palette up with it.
    form->Project().OnLoading = [this] { m_desktop->ShowPalette(); };
    // Connecting a tree can change what the actions' rules read.
    ActionStateChanged();
}

void TFormMain::CreateToolWindows() {
    // Unlike the Make methods, each tool window is created anew here and replaces any existing
    // one. They are created in this order: palette, tree, messages.
    m_palette = m_factory.createPalette(*this);
    ConnectPalette();
    m_projectTree = m_factory.createProjectTree(*this);
    ConnectProjectTree();
    m_compileMessages = m_factory.createCompileMessages(*this);
    if (TFormDockCompileMsg* messages = CompileMessagesForm()) {
        MainPageActions* pages = m_pageActions.get();
        // Captures the raw page-actions pointer, which lives as long as the window.
        messages->OnFindObject = [pages](const TCompileMessageRef& ref) { return pages->FindMessageObject(ref); };
        messages->OnMessageSelect = [pages](TFormDockCompileMsg&, const QString& text, TZkControl* control) {
            pages->ShowBlockInPage(control, text);
        };
    }
    // The log of the compiler, a tool window beside the messages; out of sight until shown.
    m_desktop->MakeCompilerLog();
    // Every tool window starts at its place of the default desktop, until a layout is restored.
    m_desktop->DockToolWindowsByDefault();
}

void TFormMain::SetCompileInterface(std::unique_ptr<CompileInterfaceWindow> window) {
    m_compileInterface = std::move(window);
}

// Returns null unless the project tree is the window's own DockProjectTree. The two accessors
// below follow the same rule for their window kinds.
TFormDockPrjSources* TFormMain::ProjectTreeForm() const {
    auto* own = dynamic_cast<DockProjectTree*>(m_projectTree.get());
    return own ? own->Form() : nullptr;
}

TFormDockCompileMsg* TFormMain::CompileMessagesForm() const {
    auto* own = dynamic_cast<DockCompileMessages*>(m_compileMessages.get());
    return own ? own->Form() : nullptr;
}

TFormCompileInterface* TFormMain::CompileForm() const {
    auto* adapter = dynamic_cast<CompileInterfaceAdapter*>(m_compileInterface.get());
    return adapter ? adapter->Form() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Page windows

QList<TFormSourcePage*> TFormMain::PageWindows() const { return PageWindowsOf(*m_mdiArea); }

TFormSourcePage* TFormMain::ActiveSourcePage() const { return CurrentPageOf(*m_mdiArea); }

TFormSourcePage* TFormMain::FindPageWindow(const QString& fileName) const { return FindPageWindowIn(*m_mdiArea, fileName); }

// Maps the held editor back to its page by scanning the work area. Null when nothing is held or
// the page is no longer there.
TFormSourcePage* TFormMain::HeldPage() const {
    TEditPage* editor = m_floats.HeldPage();
    if (!editor) return nullptr;
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor() == editor) return page;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Events

std::intptr_t TFormMain::SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    // All source messages go to the message handler collaborator.
    return m_messages->SrcMessage(message, wParam, lParam);
}

bool TFormMain::event(QEvent* event) {
    // Status tips are consumed and shown through AppHint.
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // Posted and sent window messages arrive as this event type and go to the message handler.
    if (event->type() == WinMessage::eventType()) {
        m_messages->Handle(*static_cast<WinMessage*>(event));
        return true;
    }
    return QMainWindow::event(event);
}

// Key preview: Escape anywhere in the main window lets go of a floating insertion. Keys and
// clicks may change what the actions' rules read: the actions are refreshed after them.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // Any key or mouse-button release in the application triggers a refresh of the action state.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) ActionStateChanged();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Seen once per widget the key travels through: a second release finds nothing held.
        if (widget && widget->window() == this) PostWinMessage(this, WM_SRC_RELEASE);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring from minimised shows the window again: the work below runs once.
    if (m_shown || event->spontaneous()) return;
    // Set before the fitting and FormShow, so a later show skips both.
    m_shown = true;
    // Bounds kept from a larger screen, or the default ones on a small screen, come back inside
    // this one, the frame included once the window system has drawn it.
    FitWindowOnScreenWhenFramed(this);
    FormShow();
}

void TFormMain::FormShow() {
    // The menu stays hidden until ShowHiddenMenu is called.
    m_mnQuorin->menuAction()->setVisible(false);
    ArrangeToolBars(m_ctBarTop);
    // The host's height is the lowest bottom edge of its direct tool bars. For example, bars at y
    // 0 and 26 with 26-high hints give 52.
    int bottom = 0;
    for (QToolBar* bar : m_ctBarTop->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bottom = std::max(bottom, bar->y() + bar->sizeHint().height());
    }
    m_ctBarTop->setFixedHeight(bottom);
    setCursor(Qt::ArrowCursor);
    if (m_config) {
        // The dock layout is restored at first show, after the window has its size. The version
        // check is posted only when the parameter equals 1.
        m_config->LoadDockLayout();
        if (m_config->Params.CheckNewVersion == 1) PostWinMessage(this, WM_MAIN_CHECKVERSION, 0);
    }
    qCDebug(lcShell) << "Main window shown";
}

bool TFormMain::CloseQuery() {
    // Page windows offer to save their changes; other windows that can refuse offer a
    // closeQuery() slot.
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) {
        if (auto* page = qobject_cast<TFormSourcePage*>(sub)) {
            // The first page that refuses stops the whole query; later windows are not asked.
            if (!page->CloseQuery()) return false;
            continue;
        }
        QWidget* child = sub->widget();
        if (!child || child->metaObject()->indexOfMethod("closeQuery()") < 0) continue;
        bool mayClose = true;
        // Called directly. mayClose stays true if the call returns nothing.
        QMetaObject::invokeMethod(child, "closeQuery", Qt::DirectConnection, Q_RETURN_ARG(bool, mayClose));
        if (!mayClose) return false;
    }
    // The project is asked last, after every window has agreed.
    if (m_projectTree && !m_projectTree->closeProjectQuery()) return false;
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Once FormClose has run, a later close is accepted without asking again.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFormMain::FormClose() {
    m_closed = true;
    // Settings are saved only after a completed start-up. The tool windows are then closed, not
    // destroyed; the destructor frees them.
    if (StartUpDone == 1 && m_config) m_config->SaveToRegistry();
    if (m_projectTree) m_projectTree->closeWindow();
    if (m_palette) m_palette->closeWindow();
    if (m_compileMessages) m_compileMessages->closeWindow();
    if (m_compileInterface) m_compileInterface->closeWindow();
}

// The WindowBounds interface reads the window geometry, which does not include the frame.
int TFormMain::boundsTop() const { return geometry().top(); }
int TFormMain::boundsLeft() const { return geometry().left(); }
int TFormMain::boundsWidth() const { return geometry().width(); }
int TFormMain::boundsHeight() const { return geometry().height(); }

// Moves the window and keeps its size; setBoundsLeft below works the same way.
void TFormMain::setBoundsTop(int value) {
    QRect g = geometry();
    g.moveTop(value);
    setGeometry(g);
}

void TFormMain::setBoundsLeft(int value) {
    QRect g = geometry();
    g.moveLeft(value);
    setGeometry(g);
}

// Resizes and keeps the position.
void TFormMain::setBoundsWidth(int value) { resize(value, height()); }
void TFormMain::setBoundsHeight(int value) { resize(width(), value); }
// Used after stored bounds have been applied to bring the window back onto a screen.
void TFormMain::fitBoundsOnScreen() { FitWindowOnScreen(this); }
