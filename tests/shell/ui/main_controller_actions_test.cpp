// The main window's controller actions against the simulated controller over loopback TCP, in
// virtual time: opening the link, status, run and stop, monitoring with its check mark, the
// clock, the hard reset question, the programming password kept in the secret store, and the
// service windows that pause monitoring while they are open.
#include "calibration/ui/calibration_window.h"
#include "compiler/ui/compiler_log_window.h"
#include "link/comm_settings.h"
#include "link/link_settings.h"
#include "link/net_comm_vexa.h"
#include "online/ui/compile_window.h"
#include "online/ui/controller_dialogs.h"
#include "platform/program_folder.h"
#include "platform/pump_wait.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "service/ui/link_statistics_window.h"
#include "service/ui/memory_card_window.h"
#include "service/ui/rs232_buffer_window.h"
#include "service/ui/serial_search_window.h"
#include "service/ui/service_command_bar.h"
#include "shell/ui/main_form.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/fake_language.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class ProgramFactory final : public ShellFactory {
public:
    QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
    std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override { return nullptr; }
    // Tests talk to no one but the simulated controller.
    void startUpdateCheck(TFormMain&, bool) override {}
};

// Runs `fn` on the next modal dialog of type T once it shows (also while a window-modal
// notice of its own is up over it).
template <typename T>
void OnModal(std::function<void(T&)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        for (QWidget* w = QApplication::activeModalWidget(); w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<T*>(w)) {
                timer->stop();
                timer->deleteLater();
                fn(*dialog);
                return;
            }
        }
    });
    timer->start();
}

class MainControllerActions : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        OverrideProgramFolder(m_dir.filePath(QStringLiteral("bin")));
        m_previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(m_dir.filePath("settings.ini")));
        m_previousSecrets = InstallSecretStore(std::make_unique<FakeSecretStore>());
        QFile f(m_dir.filePath(QStringLiteral("bin/zkstdpk.dld")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x06\x89\x21\xDF\x01\x01\x00\x00\x00\x00", 10));
        f.close();
        clock.setSettled([this] { return Settled(); });

        main = std::make_unique<TFormMain>(factory);
        ASSERT_TRUE(main->StartUp());
        main->resize(1000, 700);
        main->show();
        QApplication::processEvents();
        comm = main->Link()->netComm();
        ASSERT_NE(comm, nullptr);
        const QByteArray settings = LoopbackSettings(sim.port(), 0).ToBytes();
        main->Config()->LinkSettings = settings;
        main->Link()->setSettings(settings);
        main->Link()->setDriveKind(dkTCP);
        // The options the compile window follows come from the configuration: no automatic
        // monitoring or password here, so each action's own effect shows.
        main->Config()->Params.NoAutoStopWarning = 1;
        main->Config()->Params.AutoMonitor = 0;
        main->Config()->Params.AutoSendPassword = 0;
        main->OnlineActions().ShowCompilerWindow();
        form = main->CompileForm();
        ASSERT_NE(form, nullptr);
        main->UpdateActions();
    }
    void TearDown() override {
        if (main) {
            if (main->CompileInterface()) main->CompileInterface()->closeWindow();
            main.reset();
        }
        InstallSecretStore(std::move(m_previousSecrets));
        InstallSettingsStore(std::move(m_previousStore));
        OverrideProgramFolder({});
    }

    bool Settled() const {
        const TZkNetCustomDrive* d = comm ? comm->Driver() : nullptr;
        if (!d) return true;
        if (d->State() == dsConnecting) return false;
        return d->BytesOut() == sim.bytesReceived() && d->BytesIn() == sim.bytesSent() && sim.delayedReplies() == 0;
    }
    // Triggers the action when its rule lets it; false when it was disabled.
    bool Trigger(const char* name) {
        main->UpdateActions();
        QAction* action = main->Action(name);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    bool Enabled(const char* name) {
        main->UpdateActions();
        return main->Action(name)->isEnabled();
    }
    bool Idle() {
        return ClockWaitUntil([&] { return !comm->IsBusy(); }, 5000);
    }
    bool OpenWithStatus() {
        if (!Trigger("acCommOpen")) return false;
        if (!ClockWaitUntil([&] { return comm->IsOpen() && comm->LinkState() == lsIdle; }, 5000)) return false;
        if (!Trigger("acZLKStatus")) return false;
        return ClockWaitUntil([&] { return comm->StatusTime().isValid(); }, 5000) && Idle();
    }
    bool Running() const { return (comm->ControllerStatus()[csFlags] & csfRunning) != 0; }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_previousStore;
    std::unique_ptr<SecretStore> m_previousSecrets;
    ScopedPrompter prompter;
    ScopedSystemLanguage language{1046};
    FakeClock clock;
    SimController sim{2};
    ProgramFactory factory;
    std::unique_ptr<TFormMain> main;
    TZkNetCommVexa* comm = nullptr;
    TFormCompileInterface* form = nullptr;
};

} // namespace

TEST_F(MainControllerActions, CommandsFollowTheirRulesAndReachTheController) {
    // Closed link: only opening, and what works without a link.
    EXPECT_FALSE(Enabled("acZLKStart"));
    EXPECT_FALSE(Enabled("acMMCConsulta"));
    EXPECT_TRUE(Enabled("acZLKChangeZKNetAddr"));
    ASSERT_TRUE(OpenWithStatus());
    EXPECT_FALSE(Enabled("acCommOpen"));
    EXPECT_TRUE(Enabled("acMMCConsulta"));

    sim.setRunning(false);
    ASSERT_TRUE(Trigger("acZLKStart"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Trigger("acZLKStatus"));
    ASSERT_TRUE(ClockWaitUntil([&] { return Running(); }, 5000));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Trigger("acZLKStop"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Trigger("acZLKStatus"));
    ASSERT_TRUE(ClockWaitUntil([&] { return !Running(); }, 5000));
    ASSERT_TRUE(Idle());

    // Monitoring: the start action carries the check mark and each action allows the other.
    ASSERT_TRUE(Trigger("acZLKMonitStart"));
    EXPECT_TRUE(form->Online().IsMonitoring());
    EXPECT_TRUE(main->Action("acZLKMonitStart")->isChecked());
    EXPECT_FALSE(Enabled("acZLKMonitStart"));
    EXPECT_FALSE(Enabled("acCommFindZLK"));
    ASSERT_TRUE(Trigger("acZLKMonitStop"));
    EXPECT_FALSE(form->Online().IsMonitoring());
    EXPECT_FALSE(main->Action("acZLKMonitStart")->isChecked());
    ASSERT_TRUE(Idle());

    // The hard reset asks first (default No): No sends nothing.
    const int controls = sim.frameCount(16);
    prompter->answers = {IDNO};
    ASSERT_TRUE(Trigger("acZLKHardReset"));
    EXPECT_EQ(sim.frameCount(16), controls);
    EXPECT_TRUE(prompter->texts().last().startsWith(QStringLiteral("Confirma execução do HARD RESET?")));

    // The clock dialog: Ok sends the clock.
    const int clocks = sim.frameCount(7);
    OnModal<TFormCplSetZLKClock>([](TFormCplSetZLKClock& d) { d.accept(); });
    ASSERT_TRUE(Trigger("acZLKSetClock"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sim.frameCount(7), clocks + 1);

    // The network address dialog changes the link's address; the controller's next frames carry it.
    OnModal<TFormCplEditZkNet>([](TFormCplEditZkNet& d) {
        d.edAddress->setText(QStringLiteral("7"));
        d.accept();
    });
    ASSERT_TRUE(Trigger("acZLKChangeZKNetAddr"));
    EXPECT_EQ(comm->NetAddress(), 7);
    // Closing is off while the request that follows the change is under way.
    ASSERT_TRUE(Idle());

    // The status request that follows the clock's reply may still be on its way: closing is
    // offered once the link is idle.
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Trigger("acCommClose"));
    EXPECT_FALSE(comm->IsOpen());
    EXPECT_TRUE(Enabled("acCommOpen"));
}

TEST_F(MainControllerActions, ARememberedPasswordGoesToTheSecretStoreOnly) {
    auto& secrets = static_cast<FakeSecretStore&>(CurrentSecretStore());
    OnModal<TFormCplEditPrgPassword>([](TFormCplEditPrgPassword& d) {
        d.edSenha->setText(QStringLiteral("ABC1234"));
        d.chkSavePsw->setChecked(true);
        d.accept();
    });
    ASSERT_TRUE(Trigger("acZLKSetSenhaProg"));
    EXPECT_EQ(comm->AccessPassword(), QStringLiteral("ABC1234"));
    EXPECT_EQ(secrets.items.value(main->Config()->Name()), QStringLiteral("ABC1234"));
    EXPECT_EQ(main->Config()->Params.password(), QStringLiteral("ABC1234"));

    // Without a store the password is used but not remembered, and the user is told.
    secrets.available = false;
    OnModal<TFormCplEditPrgPassword>([](TFormCplEditPrgPassword& d) {
        d.edSenha->setText(QStringLiteral("XYZ9876"));
        d.chkSavePsw->setChecked(true);
        d.accept();
    });
    ASSERT_TRUE(Trigger("acZLKSetSenhaProg"));
    EXPECT_EQ(comm->AccessPassword(), QStringLiteral("XYZ9876"));
    EXPECT_FALSE(main->Config()->Params.hasPassword());
    EXPECT_EQ(prompter->texts().last(), PasswordNotRememberedText());
}

TEST_F(MainControllerActions, ServiceWindowsPauseMonitoringWhileOpen) {
    ASSERT_TRUE(OpenWithStatus());
    ASSERT_TRUE(Trigger("acZLKMonitStart"));
    ASSERT_TRUE(form->Online().IsMonitoring());

    bool pausedInCard = false;
    OnModal<TFormCplMMC>([&](TFormCplMMC& d) {
        pausedInCard = !form->Online().IsMonitoring() && form->Online().Monitor().Paused();
        d.reject();
    });
    ASSERT_TRUE(Trigger("acMMCConsulta"));
    EXPECT_TRUE(pausedInCard);
    EXPECT_TRUE(form->Online().IsMonitoring());

    bool pausedInBuffer = false, runEnabled = false, openEnabled = true;
    const int controls = sim.frameCount(16);
    OnModal<TFormCplBuffRS232>([&](TFormCplBuffRS232& d) {
        pausedInBuffer = !form->Online().IsMonitoring();
        // The window's tool bar reaches the compile window's commands.
        d.CommandBar->UpdateActions();
        runEnabled = d.CommandBar->Find(QStringLiteral("Executar programa"))->isEnabled();
        openEnabled = d.CommandBar->Find(QStringLiteral("Abrir"))->isEnabled();
        d.CommandBar->Find(QStringLiteral("Executar programa"))->trigger();
        Idle();
        d.reject();
    });
    ASSERT_TRUE(Trigger("acZLKBuffer232"));
    EXPECT_TRUE(pausedInBuffer);
    EXPECT_TRUE(runEnabled);
    EXPECT_FALSE(openEnabled);
    EXPECT_EQ(sim.frameCount(16), controls + 1);
    EXPECT_TRUE(form->Online().IsMonitoring());
    ASSERT_TRUE(Trigger("acZLKMonitStop"));

    // One statistics window however often it is asked for.
    ASSERT_TRUE(Trigger("acCommErrorStat"));
    TFormCplErrorStats* stats = main->OnlineActions().ErrorStatsWindow();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(Trigger("acCommErrorStat"));
    EXPECT_EQ(main->OnlineActions().ErrorStatsWindow(), stats);
    EXPECT_TRUE(stats->isVisible());

    // The console and the flash copy need the compile window.
    QAction* console = main->findChild<QAction*>(QStringLiteral("mnManualProtocol"));
    ASSERT_NE(console, nullptr);
    console->trigger();
    EXPECT_NE(main->OnlineActions().ManualProtocolWindow(), nullptr);
    main->CompileInterface()->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(main->OnlineActions().IsCompilerWindowOpen());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->OnlineActions().ManualProtocolWindow(), nullptr) << "the console closes with the compile window";
    QAction* flash = main->findChild<QAction*>(QStringLiteral("mnFlashCopy"));
    ASSERT_NE(flash, nullptr);
    flash->trigger();
    EXPECT_EQ(main->OnlineActions().FlashCopyWindow(), nullptr);
    EXPECT_EQ(prompter->texts().last(),
              QStringLiteral("A janela do compilador precisa estar aberta para utilizar essa função."));
}

namespace {

QList<TFormWarnAutoStopMonitor*> VisibleNotices() {
    QList<TFormWarnAutoStopMonitor*> notices;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<TFormWarnAutoStopMonitor*>(w); notice && notice->isVisible()) notices << notice;
    return notices;
}

// Clicks the notice's Ok through its window, as the window system delivers a click: a window
// that a modal one blocks never gets it.
void ClickOk(TFormWarnAutoStopMonitor* notice) {
    auto* ok = notice->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(notice->windowHandle(), nullptr);
    QTest::mouseClick(notice->windowHandle(), Qt::LeftButton, {}, ok->mapTo(notice, ok->rect().center()));
}

// The windows that keep the program running: shown, top level, belonging to no other window.
int PrimaryWindowsShown() {
    int count = 0;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && !w->transientParent() && w->type() != Qt::ToolTip) ++count;
    return count;
}

} // namespace

TEST_F(MainControllerActions, ThePauseNoticeComesUpOverTheWindowThatPausesAndGoesWithIt) {
    ASSERT_TRUE(OpenWithStatus());
    form->Online().Monitor().HideAutoStopWarning = false;
    ASSERT_TRUE(Trigger("acZLKMonitStart"));

    // Over the buffer window, which is modal; left unanswered, it goes when the window does.
    // It is window-modal to that window (its transient parent), the one stacking the window
    // manager keeps: a click in the window behind cannot lift that window over it.
    int noticesInBuffer = 0;
    bool heldInFront = false;
    OnModal<TFormCplBuffRS232>([&](TFormCplBuffRS232& d) {
        PumpUntil([] { return !VisibleNotices().isEmpty(); }, 2000);
        noticesInBuffer = int(VisibleNotices().size());
        if (noticesInBuffer == 1) {
            TFormWarnAutoStopMonitor* notice = VisibleNotices().front();
            heldInFront = notice->parentWidget() == &d && notice->windowModality() == Qt::WindowModal &&
                          notice->windowHandle() && notice->windowHandle()->transientParent() == d.windowHandle() &&
                          QApplication::activeModalWidget() == notice;
        }
        d.reject();
    });
    ASSERT_TRUE(Trigger("acZLKBuffer232"));
    EXPECT_EQ(noticesInBuffer, 1);
    EXPECT_TRUE(heldInFront);
    QCoreApplication::processEvents();
    EXPECT_TRUE(VisibleNotices().isEmpty());

    // Over the card window: one notice, held in front of it the same way; a click answers it,
    // and the card window takes the input again.
    int noticesInCard = 0;
    bool cardHeldBehind = false;
    bool closedByClick = false;
    bool cardFreeAgain = false;
    OnModal<TFormCplMMC>([&](TFormCplMMC& d) {
        PumpUntil([] { return !VisibleNotices().isEmpty(); }, 2000);
        noticesInCard = int(VisibleNotices().size());
        if (noticesInCard == 1) {
            TFormWarnAutoStopMonitor* notice = VisibleNotices().front();
            cardHeldBehind = notice->parentWidget() == &d && notice->windowModality() == Qt::WindowModal &&
                             QApplication::activeModalWidget() == notice;
            ClickOk(notice);
            closedByClick = PumpUntil([] { return VisibleNotices().isEmpty(); }, 2000);
            cardFreeAgain = QApplication::activeModalWidget() == &d;
        }
        d.reject();
    });
    ASSERT_TRUE(Trigger("acMMCConsulta"));
    EXPECT_EQ(noticesInCard, 1);
    EXPECT_TRUE(cardHeldBehind);
    EXPECT_TRUE(closedByClick);
    EXPECT_TRUE(cardFreeAgain);

    // A notice over the main window alone does not keep the program running once it closes.
    form->Online().Monitor().PauseMonitoring();
    ASSERT_TRUE(PumpUntil([] { return !VisibleNotices().isEmpty(); }, 2000));
    form->Online().Monitor().ResumeMonitoring(false);
    main->close();
    EXPECT_EQ(PrimaryWindowsShown(), 0);
}

TEST_F(MainControllerActions, ToolWindowsOpenAtAPlaceOfTheirOwnInsideTheScreen) {
    // Without a place of their own the window manager chooses one, partly below the screen
    // at times; the main window here is larger than the offscreen screen.
    main->move(300, 200);
    const QRect available = main->screen()->availableGeometry();
    main->findChild<QAction*>(QStringLiteral("mnManualProtocol"))->trigger();
    main->findChild<QAction*>(QStringLiteral("mnFlashCopy"))->trigger();
    ASSERT_TRUE(Trigger("acCommErrorStat"));
    const QList<QWidget*> windows = {main->OnlineActions().ManualProtocolWindow(), main->OnlineActions().FlashCopyWindow(),
                                     main->OnlineActions().ErrorStatsWindow()};
    for (QWidget* w : windows) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
        EXPECT_TRUE(w->testAttribute(Qt::WA_Moved)) << w->windowTitle().toStdString();
        EXPECT_TRUE(available.contains(w->frameGeometry())) << w->windowTitle().toStdString();
    }
}

TEST_F(MainControllerActions, SerialSearchOnlyOverRS232AndItPutsTheSettingsBack) {
    ASSERT_TRUE(Trigger("acCommFindZLK"));
    EXPECT_EQ(prompter->texts().last(),
              QStringLiteral("A varredura para busca do Zlk só pode ser realizada através da porta serial (RS-232).\r\n"
                             "Configure o comunicador para utilizar esse meio de comunicação."));

    // RS-232 on ports that lead nowhere: nothing is found, and closing puts the settings back.
    for (int p = 1; p <= 6; ++p)
        qputenv(("VEXA_COM" + QByteArray::number(p)).constData(), m_dir.filePath("none").toLocal8Bit());
    TZkLinkSettings rs = TZkLinkSettings::FromBytes(main->Config()->LinkSettings);
    rs.Transport = 0;
    rs.RSPort = 9;
    rs.RSSpeed = spd38400;
    main->Config()->LinkSettings = rs.ToBytes();
    main->Config()->Params.AutoMonitor = 1;
    main->Link()->setSettings(main->Config()->LinkSettings);
    main->Link()->setDriveKind(dkRS232);
    const QByteArray before = main->Config()->LinkSettings;
    QStringList tries;
    OnModal<TFormZlkRSSearch>([&](TFormZlkRSSearch& d) {
        // One speed only, to keep it short.
        for (int i = 0; i < d.cklLstSpeed->count(); ++i)
            d.cklLstSpeed->item(i)->setCheckState(i == 4 ? Qt::Checked : Qt::Unchecked);
        d.btProcurar->click();
        tries = d.Core().Tries;
        d.btCancela->click();
    });
    ASSERT_TRUE(Trigger("acCommFindZLK"));
    EXPECT_EQ(tries.size(), 12); // COM1..COM6 x 19200 x None x two stop bits
    EXPECT_EQ(tries.first(), QStringLiteral("COM1 19200 None 1"));
    EXPECT_TRUE(prompter->texts().contains(QStringLiteral("Não foi possível localizar o Zlk")));
    EXPECT_EQ(main->Config()->LinkSettings, before);
    EXPECT_EQ(main->Config()->Params.AutoMonitor, 1);
    // The address the search talked to stays at 0, on the link and the compile window.
    EXPECT_EQ(comm->NetAddress(), 0);
    for (int p = 1; p <= 6; ++p) qunsetenv(("VEXA_COM" + QByteArray::number(p)).constData());
}

TEST_F(MainControllerActions, TheProgramClosesWithTheServiceWindowsOpen) {
    // The console hooks the link's trace: it must go before the link does.
    QAction* console = main->findChild<QAction*>(QStringLiteral("mnManualProtocol"));
    ASSERT_NE(console, nullptr);
    console->trigger();
    ASSERT_TRUE(Trigger("acCommErrorStat"));
    QPointer<QWidget> consoleWindow = main->OnlineActions().ManualProtocolWindow();
    ASSERT_TRUE(consoleWindow);
    main.reset();
    EXPECT_FALSE(consoleWindow);
}

TEST_F(MainControllerActions, TheOnlineOptionsComeFromTheConfiguration) {
    TConfigParams& p = main->Config()->Params;
    EXPECT_FALSE(form->Online().Options.AutoMonitor);
    EXPECT_TRUE(form->Online().Monitor().HideAutoStopWarning);
    p.AutoMonitor = 1;
    p.AutoStatusAfterPassword = 1;
    p.AutoSendPassword = 0;
    p.NoAutoStopWarning = 0;
    main->OnlineActions().ApplyOnlineOptions();
    EXPECT_TRUE(form->Online().Options.AutoMonitor);
    EXPECT_TRUE(form->Online().Options.StatusAfterPassword);
    EXPECT_FALSE(form->Online().Options.SendPasswordOnOpen);
    EXPECT_FALSE(form->Online().Monitor().HideAutoStopWarning);
    // "Não mostrar este aviso novamente" on the pause notice is kept in the configuration.
    ASSERT_TRUE(form->Online().OnHideAutoStopWarning);
    form->Online().OnHideAutoStopWarning();
    EXPECT_EQ(p.NoAutoStopWarning, 1);
}

TEST_F(MainControllerActions, ListVariablesWritesTheListsIntoTheCompilerLog) {
    EXPECT_FALSE(Enabled("acProgListVars")); // no program yet
    const QString zlp = m_dir.filePath(QStringLiteral("vazio.zlp"));
    ASSERT_TRUE(WriteZlp(zlp, ZlpText().Text()));
    form->OpenProgram(zlp);
    ASSERT_NE(form->Session().ProgramState(), 0);
    ASSERT_TRUE(Trigger("acProgListVars"));
    ASSERT_NE(main->Desktop().CompilerLog(), nullptr);
    const QStringList lines = main->Desktop().CompilerLog()->mmAeeMessages->toPlainText().split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("* NODOS *")));
    EXPECT_TRUE(lines.contains(QStringLiteral("* VARIÁVEIS *")));
    EXPECT_LT(lines.indexOf(QStringLiteral("* NODOS *")), lines.indexOf(QStringLiteral("* VARIÁVEIS *")));
}

TEST_F(MainControllerActions, CalibrationOpensOnlyWithTheCompileWindowClosed) {
    ASSERT_TRUE(Trigger("acQorCalibracao"));
    EXPECT_EQ(prompter->texts().last(),
              QStringLiteral("Para executar procedimento de calibração a janela do compilador precisa estar fechada."));

    main->CompileInterface()->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(main->OnlineActions().IsCompilerWindowOpen());
    bool shown = false;
    OnModal<TFormZkCalibra>([&](TFormZkCalibra& dialog) {
        shown = true;
        dialog.reject();
    });
    const qsizetype boxes = prompter->texts().size();
    ASSERT_TRUE(Trigger("acQorCalibracao"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(prompter->texts().size(), boxes);
}
