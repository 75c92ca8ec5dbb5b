// The page editor on the 10,000-element page of the page benchmark (2,000 groups of a block, a
// hook, a label and two conduits): a full repaint of a 1600 x 1000 view at zoom 10; an undo step
// (one block moved, then the snapshot taken and stored) on that page and on ten times it; and
// the memory of a whole history of 21 such steps against the size of the page's file.

#include "editor/ui/edit_page.h"
#include "bench/bench_page.h"

#include <QApplication>
#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

using bench::FillPage;
using bench::kGroups;

struct Editor {
    explicit Editor(int copies = 1) {
        // Copies of the page lie on top of each other: only the amount of work matters here.
        for (int i = 0; i < copies; ++i) FillPage(*page.PageSource);
        page.PageSource->SetCanvas(&page.Canvas());
        page.ShowDots = true;
        page.resize(1600, 1000);
        page.show();
        QApplication::processEvents();
        // The view itself is 1600 x 1000, beside the scroll bars.
        page.resize(1600 + page.width() - page.ClientWidth(), 1000 + page.height() - page.ClientHeight());
        QApplication::processEvents();
        page.SaveUndoState();
    }
    // An edit as the user makes one: a block a little further on.
    void MoveABlock(int step) {
        auto* block = dynamic_cast<TZkControl*>(page.PageSource->GetChild((step * 37) % page.PageSource->Count()));
        if (block) block->MoveTo({block->Bounds.Left + 1, block->Bounds.Top});
    }
    qsizetype FileBytes() {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        page.PageSource->SaveToStream(file);
        return file.size();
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

// One undo step: the target is 10 ms for 10k elements and 100 ms for 100k.
void BM_UndoStep(benchmark::State& state) {
    Editor e(int(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.MoveABlock(++step);
        state.ResumeTiming();
        e.page.SaveUndoState();
    }
    state.counters["elements"] = e.page.PageSource->Count();
    state.counters["snapshot_bytes"] = double(e.page.UndoList.At(e.page.UndoPos()).size());
}
BENCHMARK(BM_UndoStep)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The whole history after 21 steps on the 10k page: the target is under 2x the page's file.
void BM_UndoHistory21(benchmark::State& state) {
    Editor e;
    for (auto _ : state) {
        for (int step = 0; step < TUndoHistory::kMaxSnapshots; ++step) {
            e.MoveABlock(step);
            e.page.SaveUndoState();
        }
    }
    const double file = double(e.FileBytes());
    const double history = double(e.page.UndoList.StoredBytes());
    state.counters["file_bytes"] = file;
    state.counters["history_bytes"] = history;
    state.counters["history_per_file"] = history / file;
    // Restoring the oldest state rebuilds it through every difference.
    const QByteArray oldest = e.page.UndoList.At(0);
    state.counters["oldest_bytes"] = double(oldest.size());
}
BENCHMARK(BM_UndoHistory21)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
