// Conduits, segments and hooks: routing, merging and normalising, re-attaching after a move,
// splitting at a hook and joining at one, dragging, hit tests, records and painting.

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/stream/source_stream.h"
#include "tests/model/diagram_fixtures.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>

#include <vector>

#include <gtest/gtest.h>

namespace {

// The comma expression calls RegisterTestClasses during static initialisation, so registration has
// already run before any test in this file starts; the flag itself is never read.
const bool g_conduitClassesRegistered = (RegisterTestClasses(), true);

using Route = std::vector<TRect>; // each segment as start (Left, Top) and end (Right, Bottom)

// Copies each segment's Bounds in list order. Bounds is not normalised, so a leftward piece keeps
// its start on the right, as in {20, 10, 13, 10}.
Route RouteOf(const TZkConduit& c) {
    Route r;
    for (int i = 0; i < c.Segments.Count(); ++i) r.push_back(c.Segment(i)->Bounds);
    return r;
}

// Reports each segment's Pending flag in the same order as RouteOf, so the two vectors line up
// index by index.
std::vector<bool> PendingOf(const TZkConduit& c) {
    std::vector<bool> p;
    for (int i = 0; i < c.Segments.Count(); ++i) p.push_back(c.Segment(i)->Pending);
    return p;
}

void SetRoute(TZkConduit& c, const Route& route) {
    for (const TRect& r : route) c.AddSegment(r.TopLeft(), r.BottomRight());
    if (!route.empty()) c.MoveTo(route.front().TopLeft());
}

// A link counts only when each side lists the other, so a one-sided ConnectedTo entry fails this
// check.
bool Linked(const TZkConnection* a, const TZkConnection* b) {
    return a->ConnectedTo.IndexOf(b) >= 0 && b->ConnectedTo.IndexOf(a) >= 0;
}

// A block with one pin whose absolute origin is P (the block sits at P, the pin at 0, 0).
TZkConnection* PinAt(PageBuilder& b, TPoint p, const QString& name = QStringLiteral("P")) {
    // The block spans 4 by 4 grid units from P, and the pin at offset 0, 0 therefore sits exactly
    // on P, which is what the reattach and join cases rely on.
    TZkBlock* block = b.Block(name, {p.X, p.Y, p.X + 4, p.Y + 4});
    return b.Pin(block, name, 0, 0, TZkDirection(0));
}

// Records each editor callback instead of acting on it, so a test can check that a conduit asked
// for its menu and never began a new conduit.
class TConduitHostProbe : public TZkEditorHost {
public:
    std::vector<TZkConnection*> started;
    struct Menu {
        TZkConduit* conduit;
        int x, y;
    };
    std::vector<Menu> menus;
    void BeginConduit(TZkConnection* pin) override { started.push_back(pin); }
    void ShowConduitMenu(TZkConduit* conduit, int x, int y) override { menus.push_back({conduit, x, y}); }
};

// ---------------------------------------------------------------------------------------
// Routing

TEST(ConduitRoute, PendingSegmentsFollowTheMouseHorizontalFirstAndAreReplaced) {
    // CanvasSheet paints at ten pixels per grid unit, which is why the pixel arguments below are
    // ten times the grid points they reach.
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkConduit* c = b.Add<TZkConduit>();
    c->MoveTo({10, 10});
    c->BeginRoute();
    EXPECT_TRUE(c->Routing);
    EXPECT_TRUE(c->EditState);

    c->RouteTo(150, 200); // grid (15, 20)
    // Pending pieces go out horizontal first, so the route from (10, 10) to (15, 20) turns at (15,
    // 10).
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 15, 10}, {15, 10, 15, 20}}));
    EXPECT_EQ(PendingOf(*c), (std::vector<bool>{true, true}));
    c->RouteTo(150, 250); // grid (15, 25): replaces, does not add
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 15, 10}, {15, 10, 15, 25}}));
    c->RouteTo(100, 100); // back at the start: nothing changes
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 15, 10}, {15, 10, 15, 25}}));

    // Grid points round half to even: 145 / 10 = 14.5 -> 14, 155 / 10 = 15.5 -> 16.
    c->RouteTo(145, 100);
    // With the target on the start's row, a vertical piece would have zero length, so the pending
    // route shrinks to the single horizontal piece.
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 14, 10}}));
    c->RouteTo(155, 100);
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 16, 10}}));

    // A move through the editor's mouse handling routes too.
    bool handled = false;
    // The mouse handlers take the row before the column: 300, 100 is pixel row 300 and column 100,
    // which is grid (10, 30). Only a vertical piece is left.
    c->MouseMove(nullptr, 0, handled, 300, 100);
    EXPECT_TRUE(handled);
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 10, 30}}));
    handled = false;
    // A left press while routing is reported as handled as well.
    c->MouseDown(handled, TMouseButton::mbLeft, 0, 300, 100);
    EXPECT_TRUE(handled);
}

TEST(ConduitRoute, ClicksFixCornersAndMergeCollinearPieces) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkConduit* c = b.Add<TZkConduit>();
    c->MoveTo({10, 10});
    c->BeginRoute();
    bool handled = false;

    c->RouteTo(150, 100);
    // MouseUp also takes the row first. Releasing at the current pending end fixes that piece, so
    // its Pending flag drops and the next RouteTo starts from (15, 10).
    c->MouseUp(nullptr, TMouseButton::mbLeft, handled, 100, 150, 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(PendingOf(*c), (std::vector<bool>{false}));
    c->RouteTo(200, 100); // continues on the same line from the fixed corner
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 15, 10}, {15, 10, 20, 10}}));
    handled = false;
    c->MouseUp(nullptr, TMouseButton::mbLeft, handled, 100, 200, 0);
    // Fixing the second horizontal merges it with the first, since both lie on row 10 and meet at
    // (15, 10).
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 20, 10}}));

    c->RouteTo(200, 300);
    handled = false;
    c->MouseUp(nullptr, TMouseButton::mbLeft, handled, 300, 200, 0);
    // A vertical piece after a horizontal one is a corner, so fixing it keeps two segments.
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 20, 10}, {20, 10, 20, 30}}));
    c->RouteTo(250, 350); // new pending pieces start at the last fixed corner
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 20, 10}, {20, 10, 20, 30}, {20, 30, 25, 30}, {25, 30, 25, 35}}));
    EXPECT_EQ(PendingOf(*c), (std::vector<bool>{false, false, true, true}));
}

TEST(ConduitRoute, EndRouteWiresBothEndsMovesTheLastEndAndEndsTheEdit) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    // B is placed at (30, 24), one row above where the pending route ends, and it is selected with
    // its block so the test can see EndRoute clear that selection.
    TZkConnection* start = PinAt(b, {10, 10}, "A");
    TZkConnection* target = PinAt(b, {30, 24}, "B");
    target->Block()->SelectChild(target);
    target->Block()->SetSelected(true);
    TZkConduit* c = b.Add<TZkConduit>();
    c->MoveTo({10, 10});
    c->BeginRoute();
    c->RouteTo(300, 100);
    c->RouteTo(300, 250); // pending (10,10)-(30,10), (30,10)-(30,25)

    EXPECT_TRUE(c->IsAlignedWithLastSegment(target)); // last segment starts at X 30
    // EndRoute snaps the last end from (30, 25) to B's (30, 24), fixes every pending piece, links
    // both conduit pins and leaves routing and edit state.
    c->EndRoute(target, start);
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 30, 10}, {30, 10, 30, 24}}));
    EXPECT_EQ(PendingOf(*c), (std::vector<bool>{false, false}));
    EXPECT_FALSE(c->Routing);
    EXPECT_FALSE(c->EditState);
    EXPECT_TRUE(Linked(start, c->StartPin()));
    EXPECT_TRUE(Linked(target, c->EndPin()));
    EXPECT_FALSE(target->Block()->Selected);
    EXPECT_FALSE(target->Selected);

    // A block given as the start stands for its first pin, wired both ways.
    TZkBlock* other = b.Block("C", {50, 50, 54, 54});
    TZkConnection* first = b.Pin(other, "E", 0, 0, TZkDirection(0));
    TZkConduit* open = b.Add<TZkConduit>();
    open->MoveTo({50, 50});
    open->BeginRoute();
    open->RouteTo(600, 500);
    // With no target, the route ends where the mouse left it, at grid (60, 50), and the
    // zero-length vertical piece is dropped.
    open->EndRoute(nullptr, other);
    EXPECT_TRUE(Linked(first, open->StartPin()));
    EXPECT_EQ(open->EndPin()->ConnectedTo.Count(), 0); // open far end
    EXPECT_EQ(RouteOf(*open), (Route{{50, 50, 60, 50}}));
}

TEST(ConduitRoute, AlignmentWithTheLastSegment) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    TZkConduit* c = b.Add<TZkConduit>();
    TZkConnection* t = PinAt(b, {7, 9});
    // With no segments there is no last segment to compare against, so any pin, or none, counts as
    // aligned.
    EXPECT_TRUE(c->IsAlignedWithLastSegment(t)); // no segments
    EXPECT_TRUE(c->IsAlignedWithLastSegment(nullptr));
    SetRoute(*c, {{0, 0, 5, 0}, {5, 0, 5, 9}});
    EXPECT_FALSE(c->IsAlignedWithLastSegment(t)); // (5, 0) against (7, 9)
    TZkConnection* sameY = PinAt(b, {9, 0});
    // The check compares the pin with the start of the last segment: (9, 0) shares the Y of (5,
    // 0), and sharing one coordinate is enough.
    EXPECT_TRUE(c->IsAlignedWithLastSegment(sameY));
}

// ---------------------------------------------------------------------------------------
// Merging and normalising

TEST(ConduitShape, MergeAndNormalizeTable) {
    struct Case {
        const char* name;
        bool normalize; // else MergeCollinear
        Route before, after;
    };
    // Normalize drops zero-length pieces and then merges collinear neighbours. In "zero piece
    // between horizontals", removing (5,0)-(5,0) leaves two pieces on row 0, which merge into
    // (0,0)-(9,0). A lone segment is kept even at zero length. MergeCollinear only merges.
    const Case cases[] = {
        {"zero-length first segment", true, {{0, 0, 0, 0}, {0, 0, 5, 0}, {5, 0, 5, 5}}, {{0, 0, 5, 0}, {5, 0, 5, 5}}},
        {"zero-length inner segment", true, {{0, 0, 5, 0}, {5, 0, 5, 0}, {5, 0, 5, 5}}, {{0, 0, 5, 0}, {5, 0, 5, 5}}},
        {"collinear verticals", true, {{0, 0, 0, 3}, {0, 3, 0, 8}, {0, 8, 4, 8}}, {{0, 0, 0, 8}, {0, 8, 4, 8}}},
        {"zero piece between horizontals", true, {{0, 0, 5, 0}, {5, 0, 5, 0}, {5, 0, 9, 0}}, {{0, 0, 9, 0}}},
        {"only zero pieces leave one", true, {{3, 3, 3, 3}, {3, 3, 3, 3}}, {{3, 3, 3, 3}}},
        {"one segment is left alone", true, {{2, 2, 2, 2}}, {{2, 2, 2, 2}}},
        {"alternating route unchanged",
         true,
         {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 9, 5}},
         {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 9, 5}}},
        {"merge horizontals on a line", false, {{0, 0, 5, 0}, {5, 0, 9, 0}, {9, 0, 9, 4}}, {{0, 0, 9, 0}, {9, 0, 9, 4}}},
        {"merge verticals", false, {{0, 0, 0, 4}, {0, 4, 0, 9}}, {{0, 0, 0, 9}}},
        {"merge three in a row", false, {{0, 0, 2, 0}, {2, 0, 4, 0}, {4, 0, 7, 0}}, {{0, 0, 7, 0}}},
        {"corner kept", false, {{0, 0, 5, 0}, {5, 0, 5, 5}}, {{0, 0, 5, 0}, {5, 0, 5, 5}}},
    };
    // Each row builds a fresh conduit with no owner, so no state carries between rows; the row's
    // name goes into the failure message.
    for (const Case& c : cases) {
        TZkConduit conduit;
        SetRoute(conduit, c.before);
        if (c.normalize)
            conduit.Normalize();
        else
            conduit.MergeCollinear();
        EXPECT_EQ(RouteOf(conduit), c.after) << c.name;
    }
}

TEST(ConduitShape, AFreedSelectedSegmentIsNoLongerTheSelectedChild) {
    TZkConduit c;
    SetRoute(c, {{0, 0, 5, 0}, {5, 0, 5, 0}, {5, 0, 5, 5}});
    // The zero-length middle piece is selected before Normalize frees it, so the test checks that
    // SelectedChild is cleared rather than left pointing at the freed segment.
    c.SelectChild(c.Segment(1));
    c.Normalize();
    EXPECT_EQ(c.SelectedChild, nullptr);
    std::uint8_t o = 9;
    // GetSelectedSegmentOrientation returns false when no segment is selected.
    EXPECT_FALSE(c.GetSelectedSegmentOrientation(o));

    c.SelectChild(c.Segment(0));
    c.CancelEdit(); // frees every segment
    EXPECT_EQ(c.Segments.Count(), 0);
    EXPECT_EQ(c.SelectedChild, nullptr);
}

// ---------------------------------------------------------------------------------------
// Re-attaching an end after its block moved

TEST(ConduitReattach, EndsFollowTheTargetTable) {
    struct Case {
        const char* name;
        Route before;
        bool farEnd; // Pins[1], else Pins[0]
        TPoint target;
        Route after;
    };
    // A Z puts its vertical midway between the end that stays and the target. For (10,10) to
    // target (26,14), X = 10 + (26 - 10) / 2 = 18. Integer division truncates towards zero, so the
    // leftward row gives 20 + (13 - 20) / 2 = 20 - 3 = 17. In an L, the end segment instead shifts
    // sideways and its neighbour stretches.
    const Case cases[] = {
        {"one horizontal segment, target moved down: Z",
         {{10, 10, 20, 10}},
         true,
         {20, 15},
         {{10, 10, 15, 10}, {15, 10, 15, 15}, {15, 15, 20, 15}}},
        {"one horizontal segment, start moved up: Z",
         {{10, 10, 20, 10}},
         false,
         {10, 4},
         {{10, 4, 15, 4}, {15, 4, 15, 10}, {15, 10, 20, 10}}},
        {"one horizontal segment, target moved along it", {{10, 10, 20, 10}}, true, {25, 10}, {{10, 10, 25, 10}}},
        {"one horizontal segment, moved both ways",
         {{10, 10, 20, 10}},
         true,
         {26, 14},
         {{10, 10, 18, 10}, {18, 10, 18, 14}, {18, 14, 26, 14}}},
        {"one vertical segment, target moved sideways",
         {{10, 10, 10, 20}},
         true,
         {14, 20},
         {{10, 10, 10, 15}, {10, 15, 14, 15}, {14, 15, 14, 20}}},
        {"odd length: the midpoint truncates",
         {{10, 10, 17, 10}},
         true,
         {17, 12},
         {{10, 10, 13, 10}, {13, 10, 13, 12}, {13, 12, 17, 12}}},
        {"leftward segment: the midpoint truncates towards zero",
         {{20, 10, 13, 10}},
         true,
         {13, 12},
         {{20, 10, 17, 10}, {17, 10, 17, 12}, {17, 12, 13, 12}}},
        {"L shape, the vertical end shifts and its neighbour stretches",
         {{10, 10, 20, 10}, {20, 10, 20, 20}},
         true,
         {23, 20},
         {{10, 10, 23, 10}, {23, 10, 23, 20}}},
        {"L shape, the horizontal start shifts",
         {{10, 10, 20, 10}, {20, 10, 20, 20}},
         false,
         {12, 6},
         {{12, 6, 20, 6}, {20, 6, 20, 20}}},
        {"nothing to do", {{10, 10, 20, 10}, {20, 10, 20, 20}}, true, {20, 20}, {{10, 10, 20, 10}, {20, 10, 20, 20}}},
        // The moved end lands on the other end's row or column: the segment turns, it does not
        // collapse to a point away from the pin.
        {"one vertical segment, target moved onto the start's row", {{10, 10, 10, 20}}, true, {15, 10}, {{10, 10, 15, 10}}},
        {"one vertical segment, start moved onto the end's row", {{10, 10, 10, 20}}, false, {4, 20}, {{4, 20, 10, 20}}},
        {"one horizontal segment, target moved onto the start's column",
         {{10, 10, 20, 10}},
         true,
         {10, 15},
         {{10, 10, 10, 15}}},
        {"one horizontal segment, start moved onto the end's column", {{10, 10, 20, 10}}, false, {20, 3}, {{20, 3, 20, 10}}},
        {"L shape, the vertical start collapses onto its corner row",
         {{10, 10, 10, 20}, {10, 20, 30, 20}},
         false,
         {15, 20},
         {{15, 20, 30, 20}}},
        // A point segment gets a route to the pin.
        {"point segment, target below it", {{10, 10, 10, 10}}, true, {10, 16}, {{10, 10, 10, 16}}},
        {"point segment, target beside it", {{10, 10, 10, 10}}, true, {16, 10}, {{10, 10, 16, 10}}},
        {"point segment, target diagonal to it",
         {{10, 10, 10, 10}},
         true,
         {16, 14},
         {{10, 10, 13, 10}, {13, 10, 13, 14}, {13, 14, 16, 14}}},
    };
    // Each row gets its own sheet, and PinAt puts the pin exactly on the target. After
    // ReattachEnd, Bounds.TopLeft must equal the first segment's start, including when the start
    // itself moved.
    for (const Case& c : cases) {
        TTestSheet sheet;
        PageBuilder b(sheet);
        TZkConnection* target = PinAt(b, c.target);
        TZkConduit* conduit = b.Add<TZkConduit>();
        SetRoute(*conduit, c.before);
        conduit->ReattachEnd(c.farEnd ? conduit->EndPin() : conduit->StartPin(), target);
        EXPECT_EQ(RouteOf(*conduit), c.after) << c.name;
        EXPECT_EQ(conduit->Bounds.TopLeft(), c.after.front().TopLeft()) << c.name;
    }
}

TEST(ConduitReattach, MovingABlockReroutesItsConduitIntoAZ) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkBlock* left = b.Block("A", {4, 8, 10, 12});
    // S sits at offset (6, 2) on a block at (4, 8), so its absolute point is (10, 10). E on B is
    // at (20, 10), so Wire lays one straight segment between them.
    TZkConnection* out = b.Pin(left, "S", 6, 2, TZkDirection(1));
    TZkBlock* right = b.Block("B", {20, 8, 26, 12});
    TZkConnection* in = b.Pin(right, "E", 0, 2, TZkDirection(0));
    TZkConduit* c = b.Wire(out, in);
    ASSERT_EQ(RouteOf(*c), (Route{{10, 10, 20, 10}}));

    // BeginDrag takes the column first and DragTo the row first: grabbing at 22, 10 and dragging
    // to row 15 moves B five rows down, putting E at (20, 15).
    right->BeginDrag(22, 10);
    bool handled = false;
    right->DragTo(handled, 15, 22);
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 20, 10}})); // not while dragging
    // The conduit re-attaches only at EndDrag; the Z's vertical falls at 10 + (20 - 10) / 2 = 15.
    right->EndDrag();
    EXPECT_EQ(RouteOf(*c), (Route{{10, 10, 15, 10}, {15, 10, 15, 15}, {15, 15, 20, 15}}));
    EXPECT_TRUE(Linked(in, c->EndPin()));

    // A pin that is not one of the conduit's ends changes nothing.
    c->ReattachEnd(in, out);
    EXPECT_EQ(c->Segments.Count(), 3);
}

// A conduit drawn from a hook to a pin on the same point has no segments: when the pin moves,
// the end that stayed gets a route to it, which leaves or enters the pin across.
TEST(ConduitReattach, AConduitWithoutSegmentsGetsARouteToItsMovedPin) {
    struct Case {
        const char* name;
        bool farEnd;
        TPoint target;
        Route after;
    };
    // In both diagonal rows the piece at the moved pin is horizontal and the piece at the hook is
    // vertical. A shared row or column gives one straight piece, and a pin that stayed gives no
    // segment at all.
    const Case cases[] = {
        {"far end moved diagonally", true, {16, 14}, {{10, 10, 10, 14}, {10, 14, 16, 14}}},
        {"start moved diagonally", false, {16, 14}, {{16, 14, 10, 14}, {10, 14, 10, 10}}},
        {"far end moved along the row", true, {4, 10}, {{10, 10, 4, 10}}},
        {"start moved along the column", false, {10, 3}, {{10, 3, 10, 10}}},
        {"the pin stayed where it was", true, {10, 10}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestSheet sheet;
        PageBuilder b(sheet);
        TZkHook* hook = b.Hook(10, 10);
        TZkConnection* pin = PinAt(b, c.target);
        TZkConduit* conduit = b.Add<TZkConduit>();
        conduit->MoveTo({10, 10});
        // The hook and the pin swap between StartPin and EndPin by case, so the same lines test
        // either end moving.
        ZkLinkPins(c.farEnd ? hook->Pin() : pin, conduit->StartPin());
        ZkLinkPins(c.farEnd ? pin : hook->Pin(), conduit->EndPin());

        conduit->ReattachEnd(c.farEnd ? conduit->EndPin() : conduit->StartPin(), pin);
        EXPECT_EQ(RouteOf(*conduit), c.after);
        EXPECT_EQ(c.farEnd ? conduit->RouteEnd() : conduit->RouteStart(), c.target);
        EXPECT_EQ(c.farEnd ? conduit->RouteStart() : conduit->RouteEnd(), (TPoint{10, 10}));
        // RouteStart and RouteEnd must report the pin points even when there are no segments, and
        // Bounds.TopLeft follows RouteStart.
        EXPECT_EQ(conduit->Bounds.TopLeft(), conduit->RouteStart());
    }
}

// ---------------------------------------------------------------------------------------
// Splitting at a hook and joining at one

struct SplitFixture {
    // Members initialise in declaration order, so b must follow sheet, and the pins and the wire
    // must follow b.
    TTestSheet sheet;
    PageBuilder b{sheet};
    TZkConnection* a = PinAt(b, {10, 10}, "A");
    TZkConnection* z = PinAt(b, {30, 20}, "Z");
    TZkConduit* c = b.Wire(a, z, {{20, 10}, {20, 20}}); // (10,10)-(20,10), (20,10)-(20,20), (20,20)-(30,20)
};

TEST(ConduitSplit, AHookInTheMiddleMakesTwoConduitsMeetingAtIt) {
    SplitFixture f;
    ASSERT_EQ(RouteOf(*f.c), (Route{{10, 10, 20, 10}, {20, 10, 20, 20}, {20, 20, 30, 20}}));
    TZkHook* hook = f.b.Hook(20, 15);
    // The hook at (20, 15) lies inside the vertical piece. The cut keeps (20,10)-(20,15) in c and
    // gives the rest to a new conduit added to the same sheet, which owns the moved segments.
    TZkConduit* second = f.c->SplitAtHook(hook);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RouteOf(*f.c), (Route{{10, 10, 20, 10}, {20, 10, 20, 15}}));
    EXPECT_EQ(RouteOf(*second), (Route{{20, 15, 20, 20}, {20, 20, 30, 20}}));
    EXPECT_EQ(second->Owner(), &f.sheet);
    EXPECT_GE(f.sheet.Children.IndexOf(second), 0);
    EXPECT_EQ(second->Bounds.TopLeft(), (TPoint{20, 15}));
    for (int i = 0; i < second->Segments.Count(); ++i) EXPECT_EQ(second->Segment(i)->Owner(), second);

    EXPECT_TRUE(Linked(f.a, f.c->StartPin()));
    EXPECT_TRUE(Linked(hook->Pin(), f.c->EndPin()));
    EXPECT_TRUE(Linked(hook->Pin(), second->StartPin()));
    EXPECT_TRUE(Linked(f.z, second->EndPin())); // the far-end link moved to the new conduit
    EXPECT_EQ(f.z->ConnectedTo.Count(), 1);
    EXPECT_EQ(f.c->EndPin()->ConnectedTo.Count(), 1);
    // The hook now holds two links, one for c's end and one for the second conduit's start.
    EXPECT_EQ(hook->LinkCount(), 2);
}

TEST(ConduitSplit, AConduitThatLostItsPinsStillSplits) {
    // As read from a damaged file whose conduit record holds no pins.
    SplitFixture f;
    ZkUnlinkPin(f.c->StartPin());
    ZkUnlinkPin(f.c->EndPin());
    // Unlinking first and then clearing Pins leaves c with no pin objects at all. The split still
    // builds a second conduit with its own pins; its end pin simply has no partner.
    f.c->Pins.Clear();
    TZkHook* hook = f.b.Hook(20, 15);
    TZkConduit* second = f.c->SplitAtHook(hook);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RouteOf(*second), (Route{{20, 15, 20, 20}, {20, 20, 30, 20}}));
    EXPECT_TRUE(Linked(hook->Pin(), second->StartPin()));
    EXPECT_EQ(second->EndPin()->ConnectedTo.Count(), 0);
}

TEST(ConduitSplit, AtACornerTheRouteIsCutThereWithoutANewPiece) {
    SplitFixture f;
    TZkConduit* second = f.c->SplitAtHook(f.b.Hook(20, 10));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RouteOf(*f.c), (Route{{10, 10, 20, 10}}));
    EXPECT_EQ(RouteOf(*second), (Route{{20, 10, 20, 20}, {20, 20, 30, 20}}));
}

TEST(ConduitSplit, AtAnEndThatEndMovesToTheHook) {
    // One fresh fixture per pass tests the start and the far end in turn.
    for (bool atStart : {true, false}) {
        SplitFixture f;
        TZkHook* hook = atStart ? f.b.Hook(10, 10) : f.b.Hook(30, 20);
        const int children = f.sheet.Children.Count();
        // At an end there is nothing to cut: no conduit is returned, the sheet gains no child and
        // the route keeps its three pieces.
        EXPECT_EQ(f.c->SplitAtHook(hook), nullptr);
        EXPECT_EQ(f.sheet.Children.Count(), children);
        EXPECT_EQ(f.c->Segments.Count(), 3);
        TZkConnection* end = atStart ? f.c->StartPin() : f.c->EndPin();
        TZkConnection* partner = atStart ? f.a : f.z;
        // That end is moved from its pin onto the hook, which is why the old partner is left with
        // no links.
        EXPECT_TRUE(Linked(hook->Pin(), end));
        EXPECT_EQ(end->ConnectedTo.Count(), 1);
        EXPECT_EQ(partner->ConnectedTo.Count(), 0);
    }
}

TEST(ConduitSplit, NoSegmentThroughThePointIsAnInternalError) {
    SplitFixture f;
    // The message is compared in full, so its exact wording is part of what this test fixes.
    const QString text = QStringLiteral("Erro interno - Nenhum segmento para ligação");
    // Built on the sheet but with no segments, so no segment can pass through any point.
    TZkConduit empty(&f.sheet);
    try {
        empty.SplitAtHook(f.b.Hook(1, 1));
        ADD_FAILURE() << "no error";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), text);
    }
    EXPECT_THROW(f.c->SplitAtHook(f.b.Hook(15, 12)), EZkError); // beside the route
    // The failed split leaves the route untouched.
    EXPECT_EQ(f.c->Segments.Count(), 3);
}

TEST(ConduitJoin, TwoConduitsAtAHookBecomeOneWhicheverWayTheyRun) {
    // The two low bits of variant choose the direction of each half, covering all four pairings of
    // start and end at the hook.
    for (int variant = 0; variant < 4; ++variant) {
        const bool aFromHook = variant & 1;
        const bool bToHook = variant & 2;
        TTestSheet sheet;
        PageBuilder b(sheet);
        TZkConnection* p = PinAt(b, {0, 5}, "P");
        TZkConnection* q = PinAt(b, {10, 15}, "Q");
        TZkHook* hook = b.Hook(10, 5);
        TZkConduit* a = aFromHook ? b.Wire(hook->Pin(), p) : b.Wire(p, hook->Pin());
        TZkConduit* bc = bToHook ? b.Wire(q, hook->Pin()) : b.Wire(hook->Pin(), q);

        TZkConduit* joined = b.Add<TZkConduit>();
        // Whatever the directions, the joined route runs from P's (0, 5) to Q's (10, 15), with the
        // hook point (10, 5) as its one corner.
        ASSERT_TRUE(joined->JoinAt(a, bc, hook)) << variant;
        EXPECT_EQ(RouteOf(*joined), (Route{{0, 5, 10, 5}, {10, 5, 10, 15}})) << variant;
        EXPECT_EQ(joined->Bounds.TopLeft(), (TPoint{0, 5}));
        EXPECT_TRUE(Linked(p, joined->StartPin())) << variant;
        EXPECT_TRUE(Linked(q, joined->EndPin())) << variant;
        EXPECT_EQ(joined->StartPin()->ConnectedTo.Count(), 1);
    }
}

TEST(ConduitJoin, CollinearHalvesMergeAndAConduitThatMissesTheHookRefuses) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    TZkConnection* p = PinAt(b, {0, 5}, "P");
    TZkConnection* q = PinAt(b, {20, 5}, "Q");
    TZkHook* hook = b.Hook(10, 5);
    TZkConduit* a = b.Wire(p, hook->Pin());
    TZkConduit* c = b.Wire(hook->Pin(), q);
    TZkConduit* stray = b.Wire(p, q);

    // stray runs from (0, 5) to (20, 5), over the hook's point, but is not linked to the hook, and
    // it is still refused. A refused join adds no segment and links neither pin.
    TZkConduit refused(&sheet);
    EXPECT_FALSE(refused.JoinAt(a, stray, hook));
    EXPECT_FALSE(refused.JoinAt(a, a, hook)); // one conduit with both ends on the hook is no join
    EXPECT_EQ(refused.Segments.Count(), 0);
    EXPECT_EQ(refused.StartPin()->ConnectedTo.Count(), 0);

    TZkConduit joined(&sheet);
    // Both halves lie on row 5, so the joined pieces merge into one.
    ASSERT_TRUE(joined.JoinAt(a, c, hook));
    EXPECT_EQ(RouteOf(joined), (Route{{0, 5, 20, 5}}));
}

// Two conduits without segments, from pins lying on the hook's point: the joined one has none
// either and lies there, on both its pins.
TEST(ConduitJoin, TwoConduitsWithoutSegmentsBecomeOneAtTheHook) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    TZkConnection* p = PinAt(b, {10, 5}, "P");
    TZkConnection* q = PinAt(b, {10, 5}, "Q");
    TZkHook* hook = b.Hook(10, 5);
    // Each conduit sits at (10, 5) with no segments, its start on a pin and its end on the hook.
    auto pointConduit = [&](TZkConnection* from) {
        TZkConduit* c = b.Add<TZkConduit>();
        c->MoveTo({10, 5});
        ZkLinkPins(from, c->StartPin());
        ZkLinkPins(hook->Pin(), c->EndPin());
        return c;
    };
    TZkConduit* a = pointConduit(p);
    TZkConduit* c = pointConduit(q);
    TZkConduit joined(&sheet);
    ASSERT_TRUE(joined.JoinAt(a, c, hook));
    EXPECT_EQ(joined.Segments.Count(), 0);
    EXPECT_EQ(joined.RouteStart(), (TPoint{10, 5}));
    EXPECT_TRUE(Linked(p, joined.StartPin()));
    EXPECT_TRUE(Linked(q, joined.EndPin()));
}

TEST(ConduitSplit, SplitThenJoinGivesBackTheRoute) {
    SplitFixture f;
    TZkHook* hook = f.b.Hook(20, 15);
    TZkConduit* second = f.c->SplitAtHook(hook);
    TZkConduit* joined = f.b.Add<TZkConduit>();
    // The two halves of the cut vertical are collinear, so joining them at the same hook merges
    // them back into the original three pieces.
    ASSERT_TRUE(joined->JoinAt(f.c, second, hook));
    EXPECT_EQ(RouteOf(*joined), (Route{{10, 10, 20, 10}, {20, 10, 20, 20}, {20, 20, 30, 20}}));
    EXPECT_TRUE(joined->StartPin()->ConnectedTo.IndexOf(f.a) >= 0);
    EXPECT_TRUE(joined->EndPin()->ConnectedTo.IndexOf(f.z) >= 0);
}

// ---------------------------------------------------------------------------------------
// Hooks

TEST(Hook, JoinsAtMostFourConduitEnds) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    // Grid (5, 6) is painted at pixel (50, 60), ten pixels per unit.
    TZkHook* hook = b.Hook(5, 6); // pixel (50, 60)
    ASSERT_EQ(hook->Pins.Count(), 1);
    EXPECT_EQ(hook->Pin()->Socket().Direction, 2);
    std::vector<std::unique_ptr<TZkConnection>> ends;
    // The loop runs five times. While fewer than four ends are linked, the pin stays free and is
    // offered to both ConnectionAt and HoverConnection; on the fifth pass four are linked and all
    // three checks refuse.
    for (int linked = 0; linked <= 4; ++linked) {
        const bool free = linked < 4;
        EXPECT_EQ(hook->IsPinFree(hook->Pin()), free) << linked;
        TZkControl* pin = nullptr;
        // These calls take the row first: 61, 52 is one pixel below and two pixels right of the
        // centre (50, 60).
        EXPECT_EQ(hook->ConnectionAt(TMouseButton::mbLeft, 0, pin, 61, 52), free) << linked;
        EXPECT_EQ(pin, free ? hook->Pin() : nullptr);
        bool over = !free;
        hook->HoverConnection(TMouseButton::mbLeft, 0, over, nullptr, 61, 52);
        EXPECT_EQ(over, free) << linked;
        // ends owns the connections linked to the hook, so they stay alive until the test ends.
        ends.push_back(std::make_unique<TZkConnection>());
        ZkLinkPins(ends.back().get(), hook->Pin());
    }
    TZkHook* start = b.Hook(9, 9);
    bool over = true;
    // A route cannot end on the hook it starts from, even with the mouse on that hook's centre.
    start->HoverConnection(TMouseButton::mbLeft, 0, over, start, 90, 90); // the hook a route starts from
    EXPECT_FALSE(over);
    start->HoverConnection(TMouseButton::mbLeft, 0, over, nullptr, 90, 95); // beyond r + 1
    EXPECT_FALSE(over);
    start->HoverConnection(TMouseButton::mbLeft, 0, over, nullptr, 90, 93);
    EXPECT_TRUE(over);
}

TEST(Hook, PaintsACircleOfTheHookRadiusAndTestsItsArea) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkHook* hook = b.Hook(5, 6);
    hook->Paint();
    auto ellipses = s.canvas.CallsOf(DrawOp::Ellipse);
    ASSERT_EQ(ellipses.size(), 1u);
    // The ellipse is the centre (50, 60) grown by a radius of 3 pixels each way.
    EXPECT_EQ(ellipses[0].Rect, (TRect{47, 57, 53, 63}));
    EXPECT_EQ(ellipses[0].Pen.Color, ElementColor(ekHook, false));
    EXPECT_EQ(ellipses[0].Brush.Color, ElementColor(ekHook, true));
    EXPECT_EQ(ellipses[0].Pen.Width, 1);

    s.canvas.Clear();
    // Selecting the hook invalidates only that rectangle, not the whole window.
    hook->SetSelected(true);
    auto invalidated = s.canvas.CallsOf(DrawOp::Invalidate);
    ASSERT_EQ(invalidated.size(), 1u);
    EXPECT_EQ(invalidated[0].Rect, (TRect{47, 57, 53, 63}));
    hook->Paint();
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::Ellipse)[0].Brush.Color, ElementColor(ekHookSelected, true));

    // PointInside accepts up to one pixel past the radius on each axis: (46, 56) is four columns
    // and four rows from the centre, while (45, 60) is five columns out.
    EXPECT_TRUE(hook->PointInside(46, 56)); // r + 1
    EXPECT_FALSE(hook->PointInside(45, 60));
    TZkControl* found = nullptr;
    // HitTest takes the row first: row 57, column 47 is a corner of the painted rectangle and
    // hits, while column 46 on the centre row lies outside that rectangle and misses.
    hook->HitTest(TMouseButton::mbLeft, 0, found, 57, 47, 0);
    EXPECT_EQ(found, hook);
    found = nullptr;
    hook->HitTest(TMouseButton::mbLeft, 0, found, 60, 46, 0);
    EXPECT_EQ(found, nullptr);
    TRect screen;
    hook->GetScreenRect(screen);
    EXPECT_EQ(screen, (TRect{47, 57, 53, 63}));
}

// ---------------------------------------------------------------------------------------
// Hit tests, mouse and dragging

TEST(ConduitMouse, SegmentsAreHitWithinTwoPixelsAndSelected) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkConduit* c = b.Add<TZkConduit>();
    SetRoute(*c, {{10, 10, 20, 10}, {20, 10, 20, 20}}); // pixels (100,100)-(200,100)-(200,200)
    TZkControl* found = nullptr;
    // HitTest takes the row first. Row 101, column 150 is one pixel off the horizontal piece at
    // pixel row 100 and selects segment 0; row 103 further down is three pixels off and finds
    // nothing.
    c->HitTest(TMouseButton::mbLeft, 0, found, 101, 150, 0);
    EXPECT_EQ(found, c);
    EXPECT_EQ(c->SelectedChild, c->Segment(0));
    std::uint8_t o = 9;
    ASSERT_TRUE(c->GetSelectedSegmentOrientation(o));
    EXPECT_EQ(o, TZkSegment::Horizontal);
    // Column 198 is two pixels left of the vertical piece at column 200, which is still within
    // reach, so segment 1 becomes the selected child.
    c->HitTest(TMouseButton::mbLeft, 0, found, 150, 198, 0);
    EXPECT_EQ(c->SelectedChild, c->Segment(1));
    found = nullptr;
    c->HitTest(TMouseButton::mbLeft, 0, found, 103, 150, 0);
    EXPECT_EQ(found, nullptr);

    TZkControl* target = nullptr;
    EXPECT_TRUE(c->ConnectionAt(TMouseButton::mbLeft, 0, target, 150, 201));
    EXPECT_EQ(target, c); // the conduit itself: the editor puts a hook there
    // While routing, the conduit offers no connection point of its own.
    c->BeginRoute();
    target = nullptr;
    EXPECT_FALSE(c->ConnectionAt(TMouseButton::mbLeft, 0, target, 150, 201));
    // CancelEdit frees the segments, so the route is laid again before the geometry checks.
    c->CancelEdit();

    SetRoute(*c, {{10, 10, 20, 10}, {20, 10, 20, 20}});
    TRect screen;
    c->GetScreenRect(screen);
    // The pixel bounds of the route, (100,100)-(200,200), grown by one pixel on each side.
    EXPECT_EQ(screen, (TRect{99, 99, 201, 201}));
    // IntersectsRect works in pixels, while InsideRect below works in grid units.
    EXPECT_TRUE(c->IntersectsRect({150, 50, 250, 120}));  // crosses the horizontal piece
    EXPECT_TRUE(c->IntersectsRect({190, 150, 210, 160})); // the vertical piece runs through it
    EXPECT_FALSE(c->IntersectsRect({0, 0, 90, 300}));     // both ends right of it
    EXPECT_FALSE(c->IntersectsRect({120, 120, 180, 180}));
    // The rectangle {10, 10, 19, 20} stops one column short of the vertical piece at column 20, so
    // the route is not inside it.
    EXPECT_TRUE(c->InsideRect({10, 10, 20, 20}));
    EXPECT_FALSE(c->InsideRect({10, 10, 19, 20}));
    TZkConduit none;
    // With no segments, nothing lies outside the rectangle, so InsideRect returns true.
    EXPECT_TRUE(none.InsideRect({0, 0, 1, 1}));
}

TEST(ConduitMouse, ARightReleaseAsksTheEditorForTheConduitMenu) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkConduit* c = b.Add<TZkConduit>();
    SetRoute(*c, {{10, 10, 20, 10}});
    TConduitHostProbe host;
    bool handled = false;
    // Only a right release opens the menu; a left one leaves handled false.
    c->MouseUp(&host, TMouseButton::mbLeft, handled, 100, 150, 0);
    EXPECT_FALSE(handled);
    c->MouseUp(nullptr, TMouseButton::mbRight, handled, 100, 150, 0); // not from a page editor
    EXPECT_FALSE(handled);
    c->MouseUp(&host, TMouseButton::mbRight, handled, 100, 150, 0);
    EXPECT_TRUE(handled);
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].conduit, c);
    // The menu gets column 150 and row 100 from the release, whose arguments came row first.
    EXPECT_EQ(host.menus[0].x, 150);
    EXPECT_EQ(host.menus[0].y, 100);
    // Opening the menu never starts a new conduit.
    EXPECT_TRUE(host.started.empty());
}

TEST(ConduitDrag, TheWholeConduitMovesAndItsEndsFollowAtTheEnd) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkHook* hook = b.Hook(30, 10);
    TZkConnection* a = PinAt(b, {10, 10});
    TZkConduit* c = b.Wire(a, hook->Pin(), {{20, 10}}); // (10,10)-(20,10), (20,10)-(30,10)
    ASSERT_EQ(c->Segments.Count(), 2);
    // Normalize merges the two horizontals into (10,10)-(30,10) before the drag.
    c->Normalize();

    // BeginDrag takes the column first; (12, 10) is a grid point on the route.
    c->BeginDrag(12, 10);
    EXPECT_TRUE(c->Dragging);
    bool done = false;
    // CanDropAt takes the same row-first point as DragTo and checks the shifted route against the
    // rectangle: 15, 17 moves it by (5, 5) from the grab point (12, 10).
    EXPECT_TRUE(c->CanDropAt(done, {0, 0, 100, 100}, 15, 17));
    done = false;
    EXPECT_FALSE(c->CanDropAt(done, {0, 0, 34, 100}, 15, 17)); // the end would reach 35
    bool handled = false;
    c->DragTo(handled, 15, 17);
    EXPECT_TRUE(handled);
    EXPECT_EQ(RouteOf(*c), (Route{{15, 15, 35, 15}}));
    EXPECT_EQ(c->Bounds.TopLeft(), (TPoint{15, 15}));
    c->EndDrag();
    EXPECT_FALSE(c->Dragging);
    EXPECT_FALSE(c->Segment(0)->Dragging);
    // After EndDrag, the start is still linked to a.
    EXPECT_TRUE(Linked(a, c->StartPin()));
}

TEST(ConduitDrag, OnlyAnInnerSegmentMovesAndItsNeighboursFollow) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkConduit* c = b.Add<TZkConduit>();
    SetRoute(*c, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 20, 10}});
    TZkControl* found = nullptr;
    // Row 50, column 100 lies on the vertical piece at pixel column 100.
    c->HitTest(TMouseButton::mbLeft, 0, found, 50, 100, 0); // the vertical piece
    ASSERT_EQ(c->SelectedChild, c->Segment(1));
    // BeginSegmentDrag takes the grid column first. DragOffset is the grab point less the segment
    // start: (10, 5) - (10, 0) = (0, 5).
    c->BeginSegmentDrag(10, 5);
    EXPECT_TRUE(c->SegmentDrag);
    EXPECT_EQ(c->DragOffset, (TPoint{0, 5}));

    bool done = false;
    // Dropped at row 5, column 14, the vertical would lie at column 14, outside a rectangle that
    // ends at column 12.
    EXPECT_FALSE(c->CanDropAt(done, {0, 0, 12, 20}, 5, 14));
    done = false;
    EXPECT_TRUE(c->CanDropAt(done, {0, 0, 20, 20}, 5, 14));
    bool handled = false;
    c->DragTo(handled, 7, 14); // a vertical piece moves sideways only
    // The neighbours follow it: the first horizontal now ends at column 14, and the last one
    // starts there.
    EXPECT_EQ(RouteOf(*c), (Route{{0, 0, 14, 0}, {14, 0, 14, 10}, {14, 10, 20, 10}}));
    c->EndDrag();
    EXPECT_FALSE(c->SegmentDrag);

    // The first segment does not move.
    c->SelectChild(c->Segment(0));
    c->BeginSegmentDrag(5, 0);
    handled = false;
    c->DragTo(handled, 4, 5);
    EXPECT_EQ(RouteOf(*c), (Route{{0, 0, 14, 0}, {14, 0, 14, 10}, {14, 10, 20, 10}}));
    c->EndDrag();

    // No selected segment: no segment drag.
    c->SelectChild(nullptr);
    c->BeginSegmentDrag(5, 0);
    EXPECT_FALSE(c->SegmentDrag);
}

// ---------------------------------------------------------------------------------------
// Records

TEST(ConduitRecord, TheSegmentListFollowsTheBlockRecord) {
    TZkConduit c;
    TZkSegment* seg = c.AddSegment({1, 2}, {1, 9});
    seg->SetGUID(bytes::guid(0x31));
    seg->Pending = true; // not stored
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        TZkSourceStream stream(nullptr, buffer); // the array holds the record once the stream ends
        stream.WriteObject(&c);
    }
    using namespace bytes;
    // The record ends with the segment list: its tag, a count of 1, the segment's tag with its
    // GUID, then start X, Y and end X, Y as 32-bit integers. Nothing for Pending follows.
    const QByteArray tail = tag("TZkList") + i32(1) + tag("TZkSegment", guid(0x31)) + i32(1) + i32(2) + i32(1) + i32(9);
    EXPECT_TRUE(data.endsWith(tail)) << data.right(tail.size()).toHex().constData();
    // The record opens with the conduit's own tag and GUID.
    EXPECT_TRUE(data.startsWith(tag("TZkConduit", c.GUID())));
}

TEST(ConduitRecord, AWiredPageRoundTripsTwiceWithEveryEndAndHookIntact) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    TZkConnection* a = PinAt(b, {0, 0}, "A");
    TZkConnection* z = PinAt(b, {40, 20}, "Z");
    TZkConnection* y = PinAt(b, {20, 30}, "Y");
    // The three pins are wired through one hook at (20, 10); the loop below checks that each
    // conduit's EndPin sits on that hook.
    b.WireThroughHook({a, z, y}, {20, 10});

    QByteArray data = Save(sheet);
    // Each round loads data and then saves the loaded sheet back into it, so the second round
    // reads a file written from a loaded sheet rather than from the builder.
    for (int round = 0; round < 2; ++round) {
        TTestSheet loaded;
        ASSERT_TRUE(Load(loaded, data)) << round;
        const auto hooks = loaded.All<TZkHook>();
        const auto conduits = loaded.All<TZkConduit>();
        ASSERT_EQ(hooks.size(), 1u);
        ASSERT_EQ(conduits.size(), 3u);
        EXPECT_EQ(hooks[0]->Pins.Count(), 1);
        EXPECT_EQ(hooks[0]->LinkCount(), 3);
        EXPECT_EQ(loaded.Children.IndexOf(hooks[0]), 0); // hooks first, then conduits
        for (TZkConduit* c : conduits) {
            EXPECT_EQ(c->Pins.Count(), 2);
            EXPECT_EQ(c->Pins.Get(0)->Socket().Direction, 2);
            EXPECT_TRUE(Linked(hooks[0]->Pin(), c->EndPin()));
            ASSERT_NE(c->StartPin()->ConnectedTo.GetConnection(0), nullptr);
            EXPECT_EQ(c->RouteEnd(), (TPoint{20, 10}));
            for (int i = 0; i < c->Segments.Count(); ++i) EXPECT_EQ(c->Segment(i)->Owner(), c);
        }
        // The first conduit runs from A at (0, 0), turning at (20, 0), down to the hook.
        EXPECT_EQ(RouteOf(*conduits[0]), (Route{{0, 0, 20, 0}, {20, 0, 20, 10}}));
        data = Save(loaded); // the second round reads what the first one wrote
    }
}

TEST(ConduitRecord, AnItemOfAnotherClassInTheSegmentListFailsTheLoad) {
    using namespace bytes;
    TTestSheet sheet;
    PageBuilder b(sheet);
    b.Add<TZkConduit>()->AddSegment({0, 0}, {3, 0});
    QByteArray data = Save(sheet);
    const qsizetype at = data.indexOf(cs("TZkSegment"));
    ASSERT_GT(at, 0);
    // Both class names have the same length, so every other byte keeps its place and only the
    // class of the list item changes.
    data.replace(at, cs("TZkSegment").size(), cs("TZkControl"));
    ScopedPrompter prompter;
    TTestSheet loaded;
    EXPECT_FALSE(Load(loaded, data));
}

// ---------------------------------------------------------------------------------------
// Painting

TEST(ConduitPaint, ColoursWidthsAndDottedPendingPieces) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkConnection* a = PinAt(b, {10, 10});
    TZkConnection* z = PinAt(b, {20, 20});
    TZkConduit* c = b.Wire(a, z); // (10,10)-(20,10), (20,10)-(20,20)

    auto lines = [&] {
        s.canvas.Clear();
        c->Paint();
        return s.canvas.CallsOf(DrawOp::Line);
    };
    auto wired = lines();
    ASSERT_EQ(wired.size(), 2u);
    // Grid points are painted at ten pixels per unit.
    EXPECT_EQ(wired[0].Points, (std::vector<TPoint>{{100, 100}, {200, 100}}));
    EXPECT_EQ(wired[1].Points, (std::vector<TPoint>{{200, 100}, {200, 200}}));
    EXPECT_EQ(wired[0].Pen.Color, ElementColor(ekConduit, false));
    EXPECT_EQ(wired[0].Pen.Width, s.canvas.ConduitPenWidth);
    EXPECT_EQ(wired[0].Pen.Style, TPenStyle::Solid);
    EXPECT_EQ(wired[0].Brush.Color, ElementColor(ekBackground, true));

    ZkUnlinkPin(c->EndPin()); // an open end
    EXPECT_EQ(lines()[0].Pen.Color, ElementColor(ekConduitOpenEnd, false));
    c->SetSelected(true);
    EXPECT_EQ(lines()[0].Pen.Color, ElementColor(ekConduitSelected, false));
    c->SetSelected(false);

    c->BeginRoute();
    c->RouteTo(300, 200); // a pending piece (20,20)-(30,20)
    auto routing = lines();
    ASSERT_EQ(routing.size(), 3u);
    EXPECT_EQ(routing[0].Pen.Color, ElementColor(ekConduitSelected, false));
    // While routing, every piece is drawn one pixel wide in the selected colour; fixed pieces stay
    // solid and the pending piece is dotted.
    EXPECT_EQ(routing[0].Pen.Width, 1);
    EXPECT_EQ(routing[0].Pen.Style, TPenStyle::Solid);
    EXPECT_EQ(routing[2].Pen.Style, TPenStyle::Dot);

    // Any change of a conduit repaints the whole page.
    s.canvas.Clear();
    c->Invalidate();
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::InvalidateWindow).size(), 1u);

    // Erased, every line takes the erase colour.
    c->EndRoute(nullptr, nullptr);
    s.canvas.Clear();
    c->PaintErased();
    for (const DrawCall& line : s.canvas.CallsOf(DrawOp::Line)) EXPECT_EQ(line.Pen.Color, ElementColor(ekErased, false));
}

} // namespace
