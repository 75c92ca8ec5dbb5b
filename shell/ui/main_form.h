#pragma once

#include "compiler/precompiler.h"
#include "compiler/ui/form_cpl_info.h"
#include "editor/src_messages.h"
#include "editor/ui/float_insertion.h"
#include "model/files/page_source.h"
#include "platform/removable_disk_service.h"
#include "service/ui/flash_copy_window.h"
#include "service/ui/link_statistics_window.h"
#include "service/ui/protocol_console_window.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"
#include "shell/main_messages.h"
#include "shell/ui/main_actions.h"
#include "shell/ui/main_dock_layout.h"
#include "shell/ui/splash.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QComboBox;
class TCplLayoutActions;
class TFormMonitorVarGr;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class TFormMain;
class TFormSourcePage;
class TFormDockPrjSources;
class TFormCompileInterface;
class QAction;
class WinMessage;
struct TCompileMessageRef;

// Makes the parts of the program the main window owns. The defaults are the program's own
// windows; tests override what they replace with fakes.
class ShellFactory {
public:
    virtual ~ShellFactory() = default;
    virtual std::unique_ptr<PaletteWindow> createPalette(TFormMain& main);
    virtual std::unique_ptr<ProjectTreeWindow> createProjectTree(TFormMain& main);
    virtual std::unique_ptr<CompileMessagesWindow> createCompileMessages(TFormMain& main);
    virtual std::unique_ptr<LibraryList> createLibraryList() { return std::make_unique<PackageLibraryList>(); }
    // The program's communicator, with the remembered password.
    virtual std::unique_ptr<LinkObject> createLinkObject(TFormMain& main);
    // The compile and interface window, made when first shown (none: the switches that show
    // it do nothing).
    virtual std::unique_ptr<CompileInterfaceWindow> createCompileInterface(TFormMain& main);
    // Starts the update check (interactive: it tells the user about every outcome).
    virtual void startUpdateCheck(TFormMain&, bool interactive);
    virtual DockLayout* dockHandler(TFormMain& main);
    // The program's arguments, the program itself first.
    virtual QStringList commandLine() const;
    // The removable-disk service of the card preparation (UDisks2 on the system bus).
    virtual std::unique_ptr<RemovableDiskService> createDiskService();
    // Shows the language warning; returns the state of its "do not show again" box.
    virtual bool showLanguageWarning(TFormMain& main);
};

// The main window: a multiple-document frame with the tool bar host, four dock panels and the
// status bar. It owns the configuration, the library list, the link object, the pre-compiler
// and the tool windows for the whole run.
//
// The private messages of the pages, the palette, the project tree and the compile and
// interface window arrive as WinMessage events (platform/win_message.h) or, from page
// windows and their editors, through TSrcWindowHost::SrcMessage; both reach one handler.
// lParam types: WM_SRC_PICKUP a TZkControl* (sent only) or a QPointer<TEditPage> (the
// Duplicate action may post it); WM_SRC_CLOSEPAGES and WM_SRC_OPENPAGE a QString file name;
// numbers as std::intptr_t.
class TFormMain final : public QMainWindow, public WindowBounds, public TSrcWindowHost {
    Q_OBJECT
public:
    explicit TFormMain(ShellFactory& factory, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The start: true when the message loop may run. After false, StartUpFailure() says why.
    bool StartUp();
    const QString& StartUpFailure() const { return m_failure; }

    // Loads the model's libraries into the palette and makes it the target. False after a
    // fatal library error (the main window is then closed and the application told to quit).
    bool SelectTargetDevice(TZkModel model, bool announce);
    void RefreshMacroList(bool reportError);
    void HandleAppException(std::exception_ptr exception);
    // Something the actions' enabling reads changed: the actions are refreshed soon, once for
    // any number of calls.
    void ActionStateChanged();
    void AppHint(const QString& hint);

    // Events of the configuration.
    void ReadEditorPrefs(TCommonConfig& sender, int& errorCode);
    void WriteEditorPrefs(TCommonConfig& sender, int& errorCode);
    void ResetDesktopLayout();
    void SetDefaultEditorPrefs();
    void ResetLayoutAndDefaults();
    // What WM_MAIN_RESETDESKTOP does: the default desktop (shell/ui/main_dock_layout.h). The
    // message's handler calls it.
    void ResetDockDesktop();
    // Lists the last pre-compile run's messages in the compiler messages window.
    void ReportPreCompileMessages();
    // The compiler log, made when absent, shown beside the compiler messages.
    TFormAeeCplMessages* ShowCompilerLog();

    // The compile and interface window opens on demand.
    void SetCompileInterface(std::unique_ptr<CompileInterfaceWindow> window);
    CompileInterfaceWindow* CompileInterface() const { return m_compileInterface.get(); }

    TPreCompiler* PreCompiler() const { return m_preCompiler.get(); }
    // The page that holds copied objects for the whole run.
    TZkPageSource* ClipboardPage() const { return m_clipboardPage.get(); }
    TCommonConfig* Config() const { return m_config.get(); }
    LibraryList* Libraries() const { return m_libraries.get(); }
    LinkObject* Link() const { return m_link.get(); }
    PaletteWindow* Palette() const { return m_palette.get(); }
    ProjectTreeWindow* ProjectTree() const { return m_projectTree.get(); }
    CompileMessagesWindow* CompileMessages() const { return m_compileMessages.get(); }
    // The compiler messages window when it is the program's own (nullptr with another one).
    TFormDockCompileMsg* CompileMessagesForm() const;
    TFormAeeCplMessages* CompilerLog() const { return m_compilerLog.data(); }
    TDockHandler* DockHandler() const { return m_dockHandler; }
    DockLayout* MainDockLayoutOfWindow() const { return m_dockLayout.get(); }
    TFormSplash* Splash() const { return m_splash.data(); }

    // WindowBounds: the window's frame position and its client size.
    int boundsTop() const override;
    int boundsLeft() const override;
    int boundsWidth() const override;
    int boundsHeight() const override;
    void setBoundsTop(int value) override;
    void setBoundsLeft(int value) override;
    void setBoundsWidth(int value) override;
    void setBoundsHeight(int value) override;

    // TSrcWindowHost: a page window's or editor's message, handled as the WinMessage would be.
    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;

    // Mouse modes and the cursor they choose.
    void SetMouseMode(std::uint8_t flags);
    void ClearMouseMode(std::uint8_t flags);
    void UpdateMouseCursor();
    // The cursor of a mouse mode: a program cursor number (1 to 5, shell/ui/cursors.h) or,
    // negated, a Qt::CursorShape; 0 the default cursor.
    static int CursorForMode(std::uint8_t mouseMode, std::uint8_t segmentDirection, std::int32_t selectionCount);

    // Page windows.
    TFormSourcePage* ActiveSourcePage() const;
    TFormSourcePage* FindPageWindow(const QString& fileName) const;
    QList<TFormSourcePage*> PageWindows() const;
    TFormSourcePage* NewPageWindow(std::uint8_t kind);
    bool OpenPageFile(const QString& fileName);
    bool OpenMacroPageFile(const QString& fileName);
    bool OpenProjectFile(const QString& fileName);
    void ShowCompilerWindow();
    // The palette's insertion callback: the active page window floats the macro file's block.
    void InsertPaletteComponent(QObject* palette, const QString& fileName);
    // Shows Control in the page window that holds it, selected and highlighted.
    void ShowBlockInPage(TZkControl* control, const QString& text);
    // The live control a compiler message names (nullptr when its page or the control is gone).
    TZkControl* FindMessageObject(const TCompileMessageRef& ref) const;
    // Windows the compile and interface window closes when it goes (WM_MAIN_CLOSEMAINTWINDOWS).
    void CloseWithCompileInterface(QWidget* window);

    // Actions (shell/ui/main_actions.h): the QAction of a name, the state the rules read, and
    // the refresh that applies them.
    QAction* Action(const char* name) const;
    ShellState CurrentState() const;
    void UpdateActions();
    QComboBox* cboSrdScale = nullptr;
    QMenu* mnZoom = nullptr;

    // What the actions do.
    bool IsCompilerWindowOpen() const;
    bool AnythingModified() const;
    TFormDockPrjSources* ProjectTreeForm() const;
    void NewProject();
    // Asks to close an open project before another one; true when none is open any more.
    bool CloseProjectFirst();
    void OpenProjectDialog();
    void SaveProject(bool asNew);
    void CloseProject();
    void SaveAll();
    void NewPage();
    void NewMacroPage();
    void LoadPageDialog();
    void SaveActivePageAs();
    void PrintActivePage();
    void ExportActivePage();
    void DuplicateSelection();
    void DeleteKey();
    void EditPageProps();
    void EditMacroProps();
    void SaveAsMacro();
    void ClearHighlights();
    void AddProjectPage();
    void RemoveProjectPage();
    void EditProjectInfo();
    bool PreCompileActivePage();
    bool PreCompileProject();
    bool RunPreCompiler();
    void CompileInCompiler(bool preCompiled);
    void OpenProgramDialog();
    void ShowCompileMessages();
    void ShowProjectTree();
    void ShowPalette();
    void ToggleCompilerAndSources();
    void TileWindows(Qt::Orientation orientation);
    void ArrangeIcons();
    void RebuildDefaultFloats();
    void EditLibraryList();
    void EditPreferences();
    void EditLinkSettings();
    void OpenProductsDocument();
    void ShowAboutBox();
    // Controller tools (shell/ui/main_form_tools.cpp): what the "ZLK", "Comunicador", "MMC" and
    // service actions do. Each does nothing without the window or the link it needs.
    TFormCompileInterface* CompileForm() const;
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
    // Graphic monitors: a new window on the compile window's values (files only without it), and
    // an operation on the active one (nothing when another child is active).
    void NewGraphicWindow();
    // The calibration dialog, modal; only while the compile window is closed.
    void ShowCalibration();
    TFormMonitorVarGr* ActiveGraph() const;
    void OnActiveGraph(const std::function<void(TFormMonitorVarGr&)>& op);
    void ListVariables();
    // The configuration's options that the compile window's online side follows.
    void ApplyOnlineOptions();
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
    // The zoom box: applies the typed zoom to the active page; shows the active page's zoom.
    void ApplyZoomText(const QString& text);
    void RefreshZoomBox();
    // The model box: a choice of the user.
    void DeviceChosen(int index);
    // Opens a document with the desktop's default program (tests replace it).
    std::function<bool(const QString& fileName)> OpenDocument;

    // Floating insertion: the held page, the held object and the duplicated editor are looked
    // up through guarded references, never kept as raw pointers.
    TFloatInsertion& Floats() { return m_floats; }
    TFormSourcePage* HeldPage() const;
    TZkControl* HeldObject() const { return m_floats.HeldObject(); }
    TEditPage* DuplicateSource() const { return m_floats.DuplicateSource(); }

    std::uint8_t StartUpDone = 0;
    std::uint8_t MouseMode = 0;
    std::uint8_t SegmentDirection = 0;
    std::int32_t SelectionCount = 0;
    TZkModel TargetModel = 0;

    QMdiArea* mdiArea;
    QWidget* ctBarTop;
    QToolBar* tbarDevice;
    QComboBox* cboDevice;
    QLabel* StatBarPanels[2];
    TDockPanel* DockPanelTop;
    TDockPanel* DockPanelLeft;
    TDockPanel* DockPanelBottom;
    TDockPanel* DockPanelRight;
    QMenu* mnQuorin;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PaletteHost;
    void ConnectPalette();
    void CreateActions();
    void CreateMenusAndToolBars();
    void ConnectProjectTree();
    void HandleMessage(WinMessage& message);
    std::intptr_t ClosePages(std::intptr_t mode, const QString& fileName);
    std::intptr_t CloseQueryAll(bool projectOnly);
    void OpenPage(const QString& fileName);
    void ProcessCommandLine();
    void SrcActivated();
    void SetDockPanelsVisible(bool visible);
    bool EndStart(const QString& why);
    void FreeSplash();
    bool CloseQuery();
    void FormShow();
    void FormClose();
    void CreateLinkObject();

    ShellFactory& m_factory;
    QString m_failure;
    bool m_shown = false;
    bool m_closed = false;
    QPointer<TFormSplash> m_splash;

    std::unique_ptr<TPreCompiler> m_preCompiler;
    // Made first: the floating insertion keeps a reference to it.
    std::unique_ptr<TZkPageSource> m_clipboardPage = std::make_unique<TZkPageSource>();
    std::unique_ptr<TCommonConfig> m_config;
    std::unique_ptr<LibraryList> m_libraries;
    std::unique_ptr<LinkObject> m_link;
    std::unique_ptr<PaletteWindow> m_palette;
    std::unique_ptr<ProjectTreeWindow> m_projectTree;
    std::unique_ptr<CompileMessagesWindow> m_compileMessages;
    std::unique_ptr<CompileInterfaceWindow> m_compileInterface;

    TDockHandler* m_dockHandler = nullptr;
    std::unique_ptr<MainDockLayout> m_dockLayout;
    QPointer<TFormAeeCplMessages> m_compilerLog;
    TCompileInfoProgress m_compileInfoProgress;
    TFloatInsertion m_floats{*m_clipboardPage};
    bool m_overrideCursor = false;
    QList<QPointer<QWidget>> m_hiddenDocks;
    QList<QPointer<QWidget>> m_closeWithCompileInterface;
    std::unique_ptr<PaletteHost> m_paletteHost;
    QTimer* m_actionUpdate = nullptr;
    std::map<std::string, QAction*> m_actions;
    QPointer<TFormCplErrorStats> m_errorStats;
    QPointer<TFormZkManualProtocol> m_manualProtocol;
    QPointer<TFormZkFlashCopy> m_flashCopy;
};
