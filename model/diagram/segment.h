#pragma once

// TZkSegment: one straight, axis-parallel piece of a conduit (model/conduit.h).
//
// Its Bounds hold the start point (Left, Top) and the end point (Right, Bottom), not
// normalised, in grid units of the page the conduit lies on (not relative to the conduit).

#include "model/diagram/control.h"

#include <cstdint>

class TZkSegment : public TZkControl {
public:
    ZK_SOURCE_CLASS("TZkSegment")
    explicit TZkSegment(TZkSourceObject* owner = nullptr) : TZkControl(owner) {}

    enum : std::uint8_t { Horizontal = 0, Vertical = 1, Point = 2 };

    // Drawn dotted: the segments that follow the mouse while a route is drawn.
    bool Pending = false;

    // Worked out from the bounds: horizontal when Right <> Left, vertical when only Top and
    // Bottom differ, else a point.
    std::uint8_t Orientation() const;
    TPoint Start() const { return Bounds.TopLeft(); }
    TPoint End() const { return Bounds.BottomRight(); }
    void SetStart(TPoint p) {
        Bounds.Left = p.X;
        Bounds.Top = p.Y;
        ZkGeometryChanged();
    }
    void SetEnd(TPoint p) {
        Bounds.Right = p.X;
        Bounds.Bottom = p.Y;
        ZkGeometryChanged();
    }
    void SetPoints(TPoint start, TPoint end) {
        Bounds = {start.X, start.Y, end.X, end.Y};
        ZkGeometryChanged();
    }
    bool IsZeroLength() const { return Start() == End(); }
    // The bounds with Left <= Right and Top <= Bottom.
    TRect Normalized() const;

    // The normalised bounds in pixels, placed at the origin of the conduit's container.
    TRect SegmentPixelRect() const;
    TPoint StartPixel() const;
    TPoint EndPixel() const;

    // A point within 2 pixels of the segment.
    bool PointInside(int x, int y) const override;
    void GetScreenRect(TRect& rect) const override;
    // A conduit repaints the whole page.
    void Invalidate() override;
    // The normalised bounds after the move lie inside Limits.
    bool CanDropAt(bool& done, const TRect& limits, int y, int x) override;

private:
    // The origin of the container the conduit lies on (grid units).
    TPoint PageOrigin() const;
};
