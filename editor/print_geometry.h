#pragma once

// Where a page lands on a printer or an image: the device size, pixels per millimetre, a
// 12 mm margin, one integer zoom z (z / 10 device pixels per page pixel, as on the editor)
// and the page rectangle P centred on the device, with the frame rectangle O 2 mm around it.
// Every rounding is to nearest, ties to even.

#include "model/base/geometry.h"

#include <cstdint>

struct TZkPageFormat;

struct TPrintGeometry {
    int W = 0, H = 0;   // device size in pixels
    int kx = 0, ky = 0; // pixels per millimetre
    int mx = 0, my = 0; // margins
    int z = 1;          // zoom: z / 10 device pixels per page pixel
    int ox = 0, oy = 0; // page origin
    TRect P;            // the page
    TRect O;            // the frame around it
};

// Pixels per millimetre of the export resolutions "150 dpi", "300 dpi", "450 dpi", "600 dpi"
// (index 0..3; anything else counts as the first).
int ExportPixelsPerMm(int resolutionIndex);

// An image of the page's paper at k pixels per millimetre (landscape: the width from the
// paper's length).
TPrintGeometry ExportGeometry(const TZkPageFormat& format, int k);

// A printer of W x H pixels on paper of widthMm x heightMm. Raises EZkError
// "Falha ao requisitar informações da impressora (n)" when W, H (1, 2) or the millimetres
// (3, 4) are below 10.
TPrintGeometry PrinterGeometry(const TZkPageFormat& format, int w, int h, double widthMm, double heightMm);

// Margins, zoom, origin and rectangles from W, H, kx and ky.
void PlacePage(TPrintGeometry& g, const TZkPageFormat& format);
