// Graphic monitors on the compile window while a program runs on the simulated controller: a
// live plot with recording, the stop when the lists are rebuilt (a sample already queued finds
// its variables freed), and the recording replayed as the same curves. With
// VEXA_SCREENSHOT_DIR set, the plotting window is saved as graphic_monitor.png (docs/screenshots,
// taken under Xvfb).
#include "online/ui/compile_window.h"
#include "tests/online/program_session_fixture.h"
#include "tests/online/ui/graphic_monitor_fixture.h"

#include <QFile>

namespace {

class GraphicMonitorSim : public SessionFixture {
protected:
    GraphicMonitorSim() : SessionFixture(Transport::Tcp, 2) {}

    void TearDown() override {
        for (auto& w : windows)
            if (w) delete w.data();
        window.reset();
        SessionFixture::TearDown();
    }

    // Values of the controller's data words for step k; E1 leaves the 0..1000 axis at times.
    void SetValues(int k) {
        sim.setDataWord(0, std::uint16_t((37 * k) % 1100));
        sim.setDataWord(1, std::uint16_t(500 + 20 * (k % 7)));
        sim.setDataWord(16, 0);
        sim.setDataWord(17, std::uint16_t(50 * (k % 15)));
    }

    std::unique_ptr<TFormCompileInterface> window;
    std::vector<QPointer<TFormMonitorVarGr>> windows;
};

} // namespace

TEST_F(GraphicMonitorSim, LivePlotStopAndReplayOfTheRecording) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
    window = std::make_unique<TFormCompileInterface>(&comm);
    window->Session().DeviceFileName = dir.filePath(QStringLiteral("i2c_desc.txt"));
    window->SetDeviceModel(mdl201);
    window->show();
    window->OpenProgram(zlp);
    prompter->answers = {IDYES};
    ASSERT_TRUE(window->SendProgram());
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    TCplOnline& online = window->Online();
    online.Options.AutoMonitor = true;
    ASSERT_TRUE(online.SendCmdStart());
    ASSERT_TRUE(ClockWaitUntil([&] { return online.IsMonitoring(); }, 10000));
    SetValues(0);

    TCplMonitorSource* source = CplMonitorSourceFor(window.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(CplMonitorSourceFor(window.get()), source);
    ASSERT_EQ(source->VariableCount(), online.VariableCount());

    const QString csv = dir.filePath(QStringLiteral("processo.csv"));
    MonitorSetup setup;
    setup.mode = TFormMonitorVarGr::gmRecord;
    setup.file = csv;
    setup.captions = {QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E9+E10")};
    setup.yMax = QStringLiteral("1000");
    TFormMonitorVarGr* live = OpenMonitor(*prompter, source, setup, QSize(560, 460));
    windows.emplace_back(live);
    ASSERT_EQ(live->Mode(), TFormMonitorVarGr::gmRecord);
    ASSERT_EQ(live->EntryCount(), 3);
    ASSERT_EQ(source->GraphicWindowCount(), 1);
    const int maxSamples = live->PlotImage().width() / 5 - 2; // no scrolling: the whole run stays in view
    ASSERT_GT(maxSamples, 40);

    for (int k = 1; live->SampleNumber() < 40; ++k) {
        SetValues(k);
        // The window samples on a message the decoding posts: its value comes a moment later.
        const auto shown = [&, value = (37 * k) % 1100] {
            return online.VariableAt(0)->Value.Word == value && live->Entry(0)->Value.Word == value;
        };
        ASSERT_TRUE(ClockWaitUntil(shown, 20000)) << k;
        ASSERT_LT(live->SampleNumber(), maxSamples);
    }
    // The window follows the controller's values.
    EXPECT_EQ(live->Entry(0)->Value.Word, online.VariableAt(0)->Value.Word);
    EXPECT_EQ(live->Entry(2)->Value.Long, online.VariableAt(16)->Value.Long);
    if (const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(live->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/graphic_monitor.png")));
    }

    // The lists are rebuilt while monitoring runs: the window stops and reads nothing freed.
    online.RebuildElementLists();
    ClockWaitFor(500);
    EXPECT_EQ(live->Mode(), TFormMonitorVarGr::gmStopped);
    EXPECT_EQ(live->windowTitle(), QStringLiteral("Monitoração Gráfica de Variáveis - INTERROMPIDO"));
    const std::int64_t samples = live->SampleNumber();
    ASSERT_EQ(live->HistoryCount(), samples);
    ClockWaitFor(2000);
    EXPECT_EQ(live->SampleNumber(), samples);
    online.StopMonitoring();
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));

    // One line per sample, and the replay draws the same curves.
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("\r\n"), samples);
    MonitorSetup replaySetup;
    replaySetup.mode = TFormMonitorVarGr::gmReplay;
    replaySetup.file = csv;
    replaySetup.columns = {0, 1, 2};
    replaySetup.yMax = QStringLiteral("1000");
    TFormMonitorVarGr* replay = OpenMonitor(*prompter, source, replaySetup, QSize(560, 460));
    windows.emplace_back(replay);
    ASSERT_EQ(replay->Mode(), TFormMonitorVarGr::gmReplay);
    EXPECT_EQ(replay->LinesShown(), samples);
    EXPECT_EQ(replay->Entry(2)->Value.DataType, dtLongInt);
    EXPECT_EQ(replay->CurrentX(), live->CurrentX());
    EXPECT_EQ(PlotBand(*replay), PlotBand(*live));
    for (int i = 0; i < 3; ++i) EXPECT_GT(CountColor(PlotBand(*live), live->Entry(i)->MarkColor), 100) << i;
}
