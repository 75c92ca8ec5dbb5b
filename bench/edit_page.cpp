// The page editor on the 10,000-element page of the page benchmark (2,000 groups of a block, a
// hook, a label and two conduits): a full repaint of a 1600 x 1000 view at zoom 10, and one
// undo snapshot of the whole page.

#include "editor/ui/edit_page.h"
#include "bench/bench_page.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using bench::FillPage;
using bench::kGroups;

struct Editor {
    Editor() {
        FillPage(*page.PageSource);
        page.PageSource->SetCanvas(&page.Canvas());
        page.ShowDots = true;
        page.resize(1600, 1000);
        page.show();
        QApplication::processEvents();
        // The view itself is 1600 x 1000, beside the scroll bars.
        page.resize(1600 + page.width() - page.ClientWidth(), 1000 + page.height() - page.ClientHeight());
        QApplication::processEvents();
    }
    TEditPage page;
};

void BM_RepaintView(benchmark::State& state) {
    Editor e;
    for (auto _ : state) e.page.Repaint();
    state.counters["elements"] = e.page.PageSource->Count();
    state.counters["width"] = e.page.ClientWidth();
    state.counters["height"] = e.page.ClientHeight();
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond);

void BM_UndoSnapshot(benchmark::State& state) {
    Editor e;
    for (auto _ : state) e.page.SaveUndoState();
    state.counters["bytes"] = double(e.page.UndoList.At(e.page.UndoPos()).size());
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
