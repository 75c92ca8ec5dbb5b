// Pre-compiling a whole project: 20 pages, 4,000 primitives and 10,000 conduits, pages joined
// by labels, the text written and enciphered.
//
// BM_PreCompileProject reports the pre-compilation's CPU time and, beside it, the cipher's over
// the text it wrote: rest_ms (everything but the cipher) against its 40 ms target. The
// BM_EncipherBesideBareCfb8 ratio is the cipher as the text file runs it against a bare
// libgcrypt Blowfish CFB8 loop over the same bytes (target: at most 1.1).
//
// Release build, one Execute under callgrind (instructions) and the best of 12 runs (wall and
// CPU time, measured in one sitting on the shared 8-core host at a load of about 16, so the
// times are inflated against a quiet host):
//                                  instructions   wall     CPU
//   each pin walked on its own        941 M       807 ms   296 ms   (28,000 walks)
//   walks shared, kinds per class     611 M       319 ms   172 ms   (4,000 walks)
// Of those, enciphering the 1.37 MB text is 380 M both times: Blowfish CFB8 runs one block per
// byte, each block waiting for the byte before, and libgcrypt's own CFB8 loop stays the fastest
// way (an ECB call per byte: 408 M instructions and slower for 1 MB). Deciphering has every
// register known beforehand and runs chunks through ECB at once: BM_DecipherText 95 -> 57 ms.
//
// Medians of 5, CPU time, on the shared host at a load of 20 to 30 (two runs of the same
// pre-compiler): total 218 / 232 ms, cipher 108 / 106 ms, rest 110 / 126 ms (rest_vs_target
// 2.7 / 3.2); the cipher at 0.997 / 1.008 of the bare loop. The rest is about 230 M instructions
// spread over walking, merging, numbering and writing 11,000 nodes (no part above 15 M); on a
// quiet host that is about twice the 40 ms target.
//
// Then: lines built as 8-bit text (no QString per line), element kinds looked up per class
// instead of dynamic_cast, socket records numbered before the walks and found through the
// socket's NodeIndex instead of hash maps, merging indexed by those numbers. One Execute under
// callgrind: the rest 230 M -> 124 M instructions (the text 84 M -> 24 M, nodes 125 M -> 82 M).
// Deciphering runs a chunk's registers through libgcrypt's CFB decipher (several blocks at a
// time): BM_DecipherText 73 / 91 -> 26 / 26 ms CPU. Medians of 5, CPU time, old and new
// binaries alternating in one run on the shared host at a load of 34 to 42: rest 204 / 76 ms
// before, 63 / 57 ms after (rest_vs_target 1.57 / 1.41: the target is not met on this host;
// what is left is mostly first touches of the pages' 48,000 sockets, spread over the walk,
// the numbering and the text); the cipher at 0.99 / 0.98 before and 1.006 / 0.999 after.
//
// Then: the records of the walk read through the pins' and members' own lists (a socket's record
// without asking its class), keep each pin's connected-to list, owner, type and direction, the
// blocks keep where their sockets' records start (building the nodes reads the records in
// order, not each block's lists and sockets), the node numbers are worked out on the records
// and stored once, and the parameters are named in the pass that numbers the sockets. One
// Execute under callgrind with a 4 MB last-level cache: the rest 118 M -> 107 M instructions,
// its last-level misses 1.11 M -> 0.83 M reads (0.26 M writes before and after). Medians of
// 5, CPU time, old and new alternating, two sittings of three on the shared host at a load of
// 12 to 14: rest 53.9 / 63.1 / 75.5 and 40.9 / 62.0 / 59.3 ms before, 44.7 / 52.7 / 54.8 and
// 51.6 / 48.9 / 46.9 ms after (about 61 -> 50 ms; the 40 ms target is not met at that load);
// the cipher at 0.995 to 1.015 of the bare loop before and after.
//
// Then: the walks read the records alone. Every page socket goes into a pointer table (at most
// three quarters full) instead of being found through its NodeIndex, the pins' connected-to
// lists are read while numbering, a conduit's pins, a label's number and a parameter's name
// come from the records; numbering asks for a page's children, their lists, controls, sockets
// and connected-to lists a few children ahead (every line their fields lie on); the text is
// written from the block records through each record's socket pointer (sockets and names asked
// for a few blocks ahead), and the enciphered file's buffer is sized once. One Execute under
// callgrind with a 4 MB last-level cache: the rest 118 M -> 131 M instructions (the prefetching
// passes and the table), its last-level read misses 0.82 M -> 0.60 M, of which 0.21 M fall in
// the prefetching passes; write misses 0.26 M before and after. Medians of 5, CPU time, old and
// new alternating on core 5 of the shared host at a load of 7 to 9 (the host's noise is large;
// a third sitting, where both ran at 180 to 250 ms at times, is left out): rest 50.3 / 38.2 / 38.7 /
// 39.4 / 49.8 and 43.2 / 54.9 / 49.9 / 57.1 / 42.1 ms before, 20.8 / 17.8 / 27.3 / 32.0 / 28.0
// and 33.5 / 33.5 / 32.1 / 33.5 / 22.6 ms after (medians 39.4 -> 27.3 and 49.9 -> 33.5 ms; the
// new at 0.56 and 0.61 of the old, the median of the pairs); the cipher at 1.006 / 0.997 of
// the bare loop before and 1.003 / 1.002 after. What is left (perf, the new build): numbering
// about a third (the first read of each of the 46,000 sockets and their controls, which no
// record can spare), writing the text a quarter (each socket and its name read once, the lines
// built and copied), the walks a fifth, merging and naming a tenth, and the file's write and
// sync.

#include "bench/figures.h"
#include "compiler/precompiler.h"
#include "compiler/zk_cipher.h"
#include "model/diagram/conduit.h"
#include "model/diagram/label.h"
#include "model/diagram/primitive.h"
#include "model/files/page_source.h"
#include "platform/memory_tuning.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kPages = 20;
constexpr int kBlocksPerPage = 200;
constexpr int kLabelsPerPage = 50;

void Link(TZkConnection* a, TZkConnection* b) {
    a->ConnectedTo.AddSocket(b);
    b->ConnectedTo.AddSocket(a);
}

template <class T>
T* AddChild(TZkPageSource& page) {
    auto child = std::make_unique<T>(&page);
    T* raw = child.get();
    page.Children.Add(std::move(child));
    return raw;
}

void Wire(TZkPageSource& page, TZkConnection* from, TZkConnection* to) {
    auto* conduit = AddChild<TZkConduit>(page);
    Link(from, conduit->Pins.GetConnection(0));
    Link(conduit->Pins.GetConnection(1), to);
}

TZkConnection* Pin(TZkBlock* block, const char* name, TZkDirection direction, TZkDataType type) {
    TZkConnection* pin = block->AddPin();
    pin->Socket().Name = QString::fromLatin1(name);
    pin->Socket().Direction = direction;
    pin->Socket().DataType = type;
    return pin;
}

// Each page: 200 blocks with an output S and inputs E1..E3 and two parameters; every S drives
// E1 of the next block and E2 of the third next (400 conduits); 50 labels shared by every page
// take S of every fourth block and feed E3 of another (100 conduits).
std::unique_ptr<TZkPageSource> MakePage(int index) {
    auto page = std::make_unique<TZkPageSource>();
    std::vector<TZkConnection*> s, e1, e2, e3;
    for (int i = 0; i < kBlocksPerPage; ++i) {
        auto* block = AddChild<TZkPrimitive>(*page);
        block->Name = QStringLiteral("B%1_%2").arg(index).arg(i);
        block->PrimitiveCode = 526;
        s.push_back(Pin(block, "S", 1, dtLogic));
        e1.push_back(Pin(block, "E1", 0, dtLogic));
        e2.push_back(Pin(block, "E2", 0, dtLogic));
        e3.push_back(Pin(block, "E3", 0, dtLogic));
        for (const char* name : {"Operando1", "Resultado"}) {
            TZkParameter* parameter = block->AddParameter();
            parameter->Socket().Name = QString::fromLatin1(name);
            parameter->Socket().DataType = dtInteger;
            parameter->Socket().Value = i % 3 ? QStringLiteral("V%1").arg(i) : QString::number(i);
        }
    }
    for (int i = 0; i < kBlocksPerPage; ++i) {
        Wire(*page, s[std::size_t(i)], e1[std::size_t((i + 1) % kBlocksPerPage)]);
        Wire(*page, s[std::size_t(i)], e2[std::size_t((i + 3) % kBlocksPerPage)]);
    }
    for (int k = 0; k < kLabelsPerPage; ++k) {
        auto* label = AddChild<TZkLabel>(*page);
        label->Number = k;
        Wire(*page, s[std::size_t(4 * k)], label->Pins.GetConnection(0));
        Wire(*page, label->Pins.GetConnection(1), e3[std::size_t(4 * k + 2)]);
    }
    return page;
}

// The figures are this thread's CPU time: the host is shared, and the sync of the file to disk
// is not computing (the wall time of the whole pre-compilation is reported beside it).
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::unique_ptr<TZkPageSource>> ProjectPages() {
    std::vector<std::unique_ptr<TZkPageSource>> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back(MakePage(p));
    return pages;
}

bool PreCompile(TPreCompiler& pc, const std::vector<std::unique_ptr<TZkPageSource>>& pages, const QString& output) {
    pc.Clear();
    pc.OutputFileName = output;
    for (int p = 0; p < kPages; ++p) pc.AddSource(pages[std::size_t(p)].get(), QStringLiteral("pagina%1.zkg").arg(p));
    pc.Execute();
    return pc.ErrorCount() == 0;
}

// The plain text a pre-compilation wrote.
QByteArray PlainText(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray text = file.readAll();
    ZkDecipherBuffer(text);
    return text;
}

// Blowfish CFB8 straight through libgcrypt, with the key byte and the register the text file
// uses: the floor for enciphering, one block per byte.
bool BareCfb8(QByteArray& buffer) {
    const unsigned char key = static_cast<unsigned char>(ZkCipherKey().at(0));
    unsigned char iv[8];
    std::memset(iv, 0xFF, sizeof iv);
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0)) return false;
    bool ok = gcry_cipher_setkey(h, &key, 1) == 0 && gcry_cipher_encrypt(h, iv, 8, nullptr, 0) == 0;
    gcry_cipher_close(h);
    if (!ok || gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB8, 0)) return false;
    ok = gcry_cipher_setkey(h, &key, 1) == 0 && gcry_cipher_setiv(h, iv, 8) == 0 &&
         gcry_cipher_encrypt(h, buffer.data(), std::size_t(buffer.size()), nullptr, 0) == 0;
    gcry_cipher_close(h);
    return ok;
}

// The whole pre-compilation, and beside it the cipher alone over the text it wrote: the rest
// (walking, naming, merging, numbering, writing the text) is the total less the cipher.
// Target: the rest under 40 ms (rest_vs_target below 1).
void BM_PreCompileProject(benchmark::State& state) {
    const auto pages = ProjectPages();
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("projeto.zlp"));
    TPreCompiler pc;
    double total = 0, cipher = 0, wall = 0;
    for (auto _ : state) {
        const double w0 = WallMs(), t0 = CpuMs();
        const bool ok = PreCompile(pc, pages, output);
        const double t1 = CpuMs(), w1 = WallMs();
        if (!ok) {
            state.SkipWithError("the project did not pre-compile");
            break;
        }
        QByteArray text = PlainText(output);
        const double t2 = CpuMs();
        ZkEncipherBuffer(text);
        const double t3 = CpuMs();
        benchmark::DoNotOptimize(text.data());
        total += t1 - t0;
        cipher += t3 - t2;
        wall += w1 - w0;
        state.SetIterationTime((t1 - t0) / 1e3);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["total_ms"] = total / n;
    state.counters["cipher_ms"] = cipher / n;
    state.counters["rest_ms"] = (total - cipher) / n;
    state.counters["rest_vs_target"] = (total - cipher) / n / 40.0;
    state.counters["wall_ms"] = wall / n;
    state.counters["nodes"] = double(pc.Nodes().size());
    state.counters["text_bytes"] = double(QFileInfo(output).size());
}
BENCHMARK(BM_PreCompileProject)->UseManualTime()->Unit(benchmark::kMillisecond);

// Enciphering the project's text as the pre-compiler does, beside the bare libgcrypt loop over
// the same bytes (which must come out equal). Target: ratio at most 1.1.
void BM_EncipherBesideBareCfb8(benchmark::State& state) {
    const auto pages = ProjectPages();
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("projeto.zlp"));
    TPreCompiler pc;
    if (!PreCompile(pc, pages, output)) {
        state.SkipWithError("the project did not pre-compile");
        return;
    }
    const QByteArray text = PlainText(output);
    double ours = 0, bare = 0;
    bool first = true;
    for (auto _ : state) {
        QByteArray a = text, b = text;
        a.detach();
        b.detach();
        // Alternate which runs first, so neither always finds the caches warm.
        const double t0 = CpuMs();
        const bool okA = first ? ZkEncipherBuffer(a) : BareCfb8(b);
        const double t1 = CpuMs();
        const bool okB = first ? BareCfb8(b) : ZkEncipherBuffer(a);
        const double t2 = CpuMs();
        ours += first ? t1 - t0 : t2 - t1;
        bare += first ? t2 - t1 : t1 - t0;
        state.SetIterationTime((first ? t1 - t0 : t2 - t1) / 1e3);
        first = !first;
        if (!okA || !okB || a != b) {
            state.SkipWithError("the two encipherments differ");
            break;
        }
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ours_ms"] = ours / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_EncipherBesideBareCfb8)->UseManualTime()->Unit(benchmark::kMillisecond);

// The decipher alone, over a text the size of that project's (about 1.37 MB).
QByteArray ProjectSizedText() {
    QByteArray text;
    for (int i = 0; text.size() < 1'370'000; ++i)
        text += QByteArrayLiteral("PAR \tOperando1       \tInteiro    \tNODE \t") + QByteArray::number(i % 9973) + "\r\n";
    return text;
}

void BM_DecipherText(benchmark::State& state) {
    QByteArray enciphered = ProjectSizedText();
    ZkEncipherBuffer(enciphered);
    for (auto _ : state) {
        QByteArray buffer = enciphered;
        if (!ZkDecipherBuffer(buffer)) state.SkipWithError("deciphering failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_DecipherText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
