#pragma once

// The one page renderer of printing and image export: the page at the geometry's zoom and
// origin, the frame with its third marks, the title block and the "MACRO" band of macro pages,
// painted through a canvas of its own. The standard colours are used while it draws and the
// global scheme is put back after; the page gets its own canvas back on every path.

#include "editor/print_geometry.h"
#include "model/diagram/canvas.h"

#include <QImage>
#include <QString>

class QPainter;
class TZkPageSource;

struct TPageRenderOptions {
    bool Seal = true;   // the title block
    bool Border = true; // the frame and its marks
};

// Paints on Painter's device (already begun). EditorSizes are the four pixel sizes of the
// editor's canvas, scaled here by z / 10.
void RenderPage(QPainter& painter, TZkPageSource& page, const TPrintGeometry& g, const TZkCanvasSizes& editorSizes,
                const TPageRenderOptions& options);

// A W x H image on white with the page rendered; a null image when the image cannot be made
// (out of memory) or painted.
QImage RenderPageImage(TZkPageSource& page, const TPrintGeometry& g, const TZkCanvasSizes& editorSizes,
                       const TPageRenderOptions& options);

// Image files, written atomically; false (and the reason logged) on any failure, the previous
// file then left as it was. A file that could not be written puts the system's reason in Reason.
bool SaveBitmapFile(const QImage& image, const QString& fileName, QString* reason = nullptr);
// JPEG through libjpeg at the given quality (100 for page export).
bool SaveJpegFile(const QImage& image, const QString& fileName, int quality, QString* reason = nullptr);

// The canvas sizes scaled by z / 10.
TZkCanvasSizes ScaledCanvasSizes(const TZkCanvasSizes& sizes, int z);
