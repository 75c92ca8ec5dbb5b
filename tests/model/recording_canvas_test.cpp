/*
 * Checks the recording canvas used by the model tests. Each drawing call is logged with the pen,
 * brush and font in force at that moment, and Describe renders the log as text for whole-list
 * comparison. Clip scopes are tracked per call, and invalidations are both logged and passed to
 * the attached window. With fixed metrics each character is half the font height wide, which makes
 * text layout exactly predictable. When bound to a QPainter, the canvas draws as well as records.
 */
#include "model/diagram/element_colors.h"
#include "tests/support/recording_canvas.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Counts the invalidations the canvas forwards, keeping each rectangle with its erase flag.
class Window : public TZkCanvasWindow {
public:
    void InvalidateRect(const TRect& rect, bool erase) override { rects.push_back({rect, erase}); }
    void InvalidateWindow() override { ++whole; }
    std::vector<std::pair<TRect, bool>> rects;
    int whole = 0;
};

// The pen changes made after the two line calls do not alter their log entries, so each entry is a
// snapshot of that moment. LineTo continues from the end of the previous Line, (5, 0).
// GridRectToPixel at zoom 10 turns (1, 1, 3, 2) into (10, 10, 30, 20). FrameRect is logged with
// the brush alone, because it draws with the brush colour.
TEST(RecordingCanvas, RecordsEachPrimitiveWithTheStateInForce) {
    RecordingCanvas canvas;
    canvas.Zoom = 10;
    canvas.Pen.Color = RGBColor(0, 0, 0xFF);
    canvas.Pen.Width = 2;
    canvas.Pen.Style = TPenStyle::Dot;
    canvas.Line(0, 0, 5, 0);
    canvas.LineTo(5, 7);

    canvas.Pen = TZkPen{};
    canvas.Brush.Color = RGBColor(0xFF, 0xFF, 0x93);
    canvas.Rectangle(canvas.GridRectToPixel({1, 1, 3, 2}));
    const TPoint arrow[] = {{12, 5}, {17, 10}, {12, 15}};
    canvas.Polygon(arrow);
    canvas.RoundRect({0, 0, 80, 40}, 10, 10);
    canvas.Ellipse({2, 2, 8, 8});
    canvas.Arc({0, 0, 20, 20}, {20, 10}, {10, 0});
    canvas.Brush.Style = TBrushStyle::Clear;
    canvas.FrameRect({0, 0, 4, 4});
    canvas.Font.Height = 10;
    canvas.Font.Style = fsBold;
    canvas.TextOut(12, 3, QStringLiteral("IN1"));
    TRect box{0, 0, 40, 20};
    canvas.DrawText(QStringLiteral("42"), box, dtCenter | dtVCenter | dtSingleLine | dtNoPrefix);
    canvas.DrawFocusRect({0, 0, 10, 10});
    canvas.SetPixel(3, 4, ElementColor(ekGridDot, false));

    const QStringList expected = {
        "Line (0,0)-(5,0) pen #0000ff 2 dot",
        "Line (5,0)-(5,7) pen #0000ff 2 dot",
        "Rectangle (10,10,30,20) pen #000000 1 solid brush #ffff93 solid",
        "Polygon (12,5) (17,10) (12,15) pen #000000 1 solid brush #ffff93 solid",
        "RoundRect (0,0,80,40) corner 10x10 pen #000000 1 solid brush #ffff93 solid",
        "Ellipse (2,2,8,8) pen #000000 1 solid brush #ffff93 solid",
        "Arc (0,0,20,20) from (20,10) to (10,0) pen #000000 1 solid",
        "FrameRect (0,0,4,4) brush clear",
        "TextOut (12,3) \"IN1\" font Arial 10 #000000 bold brush clear",
        "DrawText (0,0,40,20) \"42\" flags 0x825 font Arial 10 #000000 bold brush clear",
        "FocusRect (0,0,10,10)",
        "Pixel (3,4) #808080",
    };
    EXPECT_EQ(canvas.Describe(), expected);
    EXPECT_EQ(canvas.CallsOf(DrawOp::Line).size(), 2u);
    canvas.Clear();
    EXPECT_TRUE(canvas.Calls().empty());
}

// The nested scopes intersect: (0, 0, 50, 50) and (10, 20, 60, 30) leave (10, 20, 50, 30). Once
// both scopes close, the next fill is unclipped. Each scope logs a ClipOut entry, which Drawings
// omits.
TEST(RecordingCanvas, TracksTheClipAndPassesInvalidationsOn) {
    RecordingCanvas canvas;
    Window window;
    canvas.SetWindow(&window);
    {
        TZkClipScope clip(canvas, {0, 0, 50, 50});
        TZkClipScope inner(canvas, {10, 20, 60, 30});
        canvas.FillRect({0, 0, 100, 100});
    }
    canvas.FillRect({0, 0, 1, 1});
    // InvalidateRect called without an erase argument reaches the window with erase false.
    canvas.InvalidateRect({1, 2, 3, 4});
    canvas.InvalidateWindow();

    const auto fills = canvas.CallsOf(DrawOp::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_TRUE(fills[0].Clipped);
    EXPECT_EQ(fills[0].Clip, (TRect{10, 20, 50, 30}));
    EXPECT_FALSE(fills[1].Clipped);
    EXPECT_EQ(canvas.Drawings().size(), 2u);
    EXPECT_EQ(canvas.CallsOf(DrawOp::ClipOut).size(), 2u);

    ASSERT_EQ(window.rects.size(), 1u);
    EXPECT_EQ(window.rects[0].first, (TRect{1, 2, 3, 4}));
    EXPECT_FALSE(window.rects[0].second);
    EXPECT_EQ(window.whole, 1);
    EXPECT_EQ(canvas.Describe().mid(canvas.Describe().size() - 2),
              (QStringList{"Invalidate (1,2,3,4)", "InvalidateWindow"}));
}

// At height 10, "IN1" is 3 characters of 5 pixels, so 15 by 10. With prefix processing "a&&b"
// shows as "a&b", 15 wide, but with dtNoPrefix it is 20. In the wrap case the lines are "um dois",
// "tres", "quatro" and "fim": 4 lines give 40 high, and the widest, 7 characters, gives Right 5 +
// 35 = 40.
TEST(RecordingCanvas, FixedMetricsMakeTextPositionsExact) {
    RecordingCanvas canvas;
    canvas.Font.Height = 10; // 5 pixels a character, 10 a line
    EXPECT_EQ(canvas.TextExtent(QStringLiteral("IN1")), QSize(15, 10));

    TRect r{0, 0, 200, 0};
    EXPECT_EQ(canvas.DrawText(QStringLiteral("a&&b"), r, dtSingleLine | dtCalcRect), 10);
    EXPECT_EQ(r, (TRect{0, 0, 15, 10}));
    r = {0, 0, 200, 0};
    canvas.DrawText(QStringLiteral("a&&b"), r, dtSingleLine | dtNoPrefix | dtCalcRect);
    EXPECT_EQ(r.Width(), 20);

    // Word wrap in 40 pixels (8 characters): "um dois" | "tres" | "quatro", then an explicit
    // line break.
    r = {5, 5, 45, 5};
    EXPECT_EQ(canvas.DrawText(QStringLiteral("um dois tres quatro\r\nfim"), r, dtWordBreak | dtCalcRect), 40);
    EXPECT_EQ(r, (TRect{5, 5, 40, 45}));
    // A word wider than the line stands alone and widens the result.
    r = {0, 0, 10, 0};
    canvas.DrawText(QStringLiteral("palavra"), r, dtWordBreak | dtCalcRect);
    EXPECT_EQ(r, (TRect{0, 0, 35, 10}));
    EXPECT_TRUE(canvas.Calls().empty()); // measuring is not drawing

    // Real font metrics replace the fixed ones, so the widths of narrow and wide letters differ.
    canvas.SetFixedMetrics(false);
    EXPECT_NE(canvas.TextWidth(QStringLiteral("iiii")), canvas.TextWidth(QStringLiteral("WWWW")));
}

// Right and bottom edges are exclusive, so the rectangle (2, 2, 10, 10) outlines pixels 2 to 9 in
// black over a red fill, and the line to x 10 stops at x 9.
TEST(RecordingCanvas, BoundToAPainterItAlsoDraws) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    RecordingCanvas canvas;
    canvas.Brush.Color = clRed;
    {
        QPainter painter(&image);
        TZkCanvasBinding binding(canvas, &painter);
        canvas.Rectangle(2, 2, 10, 10);
        canvas.Line(0, 15, 10, 15);
    }
    EXPECT_EQ(canvas.Drawings().size(), 2u);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(9, 9), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(9, 15), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 15), qRgb(255, 255, 255));
}

} // namespace
