/*
 * Implements the main window's online side on top of MainOnlineHost. It builds and configures the
 * link object from the stored link settings, makes and shows the compile and interface window, and
 * forwards controller commands to that window's online part. It also opens the service and tool
 * windows. Each action looks up the compile form and the link when it runs, so a window closed in
 * the meantime simply makes the action return. Modal service windows get hooks that pause and
 * resume monitoring, plus the compile window's command set; the single tool windows live in
 * QPointers and are deleted with this object.
 */
#include "shell/ui/main_online_actions.h"

#include "calibration/ui/calibration_window.h"
#include "compiler/precompiler.h"
#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "link/link_settings.h"
#include "link/net_comm_vexa.h"
#include "link/ui/link_settings_dialog.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "model/ui/window_utils.h"
#include "online/ui/compile_window.h"
#include "online/ui/graphic_monitor_source.h"
#include "online/ui/graphic_monitor_window.h"
#include "platform/removable_disk_service.h"
#include "platform/secret_store.h"
#include "platform/win_message.h"
#include "service/ui/card_preparation_dialog.h"
#include "service/ui/memory_card_window.h"
#include "service/ui/ram_tables_window.h"
#include "service/ui/rs232_buffer_window.h"
#include "service/ui/serial_search_window.h"
#include "service/ui/service_command_bar.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"
#include "shell/logging.h"
#include "shell/main_messages.h"
#include "shell/ui/main_actions.h"

#include <QLayout>
#include <QMainWindow>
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
    // Stops the compile window's monitor while a service window uses the link.
    std::function<void()> Pause;
    // Restarts the monitor, with the password flag fixed when the hooks were made.
    std::function<void()> Resume;
};

// The form is held as a QPointer, so both hooks do nothing once the compile window is gone; the
// password flag is read here once, and is false without a configuration.
MonitoringPause PauseHooks(const MainOnlineHost& main) {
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
TServiceCommands ServiceCommands(const MainOnlineHost& main) {
    // Without the compile form the command bar gets an empty set.
    QPointer<TFormCompileInterface> form = main.CompileForm();
    if (!form) return {};
    // Wraps an operation on the online part in a callable that rechecks the guarded form on every
    // call, so a command bar outliving the form does nothing.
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

// Shows a window of one instance: restored when minimised, inside the screen, raised.
void ShowSingle(QWidget* window) {
    // A minimised window is restored before it is placed and shown; raise and activateWindow then
    // bring it to the front with the keyboard.
    if (window->isMinimized()) window->showNormal();
    PlaceToolWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// The service windows go before the link they use.
MainOnlineActions::~MainOnlineActions() { DeleteServiceWindows(); }

// Null when the host has no link object.
TZkNetCommVexa* MainOnlineActions::NetComm() const {
    LinkObject* link = m_host.Link();
    return link ? link->netComm() : nullptr;
}

// ---------------------------------------------------------------------------------------
// The link

void MainOnlineActions::CreateLinkObject() {
    TCommonConfig& config = *m_host.Config();
    // The transport byte selects the driver; a byte no driver answers to falls back to RS-232.
    const std::uint8_t transport = LinkTransport(config.LinkSettings);
    // The value is written back into the stored record, so the fallback stays: a transport of 3
    // becomes 0 before the link is made.
    if (transport > 2) {
        ShowError(QStringLiteral("Drive de comunicação desconhecido\r\nA comunicação RS-232 será utilizada."));
        SetLinkTransport(config.LinkSettings, 0);
    }
    // The settings are applied only when the host made a link.
    LinkObject* link = m_host.MakeLinkObject();
    if (!link) return;
    link->setSettings(config.LinkSettings);
    // The drive kind is the transport plus one: transport 0 gives kind 1.
    link->setDriveKind(LinkTransport(config.LinkSettings) + 1);
    // Every trace line is discarded.
    link->setTraceHandler([](const QString&) {});
}

void MainOnlineActions::EditLinkSettings() {
    TCommonConfig* config = m_host.Config();
    if (!config) return;
    // The dialog edits a decoded copy; Cancel leaves the stored record as it was.
    TZkLinkSettings settings = TZkLinkSettings::FromBytes(config->LinkSettings);
    TFormCfgComunic dialog(settings, &m_host.Window());
    if (dialog.exec() != QDialog::Accepted) return;
    // Only an accepted dialog reaches here; the edited settings are encoded back into the record.
    config->LinkSettings = settings.ToBytes();
    LinkObject* link = m_host.Link();
    if (!link) return;
    // The drive kind comes from the first byte of the new record.
    const int kind = DriveKindOfTransport(std::uint8_t(config->LinkSettings.at(0)));
    link->setSettings(config->LinkSettings);
    link->setDriveKind(kind);
    // A closed link stays closed under another driver: no state change tells the windows that
    // show it, so they are told here and name the new link at once.
    if (TZkNetCommVexa* comm = link->netComm(); comm && comm->OnLinkStateChange) comm->OnLinkStateChange(comm);
}

void MainOnlineActions::ApplyOnlineOptions() {
    TFormCompileInterface* form = m_host.CompileForm();
    TCommonConfig* config = m_host.Config();
    if (!form || !config) return;
    const TConfigParams& p = config->Params;
    TCplOnline& online = form->Online();
    // Each option is on only when its parameter is exactly 1; any other value means off.
    online.Options.AutoMonitor = p.AutoMonitor == 1;
    online.Options.StatusAfterPassword = p.AutoStatusAfterPassword == 1;
    online.Options.SendPasswordOnOpen = p.AutoSendPassword == 1;
    online.Options.AutoOpenRs232 = p.AutoOpenRS232 == 1;
    online.Monitor().HideAutoStopWarning = p.NoAutoStopWarning == 1;
    // The choice not to be warned again is written back into the configuration, so it persists.
    online.OnHideAutoStopWarning = [config] { config->Params.NoAutoStopWarning = 1; };
}

// ---------------------------------------------------------------------------------------
// The compile and interface window

void MainOnlineActions::ShowCompilerWindow() {
    // Made once, on first request, and given the target model only then.
    CompileInterfaceWindow* window = m_host.CompileInterface();
    if (!window) {
        window = m_host.MakeCompileInterface();
        if (!window) {
            qCWarning(lcShell) << "No compile and interface window in this build";
            return;
        }
        window->setModel(m_host.TargetModel());
    }
    // Read before showWindow: true when the window was not open, so the options and the close
    // connection below apply only on the show that opens it.
    const bool made = !IsCompilerWindowOpen();
    window->showWindow();
    if (!made) return;
    ApplyOnlineOptions();
    // Windows that need the compile window close with it.
    if (TFormCompileInterface* form = m_host.CompileForm()) {
        QMainWindow* main = &m_host.Window();
        // Posted, not called, so the linked windows close from the event loop after the form's own
        // close handling returns.
        connect(form, &TFormCompileInterface::Closed, this, [main] { PostWinMessage(main, WM_MAIN_CLOSEMAINTWINDOWS); });
    }
}

bool MainOnlineActions::IsCompilerWindowOpen() const {
    const CompileInterfaceWindow* window = m_host.CompileInterface();
    return window && window->isOpen();
}

void MainOnlineActions::CompileInCompiler(bool preCompiled) {
    // Nothing happens unless a pre-compilation produced an output file.
    if (!preCompiled) return;
    ShowCompilerWindow();
    // Stops when the window could not be made or opened.
    if (!IsCompilerWindowOpen()) return;
    CompileInterfaceWindow* window = m_host.CompileInterface();
    window->openProgram(m_host.PreCompiler()->OutputFileName);
    if (TFormDockCompileMsg* messages = m_host.CompileMessagesForm()) window->addPreCompileMessages(*messages->Grid());
}

void MainOnlineActions::OpenProgramDialog() {
    FileRequest request;
    request.directory = m_host.ProjectFilesFolder();
    request.filter = FilterProgram();
    const QString file = CurrentPrompter().openFileName(request);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty()) return;
    ShowCompilerWindow();
    if (IsCompilerWindowOpen()) m_host.CompileInterface()->openProgram(file);
}

void MainOnlineActions::ToggleCompilerAndSources() {
    // When the compile window is closed or not active it is shown; otherwise focus moves to the
    // next work-area child, only if there is one.
    if (!IsCompilerWindowOpen() || !m_host.CompileInterface()->isActive()) {
        ShowCompilerWindow();
        return;
    }
    if (m_host.WorkArea().subWindowList().size() > 1) m_host.WorkArea().activateNextSubWindow();
}

void MainOnlineActions::CloseWithCompileInterface(QWidget* window) {
    // Null is ignored; a listed window that is deleted later turns null in its QPointer.
    if (window) m_closeWithCompileInterface << window;
}

void MainOnlineActions::CloseCompileInterfaceWindows() {
    // Windows already deleted are skipped; the nulls left by them or by closing are removed
    // afterwards, while live windows stay listed.
    for (const QPointer<QWidget>& window : std::as_const(m_closeWithCompileInterface))
        if (window) window->close();
    m_closeWithCompileInterface.removeAll(nullptr);
}

// ---------------------------------------------------------------------------------------
// Controller commands

void MainOnlineActions::CommOpen() {
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().CommOpen();
}

void MainOnlineActions::EditNetAddress() {
    // The address can only be edited while a link exists.
    if (TFormCompileInterface* form = m_host.CompileForm(); form && NetComm()) form->Online().EditNetAddress();
}

void MainOnlineActions::SendProgPassword() {
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().SendProgPassword();
}

void MainOnlineActions::EditProgPassword() {
    TFormCompileInterface* form = m_host.CompileForm();
    if (!form) return;
    TCommonConfig* config = m_host.Config();
    // An empty password clears both the configuration and the secret store entry.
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
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().SendControl(subCommand);
}

void MainOnlineActions::HardReset() {
    TFormCompileInterface* form = m_host.CompileForm();
    if (!form) return;
    if (!Ask(QStringLiteral("Confirma execução do HARD RESET?\r\n\r\nApós o envio desse comando o Zlk deixará de "
                            "responder.\r\nPara restabelecer a comunicação, envie a senha de programação."),
             0, true, false))
        return;
    // The form is read again through the QPointer after monitoring stops, so the reset is skipped
    // if the form went away meanwhile.
    QPointer<TFormCompileInterface> guard = form;
    form->Online().SetMonitoring(false);
    if (TFormCompileInterface* f = guard) f->Online().SendCmdHardReset();
}

void MainOnlineActions::RequestStatus() {
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().RequestStatus();
}

void MainOnlineActions::SetMonitoring(bool on) {
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().SetMonitoring(on);
}

void MainOnlineActions::EditControllerClock() {
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().EditControllerClock();
}

void MainOnlineActions::LayoutAction(const std::function<bool(TCplLayoutActions&)>& action) {
    // The action's bool result is ignored.
    if (TFormCompileInterface* form = m_host.CompileForm()) action(form->Layouts());
}

void MainOnlineActions::EditIHMCursorVars() {
    if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().EditIHMCursorVars();
}

void MainOnlineActions::ListVariables() {
    TFormAeeCplMessages* log = m_host.ShowCompilerLog();
    TFormCompileInterface* form = m_host.CompileForm();
    if (!log || !form) return;
    QStringList lines;
    form->Online().ListVariables(lines);
    for (const QString& line : lines) AddAeeCplMessage(*log, line, false);
    // The listing is the newest text: its first line goes to the top of the log, which is made
    // tall enough to read a good part of it.
    QPlainTextEdit* memo = log->mmAeeMessages;
    QLayout* layout = m_host.Window().layout();
    if (layout) layout->activate();
    // Index of the listing's first block: with 100 blocks after adding 30 lines it is 70; max
    // keeps it at 0 when the log holds fewer blocks than lines.
    const int first = std::max(0, memo->document()->blockCount() - int(lines.size()));
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(first)));
    // Fourteen lines of text plus the dock's height outside the viewport: spacing 16, dock 200 and
    // viewport 150 give 224 + 50 = 274.
    const int wanted = kListingLines * memo->fontMetrics().lineSpacing() + (log->height() - memo->viewport()->height());
    // A floating log is left alone, and a docked one only grows, never shrinks.
    if (!log->isFloating() && log->height() < wanted) m_host.Window().resizeDocks({log}, {wanted}, Qt::Vertical);
    // Laid out again after the resize, so the scroll bar's range fits the new height before the
    // value is set.
    if (layout) layout->activate();
    // A QPlainTextEdit's vertical scroll bar counts lines, so this value puts the listing's first
    // line at the top.
    memo->verticalScrollBar()->setValue(first);
}

// ---------------------------------------------------------------------------------------
// Graphic monitors

void MainOnlineActions::NewGraphicWindow() {
    // The source may come from a null form; each state change of the graph refreshes the actions.
    TFormMonitorVarGr* graph = NewGraphicMonitor(&m_host.WorkArea(), CplMonitorSourceFor(m_host.CompileForm()));
    if (graph) connect(graph, &TFormMonitorVarGr::StateChanged, this, [this] { m_host.UpdateActions(); });
}

TFormMonitorVarGr* MainOnlineActions::ActiveGraph() const {
    QMdiSubWindow* sub = m_host.WorkArea().activeSubWindow();
    // Null when no child is active or the active child is another kind of window.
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
    // The link is passed as it is, possibly null; the dialog can open the link settings editor.
    TFormZkCalibra dialog(NetComm(), QString(), &m_host.Window());
    dialog.OnEditLinkSettings = [this] { EditLinkSettings(); };
    dialog.exec();
}

void MainOnlineActions::ShowMMCWindow() {
    TFormCompileInterface* form = m_host.CompileForm();
    if (!form || !NetComm()) return;
    // Besides the pause hooks, the memory card window gets a refresh of the system nodes, also run
    // through the guarded form.
    const MonitoringPause pause = PauseHooks(m_host);
    QPointer<TFormCompileInterface> guard = form;
    TFormCplMMC::MonitoringHooks hooks{pause.Pause, pause.Resume, [guard] {
                                           if (TFormCompileInterface* f = guard) f->Online().RefreshSystemNodes();
                                       }};
    TFormCplMMC window(NetComm(), std::move(hooks), &m_host.Window());
    window.CommandBar->SetCommands(ServiceCommands(m_host));
    window.exec();
}

void MainOnlineActions::ShowMMCFormat() {
    // The disk service lives until the dialog returns.
    const std::unique_ptr<RemovableDiskService> service = m_host.MakeDiskService();
    TFormDlgMMCFormat dialog(service.get(), &m_host.Window());
    dialog.exec();
}

void MainOnlineActions::ShowRS232Buffer() {
    if (!m_host.CompileForm() || !NetComm()) return;
    const MonitoringPause pause = PauseHooks(m_host);
    TFormCplBuffRS232 window(NetComm(), {pause.Pause, pause.Resume}, &m_host.Window());
    window.CommandBar->SetCommands(ServiceCommands(m_host));
    window.exec();
}

void MainOnlineActions::ShowRamTables() {
    TFormCompileInterface* form = m_host.CompileForm();
    // Without the compile window or its compiler the window has nothing to list.
    if (!form || !form->Session().Compiler() || !NetComm()) return;
    // The RAM tables window gets the compiler and the device's model name as well as the link.
    TFormCplLeTabelaRAM window(NetComm(), form->Session().Compiler(), ZkModelName(form->Session().DeviceModel(), false),
                               &m_host.Window());
    window.exec();
}

void MainOnlineActions::ShowSerialSearch() {
    TZkNetCommVexa* link = NetComm();
    TCommonConfig* config = m_host.Config();
    if (!link || !config) return;
    // The search only works over RS-232.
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
    QPointer<TFormCompileInterface> form = m_host.CompileForm();
    // Read before the window runs, so a change it makes to the options does not affect the resume
    // hook.
    const bool sendPassword = config->Params.AutoSendPassword == 1;
    TFormZlkRSSearch::Hooks hooks;
    // The address hook is set only with a compile form; the resume hook is always set but does
    // nothing without one.
    if (form)
        hooks.SetCompileWindowAddress = [form](std::uint16_t address) {
            if (TFormCompileInterface* f = form) f->Online().ChangeNetAddress(address);
        };
    hooks.ResumeMonitoring = [form, sendPassword] {
        if (TFormCompileInterface* f = form) f->Online().Monitor().ResumeMonitoring(sendPassword);
    };
    {
        // The window lives only in this block, so it is destroyed before its copies are written
        // back.
        TFormZlkRSSearch window(link, &settings, &options, std::move(hooks), &m_host.Window());
        window.exec();
    }
    // Written back however the window was closed; the options go back through assignPrefix.
    config->LinkSettings = settings.ToBytes();
    config->Params.assignPrefix(options);
}

void MainOnlineActions::ShowErrorStats() {
    if (!NetComm()) return;
    // Made once; Qt::Window makes the child a separate top-level window. Unlike the console and
    // flash copy, it is not closed with the compile window.
    if (!m_errorStats) {
        m_errorStats = new TFormCplErrorStats(NetComm(), &m_host.Window());
        m_errorStats->setWindowFlag(Qt::Window);
    }
    ShowSingle(m_errorStats);
}

template <typename Window>
void MainOnlineActions::ShowCompileWindowTool(QPointer<Window>& window) {
    // Needs the compile window open; monitoring stops only when a new window is made, not when an
    // existing one is shown again.
    if (!IsCompilerWindowOpen()) {
        ShowError(QStringLiteral("A janela do compilador precisa estar aberta para utilizar essa função."));
        return;
    }
    if (!NetComm()) return;
    if (!window) {
        if (TFormCompileInterface* form = m_host.CompileForm()) form->Online().SetMonitoring(false);
        window = new Window(NetComm(), &m_host.Window());
        window->setWindowFlag(Qt::Window);
        CloseWithCompileInterface(window);
    }
    ShowSingle(window);
}

void MainOnlineActions::ShowManualProtocol() { ShowCompileWindowTool(m_manualProtocol); }

void MainOnlineActions::ShowFlashCopy() { ShowCompileWindowTool(m_flashCopy); }

void MainOnlineActions::DeleteServiceWindows() {
    // A QPointer whose window is already gone gives null, and deleting null does nothing.
    delete m_manualProtocol.data();
    delete m_flashCopy.data();
    delete m_errorStats.data();
}
