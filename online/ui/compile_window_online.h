#pragma once

// The online side of the compile window: opening the link and the programming password, the
// element lists of monitored nodes and variables and what monitoring reads into them, and the
// controller commands (run, stop, resets, clock, network address, forcing, writing a value).

#include "link/event_hook.h"
#include "link/net_comm_vexa.h"
#include "link/net_commands.h"
#include "online/layout_provider.h"
#include "online/monitoring_schedule.h"
#include "online/program_session.h"
#include "online/ui/element_list_view.h"

#include <QDateTime>
#include <QDialog>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

// Options of the user configuration that the online side follows.
struct TCplOnlineOptions {
    bool SendPasswordOnOpen = false;  // "Enviar senha de programação ao abrir comunicador"
    bool StatusAfterPassword = false; // "Solicitar status automaticamente após envio de senha de prog."
    bool AutoMonitor = false;         // "Iniciar automaticamente a monitoração"
    bool AutoOpenRs232 = false;       // "Abrir automaticamente o comunicador quando usando RS-232"
};

class TCplZlkRack;

// Window messages of the compile window (posted to itself).
enum : int {
    WM_CPL_WRITECURSOR = 0x54A,
    WM_CPL_SETCURSORVARS = 0x54B,
    WM_CPL_FORCEIHMIO = 0x54C,
};

class TCplOnline : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxVariables = 1600;
    static constexpr int kMaxNodes = 3000;
    static constexpr int kSystemNodeCount = 8;
    static constexpr int kSystemVariableCount = 17;

    TCplOnline(TCplProgramSession* session, TZkNetCommVexa* link, TCplZlkElementList* nodes, TCplZlkElementList* variables,
               QObject* parent = nullptr);
    ~TCplOnline() override;

    TCplOnlineOptions Options;
    // The user ticked "Não mostrar este aviso novamente" on the pause notice (save the option).
    std::function<void()> OnHideAutoStopWarning;
    TCplMonitor& Monitor() { return m_monitor; }

    // Link.
    bool CommOpen();
    void SendProgPassword();
    void RequestStatus();
    void RefreshSystemNodes();
    bool SendControl(std::uint8_t subCommand);
    bool SendCmdStart() { return SendControl(kCtlRun); }
    bool SendCmdStop() { return SendControl(kCtlStop); }
    bool SendCmdSoftReset() { return SendControl(kCtlSoftReset); }
    bool SendCmdModoNormal() { return SendControl(kCtlNormalMode); }
    bool SendCmdModoProg() { return SendControl(kCtlProgrammingMode); }
    bool SendCmdHardReset() { return SendControl(kCtlHardReset); }
    // No value: the moment of sending.
    bool SetControllerClock(std::optional<QDateTime> when);
    void ChangeNetAddress(std::uint16_t address);
    // The network-address dialog with the link's address; "Ok" changes it. Needs a link, not an
    // open one.
    bool EditNetAddress();
    // The programming-password dialog: "Ok" sets the link's password; `remember` (when given)
    // receives the password to keep when "Lembrar a nova senha" was ticked, an empty text when not.
    bool EditProgPassword(const std::function<void(const QString& password)>& remember = {});
    // The clock dialog; "Ok" sends the clock (synchronising: the moment of sending).
    bool EditControllerClock();

    // Monitoring (the pause protocol is Monitor()'s).
    bool IsMonitoring() const { return m_monitor.IsMonitoring(); }
    void SetMonitoring(bool on) { m_monitor.SetMonitoring(on); }
    void StartMonitoring(bool checkStatus) { m_monitor.StartMonitoring(checkStatus); }
    void StopMonitoring() { m_monitor.StopMonitoring(); }

    // The drawn rack: fed from what monitoring reads; its clicks force I/O, open the card window,
    // edit the network address, choose the HMI cursor variables and force HMI points.
    void SetRack(TCplZlkRack* rack);
    TCplZlkRack* Rack() const;
    // The memory-card window, modal, with an open link and a held status (silently nothing else).
    void OpenMMCWindow();
    // Reading of the HMI display image, switched by the HMI front's "ATUALIZAR" lamp.
    bool DisplayRead() const { return m_displayRead; }
    void ToggleDisplayRead();
    // The HMI cursor-variables dialog (only with an HMI front).
    bool EditIHMCursorVars();
    // WM_CPL_WRITECURSOR: writes the cursor values into the cursor variables (0xFFFF: not that one).
    void PostWriteCursor(int x, int y);
    bool XMCplWriteCursor(int x, int y);
    // WM_CPL_SETCURSORVARS: the variables (element ids, 0 for none) the cursor read-outs show.
    void PostSetCursorVars(std::uint64_t idX, std::uint64_t idY);
    void XMCplSetCursorVars(std::uint64_t idX, std::uint64_t idY);
    // WM_CPL_FORCEIHMIO: toggles forcing of the HMI lamp with that tag.
    void PostForceIHMIO(int tag);
    bool XMCplIHMForcaES(int tag);

    // Element lists: from the layout when one is set, else from the program.
    void RebuildElementLists();
    // The layout form, from the entries of `layout` (read during the call only).
    void RebuildElementLists(const ICplLayoutProvider& layout);
    // A loaded layout (nullptr: none); the next rebuild uses it.
    void SetLayout(std::shared_ptr<const ICplLayoutProvider> layout) { m_layout = std::move(layout); }
    // Built-in entries at the head of the lists (their lamps and values come from the system area).
    int ListedSystemNodes() const { return m_systemNodes; }
    int ListedSystemVariables() const { return m_systemVariables; }
    int VariableCount() const;
    TCplVar* VariableAt(int index) const;
    TCplNode* NodeAt(int index) const;
    void ListVariables(QStringList& lines) const;
    // Values read from the link's block area into the variables (bounded to the area).
    void DecodeValues();
    void ShowZLKLeds(int area);
    // The link closed: monitoring stops and nothing shown stays as if live: node lamps go to
    // unknown (silver) without forced marks, variable values grey, the rack's module lamps off.
    void ClearLiveState();
    // Builds the monitoring cycle again when it no longer reads the modules the controller reports.
    void RestartOutdatedMonitoring();

    // Forcing and writing.
    bool ForceNode(TCplNode* node, int mode);
    // Module position p from 1, point b 1..8, side 1 outputs, 0 inputs.
    bool ForceExpansionIO(int position, int point, int side, int mode);
    bool WriteValue(const TCplVar* variable, int wordCount, const std::uint8_t* bytes);

    // User actions on the lists: double-click or "Alterar valor..." on a variable; the
    // presentation menu; forcing of the selected node (mode 0 off, 1 on, 2 toggle).
    bool EditSelectedValue();
    void SetSelectedPresentation(std::uint8_t presentation);
    bool EditSelectedPresentation(std::uint8_t preset = 0);
    bool ForceSelectedNode(int mode) { return ForceNode(SelectedNode(), mode); }
    // Context menus of the two lists (the lists show them; their "Tag" says whether an item was hit).
    QMenu* PopCplVarPresent() const { return m_varMenu; }
    QMenu* PopCplForcar() const { return m_nodeMenu; }

    // The selected items of the lists.
    TCplVar* SelectedVariable() const;
    TCplNode* SelectedNode() const;

signals:
    void ListsRebuilt();
    // WM_MONVAR_STOP for the graphic monitors: sent before the lists' items are freed and again
    // once the new items are listed. Items held by id or pointer are invalid after the first.
    void MonitoringListsRebuilt();
    // WM_MONVAR_SAMPLE: new values were decoded into the variable list.
    void MonitoredValuesChanged();

private:
    bool RequireOpen() const;
    void OnReply(TZkNetComm*, TZkNetRequest& r);
    void Post(void (TCplOnline::*method)());
    TCplScheduleInput ScheduleInput() const;
    void BeginRebuild();
    void EndRebuild();
    void AddBuiltIns();
    void ForceRackPoint(int mode);
    void RefreshCursorReadouts();
    void PostGuarded(const std::function<void()>& handler);
    void OpenAutoStopNotice();
    // The window the controller dialogs open over (the active one).
    QWidget* DialogParent() const;

    TCplProgramSession* m_session;
    QPointer<TZkNetCommVexa> m_link;
    QPointer<TCplZlkElementList> m_nodes;
    QPointer<TCplZlkElementList> m_vars;
    TCplMonitor m_monitor;
    QPointer<QMenu> m_varMenu;
    QPointer<QMenu> m_nodeMenu;
    void BuildMenus();
    int m_systemNodes = 0;
    int m_systemVariables = 0;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>> m_replyHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_blockHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, int)>> m_dataHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>> m_statusHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_infoHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_ramHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetStatus&)>> m_cursorHook;
    TCplCrcState m_lastCrcState = crcNone;
    QPointer<TCplZlkRack> m_rack;
    bool m_displayRead = false;
    std::shared_ptr<const ICplLayoutProvider> m_layout;
    // The pause notice: one at a time, opened once the event loop runs again.
    QPointer<QDialog> m_notice;
    bool m_noticeQueued = false;
};
