// The grid route search of re-routed conduits: an end that cannot be reached at all is told
// before any search (which would otherwise try every way there is on the area).

#include "model/diagram/route_grid.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(RouteGrid, AnEndOutOfReachIsToldWithoutASearch) {
    struct Case {
        const char* name;
        TPoint s, e;
        TZkRouteObstacles near;
        std::vector<TPoint> route; // empty: none
    };
    const std::vector<Case> cases = {
        {"E walled in by four bodies",
         {2, 10},
         {15, 10},
         {{}, {}, {{13, 8, 17, 9}, {13, 11, 17, 12}, {13, 8, 14, 12}, {16, 8, 17, 12}}},
         {}},
        {"S walled in by foreign pins", {5, 5}, {15, 12}, {{{4, 5}, {6, 5}, {5, 4}, {5, 6}}, {}, {}}, {}},
        {"E cut off by a body across the area", {2, 2}, {18, 18}, {{}, {}, {{0, 9, 20, 10}}}, {}},
        {"nothing in the way: an L", {2, 2}, {18, 18}, {}, {{2, 2}, {18, 2}, {18, 18}}},
        {"a gap in the body across the area", {2, 2}, {18, 18}, {{}, {}, {{0, 9, 15, 10}}}, {{2, 2}, {18, 2}, {18, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZkRouteGrid grid(c.s, c.e, {0, 0, 20, 20});
        EXPECT_EQ(grid.Route(c.near), c.route);
        if (c.route.empty())
            EXPECT_EQ(grid.SearchedStates(), 0u);
        else
            EXPECT_GT(grid.SearchedStates(), 0u);
    }
}

} // namespace
