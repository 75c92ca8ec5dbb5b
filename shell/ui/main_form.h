#pragma once

#include "compiler/precompiler.h"
#include "compiler/ui/form_cpl_info.h"
#include "editor/src_messages.h"
#include "editor/ui/float_insertion.h"
#include "model/files/page_source.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"
#include "shell/main_messages.h"
#include "shell/ui/main_desktop.h"
#include "shell/ui/main_menus.h"
#include "shell/ui/main_online_actions.h"
#include "shell/ui/main_page_actions.h"
#include "shell/ui/mouse_modes.h"
#include "shell/ui/shell_factory.h"
#include "shell/ui/splash.h"

#include <QMainWindow>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class TFormSourcePage;
class TFormDockPrjSources;
class TFormCompileInterface;
class MainMessageHandler;
class MainStartUp;

// The main window: a multiple-document frame with the tool bar host, four dock panels and the
// status bar. It owns the configuration, the library list, the link object, the pre-compiler
// and the tool windows for the whole run, and the collaborators that act on them:
//   PageActions()   pages and projects (shell/ui/main_page_actions.h)
//   OnlineActions() the compile window, the link and the controller tools (main_online_actions.h)
//   Desktop()       the dock panels, the tool windows and the child windows' arrangement (main_desktop.h)
//   Menus()         the actions, menus and tool bars and their enabling (main_menus.h)
//   Mouse()         the mouse modes and the cursor they choose (mouse_modes.h)
// and, inside, the start (main_start_up.h) and the private messages (main_message_handler.h).
// The start, the pages, the online actions, the desktop and the messages see the window only
// through the host interface their header declares (what they read and what they ask for,
// the other collaborators' work included), implemented by the private Services adapter; none
// is a friend. The widgets are private behind the named accessors below.
//
// The private messages of the pages, the palette, the project tree and the compile and
// interface window arrive as WinMessage events (platform/win_message.h) or, from page
// windows and their editors, through TSrcWindowHost::SrcMessage; both reach one handler.
class TFormMain final : public QMainWindow, public WindowBounds, public TSrcWindowHost {
    Q_OBJECT
public:
    explicit TFormMain(ShellFactory& factory, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The start: true when the message loop may run. After false, StartUpFailure() says why.
    bool StartUp();
    const QString& StartUpFailure() const;
    TFormSplash* Splash() const;

    // Loads the model's libraries into the palette and makes it the target. False after a
    // fatal library error (the main window is then closed and the application told to quit).
    bool SelectTargetDevice(TZkModel model, bool announce);
    void RefreshMacroList(bool reportError);
    // The model box: a choice of the user.
    void DeviceChosen(int index);
    // The library list and the preferences, edited by the user.
    void EditLibraryList();
    void EditPreferences();
    void HandleAppException(std::exception_ptr exception);
    void AppHint(const QString& hint);

    // The collaborators.
    MainPageActions& PageActions() { return *m_pageActions; }
    MainOnlineActions& OnlineActions() { return *m_onlineActions; }
    const MainOnlineActions& OnlineActions() const { return *m_onlineActions; }
    MainDesktop& Desktop() { return *m_desktop; }
    MainMenus& Menus() { return *m_menus; }
    MouseModes& Mouse() { return m_mouse; }
    const MouseModes& Mouse() const { return m_mouse; }

    // Actions (shell/ui/main_menus.h): the QAction of a name, the state the rules read, and
    // the refresh that applies them. Something the enabling reads changed: the actions are
    // refreshed soon, once for any number of calls.
    QAction* Action(const char* name) const { return m_menus->Action(name); }
    ShellState CurrentState() const { return m_menus->CurrentState(); }
    void UpdateActions() { m_menus->UpdateActions(); }
    void ActionStateChanged() { m_menus->ActionStateChanged(); }

    // What the window owns.
    TPreCompiler* PreCompiler() const { return m_preCompiler.get(); }
    // The page that holds copied objects for the whole run.
    TZkPageSource* ClipboardPage() const { return m_clipboardPage.get(); }
    TCommonConfig* Config() const { return m_config.get(); }
    LibraryList* Libraries() const { return m_libraries.get(); }
    LinkObject* Link() const { return m_link.get(); }
    PaletteWindow* Palette() const { return m_palette.get(); }
    ProjectTreeWindow* ProjectTree() const { return m_projectTree.get(); }
    CompileMessagesWindow* CompileMessages() const { return m_compileMessages.get(); }
    // The compile and interface window opens on demand.
    CompileInterfaceWindow* CompileInterface() const { return m_compileInterface.get(); }
    void SetCompileInterface(std::unique_ptr<CompileInterfaceWindow> window);
    // The program's own windows behind them (nullptr with another one).
    TFormDockPrjSources* ProjectTreeForm() const;
    TFormDockCompileMsg* CompileMessagesForm() const;
    TFormCompileInterface* CompileForm() const;

    // Page windows.
    TFormSourcePage* ActiveSourcePage() const;
    TFormSourcePage* FindPageWindow(const QString& fileName) const;
    QList<TFormSourcePage*> PageWindows() const;

    // Floating insertion: the held page, the held object and the duplicated editor are looked
    // up through guarded references, never kept as raw pointers.
    TFloatInsertion& Floats() { return m_floats; }
    TFormSourcePage* HeldPage() const;
    TZkControl* HeldObject() const { return m_floats.HeldObject(); }
    TEditPage* DuplicateSource() const { return m_floats.DuplicateSource(); }

    // WindowBounds: the window's frame position and its client size.
    int boundsTop() const override;
    int boundsLeft() const override;
    int boundsWidth() const override;
    int boundsHeight() const override;
    void setBoundsTop(int value) override;
    void setBoundsLeft(int value) override;
    void setBoundsWidth(int value) override;
    void setBoundsHeight(int value) override;
    void fitBoundsOnScreen() override;

    // TSrcWindowHost: a page window's or editor's message, handled as the WinMessage would be.
    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;

    // Opens a document with the desktop's default program (tests replace it).
    std::function<bool(const QString& fileName)> OpenDocument;

    std::uint8_t StartUpDone = 0;
    TZkModel TargetModel = 0;

    // The window's widgets: the work area of the child windows, the tool bar host and its
    // model bar with the model box, the menu shown by WM_MAIN_SHOWHIDDENMENU, and the status
    // bar's panels (0 and 1; 1 shows the hints).
    QMdiArea* WorkArea() const { return m_mdiArea; }
    QWidget* ToolBarHost() const { return m_ctBarTop; }
    QToolBar* DeviceToolBar() const { return m_tbarDevice; }
    QComboBox* DeviceBox() const { return m_cboDevice; }
    QMenu* HiddenMenu() const { return m_mnQuorin; }
    QLabel* StatusPanel(int index) const { return m_statBarPanels[index]; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PaletteHost;
    // What the collaborators ask of the window (the hosts of their headers).
    class Services;

    void CreateWidgets();
    // The palette, the project tree, the compiler messages and log, docked by default.
    void CreateToolWindows();
    // The tool windows made on demand, joined to the window as at the start; nullptr when the
    // factory makes none.
    ProjectTreeWindow* MakeProjectTree();
    PaletteWindow* MakePalette();
    void ConnectPalette();
    void ConnectProjectTree();
    bool CloseQuery();
    void FormShow();
    void FormClose();

    ShellFactory& m_factory;
    bool m_shown = false;
    QMdiArea* m_mdiArea = nullptr;
    QWidget* m_ctBarTop = nullptr;
    QToolBar* m_tbarDevice = nullptr;
    QComboBox* m_cboDevice = nullptr;
    QLabel* m_statBarPanels[2] = {};
    QMenu* m_mnQuorin = nullptr;
    bool m_closed = false;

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

    TCompileInfoProgress m_compileInfoProgress;
    // Before the floating insertion, which sets and clears the holding mode.
    MouseModes m_mouse;
    TFloatInsertion m_floats{*m_clipboardPage};
    std::unique_ptr<PaletteHost> m_paletteHost;
    std::unique_ptr<Services> m_services;

    std::unique_ptr<MainDesktop> m_desktop;
    std::unique_ptr<MainMenus> m_menus;
    std::unique_ptr<MainPageActions> m_pageActions;
    std::unique_ptr<MainOnlineActions> m_onlineActions;
    std::unique_ptr<MainStartUp> m_startUp;
    std::unique_ptr<MainMessageHandler> m_messages;
};
