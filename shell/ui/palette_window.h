#pragma once

// The component palette as the main window sees it: the editor's dock window behind the
// main window's PaletteWindow interface.

#include "shell/collaborators.h"

#include <QPointer>

#include <functional>
#include <memory>

class QMainWindow;
class TDLDPackage;
class TFormDockComps;
class TFormMain;

class TPaletteWindow final : public PaletteWindow {
public:
    // The palette is owned by Main; Package gives the library list in use at each load.
    TPaletteWindow(QMainWindow& main, std::function<const TDLDPackage*()> package);

    TFormDockComps* Form() const { return m_form; }

    int loadModelLibraries(TZkModel model) override;
    bool refreshMacroList(const QString& macroFolder) override;
    void closeWindow() override;
    void showWindow() override;
    void setInsertCallback(std::function<void(const QString& fileName)> insert) override;

private:
    QPointer<TFormDockComps> m_form;
    std::function<const TDLDPackage*()> m_package;
};

// The palette of the main window, reading the main window's own library list.
std::unique_ptr<TPaletteWindow> MakePaletteWindow(TFormMain& main);
