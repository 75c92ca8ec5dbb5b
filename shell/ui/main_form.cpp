#include "shell/ui/main_form.h"

#include "compiler/ui/form_aee_cpl_messages.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "compiler/ui/precompile_report.h"
#include "editor/palette_host.h"
#include "editor/ui/control_props.h"
#include "editor/ui/form_dock_comps.h"
#include "editor/ui/form_source_page.h"
#include "editor/ui/property_check.h"
#include "model/base/command_line.h"
#include "model/base/message_boxes.h"
#include "model/files/library_list.h"
#include "model/files/page_source.h"
#include "model/ui/window_utils.h"
#include "platform/help_service.h"
#include "platform/program_folder.h"
#include "platform/pump_wait.h"
#include "platform/settings_store.h"
#include "platform/system_language.h"
#include "platform/win_message.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"
#include "shell/main_messages.h"
#include "shell/program_link.h"
#include "shell/ui/compile_window.h"
#include "shell/ui/cursors.h"
#include "shell/ui/floating_placement.h"
#include "shell/ui/form_dock_prj_sources.h"
#include "shell/ui/memo_warning.h"
#include "shell/ui/palette_window.h"
#include "shell/ui/splash.h"
#include "shell/ui/vexa_application.h"
#include "shell/ui/warn_language.h"
#include "shell/version_check.h"
#include "tools/ui/form_compile_interface.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kConfigName = ProgramConfigKey();
// The splash keeps its minimum time in ticks of 20 ms; waiting longer means its timer is dead.
constexpr int kSplashWaitLimitMs = 5000;

} // namespace

QStringList ShellFactory::commandLine() const { return QCoreApplication::arguments(); }

std::unique_ptr<CompileMessagesWindow> ShellFactory::createCompileMessages(TFormMain& main) {
    return std::make_unique<DockCompileMessages>(&main);
}

std::unique_ptr<LinkObject> ShellFactory::createLinkObject(TFormMain& main) {
    const QString password = main.Config() ? main.Config()->Params.password() : QString();
    return std::make_unique<ProgramLink>(password);
}

void ShellFactory::startUpdateCheck(TFormMain&, bool interactive) { StartVersionCheck(VersionCheckUrl(), interactive); }

std::unique_ptr<PaletteWindow> ShellFactory::createPalette(TFormMain& main) { return MakePaletteWindow(main); }

std::unique_ptr<ProjectTreeWindow> ShellFactory::createProjectTree(TFormMain& main) {
    return std::make_unique<DockProjectTree>(&main);
}

std::unique_ptr<CompileInterfaceWindow> ShellFactory::createCompileInterface(TFormMain& main) {
    return std::make_unique<CompileInterfaceAdapter>(main);
}

// What the palette asks of the main window: the floating insertion of a library block.
class TFormMain::PaletteHost final : public TPaletteHost {
public:
    explicit PaletteHost(TFormMain& main) : m_main(main) {}
    bool HasPageWindow() const override { return !m_main.PageWindows().isEmpty(); }
    std::intptr_t PickUpBlock(TZkBlock* block) override {
        return SendWinMessage(&m_main, WM_SRC_PICKUP, 0, static_cast<TZkControl*>(block));
    }
    void ReleaseFloat() override { PostWinMessage(&m_main, WM_SRC_RELEASE); }

private:
    TFormMain& m_main;
};

DockLayout* ShellFactory::dockHandler(TFormMain& main) { return main.MainDockLayoutOfWindow(); }

bool ShellFactory::showLanguageWarning(TFormMain& main) {
    bool doNotShowAgain = false;
    ShowLanguageWarning(doNotShowAgain, &main);
    return doNotShowAgain;
}

// FormCreate.
TFormMain::TFormMain(ShellFactory& factory, QWidget* parent) : QMainWindow(parent), m_factory(factory) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Quorin Vexa - Editor - Série 200"));
    setProperty("helpContext", 820);
    StartUpDone = 0;
    m_floats.ActiveEditor = [this]() -> TEditPage* {
        TFormSourcePage* page = ActiveSourcePage();
        return page ? page->Editor() : nullptr;
    };
    m_floats.OnHolding = [this](bool holding) {
        if (holding)
            SetMouseMode(mmHolding);
        else
            ClearMouseMode(mmHolding);
    };
    qApp->installEventFilter(this);
    SetSourcePageDefaultsProvider([this] {
        TSourcePageDefaults d;
        d.ShowSeal = EditorPrefs().TitleBlockVisible != 0;
        d.ShowDots = EditorPrefs().GridVisible != 0;
        d.Zoom = EditorPrefs().Zoom;
        if (m_config) d.MacroPath = m_config->MacroPath;
        return d;
    });
    // The docking framework on this window's dock areas; tool windows made from now on join it.
    // The window keeps its status bar below the dock areas by itself.
    m_dockHandler = new TDockHandler(*this);
    m_dockHandler->SetOption(2);
    const MainDockPanels panels = CreateMainDockPanels(*m_dockHandler);
    DockPanelTop = panels.Top;
    DockPanelLeft = panels.Left;
    DockPanelBottom = panels.Bottom;
    DockPanelRight = panels.Right;
    m_dockLayout = std::make_unique<MainDockLayout>(*m_dockHandler);
    // New pages take their paper and author from the editor preferences.
    SetPageDefaultsProvider([] { return TZkPageDefaults{EditorPrefs().PageFormat, EditorPrefs().Author}; });

    mnQuorin = menuBar()->addMenu(QStringLiteral("Quorin"));
    mnQuorin->setObjectName(QStringLiteral("mnQuorin"));

    ctBarTop = new QWidget;
    ctBarTop->setObjectName(QStringLiteral("ctBarTop"));
    tbarDevice = new QToolBar(ctBarTop);
    tbarDevice->setObjectName(QStringLiteral("tbarDevice"));
    SetToolBarTag(tbarDevice, 256);
    tbarDevice->setMovable(false);
    auto* zlk = new QLabel(QStringLiteral(" Zlk "));
    tbarDevice->addWidget(zlk);
    cboDevice = new QComboBox;
    cboDevice->setObjectName(QStringLiteral("cboDevice"));
    tbarDevice->addWidget(cboDevice);

    mdiArea = new QMdiArea;
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The tool bar host sits above the dock areas; nothing docks into it.
    auto* hostBar = new QToolBar;
    hostBar->setObjectName(QStringLiteral("tbarHost"));
    hostBar->setMovable(false);
    hostBar->setFloatable(false);
    hostBar->toggleViewAction()->setVisible(false);
    hostBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The host lays its tool bars out itself (by their tags): it takes the whole width.
    ctBarTop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ctBarTop->setMinimumSize(tbarDevice->sizeHint());
    hostBar->addWidget(ctBarTop);
    addToolBar(Qt::TopToolBarArea, hostBar);
    setCentralWidget(mdiArea);

    for (int i = 0; i < 2; ++i) {
        StatBarPanels[i] = new QLabel;
        StatBarPanels[i]->setObjectName(QStringLiteral("StatBarPanel%1").arg(i));
        StatBarPanels[i]->setMinimumWidth(50);
    }
    statusBar()->setObjectName(QStringLiteral("StatBarMain"));
    statusBar()->addWidget(StatBarPanels[0]);
    statusBar()->addWidget(StatBarPanels[1], 1);

    setGeometry(250, 190, 941, 725);

    m_preCompiler = std::make_unique<TPreCompiler>();
    // The busy window of pre-compile runs, shown when the preference asks for it.
    m_preCompiler->SetProgress(&m_compileInfoProgress);
    SetCompileInfoOwner(this);
    SetCompileInfoEnabled([this] { return m_config && m_config->Params.ShowPreCompileProgress != 0; });

    cboDevice->clear();
    cboDevice->addItem(ZkModelName(mdl200, true), int(mdl200));
    cboDevice->addItem(ZkModelName(mdl201, true), int(mdl201));

    CreateActions();
    CreateMenusAndToolBars();
    UpdateActions();
}

// FormDestroy: the pre-compiler, the configuration and the library list, then what the window
// owns as the tool windows' and the link's owner.
TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    // A float ends while its page still exists.
    m_floats.Release();
    if (m_overrideCursor) QGuiApplication::restoreOverrideCursor();
    SetSourcePageDefaultsProvider(nullptr);
    if (m_config) m_config->DockHandler = nullptr;
    FreeCompileInfo();
    SetCompileInfoEnabled(nullptr);
    m_preCompiler.reset();
    m_clipboardPage.reset();
    m_config.reset();
    m_libraries.reset();
    // The service windows use the link: they go before it.
    delete m_manualProtocol.data();
    delete m_flashCopy.data();
    delete m_errorStats.data();
    m_compileInterface.reset();
    m_compileMessages.reset();
    m_projectTree.reset();
    m_palette.reset();
    m_link.reset();
    SetAppExceptionHandler(nullptr);
}

bool TFormMain::EndStart(const QString& why) {
    m_failure = why;
    FreeSplash();
    return false;
}

void TFormMain::FreeSplash() { delete m_splash.data(); }

bool TFormMain::StartUp() {
    m_splash = new TFormSplash(this);
    m_splash->show();
    m_splash->repaint();
    bool processCommandLine = true;

    try {
        SetAppExceptionHandler([this](std::exception_ptr e) { HandleAppException(e); });

        SetHelpFile(ProgramFolder() + QStringLiteral("/Zlk200.chm"));
        LoadProgramCursors();

        m_palette = m_factory.createPalette(*this);
        ConnectPalette();
        m_projectTree = m_factory.createProjectTree(*this);
        ConnectProjectTree();
        m_compileMessages = m_factory.createCompileMessages(*this);
        if (TFormDockCompileMsg* messages = CompileMessagesForm()) {
            messages->OnFindObject = [this](const TCompileMessageRef& ref) { return FindMessageObject(ref); };
            messages->OnMessageSelect = [this](TFormDockCompileMsg&, const QString& text, TZkControl* control) {
                ShowBlockInPage(control, text);
            };
        }
        // The log of the compiler, a tool window beside the messages; out of sight until shown.
        m_compilerLog = new TFormAeeCplMessages(this);
        // Every tool window starts at its place of the default desktop, until a layout is restored.
        ::DockToolWindowsByDefault(*m_dockHandler, {DockPanelTop, DockPanelLeft, DockPanelBottom, DockPanelRight});

        m_config = std::make_unique<TCommonConfig>(kConfigName);
        m_config->DockHandler = m_factory.dockHandler(*this);
        m_config->MainWindow = this;
        m_config->OnResetLayout = [this] { ResetDesktopLayout(); };
        m_config->OnSaveValues = [this](TCommonConfig& c, int& e) { WriteEditorPrefs(c, e); };
        m_config->OnLoadValues = [this](TCommonConfig& c, int& e) { ReadEditorPrefs(c, e); };
        m_config->OnPlaceFloatingForm = [](QObject* form) { PlaceFloatingForm(form); };

        if (HasSwitch(QStringLiteral("-noconfig"), m_factory.commandLine())) m_config->DeleteKey();

        if (!m_config->LoadFromRegistry()) {
            if (m_config->ErrorCode != -1) {
                ShowError(QStringLiteral("Erro ao carregar configurações do programa."), 25020);
                return EndStart(QStringLiteral("erro ao carregar as configurações (código %1)").arg(m_config->ErrorCode));
            }
            // First run: defaults and the default desktop. The splash stays up through the
            // loading, as on every start, so the first start shows it too.
            ResetLayoutAndDefaults();
        }
        // Relative library paths of the library list are taken from the configured folder.
        SetLibraryFolder(m_config->LibPath);

        // The language warning waits until the splash is gone: shown now, it would stand in
        // front of the splash, which would never be seen.
        const int language = SystemLanguageId();
        const bool warnLanguage = language != 1046 && language != 2070 && m_config->Params.NoLanguageWarning != 1;

        TargetModel = m_config->Params.DefaultModel;

        m_libraries = m_factory.createLibraryList();
        m_libraries->setFileName(ProgramFolder() + QStringLiteral("/zkstdpk.dld"));
        if (!m_libraries->loadFromFile()) {
            processCommandLine = false;
            if (!HasSwitch(QStringLiteral("-newpack"), m_factory.commandLine()))
                return EndStart(QStringLiteral("a lista de bibliotecas \"%1\" não pôde ser carregada "
                                               "(use -newpack para continuar sem ela)")
                                    .arg(ProgramFolder() + QStringLiteral("/zkstdpk.dld")));
        }

        CreateLinkObject();

        if (!SelectTargetDevice(TargetModel, false))
            return EndStart(QStringLiteral("as bibliotecas do dispositivo alvo não puderam ser carregadas"));
        RefreshMacroList(true);

        if (m_splash) {
            PumpUntil(
                [this] {
                    const TFormSplash* splash = m_splash.data();
                    return !splash || splash->MinTimeReached != 0;
                },
                kSplashWaitLimitMs);
            FreeSplash();
        }
        if (warnLanguage && m_factory.showLanguageWarning(*this)) m_config->Params.NoLanguageWarning = 1;

        m_config->LoadDockLayout();
        StartUpDone = 1;
        if (processCommandLine) PostWinMessage(this, WM_MAIN_COMMANDLINE);
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "The start failed:" << e.what();
        return EndStart(QStringLiteral("erro durante a inicialização: ") + ExceptionText(std::current_exception()));
    }
    return true;
}

void TFormMain::CreateLinkObject() {
    // The transport byte selects the driver; a byte no driver answers to falls back to RS-232.
    const std::uint8_t transport = LinkTransport(m_config->LinkSettings);
    if (transport > 2) {
        ShowError(QStringLiteral("Drive de comunicação desconhecido\r\nA comunicação RS-232 será utilizada."));
        SetLinkTransport(m_config->LinkSettings, 0);
    }
    m_link = m_factory.createLinkObject(*this);
    if (!m_link) return;
    m_link->setSettings(m_config->LinkSettings);
    m_link->setDriveKind(LinkTransport(m_config->LinkSettings) + 1);
    m_link->setTraceHandler([](const QString&) {});
}

bool TFormMain::SelectTargetDevice(TZkModel model, bool announce) {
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
    const bool changed = model != TargetModel;
    TargetModel = model;
    if (m_link) m_link->setModel(model);
    if (m_compileInterface) m_compileInterface->setModel(model);
    cboDevice->setCurrentIndex(cboDevice->findData(int(model)));
    if (changed && announce) ShowInfo(QStringLiteral("Device alvo definido para: ") + ZkModelName(model, false));
    return true;
}

void TFormMain::RefreshMacroList(bool reportError) {
    if (!m_palette || !m_config) return;
    if (!m_palette->refreshMacroList(m_config->MacroPath) && reportError)
        ShowError(QStringLiteral("Erro ao atualizar a lista de macros."));
}

void TFormMain::HandleAppException(std::exception_ptr exception) {
    // A property frame's input check shows its control and its message.
    try {
        if (exception) std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        if (HandlePropertyCheck(e)) return;
    } catch (...) {
        // Not a property check: shown below like any other exception.
    }
    try {
        ShowStandardException(exception);
    } catch (...) {
        qCWarning(lcShell) << "The exception could not be shown:" << ExceptionText(std::current_exception());
    }
}

void TFormMain::ConnectPalette() {
    if (!m_palette) return;
    m_palette->setInsertCallback([this](const QString& fileName) { InsertPaletteComponent(nullptr, fileName); });
    auto* own = dynamic_cast<TPaletteWindow*>(m_palette.get());
    TFormDockComps* form = own ? own->Form() : nullptr;
    if (!form) return;
    if (!m_paletteHost) m_paletteHost = std::make_unique<PaletteHost>(*this);
    form->SetHost(m_paletteHost.get());
    form->OnShowMemoWarning = [this](const QString& caption, const QString& label, const QString& text) {
        ShowMemoWarning(caption, label, text.split(u'\n'), this);
    };
}

void TFormMain::ConnectProjectTree() {
    auto* own = dynamic_cast<DockProjectTree*>(m_projectTree.get());
    TFormDockPrjSources* form = own ? own->Form() : nullptr;
    if (!form) return;
    // Loading a project brings the palette up with it.
    if (Action("acNewPage"))
        form->SetPopupActions({Action("acNewPage"), Action("acPrjAddPage"), Action("acPrjRemovePage"),
                               Action("acPrjEditInfo"), Action("acProjSave"), Action("acProjClose")});
    form->Project().OnLoading = [this] {
        if (!m_palette) {
            m_palette = m_factory.createPalette(*this);
            ConnectPalette();
            if (m_palette) m_palette->loadModelLibraries(TargetModel);
            RefreshMacroList(false);
        }
        if (m_palette) m_palette->showWindow();
    };
    ActionStateChanged();
}

void TFormMain::AppHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    StatBarPanels[1]->setText(bar >= 0 ? hint.mid(bar + 1) : hint);
}

bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (event->type() == WinMessage::eventType()) {
        HandleMessage(*static_cast<WinMessage*>(event));
        return true;
    }
    return QMainWindow::event(event);
}

// Key preview: Escape anywhere in the main window lets go of a floating insertion. Keys and
// clicks may change what the actions' rules read: the actions are refreshed after them.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) ActionStateChanged();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Seen once per widget the key travels through: a second release finds nothing held.
        if (widget && widget->window() == this) PostWinMessage(this, WM_SRC_RELEASE);
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// The value after every occurrence of the switch ("<empty>" after a last one), as
// GetSwitchValue reads the first.
QStringList SwitchValues(const QString& name, const QStringList& args) {
    QStringList values;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i].compare(name, Qt::CaseInsensitive) != 0) continue;
        values << (i + 1 < args.size() ? args[i + 1] : QStringLiteral("<empty>"));
    }
    return values;
}

std::intptr_t NumberOf(const std::any& value) {
    if (const auto* n = std::any_cast<std::intptr_t>(&value)) return *n;
    if (const auto* n = std::any_cast<int>(&value)) return *n;
    return 0;
}

QString TextOf(const std::any& value) {
    if (const auto* text = std::any_cast<QString>(&value)) return *text;
    return QString();
}

} // namespace

std::intptr_t TFormMain::SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    std::any typed;
    if (message == WM_SRC_PICKUP)
        typed = reinterpret_cast<TZkControl*>(lParam);
    else
        typed = lParam;
    return SendWinMessage(this, message, wParam, std::move(typed));
}

void TFormMain::HandleMessage(WinMessage& m) {
    const bool on = m.wParam != 0;
    ActionStateChanged();
    switch (m.msg) {
    case WM_SRC_PICKUP:
        if (const auto* control = std::any_cast<TZkControl*>(&m.lParam))
            m.result = m_floats.PickUp(*control);
        else if (const auto* editor = std::any_cast<QPointer<TEditPage>>(&m.lParam))
            m.result = m_floats.PickUpSelection(editor->data());
        else
            m.result = -1;
        break;
    case WM_SRC_RELEASE: m.result = m_floats.Release(); break;
    case WM_SRC_ACTIVATED:
        SrcActivated();
        m.result = m_floats.Activated();
        break;
    case WM_SRC_MOVING:
        if (on)
            SetMouseMode(NumberOf(m.lParam) == 1 ? mmMoving | mmSizing : mmMoving);
        else
            ClearMouseMode(mmMoving | mmSegmentGrab | mmSizing);
        break;
    case WM_SRC_SEGMENTGRAB:
        SegmentDirection = std::uint8_t(NumberOf(m.lParam));
        if (on)
            SetMouseMode(mmMoving | mmSegmentGrab);
        else
            ClearMouseMode(mmMoving | mmSegmentGrab);
        UpdateMouseCursor();
        break;
    case WM_SRC_SELECTION:
        SelectionCount = std::int32_t(NumberOf(m.lParam));
        if (on)
            SetMouseMode(mmSelection);
        else
            ClearMouseMode(mmSelection);
        break;
    case WM_SRC_CONDUITDRAW:
        if (on)
            SetMouseMode(mmConduit);
        else
            ClearMouseMode(mmConduit);
        break;
    case WM_SRC_CLOSEQUERYALL: m.result = CloseQueryAll(m.wParam == 1); break;
    case WM_SRC_CLOSEPAGES: m.result = ClosePages(m.wParam, TextOf(m.lParam)); break;
    case WM_SRC_OPENPAGE: OpenPage(TextOf(m.lParam)); break;
    case WM_MAIN_RESETDESKTOP: ResetDockDesktop(); break;
    case WM_MAIN_COMMANDLINE: ProcessCommandLine(); break;
    case WM_MAIN_COMPILERSTATE: {
        auto* window = m_compileInterface ? qobject_cast<QWidget*>(m_compileInterface->messageTarget()) : nullptr;
        SetDockPanelsVisible(!window || !window->isMaximized());
        break;
    }
    case WM_SRC_INCOMPATREMOVED:
        repaint();
        AskWarning(QStringLiteral("ATENÇÃO\r\nUm ou mais componentes incompatíveis com essa página de fonte foram "
                                  "automaticamente removidos."),
                   0, true);
        m.result = 1;
        break;
    case WM_MAIN_CHECKVERSION: m_factory.startUpdateCheck(*this, m.wParam == 1); break;
    case WM_MAIN_SHOWHIDDENMENU: mnQuorin->menuAction()->setVisible(true); break;
    case WM_MAIN_CLOSEMAINTWINDOWS:
        for (const QPointer<QWidget>& window : std::as_const(m_closeWithCompileInterface))
            if (window) window->close();
        m_closeWithCompileInterface.removeAll(nullptr);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Mouse modes

void TFormMain::SetMouseMode(std::uint8_t flags) {
    const std::uint8_t before = MouseMode;
    MouseMode |= flags;
    if (MouseMode != before) UpdateMouseCursor();
}

void TFormMain::ClearMouseMode(std::uint8_t flags) {
    const std::uint8_t before = MouseMode;
    MouseMode &= std::uint8_t(~flags);
    if (MouseMode != before) UpdateMouseCursor();
}

int TFormMain::CursorForMode(std::uint8_t mode, std::uint8_t direction, std::int32_t count) {
    if (mode & (mmBusy | mmHolding)) return (mode & mmBusy) ? -int(Qt::WaitCursor) : crDragBlock;
    if (mode & (mmConduit | mmSizing)) return (mode & mmConduit) ? crConduit : crSizing;
    if (mode & mmMoving) {
        if (!(mode & mmSegmentGrab)) return count < 2 ? crMoveSingle : crMoveMany;
        switch (direction) {
        case 0: return -int(Qt::SizeVerCursor);
        case 1: return -int(Qt::SizeHorCursor);
        case 2: return -int(Qt::SizeAllCursor);
        default: return -int(Qt::DragMoveCursor);
        }
    }
    return 0;
}

void TFormMain::UpdateMouseCursor() {
    const int id = CursorForMode(MouseMode, SegmentDirection, SelectionCount);
    if (id == 0) {
        if (m_overrideCursor) QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
        return;
    }
    const QCursor cursor = id > 0 ? ScreenCursor(id) : QCursor(Qt::CursorShape(-id));
    // The override cursor is a stack: it is set once and changed afterwards.
    if (m_overrideCursor) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        m_overrideCursor = true;
    }
}

// ---------------------------------------------------------------------------------------
// Page windows

QList<TFormSourcePage*> TFormMain::PageWindows() const {
    QList<TFormSourcePage*> pages;
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* page = qobject_cast<TFormSourcePage*>(sub)) pages << page;
    return pages;
}

TFormSourcePage* TFormMain::ActiveSourcePage() const {
    // The current window, which stays current while a floating tool window has the focus.
    return qobject_cast<TFormSourcePage*>(mdiArea->currentSubWindow());
}

TFormSourcePage* TFormMain::FindPageWindow(const QString& fileName) const {
    for (TFormSourcePage* page : PageWindows())
        if (page->FileName().compare(fileName, Qt::CaseInsensitive) == 0) return page;
    return nullptr;
}

TFormSourcePage* TFormMain::HeldPage() const {
    TEditPage* editor = m_floats.HeldPage();
    if (!editor) return nullptr;
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor() == editor) return page;
    return nullptr;
}

TFormSourcePage* TFormMain::NewPageWindow(std::uint8_t kind) {
    auto* page = new TFormSourcePage(this);
    page->Editor()->SetPageKind(kind);
    page->UpdateCaption();
    ConnectPropertiesDialog(*page->Editor());
    mdiArea->addSubWindow(page);
    // A new page window takes most of the work area, a step below and right of the previous.
    const QSize area = mdiArea->viewport()->size();
    const int step = 24 * int((PageWindows().size() - 1) % 8);
    page->resize(std::max(400, area.width() * 3 / 5), std::max(300, area.height() * 7 / 10));
    page->move(step, step);
    return page;
}

bool TFormMain::OpenPageFile(const QString& fileName) {
    TFormSourcePage* page = NewPageWindow(TZkPageSource::KindPage);
    if (!page->LoadPage(fileName)) {
        page->SkipCloseQuery = true;
        delete page;
        return false;
    }
    page->show();
    mdiArea->setActiveSubWindow(page);
    qCInfo(lcShell) << "Page opened:" << fileName;
    return true;
}

bool TFormMain::OpenMacroPageFile(const QString& fileName) {
    TFormSourcePage* page = NewPageWindow(TZkPageSource::KindMacroPage);
    if (!page->LoadPage(fileName)) {
        page->SkipCloseQuery = true;
        delete page;
        return false;
    }
    page->show();
    mdiArea->setActiveSubWindow(page);
    qCInfo(lcShell) << "Page opened:" << fileName;
    return true;
}

bool TFormMain::OpenProjectFile(const QString& fileName) {
    if (!m_projectTree) {
        m_projectTree = m_factory.createProjectTree(*this);
        ConnectProjectTree();
    }
    if (!m_projectTree) {
        qCWarning(lcShell) << "No project tree to open" << fileName;
        return false;
    }
    if (!CloseProjectFirst()) return false;
    if (!m_projectTree->openProject(fileName)) return false;
    if (const TZkModel model = m_projectTree->projectModel())
        SelectTargetDevice(model, m_config && m_config->Params.WarnDeviceChange != 0);
    RefreshMacroList(true);
    m_projectTree->showWindow();
    if (m_palette) m_palette->showWindow();
    return true;
}

void TFormMain::ShowCompilerWindow() {
    if (!m_compileInterface) {
        m_compileInterface = m_factory.createCompileInterface(*this);
        if (!m_compileInterface) {
            qCWarning(lcShell) << "No compile and interface window in this build";
            return;
        }
        m_compileInterface->setModel(TargetModel);
    }
    const bool made = !IsCompilerWindowOpen();
    m_compileInterface->showWindow();
    if (!made) return;
    ApplyOnlineOptions();
    // Windows that need the compile window close with it.
    if (TFormCompileInterface* form = CompileForm())
        connect(form, &TFormCompileInterface::Closed, this, [this] { PostWinMessage(this, WM_MAIN_CLOSEMAINTWINDOWS); });
}

void TFormMain::OpenPage(const QString& fileName) {
    if (fileName.isEmpty()) return;
    if (TFormSourcePage* page = FindPageWindow(fileName)) {
        if (page->isMinimized()) page->showNormal();
        page->show();
        mdiArea->setActiveSubWindow(page);
        page->raise();
        return;
    }
    OpenPageFile(fileName);
}

void TFormMain::InsertPaletteComponent(QObject*, const QString& fileName) {
    if (TFormSourcePage* page = ActiveSourcePage()) page->LoadMacroFile(fileName);
}

std::intptr_t TFormMain::CloseQueryAll(bool projectOnly) {
    for (TFormSourcePage* page : PageWindows()) {
        if (projectOnly && !(m_projectTree && m_projectTree->ownsPage(page->FileName()))) continue;
        if (!page->CloseQuery()) return -1;
    }
    return 0;
}

std::intptr_t TFormMain::ClosePages(std::intptr_t mode, const QString& fileName) {
    QList<QPointer<TFormSourcePage>> pages;
    for (TFormSourcePage* page : PageWindows()) pages << page;
    for (const QPointer<TFormSourcePage>& page : pages) {
        if (!page) continue;
        if (!fileName.isEmpty()) {
            if (page->FileName().compare(fileName, Qt::CaseInsensitive) != 0) continue;
        } else if (mode == 1 || mode == 2) {
            if (!(m_projectTree && m_projectTree->ownsPage(page->FileName()))) continue;
        }
        if (mode != 2 && !page->CloseQuery()) return -1;
        page->CloseWithoutQuery();
    }
    return 0;
}

void TFormMain::SrcActivated() {
    SetDockPanelsVisible(true);
    TFormSourcePage* page = ActiveSourcePage();
    if (page && m_projectTree) m_projectTree->selectPage(page->FileName());
}

void TFormMain::SetDockPanelsVisible(bool visible) {
    if (visible) {
        for (const QPointer<QWidget>& dock : std::as_const(m_hiddenDocks))
            if (dock) dock->show();
        m_hiddenDocks.clear();
        return;
    }
    // Docked tool windows step aside while the compile and interface window is maximised.
    for (TDockableForm* form : m_dockHandler->Forms()) {
        if (!form || !form->isVisible() || form->isFloating() || !m_dockHandler->PanelOf(form)) continue;
        m_hiddenDocks << form;
        form->hide();
    }
}

void TFormMain::ProcessCommandLine() {
    const QStringList args = m_factory.commandLine();
    QString value;
    if (HasSwitch(QStringLiteral("-ozkp"), args)) {
        GetSwitchValue(QStringLiteral("-ozkp"), value, args);
        OpenProjectFile(value);
    } else if (HasSwitch(QStringLiteral("-ozkg"), args)) {
        // A page switch may be given once per page.
        for (const QString& file : SwitchValues(QStringLiteral("-ozkg"), args)) OpenPageFile(file);
    } else if (HasSwitch(QStringLiteral("-ozkm"), args)) {
        for (const QString& file : SwitchValues(QStringLiteral("-ozkm"), args)) OpenMacroPageFile(file);
    } else if (HasSwitch(QStringLiteral("-ozlp"), args)) {
        GetSwitchValue(QStringLiteral("-ozlp"), value, args);
        ShowCompilerWindow();
        if (m_compileInterface) m_compileInterface->openProgram(value);
    } else if (HasSwitch(QStringLiteral("-comp"), args)) {
        ShowCompilerWindow();
    }
}

void TFormMain::ShowBlockInPage(TZkControl* control, const QString&) {
    if (!control) return;
    // Only a control a page window holds now is shown; nothing is read from it before.
    for (TFormSourcePage* page : PageWindows()) {
        TEditPage* editor = page->Editor();
        if (editor->PageSource->IndexOfChild(control) < 0) continue;
        if (page->isMinimized()) page->showNormal();
        page->show();
        mdiArea->setActiveSubWindow(page);
        page->raise();
        editor->setFocus(Qt::OtherFocusReason);
        editor->SelectOnly(control, true);
        editor->HighlightOnly(control, true);
        return;
    }
}

TZkControl* TFormMain::FindMessageObject(const TCompileMessageRef& ref) const {
    if (!ref.HasObject()) return nullptr;
    for (TFormSourcePage* page : PageWindows()) {
        if (page->FileName().compare(ref.PageFile, Qt::CaseInsensitive) != 0) continue;
        // Addresses are compared, never followed: the object of a closed page is not found.
        const TZkPageSource& source = *page->Editor()->PageSource;
        for (int i = 0; i < source.Count(); ++i)
            if (reinterpret_cast<std::uintptr_t>(static_cast<const void*>(source.GetChild(i))) == ref.Key)
                return dynamic_cast<TZkControl*>(source.GetChild(i));
    }
    return nullptr;
}

void TFormMain::CloseWithCompileInterface(QWidget* window) {
    if (window) m_closeWithCompileInterface << window;
}

void TFormMain::ReadEditorPrefs(TCommonConfig& sender, int& errorCode) {
    errorCode = ::ReadEditorPrefs(sender, EditorPrefs());
}

void TFormMain::WriteEditorPrefs(TCommonConfig& sender, int& errorCode) {
    errorCode = ::WriteEditorPrefs(sender, EditorPrefs());
}

void TFormMain::ResetDesktopLayout() {
    PostWinMessage(this, WM_MAIN_RESETDESKTOP);
    PostWinMessage(this, WM_MAIN_RESETDESKTOP);
    if (m_compileInterface) PostWinMessage(m_compileInterface->messageTarget(), WM_MAIN_RESETDESKTOP);
}

void TFormMain::ResetDockDesktop() {
    ::ResetDockDesktop(*this, *m_dockHandler, {DockPanelTop, DockPanelLeft, DockPanelBottom, DockPanelRight});
    if (m_config && m_config->OnPlaceFloatingForm)
        for (const char* name : {"FormDockPrjSources", "FormDockComps", "FormDockCompileMsg"})
            if (TDockableForm* form = m_dockHandler->FindForm(QString::fromLatin1(name)))
                m_config->OnPlaceFloatingForm(form);
}

TFormDockCompileMsg* TFormMain::CompileMessagesForm() const {
    auto* own = dynamic_cast<DockCompileMessages*>(m_compileMessages.get());
    return own ? own->Form() : nullptr;
}

void TFormMain::ReportPreCompileMessages() {
    if (TFormDockCompileMsg* messages = CompileMessagesForm()) ::ReportPreCompileMessages(*m_preCompiler, *messages);
}

TFormAeeCplMessages* TFormMain::ShowCompilerLog() {
    if (!m_compilerLog) m_compilerLog = new TFormAeeCplMessages(this);
    TFormAeeCplMessages* log = m_compilerLog;
    if (!m_dockHandler->PanelOf(log) && !log->isFloating()) {
        TFormDockCompileMsg* messages = CompileMessagesForm();
        if (messages && m_dockHandler->PanelOf(messages))
            m_dockHandler->DockAsTab(messages, log);
        else
            m_dockHandler->DockForm(log, DockPanelBottom);
    }
    log->ShowDockable(true);
    return log;
}

void TFormMain::SetDefaultEditorPrefs() {
    if (m_config) ::SetDefaultEditorPrefs(*m_config, EditorPrefs());
}

void TFormMain::ResetLayoutAndDefaults() {
    ResetDesktopLayout();
    SetDefaultEditorPrefs();
}

void TFormMain::SetCompileInterface(std::unique_ptr<CompileInterfaceWindow> window) {
    m_compileInterface = std::move(window);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring from minimised shows the window again: the work below runs once.
    if (m_shown || event->spontaneous()) return;
    m_shown = true;
    FormShow();
}

void TFormMain::FormShow() {
    mnQuorin->menuAction()->setVisible(false);
    ArrangeToolBars(ctBarTop);
    int bottom = 0;
    for (QToolBar* bar : ctBarTop->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bottom = std::max(bottom, bar->y() + bar->sizeHint().height());
    }
    ctBarTop->setFixedHeight(bottom);
    setCursor(Qt::ArrowCursor);
    if (m_config) {
        m_config->LoadDockLayout();
        if (m_config->Params.CheckNewVersion == 1) PostWinMessage(this, WM_MAIN_CHECKVERSION, 0);
    }
    qCDebug(lcShell) << "Main window shown";
}

bool TFormMain::CloseQuery() {
    // Every child window is asked first; a window that can refuse offers a closeQuery() slot.
    // Page windows offer to save their changes; other windows that can refuse offer a
    // closeQuery() slot.
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
        if (auto* page = qobject_cast<TFormSourcePage*>(sub)) {
            if (!page->CloseQuery()) return false;
            continue;
        }
        QWidget* child = sub->widget();
        if (!child || child->metaObject()->indexOfMethod("closeQuery()") < 0) continue;
        bool mayClose = true;
        QMetaObject::invokeMethod(child, "closeQuery", Qt::DirectConnection, Q_RETURN_ARG(bool, mayClose));
        if (!mayClose) return false;
    }
    if (m_projectTree && !m_projectTree->closeProjectQuery()) return false;
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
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
    if (StartUpDone == 1 && m_config) m_config->SaveToRegistry();
    if (m_projectTree) m_projectTree->closeWindow();
    if (m_palette) m_palette->closeWindow();
    if (m_compileMessages) m_compileMessages->closeWindow();
    if (m_compileInterface) m_compileInterface->closeWindow();
}

int TFormMain::boundsTop() const { return geometry().top(); }
int TFormMain::boundsLeft() const { return geometry().left(); }
int TFormMain::boundsWidth() const { return geometry().width(); }
int TFormMain::boundsHeight() const { return geometry().height(); }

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

void TFormMain::setBoundsWidth(int value) { resize(value, height()); }
void TFormMain::setBoundsHeight(int value) { resize(width(), value); }
