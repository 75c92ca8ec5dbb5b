#pragma once

// A TZkCanvas that records every drawing call with the pen, brush and font in force, so tests
// check what a painter drew (rectangles, lines, arcs, polygons, text and where it went)
// without comparing glyph pixels. Bound to a painter (TZkCanvasBinding) it also draws, so a
// test can look at shape pixels as well.
//
// Text is measured with fixed metrics unless told otherwise: every character is
// max(1, Font.Height / 2) pixels wide and a line is Font.Height pixels high, so positions
// computed from text sizes are the same on every machine.

#include "model/diagram/canvas.h"

#include <QString>
#include <QStringList>

#include <vector>

enum class DrawOp {
    Line,        // LineTo and Line: Points = {from, to}
    Polyline,    // Points
    Polygon,     // Points
    Rectangle,   // Rect
    FillRect,    // Rect
    FrameRect,   // Rect
    RoundRect,   // Rect, Corner = ellipse size (width, height)
    Ellipse,     // Rect
    Arc,         // Rect, Points = {start, end}
    Pixel,       // Points = {point}, Color
    TextOut,     // Points = {top-left}, Text
    DrawText,    // Rect, Text, Flags (dtCalcRect calls are not drawing and are not recorded)
    FocusRect,   // Rect
    StretchDraw, // Rect, Corner = image size
    Draw,        // Points = {top-left}, Corner = image size
    ClipIn,      // Rect: IntersectClipRect
    ClipOut,     // RestoreClip
    Invalidate,  // Rect, Erase
    InvalidateWindow,
};

struct DrawCall {
    DrawOp Op = DrawOp::Line;
    TRect Rect;
    std::vector<TPoint> Points;
    TPoint Corner;
    QString Text;
    unsigned Flags = 0;
    TColor Color = clNone;
    bool Erase = false;
    TZkPen Pen;
    TZkBrush Brush;
    TZkFont Font;
    // The clip rectangle in force (a null rectangle when none).
    TRect Clip;
    bool Clipped = false;
};

class RecordingCanvas : public TZkCanvas {
public:
    RecordingCanvas() = default;
    explicit RecordingCanvas(const TZkCanvasSizes& sizes) : TZkCanvas(sizes) {}

    const std::vector<DrawCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // The recorded calls of one kind, in order.
    std::vector<DrawCall> CallsOf(DrawOp op) const;
    // Drawing calls only (no clip or invalidation entries).
    std::vector<DrawCall> Drawings() const;

    // One line per call, e.g.
    //   "Rectangle (10,10,20,20) pen #000000 1 solid brush #ffffff solid"
    //   "Line (0,0)-(5,0) pen #0000ff 2 dot"
    //   "TextOut (12,3) \"IN1\" font Arial 10 #000000 brush clear"
    // Colours are written #rrggbb, "none" for clNone, "default" for clDefault.
    QStringList Describe() const;
    static QString Describe(const DrawCall& call);

    // Fixed text metrics (on by default); off uses the real fonts.
    void SetFixedMetrics(bool fixed) { m_fixedMetrics = fixed; }
    bool FixedMetrics() const { return m_fixedMetrics; }

    void InvalidateRect(const TRect& rect, bool erase = false) override;
    void InvalidateWindow() override;

    void LineTo(std::int32_t x, std::int32_t y) override;
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void Polyline(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void Rectangle(const TRect& r) override;
    using TZkCanvas::Rectangle;
    void FillRect(const TRect& r) override;
    void FrameRect(const TRect& r) override;
    void RoundRect(const TRect& r, std::int32_t cornerWidth, std::int32_t cornerHeight) override;
    void Ellipse(const TRect& r) override;
    void Arc(const TRect& r, TPoint start, TPoint end) override;
    void SetPixel(std::int32_t x, std::int32_t y, TColor color) override;
    void TextOut(std::int32_t x, std::int32_t y, const QString& text) override;
    std::int32_t DrawText(const QString& text, TRect& rect, unsigned flags) override;
    void DrawFocusRect(const TRect& r) override;
    void StretchDraw(const TRect& r, const QImage& image) override;
    void Draw(std::int32_t x, std::int32_t y, const QImage& image) override;
    void IntersectClipRect(const TRect& r) override;
    void RestoreClip() override;

    QSize TextExtent(const QString& text) const override;
    QSize TextBlockExtent(const QString& text, std::int32_t width, unsigned flags) const override;

private:
    DrawCall& Record(DrawOp op);

    std::vector<DrawCall> m_calls;
    std::vector<TRect> m_clipStack;
    bool m_fixedMetrics = true;
};
