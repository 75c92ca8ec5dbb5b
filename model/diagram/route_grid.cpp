/*
 * Finds the cheapest axis-parallel route between two grid points of an area, where each unit step
 * costs one and each change of heading adds kTurnLength. Route runs the steps in a fixed order.
 * MarkObstacles sizes the grid and fills the per-point blocked and along-conduit tables.
 * EndReachable floods from S, Search runs a bucketed A* that fills m_cost and m_from, and Corners
 * walks m_from back from m_reached.
 */
#include "model/diagram/route_grid.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDx[4] = {1, -1, 0, 0};
constexpr int kDy[4] = {0, 0, 1, -1};

} // namespace

TZkRouteGrid::TZkRouteGrid(TPoint s, TPoint e, const TRect& area) : m_s(s), m_e(e), m_area(area) {}

std::vector<TPoint> TZkRouteGrid::Route(const TZkRouteObstacles& near) {
    if (!Inside(m_s) || !Inside(m_e) || m_s == m_e) return {};
    MarkObstacles(near);
    // The flood visits each free point once, while the search keeps four headings per point, so an
    // unreachable E is turned down cheaply.
    if (!EndReachable() || !Search()) return {};
    return Corners();
}

TRect TZkRouteGrid::Clip(const TRect& r) const {
    return TRect{std::max(std::min(r.Left, r.Right), m_area.Left), std::max(std::min(r.Top, r.Bottom), m_area.Top),
                 std::min(std::max(r.Left, r.Right), m_area.Right), std::min(std::max(r.Top, r.Bottom), m_area.Bottom)};
}

void TZkRouteGrid::MarkObstacles(const TZkRouteObstacles& near) {
    m_width = m_area.Right - m_area.Left + 1;
    const int height = m_area.Bottom - m_area.Top + 1;
    m_cells = std::size_t(m_width) * std::size_t(height);
    m_blocked.assign(m_cells, 0);
    for (const TRect& body : near.Bodies) {
        const TRect r = Clip(body);
        for (int y = r.Top; y <= r.Bottom; ++y)
            for (int x = r.Left; x <= r.Right; ++x) m_blocked[At({x, y})] = 1;
    }
    for (const TPoint& p : near.Pins)
        if (Inside(p)) m_blocked[At(p)] = 1;
    // S and E are freed after the bodies and pins are marked, so an end standing on a pin or a
    // body's edge stays usable.
    m_blocked[At(m_s)] = 0;
    m_blocked[At(m_e)] = 0;

    m_along.assign(m_cells, 0);
    for (const TRect& o : near.Others) {
        const bool horizontal = o.Top == o.Bottom && o.Left != o.Right;
        const bool vertical = o.Left == o.Right && o.Top != o.Bottom;
        if (!horizontal && !vertical) continue;
        const TRect r = Clip(o);
        for (int y = r.Top; y <= r.Bottom; ++y)
            for (int x = r.Left; x <= r.Right; ++x) {
                // Bit 1 at (x, y) forbids the step to (x + 1, y), and the segment's last point
                // gets none. A segment from (2, 5) to (5, 5) marks x = 2, 3, 4, so a vertical step
                // across it stays allowed.
                if (horizontal && x < r.Right) m_along[At({x, y})] |= 1;
                if (vertical && y < r.Bottom) m_along[At({x, y})] |= 2;
            }
    }
}

bool TZkRouteGrid::EndReachable() const {
    std::vector<std::uint8_t> seen(m_cells, 0);
    std::vector<std::size_t> todo{At(m_s)};
    seen[At(m_s)] = 1;
    while (!todo.empty()) {
        const TPoint p = PointOf(todo.back());
        todo.pop_back();
        for (int d = 0; d < 4; ++d) {
            const TPoint q{p.X + kDx[d], p.Y + kDy[d]};
            // The flood ignores m_along, so a true result does not ensure that Search finds a
            // route.
            if (!Inside(q) || m_blocked[At(q)] || seen[At(q)]) continue;
            if (q == m_e) return true;
            seen[At(q)] = 1;
            todo.push_back(At(q));
        }
    }
    return false;
}

bool TZkRouteGrid::StepAlongOther(TPoint p, TPoint q, std::size_t d) const {
    // A step leftwards or upwards is the step rightwards or downwards from where it arrives.
    switch (d) {
    case 0: return m_along[At(p)] & 1;
    case 1: return m_along[At(q)] & 1;
    case 2: return m_along[At(p)] & 2;
    default: return m_along[At(q)] & 2;
    }
}

bool TZkRouteGrid::Search() {
    // A* over (point, heading), guided by the distance left to E. The estimates of the states
    // taken out never go down (the distance left changes by one a step, a step costs at least
    // one): the open states are kept in one bucket per estimate, taken in order.
    auto remaining = [this](TPoint p) { return std::abs(m_e.X - p.X) + std::abs(m_e.Y - p.Y); };
    // A state is cell * 4 + heading, the heading being the kDx/kDy index of its last step.
    // INT32_MAX marks a state not yet reached.
    m_cost.assign(m_cells * 4, INT32_MAX);
    m_from.assign(m_cells * 4, -1);
    m_reached = SIZE_MAX;
    m_searched = 0;
    const std::int32_t first = remaining(m_s);
    std::vector<std::vector<std::uint32_t>> buckets(1);
    auto push = [&](std::int32_t estimate, std::size_t state) {
        const auto index = std::size_t(estimate - first);
        if (index >= buckets.size()) buckets.resize(index + 1);
        buckets[index].push_back(std::uint32_t(state));
    };
    // S is seeded with all four headings at cost zero, and the p != m_s test below waives the turn
    // cost there, so the first step out of S is never charged a turn.
    for (std::size_t d = 0; d < 4; ++d) {
        m_cost[At(m_s) * 4 + d] = 0;
        push(first, At(m_s) * 4 + d);
    }
    // Buckets are read by index, not by iterator, since push may append to the bucket being read
    // (a step whose estimate does not rise) or resize the outer vector.
    for (std::size_t index = 0; index < buckets.size(); ++index) {
        for (std::size_t k = 0; k < buckets[index].size(); ++k) {
            const std::size_t state = buckets[index][k];
            const TPoint p = PointOf(state / 4);
            const std::int32_t estimate = first + std::int32_t(index);
            if (estimate - remaining(p) > m_cost[state]) continue; // reached more cheaply since
            ++m_searched;
            if (p == m_e) {
                m_reached = state;
                return true;
            }
            for (std::size_t d = 0; d < 4; ++d) {
                const TPoint q{p.X + kDx[d], p.Y + kDy[d]};
                if (!Inside(q) || m_blocked[At(q)] || StepAlongOther(p, q, d)) continue;
                // Example: a state reached at cost 3 heading right (0) that steps down (2), away
                // from S, costs 3 + 1 + 10 = 14.
                const std::int32_t next = m_cost[state] + 1 + (d != state % 4 && p != m_s ? kTurnLength : 0);
                const std::size_t to = At(q) * 4 + d;
                if (next >= m_cost[to]) continue;
                m_cost[to] = next;
                m_from[to] = std::int32_t(state);
                push(next + remaining(q), to);
            }
        }
        std::vector<std::uint32_t>().swap(buckets[index]);
    }
    return false;
}

std::vector<TPoint> TZkRouteGrid::Corners() const {
    if (m_reached == SIZE_MAX) return {};
    std::vector<TPoint> corners{m_e};
    std::size_t state = m_reached;
    // Start states hold -1 in m_from, which ends the walk. A corner is where the heading changes;
    // S is excluded because its seeded heading is arbitrary. Example: S (0, 0), right, right, down
    // to E (2, 1) gives S, (2, 0), E.
    while (m_from[state] >= 0) {
        const auto previous = std::size_t(m_from[state]);
        const TPoint p = PointOf(previous / 4);
        if (previous % 4 != state % 4 && p != m_s) corners.push_back(p);
        state = previous;
    }
    corners.push_back(m_s);
    std::reverse(corners.begin(), corners.end());
    return corners;
}
