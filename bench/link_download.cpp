// A full-size program download over a pseudo-terminal to the simulated controller, beside a
// bare exchange of the same frames over the same pseudo-terminal (write a frame, read its
// reply, nothing else). The download's own pauses (before the programming mode, before each
// sector erase and after the data, about 13 s for a full-size program) are part of the
// protocol, so the rates compared are those of its data phase: the 2546 chunk frames, sent one
// after the other with no pause between them, against the same frames exchanged bare.
#include "link/net_comm_vexa.h"
#include "tests/support/simctl/sim_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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

struct Exchange {
    QByteArray frame;
    int replyLength;
};
std::vector<Exchange> g_frames; // the frames of the last download, in order

int ReplyLength(const QByteArray& frame) { return std::uint8_t(frame[5]) == 17 ? 42 : 6; }

bool Download(simctl::SimController& sim, double& seconds, double& dataSeconds) {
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
    g_frames.clear();
    for (const auto& e : sim.journal())
        if (!e.announcement && e.command == 20 && std::uint8_t(e.params[0]) == 8)
            g_frames.push_back({e.raw, ReplyLength(e.raw)});
    comm.SetActive(false);
    return sent;
}

void BM_DownloadOverPty(benchmark::State& state) {
    for (auto _ : state) {
        simctl::SimController sim(2);
        double seconds = 0, dataSeconds = 0;
        if (!Download(sim, seconds, dataSeconds)) {
            state.SkipWithError("download failed");
            return;
        }
        state.SetIterationTime(dataSeconds);
        state.counters["total_s"] = seconds;
        state.counters["pauses_s"] = DesignedPauses() / 1000.0;
        state.counters["frames"] = double(g_frames.size());
    }
}

// The chunk requests of the download's data phase (the first `count` of them).
std::vector<TZkNetRequest> Chunks(int count) {
    FullImage image;
    std::vector<TZkNetRequest> chunks;
    for (int k = 0; k <= kWords / 8 + 1 && k < count; ++k) {
        TZkNetRequest r;
        r.Command = 20;
        r.ParamCount = 35;
        r.SetP(1, 8);
        r.SetAddress(std::uint16_t(0x3100 + 16 * k));
        for (int i = 0; i < 8; ++i) {
            r.SetP(4 + 2 * i, std::uint8_t(image.GetImageWord(8 * k + i) & 0xFF));
            r.SetP(5 + 2 * i, std::uint8_t(image.GetImageWord(8 * k + i) >> 8));
        }
        chunks.push_back(r);
    }
    return chunks;
}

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

// One iteration: the chunks one after the other, timed; -1 (and the run marked failed) when one
// fails.
double TimeChunks(benchmark::State& state, TZkNetCommVexa& comm, const std::vector<TZkNetRequest>& chunks) {
    QElapsedTimer timer;
    timer.start();
    for (const TZkNetRequest& r : chunks) {
        if (!comm.ExecuteRequest(r, 1000) || comm.CurrentRequest().Reply[0] != 6) {
            state.SkipWithError("chunk failed");
            return -1;
        }
        QCoreApplication::processEvents();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    state.counters["frames"] = double(chunks.size());
    return seconds;
}

// The download's data phase again, on its own and repeatable: the same chunk requests through
// the link (engine, RS-232 driver, serial component), one after the other.
void BM_LinkChunksOverPty(benchmark::State& state) {
    simctl::SimController sim(2);
    TZkNetCommVexa comm;
    OpenLink(comm, sim, 9);
    const std::vector<TZkNetRequest> chunks = Chunks(kWords / 8 + 2);
    for (auto _ : state)
        if (TimeChunks(state, comm, chunks) < 0) return;
}

// The data phase's chunks against a controller paced like a serial line at the baud rate given
// (8 data bits, 2 stop bits: 11 bits a byte): the time the frames need on the wire over the time
// taken is the share of the wire the link uses. 256 chunks, so one run stays short.
void BM_LinkChunksPaced(benchmark::State& state) {
    const int baud = int(state.range(0));
    const int speed = baud == 115200 ? 12 : 9;
    simctl::SimController sim(2);
    sim.setPacing(unsigned(baud));
    TZkNetCommVexa comm;
    OpenLink(comm, sim, speed);
    const std::vector<TZkNetRequest> chunks = Chunks(256);
    double wireSeconds = 0;
    for (const TZkNetRequest& r : chunks) wireSeconds += double(r.ParamCount + 8 + 6) * 11.0 / baud;
    for (auto _ : state) {
        const double seconds = TimeChunks(state, comm, chunks);
        if (seconds < 0) return;
        state.counters["wire_s"] = wireSeconds;
        state.counters["ratio_to_wire"] = wireSeconds / seconds;
    }
}

void BM_BareExchangeOverPty(benchmark::State& state) {
    simctl::SimController sim(2);
    if (g_frames.empty()) {
        double seconds = 0, dataSeconds = 0;
        simctl::SimController first(2);
        if (!Download(first, seconds, dataSeconds)) {
            state.SkipWithError("download failed");
            return;
        }
    }
    const QString path = sim.openPty();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetospeed(&t, B38400);
    cfsetispeed(&t, B38400);
    t.c_cflag |= CSTOPB;
    ::tcsetattr(fd, TCSANOW, &t);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const Exchange& x : g_frames) {
            if (::write(fd, x.frame.constData(), std::size_t(x.frame.size())) != x.frame.size()) {
                state.SkipWithError("write failed");
                return;
            }
            int got = 0;
            char buffer[64];
            while (got < x.replyLength) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) {
                    state.SkipWithError("no reply");
                    return;
                }
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) got += int(n);
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["frames"] = double(g_frames.size());
    }
    ::close(fd);
}

BENCHMARK(BM_DownloadOverPty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LinkChunksOverPty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_LinkChunksPaced)->Arg(38400)->Arg(115200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_BareExchangeOverPty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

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
