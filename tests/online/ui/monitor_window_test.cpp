// Monitoring inside the compile window against the simulated controller: the lists follow the
// controller's memory while its program runs, waits inside commands survive a second press and
// a close, and silence stops the cycle. With VEXA_SCREENSHOT_DIR set, two pictures of the
// running monitoring are saved a second apart (docs/screenshots, taken under Xvfb).
#include "online/ui/compile_window.h"
#include "tests/online/program_session_fixture.h"

#include <QApplication>
#include <QTabWidget>

namespace {

void MonitorScreenshot(QWidget& w, const char* name) {
    const QByteArray dir = qgetenv("VEXA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name)));
}

class MonitorWindow : public SessionFixture {
protected:
    MonitorWindow() : SessionFixture(Transport::Tcp, 2) {}

    bool Idle() {
        return ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000);
    }
};

} // namespace

TEST_F(MonitorWindow, MonitoringARunningProgramFollowsTheControllersValues) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
    auto window = std::make_unique<TFormCompileInterface>(&comm);
    window->Session().DeviceFileName = dir.filePath(QStringLiteral("i2c_desc.txt"));
    window->SetDeviceModel(mdl201);
    window->resize(900, 560);
    window->show();
    window->OpenProgram(zlp);
    prompter->answers = {IDYES};
    ASSERT_TRUE(window->SendProgram());
    ASSERT_TRUE(Idle());
    TCplOnline& online = window->Online();
    online.Options.AutoMonitor = true;
    // The status reply after the send rebuilt the lists; ask again so auto-monitoring starts.
    ASSERT_TRUE(online.SendCmdStart());
    ASSERT_TRUE(ClockWaitUntil([&] { return online.IsMonitoring(); }, 10000));
    ASSERT_GE(online.VariableCount(), TCplOnline::kSystemVariableCount);
    EXPECT_TRUE(comm.ControllerStatus()[csFlags] & csfRunning);

    online.VariableAt(3)->Format.DisplayFormat = dfHex;
    online.VariableAt(5)->Format = {dfFactors, 0.1, 0};
    auto setValues = [&](int step) {
        for (int i = 0; i < 16; ++i) sim.setDataWord(i, std::uint16_t(100 * step + 7 * i));
        sim.setDataWord(16, 0);
        sim.setDataWord(17, std::uint16_t(1000 + step));
        sim.setNodeWord(0, std::uint16_t(step % 2 ? 0x1040 : 0x0080));
    };
    setValues(1);
    ASSERT_TRUE(ClockWaitUntil([&] { return online.VariableAt(16)->Value.Long == 1001; }, 20000));
    EXPECT_EQ(online.VariableAt(2)->Value.Word, 114);
    MonitorScreenshot(*window, "monitoring_1.png");

    setValues(2);
    ClockWaitFor(1000);
    ASSERT_TRUE(ClockWaitUntil([&] { return online.VariableAt(16)->Value.Long == 1002; }, 20000));
    EXPECT_EQ(online.VariableAt(2)->Value.Word, 214);
    EXPECT_EQ(online.NodeAt(1)->LampState, 2); // E10
    EXPECT_EQ(online.NodeAt(0)->LampState, 1); // E9
    MonitorScreenshot(*window, "monitoring_2.png");

    // Stop: the controller and the window's status both say so.
    online.StopMonitoring();
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(online.SendCmdStop());
    ASSERT_TRUE(ClockWaitUntil([&] { return (comm.ControllerStatus()[csFlags] & csfRunning) == 0; }, 5000));
    EXPECT_FALSE(sim.statusBlock()[0] & 1);
    window->close();
    EXPECT_FALSE(comm.Monitoring());
}

// A second password press and a close while the first press waits inside the window.
TEST_F(MonitorWindow, PressingAgainAndClosingDuringAWaitAreSafe) {
    auto window = std::make_unique<TFormCompileInterface>(&comm);
    window->show();
    TCplOnline& online = window->Online();
    online.Options.StatusAfterPassword = true;
    int pressed = 0;
    ClockSingleShot(3, &comm, [&] {
        ++pressed;
        online.SendProgPassword(); // nested inside the first one's wait
    });
    ClockSingleShot(60, &comm, [&] { window.reset(); });
    online.SendProgPassword();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(comm.Monitoring());
    ASSERT_TRUE(Idle());
}

// Sixty seconds without a reply from a running controller stop the cycle.
TEST_F(MonitorWindow, SilenceStopsTheCycle) {
    TCplZlkElementList nodes, vars;
    TCplOnline online(session.get(), &comm, &nodes, &vars);
    sim.setRunning(true);
    online.RequestStatus();
    ASSERT_TRUE(Idle());
    online.RebuildElementLists();
    ASSERT_TRUE(online.Monitor().StartMonitoring(true));
    sim.addFault(Fault{FaultKind::Drop});
    EXPECT_TRUE(ClockWaitUntil([&] { return !comm.Monitoring(); }, 61000 + 10000));
    EXPECT_FALSE(online.IsMonitoring());
}
