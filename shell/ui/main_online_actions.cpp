#include "shell/ui/main_online_actions.h"

#include "calibration/ui/calibration_window.h"
#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "link/link_settings.h"
#include "link/net_comm_vexa.h"
#include "link/ui/link_settings_dialog.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "online/ui/compile_window.h"
#include "online/ui/graphic_monitor_source.h"
#include "online/ui/graphic_monitor_window.h"
#include "platform/secret_store.h"
#include "platform/win_message.h"
#include "service/ui/card_preparation_dialog.h"
#include "service/ui/memory_card_window.h"
#include "service/ui/ram_tables_window.h"
#include "service/ui/rs232_buffer_window.h"
#include "service/ui/serial_search_window.h"
#include "service/ui/service_command_bar.h"
#include "shell/logging.h"
#include "shell/main_messages.h"
#include "shell/ui/main_form.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Lines of the compiler log the variable listing shows at least.
constexpr int kListingLines = 14;

// Pause and resume of the compile window's monitoring around a service window; the resume
// sends the programming password first when the configuration asks for it.
struct MonitoringPause {
    std::function<void()> Pause;
    std::function<void()> Resume;
};

MonitoringPause PauseHooks(TFormMain& main) {
    QPointer<TFormCompileInterface> form = main.CompileForm();
    const TCommonConfig* config = main.Config();
    const bool sendPassword = config && config->Params.AutoSendPassword == 1;
    return {[form] {
                if (TFormCompileInterface* f = form) f->Online().Monitor().PauseMonitoring();
            },
            [form, sendPassword] {
                if (TFormCompileInterface* f = form) f->Online().Monitor().ResumeMonitoring(sendPassword);
            }};
}

// The compile window's commands for the tool bars of the service windows (none without it).
TServiceCommands ServiceCommands(TFormMain& main) {
    QPointer<TFormCompileInterface> form = main.CompileForm();
    if (!form) return {};
    const auto online = [form](auto op) {
        return [form, op] {
            if (TFormCompileInterface* f = form) op(f->Online());
        };
    };
    TServiceCommands c;
    c.CommOpen = online([](TCplOnline& o) { o.CommOpen(); });
    c.ChangeNetAddress = online([](TCplOnline& o) { o.EditNetAddress(); });
    c.SendProgPassword = online([](TCplOnline& o) { o.SendProgPassword(); });
    c.ModoNormal = online([](TCplOnline& o) { o.SendCmdModoNormal(); });
    c.ModoProg = online([](TCplOnline& o) { o.SendCmdModoProg(); });
    c.Start = online([](TCplOnline& o) { o.SendCmdStart(); });
    c.Stop = online([](TCplOnline& o) { o.SendCmdStop(); });
    c.RequestStatus = online([](TCplOnline& o) { o.RequestStatus(); });
    c.SoftReset = online([](TCplOnline& o) { o.SendCmdSoftReset(); });
    return c;
}

// Shows a window of one instance: restored when minimised, raised.
void ShowSingle(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

MainOnlineActions::~MainOnlineActions() { DeleteServiceWindows(); }

TZkNetCommVexa* MainOnlineActions::NetComm() const {
    LinkObject* link = m_main.Link();
    return link ? link->netComm() : nullptr;
}

// ---------------------------------------------------------------------------------------
// The link

void MainOnlineActions::CreateLinkObject() {
    TCommonConfig& config = *m_main.m_config;
    // The transport byte selects the driver; a byte no driver answers to falls back to RS-232.
    const std::uint8_t transport = LinkTransport(config.LinkSettings);
    if (transport > 2) {
        ShowError(QStringLiteral("Drive de comunicação desconhecido\r\nA comunicação RS-232 será utilizada."));
        SetLinkTransport(config.LinkSettings, 0);
    }
    m_main.m_link = m_main.m_factory.createLinkObject(m_main);
    LinkObject* link = m_main.m_link.get();
    if (!link) return;
    link->setSettings(config.LinkSettings);
    link->setDriveKind(LinkTransport(config.LinkSettings) + 1);
    link->setTraceHandler([](const QString&) {});
}

void MainOnlineActions::EditLinkSettings() {
    TCommonConfig* config = m_main.Config();
    if (!config) return;
    // The dialog edits a decoded copy; Cancel leaves the stored record as it was.
    TZkLinkSettings settings = TZkLinkSettings::FromBytes(config->LinkSettings);
    TFormCfgComunic dialog(settings, &m_main);
    if (dialog.exec() != QDialog::Accepted) return;
    config->LinkSettings = settings.ToBytes();
    LinkObject* link = m_main.Link();
    if (!link) return;
    const int kind = DriveKindOfTransport(std::uint8_t(config->LinkSettings.at(0)));
    link->setSettings(config->LinkSettings);
    link->setDriveKind(kind);
    // A closed link stays closed under another driver: no state change tells the windows that
    // show it, so they are told here and name the new link at once.
    if (TZkNetCommVexa* comm = link->netComm(); comm && comm->OnLinkStateChange) comm->OnLinkStateChange(comm);
}

void MainOnlineActions::ApplyOnlineOptions() {
    TFormCompileInterface* form = m_main.CompileForm();
    TCommonConfig* config = m_main.Config();
    if (!form || !config) return;
    const TConfigParams& p = config->Params;
    TCplOnline& online = form->Online();
    online.Options.AutoMonitor = p.AutoMonitor == 1;
    online.Options.StatusAfterPassword = p.AutoStatusAfterPassword == 1;
    online.Options.SendPasswordOnOpen = p.AutoSendPassword == 1;
    online.Options.AutoOpenRs232 = p.AutoOpenRS232 == 1;
    online.Monitor().HideAutoStopWarning = p.NoAutoStopWarning == 1;
    online.OnHideAutoStopWarning = [config] { config->Params.NoAutoStopWarning = 1; };
}

// ---------------------------------------------------------------------------------------
// The compile and interface window

void MainOnlineActions::ShowCompilerWindow() {
    std::unique_ptr<CompileInterfaceWindow>& window = m_main.m_compileInterface;
    if (!window) {
        window = m_main.m_factory.createCompileInterface(m_main);
        if (!window) {
            qCWarning(lcShell) << "No compile and interface window in this build";
            return;
        }
        window->setModel(m_main.TargetModel);
    }
    const bool made = !IsCompilerWindowOpen();
    window->showWindow();
    if (!made) return;
    ApplyOnlineOptions();
    // Windows that need the compile window close with it.
    if (TFormCompileInterface* form = m_main.CompileForm()) {
        TFormMain* main = &m_main;
        connect(form, &TFormCompileInterface::Closed, this, [main] { PostWinMessage(main, WM_MAIN_CLOSEMAINTWINDOWS); });
    }
}

bool MainOnlineActions::IsCompilerWindowOpen() const {
    const CompileInterfaceWindow* window = m_main.CompileInterface();
    return window && window->isOpen();
}

void MainOnlineActions::CompileInCompiler(bool preCompiled) {
    if (!preCompiled) return;
    ShowCompilerWindow();
    if (!IsCompilerWindowOpen()) return;
    CompileInterfaceWindow* window = m_main.CompileInterface();
    window->openProgram(m_main.PreCompiler()->OutputFileName);
    if (TFormDockCompileMsg* messages = m_main.CompileMessagesForm()) window->addPreCompileMessages(*messages->Grid());
}

void MainOnlineActions::OpenProgramDialog() {
    FileRequest request;
    request.directory = m_main.PageActions().ProjectFilesFolder();
    request.filter = FilterProgram();
    const QString file = CurrentPrompter().openFileName(request);
    if (file.isEmpty()) return;
    ShowCompilerWindow();
    if (IsCompilerWindowOpen()) m_main.CompileInterface()->openProgram(file);
}

void MainOnlineActions::ToggleCompilerAndSources() {
    if (!IsCompilerWindowOpen() || !m_main.CompileInterface()->isActive()) {
        ShowCompilerWindow();
        return;
    }
    if (m_main.mdiArea->subWindowList().size() > 1) m_main.mdiArea->activateNextSubWindow();
}

void MainOnlineActions::CloseWithCompileInterface(QWidget* window) {
    if (window) m_closeWithCompileInterface << window;
}

void MainOnlineActions::CloseCompileInterfaceWindows() {
    for (const QPointer<QWidget>& window : std::as_const(m_closeWithCompileInterface))
        if (window) window->close();
    m_closeWithCompileInterface.removeAll(nullptr);
}

// ---------------------------------------------------------------------------------------
// Controller commands

void MainOnlineActions::CommOpen() {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().CommOpen();
}

void MainOnlineActions::EditNetAddress() {
    if (TFormCompileInterface* form = m_main.CompileForm(); form && NetComm()) form->Online().EditNetAddress();
}

void MainOnlineActions::SendProgPassword() {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().SendProgPassword();
}

void MainOnlineActions::EditProgPassword() {
    TFormCompileInterface* form = m_main.CompileForm();
    if (!form) return;
    TCommonConfig* config = m_main.Config();
    form->Online().EditProgPassword([config](const QString& password) {
        if (!config) return;
        if (password.isEmpty()) {
            config->Params.setPassword(QString());
            CurrentSecretStore().clear(config->Name());
            return;
        }
        // Kept in the desktop's secret store at once; the configuration record never holds it.
        if (CurrentSecretStore().store(config->Name(), password) != SecretStore::Result::Done) {
            config->Params.setPassword(QString());
            ShowInfo(PasswordNotRememberedText());
            return;
        }
        config->Params.setPassword(password);
    });
}

void MainOnlineActions::ControllerCommand(std::uint8_t subCommand) {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().SendControl(subCommand);
}

void MainOnlineActions::HardReset() {
    TFormCompileInterface* form = m_main.CompileForm();
    if (!form) return;
    if (!Ask(QStringLiteral("Confirma execução do HARD RESET?\r\n\r\nApós o envio desse comando o Zlk deixará de "
                            "responder.\r\nPara restabelecer a comunicação, envie a senha de programação."),
             0, true, false))
        return;
    QPointer<TFormCompileInterface> guard = form;
    form->Online().SetMonitoring(false);
    if (TFormCompileInterface* f = guard) f->Online().SendCmdHardReset();
}

void MainOnlineActions::RequestStatus() {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().RequestStatus();
}

void MainOnlineActions::SetMonitoring(bool on) {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().SetMonitoring(on);
}

void MainOnlineActions::EditControllerClock() {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().EditControllerClock();
}

void MainOnlineActions::LayoutAction(const std::function<bool(TCplLayoutActions&)>& action) {
    if (TFormCompileInterface* form = m_main.CompileForm()) action(form->Layouts());
}

void MainOnlineActions::EditIHMCursorVars() {
    if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().EditIHMCursorVars();
}

void MainOnlineActions::ListVariables() {
    TFormAeeCplMessages* log = m_main.Desktop().ShowCompilerLog();
    TFormCompileInterface* form = m_main.CompileForm();
    if (!log || !form) return;
    QStringList lines;
    form->Online().ListVariables(lines);
    for (const QString& line : lines) AddAeeCplMessage(*log, line, false);
    // The listing is the newest text: its first line goes to the top of the log, which is made
    // tall enough to read a good part of it.
    QPlainTextEdit* memo = log->mmAeeMessages;
    QLayout* layout = m_main.layout();
    if (layout) layout->activate();
    const int first = std::max(0, memo->document()->blockCount() - int(lines.size()));
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(first)));
    const int wanted = kListingLines * memo->fontMetrics().lineSpacing() + (log->height() - memo->viewport()->height());
    if (!log->isFloating() && log->height() < wanted) m_main.resizeDocks({log}, {wanted}, Qt::Vertical);
    if (layout) layout->activate();
    memo->verticalScrollBar()->setValue(first);
}

// ---------------------------------------------------------------------------------------
// Graphic monitors

void MainOnlineActions::NewGraphicWindow() {
    TFormMonitorVarGr* graph = NewGraphicMonitor(m_main.mdiArea, CplMonitorSourceFor(m_main.CompileForm()));
    if (graph) connect(graph, &TFormMonitorVarGr::StateChanged, this, [this] { m_main.UpdateActions(); });
}

TFormMonitorVarGr* MainOnlineActions::ActiveGraph() const {
    QMdiSubWindow* sub = m_main.mdiArea->activeSubWindow();
    return sub ? qobject_cast<TFormMonitorVarGr*>(sub->widget()) : nullptr;
}

void MainOnlineActions::OnActiveGraph(const std::function<void(TFormMonitorVarGr&)>& op) {
    if (TFormMonitorVarGr* graph = ActiveGraph()) op(*graph);
}

// ---------------------------------------------------------------------------------------
// Tool windows

void MainOnlineActions::ShowCalibration() {
    if (IsCompilerWindowOpen()) {
        ShowError(QStringLiteral("Para executar procedimento de calibração a janela do compilador precisa estar fechada."));
        return;
    }
    TFormZkCalibra dialog(NetComm(), QString(), &m_main);
    dialog.OnEditLinkSettings = [this] { EditLinkSettings(); };
    dialog.exec();
}

void MainOnlineActions::ShowMMCWindow() {
    TFormCompileInterface* form = m_main.CompileForm();
    if (!form || !NetComm()) return;
    const MonitoringPause pause = PauseHooks(m_main);
    QPointer<TFormCompileInterface> guard = form;
    TFormCplMMC::MonitoringHooks hooks{pause.Pause, pause.Resume, [guard] {
                                           if (TFormCompileInterface* f = guard) f->Online().RefreshSystemNodes();
                                       }};
    TFormCplMMC window(NetComm(), std::move(hooks), &m_main);
    window.CommandBar->SetCommands(ServiceCommands(m_main));
    window.exec();
}

void MainOnlineActions::ShowMMCFormat() {
    const std::unique_ptr<RemovableDiskService> service = m_main.m_factory.createDiskService();
    TFormDlgMMCFormat dialog(service.get(), &m_main);
    dialog.exec();
}

void MainOnlineActions::ShowRS232Buffer() {
    if (!m_main.CompileForm() || !NetComm()) return;
    const MonitoringPause pause = PauseHooks(m_main);
    TFormCplBuffRS232 window(NetComm(), {pause.Pause, pause.Resume}, &m_main);
    window.CommandBar->SetCommands(ServiceCommands(m_main));
    window.exec();
}

void MainOnlineActions::ShowRamTables() {
    TFormCompileInterface* form = m_main.CompileForm();
    // Without the compile window or its compiler the window has nothing to list.
    if (!form || !form->Session().Compiler() || !NetComm()) return;
    TFormCplLeTabelaRAM window(NetComm(), form->Session().Compiler(), ZkModelName(form->Session().DeviceModel(), false),
                               &m_main);
    window.exec();
}

void MainOnlineActions::ShowSerialSearch() {
    TZkNetCommVexa* link = NetComm();
    TCommonConfig* config = m_main.Config();
    if (!link || !config) return;
    if (link->DriveKind() != dkRS232) {
        ShowError(
            QStringLiteral("A varredura para busca do Zlk só pode ser realizada através da porta serial (RS-232).\r\n"
                           "Configure o comunicador para utilizar esse meio de comunicação."));
        return;
    }
    // The window edits decoded copies and puts back (or keeps, after Yes) what it changed; the
    // network address it set to 0 stays so.
    TZkLinkSettings settings = TZkLinkSettings::FromBytes(config->LinkSettings);
    QByteArray options = config->Params.toBytes();
    QPointer<TFormCompileInterface> form = m_main.CompileForm();
    const bool sendPassword = config->Params.AutoSendPassword == 1;
    TFormZlkRSSearch::Hooks hooks;
    if (form)
        hooks.SetCompileWindowAddress = [form](std::uint16_t address) {
            if (TFormCompileInterface* f = form) f->Online().ChangeNetAddress(address);
        };
    hooks.ResumeMonitoring = [form, sendPassword] {
        if (TFormCompileInterface* f = form) f->Online().Monitor().ResumeMonitoring(sendPassword);
    };
    {
        TFormZlkRSSearch window(link, &settings, &options, std::move(hooks), &m_main);
        window.exec();
    }
    config->LinkSettings = settings.ToBytes();
    config->Params.assignPrefix(options);
}

void MainOnlineActions::ShowErrorStats() {
    if (!NetComm()) return;
    if (!m_errorStats) {
        m_errorStats = new TFormCplErrorStats(NetComm(), &m_main);
        m_errorStats->setWindowFlag(Qt::Window);
    }
    ShowSingle(m_errorStats);
}

template <typename Window>
void MainOnlineActions::ShowCompileWindowTool(QPointer<Window>& window) {
    if (!IsCompilerWindowOpen()) {
        ShowError(QStringLiteral("A janela do compilador precisa estar aberta para utilizar essa função."));
        return;
    }
    if (!NetComm()) return;
    if (!window) {
        if (TFormCompileInterface* form = m_main.CompileForm()) form->Online().SetMonitoring(false);
        window = new Window(NetComm(), &m_main);
        window->setWindowFlag(Qt::Window);
        CloseWithCompileInterface(window);
    }
    ShowSingle(window);
}

void MainOnlineActions::ShowManualProtocol() { ShowCompileWindowTool(m_manualProtocol); }

void MainOnlineActions::ShowFlashCopy() { ShowCompileWindowTool(m_flashCopy); }

void MainOnlineActions::DeleteServiceWindows() {
    delete m_manualProtocol.data();
    delete m_flashCopy.data();
    delete m_errorStats.data();
}
