/*
 * Decides whether a painter draws on a 32-bit raster picture at one device pixel per pixel, and
 * keeps the QImage behind it when its pixels may be written directly. It also fills opaque
 * rectangles and compares images by raw 32-bit words. TPaintTarget::Learn caches the painter, the
 * device and that decision. FillOpaque asks the target for a writable image. It returns false, so
 * that the painter fills instead, whenever the painter's state would make its own fill differ from
 * plain pixel writes.
 */
#include "model/diagram/canvas_pixels.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>

namespace canvas_pixels {

bool ScreenPicture(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    // Every condition must hold. A painter with no device or engine, such as one that is not
    // active, counts as not drawing on a screen picture.
    return device && engine && engine->type() == QPaintEngine::Raster && device->depth() == 32 &&
           device->devicePixelRatio() == 1.0;
}

void TPaintTarget::Learn(const QPainter& painter) {
    m_painter = &painter;
    m_device = painter.device();
    m_screen = ScreenPicture(painter);
    m_image = nullptr;
    // Only an image device may be cast to QImage. A pixmap or a backing store stays a screen
    // picture, but with no image to write into.
    if (m_screen && m_device->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(const_cast<QPaintDevice*>(m_device));
        const QImage::Format format = image->format();
        // Each of these formats stores a pixel as one QRgb word. An opaque colour's rgba() has the
        // same value in each, since premultiplying by an alpha of 255 changes nothing.
        if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied)
            m_image = image;
    }
}

bool FillOpaque(QPainter& painter, TPaintTarget& target, const QRect& area, const QBrush& brush) {
    // Only a solid, fully opaque, untransformed brush gives every covered pixel one value,
    // whatever lies beneath it.
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 || !brush.transform().isIdentity()) return false;
    const QTransform& t = painter.transform();
    if (!WholePixelShift(t) || painter.opacity() != 1.0 || (painter.renderHints() & QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QImage* image = target.Writable(painter);
    if (!image) return false;
    // Moves the area by the whole-pixel translation, then clips it to the image so writes stay in
    // bounds. For example, area (10,10) 5x5 with dx 3 and dy -2 lands at (13,8).
    const QRect placed = area.translated(int(t.dx()), int(t.dy())).intersected(image->rect());
    // Nothing visible to fill: true, so the painter is not asked to fill either.
    if (placed.isEmpty()) return true;
    const QRgb pixel = brush.color().rgba();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    // Rows are addressed through bytesPerLine, which may be more than width*4 when rows are
    // padded.
    auto* const first = reinterpret_cast<QRgb*>(bits + placed.top() * stride) + placed.left();
    std::fill_n(first, placed.width(), pixel);
    // The other rows copied from the first: the library's copy moves wide rows faster than a loop.
    for (int y = placed.top() + 1; y <= placed.bottom(); ++y)
        std::memcpy(bits + y * stride + qsizetype(placed.left()) * 4, first, std::size_t(placed.width()) * 4);
    return true;
}

// Reads each pixel as one QRgb word, so the picture must have 32-bit pixels.
bool Blank(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] != 0) return false;
    }
    return true;
}

} // namespace canvas_pixels
