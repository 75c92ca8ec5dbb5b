/*
 * Each TZkCanvas drawing call is overridden to turn the current pen, brush and font into fresh Qt
 * objects through PenOf, BrushOf and FontOf, then issue a single QPainter call. Without a bound
 * painter a call changes at most the pen position. Shapes use the normalized rectangle and skip it
 * when it is empty. Outline and Area convert a rectangle with exclusive right and bottom edges
 * into Qt rectangles for stroking and filling. DrawText's dtCalcRect mode and all measuring go
 * through TextBlockExtent and TextExtent, so measurement and drawing share one font.
 */
#pragma once

// A canvas that draws every call with the plain QPainter calls the canvas made before it kept
// anything between calls: a new pen, brush and font for each call, text measured anew, every
// shape stroked and filled by the painter. The canvas's own drawing must leave the same pixels
// as this one, whatever it keeps and copies. The one change from those calls: a text's cell is
// measured with a visible pen (QPainter::boundingRect answers an empty rectangle while the pen
// is clear, so a text drawn after a shape with a clear pen would lose its background).

#include "model/diagram/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

class ReferenceCanvas : public TZkCanvas {
public:
    using TZkCanvas::TZkCanvas;

    // A clear style or an invalid colour gives no pen. Width 0 still strokes 1 pixel. One-pixel
    // pens get flat caps and mitre joins, and wider pens round ones. Styles without a case stroke
    // solid.
    static QPen PenOf(const TZkPen& pen) {
        const QColor color = ColorToQColor(pen.Color);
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
        q.setCapStyle(width == 1 ? Qt::FlatCap : Qt::RoundCap);
        q.setJoinStyle(width == 1 ? Qt::MiterJoin : Qt::RoundJoin);
        return q;
    }
    static QBrush BrushOf(const TZkBrush& brush) {
        const QColor color = ColorToQColor(brush.Color);
        if (brush.Style == TBrushStyle::Clear || !color.isValid()) return QBrush(Qt::NoBrush);
        return QBrush(color);
    }
    // An empty name falls back to Arial, and the height is used as a pixel size of at least 1.
    static QFont FontOf(const TZkFont& font) {
        InstallFontSubstitutions();
        QFont q(font.Name.isEmpty() ? QStringLiteral("Arial") : font.Name);
        q.setPixelSize(std::max(1, int(font.Height)));
        q.setBold(font.Style & fsBold);
        q.setItalic(font.Style & fsItalic);
        q.setUnderline(font.Style & fsUnderline);
        q.setStrikeOut(font.Style & fsStrikeOut);
        return q;
    }
    // Centre wins over right. Vertical alignment applies only to single-line text, while
    // multi-line text is always top-aligned and may wrap. Mnemonic display is on unless
    // dtNoPrefix, so "&&" shows as "&". For example, dtSingleLine | dtCenter | dtVCenter gives
    // AlignHCenter | TextSingleLine | AlignVCenter | TextShowMnemonic.
    static int QtFlagsOf(unsigned flags) {
        int q = (flags & dtCenter) ? Qt::AlignHCenter : (flags & dtRight) ? Qt::AlignRight : Qt::AlignLeft;
        if (flags & dtSingleLine) {
            q |= Qt::TextSingleLine;
            q |= (flags & dtVCenter) ? Qt::AlignVCenter : (flags & dtBottom) ? Qt::AlignBottom : Qt::AlignTop;
        } else {
            q |= Qt::AlignTop;
            if (flags & dtWordBreak) q |= Qt::TextWordWrap;
        }
        if (!(flags & dtNoPrefix)) q |= Qt::TextShowMnemonic;
        if (flags & dtNoClip) q |= Qt::TextDontClip;
        return q;
    }

    void MoveTo(std::int32_t x, std::int32_t y) override { TZkCanvas::MoveTo(x, y); }
    // The pen position moves even with no painter, so a following LineTo continues from here. A
    // zero-length move draws nothing.
    void LineTo(std::int32_t x, std::int32_t y) override {
        const TPoint from = PenPos();
        TZkCanvas::MoveTo(x, y);
        QPainter* p = Painter();
        if (!p || from == PenPos()) return;
        Prepare(*p, false);
        p->drawLine(from.X, from.Y, x, y);
    }
    void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    // Fewer than two points draw nothing. Polyline uses the pen only, while Polygon also fills,
    // with odd-even filling.
    void Polyline(std::span<const TPoint> points) override {
        QPainter* p = Painter();
        if (!p || points.size() < 2) return;
        Prepare(*p, false);
        p->drawPolyline(PolygonOf(points));
    }
    void Polygon(std::span<const TPoint> points) override {
        QPainter* p = Painter();
        if (!p || points.size() < 2) return;
        Prepare(*p, true);
        p->drawPolygon(PolygonOf(points), Qt::OddEvenFill);
    }
    void Rectangle(const TRect& r) override {
        const TRect n = Normal(r);
        QPainter* p = Painter();
        if (!p || n.IsEmpty()) return;
        Prepare(*p, true);
        p->drawRect(Outline(n));
    }
    // FillRect ignores the pen and covers the full Area, unlike the stroked shapes, which use
    // Outline.
    void FillRect(const TRect& r) override {
        const TRect n = Normal(r);
        const QBrush brush = BrushOf(Brush);
        QPainter* p = Painter();
        if (!p || n.IsEmpty() || brush.style() == Qt::NoBrush) return;
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(Area(n), brush);
    }
    // The border is one pixel wide in the brush colour, with no fill inside.
    void FrameRect(const TRect& r) override {
        const TRect n = Normal(r);
        const QColor color = ColorToQColor(Brush.Color);
        QPainter* p = Painter();
        if (!p || n.IsEmpty() || Brush.Style == TBrushStyle::Clear || !color.isValid()) return;
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPen pen(color);
        pen.setWidth(1);
        pen.setCapStyle(Qt::SquareCap);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(Outline(n));
    }
    // Corner sizes are ellipse diameters, halved to Qt's radii and clamped at 0; a 10 by 10 corner
    // gives radii of 5.
    void RoundRect(const TRect& r, std::int32_t cornerWidth, std::int32_t cornerHeight) override {
        const TRect n = Normal(r);
        QPainter* p = Painter();
        if (!p || n.IsEmpty()) return;
        Prepare(*p, true);
        p->drawRoundedRect(Outline(n), std::max(0, cornerWidth) / 2.0, std::max(0, cornerHeight) / 2.0, Qt::AbsoluteSize);
    }
    void Ellipse(const TRect& r) override {
        const TRect n = Normal(r);
        QPainter* p = Painter();
        if (!p || n.IsEmpty()) return;
        Prepare(*p, true);
        p->drawEllipse(Outline(n));
    }
    // drawArc takes sixteenths of a degree, hence the angles times 16, rounded.
    void Arc(const TRect& r, TPoint start, TPoint end) override {
        const TRect n = Normal(r);
        QPainter* p = Painter();
        if (!p || n.IsEmpty()) return;
        const TArcAngles a = ArcAnglesOf(n, start, end);
        Prepare(*p, false);
        p->drawArc(Outline(n), int(std::lround(a.Start * 16)), int(std::lround(a.Span * 16)));
    }
    void SetPixel(std::int32_t x, std::int32_t y, TColor color) override {
        const QColor c = ColorToQColor(color);
        QPainter* p = Painter();
        if (!p || !c.isValid()) return;
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(QRect(x, y, 1, 1), c);
    }
    // The background cell is the text's advance by the font height at (x, y), and the baseline
    // sits at y + ascent, so y is the text's top. An invalid font colour leaves only the
    // background.
    void TextOut(std::int32_t x, std::int32_t y, const QString& text) override {
        QPainter* p = Painter();
        if (!p || text.isEmpty()) return;
        const QFont font = FontOf(Font);
        const QFontMetrics fm(font);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QBrush back = BrushOf(Brush);
        if (back.style() != Qt::NoBrush) p->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), back);
        const QColor color = ColorToQColor(Font.Color);
        if (!color.isValid()) return;
        p->setFont(font);
        p->setPen(color);
        p->drawText(QPoint(x, y + fm.ascent()), text);
    }
    // With dtCalcRect, Right and Bottom are set from the measured extent and nothing is drawn.
    // Every path returns the measured height.
    std::int32_t DrawText(const QString& text, TRect& rect, unsigned flags) override {
        const QSize size = TextBlockExtent(text, rect.Width(), flags);
        if (flags & dtCalcRect) {
            rect.Right = rect.Left + size.width();
            rect.Bottom = rect.Top + size.height();
            return size.height();
        }
        QPainter* p = Painter();
        if (!p || text.isEmpty()) return size.height();
        const QFont font = FontOf(Font);
        const int qtFlags = QtFlagsOf(flags);
        const QRect area = Area(rect);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setFont(font);
        const QBrush back = BrushOf(Brush);
        if (back.style() != Qt::NoBrush) {
            if (p->pen().style() == Qt::NoPen) p->setPen(QColor(Qt::black));
            QRect cell = p->boundingRect(area, qtFlags, text);
            // Unless dtNoClip is given, the background never spills outside the given rectangle.
            if (!(flags & dtNoClip)) cell = cell.intersected(area);
            p->fillRect(cell, back);
        }
        const QColor color = ColorToQColor(Font.Color);
        if (!color.isValid()) return size.height();
        p->setPen(color);
        p->drawText(area, qtFlags, text);
        return size.height();
    }
    // Only border pixels whose x + y is even are drawn, with the set dropping corners met twice.
    // They are inverted with NotDestination, so drawing the same rectangle twice restores the
    // pixels. The composition mode is reset afterwards because later calls such as FillRect set
    // only their own.
    void DrawFocusRect(const TRect& r) override {
        const TRect n = Normal(r);
        QPainter* p = Painter();
        if (!p || n.IsEmpty()) return;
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
        for (const auto& [x, y] : pixels) points.append(QPoint(x, y));
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        QPen pen(Qt::black);
        pen.setWidth(1);
        p->setPen(pen);
        p->drawPoints(points);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    void StretchDraw(const TRect& r, const QImage& image) override {
        QPainter* p = Painter();
        if (!p || image.isNull()) return;
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(Area(Normal(r)), image);
    }
    void Draw(std::int32_t x, std::int32_t y, const QImage& image) override {
        QPainter* p = Painter();
        if (!p || image.isNull()) return;
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->drawImage(QPoint(x, y), image);
    }
    QSize TextExtent(const QString& text) const override {
        const QFontMetrics fm(FontOf(Font));
        return {fm.horizontalAdvance(text), fm.height()};
    }
    // Empty text measures 0 by 0. Single-line text is one line high and as wide as its shown form,
    // with prefixes handled. Otherwise Qt lays the text out within the given width, with
    // TextDontClip removed first.
    QSize TextBlockExtent(const QString& text, std::int32_t width, unsigned flags) const override {
        const QFontMetrics fm(FontOf(Font));
        if (text.isEmpty()) return {0, 0};
        if (flags & dtSingleLine) return {fm.horizontalAdvance(TextAsShown(text, flags)), fm.height()};
        return fm.boundingRect(QRect(0, 0, std::max(0, int(width)), 0), QtFlagsOf(flags) & ~Qt::TextDontClip, text).size();
    }

private:
    static TRect Normal(TRect r) {
        NormalizeRect(r);
        return r;
    }
    static QRect Area(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
    // A one-pixel stroke of QRect(l, t, w - 1, h - 1) covers columns l to l + w - 1. So (2, 2, 10,
    // 10) becomes QRect(2, 2, 7, 7), covering pixels 2 to 9 and matching the exclusive right and
    // bottom edges.
    static QRect Outline(const TRect& r) { return QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1); }
    static QPolygon PolygonOf(std::span<const TPoint> points) {
        QPolygon poly;
        for (const TPoint& pt : points) poly.append(QPoint(pt.X, pt.Y));
        return poly;
    }
    // Antialiasing and the composition mode are set on every call because other calls and the
    // caller may have changed them. Xor and Not pen modes map to raster operations, and every
    // other mode to plain source-over.
    void Prepare(QPainter& p, bool withBrush) const {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(Pen.Mode == TPenMode::Xor   ? QPainter::RasterOp_SourceXorDestination
                             : Pen.Mode == TPenMode::Not ? QPainter::RasterOp_NotDestination
                                                         : QPainter::CompositionMode_SourceOver);
        p.setPen(PenOf(Pen));
        p.setBrush(withBrush ? BrushOf(Brush) : QBrush(Qt::NoBrush));
    }
};
