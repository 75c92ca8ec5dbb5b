// The compile window's rack against the simulated controller over loopback TCP: the modules follow
// the controller's expansion count and HMI, the lamps its state and images, and clicks on the
// rack force points, switch display reading and write the cursor variables. With
// VEXA_SCREENSHOT_DIR set, the window with an HMI display is saved as rack_display.png.
#include "online/ui/compile_window.h"
#include "online/ui/hmi_variables_dialog.h"
#include "tests/online/program_session_fixture.h"
#include "tests/online/ui/display_picture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>

#include <set>

namespace {

class RackOnline : public SessionFixture {
protected:
    RackOnline() : SessionFixture(Transport::Tcp, 2) {}

    void SetUp() override {
        SessionFixture::SetUp();
        window = std::make_unique<TFormCompileInterface>(&comm);
        window->SetDeviceModel(mdl201);
        window->resize(1000, 600);
        window->show();
    }
    void TearDown() override {
        window.reset();
        SessionFixture::TearDown();
    }
    bool Idle() {
        return ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000);
    }
    bool HoldStatus() {
        window->Online().RequestStatus();
        return Idle() && comm.StatusTime().isValid();
    }
    // Frames of a command in the journal, as (parameter 1, 16-bit address).
    std::vector<std::pair<int, int>> Frames(int command) const {
        std::vector<std::pair<int, int>> out;
        for (const auto& j : sim.journal())
            if (j.command == command && j.params.size() >= 3)
                out.emplace_back(std::uint8_t(j.params[0]), std::uint8_t(j.params[1]) | (std::uint8_t(j.params[2]) << 8));
        return out;
    }
    TClpZlkFront200Exp* Expansion(int moduleNumber) const {
        for (int i = 0; i < window->Rack->ModuleCount(); ++i)
            if (window->Rack->Module(i)->ModuleNumber() == moduleNumber)
                if (auto* e = qobject_cast<TClpZlkFront200Exp*>(window->Rack->Module(i))) return e;
        return nullptr;
    }

    std::unique_ptr<TFormCompileInterface> window;
};

} // namespace

TEST_F(RackOnline, RackFollowsTheControllersModulesAndState) {
    TCplZlkRack* rack = window->Rack;
    EXPECT_EQ(rack->ModuleCount(), 2) << "without a status: two expansions";
    EXPECT_NE(qobject_cast<TClpZlkFront201Cpu*>(rack->CpuFront()), nullptr);

    struct Case {
        int byte34;
        bool hmi;
        int expansions;
    };
    for (const Case& c : {Case{5, false, 6}, Case{0, false, 2}, Case{3, true, 4}, Case{40, false, 32}}) {
        sim.setStatusByte(34, std::uint8_t(c.byte34));
        sim.setDisplay(c.hmi, false);
        sim.setRunning(c.expansions == 6);
        ASSERT_TRUE(HoldStatus());
        EXPECT_EQ(rack->HasIHMModule(), c.hmi) << c.byte34;
        EXPECT_EQ(rack->ModuleCount() - (c.hmi ? 1 : 0), c.expansions) << c.byte34;
        if (c.hmi) {
            EXPECT_EQ(rack->Module(0)->ModuleNumber(), 0);
        }
        EXPECT_EQ(rack->Cpu()->LedExec()->LampState, c.expansions == 6 ? 2 : 1) << c.byte34;
        EXPECT_EQ(rack->Cpu()->LedEnerg()->LampState, 5) << "aqua on a model 2";
        EXPECT_EQ(Expansion(1)->Led(0)->LampState, 3) << "ATIVO";
    }
    EXPECT_EQ(rack->Cpu()->CaptionBox().Text, QStringLiteral("ZKNET %1").arg(comm.NetAddress()));

    // Closing the link: lamps off.
    comm.SetActive(false);
    ASSERT_TRUE(ClockWaitUntil([&] { return rack->Cpu()->LedEnerg()->LampState == 0; }, 5000));
    EXPECT_EQ(rack->ModuleCount(), 2);
}

TEST_F(RackOnline, MonitoringLightsTheExpansionLampsAndClicksForceThePoints) {
    sim.setStatusByte(34, 3); // M = 4: outputs at 30000, inputs at 30002
    ASSERT_TRUE(HoldStatus());
    window->Online().RebuildElementLists();
    sim.setIoWord(0, 0x0201);       // outputs: module 1 S1, module 2 S2
    sim.setIoWord(2, 0x8004);       // inputs: module 1 E3, module 2 E8
    sim.setIoWord(0, 0x0100, true); // module 2 S1 forced
    ASSERT_TRUE(window->Online().Monitor().StartMonitoring(true));
    TClpZlkFront200Exp* m1 = Expansion(1);
    TClpZlkFront200Exp* m2 = Expansion(2);
    ASSERT_TRUE(m1 && m2);
    ASSERT_TRUE(ClockWaitUntil([&] { return m1->Led(3)->LampState == 2 && m2->Led(9)->Forced; }, 20000));
    EXPECT_EQ(m1->Led(9)->LampState, 2);  // S1
    EXPECT_EQ(m2->Led(10)->LampState, 2); // S2
    EXPECT_EQ(m2->Led(8)->LampState, 2);  // E8
    EXPECT_EQ(m1->Led(1)->LampState, 1);
    EXPECT_FALSE(m1->Led(9)->Forced);
    // The lamp shows red on the screen.
    m1->repaint();
    EXPECT_EQ(m1->grab().toImage().pixelColor(m1->Led(3)->Rect().left() + 7, m1->Led(3)->Rect().top() + 7),
              QColor(255, 0, 0));
    window->Online().StopMonitoring();
    ASSERT_TRUE(Idle());

    // A double click on input E3 of module 2 toggles it: on, since the image bit is clear.
    // Inputs lie after the outputs of the four modules the images hold (3 reported, read as 4):
    // 30000 + 8 + 2 + 32, bit 10 of word 30002, where monitoring reads module 2's inputs back.
    sim.clearJournal();
    QTest::mouseDClick(m2, Qt::LeftButton, {}, m2->Led(3)->Rect().center());
    QTest::mouseRelease(m2, Qt::LeftButton, {}, m2->Led(3)->Rect().center()); // the double click's release
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Frames(2), (std::vector<std::pair<int, int>>{{0x41, 30042}}));
    EXPECT_EQ(sim.ioWord(2, true), 1u << 10);

    // The forcing menu on output S4 of module 1: "Forçar ligado".
    sim.clearJournal();
    const QPoint at = m1->Led(12)->Rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, m1->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(m1, &press);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, m1->mapToGlobal(at));
    QApplication::sendEvent(m1, &menu);
    QMenu* popup = window->Online().PopCplForcar();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->property("Tag").toInt(), 1);
    popup->actions().at(0)->trigger();
    popup->hide();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Frames(2), (std::vector<std::pair<int, int>>{{0x41, 30003}}));
}

TEST_F(RackOnline, HmiDisplayRefreshForcingAndCursorWrites) {
    sim.setDisplay(true, false);
    sim.setStatusByte(34, std::uint8_t(sim.statusBlock()[34] | 2));
    const std::vector<std::uint8_t> memory = DisplayMemory(DisplayPicture());
    const QByteArray picture(reinterpret_cast<const char*>(memory.data()), qsizetype(memory.size()));
    sim.setRam(sim.displayBase(), picture);
    ASSERT_TRUE(HoldStatus());
    window->Online().RebuildElementLists();
    TClpZlkFront201ExpIHM* ihm = window->Rack->IHMFront();
    ASSERT_NE(ihm, nullptr);

    // "ATUALIZAR" switches display reading on: the display shows the controller's memory.
    ASSERT_TRUE(window->Online().Monitor().StartMonitoring(true));
    QTest::mouseDClick(ihm, Qt::LeftButton, {}, ihm->LedByTag(ihmAtualizar)->Rect().center());
    QTest::mouseRelease(ihm, Qt::LeftButton, {}, ihm->LedByTag(ihmAtualizar)->Rect().center()); // the double click's release
    EXPECT_TRUE(window->Online().DisplayRead());
    EXPECT_TRUE(window->Online().IsMonitoring()) << "restarted";
    EXPECT_EQ(ihm->LedByTag(ihmAtualizar)->LampState, 2);
    auto dot = [&](int c, int r) { return (std::uint8_t(picture[r / 8 * 128 + c]) >> (r % 8)) & 1; };
    ASSERT_TRUE(ClockWaitUntil(
        [&] {
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 128; ++c)
                    if (ihm->Display().Dot(c, r) != bool(dot(c, r))) return false;
            return true;
        },
        20000));
    EXPECT_TRUE(ihm->Display().Dot(50, 52)) << "the bar";

    const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        window->resize(1150, 460);
        QApplication::processEvents();
        ASSERT_TRUE(window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/rack_display.png")));
    }

    window->Online().StopMonitoring();
    ASSERT_TRUE(Idle());

    // A lamp of the HMI: forced on while it is dark (BUZZ, address 21).
    sim.clearJournal();
    QTest::mouseDClick(ihm, Qt::LeftButton, {}, ihm->LedByTag(ihmBuzz)->Rect().center());
    QTest::mouseRelease(ihm, Qt::LeftButton, {}, ihm->LedByTag(ihmBuzz)->Rect().center()); // the double click's release
    ASSERT_TRUE(ClockWaitUntil([&] { return !Frames(2).empty(); }, 5000));
    EXPECT_EQ(Frames(2), (std::vector<std::pair<int, int>>{{0x41, 21}}));
    // The status asked for after the command rebuilds the lists (monitoring was stopped): let it.
    ASSERT_TRUE(ClockWaitUntil([&] { return !window->Session().RebuildPending(); }, 5000));
    ClockWaitFor(300);
    ASSERT_TRUE(Idle());

    // Cursor variables V3 (X) and V5 (Y) chosen in the dialog; a double click on the display
    // writes the dot's column and row into them.
    TFormCplIHMDiplayVars dialog(&window->Online());
    dialog.Preset(window->Online().VariableAt(3)->Id(), 0);
    EXPECT_EQ(dialog.pnSelectedVarX->text(), QStringLiteral("E4 | V3"));
    EXPECT_EQ(dialog.pnSelectedVarY->text(), QStringLiteral("(vazio)"));
    EXPECT_FALSE(dialog.edY->isEnabled());
    dialog.lbVars->SelectIndex(5);
    dialog.TakeY();
    EXPECT_EQ(dialog.SelectedY(), window->Online().VariableAt(5)->Id());
    dialog.edX->setText(QStringLiteral("128"));
    dialog.edY->setText(QStringLiteral("9"));
    dialog.ForceValues();
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(prompter->texts()[0], QStringLiteral("Valor de X deve estar entre 0 (zero) e 127."));
    QApplication::processEvents(); // the posted choice of variables
    EXPECT_EQ(ihm->CursorVarX()->SourceId, window->Online().VariableAt(3)->Id());
    EXPECT_EQ(ihm->CursorVarY()->SourceId, window->Online().VariableAt(5)->Id());

    sim.clearJournal();
    QTest::mouseDClick(ihm, Qt::LeftButton, {}, ihm->Display().Rect().topLeft() + QPoint(1 + 2 * 17, 1 + 2 * 9));
    QTest::mouseRelease(ihm, Qt::LeftButton, {},
                        ihm->Display().Rect().topLeft() + QPoint(1 + 2 * 17, 1 + 2 * 9)); // the double click's release
    ASSERT_TRUE(ClockWaitUntil([&] { return sim.dataWord(3) == 17 && sim.dataWord(5) == 9; }, 5000))
        << sim.dataWord(3) << " " << sim.dataWord(5) << " frames " << Frames(4).size() << " col " << ihm->MouseColumn()
        << " boxes " << prompter->boxes.size() << " "
        << (prompter->boxes.empty() ? std::string() : prompter->texts().back().toStdString()) << " y "
        << ihm->CursorVarY()->SourceId << " vs " << window->Online().VariableAt(5)->Id();

    // The read-outs show the chosen variables once values are read; a rebuild drops them.
    window->Online().DecodeValues();
    EXPECT_TRUE(ihm->CursorVarX()->HasSource);
    EXPECT_EQ(ihm->CursorVarX()->Caption, window->Online().VariableAt(3)->Caption);
    ASSERT_TRUE(Idle());
    window->Online().RebuildElementLists();
    window->Online().DecodeValues();
    EXPECT_FALSE(ihm->CursorVarX()->HasSource);
    EXPECT_FALSE(window->Online().XMCplWriteCursor(1, 1)) << "nothing chosen any more";
}

TEST_F(RackOnline, ControllerInfoChecksTheModel) {
    // Another known model: the window takes it, the rack its CPU front.
    window->SetDeviceModel(mdl200);
    ASSERT_NE(qobject_cast<TClpZlkFront200Cpu*>(window->Rack->CpuFront()), nullptr);
    ASSERT_EQ(qobject_cast<TClpZlkFront201Cpu*>(window->Rack->CpuFront()), nullptr);
    ASSERT_TRUE(HoldStatus());
    EXPECT_EQ(window->Session().DeviceModel(), mdl201);
    EXPECT_NE(qobject_cast<TClpZlkFront201Cpu*>(window->Rack->CpuFront()), nullptr);
    EXPECT_TRUE(prompter->boxes.empty());

    // An unknown hardware code: the error, and the window closes.
    sim.setStatusByte(csHardwareCode, 99);
    window->Online().RequestStatus(); // closing the window closes the link too
    ASSERT_TRUE(ClockWaitUntil([&] { return !window->isVisible(); }, 2000));
    ASSERT_GE(prompter->boxes.size(), 1u);
    EXPECT_EQ(prompter->texts()[0], QStringLiteral("Zlk informa código de modelo não reconhecido por essa versão do Vexa."));
}

namespace {

struct FakeLayout : ICplLayoutProvider {
    std::vector<TCplLayoutEntry> nodes, vars;
    std::vector<TCplLayoutEntry> NodeEntries() const override { return nodes; }
    std::vector<TCplLayoutEntry> VariableEntries() const override { return vars; }
};

} // namespace

TEST_F(RackOnline, ListsFromALayoutAndTheSignalsForGraphicMonitors) {
    auto layout = std::make_shared<FakeLayout>();
    layout->nodes = {{0, "E9", "", 6, 0, 1, false}, {0, "E10", "", 7, 0, 1, true}, {1, "Motor", "", 40, 0, 1, false}};
    layout->vars = {{2, "E1", "V0", 0, 2, dtInteger, false},
                    {3, "Nivel", "V20", 40, 2, dtReal, false},
                    {3, "Oculta", "V30", 60, 1, dtWord, true}};
    TCplOnline& online = window->Online();
    std::vector<int> countsAtStop;
    int samples = 0;
    QObject::connect(&online, &TCplOnline::MonitoringListsRebuilt, [&] { countsAtStop.push_back(online.VariableCount()); });
    QObject::connect(&online, &TCplOnline::MonitoredValuesChanged, [&] { ++samples; });

    ASSERT_TRUE(HoldStatus());
    online.RebuildElementLists();
    const int programCount = online.VariableCount();
    countsAtStop.clear();
    online.SetLayout(layout);
    online.RebuildElementLists();
    // The first stop comes while the old items still exist, the second with the new ones listed.
    EXPECT_EQ(countsAtStop, (std::vector<int>{programCount, 2}));
    ASSERT_EQ(online.VariableCount(), 2);
    EXPECT_EQ(online.VariableAt(1)->ShortLabel, QStringLiteral("V20"));
    EXPECT_EQ(online.VariableAt(1)->WordLength, 2);
    EXPECT_EQ(online.NodeAt(1)->Caption, QStringLiteral("Motor"));
    EXPECT_EQ(window->lbNodes->Count(), 2);

    // Monitoring decodes the layout's variables and lights its nodes; each read is a sample.
    const std::uint32_t real = ZkRealToFloat(3.140625); // high word first
    sim.setDataWord(20, std::uint16_t(real >> 16));
    sim.setDataWord(21, std::uint16_t(real & 0xFFFF));
    sim.setNodeWord(0, 1u << 6);     // E9
    sim.setNodeWord(2 + 0, 1u << 8); // Motor: bit 40 is bit 8 of the first application word
    ASSERT_TRUE(online.Monitor().StartMonitoring(true));
    ASSERT_TRUE(ClockWaitUntil([&] { return samples >= 2 && online.NodeAt(1)->LampState == 2; }, 20000));
    EXPECT_NEAR(online.VariableAt(1)->Value.Real, 3.140625, 1e-6);
    EXPECT_EQ(online.NodeAt(0)->LampState, 2);
    online.StopMonitoring();
}

TEST_F(RackOnline, LinkLampBlinksDuringALongOperationAndTheGaugeShows) {
    auto lamp = [&] { return window->CommLamp->palette().color(QPalette::Window); };
    ASSERT_TRUE(Idle());
    EXPECT_EQ(lamp(), QColor(0, 128, 0)) << "idle: the link's own colour";
    EXPECT_FALSE(window->GaugeCommLongRun->isVisible());
    comm.BeginLongOperation();
    EXPECT_TRUE(window->GaugeCommLongRun->isVisible());
    EXPECT_EQ(window->GaugeCommLongRun->value(), 0);
    EXPECT_EQ(window->GaugeCommLongRun->maximum(), 100);
    std::vector<QRgb> seen;
    for (int i = 0; i < 3; ++i) {
        clock.advance(500);
        seen.push_back(lamp().rgb());
    }
    // Windows colours 0x0080FF and 0x10FFFF, alternating every 500 ms.
    EXPECT_EQ(seen, (std::vector<QRgb>{QColor(0xFF, 0x80, 0x00).rgb(), QColor(0xFF, 0xFF, 0x10).rgb(),
                                       QColor(0xFF, 0x80, 0x00).rgb()}));
    comm.EndLongOperation();
    EXPECT_FALSE(window->GaugeCommLongRun->isVisible());
    clock.advance(1000);
    EXPECT_EQ(lamp(), QColor(0, 128, 0)) << "the blink stops with the operation";
}

class RackOnlinePty : public SessionFixture {
protected:
    RackOnlinePty() : SessionFixture(Transport::Pty, 2) {}
};

TEST_F(RackOnlinePty, FirstShowOpensAnRs232LinkWhenTheOptionSaysSo) {
    comm.SetActive(false);
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsOpen(); }, 2000));
    {
        TFormCompileInterface window(&comm);
        window.show();
        ClockWaitFor(300);
        EXPECT_FALSE(comm.IsOpen()) << "without the option";
        window.close();
    }
    TFormCompileInterface window(&comm);
    window.Online().Options.AutoOpenRs232 = true;
    window.show();
    EXPECT_TRUE(ClockWaitUntil([&] { return comm.IsOpen(); }, 3000));
}

TEST_F(RackOnline, StatusPageTakesInThePagesItHasRoomFor) {
    QTabWidget* tabs = window->PgCtrlCplElements;
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    };
    auto visibleTabs = [&] {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) out << tabs->tabText(i);
        return out;
    };
    window->resize(1000, 400);
    settle();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Status"));
    EXPECT_TRUE(visibleTabs().contains(QStringLiteral("CPU")));

    // A tall window: the pages move into the Status page, their tabs hide, the caption names them.
    window->resize(1400, 2000);
    settle();
    EXPECT_TRUE(tabs->tabText(0).startsWith(QStringLiteral("Status + CPU"))) << tabs->tabText(0).toStdString();
    EXPECT_FALSE(visibleTabs().contains(QStringLiteral("CPU")));
    QWidget* statusPage = window->findChild<QWidget*>(QStringLiteral("tabStatus"));
    QWidget* battery = window->findChild<QWidget*>(QStringLiteral("lbCPUVBat"));
    ASSERT_TRUE(statusPage && battery);
    EXPECT_TRUE(statusPage->isAncestorOf(battery));

    // Small again: everything goes back, in reverse order.
    window->resize(700, 400);
    settle();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Status"));
    EXPECT_EQ(visibleTabs(), (QStringList{"Status", "CPU", "Programa", "Config. Hardware", "Mensagens"}));
    EXPECT_FALSE(statusPage->isAncestorOf(battery));
}
