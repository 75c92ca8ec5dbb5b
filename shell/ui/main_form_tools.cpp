// The main window's controller actions: the compile window's online commands, the link, and the
// service windows (memory card, RS-232 buffer, statistics, manual console, flash copy).
#include "shell/ui/main_form.h"

#include "compiler/ui/form_aee_cpl_messages.h"
#include "link/link_settings.h"
#include "link/net_comm_vexa.h"
#include "model/base/message_boxes.h"
#include "platform/secret_store.h"
#include "platform/udisks2_disk_service.h"
#include "shell/logging.h"
#include "shell/ui/compile_window.h"
#include "tools/ui/cpl_monitor_source.h"
#include "tools/ui/form_calib.h"
#include "tools/ui/form_compile_interface.h"
#include "tools/ui/form_cpl_buff_rs232.h"
#include "tools/ui/form_cpl_error_stats.h"
#include "tools/ui/form_cpl_le_tabela_ram.h"
#include "tools/ui/form_cpl_mmc.h"
#include "tools/ui/form_dlg_mmc_format.h"
#include "tools/ui/form_monitor_var_gr.h"
#include "tools/ui/form_zk_flash_copy.h"
#include "tools/ui/form_zk_manual_protocol.h"
#include "tools/ui/form_zlk_rs_search.h"
#include "tools/ui/service_command_bar.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Lines of the compiler log the variable listing shows at least.
constexpr int kListingLines = 14;

// Pause and resume of the compile window's monitoring around a service window; the resume
// sends the programming password first when the configuration asks for it.
struct MonitoringPause {
    // Pause stops the compile window's monitoring. Resume restarts it, and first sends the
    // password when the flag captured in PauseHooks was set.
    std::function<void()> Pause;
    std::function<void()> Resume;
};

// Both hooks hold the compile window through a QPointer, so a hook called after that window has
// closed does nothing. The password flag is read once, here. For example, AutoSendPassword 1 makes
// Resume call ResumeMonitoring(true), while 0, any other value or no configuration gives
// ResumeMonitoring(false).
MonitoringPause PauseHooks(TFormMain& main) {
    QPointer<TFormCompileInterface> form = main.CompileForm();
    const TCommonConfig* config = main.Config();
    const bool sendPassword = config && config->Params.AutoSendPassword == 1;
    return {[form] {
                if (TFormCompileInterface* live = form) live->Online().Monitor().PauseMonitoring();
            },
            [form, sendPassword] {
                if (TFormCompileInterface* live = form) live->Online().Monitor().ResumeMonitoring(sendPassword);
            }};
}

// The compile window's commands for the tool bars of the service windows (none without it).
TServiceCommands ServiceCommands(TFormMain& main) {
    QPointer<TFormCompileInterface> form = main.CompileForm();
    // Without a compile window the tool bars get a default-constructed TServiceCommands.
    if (!form) return {};
    // Turns a call on TCplOnline into a parameterless command that looks up the form when pressed,
    // so every command below does nothing once the compile window is gone.
    const auto online = [form](auto op) {
        return [form, op] {
            if (TFormCompileInterface* live = form) op(live->Online());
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
    // showNormal first brings a minimised window back. raise and activateWindow then put it on top
    // with the focus, whether it was hidden or already visible.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

TFormCompileInterface* TFormMain::CompileForm() const {
    // The interface is held through a base pointer and only a CompileInterfaceAdapter exposes the
    // form. Any other implementation, or none, gives nullptr, and every action in this file treats
    // that as "no compile window".
    auto* adapter = dynamic_cast<CompileInterfaceAdapter*>(m_compileInterface.get());
    return adapter ? adapter->Form() : nullptr;
}

void TFormMain::ApplyOnlineOptions() {
    TFormCompileInterface* form = CompileForm();
    // With no compile window or no configuration, the online options are left as they were.
    if (!form || !m_config) return;
    const TConfigParams& p = m_config->Params;
    TCplOnline& online = form->Online();
    // Only the stored value 1 turns an option on; 0 or any other value leaves it off.
    online.Options.AutoMonitor = p.AutoMonitor == 1;
    online.Options.StatusAfterPassword = p.AutoStatusAfterPassword == 1;
    online.Options.SendPasswordOnOpen = p.AutoSendPassword == 1;
    online.Options.AutoOpenRs232 = p.AutoOpenRS232 == 1;
    online.Monitor().HideAutoStopWarning = p.NoAutoStopWarning == 1;
    TCommonConfig* config = m_config.get();
    // When the user hides the auto-stop warning, the choice is written back to the configuration
    // record, so the next ApplyOnlineOptions copies it again. The callback holds a raw pointer to
    // that record.
    online.OnHideAutoStopWarning = [config] { config->Params.NoAutoStopWarning = 1; };
}

void TFormMain::CommOpen() {
    if (TFormCompileInterface* form = CompileForm()) form->Online().CommOpen();
}

void TFormMain::EditNetAddress() {
    // Runs only when a link with a network communicator exists; otherwise the call is ignored.
    if (TFormCompileInterface* form = CompileForm(); form && m_link && m_link->netComm()) form->Online().EditNetAddress();
}

void TFormMain::SendProgPassword() {
    if (TFormCompileInterface* form = CompileForm()) form->Online().SendProgPassword();
}

void TFormMain::EditProgPassword() {
    TFormCompileInterface* form = CompileForm();
    if (!form) return;
    TCommonConfig* config = m_config.get();
    form->Online().EditProgPassword([config](const QString& password) {
        if (!config) return;
        if (password.isEmpty()) {
            // An empty password clears both the copy in the parameters and the secret-store entry
            // kept under the configuration's name.
            config->Params.setPassword(QString());
            CurrentSecretStore().clear(config->Name());
            return;
        }
        // Kept in the desktop's secret store at once; the configuration record never holds it.
        if (CurrentSecretStore().store(config->Name(), password) != SecretStore::Result::Done) {
            // If storing fails, the in-memory copy is cleared as well, so the parameters never
            // hold a password the store lacks, and the user is told it was not remembered.
            config->Params.setPassword(QString());
            ShowInfo(PasswordNotRememberedText());
            return;
        }
        // Set only after the store has reported Done.
        config->Params.setPassword(password);
    });
}

void TFormMain::ControllerCommand(std::uint8_t subCommand) {
    // The sub-command byte is passed to SendControl unchanged.
    if (TFormCompileInterface* form = CompileForm()) form->Online().SendControl(subCommand);
}

void TFormMain::HardReset() {
    TFormCompileInterface* form = CompileForm();
    if (!form) return;
    // The hard reset is sent only after the user confirms.
    if (!Ask(QStringLiteral("Confirma execução do HARD RESET?\r\n\r\nApós o envio desse comando o Zlk deixará de "
                            "responder.\r\nPara restabelecer a comunicação, envie a senha de programação."),
             0, true, false))
        return;
    // Monitoring is stopped before the reset. The guard is checked again after that step, so the
    // reset goes out only if the compile window still exists at that point.
    QPointer<TFormCompileInterface> guard = form;
    form->Online().SetMonitoring(false);
    if (TFormCompileInterface* live = guard) live->Online().SendCmdHardReset();
}

void TFormMain::RequestStatus() {
    if (TFormCompileInterface* form = CompileForm()) form->Online().RequestStatus();
}

void TFormMain::SetMonitoring(bool on) {
    if (TFormCompileInterface* form = CompileForm()) form->Online().SetMonitoring(on);
}

void TFormMain::LayoutAction(const std::function<bool(TCplLayoutActions&)>& action) {
    if (TFormCompileInterface* form = CompileForm()) action(form->Layouts());
}

void TFormMain::ShowCalibration() {
    // Calibration is refused while the compile window is open. The dialog gets the link's
    // communicator, or nullptr when there is no link.
    if (IsCompilerWindowOpen()) {
        ShowError(QStringLiteral("Para executar procedimento de calibração a janela do compilador precisa estar fechada."));
        return;
    }
    TFormZkCalibra dialog(m_link ? m_link->netComm() : nullptr, QString(), this);
    // Lets the modal dialog open the main window's link settings editor.
    dialog.OnEditLinkSettings = [this] { EditLinkSettings(); };
    dialog.exec();
}

void TFormMain::NewGraphicWindow() {
    TFormMonitorVarGr* graph = NewGraphicMonitor(mdiArea, CplMonitorSourceFor(CompileForm()));
    // Each state change of the new graph refreshes the main window's actions. Nothing is connected
    // when no graph is returned.
    if (graph) connect(graph, &TFormMonitorVarGr::StateChanged, this, [this] { UpdateActions(); });
}

TFormMonitorVarGr* TFormMain::ActiveGraph() const {
    // Only the active MDI subwindow is looked at, so a graph in an inactive subwindow gives
    // nullptr.
    QMdiSubWindow* sub = mdiArea->activeSubWindow();
    return sub ? qobject_cast<TFormMonitorVarGr*>(sub->widget()) : nullptr;
}

void TFormMain::OnActiveGraph(const std::function<void(TFormMonitorVarGr&)>& op) {
    if (TFormMonitorVarGr* graph = ActiveGraph()) op(*graph);
}

void TFormMain::EditIHMCursorVars() {
    if (TFormCompileInterface* form = CompileForm()) form->Online().EditIHMCursorVars();
}

void TFormMain::EditControllerClock() {
    if (TFormCompileInterface* form = CompileForm()) form->Online().EditControllerClock();
}

void TFormMain::ListVariables() {
    TFormAeeCplMessages* log = ShowCompilerLog();
    TFormCompileInterface* form = CompileForm();
    // Needs both the log and the compile window; otherwise nothing is listed.
    if (!log || !form) return;
    QStringList lines;
    form->Online().ListVariables(lines);
    for (const QString& line : lines) AddAeeCplMessage(*log, line, false);
    // The listing is the newest text: its first line goes to the top of the log, which is made
    // tall enough to read a good part of it.
    QPlainTextEdit* memo = log->mmAeeMessages;
    // Activating the layout first brings the log's and viewport's heights up to date before they
    // are measured.
    if (layout()) layout()->activate();
    // The listing was appended last, so its first block is the block count minus the number of
    // listed lines. For example, 120 blocks and 30 lines give block 90. The result is clamped at
    // 0.
    const int first = std::max(0, memo->document()->blockCount() - int(lines.size()));
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(first)));
    // Fourteen text lines plus the part of the dock outside the viewport. For example, a line
    // spacing of 16, a log 300 high and a viewport 260 high give 14*16 + 40 = 264.
    const int wanted = kListingLines * memo->fontMetrics().lineSpacing() + (log->height() - memo->viewport()->height());
    // Only a docked log is resized, and it is only ever made taller.
    if (!log->isFloating() && log->height() < wanted) resizeDocks({log}, {wanted}, Qt::Vertical);
    // Activated again so the scroll bar's range matches the new height before it is set.
    if (layout()) layout()->activate();
    // A QPlainTextEdit's vertical scroll bar counts lines, so this value puts the listing's first
    // line at the top.
    memo->verticalScrollBar()->setValue(first);
}

void TFormMain::ShowMMCWindow() {
    TFormCompileInterface* form = CompileForm();
    // Needs the compile window and the link's communicator.
    if (!form || !m_link || !m_link->netComm()) return;
    const MonitoringPause pause = PauseHooks(*this);
    QPointer<TFormCompileInterface> guard = form;
    // The third hook refreshes the compile window's system nodes. Like the pause hooks, it does
    // nothing once that window is gone.
    TFormCplMMC::MonitoringHooks hooks{pause.Pause, pause.Resume, [guard] {
                                           if (TFormCompileInterface* live = guard) live->Online().RefreshSystemNodes();
                                       }};
    // The window is modal and local, so it and its hooks live only for this call.
    TFormCplMMC window(m_link->netComm(), std::move(hooks), this);
    window.CommandBar->SetCommands(ServiceCommands(*this));
    window.exec();
}

void TFormMain::ShowRS232Buffer() {
    if (!CompileForm() || !m_link || !m_link->netComm()) return;
    const MonitoringPause pause = PauseHooks(*this);
    // The buffer window gets only the pause and resume hooks.
    TFormCplBuffRS232 window(m_link->netComm(), {pause.Pause, pause.Resume}, this);
    window.CommandBar->SetCommands(ServiceCommands(*this));
    window.exec();
}

void TFormMain::ShowErrorStats() {
    // Error statistics need only the link, not the compile window.
    if (!m_link || !m_link->netComm()) return;
    if (!m_errorStats) {
        // Created on the first call only and parented to the main window. Qt::Window makes it a
        // separate top-level window; later calls just show it again.
        m_errorStats = new TFormCplErrorStats(m_link->netComm(), this);
        m_errorStats->setWindowFlag(Qt::Window);
    }
    ShowSingle(m_errorStats);
}

void TFormMain::ShowManualProtocol() {
    if (!IsCompilerWindowOpen()) {
        ShowError(QStringLiteral("A janela do compilador precisa estar aberta para utilizar essa função."));
        return;
    }
    if (!m_link || !m_link->netComm()) return;
    if (!m_manualProtocol) {
        // Monitoring is stopped only when the console is first created; showing an existing
        // console again leaves monitoring as it is.
        if (TFormCompileInterface* form = CompileForm()) form->Online().SetMonitoring(false);
        m_manualProtocol = new TFormZkManualProtocol(m_link->netComm(), this);
        m_manualProtocol->setWindowFlag(Qt::Window);
        // Ties the console's closing to the compile interface.
        CloseWithCompileInterface(m_manualProtocol);
    }
    ShowSingle(m_manualProtocol);
}

void TFormMain::ShowFlashCopy() {
    if (!IsCompilerWindowOpen()) {
        ShowError(QStringLiteral("A janela do compilador precisa estar aberta para utilizar essa função."));
        return;
    }
    if (!m_link || !m_link->netComm()) return;
    if (!m_flashCopy) {
        // As with the console, monitoring is stopped only when the window is first created.
        if (TFormCompileInterface* form = CompileForm()) form->Online().SetMonitoring(false);
        m_flashCopy = new TFormZkFlashCopy(m_link->netComm(), this);
        m_flashCopy->setWindowFlag(Qt::Window);
        CloseWithCompileInterface(m_flashCopy);
    }
    ShowSingle(m_flashCopy);
}

void TFormMain::ShowSerialSearch() {
    TZkNetCommVexa* link = m_link ? m_link->netComm() : nullptr;
    if (!link || !m_config) return;
    // The search runs only over a serial (RS-232) communicator; any other drive kind is refused
    // with a message.
    if (link->DriveKind() != dkRS232) {
        ShowError(
            QStringLiteral("A varredura para busca do Zlk só pode ser realizada através da porta serial (RS-232).\r\n"
                           "Configure o comunicador para utilizar esse meio de comunicação."));
        return;
    }
    // The window edits decoded copies and puts back (or keeps, after Yes) what it changed; the
    // network address it set to 0 stays so.
    TZkLinkSettings settings = TZkLinkSettings::FromBytes(m_config->LinkSettings);
    // The window works on decoded link settings and serialised parameters, not on the
    // configuration record itself.
    QByteArray options = m_config->Params.toBytes();
    QPointer<TFormCompileInterface> form = CompileForm();
    const bool sendPassword = m_config->Params.AutoSendPassword == 1;
    TFormZlkRSSearch::Hooks hooks;
    // The address hook is set only when a compile window exists. The resume hook is always set but
    // does nothing once that window is gone.
    if (form)
        hooks.SetCompileWindowAddress = [form](std::uint16_t address) {
            if (TFormCompileInterface* live = form) live->Online().ChangeNetAddress(address);
        };
    hooks.ResumeMonitoring = [form, sendPassword] {
        if (TFormCompileInterface* live = form) live->Online().Monitor().ResumeMonitoring(sendPassword);
    };
    {
        // The inner block destroys the window before its copies are written back.
        TFormZlkRSSearch window(link, &settings, &options, std::move(hooks), this);
        window.exec();
    }
    // Written back every time the window closes, so whatever the window left in the copies
    // replaces the stored link settings and parameters.
    m_config->LinkSettings = settings.ToBytes();
    m_config->Params.assignPrefix(options);
}

void TFormMain::ShowRamTables() {
    TFormCompileInterface* form = CompileForm();
    // Without the compile window or its compiler the window has nothing to list.
    if (!form || !form->Session().Compiler() || !m_link || !m_link->netComm()) return;
    // The compiler and the model name both come from the compile window's session.
    TFormCplLeTabelaRAM window(m_link->netComm(), form->Session().Compiler(),
                               ZkModelName(form->Session().DeviceModel(), false), this);
    window.exec();
}

// The factory supplies the UDisks2-backed disk service.
std::unique_ptr<RemovableDiskService> ShellFactory::createDiskService() { return std::make_unique<UDisks2DiskService>(); }

void TFormMain::ShowMMCFormat() {
    // The service lives only for this call and is destroyed once the dialog has closed.
    const std::unique_ptr<RemovableDiskService> service = m_factory.createDiskService();
    TFormDlgMMCFormat dialog(service.get(), this);
    dialog.exec();
}
