#include "model/diagram/canvas_pixels.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace canvas_pixels {

bool ScreenPicture(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    return device && engine && engine->type() == QPaintEngine::Raster && device->depth() == 32 &&
           device->devicePixelRatio() == 1.0;
}

bool PlainState(const QPainter& painter) {
    return WholePixelShift(painter.transform()) && painter.opacity() == 1.0 &&
           painter.backgroundMode() == Qt::TransparentMode && painter.layoutDirection() != Qt::RightToLeft;
}

bool TScreenPictureCheck::Holds(const QPainter& painter) {
    if (&painter != m_painter || painter.device() != m_device) {
        m_painter = &painter;
        m_device = painter.device();
        m_holds = ScreenPicture(painter);
    }
    return m_holds;
}

QImage* WritablePicture(QPainter& painter) {
    QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    if (!device || !engine || engine->type() != QPaintEngine::Raster || device->devType() != QInternal::Image ||
        painter.hasClipping())
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    return image->isDetached() && image->devicePixelRatio() == 1.0 ? image : nullptr;
}

bool WholePixelShift(const QTransform& t) {
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

bool FillOpaque(QPainter& painter, const QRect& area, const QBrush& brush) {
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 || !brush.transform().isIdentity()) return false;
    const QTransform& t = painter.transform();
    if (!WholePixelShift(t) || painter.opacity() != 1.0 || (painter.renderHints() & QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QImage* image = WritablePicture(painter);
    if (!image) return false;
    const QRect target = area.translated(int(t.dx()), int(t.dy())).intersected(image->rect());
    if (target.isEmpty()) return true;
    const QRgb pixel = brush.color().rgba();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    auto* const first = reinterpret_cast<QRgb*>(bits + target.top() * stride) + target.left();
    std::fill_n(first, target.width(), pixel);
    // The other rows copied from the first: the library's copy moves wide rows faster than a loop.
    for (int y = target.top() + 1; y <= target.bottom(); ++y)
        std::memcpy(bits + y * stride + qsizetype(target.left()) * 4, first, std::size_t(target.width()) * 4);
    return true;
}

bool Blank(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] != 0) return false;
    }
    return true;
}

bool Holds(const QImage& image, const QRect& target, const QRgb* rows) {
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        if (std::memcmp(bits + y * stride + qsizetype(target.left()) * 4, rows, width * 4) != 0) return false;
    return true;
}

void Take(const QImage& image, const QRect& target, QRgb* rows) {
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        std::memcpy(rows, image.constScanLine(y) + qsizetype(target.left()) * 4, width * 4);
}

void Put(const QRgb* rows, QImage& image, const QRect& target) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        std::memcpy(bits + y * stride + qsizetype(target.left()) * 4, rows, width * 4);
}

void CopyArea(const QImage& from, QPoint corner, QImage& image, const QRect& target) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(bits + (target.top() + y) * stride + qsizetype(target.left()) * 4,
                    from.constScanLine(corner.y() + y) + qsizetype(corner.x()) * 4, width * 4);
}

} // namespace canvas_pixels
