// The page editor on the 10,000-element page of the page benchmark (2,000 groups of a block, a
// hook, a label and two conduits): a full repaint of a 1600 x 1000 view at zoom 10, and one
// undo snapshot of the whole page.

#include "editor/ui/edit_page.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"

#include <QApplication>

#include <benchmark/benchmark.h>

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
