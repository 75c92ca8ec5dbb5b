#pragma once

// Pixels the canvas writes straight into the picture a painter draws on, beside the painter,
// and the painters and pictures where that puts exactly the pixels the painter's own call
// would. Small and called for every shape and text of a paint: defined here, to be inlined.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <cmath>
#include <cstring>

class QBrush;
class QPaintDevice;

namespace canvas_pixels {

// Whether Painter draws with the raster engine on a picture of the kind the screen shows: an
// image, a pixmap or a window's backing store, of 32-bit pixels, one device pixel per pixel.
// The canvas's fast paths apply there only; a printer, a PDF file or a recording gets the
// painter's own calls, which it draws as vectors at its own resolution, and a picture of
// another pixel ratio (a high-density screen's) gets them too.
bool ScreenPicture(const QPainter& painter);

// Whether T moves pictures by whole pixels at most (no scaling, rotation or fraction).
inline bool WholePixelShift(const QTransform& t) {
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

// Whether the painter's own state leaves the pixels of a drawing made apart from it as they
// are: a translation by whole pixels at most, full opacity, a transparent background (an
// opaque one fills the gaps of dashed lines and the space behind text), and a layout direction
// that is not right to left (texts laid out apart from the painter are laid out left to right;
// they hold no right-to-left letter, so the direction a painter leaves to the text is theirs).
// (T: the painter's transform.)
inline bool PlainState(const QPainter& painter, const QTransform& t) {
    return WholePixelShift(t) && painter.opacity() == 1.0 && painter.backgroundMode() == Qt::TransparentMode &&
           painter.layoutDirection() != Qt::RightToLeft;
}
inline bool PlainState(const QPainter& painter) { return PlainState(painter, painter.transform()); }

// What a painter draws on, found out once per painter and device (they keep their kind while
// a canvas is bound to the painter): whether it is a picture of the screen, and the QImage it
// is where pixels may be written into it.
class TPaintTarget {
public:
    // ScreenPicture.
    bool Screen(const QPainter& painter) {
        Check(painter);
        return m_screen;
    }
    // The picture Painter draws on, where pixels may be written into it directly beside the
    // painter: an unclipped raster QImage of 32-bit pixels at a pixel ratio of 1 that no other
    // QImage shares.
    QImage* Writable(const QPainter& painter) {
        Check(painter);
        return WritableNow(painter);
    }
    // Both: whether it is a picture of the screen, and if so the picture to write into (or null).
    bool Screen(const QPainter& painter, QImage*& writable) {
        Check(painter);
        writable = m_screen ? WritableNow(painter) : nullptr;
        return m_screen;
    }
    // The painter may be a new one at the same place (a new binding).
    void Forget() { m_painter = nullptr; }

private:
    void Check(const QPainter& painter) {
        if (&painter != m_painter || painter.device() != m_device) Learn(painter);
    }
    void Learn(const QPainter& painter);
    QImage* WritableNow(const QPainter& painter) const {
        return m_image && !painter.hasClipping() && m_image->isDetached() ? m_image : nullptr;
    }

    const QPainter* m_painter = nullptr;
    const QPaintDevice* m_device = nullptr;
    bool m_screen = false;
    QImage* m_image = nullptr;
};

// Fills Area with an opaque solid brush by setting the pixels straight, where that is what
// fillRect in source-over does: a picture Target lets be written, a translation by whole
// pixels at most, full opacity, no anti-aliasing. False where the painter is to fill it.
bool FillOpaque(QPainter& painter, TPaintTarget& target, const QRect& area, const QBrush& brush);

// Whether every pixel of Picture is 0.
bool Blank(const QImage& picture);

// Rows: the pixels of a rectangle of an image of 32-bit pixels, its rows one after another.
// Whether the pixels of Target on Image are Rows.
inline bool Holds(const QImage& image, const QRect& target, const QRgb* rows) {
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        if (std::memcmp(bits + y * stride + qsizetype(target.left()) * 4, rows, width * 4) != 0) return false;
    return true;
}
// Copies the pixels of Target on Image to Rows, and back.
inline void Take(const QImage& image, const QRect& target, QRgb* rows) {
    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        std::memcpy(rows, bits + y * stride + qsizetype(target.left()) * 4, width * 4);
}
inline void Put(const QRgb* rows, QImage& image, const QRect& target) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = target.top(); y <= target.bottom(); ++y, rows += width)
        std::memcpy(bits + y * stride + qsizetype(target.left()) * 4, rows, width * 4);
}
// Copies the pixels of From's area of Target's size at Corner to Target on Image.
inline void CopyArea(const QImage& from, QPoint corner, QImage& image, const QRect& target) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const uchar* const source = from.constBits();
    const qsizetype sourceStride = from.bytesPerLine();
    const std::size_t width = std::size_t(target.width());
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(bits + (target.top() + y) * stride + qsizetype(target.left()) * 4,
                    source + (corner.y() + y) * sourceStride + qsizetype(corner.x()) * 4, width * 4);
}

} // namespace canvas_pixels
