#pragma once

#include "service/ui/flash_copy_window.h"
#include "service/ui/link_statistics_window.h"
#include "service/ui/protocol_console_window.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class TCplLayoutActions;
class TFormMain;
class TFormMonitorVarGr;
class TZkNetCommVexa;

// What the main window does online: the compile and interface window, the link object and its
// settings, the controller commands of the "ZLK" and "Comunicador" menus, the graphic monitors,
// and the tool windows of the controller (memory card, RS-232 buffer, RAM tables, serial
// search, statistics, manual console, flash copy, calibration). Each does nothing without the
// window or the link it needs. A QObject only as the context of its connections.
class MainOnlineActions final : public QObject {
public:
    explicit MainOnlineActions(TFormMain& main) : m_main(main) {}
    ~MainOnlineActions() override;

    // The link object of the configured transport (an unknown one falls back to RS-232).
    void CreateLinkObject();
    void EditLinkSettings();
    // The configuration's options that the compile window's online side follows.
    void ApplyOnlineOptions();

    // The compile and interface window: made when first shown.
    void ShowCompilerWindow();
    bool IsCompilerWindowOpen() const;
    // Opens the pre-compiled program in the compile window, with the pre-compiler's messages.
    void CompileInCompiler(bool preCompiled);
    void OpenProgramDialog();
    void ToggleCompilerAndSources();
    // Windows the compile and interface window closes when it goes (WM_MAIN_CLOSEMAINTWINDOWS).
    void CloseWithCompileInterface(QWidget* window);
    void CloseCompileInterfaceWindows();

    // Controller commands.
    void CommOpen();
    void EditNetAddress();
    void SendProgPassword();
    void EditProgPassword();
    void ControllerCommand(std::uint8_t subCommand);
    void HardReset();
    void RequestStatus();
    void SetMonitoring(bool on);
    void EditControllerClock();
    // Runs a monitoring-layout action of the compile window (nothing without it).
    void LayoutAction(const std::function<bool(TCplLayoutActions&)>& action);
    void EditIHMCursorVars();
    void ListVariables();

    // Graphic monitors: a new window on the compile window's values (files only without it), and
    // an operation on the active one (nothing when another child is active).
    void NewGraphicWindow();
    TFormMonitorVarGr* ActiveGraph() const;
    void OnActiveGraph(const std::function<void(TFormMonitorVarGr&)>& op);

    // Tool windows. The calibration dialog is modal and only while the compile window is closed.
    void ShowCalibration();
    void ShowMMCWindow();
    void ShowMMCFormat();
    void ShowRS232Buffer();
    void ShowRamTables();
    void ShowSerialSearch();
    void ShowErrorStats();
    void ShowManualProtocol();
    void ShowFlashCopy();
    // The one statistics, console and flash-copy windows while they live.
    TFormCplErrorStats* ErrorStatsWindow() const { return m_errorStats.data(); }
    TFormZkManualProtocol* ManualProtocolWindow() const { return m_manualProtocol.data(); }
    TFormZkFlashCopy* FlashCopyWindow() const { return m_flashCopy.data(); }
    // The service windows use the link: they go before it.
    void DeleteServiceWindows();

private:
    TZkNetCommVexa* NetComm() const;
    // The console and the flash copy: one window each, made while the compile window is open,
    // closed with it; monitoring stops when it is made.
    template <typename Window>
    void ShowCompileWindowTool(QPointer<Window>& window);

    TFormMain& m_main;
    QList<QPointer<QWidget>> m_closeWithCompileInterface;
    QPointer<TFormCplErrorStats> m_errorStats;
    QPointer<TFormZkManualProtocol> m_manualProtocol;
    QPointer<TFormZkFlashCopy> m_flashCopy;
};
