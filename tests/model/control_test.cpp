/*
 * Covers the diagram control base class. It checks how grid bounds become pixels through the owner
 * chain and the canvas zoom and offset, how points and rectangles are tested, and how a drag runs:
 * BeginDrag, then CanDropAt or DragTo once per move, then EndDrag. It also covers what selection
 * repaints and how erasing overrides colours. The size box tests do the same for resizing: a hit
 * test picks a corner grip, and a later drag then moves only that corner. Controls are nested
 * under the Page fixture's root, which holds the recording canvas that every descendant draws to.
 */
#include "model/diagram/control.h"

#include "tests/support/recording_canvas.h"

#include <gtest/gtest.h>

namespace {

// A page (the outermost control, which holds the canvas) with controls nested in it.
struct Page {
    RecordingCanvas canvas;
    TZkControl root;
    // With the default zoom of 10, one grid unit is ten pixels. The offset shifts both axes by the
    // same amount.
    Page(int zoom = 10, int offset = 0) {
        canvas.Zoom = zoom;
        canvas.OffsetX = offset;
        canvas.OffsetY = offset;
        root.SetCanvas(&canvas);
    }
};

// A control that counts its paints and says whether it painted erased.
class TProbe : public TZkControl {
public:
    using TZkControl::TZkControl;
    int paints = 0;
    int erasedPaints = 0;
    // Counts every paint, and separately the paints made while the control reports itself erasing.
    void Paint() override {
        ++paints;
        if (IsErasing()) ++erasedPaints;
    }
};

// Origin adds the bounds corners along the owner chain: (10, 10) plus (1, 2) gives (11, 12), and
// times zoom 10 that is the pixel rectangle shown. The screen rectangle uses the pin's own bounds
// alone: (1, 2, 2, 3) times 10 gives (10, 20, 20, 30).
TEST(ControlGeometry, OriginAddsTheOwnersOrigins) {
    Page page;
    page.root.Bounds = {0, 0, 200, 100};
    TZkControl block(&page.root);
    block.Bounds = {10, 10, 20, 20};
    TZkControl pin(&block);
    pin.Bounds = {1, 2, 2, 3};
    EXPECT_EQ(pin.Origin(), (TPoint{11, 12}));
    EXPECT_EQ(pin.GetCanvas(), &page.canvas); // found through the owner chain
    EXPECT_EQ(pin.PixelRect(), (TRect{110, 120, 120, 130}));
    // The screen rectangle is that of the relative bounds.
    TRect screen;
    pin.GetScreenRect(screen);
    EXPECT_EQ(screen, (TRect{10, 20, 20, 30}));
}

TEST(ControlGeometry, FractionalGridPointsRoundHalfToEvenAfterTheZoom) {
    struct Case {
        int zoom, offset;
        TExtended x;
        int expected;
    };
    // Block origin (3, 0): pixel = round((3 + x) * zoom) + offset.
    const Case cases[] = {
        {1, 0, 0.5L, 4},    // 3.5 -> 4
        {1, 0, -0.5L, 2},   // 2.5 -> 2
        {2, 0, 0.25L, 6},   // 6.5 -> 6
        {2, 0, 0.75L, 8},   // 7.5 -> 8
        {10, 7, 0.25L, 39}, // 32.5 -> 32, + 7
        {4, 0, 0.375L, 14}, // 13.5 -> 14
        {4, -3, 0.125L, 9}, // 12.5 -> 12, - 3
    };
    // Ties at .5 round to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. The offset is
    // added after rounding.
    for (const Case& c : cases) {
        Page page(c.zoom, c.offset);
        TZkControl block(&page.root);
        block.Bounds = {3, 0, 10, 10};
        EXPECT_EQ(block.PointToPixel({c.x, 0}).X, c.expected) << double(c.x) << " at zoom " << c.zoom;
    }
}

// PointInside takes (x, y), while HitTest takes the row first. The left and top pixel edges count
// as inside; the right and bottom edges do not.
TEST(ControlGeometry, PointInsideExcludesTheRightAndBottomEdges) {
    Page page;
    TZkControl c(&page.root);
    c.Bounds = {1, 1, 3, 2}; // pixels (10, 10) - (30, 20)
    EXPECT_TRUE(c.PointInside(10, 10));
    EXPECT_TRUE(c.PointInside(29, 19));
    EXPECT_FALSE(c.PointInside(30, 15));
    EXPECT_FALSE(c.PointInside(15, 20));
    EXPECT_FALSE(c.PointInside(9, 15));
    TZkControl* found = nullptr;
    c.HitTest(TMouseButton::mbLeft, 0, found, 15, 29, 0);
    EXPECT_EQ(found, &c);
    found = nullptr;
    c.HitTest(TMouseButton::mbLeft, 0, found, 15, 30, 0);
    EXPECT_EQ(found, nullptr);
    // Without a canvas nothing is hit.
    TZkControl loose;
    loose.Bounds = {0, 0, 100, 100};
    EXPECT_FALSE(loose.PointInside(1, 1));
}

// InsideRect compares grid units, so equal bounds pass. IntersectsRect compares pixels: the bounds
// are (20, 20, 50, 40), so overlapping from (49, 39) is one pixel, and starting at x = 50 only
// touches.
TEST(ControlGeometry, RectangleTests) {
    Page page;
    TZkControl c(&page.root);
    c.Bounds = {2, 2, 5, 4};
    EXPECT_TRUE(c.InsideRect({2, 2, 5, 4})); // edges may touch
    EXPECT_FALSE(c.InsideRect({3, 2, 5, 4}));
    EXPECT_TRUE(c.IntersectsRect({49, 39, 60, 60}));  // one pixel of overlap
    EXPECT_FALSE(c.IntersectsRect({50, 20, 60, 40})); // touching only
}

// BeginDrag records the grab point relative to the corner: (3, 4) minus (2, 3) is (1, 1).
// CanDropAt takes the row first. It places the 4 x 2 rectangle with its corner at the point minus
// that offset, and accepts it while it stays within the limits.
TEST(ControlDrag, CanDropAtAllowsTouchingTheLimitAndRefusesOneUnitBeyond) {
    Page page;
    TProbe c(&page.root);
    c.Bounds = {2, 3, 6, 5}; // 4 x 2
    c.BeginDrag(3, 4);       // grabbed at (1, 1) inside
    EXPECT_EQ(c.DragOffset, (TPoint{1, 1}));
    const TRect limits{0, 0, 20, 10};
    struct Case {
        int x, y;
        bool expected;
    };
    const Case cases[] = {
        {17, 9, true},   // bounds (16, 8, 20, 10): touches right and bottom
        {18, 9, false},  // one unit beyond the right
        {17, 10, false}, // one unit beyond the bottom
        {1, 1, true},    // (0, 0, 4, 2): touches left and top
        {0, 1, false},   {1, 0, false},
    };
    for (const Case& k : cases) {
        bool done = false;
        // Each answered call sets done to true.
        EXPECT_EQ(c.CanDropAt(done, limits, k.y, k.x), k.expected) << k.x << "," << k.y;
        EXPECT_TRUE(done);
    }
    // Once done is already true, CanDropAt refuses without testing anything.
    bool done = true; // already answered in this move
    EXPECT_FALSE(c.CanDropAt(done, limits, 5, 5));
    EXPECT_EQ(c.Bounds, (TRect{2, 3, 6, 5})); // asking moves nothing
}

// BeginDrag repaints the control erased at its old place. DragTo subtracts the (1, 1) grab offset,
// giving the corner (10, 10), and sets handled. A second move with handled already true is
// ignored. EndDrag leaves dragging and erase mode and repaints once more, not erased.
TEST(ControlDrag, DragMovesOnceAndEndDragRepaints) {
    Page page;
    TProbe c(&page.root);
    c.Bounds = {2, 3, 6, 5};
    c.BeginDrag(3, 4);
    EXPECT_TRUE(c.Dragging);
    EXPECT_EQ(c.erasedPaints, 1); // painted erased at the old place
    bool handled = false;
    c.DragTo(handled, 11, 11);
    EXPECT_TRUE(handled);
    EXPECT_EQ(c.Bounds, (TRect{10, 10, 14, 12}));
    c.DragTo(handled, 20, 20); // already handled in this move
    EXPECT_EQ(c.Bounds, (TRect{10, 10, 14, 12}));
    c.EndDrag();
    EXPECT_FALSE(c.Dragging);
    EXPECT_EQ(c.paints, 2);
    EXPECT_EQ(c.erasedPaints, 1);
    EXPECT_FALSE(c.EraseMode);
}

// Selecting the child that is already selected draws nothing. Switching invalidates the old child
// and then the new one: a at the parent's corner (1, 1) is (10, 10, 20, 20) in pixels, and b one
// unit to the right is (20, 10, 30, 20). Neither invalidation asks for an erase, and SetSelected
// with an unchanged value draws nothing.
TEST(ControlSelection, SelectChildChangesAndRepaintsOnlyOnAChange) {
    Page page;
    TZkControl parent(&page.root);
    parent.Bounds = {1, 1, 10, 10};
    TZkControl a(&parent), b(&parent);
    a.Bounds = {0, 0, 1, 1};
    b.Bounds = {1, 0, 2, 1};
    parent.SelectChild(&a);
    EXPECT_TRUE(a.Selected);
    page.canvas.Clear();
    parent.SelectChild(&a);
    EXPECT_TRUE(page.canvas.Calls().empty());
    parent.SelectChild(&b);
    EXPECT_FALSE(a.Selected);
    EXPECT_TRUE(b.Selected);
    const auto invalidations = page.canvas.CallsOf(DrawOp::Invalidate);
    ASSERT_EQ(invalidations.size(), 2u);
    EXPECT_EQ(invalidations[0].Rect, (TRect{10, 10, 20, 20}));
    EXPECT_EQ(invalidations[1].Rect, (TRect{20, 10, 30, 20}));
    EXPECT_FALSE(invalidations[0].Erase);
    page.canvas.Clear();
    b.SetSelected(true);
    EXPECT_TRUE(page.canvas.Calls().empty());
}

TEST(ControlColours, ErasingTurnsEveryColourIntoTheEraseColour) {
    ScopedColorScheme scheme(0);
    Page page;
    TZkControl block(&page.root);
    TZkControl pin(&block);
    EXPECT_EQ(pin.ElementColorOf(ekHookSelected, true), ElementColor(ekHookSelected, true));
    EXPECT_EQ(pin.ExplicitColorOf(clRed), clRed);
    // Erasing is inherited from the owner. While it is on, the same element maps to different
    // greys depending on its flag, and an explicit colour maps to the same grey as the unflagged
    // element.
    block.EraseMode = true; // an owner erasing makes its parts erase too
    EXPECT_TRUE(pin.IsErasing());
    EXPECT_EQ(pin.ElementColorOf(ekHookSelected, true), RGBColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(pin.ElementColorOf(ekHookSelected, false), RGBColor(0x80, 0x80, 0x80));
    EXPECT_EQ(pin.ExplicitColorOf(clRed), RGBColor(0x80, 0x80, 0x80));
}

// The bounds are (10, 10, 30, 20) in pixels. Growing them by one pixel on every side gives the
// single fill of (9, 9, 31, 21) in the background colour of scheme 1.
TEST(ControlPaint, EraseBackgroundFillsTheRectangleGrownByOnePixel) {
    ScopedColorScheme scheme(1);
    Page page;
    TZkControl c(&page.root);
    c.Bounds = {1, 1, 3, 2};
    c.EraseBackground();
    const auto fills = page.canvas.CallsOf(DrawOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Rect, (TRect{9, 9, 31, 21}));
    EXPECT_EQ(fills[0].Brush.Color, RGBColor(0xD4, 0xFF, 0xD4));
}

// ---------------------------------------------------------------------------------------
// Size boxes

struct SizeBoxPage : Page {
    // The box sits at (2, 2, 6, 4), so its corner grips are centred on (20, 20), (60, 20), (20,
    // 40) and (60, 40).
    TZkSizeBox box{&root};
    SizeBoxPage() { box.Bounds = {2, 2, 6, 4}; } // pixels (20, 20) - (60, 40)

    // Grabs the grip at pixel (px, py), drags to grid (x, y) and drops.
    void Resize(int px, int py, int gx, int gy, int x, int y) {
        box.SetSelected(true);
        TZkControl* found = nullptr;
        box.HitTest(TMouseButton::mbLeft, 0, found, py, px, 0);
        ASSERT_EQ(found, &box);
        box.BeginDrag(gx, gy);
        bool handled = false;
        box.DragTo(handled, y, x);
        box.EndDrag();
    }
};

TEST(SizeBox, NewBoxIsTwoUnitsSquareWithoutGrip) {
    TZkSizeBox box;
    EXPECT_EQ(box.Bounds, (TRect{0, 0, 2, 2}));
    EXPECT_EQ(box.Grip, TZkSizeBox::GripNone);
}

TEST(SizeBox, HitTestFindsTheGripsByTheirPixelSquares) {
    struct Case {
        int x, y;
        std::uint8_t grip;
        bool found;
    };
    // Grip 0 is top-left, 1 top-right, 2 bottom-left, 3 bottom-right, and 4 means none. A grip
    // covers its corner pixel from 3 below to 2 above, so 17 and 22 hit while 23 misses. A point
    // inside the box with no grip still finds the box.
    const Case cases[] = {
        {20, 20, 0, true}, {17, 17, 0, true}, {22, 22, 0, true}, {23, 23, 4, true}, // inside, no grip
        {60, 20, 1, true}, {20, 40, 2, true}, {62, 42, 3, true}, {63, 42, 4, false}, {40, 30, 4, true}, {16, 20, 4, false},
    };
    for (const Case& c : cases) {
        SizeBoxPage p;
        TZkControl* found = nullptr;
        p.box.HitTest(TMouseButton::mbLeft, 0, found, c.y, c.x, 0);
        EXPECT_EQ(p.box.Grip, c.grip) << c.x << "," << c.y;
        EXPECT_EQ(found == &p.box, c.found) << c.x << "," << c.y;
    }
}

TEST(SizeBox, ResizingByEachGripMovesItsCornerAndKeepsOneUnit) {
    struct Case {
        const char* what;
        int px, py; // pixel of the grip
        int gx, gy; // grid point grabbed
        int x, y;   // grid point dropped
        TRect expected;
    };
    // The dragged corner moves to the drop point and the opposite corner stays put. Crossing the
    // opposite edge clamps the size to one unit. For example, dragging the bottom-right corner to
    // x = -3 gives right = left + 1 = 3, and dragging the top-left corner to x = 12 gives left =
    // right - 1 = 5.
    const Case cases[] = {
        {"bottom-right out", 60, 40, 6, 4, 9, 7, {2, 2, 9, 7}},
        {"top-left in", 20, 20, 2, 2, 3, 3, {3, 3, 6, 4}},
        {"top-right up", 60, 20, 6, 2, 8, 0, {2, 0, 8, 4}},
        {"bottom-left left", 20, 40, 2, 4, 0, 5, {0, 2, 6, 5}},
        {"bottom-right past the left edge", 60, 40, 6, 4, -3, 4, {2, 2, 3, 4}},
        {"bottom-right past the top edge", 60, 40, 6, 4, 6, 0, {2, 2, 6, 3}},
        {"top-left past the right edge", 20, 20, 2, 2, 12, 2, {5, 2, 6, 4}},
        {"top-left past the bottom edge", 20, 20, 2, 2, 2, 9, {2, 3, 6, 4}},
    };
    for (const Case& c : cases) {
        SizeBoxPage p;
        p.Resize(c.px, c.py, c.gx, c.gy, c.x, c.y);
        EXPECT_EQ(p.box.Bounds, c.expected) << c.what;
        EXPECT_FALSE(p.box.Resizing) << c.what;
    }
}

// While resizing, CanDropAt tests the rectangle from the fixed corner to the drop point, with its
// edges put in order but no one-unit clamp. A drop at (10, 10) gives (2, 2, 10, 10), which is
// inside the limits.
TEST(SizeBox, CanDropAtWhileResizingTestsTheUnclampedRectangle) {
    SizeBoxPage p;
    p.box.SetSelected(true);
    TZkControl* found = nullptr;
    p.box.HitTest(TMouseButton::mbLeft, 0, found, 40, 60, 0); // bottom-right
    p.box.BeginDrag(6, 4);
    ASSERT_TRUE(p.box.Resizing);
    const TRect limits{0, 0, 10, 10};
    bool done = false;
    EXPECT_TRUE(p.box.CanDropAt(done, limits, 10, 10)); // (2, 2, 10, 10) touches
    done = false;
    EXPECT_FALSE(p.box.CanDropAt(done, limits, 10, 11));
    done = false;
    // Dragged past the left edge the rectangle is normalised before the test: (-1, 2, 2, 4).
    EXPECT_FALSE(p.box.CanDropAt(done, limits, 4, -1));
    done = false;
    EXPECT_TRUE(p.box.CanDropAt(done, limits, 4, 0));
}

// With a multiple selection no grip is found. A leftover grip does not start a resize either, so
// the drag moves the whole box. Grabbed at (6, 4), the offset is (4, 2), so a drop at x = 7, y = 5
// puts the corner at (3, 3) with the size unchanged.
TEST(SizeBox, MultipleSelectionShowsNoGripsAndDoesNotResize) {
    SizeBoxPage p;
    p.canvas.MultiSelection = 1;
    p.box.SetSelected(true);
    TZkControl* found = nullptr;
    p.box.HitTest(TMouseButton::mbLeft, 0, found, 40, 60, 0); // on the bottom-right corner pixel
    EXPECT_EQ(p.box.Grip, TZkSizeBox::GripNone);
    EXPECT_EQ(found, nullptr);                // the corner pixel lies outside the box itself
    p.box.Grip = TZkSizeBox::GripBottomRight; // even with a grip left over from before
    p.box.BeginDrag(6, 4);
    EXPECT_FALSE(p.box.Resizing);
    bool handled = false;
    p.box.DragTo(handled, 5, 7);
    p.box.EndDrag();
    EXPECT_EQ(p.box.Bounds, (TRect{3, 3, 7, 5})); // moved, same size

    p.canvas.Clear();
    p.box.Paint();
    const auto rects = p.canvas.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u); // the box, no grips
}

// An unselected box paints nothing. A selected box paints its body and then its four grips. The
// third rectangle is the top-right grip at (57, 17, 63, 23), filled red because it is the grip the
// hit test made active.
TEST(SizeBox, PaintShowsGripsWithTheActiveOneFilled) {
    ScopedColorScheme scheme(0);
    SizeBoxPage p;
    p.box.Paint();
    EXPECT_TRUE(p.canvas.Calls().empty()); // not selected: nothing
    p.box.SetSelected(true);
    TZkControl* found = nullptr;
    p.box.HitTest(TMouseButton::mbLeft, 0, found, 20, 60, 0); // top-right grip
    p.canvas.Clear();
    p.box.Paint();
    const auto rects = p.canvas.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0].Rect, (TRect{20, 20, 60, 40}));
    EXPECT_EQ(rects[0].Brush.Color, RGBColor(0xC0, 0xC0, 0xC0)); // selected body
    EXPECT_EQ(rects[0].Pen.Color, clBlack);
    EXPECT_EQ(rects[2].Rect, (TRect{57, 17, 63, 23}));
    EXPECT_EQ(rects[2].Brush.Color, clRed); // the active grip
    EXPECT_EQ(rects[1].Brush.Color, clBlack);
    EXPECT_EQ(rects[3].Brush.Color, clBlack);
    EXPECT_EQ(rects[4].Brush.Color, clBlack);
}

// Dragging the bottom-right grip to x = 9, y = 6 gives (2, 2, 9, 6), which is (20, 20, 90, 60) in
// pixels. Only the body and that outline are drawn, without grips. The invalidated area is the
// union of the old and new rectangles grown by 3 pixels for the grips.
TEST(SizeBox, PaintWhileResizingShowsTheNewRectangleInRed) {
    SizeBoxPage p;
    p.box.SetSelected(true);
    TZkControl* found = nullptr;
    p.box.HitTest(TMouseButton::mbLeft, 0, found, 40, 60, 0);
    p.box.BeginDrag(6, 4);
    bool handled = false;
    p.box.DragTo(handled, 6, 9);
    p.canvas.Clear();
    p.box.Paint();
    const auto rects = p.canvas.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].Brush.Color, RGBColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(rects[1].Rect, (TRect{20, 20, 90, 60}));
    EXPECT_EQ(rects[1].Pen.Color, clRed);
    EXPECT_EQ(rects[1].Brush.Style, TBrushStyle::Clear);
    // Invalidation covers the old and the new rectangle and the grips around them.
    p.canvas.Clear();
    p.box.Invalidate();
    const auto inv = p.canvas.CallsOf(DrawOp::Invalidate);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].Rect, (TRect{17, 17, 93, 63}));
}

// Deselecting the box clears the grip the hit test chose.
TEST(SizeBox, DeselectingDropsTheGrip) {
    SizeBoxPage p;
    p.box.SetSelected(true);
    TZkControl* found = nullptr;
    p.box.HitTest(TMouseButton::mbLeft, 0, found, 20, 20, 0);
    EXPECT_EQ(p.box.Grip, TZkSizeBox::GripTopLeft);
    p.box.SetSelected(false);
    EXPECT_EQ(p.box.Grip, TZkSizeBox::GripNone);
}

} // namespace
