#pragma once

#include "model/base/data_types.h"
#include "service/ui/flash_copy_window.h"
#include "service/ui/link_statistics_window.h"
#include "service/ui/protocol_console_window.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class CompileInterfaceWindow;
class LinkObject;
class QMainWindow;
class QMdiArea;
class RemovableDiskService;
class TCommonConfig;
class TCplLayoutActions;
class TFormAeeCplMessages;
class TFormCompileInterface;
class TFormDockCompileMsg;
class TFormMonitorVarGr;
class TPreCompiler;
class TZkNetCommVexa;

// What the online actions read of the main window and ask of it.
class MainOnlineHost {
public:
    virtual ~MainOnlineHost() = default;
    // The window: the parent of the dialogs and tool windows, the target of the posted
    // messages, and the owner of the dock areas.
    virtual QMainWindow& Window() = 0;
    // The work area of the compile window and the graphic monitors.
    virtual QMdiArea& WorkArea() = 0;
    virtual TCommonConfig* Config() const = 0;
    virtual TZkModel TargetModel() const = 0;
    // The link object, and a new one the window keeps in place of the old (nullptr when the
    // program makes none).
    virtual LinkObject* Link() const = 0;
    virtual LinkObject* MakeLinkObject() = 0;
    // The compile and interface window, and a new one the window keeps (nullptr when the
    // program has none); CompileForm is the program's own form behind it.
    virtual CompileInterfaceWindow* CompileInterface() const = 0;
    virtual CompileInterfaceWindow* MakeCompileInterface() = 0;
    virtual TFormCompileInterface* CompileForm() const = 0;
    virtual TPreCompiler* PreCompiler() const = 0;
    virtual TFormDockCompileMsg* CompileMessagesForm() const = 0;
    virtual TFormAeeCplMessages* ShowCompilerLog() = 0;
    // Where file dialogs on the project's files start (MainPageActions::ProjectFilesFolder).
    virtual QString ProjectFilesFolder() const = 0;
    virtual void UpdateActions() = 0;
    virtual std::unique_ptr<RemovableDiskService> MakeDiskService() = 0;
};

// What the main window does online: the compile and interface window, the link object and its
// settings, the controller commands of the "ZLK" and "Comunicador" menus, the graphic monitors,
// and the tool windows of the controller (memory card, RS-232 buffer, RAM tables, serial
// search, statistics, manual console, flash copy, calibration). Each does nothing without the
// window or the link it needs. A QObject only as the context of its connections.
class MainOnlineActions final : public QObject {
public:
    explicit MainOnlineActions(MainOnlineHost& host) : m_host(host) {}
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

    MainOnlineHost& m_host;
    QList<QPointer<QWidget>> m_closeWithCompileInterface;
    QPointer<TFormCplErrorStats> m_errorStats;
    QPointer<TFormZkManualProtocol> m_manualProtocol;
    QPointer<TFormZkFlashCopy> m_flashCopy;
};
