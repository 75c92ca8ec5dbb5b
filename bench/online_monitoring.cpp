// Processor time of monitoring an unchanged controller: the compile window (rack with an HMI
// front and two expansion modules, display reading on, node and variable lists of a medium
// program) monitors the simulated controller over loopback TCP, whose values stay as they are.
// The figure is the program's processor time per second of monitoring (getrusage of the whole
// process; the controller runs in a child process of its own, so none of its time is counted),
// target under 10 % of a core. Beside it: replies per second, processor time per reply, paint
// events per second and the share of the window-system thread alone.
// Monitoring sends the next request as soon as a reply is handled, so the pace is the
// controller's: case /0 is a controller that answers at once (the cycle runs as fast as the
// program and the loopback allow), case /38400 one whose frames cross a 38400-baud line behind
// the TCP gateway (the link settings' default remote speed).
//
//     bench_online_monitoring [--monitor_seconds=N] (default 5; CI runs a short span)

#include "bench/figures.h"
#include "online/layout_provider.h"
#include "online/ui/compile_window.h"
#include "tests/support/simctl/sim_controller.h"

#include "platform/pump_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double g_seconds = 5.0;
// The controllers by the line speed they are paced at (0: not paced).
std::map<int, quint16> g_ports;
// This process's ends of the pipes that keep the controllers running.
std::vector<int> g_quitPipes;

// Runs the event loop as the program does, for `ms` milliseconds.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The controller in a process of its own: an HMI module and two expansion modules, values at
// rest. It serves until the program closes `quitPipe` (or ends).
pid_t StartController(unsigned baud, quint16& port, int& quitPipe) {
    int ready[2];
    int quit[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(quit, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::prctl(PR_SET_NAME, "simctl");
        ::close(ready[0]);
        ::close(quit[1]);
        for (int fd : g_quitPipes) ::close(fd); // those of the controllers started before
        int argc = 1;
        char name[] = "simctl";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        simctl::SimController sim(2);
        sim.setStatusByte(34, 2);
        sim.setDisplay(true, false);
        sim.setPacing(baud);
        const quint16 p = sim.port();
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &p, sizeof p);
        QSocketNotifier closed(quit[0], QSocketNotifier::Read);
        QObject::connect(&closed, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        app.exec();
        std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(quit[0]);
    quitPipe = quit[1];
    g_quitPipes.push_back(quitPipe);
    if (::read(ready[0], &port, sizeof port) != sizeof port) port = 0;
    ::close(ready[0]);
    return child;
}

// A layout of a medium program: the built-in items, 250 program nodes and 150 program words.
class MediumProgram : public ICplLayoutProvider {
public:
    std::vector<TCplLayoutEntry> NodeEntries() const override {
        std::vector<TCplLayoutEntry> out;
        const int builtIn[] = {6, 7, 12, 13, 11, 10, 9, 8};
        const char* names[] = {"E9", "E10", "RTS", "CTS", "DTR", "DSR", "DCD", "RI"};
        for (int i = 0; i < 8; ++i) out.push_back({0, QString::fromLatin1(names[i]), {}, builtIn[i], 0, 1, false});
        for (int i = 0; i < 250; ++i) out.push_back({1, QStringLiteral("NODO_%1").arg(i), {}, 32 + i, 0, 1, false});
        return out;
    }
    std::vector<TCplLayoutEntry> VariableEntries() const override {
        std::vector<TCplLayoutEntry> out;
        for (int i = 0; i < 17; ++i)
            out.push_back({2, QStringLiteral("E%1").arg(i + 1), QStringLiteral("V%1").arg(i), 2 * i, i == 16 ? 4 : 2,
                           TZkDataType(i == 16 ? dtLongInt : dtInteger), false});
        for (int i = 0; i < 150; ++i) {
            const TZkDataType type = i % 3 == 0 ? dtReal : i % 3 == 1 ? dtInteger : dtWord;
            const int words = type == dtReal ? 2 : 1;
            const int address = 34 + 4 * i;
            out.push_back(
                {3, QStringLiteral("VAR_%1").arg(i), QStringLiteral("V%1").arg(address / 2), address, words, type, false});
        }
        return out;
    }
};

// Counts paint events in the whole program.
class PaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        return false;
    }
};

void BM_MonitorUnchangedController(benchmark::State& state) {
    const quint16 port = g_ports[int(state.range(0))];
    if (port == 0) {
        state.SkipWithError("no simulated controller");
        return;
    }
    TZkNetCommVexa link;
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 1;
    s.TCPAddress = QStringLiteral("127.0.0.1");
    s.TCPPort = port;
    s.MinReplyTime = 0;
    link.SetSettings(s);
    link.SetNetAddress(1);
    link.SetModel(2);
    link.SetDriveKind(dkTCP);
    auto window = std::make_unique<TFormCompileInterface>(&link);
    window->SetDeviceModel(mdl201);
    window->resize(1280, 800);
    window->show();
    link.SetActive(true);
    if (!PumpUntil([&] { return link.IsOpen(); }, 5000)) {
        state.SkipWithError("the link did not open");
        return;
    }
    TCplOnline& online = window->Online();
    online.RequestStatus();
    if (!PumpUntil([&] { return !link.IsBusy() && link.StatusTime().isValid(); }, 5000)) {
        state.SkipWithError("no status");
        return;
    }
    online.SetLayout(std::make_shared<MediumProgram>());
    online.RebuildElementLists();
    if (!window->Rack->HasIHMModule() || window->lbVars->Count() < 150 || window->lbNodes->Count() < 250) {
        state.SkipWithError("the rack or the lists are not as expected");
        return;
    }
    online.ToggleDisplayRead();
    if (!online.Monitor().StartMonitoring(true)) {
        state.SkipWithError("monitoring did not start");
        return;
    }
    int replies = 0;
    int statusReplies = 0;
    const auto previous = link.OnReply;
    link.OnReply = [&](TZkNetComm* c, TZkNetRequest& r) {
        ++replies;
        if (r.Command == 17) ++statusReplies;
        if (previous) previous(c, r);
    };
    PaintCounter paints;
    qApp->installEventFilter(&paints);
    // A second to settle: the first values drawn, the display image read once.
    RunFor(1000);

    double cpuShare = 0, threadShare = 0, perSecond = 0, statusPerSecond = 0, cpuPerReply = 0, paintsPerSecond = 0;
    for (auto _ : state) {
        replies = statusReplies = 0;
        paints.Count = 0;
        QElapsedTimer wall;
        const double cpu0 = ProcessCpuSeconds();
        const double thread0 = bench::ThreadCpuMs();
        wall.start();
        RunFor(int(g_seconds * 1000));
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = ProcessCpuSeconds() - cpu0;
        cpuShare = cpu / seconds;
        threadShare = (bench::ThreadCpuMs() - thread0) / 1e3 / seconds;
        perSecond = replies / seconds;
        statusPerSecond = statusReplies / seconds;
        cpuPerReply = replies > 0 ? cpu * 1e6 / replies : 0;
        paintsPerSecond = paints.Count / seconds;
        state.SetIterationTime(seconds);
    }
    qApp->removeEventFilter(&paints);
    link.OnReply = previous;
    if (!link.Monitoring()) state.SkipWithError("monitoring stopped");
    online.StopMonitoring();
    bench::ReportFigure(state, "cpu_share", cpuShare, 0.10);
    state.counters["gui_thread_share"] = threadShare;
    state.counters["replies_per_s"] = perSecond;
    state.counters["status_replies_per_s"] = statusPerSecond;
    state.counters["cpu_us_per_reply"] = cpuPerReply;
    state.counters["paints_per_s"] = paintsPerSecond;
    window.reset();
}

BENCHMARK(BM_MonitorUnchangedController)->Arg(0)->Arg(38400)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // The controller first, before this process has any thread.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--monitor_seconds=", 18) == 0) {
            g_seconds = std::max(0.1, std::atof(argv[i] + 18));
            for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    std::vector<std::pair<pid_t, int>> controllers;
    for (unsigned baud : {0u, 38400u}) {
        int quitPipe = -1;
        quint16 port = 0;
        const pid_t pid = StartController(baud, port, quitPipe);
        g_ports[int(baud)] = port;
        if (pid > 0) controllers.emplace_back(pid, quitPipe);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    int result = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            result = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    for (const auto& [pid, quitPipe] : controllers) {
        ::close(quitPipe); // the controller ends when its end of the pipe closes
        ::waitpid(pid, nullptr, 0);
    }
    return result;
}
