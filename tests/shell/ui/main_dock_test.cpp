// The main window's own docking framework: tool windows placed at start, the layout saved at
// close and restored at the next start, and the default desktop.
#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/ui/main_form.h"
#include "tests/support/fake_language.h"
#include "tests/support/scripted_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program's windows without the palette: the test's library list names no libraries.
class DockTestFactory final : public ShellFactory {
public:
    // The command line holds only the program name, so start-up opens nothing from it.
    QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
    // The start-up must cope with a factory that makes no palette.
    std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override { return nullptr; }
};

class MainDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is pointed at bin under a scratch folder, so files the program looks
        // for beside itself come from there.
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        OverrideProgramFolder(m_dir.filePath(QStringLiteral("bin")));
        m_ini = m_dir.filePath(QStringLiteral("settings.ini"));
        // Settings go to a scratch ini file; the store that was installed before is kept and put
        // back in TearDown, so other tests keep theirs.
        m_previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(m_ini));
        QFile f(m_dir.filePath(QStringLiteral("bin/zkstdpk.dld")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given explicitly because the bytes include zeros, which would end a C
        // string early.
        f.write(QByteArray("\x06\x89\x21\xDF\x01\x01\x00\x00\x00\x00", 10));
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: first the settings store, then the program folder.
        InstallSettingsStore(std::move(m_previousStore));
        OverrideProgramFolder({});
    }

    // Each call makes a new main window from the same factory; StartUp must succeed, and
    // processEvents lets posted start-up work run before the test looks.
    std::unique_ptr<TFormMain> Start() {
        auto form = std::make_unique<TFormMain>(m_factory);
        EXPECT_TRUE(form->StartUp());
        form->show();
        QApplication::processEvents();
        return form;
    }
    // Reads through a fresh store on the same ini file, so it sees what the form wrote at close; a
    // missing dockData key gives an empty string.
    QString StoredDockData() {
        SettingsKey key;
        QSettingsStore(m_ini).readKey(QStringLiteral("VEXA_EDITOR"), key);
        return key.string(QStringLiteral("dockData")).value_or(QString());
    }

    QTemporaryDir m_dir;
    QString m_ini;
    std::unique_ptr<SettingsStore> m_previousStore;
    DockTestFactory m_factory;
    ScopedPrompter m_prompter;
    ScopedSystemLanguage m_language{1046};
};

} // namespace

TEST_F(MainDockTest, MessageWindowsDockAndTheLayoutComesBackAfterARestart) {
    QString saved;
    {
        auto form = Start();
        TFormDockCompileMsg* messages = form->CompileMessagesForm();
        ASSERT_NE(messages, nullptr);
        // At start the message window is docked in the bottom panel and visible, and the compiler
        // log already exists but is hidden.
        EXPECT_EQ(form->Desktop().DockHandler()->PanelOf(messages), form->Desktop().Panels.Bottom);
        EXPECT_TRUE(messages->isVisible());
        TFormAeeCplMessages* hiddenLog = form->Desktop().CompilerLog();
        ASSERT_NE(hiddenLog, nullptr);
        EXPECT_TRUE(hiddenLog->isHidden());

        TFormAeeCplMessages* log = form->Desktop().ShowCompilerLog();
        // Showing the log puts it in the same page control host as the message window, not in a
        // host of its own.
        EXPECT_EQ(form->Desktop().DockHandler()->HostOf(log), form->Desktop().DockHandler()->HostOf(messages));
        ASSERT_NE(form->Desktop().DockHandler()->HostOf(log), nullptr);
        QApplication::processEvents();
        // Closing writes the layout to settings, which is read back straight after.
        EXPECT_TRUE(form->close());
        saved = StoredDockData();
    }
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.contains(QStringLiteral("FormAeeCplMessages")));

    // The second start reads the saved layout: the log returns to the shared host in the bottom
    // panel, and a second close must store exactly the same string.
    auto form = Start();
    TPageControlHost* host = form->Desktop().DockHandler()->HostOf(form->Desktop().CompilerLog());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, form->Desktop().DockHandler()->HostOf(form->CompileMessagesForm()));
    EXPECT_EQ(form->Desktop().DockHandler()->PanelOf(form->Desktop().CompilerLog()), form->Desktop().Panels.Bottom);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(StoredDockData(), saved);
}

TEST_F(MainDockTest, PreCompileMessagesAppearInTheMessageList) {
    auto form = Start();
    TZkPageSource page;
    TPreCompiler* pc = form->PreCompiler();
    // The precompiler runs on an empty page with an output file set, so the report is one warning,
    // a summary and the generated file.
    pc->OutputFileName = m_dir.filePath(QStringLiteral("vazio.zlp"));
    pc->AddSource(&page, m_dir.filePath(QStringLiteral("vazio.zkg")));
    pc->Execute();
    form->PageActions().ReportPreCompileMessages();
    TSpecialGrid* grid = form->CompileMessagesForm()->Grid();
    ASSERT_EQ(grid->Count(), 3);
    EXPECT_EQ(grid->Items(0)->Text(), QStringLiteral("AVISO - O código compilado não possui qualquer nodo"));
    EXPECT_EQ(grid->Items(1)->Text(), QStringLiteral("Pré-compilação executada com 1 aviso(s)"));
    // The output file name is shown between double quotes.
    EXPECT_EQ(grid->Items(2)->Text(), QStringLiteral("Arquivo gerado: \"") + pc->OutputFileName + u'"');
    form->close();
}

TEST_F(MainDockTest, DamagedLayoutLeavesTheDefaultPlacesAndTheResetRebuildsThem) {
    {
        auto form = Start();
        form->close();
    }
    // Overwrites the layout saved by the first run with text that is not a valid layout.
    QSettings(m_ini, QSettings::IniFormat).setValue(QStringLiteral("VEXA_EDITOR/dockData"), QStringLiteral("\"x,,\"\"y"));
    // Start-up must still work and leave the message window in its default bottom place.
    auto form = Start();
    TFormDockCompileMsg* messages = form->CompileMessagesForm();
    EXPECT_EQ(form->Desktop().DockHandler()->PanelOf(messages), form->Desktop().Panels.Bottom);
    EXPECT_TRUE(messages->isVisible());

    // After the message window is floated, the reset docks it back at the bottom, sets that panel
    // to 100 high and sizes the window to 90% of the screen width.
    form->Desktop().DockHandler()->FloatForm(messages, QRect(10, 10, 300, 200));
    form->Desktop().ResetDockDesktop();
    QApplication::processEvents();
    EXPECT_EQ(form->Desktop().DockHandler()->PanelOf(messages), form->Desktop().Panels.Bottom);
    EXPECT_EQ(form->Desktop().Panels.Bottom->Height, 100);
    const QRect screen = form->screen()->geometry();
    // qRound rounds the product; e.g. a 1920-wide screen gives 1728.
    EXPECT_EQ(form->width(), qRound(screen.width() * 0.9));
    form->close();
}
