#include "shell/ui/main_start_up.h"

#include "model/base/command_line.h"
#include "model/base/message_boxes.h"
#include "model/files/library_list.h"
#include "platform/clock.h"
#include "platform/help_service.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/system_language.h"
#include "platform/win_message.h"
#include "shell/collaborators.h"
#include "shell/common_config.h"
#include "shell/editor_prefs.h"
#include "shell/help_notice.h"
#include "shell/logging.h"
#include "shell/main_messages.h"
#include "shell/ui/cursors.h"
#include "shell/ui/floating_placement.h"
#include "shell/ui/splash.h"
#include "shell/ui/vexa_application.h"

#include <QMainWindow>

namespace {

// The splash keeps its minimum time in ticks of 20 ms; waiting longer means its timer is dead.
constexpr int kSplashWaitLimitMs = 5000;
// How long the start waits for the window system to show the splash before loading anyway.
constexpr int kSplashPaintLimitMs = 1000;

// The value after every occurrence of the switch ("<empty>" after a last one), as
// GetSwitchValue reads the first.
QStringList SwitchValues(const QString& name, const QStringList& args) {
    QStringList values;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i].compare(name, Qt::CaseInsensitive) != 0) continue;
        values << (i + 1 < args.size() ? args[i + 1] : QStringLiteral("<empty>"));
    }
    return values;
}

} // namespace

bool MainStartUp::EndStart(const QString& why) {
    m_failure = why;
    FreeSplash();
    return false;
}

void MainStartUp::FreeSplash() { delete m_splash.data(); }

bool MainStartUp::Run() {
    m_splash = new TFormSplash(&m_host.Window());
    // Painted before the loading, which processes no window messages: otherwise the splash is
    // mapped for the whole loading and never drawn.
    if (!m_splash->ShowPainted(kSplashPaintLimitMs)) qCWarning(lcShell) << "The splash was not painted in time";
    bool processCommandLine = true;

    try {
        SetAppExceptionHandler([this](std::exception_ptr e) { m_host.HandleAppException(e); });
        SetHelpFile(ProgramFolder() + QStringLiteral("/Zlk200.chm"));
        InstallMissingHelpNotice();
        LoadProgramCursors();
        m_host.CreateToolWindows();
        if (!LoadConfiguration()) return false;
        TCommonConfig& config = *m_host.Config();

        // The language warning waits until the splash is gone: shown now, it would stand in
        // front of the splash, which would never be seen.
        const int language = SystemLanguageId();
        const bool warnLanguage = language != 1046 && language != 2070 && config.Params.NoLanguageWarning != 1;

        m_host.SetTargetModel(config.Params.DefaultModel);

        LibraryList& libraries = m_host.MakeLibraries();
        libraries.setFileName(ProgramFolder() + QStringLiteral("/zkstdpk.dld"));
        if (!libraries.loadFromFile()) {
            processCommandLine = false;
            if (!HasSwitch(QStringLiteral("-newpack"), m_host.CommandLine()))
                return EndStart(QStringLiteral("a lista de bibliotecas \"%1\" não pôde ser carregada "
                                               "(use -newpack para continuar sem ela)")
                                    .arg(ProgramFolder() + QStringLiteral("/zkstdpk.dld")));
        }

        m_host.CreateLinkObject();

        if (!m_host.SelectTargetDevice(m_host.TargetModel(), false))
            return EndStart(QStringLiteral("as bibliotecas do dispositivo alvo não puderam ser carregadas"));
        m_host.RefreshMacroList(true);

        WaitForSplash();
        if (warnLanguage && m_host.ShowLanguageWarning()) config.Params.NoLanguageWarning = 1;

        config.LoadDockLayout();
        m_host.MarkStartUpDone();
        if (processCommandLine) PostWinMessage(&m_host.Window(), WM_MAIN_COMMANDLINE);
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "The start failed:" << e.what();
        return EndStart(QStringLiteral("erro durante a inicialização: ") + ExceptionText(std::current_exception()));
    }
    return true;
}

bool MainStartUp::LoadConfiguration() {
    TCommonConfig& config = m_host.KeepConfig(std::make_unique<TCommonConfig>(ProgramConfigKey()));
    ConnectConfiguration(config);
    if (HasSwitch(QStringLiteral("-noconfig"), m_host.CommandLine())) config.DeleteKey();

    if (!config.LoadFromRegistry()) {
        if (config.ErrorCode != -1) {
            ShowError(QStringLiteral("Erro ao carregar configurações do programa."), 25020);
            return EndStart(QStringLiteral("erro ao carregar as configurações (código %1)").arg(config.ErrorCode));
        }
        // First run: defaults and the default desktop. The splash stays up through the
        // loading, as on every start, so the first start shows it too.
        ResetLayoutAndDefaults();
    }
    // Relative library paths of the library list are taken from the configured folder.
    SetLibraryFolder(config.LibPath);
    return true;
}

void MainStartUp::ConnectConfiguration(TCommonConfig& config) {
    config.DockHandler = m_host.DockHandler();
    config.MainWindow = &m_host.Bounds();
    MainStartUpHost* host = &m_host;
    config.OnResetLayout = [host] { host->ResetDesktopLayout(); };
    config.OnSaveValues = [this](TCommonConfig& c, int& e) { WriteEditorPrefs(c, e); };
    config.OnLoadValues = [this](TCommonConfig& c, int& e) { ReadEditorPrefs(c, e); };
    config.OnPlaceFloatingForm = [](QObject* form) { PlaceFloatingForm(form); };
}

void MainStartUp::ReadEditorPrefs(TCommonConfig& sender, int& errorCode) {
    errorCode = ::ReadEditorPrefs(sender, EditorPrefs());
}

void MainStartUp::WriteEditorPrefs(TCommonConfig& sender, int& errorCode) {
    errorCode = ::WriteEditorPrefs(sender, EditorPrefs());
}

void MainStartUp::SetDefaultEditorPrefs() {
    if (TCommonConfig* config = m_host.Config()) ::SetDefaultEditorPrefs(*config, EditorPrefs());
}

void MainStartUp::ResetLayoutAndDefaults() {
    m_host.ResetDesktopLayout();
    SetDefaultEditorPrefs();
}

void MainStartUp::WaitForSplash() {
    const TFormSplash* shown = m_splash.data();
    if (!shown) return;
    // A splash never painted has no minimum time to keep: nobody saw it.
    if (shown->Painted())
        ClockWaitUntil(
            [this] {
                const TFormSplash* splash = m_splash.data();
                return !splash || splash->MinTimeReached != 0;
            },
            kSplashWaitLimitMs);
    FreeSplash();
}

void MainStartUp::ProcessCommandLine() {
    const QStringList args = m_host.CommandLine();
    QString value;
    if (HasSwitch(QStringLiteral("-ozkp"), args)) {
        GetSwitchValue(QStringLiteral("-ozkp"), value, args);
        m_host.OpenProjectFile(value);
    } else if (HasSwitch(QStringLiteral("-ozkg"), args)) {
        // A page switch may be given once per page.
        for (const QString& file : SwitchValues(QStringLiteral("-ozkg"), args)) m_host.OpenPageFile(file);
    } else if (HasSwitch(QStringLiteral("-ozkm"), args)) {
        for (const QString& file : SwitchValues(QStringLiteral("-ozkm"), args)) m_host.OpenMacroPageFile(file);
    } else if (HasSwitch(QStringLiteral("-ozlp"), args)) {
        GetSwitchValue(QStringLiteral("-ozlp"), value, args);
        m_host.ShowCompilerWindow();
        if (CompileInterfaceWindow* window = m_host.CompileInterface()) window->openProgram(value);
    } else if (HasSwitch(QStringLiteral("-comp"), args)) {
        m_host.ShowCompilerWindow();
    }
}
