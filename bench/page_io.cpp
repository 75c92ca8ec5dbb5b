// Writes a page of 10,000 elements to its file and reads it back: 2,000 groups of a block, a
// hook, a label and two conduits (block to hook, hook to label), every end wired both ways.

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/files/page_source.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kGroups = 2000; // five elements each

void FillPage(TZkPageSource& page) {
    for (int g = 0; g < kGroups; ++g) {
        const int x = (g % 50) * 30;
        const int y = (g / 50) * 12;
        auto* block = page.AddNewChild<TZkBlock>();
        block->Name = QStringLiteral("B%1").arg(g);
        block->Bounds = {x, y, x + 6, y + 4};
        TZkConnection* out = block->AddPin();
        out->Bounds = {6, 2, 6, 2};
        out->Socket().Name = QStringLiteral("S");
        out->Socket().Direction = 1;
        out->Socket().Side = TZkSocket::SideRight;

        auto* hook = page.AddNewChild<TZkHook>();
        hook->Bounds = {x + 10, y + 2, x + 10, y + 2};
        auto* label = page.AddNewChild<TZkLabel>();
        label->Number = g;
        label->MoveTo({x + 14, y + 1});

        auto* toHook = page.AddNewChild<TZkConduit>();
        toHook->AddSegment({x + 6, y + 2}, {x + 10, y + 2});
        toHook->MoveTo({x + 6, y + 2});
        ZkLinkPins(out, toHook->StartPin());
        ZkLinkPins(toHook->EndPin(), hook->Pin());

        auto* toLabel = page.AddNewChild<TZkConduit>();
        toLabel->AddSegment({x + 10, y + 2}, {x + 14, y + 2});
        toLabel->MoveTo({x + 10, y + 2});
        ZkLinkPins(hook->Pin(), toLabel->StartPin());
        ZkLinkPins(toLabel->EndPin(), label->Pins.GetConnection(0));
    }
}

void BM_WritePage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    TZkPageSource page;
    FillPage(page);
    for (auto _ : state) {
        if (!page.SaveToFile(path)) state.SkipWithError("save failed");
    }
    state.counters["elements"] = page.Count();
}
BENCHMARK(BM_WritePage)->Unit(benchmark::kMillisecond);

void BM_ReadPage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    {
        TZkPageSource page;
        FillPage(page);
        if (!page.SaveToFile(path)) state.SkipWithError("save failed");
    }
    int count = 0;
    for (auto _ : state) {
        auto page = std::make_unique<TZkPageSource>();
        if (!page->LoadFromFile(path)) state.SkipWithError("load failed");
        count = page->Count();
        state.PauseTiming(); // freeing the page is not reading it
        page.reset();
        state.ResumeTiming();
    }
    state.counters["elements"] = count;
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
