// The compile window that "Abrir arquivo ZLP no compilador..." (Ctrl+F5) opens comes up in front
// of the page window that was active, after the file dialog has closed.
#include "editor/ui/edit_page.h"
#include "editor/ui/page_window.h"
#include "model/base/prompter.h"
#include "online/ui/compile_window.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/ui/main_form.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FrontTestFactory final : public ShellFactory {
public:
    QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
    std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override { return nullptr; }
    void startUpdateCheck(TFormMain&, bool) override {}
    bool showLanguageWarning(TFormMain&) override { return true; }
};

// A file dialog that is a real modal window, as the user meets it: it takes the activation
// from the main window while it is up and hands it back when it closes.
class DialogPrompter final : public Prompter {
public:
    explicit DialogPrompter(QString answer) : m_answer(std::move(answer)) {}
    int showBox(const BoxRequest&) override { return IDOK; }
    QString openFileName(const FileRequest&) override {
        QDialog dialog(QApplication::activeWindow());
        QTimer::singleShot(50, &dialog, &QDialog::accept);
        dialog.exec();
        return m_answer;
    }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }

private:
    QString m_answer;
};

TEST(CompileWindowFront, CtrlF5BringsTheCompileWindowInFrontOfTheActivePage) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    OverrideProgramFolder(dir.filePath(QStringLiteral("bin")));
    auto previousStore =
        InstallSettingsStore(std::make_unique<QSettingsStore>(dir.filePath(QStringLiteral("settings.ini"))));
    QFile list(dir.filePath(QStringLiteral("bin/zkstdpk.dld")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QByteArray("\x06\x89\x21\xDF\x01\x01\x00\x00\x00\x00", 10));
    list.close();
    auto previousPrompter = InstallPrompter(std::make_unique<DialogPrompter>(dir.filePath(QStringLiteral("programa.zlp"))));

    FrontTestFactory factory;
    {
        TFormMain main(factory);
        ASSERT_TRUE(main.StartUp());
        main.resize(1000, 700);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        TFormSourcePage* page = main.PageActions().NewPageWindow(TZkPageSource::KindPage);
        page->show();
        main.WorkArea()->setActiveSubWindow(page);
        page->Editor()->setFocus();
        QTest::qWait(50);
        ASSERT_EQ(main.WorkArea()->activeSubWindow(), page);

        main.UpdateActions();
        main.Action("acProgOpenFile")->trigger();
        // The window system gives the main window its activation back once the dialog is gone.
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        QTest::qWait(100);
        TFormCompileInterface* compile = main.CompileForm();
        ASSERT_NE(compile, nullptr);
        QMdiSubWindow* active = main.WorkArea()->activeSubWindow();
        const QList<QMdiSubWindow*> stack = main.WorkArea()->subWindowList(QMdiArea::StackingOrder);
        EXPECT_TRUE(active && (active == compile->parentWidget() || active->widget() == compile))
            << (active ? active->metaObject()->className() : "none");
        EXPECT_TRUE(!stack.isEmpty() && (stack.last() == compile->parentWidget() || stack.last()->widget() == compile));
        page->SkipCloseQuery = true;
        compile->close();
    }
    InstallPrompter(std::move(previousPrompter));
    InstallSettingsStore(std::move(previousStore));
    OverrideProgramFolder({});
}

} // namespace
