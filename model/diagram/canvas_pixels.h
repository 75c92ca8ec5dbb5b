#pragma once

// Pixels the canvas writes straight into the picture a painter draws on, beside the painter:
// where that is done, it puts exactly the pixels the painter's own call would.

#include <QImage>
#include <QRect>

class QBrush;
class QPaintDevice;
class QPainter;
class QTransform;

namespace canvas_pixels {

// Whether Painter draws with the raster engine on a picture of the kind the screen shows: an
// image, a pixmap or a window's backing store, of 32-bit pixels, one device pixel per pixel.
// The canvas's fast paths apply there only; a printer, a PDF file or a recording gets the
// painter's own calls, which it draws as vectors at its own resolution, and a picture of
// another pixel ratio (a high-density screen's) gets them too.
bool ScreenPicture(const QPainter& painter);

// Whether the painter's own state leaves the pixels of a drawing made apart from it as they
// are: a translation by whole pixels at most, full opacity, a transparent background (an
// opaque one fills the gaps of dashed lines and the space behind text), and a layout direction
// that is not right to left (texts laid out apart from the painter are laid out left to right;
// they hold no right-to-left letter, so the direction a painter leaves to the text is theirs).
bool PlainState(const QPainter& painter);

// ScreenPicture, found out once per painter and device.
class TScreenPictureCheck {
public:
    bool Holds(const QPainter& painter);
    // The painter may be a new one at the same place.
    void Forget() { m_painter = nullptr; }

private:
    const QPainter* m_painter = nullptr;
    const QPaintDevice* m_device = nullptr;
    bool m_holds = false;
};

// The picture Painter draws on, where pixels may be written into it directly beside the
// painter: an unclipped raster QImage of 32-bit pixels at a pixel ratio of 1 that no other
// QImage shares.
QImage* WritablePicture(QPainter& painter);

// Whether T moves pictures by whole pixels at most (no scaling, rotation or fraction).
bool WholePixelShift(const QTransform& t);

// Fills Area with an opaque solid brush by setting the pixels straight, where that is what
// fillRect in source-over does: an unclipped raster picture of 32-bit pixels, a translation by
// whole pixels at most, full opacity, no anti-aliasing. False where the painter is to fill it.
bool FillOpaque(QPainter& painter, const QRect& area, const QBrush& brush);

// Whether every pixel of Picture is 0.
bool Blank(const QImage& picture);

// Rows: the pixels of a rectangle of an image, its rows one after another.
// Whether the pixels of Target on Image are Rows.
bool Holds(const QImage& image, const QRect& target, const QRgb* rows);
// Copies the pixels of Target on Image to Rows, and back.
void Take(const QImage& image, const QRect& target, QRgb* rows);
void Put(const QRgb* rows, QImage& image, const QRect& target);
// Copies the pixels of From's area of Target's size at Corner to Target on Image.
void CopyArea(const QImage& from, QPoint corner, QImage& image, const QRect& target);

} // namespace canvas_pixels
