#pragma once

#include <algorithm>
#include <cstdint>

// Points and rectangles of the diagram, in grid units or in pixels.
//
// A TRect keeps the window system's convention: Right and Bottom lie just outside the area
// (a rectangle (0, 0, 2, 2) covers the pixels 0 and 1 in each direction), so Width is
// Right - Left. Unlike QRect there is no "inclusive right" anywhere.

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    // No area: Right <= Left or Bottom <= Top.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // The point lies in the area (Right and Bottom excluded).
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    // `inner` lies wholly inside (edges may touch).
    bool Encloses(const TRect& inner) const {
        return inner.Left >= Left && inner.Top >= Top && inner.Right <= Right && inner.Bottom <= Bottom;
    }
    // Grown by dx, dy on each side (negative values shrink).
    TRect Inflated(std::int32_t dx, std::int32_t dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
    TRect Offset(std::int32_t dx, std::int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    // The common area; empty rectangles have none.
    TRect Intersected(const TRect& o) const {
        return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
    }
    bool Intersects(const TRect& o) const { return !Intersected(o).IsEmpty(); }
    // The smallest rectangle holding both; an empty operand does not count.
    TRect United(const TRect& o) const {
        if (o.IsEmpty()) return *this;
        if (IsEmpty()) return o;
        return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right), std::max(Bottom, o.Bottom)};
    }
};

// Grid coordinates with fractions (skin shapes, pin points): held in extended precision.
using TExtended = long double;

struct TFloatPoint {
    TExtended X = 0;
    TExtended Y = 0;
    bool operator==(const TFloatPoint&) const = default;
};

struct TFloatRect {
    TExtended Left = 0;
    TExtended Top = 0;
    TExtended Right = 0;
    TExtended Bottom = 0;
    bool operator==(const TFloatRect&) const = default;
};

// Swaps Left and Right when Right < Left, then Top and Bottom when Bottom < Top.
inline void NormalizeRect(TRect& r) {
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
}

inline TFloatRect FloatRect(TExtended left, TExtended top, TExtended right, TExtended bottom) {
    return {left, top, right, bottom};
}
