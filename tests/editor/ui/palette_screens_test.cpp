// The palette docked beside a page and the properties dialog of a standard block, as the user
// sees them. With VEXA_SCREENSHOT_DIR set (under Xvfb) the two windows are also saved as
// pictures for the documentation.
#include "controls/ui/palette_buttons.h"
#include "editor/ui/control_props.h"
#include "editor/ui/page_view.h"
#include "editor/ui/palette_dock.h"
#include "model/files/library_list.h"
#include "model/files/library_source.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Does nothing unless VEXA_SCREENSHOT_DIR is set, so the test runs the same either way. Pending
// events are processed first so the grab shows the finished layout and paint, and a failed save
// counts as a test failure.
void Save(QWidget& widget, const char* name) {
    const QString dir = qEnvironmentVariable("VEXA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
}

} // namespace

TEST(PaletteScreens, PaletteDockedBesideAPageAndTheDialogOfAStandardBlock) {
    ScopedPrompter prompter;
    TDLDPackage package;
    package.FileName = QStringLiteral(VEXA_TEST_INSTALL_DIR "/bin/zkstdpk.dld");
    ASSERT_TRUE(package.LoadFromFile());
    // The library folder stays set for the whole test and is reset to empty at the end, so later
    // tests do not inherit it.
    SetLibraryFolder(QStringLiteral(VEXA_TEST_INSTALL_DIR "/Lib"));

    QMainWindow main;
    main.resize(1000, 680);
    main.setWindowTitle(QStringLiteral("Vexa"));
    auto* view = new TPageViewWindow;
    ASSERT_TRUE(view->Open(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../docs/screenshots/exemplo.zkg"), 10, true));
    main.setCentralWidget(view);
    auto* palette = new TFormDockComps(&main);
    palette->SetLibraryPackage(&package);
    main.addDockWidget(Qt::LeftDockWidgetArea, palette);
    ASSERT_EQ(palette->LoadDeviceLibraries(1), 0);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The dock is resized only after the window is exposed, and events are processed before the
    // geometry check so the new width has taken effect.
    main.resizeDocks({palette}, {260}, Qt::Horizontal);
    QCoreApplication::processEvents();
    EXPECT_LE(palette->geometry().right(), view->geometry().left()) << "docked on the left of the page";
    TZkBlock* timer = nullptr;
    // The first library that holds a block named Temporizador wins; once timer is set, later
    // libraries are not searched.
    for (const auto& library : palette->Libraries)
        if (!timer) timer = library->FindBlock(QStringLiteral("Temporizador"));
    ASSERT_NE(timer, nullptr);
    // The tab of the timer, with its description below.
    for (int i = 0; i < palette->PgCtrl->count(); ++i)
        if (palette->BoxOf(palette->PgCtrl->widget(i))->FindComponentButton(QStringLiteral("Temporizador")))
            palette->PgCtrl->setCurrentIndex(i);
    palette->ShowBlockDescription(nullptr, timer);
    Save(main, "palette-docked.png");
    QStringList tabs;
    // The dialog is shown, its tab captions are recorded, the variables tab is selected and saved,
    // and then it is rejected. The runner returns Rejected, so ShowComponentProps gives false, and
    // the hook is cleared right after.
    SetPropsDialogRunner([&](TFormControlProps& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        for (int i = 0; i < d.PgCtrl->count(); ++i) tabs << d.PgCtrl->tabText(i);
        d.PgCtrl->setCurrentIndex(int(tabs.indexOf(QStringLiteral("Variáveis e Constantes"))));
        Save(d, "properties-dialog.png");
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(ShowComponentProps(timer));
    SetPropsDialogRunner(nullptr);
    EXPECT_EQ(tabs, QStringList({"Componente", "Escala de tempo", "Variáveis e Constantes", "Conexões"}));
    // The origin label still holds the block's name after the dialog has closed.
    EXPECT_EQ(FormControlProps().pnOrigin->text(), QStringLiteral("Temporizador"));
    SetLibraryFolder(QString());
}
