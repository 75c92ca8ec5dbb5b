#pragma once

#include "model/base/color.h"
#include "model/base/geometry.h"
#include "model/diagram/canvas_pixels.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QPainter;
class QPaintDevice;
class TZkShapePictures;
class TZkTextCache;

// The window a canvas draws into: controls invalidate parts of it to be repainted.
class TZkCanvasWindow {
public:
    virtual ~TZkCanvasWindow() = default;
    // Repaint `rect` (pixels) at the next paint; `erase` also asks for the background erase.
    virtual void InvalidateRect(const TRect& rect, bool erase) = 0;
    // Repaint the whole window, background erase included.
    virtual void InvalidateWindow() = 0;
};

enum class TPenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
// Copy draws the pen colour; Xor combines it with what is there (drawing twice restores);
// Not inverts what is there, whatever the colour.
enum class TPenMode : std::uint8_t { Copy, Xor, Not };
enum class TBrushStyle : std::uint8_t { Solid, Clear };

struct TZkPen {
    TColor Color = clBlack;
    std::int32_t Width = 1; // pixels; below 1 draws as 1
    TPenStyle Style = TPenStyle::Solid;
    TPenMode Mode = TPenMode::Copy;
    bool operator==(const TZkPen&) const = default;
};

struct TZkBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::Solid;
    bool operator==(const TZkBrush&) const = default;
};

// Font style bits (the text box stores the same set).
enum : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TZkFont {
    QString Name = QStringLiteral("Arial");
    std::int32_t Height = 11; // character height in pixels (the em size, without leading)
    std::uint8_t Style = 0;   // fsBold | fsItalic | ...
    TColor Color = clBlack;
    bool operator==(const TZkFont&) const = default;
};

// DrawText flags.
enum : unsigned {
    dtLeft = 0x0,
    dtCenter = 0x1,
    dtRight = 0x2,
    dtVCenter = 0x4, // with dtSingleLine only
    dtBottom = 0x8,  // with dtSingleLine only
    dtWordBreak = 0x10,
    dtSingleLine = 0x20,
    dtNoClip = 0x100,
    dtCalcRect = 0x400, // measure only: the rectangle gets the text's width and height
    dtNoPrefix = 0x800, // "&" is an ordinary character (else "&x" underlines x and "&&" is "&")
};

// The four pixel sizes the painters share.
struct TZkCanvasSizes {
    std::int32_t ConduitMargin = 5;
    std::int32_t HookRadius = 3;
    std::int32_t ConduitPenWidth = 2;
    std::int32_t PinSize = 5;
};

// The surface every diagram object paints on. It maps grid units to pixels with an integer
// zoom and a pixel offset, and draws with the window system's conventions:
// - rectangles and ellipses cover Left..Right-1 and Top..Bottom-1 (outline included);
// - a line leaves out its end pixel;
// - an arc runs counter-clockwise from the direction of its start point to that of its end
//   point, seen from the centre of its rectangle;
// - a pen or brush whose colour is clNone draws nothing.
// Drawing happens only while the canvas is bound to a QPainter (TZkCanvasBinding); unbound,
// every drawing call is ignored. Measuring text works either way.
// The drawing calls are virtual so that tests can record them.
class TZkCanvas {
public:
    TZkCanvas();
    explicit TZkCanvas(const TZkCanvasSizes& sizes);
    virtual ~TZkCanvas();
    TZkCanvas(const TZkCanvas&) = delete;
    TZkCanvas& operator=(const TZkCanvas&) = delete;

    // Set by the editor while more than one element is selected.
    std::uint8_t MultiSelection = 0;
    // Pixels per grid unit.
    std::int32_t Zoom = 1;
    // Pixel position of grid point (0, 0).
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    const std::int32_t ConduitMargin;
    const std::int32_t HookRadius;
    const std::int32_t ConduitPenWidth;
    const std::int32_t PinSize;

    TZkPen Pen;
    TZkBrush Brush;
    TZkFont Font;

    // Grid to pixels. The float forms multiply in extended precision and round half to even;
    // results beyond the 32-bit range are held at its ends (NaN gives the offset).
    TPoint FloatToPixel(const TFloatPoint& p) const;
    TRect FloatRectToPixel(const TFloatRect& r) const;
    TPoint GridToPixel(const TPoint& p) const;
    TRect GridRectToPixel(const TRect& r) const;

    // The window controls invalidate (none: invalidation is ignored).
    void SetWindow(TZkCanvasWindow* window) { m_window = window; }
    TZkCanvasWindow* Window() const { return m_window; }
    virtual void InvalidateRect(const TRect& rect, bool erase = false);
    virtual void InvalidateWindow();

    // The painter drawn with, or nullptr while unbound.
    QPainter* Painter() const { return m_painter; }
    TPoint PenPos() const { return m_penPos; }

    // Drawing, in pixels.
    virtual void MoveTo(std::int32_t x, std::int32_t y);
    virtual void LineTo(std::int32_t x, std::int32_t y);
    // MoveTo (x1, y1), LineTo (x2, y2).
    virtual void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    virtual void Polyline(std::span<const TPoint> points);
    virtual void Polygon(std::span<const TPoint> points);
    virtual void Rectangle(const TRect& r);
    void Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { Rectangle(TRect{l, t, r, b}); }
    // The area with the brush, no outline.
    virtual void FillRect(const TRect& r);
    // A one-pixel frame in the brush colour.
    virtual void FrameRect(const TRect& r);
    // Corners are quarters of an ellipse of cornerWidth x cornerHeight pixels.
    virtual void RoundRect(const TRect& r, std::int32_t cornerWidth, std::int32_t cornerHeight);
    virtual void Ellipse(const TRect& r);
    // Pen only; start == end direction draws the whole ellipse.
    virtual void Arc(const TRect& r, TPoint start, TPoint end);
    virtual void SetPixel(std::int32_t x, std::int32_t y, TColor color);
    // The text's cell with its top-left corner at (x, y); the cell is filled with the brush
    // colour first unless the brush is clear.
    virtual void TextOut(std::int32_t x, std::int32_t y, const QString& text);
    // Text laid out in `rect` by the dt* flags. With dtCalcRect nothing is drawn and `rect`
    // becomes (Left, Top, Left + text width, Top + text height). Returns the text height.
    virtual std::int32_t DrawText(const QString& text, TRect& rect, unsigned flags);
    // The system's dotted frame that inverts what is under it (drawing twice restores).
    virtual void DrawFocusRect(const TRect& r);
    virtual void StretchDraw(const TRect& r, const QImage& image);
    virtual void Draw(std::int32_t x, std::int32_t y, const QImage& image);

    // Clipping: IntersectClipRect narrows the drawing area until the matching RestoreClip.
    virtual void IntersectClipRect(const TRect& r);
    virtual void RestoreClip();
    // The area drawing may reach: the clip rectangle, else the whole device; empty unbound.
    TRect ClipRect() const;

    // Text measures of the current font: width and height of one line, no prefix processing.
    virtual QSize TextExtent(const QString& text) const;
    std::int32_t TextWidth(const QString& text) const { return TextExtent(text).width(); }
    std::int32_t TextHeight(const QString& text) const { return TextExtent(text).height(); }
    // Size of `text` laid out by DrawText in a rectangle `width` pixels wide.
    virtual QSize TextBlockExtent(const QString& text, std::int32_t width, unsigned flags) const;

    // What the canvas keeps between calls to draw faster, in bytes (as counted).
    std::int64_t KeptBytes() const;

private:
    friend class TZkCanvasBinding;
    // What the canvas keeps of the texts it measures and draws (text_cache.h) and the pictures
    // of small shapes it copies (shape_pictures.h), each made at first use. Together they keep
    // at most about 32 MB (28 MB of texts, 4 MB of shapes).
    TZkTextCache& Texts() const;
    TZkShapePictures& Pictures();

    TZkCanvasWindow* m_window = nullptr;
    mutable std::unique_ptr<TZkTextCache> m_texts;
    std::unique_ptr<TZkShapePictures> m_pictures;
    canvas_pixels::TPaintTarget m_target; // what the painter draws on, for fills written straight
    QPainter* m_painter = nullptr;
    TPoint m_penPos;
    struct SavedClip {
        bool enabled = false;
        QRegion region;
    };
    std::vector<SavedClip> m_clips;
};

// Binds a canvas to a painter for a scope and puts the previous binding back at its end
// (also when painting fails).
class TZkCanvasBinding {
public:
    TZkCanvasBinding(TZkCanvas& canvas, QPainter* painter);
    ~TZkCanvasBinding();
    TZkCanvasBinding(const TZkCanvasBinding&) = delete;
    TZkCanvasBinding& operator=(const TZkCanvasBinding&) = delete;

private:
    TZkCanvas& m_canvas;
    QPainter* m_saved;
};

// Narrows the canvas's clip to `r` for a scope.
class TZkClipScope {
public:
    TZkClipScope(TZkCanvas& canvas, const TRect& r) : m_canvas(canvas) { m_canvas.IntersectClipRect(r); }
    ~TZkClipScope() { m_canvas.RestoreClip(); }
    TZkClipScope(const TZkClipScope&) = delete;
    TZkClipScope& operator=(const TZkClipScope&) = delete;

private:
    TZkCanvas& m_canvas;
};

// The characters DrawText shows for `text`: without dtNoPrefix "&x" is x and "&&" is "&";
// with dtSingleLine line breaks show as blanks.
QString TextAsShown(const QString& text, unsigned flags);

// Start and span angles of the arc the canvas draws for Arc(r, start, end): degrees
// counter-clockwise from 3 o'clock, as angles of the ellipse's parametric form (so a radial
// direction on a flat ellipse maps to the point where that ray meets it); the span lies in
// (0, 360].
struct TArcAngles {
    double Start = 0;
    double Span = 0;
};
TArcAngles ArcAnglesOf(const TRect& r, TPoint start, TPoint end);

// Registers the desktop fonts that stand in for the fonts the diagrams name ("Arial",
// "Arial Black", "Small Fonts"). Runs once; every canvas calls it.
void InstallFontSubstitutions();
