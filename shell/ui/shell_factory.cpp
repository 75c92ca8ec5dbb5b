/*
 * Supplies the main window's default collaborators. Each create method builds a new object that
 * the caller owns through a unique_ptr: docks and windows made for the main form, the program
 * link, and the UDisks2 disk service. The remaining methods start the update check, read the
 * command line, lend out the desktop's dock layout and run the language warning.
 */
#include "shell/ui/shell_factory.h"

#include "editor/ui/palette_dock.h"
#include "platform/udisks2_disk_service.h"
#include "shell/program_link.h"
#include "shell/ui/compile_interface_adapter.h"
#include "shell/ui/main_desktop.h"
#include "shell/ui/main_dock_layout.h"
#include "shell/ui/main_form.h"
#include "shell/ui/palette_window.h"
#include "shell/ui/project_tree_dock.h"
#include "shell/ui/warn_language.h"
#include "shell/version_check.h"

#include <QCoreApplication>

QStringList ShellFactory::commandLine() const { return QCoreApplication::arguments(); }

std::unique_ptr<CompileMessagesWindow> ShellFactory::createCompileMessages(TFormMain& main) {
    return std::make_unique<DockCompileMessages>(&main);
}

std::unique_ptr<LinkObject> ShellFactory::createLinkObject(TFormMain& main) {
    // Without a configuration the link is made with an empty password rather than failing.
    const QString password = main.Config() ? main.Config()->Params.password() : QString();
    return std::make_unique<ProgramLink>(password);
}

// The form is unused; the address comes from the VersionCheckUrl setting, else the default.
void ShellFactory::startUpdateCheck(TFormMain&, bool interactive) { StartVersionCheck(VersionCheckUrl(), interactive); }

std::unique_ptr<PaletteWindow> ShellFactory::createPalette(TFormMain& main) { return MakePaletteWindow(main); }

std::unique_ptr<ProjectTreeWindow> ShellFactory::createProjectTree(TFormMain& main) {
    return std::make_unique<DockProjectTree>(&main);
}

std::unique_ptr<CompileInterfaceWindow> ShellFactory::createCompileInterface(TFormMain& main) {
    return std::make_unique<CompileInterfaceAdapter>(main);
}

// The layout belongs to the main form's desktop, so the caller must not delete it.
DockLayout* ShellFactory::dockHandler(TFormMain& main) { return &main.Desktop().Layout(); }

std::unique_ptr<RemovableDiskService> ShellFactory::createDiskService() { return std::make_unique<UDisks2DiskService>(); }

bool ShellFactory::showLanguageWarning(TFormMain& main) {
    bool doNotShowAgain = false;
    ShowLanguageWarning(doNotShowAgain, &main);
    return doNotShowAgain;
}
