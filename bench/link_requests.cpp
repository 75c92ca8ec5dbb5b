// Requests per second through the link engine against the simulated controller on loopback,
// beside a bare socket exchanging the same frames, the two taking turns request by request so
// that a busy machine weighs on both alike. Medians of 5 runs; CI's short minimum time keeps
// its run quick.
#include "bench/figures.h"
#include "link/net_comm.h"
#include "link/net_commands.h"
#include "platform/pump_wait.h"
#include "tests/support/simctl/sim_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

TZkLinkSettings Loopback(quint16 port) {
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 1;
    s.TCPAddress = QStringLiteral("127.0.0.1");
    s.TCPPort = port;
    s.MinReplyTime = 0;
    return s;
}

// A bare socket on the controller: writes a frame, reads its reply, nothing else.
class BareSocket {
public:
    explicit BareSocket(quint16 port) {
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    bool Connected() {
        return PumpUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    bool Exchange() {
        m_status.Sequence = m_sequence;
        m_sequence = m_sequence == 255 ? 1 : std::uint8_t(m_sequence + 1);
        m_socket.write(BuildFrame(m_status, 1));
        m_socket.flush();
        if (!PumpUntil([&] { return m_socket.bytesAvailable() >= 42; }, 5000)) return false;
        benchmark::DoNotOptimize(m_socket.read(42));
        return true;
    }

private:
    QTcpSocket m_socket;
    TZkNetRequest m_status = StatusRequest();
    std::uint8_t m_sequence = 1;
};

// Status requests through the link engine and, in turn with each, the same request over a bare
// socket to the same controller. The time is the engine's; share_of_bare is its rate over the
// bare socket's (1: as fast as the bare socket).
void BM_EngineStatusRequests(benchmark::State& state) {
    simctl::SimController sim;
    TZkNetComm comm;
    comm.SetSettings(Loopback(sim.port()));
    comm.SetNetAddress(1);
    comm.SetDriveKind(dkTCP);
    comm.SetActive(true);
    BareSocket bare(sim.port());
    if (!PumpUntil([&] { return comm.IsOpen(); }, 5000) || !bare.Connected()) {
        state.SkipWithError("no connection");
        return;
    }
    bool replied = false;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest&) { replied = true; };
    const TZkNetRequest status = StatusRequest();
    QElapsedTimer timer;
    timer.start();
    qint64 bareNs = 0;
    qint64 engineNs = 0;
    std::vector<double> engineTimes, bareTimes;
    double engineCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        const double cpu0 = bench::ThreadCpuMs();
        const qint64 start = timer.nsecsElapsed();
        replied = false;
        comm.SendRequest(status, 0);
        if (!PumpUntil([&] { return replied; }, 5000)) {
            state.SkipWithError("no reply");
            break;
        }
        const qint64 middle = timer.nsecsElapsed();
        // The processor time is read outside the timed spans (reading it is a system call).
        const double cpu1 = bench::ThreadCpuMs();
        const qint64 bareStart = timer.nsecsElapsed();
        if (!bare.Exchange()) {
            state.SkipWithError("no bare reply");
            break;
        }
        const qint64 end = timer.nsecsElapsed();
        engineCpu += cpu1 - cpu0;
        bareCpu += bench::ThreadCpuMs() - cpu1;
        state.SetIterationTime(double(middle - start) / 1e9);
        engineNs += middle - start;
        bareNs += end - bareStart;
        engineTimes.push_back(double(middle - start));
        bareTimes.push_back(double(end - bareStart));
    }
    state.SetItemsProcessed(state.iterations());
    if (state.iterations() > 0 && engineNs > 0) {
        state.counters["bare_per_s"] = double(state.iterations()) * 1e9 / double(bareNs);
        state.counters["share_of_bare"] = double(bareNs) / double(engineNs);
        // The median of the shares request by request, which a stall of the busy machine does
        // not move, and the share of this thread's processor time.
        std::vector<double> shares;
        for (std::size_t i = 0; i < engineTimes.size(); ++i) shares.push_back(bareTimes[i] / engineTimes[i]);
        state.counters["median_share_of_bare"] = bench::Median(shares);
        state.counters["cpu_share_of_bare"] = bareCpu / engineCpu;
    }
}

BENCHMARK(BM_EngineStatusRequests)->Unit(benchmark::kMicrosecond)->UseManualTime()->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
