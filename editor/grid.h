#pragma once

#include "model/base/rounding.h"

#include <cstdint>

// Pixel to grid on a canvas of `zoom` pixels per unit whose grid origin lies at pixel `offset`:
// round((pixel - offset) / zoom), ties to even. A zoom below 1 counts as 1.
inline std::int32_t PixelToGrid(int pixel, int offset, int zoom) {
    return std::int32_t(RoundHalfEven(double(pixel - offset) / double(zoom < 1 ? 1 : zoom)));
}

// A length in title-block units at `scale` pixels per unit, ties to even.
inline std::int32_t ScaledUnits(double units, double scale) { return std::int32_t(RoundHalfEven(units * scale)); }
