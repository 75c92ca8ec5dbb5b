// The palette behind the main window's PaletteWindow interface.
#include "shell/ui/palette_window.h"

#include "editor/ui/palette_dock.h"
#include "model/files/library_list.h"
#include "tests/support/scripted_prompter.h"

#include <QMainWindow>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PaletteWindow, ForwardsLoadsToTheDockWindowNamedForTheDefaultDesktop) {
    ScopedPrompter prompter;
    QMainWindow main;
    TDLDPackage package;
    const TDLDPackage* inUse = nullptr;
    // inUse is captured by reference, so the palette sees whichever package the test points it at.
    // It starts as null.
    TPaletteWindow palette(main, [&] { return inUse; });
    TFormDockComps* form = palette.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), "FormDockComps");
    EXPECT_EQ(form->parent(), &main);
    // With no package in use, the call returns 4.
    EXPECT_EQ(palette.loadModelLibraries(mdl200), 4) << "no list: no libraries";
    QTemporaryDir dir;
    package.FileName = dir.filePath("zkstdpk.dld");
    const QString missing = dir.filePath("nada.dlx");
    // The package lists one file that does not exist. Loading returns 1 and warns once, naming its
    // full path.
    ASSERT_TRUE(package.SetLibraries(mdl200, {missing}));
    inUse = &package;
    EXPECT_EQ(palette.loadModelLibraries(mdl200), 1);
    EXPECT_EQ(prompter->texts(), QStringList({"Arquivo de biblioteca \"" + missing + "\" não encontrado."}));

    // The folder given is kept as the dock's MacroPath.
    EXPECT_TRUE(palette.refreshMacroList(dir.path()));
    EXPECT_EQ(form->MacroPath, dir.path());
}
