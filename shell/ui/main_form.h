#pragma once

#include "compiler/precompiler.h"
#include "model/files/page_source.h"
#include "shell/collaborators.h"
#include "compiler/ui/form_cpl_info.h"
#include "shell/common_config.h"
#include "shell/ui/main_dock_layout.h"
#include "shell/ui/splash.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <memory>

class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class TFormMain;

// Makes the parts of the program the main window owns. The defaults are what the program has
// today: a library list that checks its file, the compiler messages window, the main window's
// own docking framework, and no palette, project tree or link object yet (the main window
// works without them); tests and later parts override what they bring.
class ShellFactory {
public:
    virtual ~ShellFactory() = default;
    virtual std::unique_ptr<PaletteWindow> createPalette(TFormMain&) { return nullptr; }
    virtual std::unique_ptr<ProjectTreeWindow> createProjectTree(TFormMain&) { return nullptr; }
    virtual std::unique_ptr<CompileMessagesWindow> createCompileMessages(TFormMain& main);
    virtual std::unique_ptr<LibraryList> createLibraryList() { return std::make_unique<PackageLibraryList>(); }
    virtual std::unique_ptr<LinkObject> createLinkObject(TFormMain&) { return nullptr; }
    virtual DockLayout* dockHandler(TFormMain& main);
    // The program's arguments, the program itself first.
    virtual QStringList commandLine() const;
    // Shows the language warning; returns the state of its "do not show again" box.
    virtual bool showLanguageWarning(TFormMain& main);
};

// The main window: a multiple-document frame with the tool bar host, four dock panels and the
// status bar. It owns the configuration, the library list, the link object, the pre-compiler
// and the tool windows for the whole run.
class TFormMain final : public QMainWindow, public WindowBounds {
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

private:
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
    std::unique_ptr<TZkPageSource> m_clipboardPage;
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
};
