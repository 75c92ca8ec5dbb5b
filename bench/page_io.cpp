// Writes a page of 10,000 elements to its file and reads it back: 2,000 groups of a block, a
// hook, a label and two conduits (block to hook, hook to label), every end wired both ways.

#include "bench/bench_page.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::FillPage;
using bench::kGroups;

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
