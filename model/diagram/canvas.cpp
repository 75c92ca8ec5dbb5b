#include "model/diagram/canvas.h"

#include "model/diagram/canvas_pixels.h"
#include "model/diagram/shape_pictures.h"
#include "model/diagram/text_cache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <set>
#include <utility>

namespace {

constexpr std::int64_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturate(std::int64_t v) { return std::int32_t(std::clamp(v, kMinInt, kMaxInt)); }

// Nearest integer to V (within the 32-bit range), ties to even. Worked out from the integer
// part and the fraction (both exact in this range), so the caller's rounding mode plays no part
// and no library call is made: every point of a paint passes here.
template <class Real>
std::int64_t TiesToEven(Real v) {
    std::int64_t whole = std::int64_t(v); // towards zero
    const Real fraction = v - Real(whole);
    if (fraction > Real(0.5) || (fraction == Real(0.5) && (whole & 1)))
        ++whole;
    else if (fraction < Real(-0.5) || (fraction == Real(-0.5) && (whole & 1)))
        --whole;
    return whole;
}

// Nearest integer, ties to even, held within the 32-bit range; NaN gives 0.
std::int64_t RoundExtended(TExtended v) {
    if (std::isnan(v)) return 0;
    if (v <= TExtended(kMinInt)) return kMinInt;
    if (v >= TExtended(kMaxInt)) return kMaxInt;
    return TiesToEven(v);
}

// Nearest integer to V times Zoom, as RoundExtended of the extended product. Where V is a double
// and the double product is exact (a grid coordinate of few bits, as nearly all are) it is
// rounded as a double, without the slow conversions of extended values.
std::int64_t RoundProduct(TExtended v, std::int32_t zoom) {
    const TExtended exact = v * TExtended(zoom);
    const double product = double(v) * zoom;
    if (TExtended(product) != exact) return RoundExtended(exact);
    if (!(product > double(kMinInt) && product < double(kMaxInt))) return RoundExtended(exact); // NaN and the ends
    return TiesToEven(product);
}

TRect Normalized(TRect r) {
    NormalizeRect(r);
    return r;
}

// The area of a rectangle (Right and Bottom excluded) as a QRect.
QRect AreaOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The outline path of a shape covering r: QPainter's outlines cover width + 1 pixels.
QRect OutlineOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1); }

QColor Visible(TColor color) { return ColorToQColor(color); }

QPen MakePen(const TZkPen& pen) {
    const QColor color = Visible(pen.Color);
    if (pen.Style == TPenStyle::Clear || !color.isValid()) return QPen(Qt::NoPen);
    QPen q(color);
    const int width = std::max(1, int(pen.Width));
    q.setWidth(width);
    switch (pen.Style) {
    case TPenStyle::Dash: q.setStyle(Qt::DashLine); break;
    case TPenStyle::Dot: q.setStyle(Qt::DotLine); break;
    case TPenStyle::DashDot: q.setStyle(Qt::DashDotLine); break;
    case TPenStyle::DashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    // A one-pixel line leaves out its end pixel with flat caps; wider pens are round.
    if (width == 1) {
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    return q;
}

QBrush MakeBrush(const TZkBrush& brush) {
    const QColor color = Visible(brush.Color);
    if (brush.Style == TBrushStyle::Clear || !color.isValid()) return QBrush(Qt::NoBrush);
    return QBrush(color);
}

QPainter::CompositionMode ModeOf(TPenMode mode) {
    switch (mode) {
    case TPenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::Not: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// The QPen and QBrush last made for a TZkPen and a TZkBrush: a page paints long runs with the
// same pen and brush, and handing the painter the same QPen or QBrush again costs it only a
// pointer comparison, where a newly made one is allocated and compared field by field.
// Beside each, its key for shape pictures.
struct MadeTools {
    TZkPen PenKey;
    QPen Pen = MakePen(TZkPen{});
    TZkShapePictures::Tool PenShape = TZkShapePictures::ToolOf(Pen);
    TZkBrush BrushKey;
    QBrush Brush = MakeBrush(TZkBrush{});
    TZkShapePictures::Tool BrushShape = TZkShapePictures::ToolOf(Brush);
    const QBrush None = QBrush(Qt::NoBrush);
    const TZkShapePictures::Tool NoneShape = TZkShapePictures::ToolOf(None);

    const QPen& PenOf(const TZkPen& pen) {
        if (!(pen == PenKey)) {
            PenKey = pen;
            Pen = MakePen(pen);
            PenShape = TZkShapePictures::ToolOf(Pen);
        }
        return Pen;
    }
    const QBrush& BrushOf(const TZkBrush& brush) {
        if (brush.Style == TBrushStyle::Clear) return None;
        if (!(brush == BrushKey)) {
            BrushKey = brush;
            Brush = MakeBrush(brush);
            BrushShape = TZkShapePictures::ToolOf(Brush);
        }
        return Brush;
    }
};

MadeTools& Tools() {
    thread_local MadeTools tools;
    return tools;
}

// The box of Points grown by Margin pixels.
QRect BoxOf(std::span<const TPoint> points, int margin) {
    int l = points[0].X, t = points[0].Y, r = l, b = t;
    for (const TPoint& p : points) {
        l = std::min(l, p.X), r = std::max(r, p.X);
        t = std::min(t, p.Y), b = std::max(b, p.Y);
    }
    return QRect(QPoint(l - margin, t - margin), QPoint(r + margin, b + margin));
}

// A rectangle or an ellipse drawn in Shape (relative to its picture's box).
TPictureShape PictureOf(TShapeKind kind, const QRect& shape) {
    TPictureShape picture;
    picture.Kind = kind;
    picture.Points[0] = shape.topLeft();
    picture.Points[1] = QPoint(shape.width(), shape.height());
    return picture;
}

// Prepares the painter for a shape: pen, brush and the pen's raster mode. The painter itself
// skips what is unchanged.
void Prepare(QPainter& p, const TZkCanvas& c, bool withBrush) {
    if (p.renderHints() & QPainter::Antialiasing) p.setRenderHint(QPainter::Antialiasing, false);
    const QPainter::CompositionMode mode = ModeOf(c.Pen.Mode);
    if (p.compositionMode() != mode) p.setCompositionMode(mode);
    MadeTools& tools = Tools();
    p.setPen(tools.PenOf(c.Pen));
    p.setBrush(withBrush ? tools.BrushOf(c.Brush) : tools.None);
}

// A small shape copied from its picture (TZkShapePictures) as Prepare would have it drawn;
// false when it is to be drawn.
bool ShapeCopied(QPainter& p, TZkShapePictures& pictures, const TZkCanvas& c, bool withBrush, const QRect& box,
                 const TPictureShape& shape) {
    // The painter is left without anti-aliasing, as drawing the shape leaves it: what is drawn
    // next (a text's underline) depends on it.
    if (p.renderHints() & QPainter::Antialiasing) p.setRenderHint(QPainter::Antialiasing, false);
    MadeTools& tools = Tools();
    const QPen& pen = tools.PenOf(c.Pen);
    const bool filled = withBrush && c.Brush.Style != TBrushStyle::Clear;
    const QBrush& brush = filled ? tools.BrushOf(c.Brush) : tools.None;
    return pictures.Paint(p, pen, tools.PenShape, brush, filled ? tools.BrushShape : tools.NoneShape, ModeOf(c.Pen.Mode),
                          box, shape);
}

// The source-over mode text, fills and images are drawn in.
void SourceOver(QPainter& p) {
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver)
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPolygon PolygonOf(std::span<const TPoint> points) {
    QPolygon poly;
    poly.reserve(qsizetype(points.size()));
    for (const TPoint& pt : points) poly.append(QPoint(pt.X, pt.Y));
    return poly;
}

// Angle of the ray from the centre of r through p, in the ellipse's parametric form.
double ParametricAngle(const TRect& r, TPoint p) {
    const double cx = (double(r.Left) + r.Right) / 2;
    const double cy = (double(r.Top) + r.Bottom) / 2;
    const double rx = std::max(1.0, double(r.Width()) / 2);
    const double ry = std::max(1.0, double(r.Height()) / 2);
    const double dx = p.X - cx;
    const double up = cy - p.Y;
    if (dx == 0 && up == 0) return 0;
    double a = std::atan2(up * rx, dx * ry) * 180 / std::numbers::pi;
    if (a < 0) a += 360;
    return a;
}

} // namespace

TZkTextCache& TZkCanvas::Texts() const {
    if (!m_texts) m_texts = std::make_unique<TZkTextCache>();
    return *m_texts;
}

TZkShapePictures& TZkCanvas::Pictures() {
    if (!m_pictures) m_pictures = std::make_unique<TZkShapePictures>();
    return *m_pictures;
}

std::int64_t TZkCanvas::KeptBytes() const {
    return (m_texts ? m_texts->Bytes() : 0) + (m_pictures ? m_pictures->Bytes() : 0);
}

void InstallFontSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(QStringLiteral("Arial"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Arial Black"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                                   {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    });
}

QString TextAsShown(const QString& text, unsigned flags) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (!(flags & dtNoPrefix) && c == QLatin1Char('&')) {
            if (i + 1 == text.size()) continue;
            c = text[++i];
        }
        if ((flags & dtSingleLine) && (c == QLatin1Char('\r') || c == QLatin1Char('\n'))) c = QLatin1Char(' ');
        out += c;
    }
    return out;
}

TArcAngles ArcAnglesOf(const TRect& r, TPoint start, TPoint end) {
    const TRect n = Normalized(r);
    TArcAngles a;
    a.Start = ParametricAngle(n, start);
    double span = ParametricAngle(n, end) - a.Start;
    while (span <= 0) span += 360;
    a.Span = span;
    return a;
}

TZkCanvas::TZkCanvas() : TZkCanvas(TZkCanvasSizes{}) {}

TZkCanvas::TZkCanvas(const TZkCanvasSizes& sizes)
    : ConduitMargin(sizes.ConduitMargin), HookRadius(sizes.HookRadius), ConduitPenWidth(sizes.ConduitPenWidth),
      PinSize(sizes.PinSize) {
    InstallFontSubstitutions();
}

TZkCanvas::~TZkCanvas() = default;

TPoint TZkCanvas::FloatToPixel(const TFloatPoint& p) const {
    return {Saturate(RoundProduct(p.X, Zoom) + OffsetX), Saturate(RoundProduct(p.Y, Zoom) + OffsetY)};
}

TRect TZkCanvas::FloatRectToPixel(const TFloatRect& r) const {
    const TPoint tl = FloatToPixel({r.Left, r.Top});
    const TPoint br = FloatToPixel({r.Right, r.Bottom});
    return {tl.X, tl.Y, br.X, br.Y};
}

TPoint TZkCanvas::GridToPixel(const TPoint& p) const {
    return {Saturate(std::int64_t(p.X) * Zoom + OffsetX), Saturate(std::int64_t(p.Y) * Zoom + OffsetY)};
}

TRect TZkCanvas::GridRectToPixel(const TRect& r) const {
    const TPoint tl = GridToPixel(r.TopLeft());
    const TPoint br = GridToPixel(r.BottomRight());
    return {tl.X, tl.Y, br.X, br.Y};
}

void TZkCanvas::InvalidateRect(const TRect& rect, bool erase) {
    if (m_window) m_window->InvalidateRect(rect, erase);
}

void TZkCanvas::InvalidateWindow() {
    if (m_window) m_window->InvalidateWindow();
}

void TZkCanvas::MoveTo(std::int32_t x, std::int32_t y) { m_penPos = {x, y}; }

void TZkCanvas::LineTo(std::int32_t x, std::int32_t y) {
    const TPoint from = m_penPos;
    m_penPos = {x, y};
    if (!m_painter || from == m_penPos) return;
    // A wide line is stroked with round ends; its picture is copied instead (one-pixel lines
    // have a fast path of their own).
    if (Pen.Width > 1 && Pen.Style == TPenStyle::Solid) {
        const TPoint ends[2] = {from, m_penPos};
        const QRect box = BoxOf(ends, Pen.Width + 2);
        const QPoint a(from.X - box.left(), from.Y - box.top());
        const QPoint b(x - box.left(), y - box.top());
        TPictureShape shape;
        shape.Kind = TShapeKind::Line;
        shape.Points[0] = a;
        shape.Points[1] = b;
        if (ShapeCopied(*m_painter, Pictures(), *this, false, box, shape)) return;
    }
    Prepare(*m_painter, *this, false);
    m_painter->drawLine(from.X, from.Y, x, y);
}

void TZkCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    TZkCanvas::MoveTo(x1, y1);
    TZkCanvas::LineTo(x2, y2);
}

void TZkCanvas::Polyline(std::span<const TPoint> points) {
    if (!m_painter || points.size() < 2) return;
    Prepare(*m_painter, *this, false);
    m_painter->drawPolyline(PolygonOf(points));
}

void TZkCanvas::Polygon(std::span<const TPoint> points) {
    if (!m_painter || points.size() < 2) return;
    // Small polygons (the arrows of pins) are copied from their picture.
    if (points.size() <= TPictureShape::kMaxPoints) {
        const QRect box = BoxOf(points, Pen.Width + 2);
        TPictureShape shape;
        shape.Kind = TShapeKind::Polygon;
        shape.Count = std::uint8_t(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            shape.Points[i] = QPoint(points[i].X - box.left(), points[i].Y - box.top());
        if (ShapeCopied(*m_painter, Pictures(), *this, true, box, shape)) return;
    }
    Prepare(*m_painter, *this, true);
    m_painter->drawPolygon(PolygonOf(points), Qt::OddEvenFill);
}

void TZkCanvas::Rectangle(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    // Small rectangles (the frames of blocks) are copied from their picture.
    const QRect outline = OutlineOf(n);
    const QRect box = outline.adjusted(-Pen.Width - 2, -Pen.Width - 2, Pen.Width + 2, Pen.Width + 2);
    if (ShapeCopied(*m_painter, Pictures(), *this, true, box,
                    PictureOf(TShapeKind::Rectangle, outline.translated(-box.topLeft()))))
        return;
    Prepare(*m_painter, *this, true);
    m_painter->drawRect(outline);
}

void TZkCanvas::FillRect(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    const QBrush& brush = Tools().BrushOf(Brush);
    if (brush.style() == Qt::NoBrush) return;
    SourceOver(*m_painter);
    if (!canvas_pixels::FillOpaque(*m_painter, m_target, AreaOf(n), brush)) m_painter->fillRect(AreaOf(n), brush);
}

void TZkCanvas::FrameRect(const TRect& r) {
    const TRect n = Normalized(r);
    const QColor color = Visible(Brush.Color);
    if (!m_painter || n.IsEmpty() || Brush.Style == TBrushStyle::Clear || !color.isValid()) return;
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPen pen(color);
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(OutlineOf(n));
}

void TZkCanvas::RoundRect(const TRect& r, std::int32_t cornerWidth, std::int32_t cornerHeight) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    Prepare(*m_painter, *this, true);
    m_painter->drawRoundedRect(OutlineOf(n), std::max(0, cornerWidth) / 2.0, std::max(0, cornerHeight) / 2.0,
                               Qt::AbsoluteSize);
}

void TZkCanvas::Ellipse(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    // Small ellipses (hooks, round pins) are copied from their picture where Qt draws them in
    // whole-pixel steps, which give the same pixels wherever the ellipse lies: without a pen or
    // with a one-pixel solid one. Other pens stroke the curve in floating point, rounded by how
    // far from the origin it lies (a 6 x 6 circle with a 3-pixel pen gains or loses a pixel from
    // one place to another): those ellipses are drawn.
    const QRect outline = OutlineOf(n);
    const QPen& pen = Tools().PenOf(Pen);
    const QRect box = outline.adjusted(-Pen.Width - 2, -Pen.Width - 2, Pen.Width + 2, Pen.Width + 2);
    if ((pen.style() == Qt::NoPen || (pen.style() == Qt::SolidLine && pen.width() <= 1)) &&
        ShapeCopied(*m_painter, Pictures(), *this, true, box,
                    PictureOf(TShapeKind::Ellipse, outline.translated(-box.topLeft()))))
        return;
    Prepare(*m_painter, *this, true);
    m_painter->drawEllipse(outline);
}

void TZkCanvas::Arc(const TRect& r, TPoint start, TPoint end) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    const TArcAngles a = ArcAnglesOf(n, start, end);
    Prepare(*m_painter, *this, false);
    m_painter->drawArc(OutlineOf(n), int(std::lround(a.Start * 16)), int(std::lround(a.Span * 16)));
}

void TZkCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
    const QColor c = Visible(color);
    if (!m_painter || !c.isValid()) return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->fillRect(QRect(x, y, 1, 1), c);
}

void TZkCanvas::TextOut(std::int32_t x, std::int32_t y, const QString& text) {
    if (!m_painter || text.isEmpty()) return;
    TZkTextCache& texts = Texts();
    SourceOver(*m_painter);
    const QBrush& back = Tools().BrushOf(Brush);
    if (back.style() != Qt::NoBrush) m_painter->fillRect(QRect(QPoint(x, y), texts.Extent(Font, text)), back);
    const QColor color = Visible(Font.Color);
    if (!color.isValid()) return;
    texts.DrawAt(*m_painter, Font, color, QPoint(x, y), text);
}

std::int32_t TZkCanvas::DrawText(const QString& text, TRect& rect, unsigned flags) {
    const auto height = [&] { return TextBlockExtent(text, rect.Width(), flags).height(); };
    if (flags & dtCalcRect) {
        const QSize size = TextBlockExtent(text, rect.Width(), flags);
        rect.Right = rect.Left + size.width();
        rect.Bottom = rect.Top + size.height();
        return size.height();
    }
    if (!m_painter || text.isEmpty()) return height();
    TZkTextCache& texts = Texts();
    const QRect area = AreaOf(rect);
    SourceOver(*m_painter);
    const QBrush& back = Tools().BrushOf(Brush);
    if (back.style() != Qt::NoBrush) {
        QRect cell = texts.Cell(*m_painter, Font, area, flags, text);
        if (!(flags & dtNoClip)) cell = cell.intersected(area);
        m_painter->fillRect(cell, back);
    }
    const QColor color = Visible(Font.Color);
    if (!color.isValid()) return height();
    return texts.DrawIn(*m_painter, Font, color, area, flags, text, height);
}

void TZkCanvas::DrawFocusRect(const TRect& r) {
    const TRect n = Normalized(r);
    if (!m_painter || n.IsEmpty()) return;
    // Every other pixel of the frame, each once (inverting one twice would undo it).
    std::set<std::pair<int, int>> pixels;
    auto add = [&](int x, int y) {
        if (((x + y) & 1) == 0) pixels.insert({x, y});
    };
    for (int x = n.Left; x < n.Right; ++x) {
        add(x, n.Top);
        add(x, n.Bottom - 1);
    }
    for (int y = n.Top; y < n.Bottom; ++y) {
        add(n.Left, y);
        add(n.Right - 1, y);
    }
    QPolygon points;
    points.reserve(qsizetype(pixels.size()));
    for (const auto& [x, y] : pixels) points.append(QPoint(x, y));
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(Qt::black);
    pen.setWidth(1);
    m_painter->setPen(pen);
    m_painter->drawPoints(points);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TZkCanvas::StretchDraw(const TRect& r, const QImage& image) {
    if (!m_painter || image.isNull()) return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(AreaOf(Normalized(r)), image);
}

void TZkCanvas::Draw(std::int32_t x, std::int32_t y, const QImage& image) {
    if (!m_painter || image.isNull()) return;
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(QPoint(x, y), image);
}

void TZkCanvas::IntersectClipRect(const TRect& r) {
    SavedClip saved;
    if (m_painter) {
        saved.enabled = m_painter->hasClipping();
        if (saved.enabled) saved.region = m_painter->clipRegion();
        m_painter->setClipRect(AreaOf(Normalized(r)), saved.enabled ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    m_clips.push_back(std::move(saved));
}

void TZkCanvas::RestoreClip() {
    if (m_clips.empty()) return;
    SavedClip saved = std::move(m_clips.back());
    m_clips.pop_back();
    if (!m_painter) return;
    if (saved.enabled)
        m_painter->setClipRegion(saved.region);
    else
        m_painter->setClipping(false);
}

TRect TZkCanvas::ClipRect() const {
    if (!m_painter || !m_painter->device()) return {};
    const QPaintDevice* device = m_painter->device();
    QRect area(0, 0, device->width(), device->height());
    if (m_painter->hasClipping()) area = area.intersected(m_painter->clipBoundingRect().toAlignedRect());
    if (area.isEmpty()) return {};
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

QSize TZkCanvas::TextExtent(const QString& text) const { return Texts().Extent(Font, text); }

QSize TZkCanvas::TextBlockExtent(const QString& text, std::int32_t width, unsigned flags) const {
    return Texts().BlockExtent(Font, text, width, flags);
}

TZkCanvasBinding::TZkCanvasBinding(TZkCanvas& canvas, QPainter* painter) : m_canvas(canvas), m_saved(canvas.m_painter) {
    m_canvas.m_painter = painter;
    if (m_canvas.m_texts) m_canvas.m_texts->ForgetPainter();
    if (m_canvas.m_pictures) m_canvas.m_pictures->ForgetPainter();
    m_canvas.m_target.Forget();
}

TZkCanvasBinding::~TZkCanvasBinding() {
    m_canvas.m_painter = m_saved;
    if (m_canvas.m_texts) m_canvas.m_texts->ForgetPainter();
    if (m_canvas.m_pictures) m_canvas.m_pictures->ForgetPainter();
    m_canvas.m_target.Forget();
}
