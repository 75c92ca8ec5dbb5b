// Drawing decisions of pins, parameters, skins and blocks, checked through the recording
// canvas (shapes, colours, fonts, positions; never glyph pixels), and a block painted into an
// image at several zooms.

#include "model/base/extended_real.h"
#include "model/diagram/block.h"
#include "tests/support/recording_canvas.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A page control holding the canvas, and a block on it.
struct Sheet {
    // Records every drawing call instead of painting, so the tests read shapes, pens, brushes and
    // fonts from its Calls() list.
    RecordingCanvas canvas;
    // Declared before block because block is built with page's address, and members are
    // constructed in declaration order.
    TZkControl page;
    TZkBlock block{&page};
    // Kept for the whole life of the sheet, so every expected colour below is read under the
    // scheme it sets.
    ScopedColorScheme scheme{0};
    // Zoom is pixels per grid unit. At the default 10, the block's grid bounds (10, 10, 17, 17)
    // become pixels 100..170, the body rectangle the block tests expect.
    explicit Sheet(int zoom = 10) {
        canvas.Zoom = zoom;
        page.SetCanvas(&canvas);
        block.Bounds = {10, 10, 17, 17};
    }
    // Invalidate calls are dropped so that order checks compare only drawing operations.
    std::vector<DrawOp> Ops() const {
        std::vector<DrawOp> ops;
        for (const DrawCall& c : canvas.Calls())
            if (c.Op != DrawOp::Invalidate) ops.push_back(c.Op);
        return ops;
    }
};

// A pin's Bounds is one grid point relative to the block, so P = (block origin + offset) x zoom.
// For example, (10 + 2, 10 + 3) x 10 = (120, 130). Side, direction, shape and name live on the
// pin's socket.
TZkConnection* PinAt(TZkBlock& block, int x, int y, std::uint8_t side, TZkDirection direction, std::uint8_t shape,
                     const char* name = "") {
    TZkConnection* pin = block.AddPin();
    pin->Bounds = {x, y, x, y};
    pin->Socket().Side = side;
    pin->Socket().Direction = direction;
    pin->Socket().Shape = shape;
    pin->Socket().Name = QString::fromLatin1(name);
    return pin;
}

// ---------------------------------------------------------------------------------------
// Pins

TEST(PinPaint, ArrowsPointAwayForOutputsAndInwardsForInputs) {
    struct Case {
        std::uint8_t side;
        TZkDirection direction;
        std::vector<TPoint> points; // P = (120, 130), s = 5
    };
    // For side 0 with direction 1, the tip is on P and the base is 5 pixels lower; direction 0
    // swaps them, so the tip is at y 135. The other sides shift the triangle one pixel up (129) or
    // left (119), or turn it sideways, as listed.
    const Case cases[] = {
        {0, 1, {{115, 135}, {120, 130}, {125, 135}}}, {0, 0, {{115, 130}, {120, 135}, {125, 130}}},
        {1, 1, {{115, 124}, {120, 129}, {125, 124}}}, {1, 0, {{115, 129}, {120, 124}, {125, 129}}},
        {2, 1, {{125, 125}, {120, 130}, {125, 135}}}, {2, 0, {{120, 125}, {125, 130}, {120, 135}}},
        {3, 1, {{114, 125}, {119, 130}, {114, 135}}}, {3, 0, {{119, 125}, {114, 130}, {119, 135}}},
    };
    // A fresh sheet for each case, so CallsOf sees only this pin's polygon.
    for (const Case& c : cases) {
        Sheet s;
        TZkConnection* pin = PinAt(s.block, 2, 3, c.side, c.direction, TZkSocket::ShapeArrow);
        pin->Paint();
        const auto polygons = s.canvas.CallsOf(DrawOp::Polygon);
        // Side and direction are cast to int so a failure message prints numbers rather than raw
        // characters.
        ASSERT_EQ(polygons.size(), 1u) << int(c.side) << "/" << int(c.direction);
        EXPECT_EQ(polygons[0].Points, c.points) << int(c.side) << "/" << int(c.direction);
        EXPECT_EQ(polygons[0].Brush.Color, clBlack);
        EXPECT_EQ(polygons[0].Pen.Color, clBlack);
    }
}

TEST(PinPaint, CirclesSquaresAndTheSelectedColour) {
    Sheet s;
    // Circle at grid (0, 0) gives pixel (100, 100); the expected ellipse spans 3 pixels each way,
    // (97, 97, 103, 103).
    TZkConnection* circle = PinAt(s.block, 0, 0, 2, 0, TZkSocket::ShapeCircle);
    // With direction 2, this arrow-shaped pin is expected to draw the same 6-pixel circle, centred
    // at (100, 120), rather than a polygon. It supplies the second ellipse.
    TZkConnection* neither = PinAt(s.block, 0, 2, 2, 2, TZkSocket::ShapeArrow);
    TZkConnection* square = PinAt(s.block, 0, 4, 2, 0, TZkSocket::ShapeSquare);
    circle->Paint();
    neither->Paint();
    square->SetSelected(true);
    square->Paint();
    const auto ellipses = s.canvas.CallsOf(DrawOp::Ellipse);
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0].Rect, (TRect{97, 97, 103, 103}));
    EXPECT_EQ(ellipses[1].Rect, (TRect{97, 117, 103, 123}));
    const auto rects = s.canvas.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // The square pin at grid (0, 4) is centred on pixel (100, 140), with the same 3-pixel reach as
    // the circles.
    EXPECT_EQ(rects[0].Rect, (TRect{97, 137, 103, 143}));
    EXPECT_EQ(rects[0].Brush.Color, RGBColor(0, 0xFF, 0xFF)); // selected pin
}

TEST(PinPaint, NamesSitBesideThePointBySide) {
    struct Case {
        std::uint8_t side;
        TPoint at; // "IN1" at zoom 10: 15 x 10 pixels
    };
    // Against P = (120, 130) and a 15 x 10 label: sides 0 and 3 start 2 pixels right of P with the
    // text's bottom on P's row (120 + 10 = 130). Side 1 starts one pixel below P. Side 2 ends 2
    // pixels left of P (103 + 15 = 118).
    const Case cases[] = {{0, {122, 120}}, {1, {122, 131}}, {2, {103, 120}}, {3, {122, 120}}};
    for (const Case& c : cases) {
        Sheet s;
        TZkConnection* pin = PinAt(s.block, 2, 3, c.side, 0, TZkSocket::ShapeArrow, "IN1");
        pin->Paint();
        const auto texts = s.canvas.CallsOf(DrawOp::TextOut);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Points[0], c.at) << int(c.side);
        EXPECT_EQ(texts[0].Font.Height, 10);
        EXPECT_EQ(texts[0].Font.Name, QStringLiteral("Arial"));
        // The brush is clear, so the label is drawn without a background box.
        EXPECT_EQ(texts[0].Brush.Style, TBrushStyle::Clear);
    }
    Sheet hidden;
    TZkConnection* pin = PinAt(hidden.block, 2, 3, 0, 0, TZkSocket::ShapeArrow, "IN1");
    pin->Socket().Flags = 0; // show bit off
    pin->Paint();
    EXPECT_TRUE(hidden.canvas.CallsOf(DrawOp::TextOut).empty());
}

TEST(PinPaint, HitAreaAndEraseArea) {
    Sheet s;
    TZkConnection* out = PinAt(s.block, 2, 3, 3, 1, TZkSocket::ShapeArrow, "OUT");
    // P is (120, 130). Points from 112 to 127 on either axis are accepted, 8 pixels before P and 7
    // after; x 111 and 128 miss.
    EXPECT_TRUE(out->PointInside(112, 122));
    EXPECT_TRUE(out->PointInside(127, 137));
    EXPECT_FALSE(out->PointInside(128, 130));
    EXPECT_FALSE(out->PointInside(111, 130));
    // The erase fill covers the name box. For this side-3 pin it starts 2 right of P and is 15
    // wide for three letters. The side-2 pin's box ends 2 left of P and is 10 wide for two
    // letters. Both cover y 120..130.
    out->EraseBackground();
    TZkConnection* in = PinAt(s.block, 2, 3, 2, 0, TZkSocket::ShapeArrow, "IN");
    in->EraseBackground();
    const auto fills = s.canvas.CallsOf(DrawOp::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].Rect, (TRect{122, 120, 137, 130}));
    EXPECT_EQ(fills[1].Rect, (TRect{108, 120, 118, 130}));
    EXPECT_EQ(fills[0].Brush.Color, clWhite);
}

// ---------------------------------------------------------------------------------------
// Parameters

TEST(ParameterPaint, AValueTooWideForItsBoxGetsASmallerFont) {
    // Expected font height for each value, given that the test font is 7 pixels per character at
    // height 15.
    struct Case {
        const char* value;
        int height;
    };
    // Box (1, 1, 5, 3) at zoom 10 in the block at (10, 10): pixels (110, 110, 150, 130), one
    // more each way and 2 in: (112, 112, 149, 129), 37 x 17; the font starts at 15.
    const Case cases[] = {
        {"AB", 15},        // 2 x 7 = 14 pixels: fits
        {"ABCDE", 15},     // 35: fits
        {"ABCDEFGH", 10},  // 8 x 7 = 56: 15 x 37 / 56 = 9.9
        {"ABCDEFGHIJ", 8}, // 70: 7.9
    };
    for (const Case& c : cases) {
        Sheet s;
        TZkParameter* p = s.block.AddParameter();
        p->Bounds = {1, 1, 5, 3};
        p->Socket().Value = QString::fromLatin1(c.value);
        p->Paint();
        // Parameters draw through DrawText into a box rather than through TextOut at a point like
        // pin names.
        const auto texts = s.canvas.CallsOf(DrawOp::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Rect, (TRect{112, 112, 149, 129}));
        EXPECT_EQ(texts[0].Font.Height, c.height) << c.value;
        // Single line, centred both ways; dtNoPrefix keeps an ampersand in a value from being
        // treated specially.
        EXPECT_EQ(texts[0].Flags, unsigned(dtSingleLine | dtCenter | dtVCenter | dtNoPrefix));
        EXPECT_EQ(texts[0].Font.Color, RGBColor(0x80, 0, 0)); // the parameter colour
    }
}

TEST(ParameterPaint, ColourHiddenAndEmptyValues) {
    Sheet s;
    TZkParameter* p = s.block.AddParameter();
    p->Bounds = {1, 1, 5, 3};
    p->Socket().Value = QStringLiteral("7");
    // clNone falls back to the parameter colour, which the first recorded text confirms.
    p->TextColor = clNone;
    p->Paint();
    p->TextColor = RGBColor(0, 0x80, 0);
    p->Paint();
    // The third paint, with Flags 0, adds no DrawText. The fourth, with an empty value, adds none
    // either, which leaves exactly two.
    p->Socket().Flags = 0;
    p->Paint();
    p->Socket().Flags = 2;
    p->Socket().Value.clear();
    p->Paint();
    const auto texts = s.canvas.CallsOf(DrawOp::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Font.Color, RGBColor(0x80, 0, 0));
    EXPECT_EQ(texts[1].Font.Color, RGBColor(0, 0x80, 0));
}

// ---------------------------------------------------------------------------------------
// Skins

struct SkinSheet : Sheet {
    // Initialised after the Sheet base has run, so the skin belongs to the already set-up block.
    TZkSkin* skin = block.AddSkin();
    // Moving the block to the origin makes skin pixels equal to element coordinates times 10. For
    // example, rectangle (1, 1, 3, 2) becomes (10, 10, 30, 20).
    explicit SkinSheet(int zoom = 10) : Sheet(zoom) { block.Bounds = {0, 0, 10, 10}; }
    // Clearing first means each check sees only the calls of this one draw.
    void Draw() {
        canvas.Clear();
        skin->Draw(&block);
    }
};

TEST(SkinPaint, FilledShapesAndHollowOnes) {
    SkinSheet s;
    auto* filled = s.skin->AddElement<TSkinRectangle>();
    filled->SetRect(1, 1, 3, 2);
    filled->Colour2 = RGBColor(0, 0, 0xFF);
    auto* hollow = s.skin->AddElement<TSkinEllipse>();
    hollow->SetRect(1, 1, 3, 2);
    // clNone as the second colour means no fill: the ellipse is drawn with a clear brush.
    hollow->Colour2 = clNone;
    hollow->PenWidth = 3;
    auto* tri = s.skin->AddElement<TSkinTriang>();
    tri->SetRect(0, 0, 1, 0);
    // The third triangle point (0.5, 1) becomes pixel (5, 10), between the first two points (0, 0)
    // and (10, 0).
    tri->Third = {0.5L, 1};
    s.Draw();
    const auto rect = s.canvas.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(rect[0].Rect, (TRect{10, 10, 30, 20}));
    EXPECT_EQ(rect[0].Brush, (TZkBrush{RGBColor(0, 0, 0xFF), TBrushStyle::Solid}));
    EXPECT_EQ(rect[0].Pen.Width, 1); // PenWidth 0 draws as 1
    const auto ellipse = s.canvas.CallsOf(DrawOp::Ellipse);
    ASSERT_EQ(ellipse.size(), 1u);
    EXPECT_EQ(ellipse[0].Brush.Style, TBrushStyle::Clear); // outline only
    EXPECT_EQ(ellipse[0].Pen.Width, 3);
    const auto polygon = s.canvas.CallsOf(DrawOp::Polygon);
    ASSERT_EQ(polygon.size(), 1u);
    EXPECT_EQ(polygon[0].Points, (std::vector<TPoint>{{0, 0}, {10, 0}, {5, 10}}));
    EXPECT_EQ(polygon[0].Brush.Style, TBrushStyle::Solid); // the brush is back after the hollow shape
    EXPECT_EQ(polygon[0].Pen.Width, 1);                    // and the pen width
}

TEST(SkinPaint, RoundedCornersFollowThePixelWidth) {
    struct Case {
        // The width is multiplied by zoom 10 before the corner is chosen, so 2.3 is 23 pixels.
        TExtended width; // grid units at zoom 10
        int corner;
    };
    // Widths of 20 to 25 pixels all give a corner of 3, and 80 pixels gives 10. The static checks
    // below confirm the same values directly from pixel widths.
    const Case cases[] = {{2.3L, 3}, {2.4L, 3}, {2.5L, 3}, {8, 10}, {2.0L, 3}};
    for (const Case& c : cases) {
        SkinSheet s;
        s.skin->AddElement<TSkinRoundRectangle>()->SetRect(0, 0, c.width, 1);
        s.Draw();
        const auto rr = s.canvas.CallsOf(DrawOp::RoundRect);
        ASSERT_EQ(rr.size(), 1u);
        EXPECT_EQ(rr[0].Corner, (TPoint{c.corner, c.corner})) << double(c.width);
    }
    EXPECT_EQ(TSkinRoundRectangle::CornerSize(23), 3);
    EXPECT_EQ(TSkinRoundRectangle::CornerSize(24), 3);
    EXPECT_EQ(TSkinRoundRectangle::CornerSize(80), 10);
}

TEST(SkinPaint, TextBreaksAtBarsAndScalesWithTheZoom) {
    SkinSheet s;
    auto* text = s.skin->AddElement<TSkinText>();
    text->SetRect(1, 1, 5, 3);
    // Each bar in the text becomes a line break, so "A|B" is laid out as two lines.
    text->Text = QStringLiteral("A|B");
    s.Draw();
    auto draws = s.canvas.CallsOf(DrawOp::DrawText);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Text, QStringLiteral("A\nB"));
    EXPECT_EQ(draws[0].Font.Height, 5); // zoom 10 x 0.5
    EXPECT_EQ(draws[0].Font.Name, QStringLiteral("Arial"));
    // The word-break flag lets the two lines wrap inside the element rectangle, (10, 10, 50, 30)
    // at zoom 10.
    EXPECT_EQ(draws[0].Flags, unsigned(dtWordBreak | dtCenter));
    EXPECT_EQ(draws[0].Brush.Style, TBrushStyle::Clear);
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::FillRect).empty()); // no fill colour: transparent
    // Two lines are laid out.
    TRect r = draws[0].Rect;
    // dtCalcRect measures with the canvas's current font, so the recorded font is set first. Two
    // lines of height 5 give 10.
    s.canvas.Font = draws[0].Font;
    EXPECT_EQ(s.canvas.DrawText(draws[0].Text, r, draws[0].Flags | dtCalcRect), 10);

    // A fill colour adds a FillRect over the element rectangle before the text is drawn.
    text->Colour2 = RGBColor(0xFF, 0xFF, 0);
    text->FontName = QStringLiteral("Arial Black");
    // The height becomes zoom times this scale, 10 x 1.25 = 12.5, in place of the 0.5 used above.
    // The expected 12 shows half-to-even rounding.
    text->FontScale = 1.25;
    s.Draw();
    const auto fills = s.canvas.CallsOf(DrawOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Rect, (TRect{10, 10, 50, 30}));
    EXPECT_EQ(fills[0].Brush.Color, RGBColor(0xFF, 0xFF, 0));
    draws = s.canvas.CallsOf(DrawOp::DrawText);
    EXPECT_EQ(draws[0].Font.Height, 12); // 12.5 to even
    EXPECT_EQ(draws[0].Font.Name, QStringLiteral("Arial Black"));
}

TEST(SkinPaint, ErasingDrawsSilverAndGrey) {
    SkinSheet s;
    auto* same = s.skin->AddElement<TSkinRectangle>();
    // Outline and fill are the same colour. In erase mode this element is expected to get a silver
    // pen, while the other rectangle, whose outline differs from its fill, gets grey.
    same->Colour = same->Colour2 = RGBColor(0, 0x80, 0);
    auto* other = s.skin->AddElement<TSkinRectangle>();
    other->Colour2 = RGBColor(0, 0x80, 0);
    auto* text = s.skin->AddElement<TSkinText>();
    text->Colour2 = clWhite;
    text->Text = QStringLiteral("X");
    // Erase mode replaces element colours: silver fills, grey or silver outlines, grey text, and
    // no text background.
    s.block.EraseMode = true;
    s.Draw();
    const auto rects = s.canvas.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].Pen.Color, clSilver);
    EXPECT_EQ(rects[0].Brush.Color, clSilver);
    EXPECT_EQ(rects[1].Pen.Color, clGray);
    EXPECT_EQ(rects[1].Brush.Color, clSilver);
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::FillRect).empty()); // no text background while erasing
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::DrawText)[0].Font.Color, clGray);
}

TEST(SkinPaint, LinesAndArcsThroughTheBlockOrigin) {
    SkinSheet s;
    // The block origin at grid (3, 4) becomes pixel (30, 40), and every element point is offset
    // from there.
    s.block.Bounds = {3, 4, 13, 14};
    // Line from (0, 0.5) to (2, 0.5) becomes pixels (30, 45) and (50, 45).
    s.skin->AddElement<TSkinLine>()->SetRect(0, 0.5L, 2, 0.5L);
    auto* arc = s.skin->AddElement<TSkinArc>();
    arc->SetRect(0, 0, 4, 2);
    // Start (4, 1) and end (0, 1) become (70, 50) and (30, 50) inside the arc's box (30, 40, 70,
    // 60).
    arc->Start = {4, 1};
    arc->End = {0, 1};
    s.Draw();
    const auto lines = s.canvas.CallsOf(DrawOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{30, 45}, {50, 45}}));
    const auto arcs = s.canvas.CallsOf(DrawOp::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].Rect, (TRect{30, 40, 70, 60}));
    EXPECT_EQ(arcs[0].Points, (std::vector<TPoint>{{70, 50}, {30, 50}}));
    EXPECT_EQ(arcs[0].Brush.Style, TBrushStyle::Solid); // the arc draws with the pen only
}

TEST(SkinPaint, StoredExtendedCoordinatesRoundWithTheirFullPrecision) {
    // 0.15 as stored in a file: the 80-bit value lies a little above 0.15, the nearest double
    // a little below; times 10 the first rounds (half to even) to 2, the second to 1.
    const unsigned char stored[10] = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0xFC, 0x3F};
    SkinSheet s;
    // With the block at the origin, the line's first x maps straight to x times 10, so only the
    // precision of the decoded value decides the pixel.
    s.block.Bounds = {0, 0, 10, 10};
    auto* line = s.skin->AddElement<TSkinLine>();
    line->SetRect(DecodeExtendedL(stored), 0, 1, 0);
    s.Draw();
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::Line)[0].Points[0].X, 2);
    line->SetRect(DecodeExtended(stored), 0, 1, 0);
    s.Draw();
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::Line)[0].Points[0].X, 1);
}

// ---------------------------------------------------------------------------------------
// Blocks

QImage OneColourBitmap() {
    // A 2 x 2 image of one colour, enough to check that a bitmap replaces the body fill.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 200, 0));
    return image;
}

// The image is encoded as BMP into a byte array through a write-only QBuffer; save's result is not
// checked.
QByteArray BmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

TEST(BlockPaint, LayersInOrder) {
    Sheet s;
    // A rectangle element covering the whole 7 x 7 block.
    s.block.AddSkin()->AddElement<TSkinRectangle>()->SetRect(0, 0, 7, 7);
    TZkParameter* p = s.block.AddParameter();
    p->Bounds = {1, 1, 6, 3};
    p->Socket().Value = QStringLiteral("1");
    PinAt(s.block, 0, 3, 2, 0, TZkSocket::ShapeCircle);
    // Edit state, selection and highlight are all switched on, so one paint shows every layer.
    s.block.EditState = true;
    s.block.SetSelected(true);
    s.block.SetHighlighted(true);
    // Setup calls are dropped, so the calls list starts with this paint.
    s.canvas.Clear();
    s.block.Paint();
    // Expected order: body fill, skin, parameter text, pin, dotted edit frame, two focus
    // rectangles for the selection, then the red highlight frame.
    const std::vector<DrawOp> expected = {DrawOp::FillRect,  DrawOp::Rectangle, DrawOp::DrawText,  DrawOp::Ellipse,
                                          DrawOp::Rectangle, DrawOp::FocusRect, DrawOp::FocusRect, DrawOp::Rectangle};
    EXPECT_EQ(s.Ops(), expected);
    const auto& calls = s.canvas.Calls();
    EXPECT_EQ(calls[0].Rect, (TRect{100, 100, 170, 170}));
    EXPECT_EQ(calls[0].Brush.Color, clWhite);
    EXPECT_EQ(calls[4].Pen.Style, TPenStyle::Dot); // the edit frame
    EXPECT_EQ(calls[4].Brush.Style, TBrushStyle::Clear);
    EXPECT_EQ(calls[5].Rect, (TRect{100, 100, 170, 170}));
    EXPECT_EQ(calls[6].Rect, (TRect{101, 101, 169, 169}));
    EXPECT_EQ(calls[7].Rect, (TRect{102, 102, 168, 168})); // the highlight frame
    EXPECT_EQ(calls[7].Pen, (TZkPen{clRed, 2, TPenStyle::Solid, TPenMode::Copy}));
    // After painting, the canvas pen is back to black, width 1, so later drawing is not left with
    // the red highlight pen.
    EXPECT_EQ(s.canvas.Pen, (TZkPen{clBlack, 1, TPenStyle::Solid, TPenMode::Copy}));
}

TEST(BlockPaint, DraggingClipsAndLeavesOutPinsAndParameters) {
    Sheet s;
    s.block.AddSkin()->AddElement<TSkinLine>();
    TZkParameter* p = s.block.AddParameter();
    p->Bounds = {1, 1, 6, 3};
    p->Socket().Value = QStringLiteral("1");
    PinAt(s.block, 0, 3, 2, 0, TZkSocket::ShapeCircle);
    s.block.SetHighlighted(true);
    // BeginDrag itself paints: first the erased block, including pins and parameters in the erase
    // colour E0E0E0.
    s.block.BeginDrag(12, 12);
    // Painted erased first, with pins and parameters, in the erase colours.
    std::vector<DrawOp> erased = {DrawOp::FillRect, DrawOp::Line, DrawOp::DrawText, DrawOp::Ellipse};
    EXPECT_EQ(s.Ops(), erased);
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::FillRect)[0].Brush.Color, RGBColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::Ellipse)[0].Brush.Color, RGBColor(0xE0, 0xE0, 0xE0));
    s.canvas.Clear();
    s.block.Paint();
    // While dragging, only the body fill and the skin are drawn, with the skin clipped to the
    // body. Parameter, pin and highlight frame are all left out.
    const std::vector<DrawOp> dragging = {DrawOp::FillRect, DrawOp::ClipIn, DrawOp::Line, DrawOp::ClipOut};
    EXPECT_EQ(s.Ops(), dragging);
    EXPECT_EQ(s.canvas.Calls()[1].Rect, (TRect{100, 100, 170, 170}));
    EXPECT_TRUE(s.canvas.Calls()[2].Clipped);
}

TEST(BlockPaint, ABitmapReplacesTheBodyFillUnlessSwitchedOff) {
    Sheet s;
    s.block.SetBitmapData(BmpBytes(OneColourBitmap()));
    s.block.Paint();
    auto stretch = s.canvas.CallsOf(DrawOp::StretchDraw);
    ASSERT_EQ(stretch.size(), 1u);
    // The bitmap is stretched over the whole body rectangle (100, 100, 170, 170), and no FillRect
    // is recorded.
    EXPECT_EQ(stretch[0].Rect, (TRect{100, 100, 170, 170}));
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::FillRect).empty());
    s.canvas.Clear();
    s.block.ShowBitmap = false;
    s.block.Paint();
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::StretchDraw).empty());
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::FillRect).size(), 1u);
    // Bytes that are no bitmap are kept but not drawn.
    s.canvas.Clear();
    s.block.ShowBitmap = true;
    // These bytes begin like a bitmap but do not decode. The block keeps them unchanged, draws no
    // bitmap, and still paints.
    s.block.SetBitmapData(QByteArray("BM garbage"));
    s.block.Paint();
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::StretchDraw).empty());
    EXPECT_EQ(s.block.BitmapData(), QByteArray("BM garbage"));
}

// ---------------------------------------------------------------------------------------
// Mouse

class TConduitProbe : public TZkBlock {
public:
    using TZkBlock::TZkBlock;
    // Records each reattach request instead of carrying it out.
    std::vector<std::pair<TZkConnection*, TZkConnection*>> reattached;
    void ReattachEnd(TZkConnection* end, TZkConnection* target) override { reattached.emplace_back(end, target); }
};

class THostProbe : public TZkEditorHost {
public:
    std::vector<TZkConnection*> started;
    // Records which pin each conduit was started from.
    void BeginConduit(TZkConnection* pin) override { started.push_back(pin); }
};

// A block at (10, 10)-(17, 17) (pixels 100..170) with a parameter over its left edge and a pin
// on that edge, where the two overlap.
struct MouseSheet : Sheet {
    // The parameter covers pixels 100..150 across and 120..140 down. The pin below sits at pixel
    // (100, 130) on the same left edge.
    TZkParameter* parameter = block.AddParameter();
    TZkConnection* pin = PinAt(block, 0, 3, 2, 0, TZkSocket::ShapeArrow);
    MouseSheet() { parameter->Bounds = {0, 2, 5, 4}; }
};

TEST(BlockMouse, PinsAreHitBeforeParameters) {
    MouseSheet s;
    TZkControl* found = nullptr;
    // Measured against the pin at (100, 130) and the parameter's box, the two hit coordinates here
    // give the vertical pixel first: 130 down, 102 across is beside the pin.
    s.block.HitTest(TMouseButton::mbLeft, 0, found, 130, 102, 0); // on the pin and the parameter
    EXPECT_EQ(found, &s.block);
    // Where the pin and the parameter overlap, the pin becomes the selected child.
    EXPECT_EQ(s.block.SelectedChild, s.pin);
    found = nullptr;
    s.block.HitTest(TMouseButton::mbLeft, 0, found, 125, 140, 0); // the parameter only
    EXPECT_EQ(s.block.SelectedChild, s.parameter);
    s.block.HitTest(TMouseButton::mbLeft, 0, found, 160, 160, 0); // the body only
    EXPECT_EQ(found, &s.block);
    EXPECT_EQ(s.block.SelectedChild, nullptr);
    // Reset to null so a value left from the previous hit cannot satisfy the next expectation.
    found = nullptr;
    // This point is within the pin's reach but 4 pixels outside the body, and nothing is found.
    s.block.HitTest(TMouseButton::mbLeft, 0, found, 130, 96, 0); // the pin's reach outside the body
    EXPECT_EQ(found, nullptr);
}

TEST(BlockMouse, SelectionMarksOnlyTheSelectedChild) {
    MouseSheet s;
    TZkControl* found = nullptr;
    s.block.HitTest(TMouseButton::mbLeft, 0, found, 130, 102, 0);
    // Selecting the block marks only its selected child, here the pin. Deselecting clears both the
    // pin and the block.
    s.block.SetSelected(true);
    EXPECT_TRUE(s.pin->Selected);
    EXPECT_FALSE(s.parameter->Selected);
    s.block.SetSelected(false);
    EXPECT_FALSE(s.pin->Selected);
    EXPECT_FALSE(s.block.Selected);
}

TEST(BlockMouse, ConnectionLookupsAndTheStartBlock) {
    MouseSheet s;
    bool over = true;
    // The block passed as the conduit's start is this same block, so the hover reports no pin even
    // over one.
    s.block.HoverConnection(TMouseButton::mbLeft, 0, over, &s.block, 130, 102);
    EXPECT_FALSE(over); // the block a conduit starts from never offers a pin
    s.block.HoverConnection(TMouseButton::mbLeft, 0, over, nullptr, 130, 102);
    EXPECT_TRUE(over);
    s.block.HoverConnection(TMouseButton::mbLeft, 0, over, nullptr, 125, 140);
    EXPECT_FALSE(over);
    // Hovering far outside the block clears the selected child.
    s.block.HoverConnection(TMouseButton::mbLeft, 0, over, nullptr, 300, 300);
    EXPECT_EQ(s.block.SelectedChild, nullptr);

    TZkControl* pin = nullptr;
    // ConnectionAt returns true and fills the out-parameter only over a pin. Over the parameter or
    // empty space it returns false and leaves the pointer null.
    EXPECT_TRUE(s.block.ConnectionAt(TMouseButton::mbLeft, 0, pin, 130, 102));
    EXPECT_EQ(pin, s.pin);
    pin = nullptr;
    EXPECT_FALSE(s.block.ConnectionAt(TMouseButton::mbLeft, 0, pin, 125, 140));
    EXPECT_FALSE(s.block.ConnectionAt(TMouseButton::mbLeft, 0, pin, 300, 300));
    EXPECT_EQ(pin, nullptr);
}

TEST(BlockMouse, ALeftReleaseOnAFreePinStartsAConduit) {
    MouseSheet s;
    THostProbe host;
    bool handled = false;
    // A right-button release over the pin is not handled.
    s.block.MouseUp(&host, TMouseButton::mbRight, handled, 130, 102, 0);
    EXPECT_FALSE(handled);
    s.block.MouseUp(&host, TMouseButton::mbLeft, handled, 160, 160, 0); // not over the pin
    EXPECT_FALSE(handled);
    // A left release over a pin with no targets starts a conduit from that pin through the host.
    s.block.MouseUp(&host, TMouseButton::mbLeft, handled, 130, 102, 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(host.started, (std::vector<TZkConnection*>{s.pin}));

    // A bare connection used only as a target, so the pin is no longer free.
    TZkConnection other;
    s.pin->ConnectedTo.AddTarget(&other); // no longer free
    handled = false;
    s.block.MouseUp(&host, TMouseButton::mbLeft, handled, 130, 102, 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(host.started.size(), 1u);
}

TEST(BlockMouse, AttachedConduitsFollowWhenTheDragEndsNotBefore) {
    Sheet s;
    // The pin is on the block's right edge at grid (7, 3), so conduit ends attached there have to
    // move with the block.
    TZkConnection* pin = PinAt(s.block, 7, 3, 3, 1, TZkSocket::ShapeArrow);
    TConduitProbe conduit(&s.page), dragged(&s.page);
    TZkConnection* end = conduit.AddPin();
    TZkConnection* draggedEnd = dragged.AddPin();
    pin->ConnectedTo.AddTarget(end);
    pin->ConnectedTo.AddTarget(draggedEnd);
    // Only the non-dragged conduit's end links back to the pin.
    end->ConnectedTo.AddTarget(pin);
    dragged.Dragging = true; // moving along with the block

    s.block.BeginDrag(12, 12);
    bool handled = false;
    // Moving by 20 - 12 = 8 shifts Bounds from (10, 10) to (18, 18), as checked after EndDrag. No
    // reattach happens during the move.
    s.block.DragTo(handled, 20, 20);
    EXPECT_TRUE(conduit.reattached.empty());
    // Reattachment happens here, once, for the conduit that is not being dragged.
    s.block.EndDrag();
    ASSERT_EQ(conduit.reattached.size(), 1u);
    EXPECT_EQ(conduit.reattached[0], std::make_pair(end, pin));
    EXPECT_TRUE(dragged.reattached.empty());
    EXPECT_EQ(s.block.Bounds, (TRect{18, 18, 25, 25}));
}

// ---------------------------------------------------------------------------------------
// Offscreen

TEST(BlockPaint, PaintedIntoAnImageAtSeveralZooms) {
    for (int zoom : {5, 10, 20}) {
        Sheet s(zoom);
        // A canvas offset of 3 across and 4 down is added to every pixel, which the lambda below
        // includes.
        s.canvas.OffsetX = 3;
        s.canvas.OffsetY = 4;
        s.block.Bounds = {2, 2, 9, 9};
        auto* frame = s.block.AddSkin()->AddElement<TSkinRectangle>();
        frame->SetRect(1, 1, 6, 6);
        frame->Colour = RGBColor(0, 0, 0xFF);
        frame->Colour2 = RGBColor(0xFF, 0xFF, 0);
        // A square pin on the right edge, centred at grid (7, 3), just outside the 7-unit-wide
        // body.
        PinAt(s.block, 7, 3, TZkSocket::SideRight, 1, TZkSocket::ShapeSquare);

        QImage image(240, 240, QImage::Format_RGB32);
        image.fill(qRgb(0x40, 0x40, 0x40));
        {
            QPainter painter(&image);
            // The binding routes the recording canvas's calls to this painter. The braces destroy
            // the binding and then the painter before any pixel is read.
            TZkCanvasBinding binding(s.canvas, &painter);
            s.block.Paint();
        }
        const int o = 2 * zoom; // block origin in pixels, before the offset
        auto at = [&](int gx, int gy, int dx = 0, int dy = 0) {
            // Maps grid (gx, gy) from the block origin to an image pixel. For example, at zoom 10,
            // at(1, 1) is (3 + 20 + 10, 4 + 20 + 10) = (33, 34).
            return image.pixel(3 + o + gx * zoom + dx, 4 + o + gy * zoom + dy);
        };
        const QString where = QStringLiteral("zoom %1").arg(zoom);
        EXPECT_EQ(at(0, 0, 1, 1), qRgb(0xFF, 0xFF, 0xFF)) << where.toStdString(); // body
        EXPECT_EQ(at(1, 1), qRgb(0, 0, 0xFF)) << where.toStdString();             // frame corner
        EXPECT_EQ(at(6, 6, -1, -1), qRgb(0, 0, 0xFF)) << where.toStdString();     // last frame pixel
        // Rectangles exclude their right and bottom edges, so the frame's last pixel is one before
        // grid 6.
        EXPECT_EQ(at(6, 6), qRgb(0xFF, 0xFF, 0xFF)) << where.toStdString();       // right/bottom excluded
        EXPECT_EQ(at(3, 3), qRgb(0xFF, 0xFF, 0)) << where.toStdString();          // frame fill
        EXPECT_EQ(at(7, 7), qRgb(0x40, 0x40, 0x40)) << where.toStdString();       // right of the body
        EXPECT_EQ(at(7, 3), qRgb(0, 0, 0)) << where.toStdString();                // the pin's square
        // Four pixels right of the pin's centre is already background, so the square reaches less
        // than 4 pixels at every zoom.
        EXPECT_EQ(at(7, 3, 4, 0), qRgb(0x40, 0x40, 0x40)) << where.toStdString(); // beyond its square
    }
}

} // namespace
