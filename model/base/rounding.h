#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

// Rounds to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4), whatever rounding mode
// the caller left set.
inline std::int64_t RoundHalfEven(double v) {
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    if (saved != FE_TONEAREST) std::fesetround(saved);
    return static_cast<std::int64_t>(r);
}

// The same, as an int (coordinates and sizes in pixels).
inline int RoundToInt(double v) { return static_cast<int>(RoundHalfEven(v)); }
