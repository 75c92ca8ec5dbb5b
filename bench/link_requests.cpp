// Requests per second through the link engine against the simulated controller on loopback,
// beside a bare socket exchanging the same frames.
#include "link/net_comm.h"
#include "platform/pump_wait.h"
#include "tests/support/simctl/sim_controller.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace {

TZkLinkSettings Loopback(quint16 port) {
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 1;
    s.TCPAddress = QStringLiteral("127.0.0.1");
    s.TCPPort = port;
    s.MinReplyTime = 0;
    return s;
}

void BM_EngineStatusRequests(benchmark::State& state) {
    simctl::SimController sim;
    TZkNetComm comm;
    comm.SetSettings(Loopback(sim.port()));
    comm.SetNetAddress(1);
    comm.SetDriveKind(dkTCP);
    comm.SetActive(true);
    if (!PumpUntil([&] { return comm.IsOpen(); }, 5000)) {
        state.SkipWithError("no connection");
        return;
    }
    bool replied = false;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest&) { replied = true; };
    TZkNetRequest status;
    status.Command = 17;
    for (auto _ : state) {
        replied = false;
        comm.SendRequest(status, 0);
        if (!PumpUntil([&] { return replied; }, 5000)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareSocketStatusRequests(benchmark::State& state) {
    simctl::SimController sim;
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    if (!PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
        state.SkipWithError("no connection");
        return;
    }
    TZkNetRequest status;
    status.Command = 17;
    std::uint8_t sequence = 1;
    for (auto _ : state) {
        status.Sequence = sequence;
        sequence = sequence == 255 ? 1 : std::uint8_t(sequence + 1);
        socket.write(BuildFrame(status, 1));
        socket.flush();
        if (!PumpUntil([&] { return socket.bytesAvailable() >= 42; }, 5000)) {
            state.SkipWithError("no reply");
            break;
        }
        benchmark::DoNotOptimize(socket.read(42));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EngineStatusRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareSocketStatusRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
