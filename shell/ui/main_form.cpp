#include "shell/ui/main_form.h"

#include "compiler/ui/form_aee_cpl_messages.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "compiler/ui/precompile_report.h"
#include "model/base/command_line.h"
#include "model/files/library_list.h"
#include "model/base/message_boxes.h"
#include "model/files/page_source.h"
#include "model/ui/window_utils.h"
#include "platform/help_service.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/pump_wait.h"
#include "platform/system_language.h"
#include "platform/win_message.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"
#include "shell/main_messages.h"
#include "shell/ui/cursors.h"
#include "shell/ui/floating_placement.h"
#include "shell/ui/splash.h"
#include "shell/ui/vexa_application.h"
#include "shell/ui/warn_language.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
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
    m_clipboardPage = std::make_unique<TZkPageSource>();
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
}

// FormDestroy: the pre-compiler, the configuration and the library list, then what the window
// owns as the tool windows' and the link's owner.
TFormMain::~TFormMain() {
    if (m_config) m_config->DockHandler = nullptr;
    FreeCompileInfo();
    SetCompileInfoEnabled(nullptr);
    m_preCompiler.reset();
    m_clipboardPage.reset();
    m_config.reset();
    m_libraries.reset();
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
        m_projectTree = m_factory.createProjectTree(*this);
        m_compileMessages = m_factory.createCompileMessages(*this);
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
                return EndStart(QStringLiteral("erro ao carregar as configurações (código %1)")
                                    .arg(m_config->ErrorCode));
            }
            // First run: no splash wait, defaults and the default desktop.
            FreeSplash();
            ResetLayoutAndDefaults();
        }
        // Relative library paths of the library list are taken from the configured folder.
        SetLibraryFolder(m_config->LibPath);

        const int language = SystemLanguageId();
        if (language != 1046 && language != 2070 && m_config->Params.NoLanguageWarning != 1) {
            if (m_factory.showLanguageWarning(*this)) m_config->Params.NoLanguageWarning = 1;
        }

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
        ShowError(QStringLiteral("Uma ou mais bibliotecas de componentes não foi encontrada.\r\n"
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
    try {
        ShowStandardException(exception);
    } catch (const std::exception& e) {
        // The handler's own failure ends here.
        qCWarning(lcShell) << "Showing an exception failed:" << e.what();
    }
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
    return QMainWindow::event(event);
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
            if (TDockableForm* form = m_dockHandler->FindForm(QString::fromLatin1(name))) m_config->OnPlaceFloatingForm(form);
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
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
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
