/*
 * Tests the main window's start, its close and several of its services against fakes made by
 * FakeFactory, which log each request in a shared Journal and take their answers from it. The
 * StartTest fixture points the program folder at a temporary bin folder and installs a settings
 * store on an ini file there. It also writes the library list and fixes the system language. Start
 * builds a TFormMain, counts the WinMessages it posts to itself with MessageCounter, runs StartUp
 * and then delivers the posted events. Tests check the journal, the prompter's boxes, the counted
 * messages and whether the ini holds the window's key. SplashWatch times the splash on a
 * FakeClock.
 */
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "model/files/library_list.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/win_message.h"
#include "shell/help_notice.h"
#include "shell/main_messages.h"
#include "shell/ui/main_form.h"
#include "shell/ui/splash.h"
#include "shell/ui/vexa_application.h"
#include "shell/version_information.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_help.h"
#include "tests/support/fake_language.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_prompter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The settings group the window writes when it closes. Its presence in the ini is how KeyStored
// tells whether the configuration was saved.
const QString kKey = QStringLiteral("VEXA_EDITOR");
const QString kListMissing = QStringLiteral("O arquivo de lista de bibliotecas de componentes não foi encontrado!");

// What the fakes saw, shared by the factory and the test.
struct Journal {
    // Each fake appends one line per call, so tests can compare the exact order in which the
    // window used them.
    QStringList calls;
    // Returned by the palette's load. The tests show 1 warns and lets the start go on, while 2
    // ends the start.
    int paletteResult = 0;
    // Makes the load throw instead of returning, to drive the start's exception path.
    bool paletteThrows = false;
    bool macrosFail = false;
    // The tree's answer to the close query. False makes the window refuse to close.
    bool projectAgrees = true;
    // Returned by the language warning as the user's choice.
    bool tickNotAgain = false;
    int languageWarnings = 0;
    bool splashUpAtWarning = false;    // the splash still existed when the warning showed
    const int* splashPaints = nullptr; // paints of the splash so far, when watched
    int splashPaintsAtLoading = -1;    // those paints when the loading began
    // The last values the window gave the link object, kept to check the transport it chose.
    int linkDriveKind = 0;
    QByteArray linkSettings;
};

struct FakePalette final : PaletteWindow {
    Journal& j;
    explicit FakePalette(Journal& journal) : j(journal) {}
    // Throws before logging, so a failing load leaves no entry in calls.
    int loadModelLibraries(TZkModel model) override {
        if (j.paletteThrows) throw std::runtime_error("falha da paleta");
        j.calls << QStringLiteral("palette.load %1").arg(model);
        return j.paletteResult;
    }
    bool refreshMacroList(const QString&) override {
        j.calls << QStringLiteral("palette.macros");
        return !j.macrosFail;
    }
    void closeWindow() override { j.calls << QStringLiteral("palette.close"); }
};

struct FakeTree final : ProjectTreeWindow {
    Journal& j;
    explicit FakeTree(Journal& journal) : j(journal) {}
    bool closeProjectQuery() override {
        j.calls << QStringLiteral("tree.query");
        return j.projectAgrees;
    }
    void closeWindow() override { j.calls << QStringLiteral("tree.close"); }
};

struct FakeMessages final : CompileMessagesWindow {
    Journal& j;
    explicit FakeMessages(Journal& journal) : j(journal) {}
    void closeWindow() override { j.calls << QStringLiteral("messages.close"); }
};

// Only the model change goes into calls; settings and drive kind are kept as their latest values,
// and the trace handler is dropped.
struct FakeLink final : LinkObject {
    Journal& j;
    explicit FakeLink(Journal& journal) : j(journal) {}
    void setSettings(const QByteArray& s) override { j.linkSettings = s; }
    void setDriveKind(int kind) override { j.linkDriveKind = kind; }
    void setModel(TZkModel model) override { j.calls << QStringLiteral("link.model %1").arg(model); }
    void setTraceHandler(std::function<void(const QString&)>) override {}
};

// Restores a layout whenever the key holds one.
struct FakeDock final : DockLayout {
    // A first run with no stored key finds no dockData and reports that no layout was restored.
    bool loadLayout(const SettingsKey& key) override { return key.hasValue(QStringLiteral("dockData")); }
    // Saving writes a fixed value, so any start after a close finds a layout to restore.
    void saveLayout(SettingsKey& key) override { key.setString(QStringLiteral("dockData"), QStringLiteral("Version=1")); }
    QList<QObject*> restoredForms() const override { return {}; }
};

class FakeFactory final : public ShellFactory {
public:
    // The window gets this factory's own FakeDock, so whether a layout loads depends only on the
    // ini contents.
    DockLayout* dockHandler(TFormMain&) override { return &m_dock; }
    FakeFactory(Journal& j, QStringList args) : m_j(j), m_args(std::move(args)) {}
    std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override {
        // The palette is created when the loading begins. The paint count copied here shows
        // whether the splash had been painted by then.
        if (m_j.splashPaints) m_j.splashPaintsAtLoading = *m_j.splashPaints;
        return std::make_unique<FakePalette>(m_j);
    }
    std::unique_ptr<ProjectTreeWindow> createProjectTree(TFormMain&) override { return std::make_unique<FakeTree>(m_j); }
    std::unique_ptr<CompileMessagesWindow> createCompileMessages(TFormMain&) override {
        return std::make_unique<FakeMessages>(m_j);
    }
    std::unique_ptr<LinkObject> createLinkObject(TFormMain&) override { return std::make_unique<FakeLink>(m_j); }
    QStringList commandLine() const override { return m_args; }
    // Records whether the splash still existed when the warning came up.
    bool showLanguageWarning(TFormMain& main) override {
        ++m_j.languageWarnings;
        m_j.splashUpAtWarning = main.Splash() != nullptr;
        return m_j.tickNotAgain;
    }

private:
    Journal& m_j;
    QStringList m_args;
    FakeDock m_dock;
};

// Counts the private messages a window posts itself.
class MessageCounter : public QObject {
public:
    QList<std::uint32_t> seen;
    // Returning false lets each message go on to the window. The filter only counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == WinMessage::eventType()) seen << static_cast<WinMessage*>(e)->msg;
        return false;
    }
    int count(std::uint32_t msg) const { return int(seen.count(msg)); }
};

// A program folder that may hold a library list, a settings file of its own, a fixed language
// and the scripted prompter.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        OverrideProgramFolder(m_dir.filePath(QStringLiteral("bin")));
        m_ini = m_dir.filePath(QStringLiteral("settings.ini"));
        // The previous store is kept so TearDown can put it back and later tests see the original
        // settings.
        m_previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(m_ini));
        WriteLibraryList();
    }
    void TearDown() override {
        InstallSettingsStore(std::move(m_previousStore));
        OverrideProgramFolder({});
    }

    // Writes the fixed ten-byte list file the start looks for. Its presence or absence is what
    // switches the library-list rows.
    void WriteLibraryList() {
        QFile f(m_dir.filePath(QStringLiteral("bin/zkstdpk.dld")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x06\x89\x21\xDF\x01\x01\x00\x00\x00\x00", 10));
    }
    void RemoveLibraryList() { QFile::remove(m_dir.filePath(QStringLiteral("bin/zkstdpk.dld"))); }

    // form is declared after messages, so it is destroyed first and the event filter outlives the
    // window it is installed on.
    struct Run {
        bool started = false;
        MessageCounter messages;
        std::unique_ptr<TFormMain> form;
    };

    // Creates the main window and runs the start, then lets posted messages arrive.
    std::unique_ptr<Run> Start(QStringList switches = {}) {
        auto run = std::make_unique<Run>();
        m_factory = std::make_unique<FakeFactory>(m_journal, QStringList{QStringLiteral("vexa")} + switches);
        run->form = std::make_unique<TFormMain>(*m_factory);
        run->form->installEventFilter(&run->messages);
        // StartUp runs with the window not shown. The processEvents after it delivers the messages
        // the start posted, so the counter sees them.
        run->started = run->form->StartUp();
        QCoreApplication::processEvents();
        return run;
    }
    // Closes the window the way the user does.
    bool Close(Run& run) { return run.form->close(); }

    // A fresh store on the file reads what is on disk, not what an earlier store may still hold.
    bool KeyStored() { return QSettingsStore(m_ini).keyExists(kKey); }

    QTemporaryDir m_dir;
    QString m_ini;
    std::unique_ptr<SettingsStore> m_previousStore;
    Journal m_journal;
    std::unique_ptr<FakeFactory> m_factory;
    ScopedPrompter m_prompter;
    ScopedSystemLanguage m_language{1046};
};

TEST_F(StartTest, StartTable) {
    struct Row {
        const char* name;
        bool previousRun; // a complete start and close happened before
        bool damagedKey;  // "Params" of 25 bytes in the stored key
        bool libraryList;
        QStringList switches;
        bool started;
        QStringList boxes;
        int resets;       // WM_MAIN_RESETDESKTOP posted during the start
        bool commandLine; // WM_MAIN_COMMANDLINE posted
        bool savedOnClose;
    } rows[] = {
        {"first run", false, false, true, {}, true, {}, 2, true, true},
        {"normal run", true, false, true, {}, true, {}, 0, true, true},
        {"-noconfig over a damaged key", true, true, true, {QStringLiteral("-noconfig")}, true, {}, 2, true, true},
        {"damaged key",
         true,
         true,
         true,
         {},
         false,
         {QStringLiteral("Erro ao carregar configurações do programa.")},
         0,
         false,
         false},
        {"no library list", false, false, false, {}, false, {kListMissing}, 2, false, false},
        {"no library list, -newpack",
         false,
         false,
         false,
         {QStringLiteral("-newpack")},
         true,
         {kListMissing},
         2,
         false,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts without an ini, so one row's configuration never leaks into the next.
        QFile::remove(m_ini);
        if (r.previousRun) {
            // A complete start and close writes the key. The damaged rows then overwrite part of
            // it.
            auto first = Start();
            ASSERT_TRUE(first->started);
            Close(*first);
            ASSERT_TRUE(KeyStored());
        }
        if (r.damagedKey)
            QSettings(m_ini, QSettings::IniFormat).setValue(kKey + QStringLiteral("/Params"), QByteArray(25, 0));
        if (r.libraryList)
            WriteLibraryList();
        else
            RemoveLibraryList();
        m_prompter->boxes.clear();

        auto run = Start(r.switches);
        EXPECT_EQ(run->started, r.started);
        EXPECT_EQ(m_prompter->texts(), r.boxes);
        if (r.name == std::string("damaged key")) {
            EXPECT_EQ(m_prompter->boxes[0].box.help, 25020);
        }
        EXPECT_EQ(run->messages.count(WM_MAIN_RESETDESKTOP), r.resets);
        EXPECT_EQ(run->messages.count(WM_MAIN_COMMANDLINE), r.commandLine ? 1 : 0);
        EXPECT_EQ(run->form->StartUpDone, r.started ? 1 : 0);
        // The splash is gone after StartUp in every row, whether the start succeeded or failed.
        EXPECT_EQ(run->form->Splash(), nullptr);
        if (!r.started) {
            EXPECT_FALSE(run->form->StartUpFailure().isEmpty());
        }

        // Closing writes the configuration only after a complete start.
        if (!r.previousRun) {
            Close(*run);
            EXPECT_EQ(KeyStored(), r.savedOnClose);
        }
    }
}

TEST_F(StartTest, LibraryPathsOfTheListAreTakenFromTheConfiguredFolder) {
    // First run: the default folder is the user's own; the standard libraries shipped in Lib
    // beside the program folder are found there when the user's folder lacks them.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Points XDG_DATA_HOME into the temporary folder so AppDataLocation resolves there. The assert
    // checks that it did.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Lib");
    ASSERT_TRUE(user.startsWith(m_dir.filePath(QStringLiteral("data/"))));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("Lib"))) && QDir().mkpath(user));
    // Lib beside the program folder holds zkbasico.dlx and zkmat.dlx; the user's folder holds only
    // zkmat.dlx.
    for (const QString& file : {m_dir.filePath(QStringLiteral("Lib/zkbasico.dlx")),
                                m_dir.filePath(QStringLiteral("Lib/zkmat.dlx")), user + QStringLiteral("/zkmat.dlx")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder set before the start, to show that the start replaces it.
    SetLibraryFolder(QStringLiteral("/elsewhere"));
    auto first = Start();
    ASSERT_TRUE(first->started);
    EXPECT_EQ(first->form->Config()->LibPath, user + u'/');
    // The lookup tries the user's folder first, then Lib. zkbasico.dlx is only in Lib, zkmat.dlx
    // is taken from the user's folder, and nova.dlx, found in neither, resolves to the user's
    // folder.
    EXPECT_EQ(ExpandLibraryPath(QStringLiteral("zkbasico.dlx")), m_dir.filePath(QStringLiteral("Lib/zkbasico.dlx")));
    EXPECT_EQ(ExpandLibraryPath(QStringLiteral("zkmat.dlx")), user + QStringLiteral("/zkmat.dlx")) << "the user's first";
    EXPECT_EQ(ExpandLibraryPath(QStringLiteral("nova.dlx")), user + QStringLiteral("/nova.dlx"));
    ASSERT_TRUE(Close(*first));
    // Puts the environment back as it was, unsetting the variable when it had not existed.
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);

    // A later run takes the stored folder.
    QSettings ini(m_ini, QSettings::IniFormat);
    ini.beginGroup(kKey);
    ini.setValue(QStringLiteral("LibPath"), m_dir.filePath(QStringLiteral("Outra")));
    ini.endGroup();
    ini.sync();
    auto second = Start();
    ASSERT_TRUE(second->started);
    EXPECT_EQ(ExpandLibraryPath(QStringLiteral("a.dlx")), m_dir.filePath(QStringLiteral("Outra/a.dlx")));
    // Clears the process-wide library folder so later tests start without it.
    SetLibraryFolder(QString());
}

TEST_F(StartTest, ACompleteStartRunsItsStepsInOrder) {
    auto run = Start();
    ASSERT_TRUE(run->started);
    // Default model 2: selected in the palette, the link and the model box; macros refreshed twice.
    EXPECT_EQ(m_journal.calls, (QStringList{QStringLiteral("palette.load 2"), QStringLiteral("palette.macros"),
                                            QStringLiteral("link.model 2"), QStringLiteral("palette.macros")}));
    EXPECT_EQ(run->form->TargetModel, 2);
    EXPECT_EQ(run->form->DeviceBox()->currentData().toInt(), 2);
    EXPECT_EQ(m_journal.linkDriveKind, 1);
    EXPECT_EQ(m_journal.linkSettings, DefaultLinkSettings());
    EXPECT_EQ(run->form->windowTitle(), QStringLiteral("Quorin Vexa - Editor - Série 200"));
    // The window owns the pre-compiler and an empty clipboard page for the whole run.
    ASSERT_NE(run->form->PreCompiler(), nullptr);
    EXPECT_EQ(run->form->PreCompiler()->ErrorCount(), 0);
    ASSERT_NE(run->form->ClipboardPage(), nullptr);
    EXPECT_EQ(run->form->ClipboardPage()->Children.Count(), 0);

    m_journal.calls.clear();
    // The close asks the tree first. Only after it agrees are the tree, palette and messages
    // windows closed, in that order.
    EXPECT_TRUE(Close(*run));
    EXPECT_EQ(m_journal.calls, (QStringList{QStringLiteral("tree.query"), QStringLiteral("tree.close"),
                                            QStringLiteral("palette.close"), QStringLiteral("messages.close")}));
}

TEST_F(StartTest, ARefusedProjectCloseKeepsTheWindowOpenAndUnsaved) {
    auto run = Start();
    ASSERT_TRUE(run->started);
    // A refused project close keeps the window open and writes nothing. Agreeing afterwards closes
    // it and stores the key.
    m_journal.projectAgrees = false;
    EXPECT_FALSE(Close(*run));
    EXPECT_FALSE(KeyStored());
    m_journal.projectAgrees = true;
    EXPECT_TRUE(Close(*run));
    EXPECT_TRUE(KeyStored());
}

TEST_F(StartTest, WindowBoundsComeBackOnTheNextStartInsideTheScreen) {
    // The offscreen platform's screen is 800 x 800 and its windows have a frame of 2 pixels:
    // the saved bounds are the client area, and the whole frame is what must fit.
    const struct {
        const char* name;
        QRect saved, frame;
        bool kept;
    } cases[] = {
        {"fits: as saved", {120, 130, 500, 400}, {118, 128, 504, 404}, true},
        {"from a larger screen", {79, 80, 1442, 825}, {0, 0, 800, 800}, false},
        {"past the right and bottom edges", {500, 600, 400, 300}, {396, 496, 404, 304}, false},
        {"on a screen since removed", {-1700, 40, 600, 400}, {0, 38, 604, 404}, false},
    };
    for (const auto& c : cases) {
        auto first = Start();
        ASSERT_EQ(first->form->screen()->availableGeometry(), QRect(0, 0, 800, 800));
        // setGeometry sets the client area, and the close saves those bounds.
        first->form->setGeometry(c.saved);
        Close(*first);
        auto second = Start();
        ASSERT_TRUE(second->started) << c.name;
        EXPECT_EQ(second->form->frameGeometry(), c.frame) << c.name;
        if (c.kept) {
            EXPECT_EQ(second->form->geometry(), c.saved) << c.name;
        }
        // Shown, it stays where the start put it.
        second->form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(second->form.get())) << c.name;
        EXPECT_EQ(second->form->frameGeometry(), c.frame) << c.name;
        Close(*second);
    }
}

TEST_F(StartTest, TheLanguageWarningShowsUntilTickedOnce) {
    // Neither of these language ids shows the warning.
    for (int id : {1046, 2070}) {
        ScopedSystemLanguage language(id);
        auto run = Start();
        EXPECT_EQ(m_journal.languageWarnings, 0) << id;
    }
    ScopedSystemLanguage english(1033);
    auto run = Start();
    EXPECT_EQ(m_journal.languageWarnings, 1);
    Close(*run);
    // Every start warns again until the warning returns true.
    run = Start(); // not ticked: shown again
    EXPECT_EQ(m_journal.languageWarnings, 2);
    Close(*run);
    m_journal.tickNotAgain = true;
    run = Start();
    EXPECT_EQ(m_journal.languageWarnings, 3);
    // The choice is stored in Params, so the start after it no longer warns.
    EXPECT_EQ(run->form->Config()->Params.NoLanguageWarning, 1);
    Close(*run);
    run = Start();
    EXPECT_EQ(m_journal.languageWarnings, 3);
}

// Watches the start's splash on the fake clock: when it was first painted on the screen and
// when it went.
class SplashWatch : public QObject {
public:
    // Installed on the application, so it sees events of the splash that StartUp creates.
    explicit SplashWatch(const FakeClock& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~SplashWatch() override { qApp->removeEventFilter(this); }

    int paints = 0;
    std::int64_t firstPaintAt = -1;
    std::int64_t freedAt = -1;
    // Up on the screen, painted, for at least its minimum time of 20 ms.
    bool keptItsMinimumTime() const { return firstPaintAt >= 0 && freedAt - firstPaintAt >= 20; }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only a paint of an exposed window reaches the screen.
        if (e->type() == QEvent::Paint)
            if (auto* splash = qobject_cast<TFormSplash*>(watched);
                splash && splash->windowHandle() && splash->windowHandle()->isExposed()) {
                // Only the first exposed paint sets the time and connects to destroyed; later
                // paints only add to the count.
                if (paints++ == 0) {
                    firstPaintAt = m_clock.elapsed();
                    connect(splash, &QObject::destroyed, this, [this] { freedAt = m_clock.elapsed(); });
                }
            }
        return false;
    }

private:
    const FakeClock& m_clock;
};

TEST_F(StartTest, TheSplashIsPaintedBeforeTheLoadingAndStaysItsMinimumTimeFromThen) {
    FakeClock clock;
    SplashWatch watch(clock);
    // Lets createPalette copy the paint count when the loading begins. It is cleared again before
    // watch goes out of scope.
    m_journal.splashPaints = &watch.paints;
    auto run = Start();
    m_journal.splashPaints = nullptr;
    ASSERT_TRUE(run->started);
    EXPECT_GT(m_journal.splashPaintsAtLoading, 0) << "the loading began before the splash was painted";
    EXPECT_TRUE(watch.keptItsMinimumTime()) << "painted at " << watch.firstPaintAt << " ms, gone at " << watch.freedAt;
    EXPECT_EQ(run->form->Splash(), nullptr);
}

TEST_F(StartTest, TheFirstStartShowsTheSplashBeforeTheLanguageWarning) {
    ScopedSystemLanguage english(1033);
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "first run" : "later run");
        // A later run: one start and close first, so a key exists.
        if (!firstRun) Close(*Start());
        FakeClock clock;
        SplashWatch watch(clock);
        // Preset to true, so only the factory finding no splash at the warning can turn it false.
        m_journal.splashUpAtWarning = true;
        auto run = Start();
        ASSERT_TRUE(run->started);
        // The count grows across iterations. The first iteration warns once; the second adds one
        // in its extra start and one here, giving 3.
        ASSERT_EQ(m_journal.languageWarnings, firstRun ? 1 : 3);
        EXPECT_TRUE(watch.keptItsMinimumTime()) << "the splash stayed up for its minimum time";
        EXPECT_FALSE(m_journal.splashUpAtWarning) << "the warning stood in front of the splash";
        Close(*run);
        run.reset();
        // Removed so the next iteration, or the next test, starts without a configuration.
        QFile::remove(m_ini);
    }
}

TEST_F(StartTest, AnUnknownTransportByteFallsBackToRS232) {
    auto first = Start();
    Close(*first);
    QSettings s(m_ini, QSettings::IniFormat);
    QByteArray link = s.value(kKey + QStringLiteral("/Comunic")).toByteArray();
    // Overwrites the first byte of the stored transport settings with 7, a value the start does
    // not recognise.
    link[0] = 7;
    s.setValue(kKey + QStringLiteral("/Comunic"), link);
    s.sync();

    m_prompter->boxes.clear();
    auto run = Start();
    ASSERT_TRUE(run->started);
    ASSERT_EQ(m_prompter->boxes.size(), 1u);
    EXPECT_TRUE(m_prompter->boxes[0].box.text.startsWith(QStringLiteral("Drive de comunicação desconhecido")));
    // After the unknown-value box the start falls back to drive kind 1, with a first settings byte
    // of 0.
    EXPECT_EQ(m_journal.linkDriveKind, 1);
    EXPECT_EQ(m_journal.linkSettings[0], 0);
}

TEST_F(StartTest, PaletteResultsDecideWhetherTheStartGoesOn) {
    // Result 1 shows the missing-library box and the start goes on. Result 2 ends it, and no
    // command-line message is posted.
    m_journal.paletteResult = 1;
    auto missing = Start();
    EXPECT_TRUE(missing->started);
    EXPECT_EQ(m_prompter->texts(),
              QStringList(QStringLiteral("Uma ou mais bibliotecas de componentes não foi encontrada.\r\n"
                                         "Verifique as configurações e arquivos instalados.")));
    Close(*missing);

    m_prompter->boxes.clear();
    m_journal.paletteResult = 2;
    auto fatal = Start();
    EXPECT_FALSE(fatal->started);
    EXPECT_EQ(fatal->form->StartUpDone, 0);
    EXPECT_EQ(m_prompter->texts(),
              QStringList(QStringLiteral("Erro ao carregar bibliotecas para o dispositivo.\r\n(Zlk Série 201)\r\n"
                                         "O Vexa não poderá continuar dessa forma.\r\n"
                                         "Verifique os arquivos de biblioteca instalados.")));
    EXPECT_EQ(fatal->messages.count(WM_MAIN_COMMANDLINE), 0);
}

TEST_F(StartTest, ChangingTheTargetModelIsAnnouncedOnlyWhenAsked) {
    auto run = Start();
    ASSERT_TRUE(run->started);
    m_prompter->boxes.clear();
    m_journal.calls.clear();

    // Announced, the change loads the palette for model 1, refreshes macros once and sets the
    // link's model, in that order.
    run->form->SelectTargetDevice(mdl200, true);
    EXPECT_EQ(m_prompter->texts(), QStringList(QStringLiteral("Device alvo definido para: Zlk Série 200")));
    EXPECT_EQ(run->form->TargetModel, mdl200);
    EXPECT_EQ(run->form->DeviceBox()->currentData().toInt(), int(mdl200));
    EXPECT_EQ(m_journal.calls, (QStringList{QStringLiteral("palette.load 1"), QStringLiteral("palette.macros"),
                                            QStringLiteral("link.model 1")}));

    m_prompter->boxes.clear();
    // Selecting the current model does nothing. A change with false is made without a box.
    run->form->SelectTargetDevice(mdl200, true);  // no change
    run->form->SelectTargetDevice(mdl201, false); // change, not announced
    EXPECT_TRUE(m_prompter->boxes.empty());
    EXPECT_EQ(run->form->TargetModel, mdl201);

    m_journal.macrosFail = true;
    // With false a failed macro refresh shows no box; with true it shows the error.
    run->form->RefreshMacroList(false);
    EXPECT_TRUE(m_prompter->boxes.empty());
    run->form->RefreshMacroList(true);
    EXPECT_EQ(m_prompter->texts(), QStringList(QStringLiteral("Erro ao atualizar a lista de macros.")));
}

// The thrown text becomes StartUpFailure with no box shown, and the later close writes no
// configuration.
TEST_F(StartTest, AnExceptionEndsTheStartWithItsReason) {
    m_journal.paletteThrows = true;
    auto run = Start();
    EXPECT_FALSE(run->started);
    EXPECT_TRUE(run->form->StartUpFailure().contains(QStringLiteral("falha da paleta")));
    EXPECT_TRUE(m_prompter->boxes.empty());
    Close(*run);
    EXPECT_FALSE(KeyStored());
}

TEST_F(StartTest, ShowingTheWindowHidesTheMakersMenuAndAsksForTheVersionCheck) {
    auto run = Start();
    ASSERT_TRUE(run->started);
    run->form->show();
    QCoreApplication::processEvents();
    // The hidden menu's entry stays invisible once the window is shown.
    EXPECT_FALSE(run->form->HiddenMenu()->menuAction()->isVisible());
    // The version check is posted on the first show only; hiding and showing again adds none.
    EXPECT_EQ(run->messages.count(WM_MAIN_CHECKVERSION), 1);
    // First run without a docking framework: the default desktop again at show.
    EXPECT_EQ(run->messages.count(WM_MAIN_RESETDESKTOP), 2);
    run->form->hide();
    run->form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(run->messages.count(WM_MAIN_CHECKVERSION), 1);
}

TEST_F(StartTest, HelpOpensItsTopicsOrSaysThatItIsNotInstalled) {
    ScopedFakeHelp viewer;
    auto run = Start();
    ASSERT_TRUE(run->started);
    run->form->show();
    run->form->activateWindow();
    // F1 reaches the window only when it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(run->form.get()));
    const QString helpFile = m_dir.filePath(QStringLiteral("bin/Zlk200.chm"));
    // The menu item, F1 and a message box's Help button.
    const auto askForHelp = [&] {
        run->form->Action("acHlpHelp")->trigger();
        QTest::keyClick(run->form.get(), Qt::Key_F1);
        // Stands for a message box's Help button asking for a topic.
        BoxHelpCallback(25020);
    };

    // No help file: each one says so, one box each.
    askForHelp();
    // With no help file each of the three requests shows its own box, all with the same text.
    EXPECT_EQ(m_prompter->texts(), QStringList(3, MissingHelpText(helpFile)));
    EXPECT_TRUE(viewer.topics().empty());

    // Installed: the menu item opens topic 100, F1 the main window's own topic, the button its box's.
    QFile file(helpFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_prompter->boxes.clear();
    askForHelp();
    EXPECT_TRUE(m_prompter->boxes.empty()) << m_prompter->texts().join(u'|').toStdString();
    // Topics are opened in the order they were asked for.
    EXPECT_EQ(viewer.topics(), (std::vector<int>{100, 820, 25020}));
}

TEST_F(StartTest, HintsGoToTheLastStatusPanel) {
    auto run = Start();
    // Only the text after the bar is shown in the status panel.
    run->form->AppHint(QStringLiteral("Abrir|Abre um projeto existente"));
    EXPECT_EQ(run->form->StatusPanel(1)->text(), QStringLiteral("Abre um projeto existente"));
}

TEST(Splash, ReachesItsMinimumTimeCountedFromItsFirstPaint) {
    FakeClock clock;
    TFormSplash splash;
    EXPECT_EQ(splash.MinTimeReached, 0);
    EXPECT_EQ(splash.lbCompilerVersion->text(), QStringLiteral("Versão Compilador: 2.43"));
    const QString version = TVersionInformation(ProgramFile()).FileVersion;
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(splash.lbVersion->text(), QStringLiteral("Versão Vexa: ") + version);

    // Up but not painted yet (a window system that has not drawn it): time does not count.
    splash.setUpdatesEnabled(false);
    EXPECT_FALSE(splash.ShowPainted(50));
    clock.advance(100);
    EXPECT_EQ(splash.MinTimeReached, 0);
    splash.setUpdatesEnabled(true);
    ASSERT_TRUE(splash.ShowPainted(10000));
    // Counted from the first paint: 19 ms is short of the 20 ms minimum, and one more ms reaches
    // it.
    clock.advance(19);
    EXPECT_EQ(splash.MinTimeReached, 0);
    clock.advance(1);
    EXPECT_EQ(splash.MinTimeReached, 1);

    // With its notices hidden the first tick shows them and the second ends the wait.
    TFormSplash hidden;
    // With a notice hidden, the first 20 ms tick shows the notice instead of ending the wait, and
    // a second tick of 20 ms is needed.
    hidden.lbNotice[0]->hide();
    ASSERT_TRUE(hidden.ShowPainted(10000));
    clock.advance(20);
    EXPECT_EQ(hidden.MinTimeReached, 0);
    EXPECT_FALSE(hidden.lbNotice[0]->isHidden());
    clock.advance(20);
    EXPECT_EQ(hidden.MinTimeReached, 1);
}

TEST(AppExceptions, NoExceptionLeavesADelivery) {
    LogCapture log;
    QStringList handled;
    // The handler throws as well, to show that its own failure stays inside DeliverGuarded.
    SetAppExceptionHandler([&](std::exception_ptr e) {
        handled << ExceptionText(e);
        throw std::runtime_error("the handler fails too");
    });
    // An EZkError hands over its text, while throw 42 becomes the unknown-exception text. Both
    // deliveries return false, and a call that returns normally gives its own value.
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw EZkError(QStringLiteral("Erro interno 0001")); }));
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    SetAppExceptionHandler(nullptr);
    EXPECT_EQ(handled,
              (QStringList{QStringLiteral("Erro interno 0001"), QStringLiteral("Erro interno: exceção desconhecida")}));
    // Each one, and the handler's own failure, is logged in the shell's category.
    EXPECT_TRUE(log.warned("vexa.shell", QStringLiteral("Erro interno 0001")));
    EXPECT_TRUE(log.warned("vexa.shell", QStringLiteral("exceção desconhecida")));
    EXPECT_TRUE(log.warned("vexa.shell", QStringLiteral("the handler fails too")));
}

} // namespace
