#pragma once

#include "model/base/data_types.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class CompileInterfaceWindow;
class DockLayout;
class LibraryList;
class QMainWindow;
class TCommonConfig;
class TFormSplash;
class WindowBounds;

// What the start reads of the main window and asks of it.
class MainStartUpHost {
public:
    virtual ~MainStartUpHost() = default;
    // The window: the splash's owner and the target of WM_MAIN_COMMANDLINE; its bounds are
    // what the configuration saves.
    virtual QMainWindow& Window() = 0;
    virtual WindowBounds& Bounds() = 0;
    virtual QStringList CommandLine() const = 0;
    virtual void HandleAppException(std::exception_ptr exception) = 0;
    // The palette, the project tree, the compiler messages and log, docked by default.
    virtual void CreateToolWindows() = 0;
    // The configuration the window keeps from now on, and the docking it saves.
    virtual TCommonConfig& KeepConfig(std::unique_ptr<TCommonConfig> config) = 0;
    virtual TCommonConfig* Config() const = 0;
    virtual DockLayout* DockHandler() = 0;
    // The program's library list, kept by the window.
    virtual LibraryList& MakeLibraries() = 0;
    virtual void CreateLinkObject() = 0;
    virtual void SetTargetModel(TZkModel model) = 0;
    virtual TZkModel TargetModel() const = 0;
    virtual bool SelectTargetDevice(TZkModel model, bool announce) = 0;
    virtual void RefreshMacroList(bool reportError) = 0;
    // True when the user asked not to be warned again.
    virtual bool ShowLanguageWarning() = 0;
    // The start is complete: the configuration is saved at the close.
    virtual void MarkStartUpDone() = 0;
    virtual void ResetDesktopLayout() = 0;
    // What the command line opens.
    virtual bool OpenProjectFile(const QString& fileName) = 0;
    virtual bool OpenPageFile(const QString& fileName) = 0;
    virtual bool OpenMacroPageFile(const QString& fileName) = 0;
    virtual void ShowCompilerWindow() = 0;
    virtual CompileInterfaceWindow* CompileInterface() const = 0;
};

// The main window's start: the splash, the tool windows, the configuration and its editor
// preferences, the library list, the link object and the target model's libraries, in that
// order; then, once the message loop runs, the files and windows the command line names.
class MainStartUp {
public:
    explicit MainStartUp(MainStartUpHost& host) : m_host(host) {}
    MainStartUp(const MainStartUp&) = delete;
    MainStartUp& operator=(const MainStartUp&) = delete;

    // True when the message loop may run; after false, Failure() says why.
    bool Run();
    const QString& Failure() const { return m_failure; }
    TFormSplash* Splash() const { return m_splash.data(); }
    // WM_MAIN_COMMANDLINE: opens what the switches name.
    void ProcessCommandLine();

    // Events of the configuration: the editor preferences in and out of its store.
    void ReadEditorPrefs(TCommonConfig& sender, int& errorCode);
    void WriteEditorPrefs(TCommonConfig& sender, int& errorCode);
    void SetDefaultEditorPrefs();
    // The first run: the default desktop and the default preferences.
    void ResetLayoutAndDefaults();

private:
    // False when the configuration could not be loaded (the start ends).
    bool LoadConfiguration();
    void ConnectConfiguration(TCommonConfig& config);
    void WaitForSplash();
    bool EndStart(const QString& why);
    void FreeSplash();

    MainStartUpHost& m_host;
    QString m_failure;
    QPointer<TFormSplash> m_splash;
};
