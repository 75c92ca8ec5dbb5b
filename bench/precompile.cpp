// Pre-compiling a whole project: 20 pages, 4,000 primitives and 10,000 conduits, pages joined
// by labels, the text written and enciphered.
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

#include "compiler/precompiler.h"
#include "compiler/zk_cipher.h"
#include "model/diagram/conduit.h"
#include "model/diagram/label.h"
#include "model/diagram/primitive.h"
#include "model/files/page_source.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

void BM_PreCompileProject(benchmark::State& state) {
    std::vector<std::unique_ptr<TZkPageSource>> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back(MakePage(p));
    QTemporaryDir dir;
    TPreCompiler pc;
    for (auto _ : state) {
        pc.Clear();
        pc.OutputFileName = dir.filePath(QStringLiteral("projeto.zlp"));
        for (int p = 0; p < kPages; ++p) pc.AddSource(pages[std::size_t(p)].get(), QStringLiteral("pagina%1.zkg").arg(p));
        pc.Execute();
        if (pc.ErrorCount() != 0) state.SkipWithError("the project did not pre-compile");
    }
    state.counters["nodes"] = double(pc.Nodes().size());
    state.counters["warnings"] = double(pc.WarningCount());
}
BENCHMARK(BM_PreCompileProject)->Unit(benchmark::kMillisecond);

// The cipher alone, over a text the size of that project's (about 1.37 MB).
QByteArray ProjectSizedText() {
    QByteArray text;
    for (int i = 0; text.size() < 1'370'000; ++i)
        text += QByteArrayLiteral("PAR \tOperando1       \tInteiro    \tNODE \t") + QByteArray::number(i % 9973) + "\r\n";
    return text;
}

void BM_EncipherText(benchmark::State& state) {
    const QByteArray text = ProjectSizedText();
    for (auto _ : state) {
        QByteArray buffer = text;
        if (!ZkEncipherBuffer(buffer)) state.SkipWithError("enciphering failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_EncipherText)->Unit(benchmark::kMillisecond);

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
