// A full-size program download over a pseudo-terminal to the simulated controller, and its data
// phase beside a bare exchange of the same frames over a pseudo-terminal (write a frame, read its
// reply, nothing else). The download's own pauses (before the programming mode, before each
// sector erase and after the data, about 13 s for a full-size program) are part of the
// protocol, so the rates compared are those of its data phase: the 2546 chunk frames, sent one
// after the other with no pause between them, against the same frames exchanged bare, the two
// timed in turn in the same run so that a busy machine weighs on both alike.
//
// Without --benchmark_repetitions the repeated cases run 5 times (their medians are the
// figures); CI passes --benchmark_repetitions=1 for a quick run.
#include "bench/figures.h"
#include "link/net_comm_vexa.h"
#include "link/net_commands.h"
#include "tests/support/simctl/sim_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kPort = 9;
// The largest program the compile window sends: 159 blocks of 256 bytes.
constexpr int kWords = 159 * 256 / 2;

class FullImage final : public IProgramImage {
public:
    FullImage() : m_words(std::size_t(kWords) + 16, 0) {
        for (int i = 2; i < kWords; ++i) m_words[std::size_t(i)] = std::uint16_t(i * 31);
        m_words[1] = std::uint16_t(2 * kWords - 4);
        m_words[14] = 0xFFFF;
        m_hw.ScanList.fill(0xFFFF);
        m_hw.ScanList[0] = 1;
    }
    int GetImageWordCount() const override { return kWords; }
    std::uint16_t GetImageWord(int i) const override {
        return std::size_t(i) < m_words.size() ? m_words[std::size_t(i)] : 0;
    }
    void PadImage() override {}
    std::uint16_t GetCodeStartAddress() const override { return 0x3200; }
    TZkImageHwConfig GetImageHwConfig() const override { return m_hw; }

private:
    std::vector<std::uint16_t> m_words;
    TZkImageHwConfig m_hw;
};

// The pauses a download of kWords words on model 2 makes by design, in milliseconds.
int DesignedPauses() {
    const int r = 2 * (kWords % 256);
    const int m = r == 0 ? kWords / 256 : r > 255 ? kWords / 256 + 2 : kWords / 256 + 1;
    return 101 + 300 + 150 * (m + 1) + 150 + 100;
}

bool Download(simctl::SimController& sim, double& seconds, double& dataSeconds, int& chunkFrames) {
    const QString path = sim.openPty();
    qputenv("VEXA_COM9", path.toLocal8Bit());
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 0;
    s.RSPort = kPort;
    s.RSMinReplyTime = 0;
    s.MinReplyTime = 0;
    TZkNetCommVexa comm;
    comm.SetSettings(s);
    comm.SetNetAddress(1);
    comm.SetModel(2);
    comm.SetDriveKind(dkRS232);
    comm.SetActive(true);
    if (!comm.IsOpen()) return false;
    FullImage image;
    QElapsedTimer timer;
    // Progress counts 5 just before the first chunk and 1 after each: the data phase lies
    // between that step and the last chunk's.
    const int r = 2 * (kWords % 256);
    const int m = r == 0 ? kWords / 256 : r > 255 ? kWords / 256 + 2 : kWords / 256 + 1;
    const int c = kWords / 8 + 1;
    const int dataFrom = 5 + 5 + 5 + (m + 1) + 5;
    const int dataTo = dataFrom + c + 1;
    qint64 fromNs = 0, toNs = 0;
    comm.OnProgress = [&](TZkNetComm*, int, int done) {
        if (done == dataFrom && fromNs == 0) fromNs = timer.nsecsElapsed();
        if (done == dataTo && toNs == 0) toNs = timer.nsecsElapsed();
    };
    timer.start();
    const bool sent = comm.SendProgram(image);
    seconds = double(timer.nsecsElapsed()) / 1e9;
    dataSeconds = double(toNs - fromNs) / 1e9;
    chunkFrames = 0;
    for (const auto& e : sim.journal())
        if (!e.announcement && e.command == 20 && std::uint8_t(e.params[0]) == 8) ++chunkFrames;
    comm.SetActive(false);
    return sent;
}

void BM_DownloadOverPty(benchmark::State& state) {
    for (auto _ : state) {
        simctl::SimController sim(2);
        double seconds = 0, dataSeconds = 0;
        int frames = 0;
        if (!Download(sim, seconds, dataSeconds, frames)) {
            state.SkipWithError("download failed");
            return;
        }
        state.SetIterationTime(dataSeconds);
        state.counters["total_s"] = seconds;
        state.counters["pauses_s"] = DesignedPauses() / 1000.0;
        state.counters["frames"] = double(frames);
    }
}

// The chunk requests of the download's data phase (the first `count` of them).
std::vector<TZkNetRequest> Chunks(int count) {
    FullImage image;
    std::vector<TZkNetRequest> chunks;
    for (int k = 0; k <= kWords / 8 + 1 && k < count; ++k) {
        std::array<std::uint16_t, 8> words;
        for (int i = 0; i < 8; ++i) words[std::size_t(i)] = image.GetImageWord(8 * k + i);
        chunks.push_back(ProgramChunkRequest(std::uint16_t(0x3100 + 16 * k), words));
    }
    return chunks;
}

// The link with the download's own chunk step: the events between chunks, then the chunk as a
// step of the long operation (repeated up to 3 times while the controller says busy).
class ChunkLink final : public TZkNetCommVexa {
public:
    bool SendChunk(const TZkNetRequest& chunk) {
        PumpBetweenSteps();
        return RunStep(chunk, 1000, 3, false) == TStepResult::Done;
    }
};

// The link on the controller's pty at a speed (TCommSpeed index), two stop bits.
void OpenLink(TZkNetCommVexa& comm, simctl::SimController& sim, int speed) {
    const QString path = sim.openPty();
    qputenv("VEXA_COM9", path.toLocal8Bit());
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 0;
    s.RSPort = kPort;
    s.RSSpeed = std::int16_t(speed);
    s.RSMinReplyTime = 0;
    s.MinReplyTime = 0;
    comm.SetSettings(s);
    comm.SetNetAddress(1);
    comm.SetModel(2);
    comm.SetDriveKind(dkRS232);
    comm.SetActive(true);
}

// One chunk through the link as the download sends it; false (and the run marked failed) when
// it fails.
bool SendChunk(benchmark::State& state, ChunkLink& comm, const TZkNetRequest& chunk) {
    if (!comm.SendChunk(chunk)) {
        state.SkipWithError("chunk failed");
        return false;
    }
    return true;
}

// The chunks one after the other through the link, timed; -1 when one fails.
double TimeChunks(benchmark::State& state, ChunkLink& comm, const std::vector<TZkNetRequest>& chunks) {
    QElapsedTimer timer;
    timer.start();
    for (const TZkNetRequest& r : chunks)
        if (!SendChunk(state, comm, r)) return -1;
    state.counters["frames"] = double(chunks.size());
    return double(timer.nsecsElapsed()) / 1e9;
}

// A bare exchange on a controller's pty, set up as the link sets its port (38,400 baud, two stop
// bits): write a frame, read its reply, nothing else.
class BareExchange {
public:
    BareExchange(simctl::SimController& sim, const std::vector<TZkNetRequest>& requests) {
        const QString path = sim.openPty();
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        cfsetospeed(&t, B38400);
        cfsetispeed(&t, B38400);
        t.c_cflag |= CSTOPB;
        ::tcsetattr(m_fd, TCSANOW, &t);
        std::uint8_t sequence = 1;
        for (TZkNetRequest r : requests) {
            r.Sequence = sequence;
            sequence = sequence == 255 ? 1 : std::uint8_t(sequence + 1);
            m_frames.push_back({BuildFrame(r, 1), ExpectedReplyLength(r)});
        }
    }
    ~BareExchange() {
        if (m_fd >= 0) ::close(m_fd);
    }
    BareExchange(const BareExchange&) = delete;
    BareExchange& operator=(const BareExchange&) = delete;

    int Count() const { return int(m_frames.size()); }

    // Frame i exchanged, timed in seconds; -1 (and the run marked failed) on a failure.
    double Time(benchmark::State& state, int i) {
        const auto& [frame, replyLength] = m_frames[std::size_t(i)];
        QElapsedTimer timer;
        timer.start();
        if (::write(m_fd, frame.constData(), std::size_t(frame.size())) != frame.size()) {
            state.SkipWithError("write failed");
            return -1;
        }
        int got = 0;
        char buffer[64];
        while (got < replyLength) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) {
                state.SkipWithError("no reply");
                return -1;
            }
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) got += int(n);
        }
        return double(timer.nsecsElapsed()) / 1e9;
    }

private:
    int m_fd = -1;
    std::vector<std::pair<QByteArray, int>> m_frames;
};

// The download's data phase again, on its own and repeatable: the same chunk requests through
// the link (engine, RS-232 driver, serial component), one after the other; and taking turns with
// them, frame by frame, the same frames exchanged bare with a second controller, so that a busy
// machine weighs on both alike. The time is the link's; share_of_bare is its rate over the bare
// one (1: as fast as the bare exchange).
void BM_LinkChunksOverPty(benchmark::State& state) {
    simctl::SimController sim(2);
    simctl::SimController bareSim(2);
    ChunkLink comm;
    OpenLink(comm, sim, 9);
    const std::vector<TZkNetRequest> chunks = Chunks(kWords / 8 + 2);
    BareExchange bare(bareSim, chunks);
    for (auto _ : state) {
        std::vector<double> link, bareTimes;
        double linkCpu = 0, bareCpu = 0;
        for (int i = 0; i < bare.Count(); ++i) {
            // The processor time is read outside the timed spans (reading it is a system call).
            const double cpu0 = bench::ThreadCpuMs();
            QElapsedTimer timer;
            timer.start();
            if (!SendChunk(state, comm, chunks[std::size_t(i)])) return;
            link.push_back(double(timer.nsecsElapsed()) / 1e9);
            const double cpu1 = bench::ThreadCpuMs();
            const double seconds = bare.Time(state, i);
            if (seconds < 0) return;
            bareTimes.push_back(seconds);
            linkCpu += cpu1 - cpu0;
            bareCpu += bench::ThreadCpuMs() - cpu1;
        }
        const double linkSeconds = std::accumulate(link.begin(), link.end(), 0.0);
        const double bareSeconds = std::accumulate(bareTimes.begin(), bareTimes.end(), 0.0);
        state.SetIterationTime(linkSeconds);
        state.counters["frames"] = double(chunks.size());
        state.counters["bare_ms"] = bareSeconds * 1000;
        state.counters["share_of_bare"] = bareSeconds / linkSeconds;
        // The median of the shares frame by frame, which a stall of the busy machine does not
        // move, and the share of this thread's processor time.
        std::vector<double> shares;
        for (std::size_t i = 0; i < link.size(); ++i) shares.push_back(bareTimes[i] / link[i]);
        state.counters["median_share_of_bare"] = bench::Median(shares);
        state.counters["cpu_share_of_bare"] = bareCpu / linkCpu;
    }
}

// The data phase's chunks against a controller paced like a serial line at the baud rate given
// (8 data bits, 2 stop bits: 11 bits a byte): the time the frames need on the wire over the time
// taken is the share of the wire the link uses. 256 chunks, so one run stays short.
void BM_LinkChunksPaced(benchmark::State& state) {
    const int baud = int(state.range(0));
    const int speed = baud == 115200 ? 12 : 9;
    simctl::SimController sim(2);
    sim.setPacing(unsigned(baud));
    ChunkLink comm;
    OpenLink(comm, sim, speed);
    const std::vector<TZkNetRequest> chunks = Chunks(256);
    double wireSeconds = 0;
    for (const TZkNetRequest& r : chunks) wireSeconds += double(r.ParamCount + 8 + 6) * 11.0 / baud;
    for (auto _ : state) {
        const double seconds = TimeChunks(state, comm, chunks);
        if (seconds < 0) return;
        state.SetIterationTime(seconds);
        state.counters["wire_s"] = wireSeconds;
        state.counters["ratio_to_wire"] = wireSeconds / seconds;
    }
}

// The full download and the paced runs take seconds of designed or wire time each: one run.
BENCHMARK(BM_DownloadOverPty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(1);
BENCHMARK(BM_LinkChunksOverPty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LinkChunksPaced)
    ->Arg(38400)
    ->Arg(115200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // Repetitions follow --benchmark_repetitions; without it, 5.
    char fiveRepetitions[] = "--benchmark_repetitions=5";
    const bool given = std::any_of(argv, argv + argc,
                                   [](const char* a) { return std::string_view(a).starts_with("--benchmark_repetitions"); });
    std::vector<char*> args;
    args.reserve(std::size_t(argc) + 2);
    for (int i = 0; i < argc; ++i) {
        args.push_back(argv[i]);
        if (i == 0 && !given) args.push_back(fiveRepetitions);
    }
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
