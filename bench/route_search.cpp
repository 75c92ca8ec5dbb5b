// The route search of a conduit that follows a moved block (TZkConduit::RouteAround) where it
// costs most: on a page of A0 size, and of A4 size for comparison.
//   - a walled-in end: a block right against the far end's pin leaves no way in, so no route
//     of three pieces and no grid route is found, near the ends or further out, with the other
//     conduits or without them (the grid search's flood tells each time that there is none);
//   - a route round a block as wide as the page but for a gap at one side, between ends that
//     leave and enter their pins up and down: the grid search finds the way through the gap.
// The pins sit on the bottom edge of P and the top edge of Q, at opposite corners of the page.

#include "model/diagram/conduit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The editor's limits of a page (grid units: 8 per mm less 12 mm of margin, a tenth of that),
// portrait.
constexpr TRect kA4{1, 1, 157, 227};
constexpr TRect kA0{1, 1, 662, 940};

struct Page {
    TRect limits;
    TPoint s; // on P's bottom edge
    TPoint e; // on Q's top edge
    TZkRouteObstacles obstacles;
};

Page MakePage(const TRect& limits, bool walledIn) {
    Page page;
    page.limits = limits;
    const int height = limits.Bottom - limits.Top;
    page.s = {limits.Left + 10, limits.Top + height / 10};
    page.e = {limits.Right - 12, limits.Top + height * 85 / 100};
    const TPoint s = page.s;
    const TPoint e = page.e;
    page.obstacles.Pins = {s, e};
    page.obstacles.Bodies = {{s.X - 5, s.Y - 10, s.X + 5, s.Y}, {e.X - 5, e.Y, e.X + 5, e.Y + 10}};
    if (walledIn) {
        page.obstacles.Bodies.push_back({e.X - 2, e.Y - 3, e.X + 2, e.Y - 1});
    } else {
        // Across the page below the middle, up to 5 units past Q's pin: a gap of 7 on the right.
        const int y = limits.Top + height * 45 / 100;
        page.obstacles.Bodies.push_back({limits.Left, y, e.X + 5, y + 4});
    }
    return page;
}

// The conduit as the move left it: along P's bottom edge, then down into Q.
std::unique_ptr<TZkConduit> ConduitOf(const Page& page) {
    auto conduit = std::make_unique<TZkConduit>();
    const TPoint corner{page.e.X, page.s.Y};
    conduit->AddSegment(page.s, corner);
    conduit->AddSegment(corner, page.e);
    return conduit;
}

void RouteSearch(benchmark::State& state, bool walledIn) {
    const bool a0 = state.range(0) != 0;
    const Page page = MakePage(a0 ? kA0 : kA4, walledIn);
    const TZkConduit::TReroute expected = walledIn ? TZkConduit::TReroute::NoRoute : TZkConduit::TReroute::Rerouted;
    state.SetLabel(a0 ? "A0" : "A4");
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TZkConduit> conduit = ConduitOf(page);
        state.ResumeTiming();
        const TZkConduit::TReroute result = conduit->RouteAround(page.obstacles, page.limits);
        if (result != expected) {
            state.SkipWithError("the route search answered otherwise than the page allows");
            break;
        }
        benchmark::DoNotOptimize(conduit->Segments.Count());
    }
}

void BM_WalledInEnd(benchmark::State& state) { RouteSearch(state, true); }
void BM_RouteAroundPageWideBlock(benchmark::State& state) { RouteSearch(state, false); }

// One grid search alone on the A0 page, over the area of the wider search (60 units round the
// ends): the walled-in end (0) and the way through the gap (1). A walled-in end costs
// RouteAround four of these (near and further out, with the other conduits and without).
void BM_OneGridSearchA0(benchmark::State& state) {
    const bool walledIn = state.range(0) == 0;
    const Page page = MakePage(kA0, walledIn);
    const int margin = TZkConduit::kFarRerouteMargin;
    const TRect area{std::max(kA0.Left, page.s.X - margin), std::max(kA0.Top, page.s.Y - margin),
                     std::min(kA0.Right, page.e.X + margin), std::min(kA0.Bottom, page.e.Y + margin)};
    state.SetLabel(walledIn ? "walled in" : "through the gap");
    for (auto _ : state) {
        const std::vector<TPoint> corners = TZkRouteGrid(page.s, page.e, area).Route(page.obstacles);
        if (corners.empty() != walledIn) {
            state.SkipWithError("the grid search answered otherwise than the page allows");
            break;
        }
        benchmark::DoNotOptimize(corners.data());
    }
}

BENCHMARK(BM_WalledInEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAroundPageWideBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneGridSearchA0)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
