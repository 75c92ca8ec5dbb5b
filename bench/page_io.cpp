// Page files of the benchmark page (bench/bench_page.h: every element kind) at 1,000, 10,000
// and 100,000 elements: writing (CPU; the sync to disk is measured apart), serialising alone,
// reading, and ten single reads of one file to show how far the slowest strays from the median.
// Targets: 10k write under 10 ms and read under 15 ms of CPU; 100k at most 12 times the 10k
// figure; the slowest of ten single reads at most twice their median.

#include "bench/bench_page.h"
#include "bench/figures.h"
#include "model/files/saver_device.h"
#include "platform/file_saver.h"
#include "platform/memory_tuning.h"

#include <QBuffer>
#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using bench::FillPage;
using bench::ReportFigure;
using bench::Timings;

// Median CPU figures of this run by benchmark and size: the 100k targets are 12 times the
// 10k figure (10k measured first; without it, 12 times the 10k target).
std::map<std::pair<int, int>, double> g_figures;
enum { kWrite, kRead, kSerialise };

double TargetFor(int what, int elements, double mediumTarget) {
    if (elements == bench::kMedium) return mediumTarget;
    if (elements == bench::kLarge) {
        const auto it = g_figures.find({what, bench::kMedium});
        return 12 * (it != g_figures.end() ? it->second : mediumTarget);
    }
    return 0; // no target for the small page
}

void Report(benchmark::State& state, int what, const char* name, const Timings& t, double mediumTarget) {
    const int elements = int(state.range(0));
    const double cpu = bench::Median(t.Cpu);
    g_figures[{what, elements}] = cpu;
    ReportFigure(state, std::string(name) + "_cpu_ms", cpu, TargetFor(what, elements, mediumTarget));
    state.counters["wall_ms"] = bench::Median(t.Wall);
    state.counters["elements"] = elements;
}

void BM_WritePage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    TZkPageSource page;
    FillPage(page, int(state.range(0)));
    // The steps of TZkSource::SaveToFile, timed apart: the new file opened and the page
    // written into it (the figure), then the sync to disk and the rename over the old file.
    Timings write;
    Timings sync;
    std::vector<double> saveCpu;
    for (auto _ : state) {
        FileSaver file(path);
        SaverDevice device(file);
        write.Time([&] {
            if (!file.open() || !device.open(QIODevice::WriteOnly) || !page.SaveToStream(device))
                state.SkipWithError("save failed");
        });
        sync.Time([&] {
            if (!file.commit()) state.SkipWithError("commit failed");
        });
        saveCpu.push_back(write.Cpu.back() + sync.Cpu.back());
    }
    Report(state, kWrite, "write", write, 10);
    state.counters["sync_cpu_ms"] = bench::Median(sync.Cpu);
    state.counters["sync_wall_ms"] = bench::Median(sync.Wall);
    state.counters["save_cpu_ms"] = bench::Median(saveCpu);
}
BENCHMARK(BM_WritePage)->Arg(bench::kSmall)->Arg(bench::kMedium)->Arg(bench::kLarge)->Unit(benchmark::kMillisecond);

// The object stream alone, into memory.
void BM_SerialisePage(benchmark::State& state) {
    TZkPageSource page;
    FillPage(page, int(state.range(0)));
    Timings t;
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        t.Time([&] {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!page.SaveToStream(static_cast<QIODevice&>(buffer))) state.SkipWithError("save failed");
        });
        bytes = data.size();
    }
    Report(state, kSerialise, "serialise", t, 0);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SerialisePage)->Arg(bench::kSmall)->Arg(bench::kMedium)->Arg(bench::kLarge)->Unit(benchmark::kMillisecond);

// The sync to disk, apart: the 10k file's bytes written and committed as a save does.
void BM_SyncPage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    QByteArray data;
    {
        TZkPageSource page;
        FillPage(page);
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!page.SaveToStream(static_cast<QIODevice&>(buffer))) state.SkipWithError("save failed");
    }
    Timings t;
    for (auto _ : state)
        t.Time([&] {
            if (!SaveFileBytes(path, data)) state.SkipWithError("write failed");
        });
    state.counters["sync_wall_ms"] = bench::Median(t.Wall);
    state.counters["sync_cpu_ms"] = bench::Median(t.Cpu);
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_SyncPage)->Unit(benchmark::kMillisecond);

QString WrittenPage(const QTemporaryDir& dir, int elements) {
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    TZkPageSource page;
    FillPage(page, elements);
    return page.SaveToFile(path) ? path : QString();
}

// The first read of a process also takes its memory from the system (every page of it
// faulted in): it is reported apart (first_read_cpu_ms), and the figure is that of the reads
// after it, as for the smaller pages, whose many iterations make the first one vanish.
void BM_ReadPage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WrittenPage(dir, int(state.range(0)));
    Timings first;
    {
        auto page = std::make_unique<TZkPageSource>();
        first.Time([&] {
            if (!page->LoadFromFile(path)) state.SkipWithError("load failed");
        });
    }
    state.counters["first_read_cpu_ms"] = first.Cpu.front();
    Timings t;
    int count = 0;
    for (auto _ : state) {
        auto page = std::make_unique<TZkPageSource>();
        t.Time([&] {
            if (!page->LoadFromFile(path)) state.SkipWithError("load failed");
        });
        count = page->Count();
        state.PauseTiming(); // freeing the page is not reading it
        page.reset();
        state.ResumeTiming();
    }
    Report(state, kRead, "read", t, 15);
    state.counters["loaded"] = count;
}
BENCHMARK(BM_ReadPage)->Arg(bench::kSmall)->Arg(bench::kMedium)->Arg(bench::kLarge)->Unit(benchmark::kMillisecond);

// Ten single reads of the 10k file, each into a fresh page freed before the next: the slowest
// against the median (wall time, which is what a user waits). The first is the first read of
// the process; the slowest of the nine after it against their median is reported beside
// (warm_slowest_over_median).
void BM_SingleReads(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WrittenPage(dir, bench::kMedium);
    Timings t;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            auto page = std::make_unique<TZkPageSource>();
            t.Time([&] {
                if (!page->LoadFromFile(path)) state.SkipWithError("load failed");
            });
        }
    }
    const double median = bench::Median(t.Wall);
    ReportFigure(state, "slowest_over_median", median > 0 ? bench::Slowest(t.Wall) / median : 0, 2);
    state.counters["median_wall_ms"] = median;
    state.counters["slowest_wall_ms"] = bench::Slowest(t.Wall);
    state.counters["slowest_cpu_ms"] = bench::Slowest(t.Cpu);
    if (t.Wall.size() > 1) {
        const std::vector<double> warm(t.Wall.begin() + 1, t.Wall.end());
        state.counters["first_wall_ms"] = t.Wall.front();
        state.counters["warm_slowest_over_median"] = bench::Slowest(warm) / bench::Median(warm);
    }
}
BENCHMARK(BM_SingleReads)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    return bench::RunBenchmarks(argc, argv);
}
