/*
 * Maps a conduit piece's grid bounds to pixels: the bounds are offset by the origin of the
 * conduit's owner and converted by the canvas. Without a canvas, the grid values come back
 * unchanged.
 */
#include "model/diagram/segment.h"

std::uint8_t TZkSegment::Orientation() const {
    // Right != Left is tested first, so bounds that differ on both axes count as horizontal.
    if (Bounds.Right != Bounds.Left) return Horizontal;
    if (Bounds.Top != Bounds.Bottom) return Vertical;
    return Point;
}

TRect TZkSegment::Normalized() const {
    TRect r = Bounds;
    NormalizeRect(r);
    return r;
}

TPoint TZkSegment::PageOrigin() const {
    const TZkControl* conduit = OwnerControl();
    const TZkControl* page = conduit ? conduit->OwnerControl() : nullptr;
    return page ? page->Origin() : TPoint{};
}

TRect TZkSegment::SegmentPixelRect() const {
    const TPoint base = PageOrigin();
    const TRect r = Normalized().Offset(base.X, base.Y);
    const TZkCanvas* canvas = GetCanvas();
    return canvas ? canvas->GridRectToPixel(r) : r;
}

TPoint TZkSegment::StartPixel() const {
    const TPoint base = PageOrigin();
    const TPoint p{Bounds.Left + base.X, Bounds.Top + base.Y};
    const TZkCanvas* canvas = GetCanvas();
    return canvas ? canvas->GridToPixel(p) : p;
}

TPoint TZkSegment::EndPixel() const {
    const TPoint base = PageOrigin();
    const TPoint p{Bounds.Right + base.X, Bounds.Bottom + base.Y};
    const TZkCanvas* canvas = GetCanvas();
    return canvas ? canvas->GridToPixel(p) : p;
}

bool TZkSegment::PointInside(int x, int y) const {
    if (!GetCanvas()) return false;
    return SegmentPixelRect().Inflated(2, 2).Contains({x, y});
}

void TZkSegment::GetScreenRect(TRect& rect) const { rect = SegmentPixelRect(); }

void TZkSegment::Invalidate() {
    if (TZkCanvas* canvas = GetCanvas()) canvas->InvalidateWindow();
}

bool TZkSegment::CanDropAt(bool& done, const TRect& limits, int y, int x) {
    // Only the first call with a given flag runs the test; later calls with the same flag get
    // false.
    if (done) return false;
    done = true;
    // The offset moves Left to x - DragOffset.X and Top to y - DragOffset.Y. With Left 4,
    // DragOffset.X 1 and x 10, the shift is 5, giving Left 9.
    TRect moved = Bounds.Offset(x - DragOffset.X - Bounds.Left, y - DragOffset.Y - Bounds.Top);
    NormalizeRect(moved);
    return limits.Encloses(moved);
}
