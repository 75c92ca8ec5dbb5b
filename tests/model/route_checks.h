#pragma once

// Checks on conduit routes shared by the model and editor tests: where a route meets block
// bodies, walked point by point on the grid.

#include "model/diagram/conduit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Every grid point of every segment of Conduit lies outside every body (edges included), but
// for the route's first and last points when a pin is there: a route leaves and enters a pin
// from outside its body, it never runs across a body or along its edge.
inline ::testing::AssertionResult TouchesBodiesOnlyAtItsPins(const TZkConduit& conduit, const std::vector<TRect>& bodies,
                                                             const std::vector<TPoint>& pins) {
    if (conduit.Segments.Count() == 0) return ::testing::AssertionSuccess();
    const TPoint first = conduit.RouteStart();
    const TPoint last = conduit.RouteEnd();
    auto isPin = [&pins](TPoint p) {
        for (const TPoint& pin : pins)
            if (pin == p) return true;
        return false;
    };
    for (int i = 0; i < conduit.Segments.Count(); ++i) {
        const TPoint a = conduit.Segment(i)->Start();
        const TPoint b = conduit.Segment(i)->End();
        if (a.X != b.X && a.Y != b.Y) return ::testing::AssertionFailure() << "segment " << i << " is not axis-parallel";
        const int steps = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
        const int dx = b.X > a.X ? 1 : (b.X < a.X ? -1 : 0);
        const int dy = b.Y > a.Y ? 1 : (b.Y < a.Y ? -1 : 0);
        for (int k = 0; k <= steps; ++k) {
            const TPoint p{a.X + k * dx, a.Y + k * dy};
            if ((p == first || p == last) && isPin(p)) continue;
            for (const TRect& body : bodies)
                if (p.X >= body.Left && p.X <= body.Right && p.Y >= body.Top && p.Y <= body.Bottom)
                    return ::testing::AssertionFailure()
                           << "segment " << i << " meets the body (" << body.Left << ", " << body.Top << ")-(" << body.Right
                           << ", " << body.Bottom << ") at (" << p.X << ", " << p.Y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline std::string RouteText(const TZkConduit& conduit) {
    std::string text;
    for (int i = 0; i < conduit.Segments.Count(); ++i) {
        const TRect& r = conduit.Segment(i)->Bounds;
        text += "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
                std::to_string(r.Bottom) + ") ";
    }
    return text;
}
