/*
 * Adapts the editor's palette dock form to the PaletteWindow interface. The form is parented to
 * the main window and held by a QPointer, so every call first checks that the form still exists.
 */
#include "shell/ui/palette_window.h"

#include "editor/ui/palette_dock.h"
#include "shell/ui/main_form.h"

TPaletteWindow::TPaletteWindow(QMainWindow& main, std::function<const TDLDPackage*()> package)
    : m_form(new TFormDockComps(&main)), m_package(std::move(package)) {}

int TPaletteWindow::loadModelLibraries(TZkModel model) {
    if (!m_form) return 4;
    // The package is asked for at each load, so a library list replaced after construction is
    // still used. With no functor the form gets null.
    m_form->SetLibraryPackage(m_package ? m_package() : nullptr);
    return m_form->LoadDeviceLibraries(model);
}

bool TPaletteWindow::refreshMacroList(const QString& macroFolder) {
    if (!m_form) return false;
    // MacroPath is stored before loading, so it holds the folder even when the load fails.
    m_form->MacroPath = macroFolder;
    return m_form->LoadMacroFolder(macroFolder);
}

void TPaletteWindow::closeWindow() {
    if (m_form) m_form->close();
}

void TPaletteWindow::showWindow() {
    if (m_form) m_form->ShowDockable(true);
}

void TPaletteWindow::setInsertCallback(std::function<void(const QString& fileName)> insert) {
    if (!m_form) return;
    // The wrapper drops the form argument. An empty insert makes macro clicks do nothing.
    m_form->OnMacroClick = [insert = std::move(insert)](TFormDockComps*, const QString& fileName) {
        if (insert) insert(fileName);
    };
}

std::unique_ptr<TPaletteWindow> MakePaletteWindow(TFormMain& main) {
    TFormMain* window = &main;
    return std::make_unique<TPaletteWindow>(main, [window]() -> const TDLDPackage* {
        // The cast gives null when the main window's library list is not a PackageLibraryList. The
        // palette then loads with no package.
        auto* list = dynamic_cast<PackageLibraryList*>(window->Libraries());
        return list ? &list->package() : nullptr;
    });
}
