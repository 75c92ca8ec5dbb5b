#pragma once

#include <QPointer>
#include <QString>

class TCommonConfig;
class TFormMain;
class TFormSplash;

// The main window's start: the splash, the tool windows, the configuration and its editor
// preferences, the library list, the link object and the target model's libraries, in that
// order; then, once the message loop runs, the files and windows the command line names.
class MainStartUp {
public:
    explicit MainStartUp(TFormMain& main) : m_main(main) {}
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
    void CreateToolWindows();
    // False when the configuration could not be loaded (the start ends).
    bool LoadConfiguration();
    void ConnectConfiguration(TCommonConfig& config);
    void WaitForSplash();
    bool EndStart(const QString& why);
    void FreeSplash();

    TFormMain& m_main;
    QString m_failure;
    QPointer<TFormSplash> m_splash;
};
