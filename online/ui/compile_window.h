#pragma once

// The compile and interface window: the program's state, its compile messages, the controller's
// status and CPU readings, the program's occupation and hardware summary, and the send of a
// program or firmware with a progress gauge over the link state. The program flow lives in
// TCplProgramSession; this window shows it. The drawn rack shows the controller's modules.

#include "compiler/ui/compiler_log_window.h"
#include "controls/ui/message_grid.h"
#include "link/event_hook.h"
#include "online/program_session.h"
#include "online/ui/compile_window_online.h"
#include "online/ui/layout_actions.h"
#include "online/ui/rack_view.h"

#include "platform/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMdiArea;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QVBoxLayout;

class TUlvoNeedle;

class TFormCompileInterface : public QWidget {
    Q_OBJECT
public:
    explicit TFormCompileInterface(TZkNetCommVexa* link, QWidget* parent = nullptr);
    ~TFormCompileInterface() override;

    TCplProgramSession& Session() { return *m_session; }
    // The online side: monitoring, its pause protocol, the element lists and the controller commands.
    TCplOnline& Online() { return *m_online; }
    // The monitoring-layout actions and the applied layout.
    TCplLayoutActions& Layouts() { return *m_layouts; }

    void OpenProgram(const QString& fileName);
    bool Compile();
    void CloseProgram();
    bool SendProgram();
    bool SendFirmware();
    void CancelSend();
    // Edits the program's hardware configuration in the dialog; `showMessage` reports a missing
    // program.
    bool ConfigHardware(bool showMessage);
    void SetDeviceModel(TZkModel model);

    // Copies the pre-compiler's message rows, with their icons and references.
    void AddPreCompileMessages(const TSpecialGrid& grid);
    // The compiler log window that receives every compiler message too (none: nothing logged).
    void SetLogWindow(TFormAeeCplMessages* window) { m_logWindow = window; }

    // Activating a message row that names a source: its text and reference (page and block
    // identities as a two-value list for compiler messages, the pre-compiler's own reference for
    // copied rows).
    std::function<void(const QString&, const QVariant&)> OnMessageClick;

    // Redraws everything from the session and the link.
    void RefreshAll();

    // Widgets the tests and the screenshots read.
    QLabel* lbGeralProg = nullptr;
    QLabel* lbGeralZlk = nullptr;
    QLabel* lbGeralComm = nullptr;
    // The link lamp beside "Comunic.": the link's colour, blinking while it connects or talks.
    QFrame* CommLamp = nullptr;
    QProgressBar* GaugeCommLongRun = nullptr;
    QTabWidget* PgCtrlCplElements = nullptr;
    TSpecialGrid* MessageGrid = nullptr;
    QLabel* pnProgCRCRemoto = nullptr;
    QLabel* pnProgCRCLocal = nullptr;
    TCplZlkElementList* lbNodes = nullptr;
    TCplZlkElementList* lbVars = nullptr;
    TCplZlkRack* Rack = nullptr;

    // Shown in the link indicator and told in a message when the link closes under monitoring.
    static inline const QString kLinkLostState = QStringLiteral("Conexão com o Zlk perdida");
    static inline const QString kLinkLostMessage = QStringLiteral(
        "A conexão com o Zlk foi perdida durante a monitoração.\r\n"
        "Os valores exibidos não são mais atualizados. Verifique a comunicação e abra o comunicador "
        "novamente.");

signals:
    // The window closed (the main window refreshes its actions).
    void Closed();
    // The program state, the link or the controller's status changed, or the window was
    // activated or changed its state.
    void CompilerStateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildUi();
    QGroupBox* BuildGeneralBox();
    void BuildRackArea();
    void BuildStatusPage();
    void BuildCpuPage();
    void BuildProgramPage();
    void BuildHardwarePage();
    void BuildMessagesPage();
    void HookCommEvents();
    void UnhookCommEvents();
    void RefreshCaption();
    void RefreshProgramState();
    void RefreshLinkState();
    void RefreshStatus();
    void RefreshProgramPage();
    void RefreshHardwarePage();
    void RefreshCrcMarks();
    void RefreshRack(const TCplStatusTexts& t);
    // Sizes of the rack, the two lists and the pages below them, on every resize.
    void LayoutPanels();
    // Pages CPU, Programa and Config. Hardware move into the Status page while it has room for
    // them, and back when it runs out of room; the Status tab names the merged pages.
    void ArrangeStatus();
    void CheckControllerModel();
    QLabel* Panel(const char* name);
    void AddMessage(const QString& text, int kind, const QVariant& reference);

    QPointer<TZkNetCommVexa> m_link;
    std::unique_ptr<TCplProgramSession> m_session;
    QPointer<TFormAeeCplMessages> m_logWindow;

    QFrame* m_programLamp = nullptr;
    QFrame* m_zlkLamp = nullptr;
    QFrame* m_crcMarkA = nullptr;
    QFrame* m_crcMarkB = nullptr;
    QFrame* m_netMarkStatus = nullptr;
    QFrame* m_netMarkHardware = nullptr;
    std::map<QString, QLabel*> m_panels;
    TUlvoNeedle* m_needles[3] = {};
    QLabel* m_needleTexts[3] = {};
    QProgressBar* m_gauges[5] = {};
    QLabel* m_gaugeTexts[5] = {};
    QListWidget* m_scanList = nullptr;
    QListWidget* m_daList = nullptr;
    QListWidget* m_adList = nullptr;
    QListWidget* m_serOptions = nullptr;

    std::unique_ptr<TCplOnline> m_online;
    std::unique_ptr<TCplLayoutActions> m_layouts;
    QFrame* pnLayout = nullptr;
    QLabel* lbLayOutName = nullptr;
    std::unique_ptr<ClockTimer> m_blinkTimer;
    bool m_blinkOn = false;
    bool m_shown = false;
    struct TMergedPage {
        QWidget* page = nullptr;
        QWidget* content = nullptr;
        QLabel* divider = nullptr; // set while merged
        QString caption;
        QString suffix;
    };
    TMergedPage m_merge[3];
    static constexpr int kRackHeight = 336;
    static constexpr int kPagesMinHeight = 122;
    QSplitter* m_backSplit = nullptr;
    QSplitter* m_topSplit = nullptr;
    QSplitter* m_listSplit = nullptr;
    bool m_layoutPosted = false;
    QScrollArea* m_statusScroll = nullptr;
    QVBoxLayout* m_statusBox = nullptr;
    bool m_arranging = false;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_infoHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_stateHook;
    // The link was open at the last state change; it closed under a running monitoring cycle
    // (nobody closed it on purpose: closing stops the cycle first) and has not reopened since.
    bool m_linkWasOpen = false;
    bool m_linkLost = false;
    void LinkStateChanged();
};

// The one compile and interface window: shows it in `area` (a floating window when null) for
// the link and the target model, or raises the one already open.
TFormCompileInterface* ShowCompileInterface(QMdiArea* area, TZkNetCommVexa* link, TZkModel model);
// The open window, or nullptr.
TFormCompileInterface* CompileInterface();
