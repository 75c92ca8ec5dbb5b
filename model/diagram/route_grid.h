#pragma once

// TZkRouteGrid: the search for the shortest free route of a re-routed conduit (model/conduit.h,
// RouteAround) over the grid points of an area, once no route of three pieces keeps clear.
//
// The steps, in order: the grid of the area; the obstacles marked on it (MarkObstacles); whether
// the far end can be reached at all (EndReachable, a flood much cheaper than a search that
// would try every way there is); the search (Search, an A* over point and heading); and the
// corners of the route found (Corners). Route runs them all.

#include "model/base/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a re-routed conduit keeps clear of, in grid units of the conduit's container.
struct TZkRouteObstacles {
    // Points the route does not pass over (the two it ends on excepted).
    std::vector<TPoint> Pins;
    // Segments of other conduits (start and end) the route does not run along.
    std::vector<TRect> Others;
    // Block bodies, normalised, edges included. The route touches one only at a point it
    // ends on: it leaves and enters a pin from outside, never across or along a body.
    std::vector<TRect> Bodies;
};

// The shortest free route from S to E over the grid points of Area (its edges included), each
// turn counting as kTurnLength grid units of length: every point but S and E lies off the
// bodies (edges included) and the foreign pins, and no unit step runs along another conduit.
class TZkRouteGrid {
public:
    static constexpr int kTurnLength = 10;

    TZkRouteGrid(TPoint s, TPoint e, const TRect& area);

    // All the steps: the route's corners, S and E included; empty when there is none (an end
    // outside the area, S on E, E walled in or out of reach).
    std::vector<TPoint> Route(const TZkRouteObstacles& near);

    // The steps one by one (after a check that both ends lie inside the area and differ).
    // Blocks the bodies and pins (S and E stay free) and marks the unit steps along the others.
    void MarkObstacles(const TZkRouteObstacles& near);
    // Whether E can be reached from S over the free points.
    bool EndReachable() const;
    // The A* search; false when no route reaches E.
    bool Search();
    // The corners of the route the search found, S and E included.
    std::vector<TPoint> Corners() const;

    bool Inside(TPoint p) const {
        return p.X >= m_area.Left && p.X <= m_area.Right && p.Y >= m_area.Top && p.Y <= m_area.Bottom;
    }
    // How many states the search took out (none when it did not run).
    std::size_t SearchedStates() const { return m_searched; }

private:
    std::size_t At(TPoint p) const {
        return std::size_t(p.Y - m_area.Top) * std::size_t(m_width) + std::size_t(p.X - m_area.Left);
    }
    TPoint PointOf(std::size_t cell) const {
        return TPoint{m_area.Left + int(cell % std::size_t(m_width)), m_area.Top + int(cell / std::size_t(m_width))};
    }
    // R normalised and cut to the area.
    TRect Clip(const TRect& r) const;
    // Whether the unit step from P in direction D runs along another conduit.
    bool StepAlongOther(TPoint p, TPoint q, std::size_t d) const;

    TPoint m_s;
    TPoint m_e;
    TRect m_area;
    int m_width = 0;
    std::size_t m_cells = 0;
    // Per point: off limits (a body or a foreign pin).
    std::vector<std::uint8_t> m_blocked;
    // Per point: the unit steps rightwards (bit 1) and downwards (bit 2) that lie on another
    // conduit's segment of the same direction.
    std::vector<std::uint8_t> m_along;
    // Per state (point * 4 + heading): the cost it was reached at, and the state it came from.
    std::vector<std::int32_t> m_cost;
    std::vector<std::int32_t> m_from;
    std::size_t m_reached = SIZE_MAX;
    std::size_t m_searched = 0;
};
