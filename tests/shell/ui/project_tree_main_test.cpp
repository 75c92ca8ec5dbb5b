// The project tree as a tool window of the main window: made through the factory, docked in
// the left panel by the default desktop, showing an open project, and asked at close.
// With VEXA_SCREENSHOT_DIR set, the window is also saved there as project-tree.png.
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/ui/main_form.h"
#include "shell/ui/project_tree_dock.h"
#include "tests/support/fake_language.h"
#include "tests/support/scripted_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class TreeFactory final : public ShellFactory {
public:
    QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
    // No palette: the test's library list names no libraries.
    std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override { return nullptr; }
    std::unique_ptr<ProjectTreeWindow> createProjectTree(TFormMain& main) override {
        auto tree = std::make_unique<DockProjectTree>(&main);
        form = tree->Form();
        return tree;
    }
    TFormDockPrjSources* form = nullptr;
};

TEST(ProjectTreeInMainWindow, DockedAtTheLeftWithAProjectOfThreePages) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    OverrideProgramFolder(dir.filePath(QStringLiteral("bin")));
    auto previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(dir.filePath(QStringLiteral("s.ini"))));
    {
        QFile f(dir.filePath(QStringLiteral("bin/zkstdpk.dld")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x06\x89\x21\xDF\x01\x01\x00\x00\x00\x00", 10));
    }
    ScopedPrompter prompter;
    ScopedSystemLanguage language{1046};

    // A project of three pages, its pages in a folder beside it.
    QDir(dir.path()).mkpath(QStringLiteral("Projetos/paginas"));
    TProjectSources writer;
    writer.Header.Name = QStringLiteral("Estação Norte");
    writer.Header.Model = 2;
    for (const char* name : {"entradas.zkg", "controle.zkg", "alarmes.zkg"}) {
        const QString page = dir.filePath(QStringLiteral("Projetos/paginas/") + QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg"), page));
        writer.Pages << QStringLiteral("paginas/") + QString::fromLatin1(name);
    }
    const QString project = dir.filePath(QStringLiteral("Projetos/estacao.zkp"));
    ASSERT_TRUE(writer.WriteProjectFile(project));

    TreeFactory factory;
    {
        TFormMain main(factory);
        ASSERT_TRUE(main.StartUp());
        main.show();
        QApplication::processEvents();
        ASSERT_NE(factory.form, nullptr);
        TFormDockPrjSources* tree = factory.form;
        EXPECT_EQ(main.Desktop().DockHandler()->PanelOf(tree), main.Desktop().Panels.Left);

        ASSERT_TRUE(tree->OpenProject(project));
        tree->ShowDockable(true);
        QApplication::processEvents();
        EXPECT_TRUE(tree->isVisible());
        QTreeWidgetItem* root = tree->VSourcesList->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), QStringLiteral("Estação Norte"));
        ASSERT_EQ(root->childCount(), 3);
        EXPECT_EQ(root->child(2)->text(0), QStringLiteral("alarmes.zkg"));
        tree->SelectPage(QStringLiteral("controle.zkg"));

        const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            main.resize(900, 600);
            QApplication::processEvents();
            EXPECT_TRUE(main.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("project-tree.png"))));
        }

        // The program's close asks the tree: unmodified, the project closes.
        EXPECT_TRUE(main.ProjectTree()->closeProjectQuery());
        EXPECT_FALSE(tree->ProjectOpen());
    }
    InstallSettingsStore(std::move(previousStore));
    OverrideProgramFolder({});
}

} // namespace
