/*
 * Records every drawing call made on the canvas and still forwards it to TZkCanvas, so painting
 * happens as usual. Each override asks Record for a new DrawCall, which captures the current pen,
 * brush, font and innermost clip, fills in the call's own arguments, and then calls the base
 * method. IntersectClipRect and RestoreClip keep a stack of effective clip rectangles beside the
 * base clip. Describe turns the recorded calls into one text line each for tests to compare, and
 * when fixed metrics are on, the text extents come from the font height alone.
 */
#include "tests/support/recording_canvas.h"

#include <algorithm>

namespace {

QString ColorText(TColor color) {
    if (color == clNone) return QStringLiteral("none");
    if (color == clDefault) return QStringLiteral("default");
    // Values whose top byte is all ones print as "theme" and their low byte, so 0xFF000005 gives
    // "theme5".
    if ((std::uint32_t(color) & 0xFF000000u) == 0xFF000000u)
        return QStringLiteral("theme%1").arg(std::uint32_t(color) & 0xFFu);
    const QColor c = ColorToQColor(color);
    // Others print as lowercase two-digit hex for red, green and blue, such as "#ff0010".
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'));
}

QString PenText(const TZkPen& pen) {
    // The names are indexed by the style's numeric value, so their order must follow the pen style
    // values.
    static const char* const styles[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear"};
    QString s = QStringLiteral("pen %1 %2 %3").arg(ColorText(pen.Color)).arg(pen.Width).arg(styles[int(pen.Style)]);
    if (pen.Mode == TPenMode::Xor) s += QStringLiteral(" xor");
    if (pen.Mode == TPenMode::Not) s += QStringLiteral(" not");
    return s;
}

QString BrushText(const TZkBrush& brush) {
    return brush.Style == TBrushStyle::Clear ? QStringLiteral("brush clear")
                                             : QStringLiteral("brush %1 solid").arg(ColorText(brush.Color));
}

QString FontText(const TZkFont& font) {
    // The style flags are added in a fixed order after name, height and colour, e.g. "font Sans 10
    // #000000 bold italic".
    QString s = QStringLiteral("font %1 %2 %3").arg(font.Name).arg(font.Height).arg(ColorText(font.Color));
    if (font.Style & fsBold) s += QStringLiteral(" bold");
    if (font.Style & fsItalic) s += QStringLiteral(" italic");
    if (font.Style & fsUnderline) s += QStringLiteral(" underline");
    if (font.Style & fsStrikeOut) s += QStringLiteral(" strikeout");
    return s;
}

QString RectText(const TRect& r) {
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}
QString PointText(const TPoint& p) { return QStringLiteral("(%1,%2)").arg(p.X).arg(p.Y); }

QString PointsText(const std::vector<TPoint>& points) {
    QStringList parts;
    for (const TPoint& p : points) parts << PointText(p);
    return parts.join(QLatin1Char(' '));
}

} // namespace

DrawCall& RecordingCanvas::Record(DrawOp op) {
    DrawCall call;
    call.Op = op;
    // The pen, brush and font are copied at the moment of the call, so later changes to the canvas
    // state do not alter calls already recorded.
    call.Pen = Pen;
    call.Brush = Brush;
    call.Font = Font;
    if (!m_clipStack.empty()) {
        call.Clipped = true;
        // The top of the stack is already the intersection of every clip still in force.
        call.Clip = m_clipStack.back();
    }
    m_calls.push_back(std::move(call));
    // The returned reference points into the vector and stays valid only until the next call is
    // recorded, so callers fill in their fields right away.
    return m_calls.back();
}

std::vector<DrawCall> RecordingCanvas::CallsOf(DrawOp op) const {
    std::vector<DrawCall> out;
    // Matching calls are copied in the order they were made.
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(out), [op](const DrawCall& c) { return c.Op == op; });
    return out;
}

std::vector<DrawCall> RecordingCanvas::Drawings() const {
    std::vector<DrawCall> out;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(out), [](const DrawCall& c) {
        // Clip and invalidate records are left out, so only the calls that paint remain.
        return c.Op != DrawOp::ClipIn && c.Op != DrawOp::ClipOut && c.Op != DrawOp::Invalidate &&
               c.Op != DrawOp::InvalidateWindow;
    });
    return out;
}

QString RecordingCanvas::Describe(const DrawCall& c) {
    const QString quoted = QStringLiteral("\"%1\"").arg(c.Text);
    switch (c.Op) {
    case DrawOp::Line:
        // Points holds exactly two entries for lines and arcs and one for pixels, text and images,
        // as the overrides below fill them.
        return QStringLiteral("Line %1-%2 %3").arg(PointText(c.Points[0]), PointText(c.Points[1]), PenText(c.Pen));
    case DrawOp::Polyline: return QStringLiteral("Polyline %1 %2").arg(PointsText(c.Points), PenText(c.Pen));
    case DrawOp::Polygon:
        return QStringLiteral("Polygon %1 %2 %3").arg(PointsText(c.Points), PenText(c.Pen), BrushText(c.Brush));
    case DrawOp::Rectangle:
        return QStringLiteral("Rectangle %1 %2 %3").arg(RectText(c.Rect), PenText(c.Pen), BrushText(c.Brush));
    case DrawOp::FillRect: return QStringLiteral("FillRect %1 %2").arg(RectText(c.Rect), BrushText(c.Brush));
    case DrawOp::FrameRect: return QStringLiteral("FrameRect %1 %2").arg(RectText(c.Rect), BrushText(c.Brush));
    case DrawOp::RoundRect:
        return QStringLiteral("RoundRect %1 corner %2x%3 %4 %5")
            .arg(RectText(c.Rect))
            .arg(c.Corner.X)
            .arg(c.Corner.Y)
            .arg(PenText(c.Pen), BrushText(c.Brush));
    case DrawOp::Ellipse:
        return QStringLiteral("Ellipse %1 %2 %3").arg(RectText(c.Rect), PenText(c.Pen), BrushText(c.Brush));
    case DrawOp::Arc:
        return QStringLiteral("Arc %1 from %2 to %3 %4")
            .arg(RectText(c.Rect), PointText(c.Points[0]), PointText(c.Points[1]), PenText(c.Pen));
    case DrawOp::Pixel: return QStringLiteral("Pixel %1 %2").arg(PointText(c.Points[0]), ColorText(c.Color));
    case DrawOp::TextOut:
        return QStringLiteral("TextOut %1 %2 %3 %4")
            .arg(PointText(c.Points[0]), quoted, FontText(c.Font), BrushText(c.Brush));
    case DrawOp::DrawText:
        return QStringLiteral("DrawText %1 %2 flags 0x%3 %4 %5")
            .arg(RectText(c.Rect), quoted)
            .arg(c.Flags, 0, 16)
            .arg(FontText(c.Font), BrushText(c.Brush));
    case DrawOp::FocusRect: return QStringLiteral("FocusRect %1").arg(RectText(c.Rect));
    case DrawOp::StretchDraw:
        // For image calls, Corner holds the image's width and height rather than corner sizes.
        return QStringLiteral("StretchDraw %1 image %2x%3").arg(RectText(c.Rect)).arg(c.Corner.X).arg(c.Corner.Y);
    case DrawOp::Draw:
        return QStringLiteral("Draw %1 image %2x%3").arg(PointText(c.Points[0])).arg(c.Corner.X).arg(c.Corner.Y);
    case DrawOp::ClipIn: return QStringLiteral("ClipIn %1").arg(RectText(c.Rect));
    case DrawOp::ClipOut: return QStringLiteral("ClipOut");
    case DrawOp::Invalidate:
        return QStringLiteral("Invalidate %1%2").arg(RectText(c.Rect), c.Erase ? QStringLiteral(" erase") : QString());
    case DrawOp::InvalidateWindow: return QStringLiteral("InvalidateWindow");
    }
    // Reached only for a value outside the enumerators, which describes as an empty string.
    return {};
}

QStringList RecordingCanvas::Describe() const {
    QStringList lines;
    for (const DrawCall& c : m_calls) lines << Describe(c);
    return lines;
}

void RecordingCanvas::InvalidateRect(const TRect& rect, bool erase) {
    // Each override records before it forwards, so the recorded order is the order of the calls
    // into this canvas.
    DrawCall& c = Record(DrawOp::Invalidate);
    c.Rect = rect;
    c.Erase = erase;
    TZkCanvas::InvalidateRect(rect, erase);
}

void RecordingCanvas::InvalidateWindow() {
    Record(DrawOp::InvalidateWindow);
    TZkCanvas::InvalidateWindow();
}

void RecordingCanvas::LineTo(std::int32_t x, std::int32_t y) {
    // The pen position is read before the base call moves it, so the line runs from the old
    // position to (x, y).
    Record(DrawOp::Line).Points = {PenPos(), TPoint{x, y}};
    TZkCanvas::LineTo(x, y);
}

void RecordingCanvas::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    Record(DrawOp::Line).Points = {TPoint{x1, y1}, TPoint{x2, y2}};
    TZkCanvas::Line(x1, y1, x2, y2);
}

void RecordingCanvas::Polyline(std::span<const TPoint> points) {
    Record(DrawOp::Polyline).Points.assign(points.begin(), points.end());
    TZkCanvas::Polyline(points);
}

void RecordingCanvas::Polygon(std::span<const TPoint> points) {
    Record(DrawOp::Polygon).Points.assign(points.begin(), points.end());
    TZkCanvas::Polygon(points);
}

void RecordingCanvas::Rectangle(const TRect& r) {
    Record(DrawOp::Rectangle).Rect = r;
    TZkCanvas::Rectangle(r);
}

void RecordingCanvas::FillRect(const TRect& r) {
    Record(DrawOp::FillRect).Rect = r;
    TZkCanvas::FillRect(r);
}

void RecordingCanvas::FrameRect(const TRect& r) {
    Record(DrawOp::FrameRect).Rect = r;
    TZkCanvas::FrameRect(r);
}

void RecordingCanvas::RoundRect(const TRect& r, std::int32_t cornerWidth, std::int32_t cornerHeight) {
    DrawCall& c = Record(DrawOp::RoundRect);
    c.Rect = r;
    c.Corner = {cornerWidth, cornerHeight};
    TZkCanvas::RoundRect(r, cornerWidth, cornerHeight);
}

void RecordingCanvas::Ellipse(const TRect& r) {
    Record(DrawOp::Ellipse).Rect = r;
    TZkCanvas::Ellipse(r);
}

void RecordingCanvas::Arc(const TRect& r, TPoint start, TPoint end) {
    DrawCall& c = Record(DrawOp::Arc);
    c.Rect = r;
    c.Points = {start, end};
    TZkCanvas::Arc(r, start, end);
}

void RecordingCanvas::SetPixel(std::int32_t x, std::int32_t y, TColor color) {
    DrawCall& c = Record(DrawOp::Pixel);
    c.Points = {TPoint{x, y}};
    c.Color = color;
    TZkCanvas::SetPixel(x, y, color);
}

void RecordingCanvas::TextOut(std::int32_t x, std::int32_t y, const QString& text) {
    DrawCall& c = Record(DrawOp::TextOut);
    c.Points = {TPoint{x, y}};
    c.Text = text;
    TZkCanvas::TextOut(x, y, text);
}

std::int32_t RecordingCanvas::DrawText(const QString& text, TRect& rect, unsigned flags) {
    // Calls that only measure text (dtCalcRect) are not recorded, since they paint nothing.
    if (!(flags & dtCalcRect)) {
        DrawCall& c = Record(DrawOp::DrawText);
        // The rectangle is copied before the base call, which takes it by reference, so the record
        // keeps the rectangle that was passed in.
        c.Rect = rect;
        c.Text = text;
        c.Flags = flags;
    }
    return TZkCanvas::DrawText(text, rect, flags);
}

void RecordingCanvas::DrawFocusRect(const TRect& r) {
    Record(DrawOp::FocusRect).Rect = r;
    TZkCanvas::DrawFocusRect(r);
}

void RecordingCanvas::StretchDraw(const TRect& r, const QImage& image) {
    DrawCall& c = Record(DrawOp::StretchDraw);
    c.Rect = r;
    c.Corner = {image.width(), image.height()};
    TZkCanvas::StretchDraw(r, image);
}

void RecordingCanvas::Draw(std::int32_t x, std::int32_t y, const QImage& image) {
    DrawCall& c = Record(DrawOp::Draw);
    c.Points = {TPoint{x, y}};
    c.Corner = {image.width(), image.height()};
    TZkCanvas::Draw(x, y, image);
}

void RecordingCanvas::IntersectClipRect(const TRect& r) {
    Record(DrawOp::ClipIn).Rect = r;
    TRect n = r;
    // A normalized copy feeds the stack, so a rectangle given with its corners swapped still clips
    // the same area; the record keeps the rectangle as given.
    NormalizeRect(n);
    // Each entry is the new rectangle intersected with the one below it, so the top is always the
    // clip in force.
    m_clipStack.push_back(m_clipStack.empty() ? n : m_clipStack.back().Intersected(n));
    TZkCanvas::IntersectClipRect(r);
}

void RecordingCanvas::RestoreClip() {
    // The pop comes before the ClipOut record, so that record carries the clip now in force; an
    // extra RestoreClip leaves the empty stack alone.
    if (!m_clipStack.empty()) m_clipStack.pop_back();
    Record(DrawOp::ClipOut);
    TZkCanvas::RestoreClip();
}

QSize RecordingCanvas::TextExtent(const QString& text) const {
    if (!m_fixedMetrics) return TZkCanvas::TextExtent(text);
    // Fixed metrics make every character half the font height wide, at least 1: at height 10,
    // "abc" measures 15 by 10, and at height 1 each character is 1 wide.
    const int height = std::max(1, int(Font.Height));
    return {int(text.size()) * std::max(1, height / 2), height};
}

QSize RecordingCanvas::TextBlockExtent(const QString& text, std::int32_t width, unsigned flags) const {
    if (!m_fixedMetrics) return TZkCanvas::TextBlockExtent(text, width, flags);
    // Empty text takes no space at all, not even one line's height.
    if (text.isEmpty()) return {0, 0};
    const int height = std::max(1, int(Font.Height));
    const int charWidth = std::max(1, height / 2);
    // A single line is as wide as the text shown after the flags are applied, and is one font
    // height tall.
    if (flags & dtSingleLine) return {int(TextAsShown(text, flags).size()) * charWidth, height};
    QString shown = TextAsShown(text, flags);
    shown.remove(QLatin1Char('\r'));
    // Lines by explicit breaks; with dtWordBreak, words go on while they fit `width`.
    int lines = 0;
    int widest = 0;
    for (const QString& paragraph : shown.split(QLatin1Char('\n'))) {
        if (!(flags & dtWordBreak)) {
            ++lines;
            widest = std::max(widest, int(paragraph.size()) * charWidth);
            continue;
        }
        // Words are packed greedily: with width 40 and characters 5 wide, "aa bbb cccc" puts "aa
        // bbb" (30) on the first line, and "cccc" would make it 55, so it starts a second; the
        // result is 30 by two lines.
        int lineChars = -1; // no word on the line yet
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            // A paragraph that is empty or only spaces still takes one line.
            ++lines;
            continue;
        }
        for (const QString& word : words) {
            const int needed = lineChars < 0 ? int(word.size()) : lineChars + 1 + int(word.size());
            // The first word on a line is always placed, so a word wider than the box gets a line
            // of its own and can make the result wider than `width`.
            if (lineChars >= 0 && needed * charWidth > width) {
                widest = std::max(widest, lineChars * charWidth);
                ++lines;
                lineChars = int(word.size());
            } else {
                lineChars = needed;
            }
        }
        widest = std::max(widest, lineChars * charWidth);
        ++lines;
    }
    return {widest, lines * height};
}
