// The page editor on the benchmark page (bench/bench_page.h: every element kind).
// Repaint: a 1600 x 1000 view at zoom 1 over pages of 1,000, 10,000 and 100,000 elements (the
// whole page is in view up to 10,000; the 100k page is ten times as tall, the view shows its
// first tenth); targets 16 ms for 10k and 40 ms for 100k. Moving: 1,000 selected objects
// dragged across the 100k page, frame by frame (the move and the paint it causes); target:
// every frame under 16 ms. Undo: one step (a block moved, then the snapshot taken and stored)
// on the 10k and the 100k page, targets 10 ms and 100 ms; the memory of a whole history of 21
// such steps against the size of the page's file, target under 2x. Copy and delete: 1,000
// selected objects copied for the clipboard (target 50 ms) and deleted, on the 10k and 100k
// pages.

#include "editor/ui/edit_page.h"
#include "bench/bench_page.h"
#include "bench/figures.h"
#include "platform/memory_tuning.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

using bench::FillPage;
using bench::ReportFigure;

TZkControl* AsControl(TZkSourceObject* object) { return ZkAsControl(object); }

struct Editor {
    explicit Editor(int elements = bench::kMedium, int zoom = 10, bool dots = true) {
        FillPage(page.Controller().Page(), elements);
        page.Controller().Page().SetCanvas(&page.Canvas());
        page.SetShowDots(dots);
        page.resize(1600, 1000);
        page.show();
        QApplication::processEvents();
        // The view itself is 1600 x 1000, beside the scroll bars.
        page.resize(1600 + page.width() - page.ClientWidth(), 1000 + page.height() - page.ClientHeight());
        page.SetZoom(zoom);
        QApplication::processEvents();
        page.Controller().SaveUndoState();
    }
    // An edit as the user makes one: a block a little further on.
    void MoveABlock(int step) {
        TZkControl* block = AsControl(page.Controller().Page().GetChild((step * 37) % page.Controller().Page().Count()));
        if (block) block->MoveTo({block->Bounds.Left + 1, block->Bounds.Top});
    }
    qsizetype FileBytes() {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        page.Controller().Page().SaveToStream(file);
        return file.size();
    }
    TEditPage page;
};

void BM_RepaintView(benchmark::State& state) {
    Editor e;
    for (auto _ : state) e.page.Repaint();
    state.counters["elements"] = e.page.Controller().Page().Count();
    state.counters["width"] = e.page.ClientWidth();
    state.counters["height"] = e.page.ClientHeight();
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMillisecond);

// The whole view repainted at zoom 1 (no dot grid: at zoom 1 it would be every pixel).
void BM_RepaintWholePage(benchmark::State& state) {
    const int elements = int(state.range(0));
    Editor e(elements, 1, false);
    bench::Timings t;
    for (auto _ : state) t.Time([&] { e.page.Repaint(); });
    const double target = elements == bench::kMedium ? 16 : elements == bench::kLarge ? 40 : 0;
    ReportFigure(state, "repaint_ms", bench::Median(t.Wall), target);
    state.counters["repaint_cpu_ms"] = bench::Median(t.Cpu);
    state.counters["elements"] = e.page.Controller().Page().Count();
    // What the canvas keeps to paint faster (its tables are bounded together).
    state.counters["kept_mb"] = double(e.page.Canvas().KeptBytes()) / (1 << 20);
}
BENCHMARK(BM_RepaintWholePage)->Arg(bench::kSmall)->Arg(bench::kMedium)->Arg(bench::kLarge)->Unit(benchmark::kMillisecond);

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// 1,000 objects of the page (its first hundred groups) selected by a rubber band, as the user
// selects them; the count selected (the benchmark is skipped with an error when not 1,000).
int SelectFirstThousand(benchmark::State& state, TEditPage& page) {
    QWidget* view = page.viewport();
    const int bandBottom = 4 * bench::kGroupHeight - 2;
    SendMouse(view, QEvent::MouseButtonPress, {0, bandBottom}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, {1599, 0}, Qt::NoButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, {1599, 0}, Qt::LeftButton, Qt::NoButton);
    const int selected = page.Controller().SelCount();
    if (selected != 1000)
        state.SkipWithError(
            QStringLiteral("the band selected %1 objects, not 1,000 (%2)")
                .arg(selected)
                .arg(QString::fromLatin1(page.Controller().SelectedObject() ? page.Controller().SelectedObject()->ClassName()
                                                                            : "-"))
                .toStdString()
                .c_str());
    return selected;
}

// 1,000 objects of the 100k page selected, then dragged by the mouse: each frame is one mouse
// move and the paint it asks for.
void BM_MoveSelection(benchmark::State& state) {
    Editor e(bench::kLarge, 1, false);
    TEditPage& page = e.page;
    // The drops stay on the page: the benchmark page reaches past the largest paper format.
    page.Controller().SetGridBounds({-100000, -100000, 100000, 100000});
    QWidget* view = page.viewport();
    const int selected = SelectFirstThousand(state, page);
    if (selected != 1000) return;
    // Grab the first block and drag it.
    const QPoint grab{3, 3};
    SendMouse(view, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, grab + QPoint(8, 8), Qt::NoButton, Qt::LeftButton);
    view->repaint();
    bench::Timings t;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPoint to = grab + QPoint(8 + step % 200, 8 + step % 150);
        t.Time([&] {
            SendMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            view->repaint();
        });
    }
    SendMouse(view, QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoButton);
    ReportFigure(state, "slowest_frame_ms", bench::Slowest(t.Wall), 16);
    state.counters["median_frame_ms"] = bench::Median(t.Wall);
    state.counters["selected"] = selected;
}
BENCHMARK(BM_MoveSelection)->Iterations(60)->Unit(benchmark::kMillisecond);

long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident memory of the program with the 100k page open in an editor and a full undo history
// of 21 steps (an element moved between snapshots). The figure is the whole process's: run it
// alone (--benchmark_filter=Memory) for a clean one.
void BM_MemoryOf100kPage(benchmark::State& state) {
    for (auto _ : state) {
        Editor e(bench::kLarge, 1, false);
        const double opened = double(ResidentKiB()) / 1024;
        TZkControl* moved = AsControl(e.page.Controller().Page().GetChild(0));
        for (int step = 0; step < 21; ++step) {
            if (moved) moved->MoveTo({moved->Bounds.Left + 1, moved->Bounds.Top});
            e.page.Controller().SaveUndoState();
        }
        state.counters["page_open_mb"] = opened;
        ReportFigure(state, "with_history_mb", double(ResidentKiB()) / 1024, 400);
    }
}
BENCHMARK(BM_MemoryOf100kPage)->Iterations(1)->Unit(benchmark::kMillisecond);

// One undo step as the editor takes it after an edit, over a series of 21 edits (a whole
// history): the median, and the first step apart, since it alone writes into memory the
// process has not used before (on this host the first touch of tens of megabytes costs
// hundreds of milliseconds at 100k).
void BM_UndoStep(benchmark::State& state) {
    const int elements = int(state.range(0));
    Editor e(elements, 1, false);
    bench::Timings t;
    int step = 0;
    for (auto _ : state) {
        e.MoveABlock(++step);
        t.Time([&] { e.page.Controller().SaveUndoState(); });
    }
    const double target = elements == bench::kMedium ? 10 : elements == bench::kLarge ? 100 : 0;
    ReportFigure(state, "undo_step_ms", bench::Median(t.Wall), target);
    state.counters["undo_step_cpu_ms"] = bench::Median(t.Cpu);
    state.counters["first_step_ms"] = t.Wall.empty() ? 0 : t.Wall.front();
    state.counters["first_step_cpu_ms"] = t.Cpu.empty() ? 0 : t.Cpu.front();
    state.counters["snapshot_bytes"] = double(e.page.Controller().History().At(e.page.Controller().UndoPos()).size());
}
BENCHMARK(BM_UndoStep)
    ->Arg(bench::kSmall)
    ->Arg(bench::kMedium)
    ->Arg(bench::kLarge)
    ->Iterations(TUndoHistory::kMaxSnapshots)
    ->Unit(benchmark::kMillisecond);

// The whole history after 21 steps on the 10k page against the size of its file.
void BM_UndoHistory21(benchmark::State& state) {
    Editor e(bench::kMedium, 1, false);
    for (auto _ : state) {
        for (int step = 0; step < TUndoHistory::kMaxSnapshots; ++step) {
            e.MoveABlock(step);
            e.page.Controller().SaveUndoState();
        }
    }
    const double file = double(e.FileBytes());
    const double history = double(e.page.Controller().History().StoredBytes());
    state.counters["file_bytes"] = file;
    state.counters["history_bytes"] = history;
    ReportFigure(state, "history_per_file", history / file, 2);
    // Restoring the oldest state rebuilds it through every difference.
    state.counters["oldest_bytes"] = double(e.page.Controller().History().At(0).size());
}
BENCHMARK(BM_UndoHistory21)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 objects of the page copied for the clipboard (the median of five copies; target 50 ms
// whatever the page's size: the copy writes and reads the selection and its neighbours, not
// the page), then deleted with the Delete key once per page (no target; it must not grow with
// the square of the page). Last: the copy of the 100k page leaves freed memory the process
// keeps for reuse, which the memory figure above would count.
void BM_CopyAndDelete(benchmark::State& state) {
    Editor e(int(state.range(0)), 1, false);
    TEditPage& page = e.page;
    if (SelectFirstThousand(state, page) != 1000) return;
    TZkPageSource clipboard;
    bench::Timings copy, erase;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) copy.Time([&] { page.Controller().CopySelectionInto(clipboard); });
        erase.Time([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(&page, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(&page, &release);
        });
    }
    ReportFigure(state, "copy_ms", bench::Median(copy.Wall), 50);
    state.counters["copy_cpu_ms"] = bench::Median(copy.Cpu);
    state.counters["copy_slowest_ms"] = bench::Slowest(copy.Wall);
    state.counters["delete_ms"] = bench::Median(erase.Wall);
    state.counters["copied"] = clipboard.Count();
    state.counters["left"] = page.Controller().Page().Count();
}
BENCHMARK(BM_CopyAndDelete)->Arg(bench::kMedium)->Arg(bench::kLarge)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
