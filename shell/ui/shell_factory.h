#pragma once

#include "platform/removable_disk_service.h"
#include "shell/collaborators.h"

#include <QStringList>

#include <memory>

class DockLayout;
class TFormMain;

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
