/*
 * Works out where a page lands on an export image or on a printer. ExportGeometry and
 * PrinterGeometry each fill only the device size and the pixels per millimetre, then hand over to
 * PlacePage. PlacePage derives the margins, zoom, origin and the page and frame rectangles from
 * those four values. Printer sizes below 10 pixels or 10 millimetres raise EZkError before any
 * geometry is computed.
 */
#include "editor/print_geometry.h"

#include "model/base/errors.h"
#include "model/base/rounding.h"
#include "model/files/page_format.h"

#include <algorithm>

namespace {

[[noreturn]] void PrinterFailure(int n) {
    throw EZkError(QStringLiteral("Falha ao requisitar informações da impressora (%1)").arg(n));
}

} // namespace

int ExportPixelsPerMm(int resolutionIndex) {
    static constexpr int kPerMm[4] = {6, 12, 18, 24};
    // An index outside 0..3, such as -1 or 4, falls back to 6 pixels per millimetre.
    return resolutionIndex >= 0 && resolutionIndex < 4 ? kPerMm[resolutionIndex] : kPerMm[0];
}

TPrintGeometry ExportGeometry(const TZkPageFormat& format, int k) {
    TPrintGeometry g;
    g.kx = g.ky = k;
    if (format.Orientation == 1) {
        g.W = RoundToInt(format.PaperLength) * k;
        g.H = RoundToInt(format.PaperWidth) * k;
    } else {
        g.W = RoundToInt(format.PaperWidth) * k;
        g.H = RoundToInt(format.PaperLength) * k;
    }
    PlacePage(g, format);
    return g;
}

TPrintGeometry PrinterGeometry(const TZkPageFormat& format, int w, int h, double widthMm, double heightMm) {
    if (w < 10) PrinterFailure(1);
    if (h < 10) PrinterFailure(2);
    // The negated comparison also rejects a NaN size, which a plain widthMm < 10 test would let
    // through.
    if (!(widthMm >= 10)) PrinterFailure(3);
    if (!(heightMm >= 10)) PrinterFailure(4);
    TPrintGeometry g;
    g.W = w;
    g.H = h;
    // For example, 4960 pixels across 210 mm gives 23.62, which rounds to kx = 24.
    g.kx = RoundToInt(w / widthMm);
    g.ky = RoundToInt(h / heightMm);
    PlacePage(g, format);
    return g;
}

void PlacePage(TPrintGeometry& g, const TZkPageFormat& format) {
    g.mx = RoundToInt(g.kx * 12.0);
    g.my = RoundToInt(g.ky * 12.0);
    const double pw = std::max(1, format.PageWidth);
    const double ph = std::max(1, format.PageHeight);
    // A device too small for its margins would give a zoom of 0 or less (nothing, or the page
    // mirrored); the smallest zoom draws it.
    g.z = std::max(1, RoundToInt(std::min((g.W - 2 * g.mx) / pw * 10, (g.H - 2 * g.my) / ph * 10)));
    const int width = RoundToInt(g.z * pw / 10);
    const int height = RoundToInt(g.z * ph / 10);
    // The page is centred: W = 2000 with a page width of 1500 gives ox = 250.
    g.ox = RoundToInt((g.W - width) / 2.0);
    g.oy = RoundToInt((g.H - height) / 2.0);
    g.P = TRect{g.ox, g.oy, g.ox + width, g.oy + height};
    g.O = TRect{g.P.Left - 2 * g.kx, g.P.Top - 2 * g.ky, g.P.Right + 2 * g.kx, g.P.Bottom + 2 * g.ky};
}
