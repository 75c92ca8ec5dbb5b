// A conduit that followed a moved block and now crosses a pin, a block's body or another
// conduit takes a free route: of three pieces near its old one where there is one, else the
// one with the fewest turns; with none, it says so and stays as it is.

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "tests/model/diagram_fixtures.h"
#include "tests/model/route_checks.h"
#include "tests/support/page_builder.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using RouteBounds = std::vector<TRect>; // each segment as start (Left, Top) and end (Right, Bottom)

RouteBounds BoundsOf(const TZkConduit& c) {
    RouteBounds r;
    for (int i = 0; i < c.Segments.Count(); ++i) r.push_back(c.Segment(i)->Bounds);
    return r;
}

// What the editor hands a re-route: every pin, every body and the other conduits' segments.
TZkRouteObstacles ObstaclesOf(const TTestSheet& sheet, const TZkConduit* conduit) {
    TZkRouteObstacles o;
    for (const auto& child : sheet.Children.Items()) {
        if (const auto* other = dynamic_cast<const TZkConduit*>(child.get())) {
            if (other == conduit) continue;
            for (int i = 0; i < other->Segments.Count(); ++i) o.Others.push_back(other->Segment(i)->Bounds);
        } else if (const auto* block = dynamic_cast<const TZkBlock*>(child.get())) {
            for (int p = 0; p < block->GetPins().Count(); ++p) o.Pins.push_back(block->GetPins().GetConnection(p)->Origin());
            if (!dynamic_cast<const TZkHook*>(block)) o.Bodies.push_back(block->Bounds);
        }
    }
    return o;
}

void MoveBy(TZkBlock* block, int dx, int dy) {
    const TPoint o = block->Bounds.TopLeft();
    block->BeginDrag(o.X, o.Y);
    bool handled = false;
    block->DragTo(handled, o.Y + dy, o.X + dx);
    block->EndDrag(); // the attached conduit's end follows its pin
}

TEST(ConduitReroute, BlockBodiesAreObstaclesTable) {
    using R = TZkConduit::TReroute;
    struct Case {
        const char* name;
        TPoint move;        // of Q, whose pin E is the conduit's far end
        bool blockOnTheWay; // R between the ends, pins on rows 11 and 13
        R result;
        RouteBounds after;     // for a re-route; otherwise the route stays as the move left it
        bool walledIn = false; // W right against E after the move, on its left
    };
    const std::vector<Case> cases = {
        {"the end would come into the pin through Q's own body",
         {-11, 0},
         false,
         R::Rerouted,
         {{10, 6, 12, 6}, {12, 6, 12, 16}, {12, 16, 13, 16}}},
        {"the end would run down Q's edge into the pin",
         {-7, 0},
         false,
         R::Rerouted,
         {{10, 6, 16, 6}, {16, 6, 16, 16}, {16, 16, 17, 16}}},
        {"the end would cross R's body on the pin's row, between R's pins",
         {0, -4},
         true,
         R::Rerouted,
         {{10, 6, 25, 6}, {25, 6, 25, 12}, {25, 12, 34, 12}}},
        {"Q under P: no route of three pieces leaves P and enters Q from outside, one of five does",
         {-20, 0},
         false,
         R::Rerouted,
         {{10, 6, 11, 6}, {11, 6, 11, 13}, {11, 13, 3, 13}, {3, 13, 3, 16}, {3, 16, 4, 16}}},
        {"a block right against E leaves no way in", {0, 4}, false, R::NoRoute, {}, true},
        {"nothing in the way", {0, 4}, false, R::Free, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestSheet sheet;
        PageBuilder b(sheet);
        TZkBlock* p = b.Block("P", {4, 4, 10, 8});
        TZkConnection* s = b.Pin(p, "S", 6, 2, TZkDirection(1)); // (10, 6)
        const int qx = c.blockOnTheWay ? 34 : 24;
        TZkBlock* q = b.Block("Q", {qx, 14, qx + 6, 18});
        TZkConnection* e = b.Pin(q, "E", 0, 2, TZkDirection(0)); // (qx, 16)
        if (c.blockOnTheWay) {
            TZkBlock* r = b.Block("R", {20, 10, 24, 14});
            b.Pin(r, "E", 0, 1, TZkDirection(0));
            b.Pin(r, "S", 4, 3, TZkDirection(1));
        }
        if (c.walledIn) b.Block("W", {qx + c.move.X - 2, 15 + c.move.Y, qx + c.move.X - 1, 17 + c.move.Y});
        const int column = c.blockOnTheWay ? 13 : 17;
        TZkConduit* conduit = b.Wire(s, e, {{column, 6}, {column, 16}});
        ASSERT_TRUE(TouchesBodiesOnlyAtItsPins(*conduit, ObstaclesOf(sheet, conduit).Bodies, {s->Origin(), e->Origin()}));

        MoveBy(q, c.move.X, c.move.Y);
        ASSERT_EQ(conduit->RouteEnd(), e->Origin());
        const RouteBounds moved = BoundsOf(*conduit);
        const TZkRouteObstacles obstacles = ObstaclesOf(sheet, conduit);
        EXPECT_EQ(conduit->RouteAround(obstacles, sheet.Bounds), c.result) << RouteText(*conduit);
        if (c.result == R::Rerouted) {
            EXPECT_EQ(BoundsOf(*conduit), c.after) << RouteText(*conduit);
            EXPECT_TRUE(TouchesBodiesOnlyAtItsPins(*conduit, obstacles.Bodies, {s->Origin(), e->Origin()}));
            EXPECT_FALSE(conduit->RouteCrosses(obstacles));
            EXPECT_EQ(conduit->Bounds.TopLeft(), s->Origin());
        } else {
            EXPECT_EQ(BoundsOf(*conduit), moved) << RouteText(*conduit);
        }
        EXPECT_EQ(conduit->RouteCrosses(obstacles), c.result == R::NoRoute);
        EXPECT_EQ(conduit->RouteStart(), s->Origin());
        EXPECT_EQ(conduit->RouteEnd(), e->Origin());
        EXPECT_EQ(s->ConnectedTo.IndexOf(conduit->StartPin()), 0);
        EXPECT_EQ(e->ConnectedTo.IndexOf(conduit->EndPin()), 0);
    }
}

// A hook (or an open end) left inside a block has no outside to be reached from: that body is
// no obstacle for the conduit ending there, so the move of the other end is not refused.
TEST(ConduitReroute, ABodyHoldingAnEndOfTheRouteIsNotAnObstacleForIt) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    TZkBlock* p = b.Block("P", {4, 2, 10, 8});
    TZkConnection* s = b.Pin(p, "S", 6, 3, TZkDirection(1)); // (10, 5)
    b.Block("Q", {20, 0, 30, 10});
    TZkHook* hook = b.Hook(25, 5);
    TZkConduit* conduit = b.Wire(s, hook->Pin());
    MoveBy(p, 0, 2);
    ASSERT_EQ(conduit->RouteStart(), s->Origin());
    const TZkRouteObstacles obstacles = ObstaclesOf(sheet, conduit);
    EXPECT_NE(conduit->RouteAround(obstacles, sheet.Bounds), TZkConduit::TReroute::NoRoute) << RouteText(*conduit);
    EXPECT_EQ(conduit->RouteStart(), s->Origin());
    EXPECT_EQ(conduit->RouteEnd(), (TPoint{25, 5}));
}

// The grid search's own rules, each deciding a small page: the route never runs along another
// conduit (it may cross one), and a way round that lies beyond the near margin is looked for
// further out.
TEST(ConduitReroute, GridSearchRulesTable) {
    struct Case {
        const char* name;
        TRect q;            // Q's body after the move; its input E on its left edge, 2 down
        TRect wall;         // a block in the way (none when empty)
        RouteBounds other;  // another conduit's route, from a pin of T at its first point
        RouteBounds before; // the conduit from S to E, as the move left it
        RouteBounds after;  // the free route it takes
    };
    const std::vector<Case> cases = {
        {"Q under P: the shortest way out of P runs along another conduit's column",
         {4, 14, 10, 18},
         {},
         {{40, 4, 11, 4}, {11, 4, 11, 14}},
         {{10, 6, 17, 6}, {17, 6, 17, 16}, {17, 16, 4, 16}},
         {{10, 6, 12, 6}, {12, 6, 12, 13}, {12, 13, 3, 13}, {3, 13, 3, 16}, {3, 16, 4, 16}}},
        {"a wall from the page's top edge down past the near margin: round its foot",
         {40, 4, 46, 8},
         {20, 0, 24, 21},
         {},
         {{10, 6, 40, 6}},
         {{10, 6, 19, 6}, {19, 6, 19, 22}, {19, 22, 39, 22}, {39, 22, 39, 6}, {39, 6, 40, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestSheet sheet;
        sheet.Bounds = {0, 0, 200, 200};
        PageBuilder b(sheet);
        TZkBlock* p = b.Block("P", {4, 4, 10, 8});
        TZkConnection* s = b.Pin(p, "S", 6, 2, TZkDirection(1)); // (10, 6)
        TZkBlock* q = b.Block("Q", c.q);
        TZkConnection* e = b.Pin(q, "E", 0, 2, TZkDirection(0));
        if (c.wall != TRect{}) b.Block("W", c.wall);
        if (!c.other.empty()) {
            TZkBlock* t = b.Block("T", {40, 2, 44, 6});
            TZkConduit* other = b.Add<TZkConduit>();
            for (const TRect& r : c.other) other->AddSegment(r.TopLeft(), r.BottomRight());
            ZkLinkPins(b.Pin(t, "S", 0, 2, TZkDirection(1)), other->StartPin());
        }
        TZkConduit* conduit = b.Add<TZkConduit>();
        for (const TRect& r : c.before) conduit->AddSegment(r.TopLeft(), r.BottomRight());
        ZkLinkPins(s, conduit->StartPin());
        ZkLinkPins(e, conduit->EndPin());
        ASSERT_EQ(conduit->RouteEnd(), e->Origin());
        const TZkRouteObstacles obstacles = ObstaclesOf(sheet, conduit);
        ASSERT_TRUE(conduit->RouteCrosses(obstacles));

        EXPECT_EQ(conduit->RouteAround(obstacles, sheet.Bounds), TZkConduit::TReroute::Rerouted) << RouteText(*conduit);
        EXPECT_EQ(BoundsOf(*conduit), c.after) << RouteText(*conduit);
        EXPECT_FALSE(conduit->RouteCrosses(obstacles)) << RouteText(*conduit);
        EXPECT_TRUE(TouchesBodiesOnlyAtItsPins(*conduit, obstacles.Bodies, {s->Origin(), e->Origin()}));
        EXPECT_EQ(conduit->RouteStart(), s->Origin());
        EXPECT_EQ(conduit->RouteEnd(), e->Origin());
    }
}

} // namespace
