/*
 * Checks that the diagram canvas turns grid and float coordinates into pixels (zoom times value,
 * rounded half to even, plus offset, held within int32) and that it draws by fixed pixel
 * conventions. Each pixel test binds a TZkCanvas to a QPainter on a small white QImage through
 * TZkCanvasBinding, but only for the draw call. It then reads the image back, often as rows of '#'
 * and '.'. The text tests compare measuring with drawing, and compare a reused canvas with a fresh
 * one. Clip scopes and bindings nest, and each restores the previous state when it leaves scope.
 */
#include "model/diagram/canvas.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>

namespace {

// ---------------------------------------------------------------------------------------
// Grid <-> pixel conversion

struct FloatCase {
    // One value serves as both X and Y, and the offset is set on both axes, so one case checks
    // both paths.
    TExtended x;
    int zoom;
    int offset;
    int expected;
};

TEST(CanvasConversion, FloatToPixelRoundsHalfToEvenAfterTheProduct) {
    const FloatCase cases[] = {
        {2.5L, 1, 0, 2},
        {3.5L, 1, 0, 4},
        {-2.5L, 1, 0, -2},
        {-3.5L, 1, 0, -4},
        {0.25L, 10, 0, 2},
        {0.75L, 10, 0, 8},
        {0.5L, 5, 0, 2},
        {0.5L, 7, 0, 4},
        {1.25L, 2, 100, 102},
        {2.5L, 1, -7, -5},
        {1.0L / 3, 3, 0, 1},
        {0.0L, 25, 13, 13},
        {2.49L, 1, 0, 2},
        {2.51L, 1, 0, 3},
        // The product is taken in extended precision: the double nearest 0.15 is a little
        // below it, so times 10 it stays below the tie (a double product would round to the
        // tie 1.5 and give 2).
        {TExtended(0.15), 10, 0, 1},
    };
    for (const FloatCase& c : cases) {
        // A fresh canvas for each case, so no zoom or offset carries over from the case before.
        TZkCanvas canvas;
        canvas.Zoom = c.zoom;
        canvas.OffsetX = c.offset;
        canvas.OffsetY = c.offset;
        const TPoint p = canvas.FloatToPixel({c.x, c.x});
        EXPECT_EQ(p.X, c.expected) << double(c.x) << " at zoom " << c.zoom;
        EXPECT_EQ(p.Y, c.expected) << double(c.x) << " at zoom " << c.zoom;
    }
}

// Under FE_UPWARD, rounding in the current mode would turn 2.5 and 2.2 into 3. The expected {2, 2}
// also shows that a default canvas has zoom 1 and offsets 0.
TEST(CanvasConversion, FloatToPixelIgnoresTheCallersRoundingMode) {
    TZkCanvas canvas;
    std::fesetround(FE_UPWARD);
    const TPoint p = canvas.FloatToPixel({2.5L, 2.2L});
    // The mode is restored before the check, so a failing expectation cannot leave later tests
    // rounding upward.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(p, (TPoint{2, 2}));
}

// With zoom 10 and offsets (-100, -40), grid (11, 12) gives (110 - 100, 120 - 40) = (10, 80).
TEST(CanvasConversion, GridToPixelIsZoomTimesGridPlusOffset) {
    TZkCanvas canvas;
    canvas.Zoom = 10;
    canvas.OffsetX = -100;
    canvas.OffsetY = -40;
    EXPECT_EQ(canvas.GridToPixel({0, 0}), (TPoint{-100, -40}));
    EXPECT_EQ(canvas.GridToPixel({11, 12}), (TPoint{10, 80}));
    EXPECT_EQ(canvas.GridToPixel({-3, 7}), (TPoint{-130, 30}));
    // Each corner is converted on its own: {10,10,20,20} becomes {100-100, 100-40, 200-100,
    // 200-40}.
    EXPECT_EQ(canvas.GridRectToPixel({10, 10, 20, 20}), (TRect{0, 60, 100, 160}));
    // Traced: 1.25*10 = 12.5 ties to 12, so -88; 0.25*10 = 2.5 ties to 2, so -38; 25 - 100 = -75;
    // 3.75*10 = 37.5 ties to 38, so -2.
    EXPECT_EQ(canvas.FloatRectToPixel(FloatRect(1.25L, 0.25L, 2.5L, 3.75L)), (TRect{-88, -38, -75, -2}));
}

TEST(CanvasConversion, OutOfRangeCoordinatesAreHeldAtTheEnds) {
    // Coordinates from a damaged file must not overflow (undefined behaviour).
    TZkCanvas canvas;
    canvas.Zoom = 25;
    canvas.OffsetX = 1000;
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // 25*kMax + 1000 and 25*kMin would both overflow int32, and each is held at the nearer end.
    EXPECT_EQ(canvas.GridToPixel({kMax, kMin}), (TPoint{kMax, kMin}));
    EXPECT_EQ(canvas.FloatToPixel({1e300L, -1e300L}), (TPoint{kMax, kMin}));
    // A NaN coordinate gives the offset alone (1000), as a zero product would. The Y value 1.0 at
    // zoom 25 gives 25, since OffsetY stays 0.
    const TPoint nan = canvas.FloatToPixel({std::numeric_limits<TExtended>::quiet_NaN(), 1.0L});
    EXPECT_EQ(nan, (TPoint{1000, 25}));
}

// The default sizes are checked here. In the scaled canvas, the second and fourth constructor
// values show up as HookRadius and PinSize.
TEST(CanvasConversion, SizesAreFixedAtCreation) {
    const TZkCanvas standard;
    EXPECT_EQ(standard.ConduitMargin, 5);
    EXPECT_EQ(standard.HookRadius, 3);
    EXPECT_EQ(standard.ConduitPenWidth, 2);
    EXPECT_EQ(standard.PinSize, 5);
    EXPECT_EQ(standard.MultiSelection, 0);
    const TZkCanvas scaled(TZkCanvasSizes{15, 9, 6, 15});
    EXPECT_EQ(scaled.HookRadius, 9);
    EXPECT_EQ(scaled.PinSize, 15);
}

// Left/Right and Top/Bottom are put in order each on their own; a degenerate rect stays as it is.
TEST(Geometry, NormalizeRectSwapsEachAxisOnItsOwn) {
    const struct {
        TRect in, out;
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}}, {{3, 2, 1, 4}, {1, 2, 3, 4}}, {{1, 4, 3, 2}, {1, 2, 3, 4}},
        {{3, 4, 1, 2}, {1, 2, 3, 4}}, {{5, 5, 5, 5}, {5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        TRect r = c.in;
        NormalizeRect(r);
        EXPECT_EQ(r, c.out);
    }
}

// ---------------------------------------------------------------------------------------
// Drawing conventions, checked on shape pixels

class CanvasPixels : public ::testing::Test {
protected:
    // Every test starts on a 24x24 all-white image, so Ink means any pixel that is not pure white.
    CanvasPixels() : image(24, 24, QImage::Format_RGB32) { image.fill(Qt::white); }

    bool Ink(int x, int y) const { return image.pixel(x, y) != qRgb(255, 255, 255); }
    QRgb At(int x, int y) const { return image.pixel(x, y); }
    // Runs `draw` with the canvas bound to the image.
    template <typename F>
    void Paint(F draw) {
        QPainter painter(&image);
        // The binding is declared after the painter, so it is destroyed first. The canvas drops
        // the painter before the painter ends and its output is in the image.
        TZkCanvasBinding binding(canvas, &painter);
        draw();
    }
    // The pixels with ink, as rows of '#' and '.'.
    std::string Picture(int w, int h) const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) s += Ink(x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    static std::string Blank(int w, int h) {
        std::string s;
        for (int y = 0; y < h; ++y) s += std::string(size_t(w), '.') + '\n';
        return s;
    }

    QImage image;
    TZkCanvas canvas;
};

// Rectangle(1,1,6,5) inks columns 1..5 and rows 1..4. The default black pen draws the one-pixel
// outer ring and the brush fills the inside.
TEST_F(CanvasPixels, RectangleExcludesItsRightAndBottomEdges) {
    canvas.Brush.Color = RGBColor(0, 0, 255);
    Paint([&] { canvas.Rectangle(1, 1, 6, 5); });
    EXPECT_EQ(Picture(8, 7),
              "........\n"
              ".#####..\n"
              ".#####..\n"
              ".#####..\n"
              ".#####..\n"
              "........\n"
              "........\n");
    // Outline on the outer ring, fill inside.
    for (const auto& [x, y] : {std::pair{1, 1}, {5, 1}, {1, 4}, {5, 4}, {3, 1}, {1, 2}})
        EXPECT_EQ(At(x, y), qRgb(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(At(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(At(4, 3), qRgb(0, 0, 255));
}

// A pen colour of clNone and a Clear brush must suppress each kind of shape, FillRect and Line
// included.
TEST_F(CanvasPixels, ClearPenAndClearBrushDrawNothing) {
    canvas.Pen.Color = clNone;
    canvas.Brush.Style = TBrushStyle::Clear;
    Paint([&] {
        canvas.Rectangle(1, 1, 10, 10);
        canvas.Ellipse({1, 1, 10, 10});
        canvas.FillRect({1, 1, 10, 10});
        canvas.Line(0, 0, 10, 10);
    });
    EXPECT_EQ(Picture(12, 12), Blank(12, 12));
}

// FillRect {1,1,4,3} fills columns 1..3 and rows 1..2 with no outline. FrameRect {5,1,9,5} inks
// only the border of columns 5..8 and rows 5..4 inclusive, that is rows 1..4.
TEST_F(CanvasPixels, FillRectCoversTheAreaOnlyAndFrameRectItsBorder) {
    canvas.Brush.Color = clRed;
    Paint([&] {
        canvas.FillRect({1, 1, 4, 3});
        canvas.FrameRect({5, 1, 9, 5});
    });
    EXPECT_EQ(Picture(10, 6),
              "..........\n"
              ".###.####.\n"
              ".###.#..#.\n"
              ".....#..#.\n"
              ".....####.\n"
              "..........\n");
}

// Each segment stops one pixel short of its end. The corner (8,5) is inked by the second LineTo,
// which starts there, not by the first.
TEST_F(CanvasPixels, LinesLeaveOutTheirEndPixel) {
    Paint([&] {
        canvas.Line(1, 1, 6, 1);
        canvas.MoveTo(8, 1);
        canvas.LineTo(8, 5);
        canvas.LineTo(10, 5);
    });
    EXPECT_EQ(Picture(11, 7),
              "...........\n"
              ".#####..#..\n"
              "........#..\n"
              "........#..\n"
              "........#..\n"
              "........##.\n"
              "...........\n");
    // PenPos is left at the target of the last LineTo.
    EXPECT_EQ(canvas.PenPos(), (TPoint{10, 5}));
}

// The ellipse may reach column 2 and row 3 but never column 12 or row 9, so it keeps the same
// exclusive right and bottom edges as Rectangle.
TEST_F(CanvasPixels, EllipseStaysInsideItsRectangle) {
    Paint([&] { canvas.Ellipse({2, 3, 12, 9}); });
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            if (Ink(x, y)) {
                EXPECT_TRUE(x >= 2 && x < 12 && y >= 3 && y < 9) << x << "," << y;
            }
    EXPECT_TRUE(Ink(2, 5) || Ink(2, 6));   // left extreme
    EXPECT_TRUE(Ink(11, 5) || Ink(11, 6)); // right extreme, one pixel left of Right
    EXPECT_TRUE(Ink(6, 3) || Ink(7, 3));   // top
}

// The rectangle's centre is (12,12). The radial point (22,12) lies due east and (12,2) due north,
// so a counter-clockwise sweep covers only the upper right quarter. The quadrant test allows one
// pixel of slack on each side of the centre.
TEST_F(CanvasPixels, ArcRunsCounterClockwiseFromStartToEnd) {
    // From east to north: the upper right quarter only.
    Paint([&] { canvas.Arc({2, 2, 22, 22}, {22, 12}, {12, 2}); });
    int upperRight = 0, elsewhere = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (Ink(x, y)) ++(x >= 11 && y <= 12 ? upperRight : elsewhere);
    EXPECT_GT(upperRight, 10);
    EXPECT_EQ(elsewhere, 0);
}

// Angles are in degrees, counter-clockwise from east, and taken from the centre toward each radial
// point, with screen y pointing down. Matching directions give a full 360 span, and a reversed
// rectangle gives the same result. On the 40x20 ellipse the start ray goes up and right at 45
// degrees; with half axes 20 and 10, tan t = (20/10)*tan 45 = 2.
TEST(CanvasArc, AnglesFollowTheRadialPoints) {
    const struct {
        TRect r;
        TPoint start, end;
        double angle, span;
    } cases[] = {
        {{0, 0, 20, 20}, {20, 10}, {10, 0}, 0, 90},   // east to north
        {{0, 0, 20, 20}, {10, 0}, {20, 10}, 90, 270}, // north to east, the long way round
        {{0, 0, 20, 20}, {0, 10}, {10, 20}, 180, 90}, // west to south
        {{0, 0, 20, 20}, {30, 10}, {50, 10}, 0, 360}, // same direction: the whole ellipse
        {{20, 20, 0, 0}, {20, 10}, {10, 0}, 0, 90},   // rectangle given the other way round
        // On a flat ellipse the ray at 45 degrees meets it at parametric angle atan(2).
        {{0, 0, 40, 20},
         {30, 0},
         {0, 10},
         std::atan(2.0) * 180 / std::numbers::pi,
         180 - std::atan(2.0) * 180 / std::numbers::pi},
    };
    for (const auto& c : cases) {
        const TArcAngles a = ArcAnglesOf(c.r, c.start, c.end);
        EXPECT_NEAR(a.Start, c.angle, 1e-9);
        EXPECT_NEAR(a.Span, c.span, 1e-9);
    }
}

// A white pen in Xor mode turns white pixels black, and the same drawing again turns them back.
// The focus rectangle inks every other pixel going round the border of {1,1,7,5}: (1,1), (3,1),
// (5,1), (6,2), (6,4), (4,4), (2,4) and (1,3). A second call clears them again.
TEST_F(CanvasPixels, XorPenAndFocusRectangleUndoThemselves) {
    canvas.Pen.Color = clWhite;
    canvas.Pen.Mode = TPenMode::Xor;
    canvas.Pen.Style = TPenStyle::Dot;
    canvas.Brush.Style = TBrushStyle::Clear;
    Paint([&] { canvas.Rectangle(1, 1, 10, 8); });
    EXPECT_EQ(At(1, 1), qRgb(0, 0, 0));
    Paint([&] { canvas.Rectangle(1, 1, 10, 8); });
    EXPECT_EQ(Picture(12, 10), Blank(12, 10));

    Paint([&] { canvas.DrawFocusRect({1, 1, 7, 5}); });
    EXPECT_EQ(Picture(8, 6),
              "........\n"
              ".#.#.#..\n"
              "......#.\n"
              ".#......\n"
              "..#.#.#.\n"
              "........\n");
    Paint([&] { canvas.DrawFocusRect({1, 1, 7, 5}); });
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(6, 2), qRgb(255, 255, 255));
}

// (7,9) lies inside the triangle and takes the red fill, the apex (7,5) takes the black outline,
// and (2,5) lies outside it.
TEST_F(CanvasPixels, PolygonIsFilledAndOutlined) {
    canvas.Brush.Color = clRed;
    const TPoint triangle[] = {{2, 10}, {7, 5}, {12, 10}};
    Paint([&] { canvas.Polygon(triangle); });
    EXPECT_EQ(At(7, 9), qRgb(255, 0, 0));
    EXPECT_EQ(At(7, 5), qRgb(0, 0, 0));
    EXPECT_FALSE(Ink(2, 5));
}

// While bound, the clip starts as the whole image. The inner scope intersects with the outer one:
// {5,0,20,20} and {2,2,10,10} give {5,2,10,10}. The full-image fill therefore inks only columns
// 5..9 and rows 2..9. The SetPixel at (20,20) shows that no clip is left once both scopes end.
TEST_F(CanvasPixels, ClipScopesNestAndEndCleanly) {
    canvas.Brush.Color = clBlack;
    Paint([&] {
        EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 24, 24}));
        {
            TZkClipScope outer(canvas, {2, 2, 10, 10});
            {
                TZkClipScope inner(canvas, {5, 0, 20, 20});
                EXPECT_EQ(canvas.ClipRect(), (TRect{5, 2, 10, 10}));
                canvas.FillRect({0, 0, 24, 24});
            }
            EXPECT_EQ(canvas.ClipRect(), (TRect{2, 2, 10, 10}));
        }
        EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 24, 24}));
        canvas.SetPixel(20, 20, clRed);
    });
    EXPECT_TRUE(Ink(5, 2));
    EXPECT_TRUE(Ink(9, 9));
    EXPECT_FALSE(Ink(4, 4));
    EXPECT_FALSE(Ink(10, 5));
    EXPECT_EQ(At(20, 20), qRgb(255, 0, 0));
}

// With no painter bound, the drawing calls have no effect and ClipRect is an empty rect. Width and
// height still come from the font, so a 10-high font measures at least 10.
TEST(CanvasUnbound, DrawingIsIgnoredAndMeasuringWorks) {
    TZkCanvas canvas;
    canvas.Rectangle(0, 0, 10, 10);
    canvas.Line(0, 0, 5, 5);
    canvas.TextOut(0, 0, QStringLiteral("x"));
    TRect r{0, 0, 100, 100};
    canvas.DrawText(QStringLiteral("abc"), r, dtLeft);
    EXPECT_EQ(canvas.ClipRect(), TRect{});
    EXPECT_EQ(canvas.Painter(), nullptr);
    canvas.Font.Height = 10;
    EXPECT_GT(canvas.TextWidth(QStringLiteral("WWW")), canvas.TextWidth(QStringLiteral("W")));
    EXPECT_GE(canvas.TextHeight(QStringLiteral("W")), 10);
}

// With dtCalcRect the rectangle is resized to fit the text and nothing is drawn, which the
// all-white scan at the end confirms.
TEST(CanvasText, CalcRectMeasuresWithoutDrawing) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    TZkCanvas canvas;
    canvas.Font.Height = 12;
    QPainter painter(&image);
    TZkCanvasBinding binding(canvas, &painter);

    TRect single{10, 10, 200, 10};
    // The zero-height rect grows to the text: Left stays 10, the width equals TextWidth and the
    // height equals the return value.
    const int h = canvas.DrawText(QStringLiteral("um dois três"), single, dtSingleLine | dtCalcRect);
    EXPECT_EQ(single.Left, 10);
    EXPECT_EQ(single.Width(), canvas.TextWidth(QStringLiteral("um dois três")));
    EXPECT_EQ(single.Height(), h);

    // Half the single-line width forces word breaks into at least two lines; the 2 pixels of slack
    // allow for line spacing.
    TRect wrapped{10, 10, 10 + single.Width() / 2, 10};
    canvas.DrawText(QStringLiteral("um dois três"), wrapped, dtWordBreak | dtCalcRect);
    EXPECT_GE(wrapped.Height(), 2 * h - 2);

    // "&&" shows one "&" unless prefixes are off.
    TRect prefixed{0, 0, 200, 0}, plain{0, 0, 200, 0};
    canvas.DrawText(QStringLiteral("a&&b"), prefixed, dtSingleLine | dtCalcRect);
    canvas.DrawText(QStringLiteral("a&&b"), plain, dtSingleLine | dtNoPrefix | dtCalcRect);
    EXPECT_LT(prefixed.Width(), plain.Width());

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

// With the default Solid brush, TextOut fills its text cell with the brush colour. Dots are used
// so the cell's top-left pixel is background, not glyph.
TEST(CanvasText, OpaqueTextFillsItsCellWithTheBrush) {
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    TZkCanvas canvas;
    canvas.Font.Height = 12;
    canvas.Brush.Color = RGBColor(0, 0xFF, 0);
    {
        QPainter painter(&image);
        TZkCanvasBinding binding(canvas, &painter);
        canvas.TextOut(5, 5, QStringLiteral("...."));
        // With a Clear brush the background stays white around the same text.
        canvas.Brush.Style = TBrushStyle::Clear;
        canvas.TextOut(5, 20, QStringLiteral("...."));
    }
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(5, 20), qRgb(255, 255, 255));
}

// A canvas keeps the fonts and text measures it made: one canvas going through texts, fonts,
// widths, flags and two painters, twice over, measures and draws what a fresh canvas does for
// each of them.
TEST(CanvasText, RepeatedTextsMeasureAndDrawAsOnAFreshCanvas) {
    struct Case {
        TZkFont font;
        const char* text;
        TRect rect;
        unsigned flags;
        TBrushStyle brush;
    };
    const TZkFont plain{QStringLiteral("Arial"), 11, 0, clBlack};
    const TZkFont bold{QStringLiteral("Arial"), 11, fsBold, clBlack};
    // A font height of 1 is the smallest size the cases try.
    const TZkFont small{QStringLiteral("Arial"), 1, 0, clBlack};
    // A second family with italic, underline and a red colour, so a change of font goes beyond
    // height and weight.
    const TZkFont other{QStringLiteral("Small Fonts"), 11, fsItalic | fsUnderline, RGBColor(0xFF, 0, 0)};
    const Case cases[] = {
        {plain, "TMR12", {2, 2, 60, 16}, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix, TBrushStyle::Clear},
        {bold, "TMR12", {2, 2, 60, 16}, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix, TBrushStyle::Clear},
        {plain, "TMR12", {2, 2, 30, 16}, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix, TBrushStyle::Solid},
        {plain, "um dois tr\xc3\xaas quatro", {5, 3, 45, 40}, dtWordBreak | dtCenter, TBrushStyle::Solid},
        {plain, "um dois tr\xc3\xaas quatro", {9, 7, 49, 44}, dtWordBreak | dtCenter, TBrushStyle::Solid},
        {plain, "a&&b", {1, 1, 60, 14}, dtSingleLine, TBrushStyle::Solid},
        {plain, "a&&b", {1, 1, 60, 14}, dtSingleLine | dtNoPrefix, TBrushStyle::Solid},
        {small, "E1", {3, 3, 20, 6}, dtSingleLine, TBrushStyle::Clear},
        {other, "Coment\xc3\xa1rio", {0, 20, 64, 40}, dtWordBreak, TBrushStyle::Solid},
    };
    // Each run draws into its own image and sets font and brush only after binding. It returns the
    // image along with the extents and the measured corner.
    const auto run = [](TZkCanvas& canvas, const Case& c) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        TZkCanvasBinding binding(canvas, &painter);
        canvas.Font = c.font;
        canvas.Brush = {RGBColor(0, 0xC0, 0), c.brush};
        const QString text = QString::fromUtf8(c.text);
        TRect rect = c.rect;
        canvas.DrawText(text, rect, c.flags);
        canvas.TextOut(c.rect.Left, c.rect.Bottom, text);
        TRect measured = c.rect;
        canvas.DrawText(text, measured, c.flags | dtCalcRect);
        // The painter is ended before the tuple copies the image, so the copy holds every drawn
        // pixel.
        painter.end();
        return std::tuple(image, canvas.TextExtent(text), canvas.TextBlockExtent(text, c.rect.Width(), c.flags),
                          measured.Right, measured.Bottom);
    };
    TZkCanvas reused;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << c.text << " " << c.font.Height);
            // The fresh canvas gives the reference result that the reused canvas must match in
            // both rounds.
            TZkCanvas fresh;
            const auto want = run(fresh, c);
            const auto got = run(reused, c);
            EXPECT_TRUE(std::get<0>(got) == std::get<0>(want));
            EXPECT_EQ(std::get<1>(got), std::get<1>(want));
            EXPECT_EQ(std::get<2>(got), std::get<2>(want));
            EXPECT_EQ(std::get<3>(got), std::get<3>(want));
            EXPECT_EQ(std::get<4>(got), std::get<4>(want));
        }
    }
}

TEST(CanvasFonts, DiagramFontsResolveToInstalledFamilies) {
    // After the substitutions, "Arial" must resolve to Liberation Sans; the other two diagram
    // fonts only need to resolve to some family.
    InstallFontSubstitutions();
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("Liberation Sans"));
    EXPECT_FALSE(QFontInfo(QFont(QStringLiteral("Arial Black"))).family().isEmpty());
    EXPECT_FALSE(QFontInfo(QFont(QStringLiteral("Small Fonts"))).family().isEmpty());
}

// Each binding saves the painter that was bound before it and restores it when destroyed, so the
// nested scopes unwind to &pa and then to nullptr.
TEST(CanvasBinding, RestoresThePreviousPainter) {
    QImage a(4, 4, QImage::Format_RGB32), b(4, 4, QImage::Format_RGB32);
    QPainter pa(&a), pb(&b);
    TZkCanvas canvas;
    {
        TZkCanvasBinding outer(canvas, &pa);
        {
            TZkCanvasBinding inner(canvas, &pb);
            EXPECT_EQ(canvas.Painter(), &pb);
        }
        EXPECT_EQ(canvas.Painter(), &pa);
    }
    EXPECT_EQ(canvas.Painter(), nullptr);
}

} // namespace
