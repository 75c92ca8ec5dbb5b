// The canvas leaves the pixels of the plain QPainter calls it stands for (ReferenceCanvas),
// whatever it keeps between calls: cases that its fast paths once drew otherwise.
#include "model/diagram/canvas.h"

#include "tests/model/paint_compare.h"
#include "tests/model/reference_canvas.h"

#include <QBuffer>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <string>

namespace {

// The canvas (its tables warm from a first paint) and the reference paint Script under
// State: how many pixels differ.
int DifferingFromReference(const PaintState& state, const CanvasScript& script) {
    TZkCanvas canvas;
    ReferenceCanvas reference;
    PaintedUnder(canvas, state, script);
    return DifferingPixels(PaintedUnder(canvas, state, script), PaintedUnder(reference, state, script));
}

// Small shapes as the pins, hooks, frames and conduits of a page draw them.
void PageShapes(TZkCanvas& c) {
    for (int i = 0; i < 6; ++i) {
        const int x = 6 + 24 * i;
        c.Pen = {clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
        c.Brush = {clBlack, TBrushStyle::Solid};
        const TPoint arrow[3] = {{x, 8}, {x + 5, 13}, {x, 18}};
        c.Polygon(arrow);
        c.Ellipse({x, 24, x + 7, 31});
        c.Brush = {RGBColor(0, 255, 255), TBrushStyle::Solid};
        c.Rectangle({x, 36, x + 11, 44});
        c.Pen.Width = 2;
        c.Line(x, 50, x + 17, 58);
    }
}

// Texts as the pins, parameters and blocks of a page draw them.
void PageTexts(TZkCanvas& c) {
    c.Brush.Style = TBrushStyle::Clear;
    for (int i = 0; i < 4; ++i) {
        const int x = 6 + 36 * i;
        c.Font = {QStringLiteral("Arial"), 9 + i, 0, clBlack};
        c.TextOut(x, 70, QStringLiteral("E%1").arg(i));
        TRect value{x, 84, x + 30, 96};
        c.DrawText(QStringLiteral("%1").arg(100 + i), value, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix);
        TRect note{x, 98, x + 34, 118};
        c.DrawText(QStringLiteral("liga a saída %1").arg(i), note, dtWordBreak | dtCenter);
    }
}

// Printed and PDF pages are vector drawings: the shapes go to the printer as the painter's own
// calls, never as pictures of them.
TEST(CanvasDevices, PdfPagesHoldNoRasterImage) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        QPainter painter(&writer);
        TZkCanvas canvas;
        TZkCanvasBinding binding(canvas, &painter);
        // Twice: the second time the canvas has met every shape before.
        PageShapes(canvas);
        PageShapes(canvas);
        PageTexts(canvas);
    }
    ASSERT_TRUE(pdf.data().startsWith("%PDF"));
    EXPECT_FALSE(pdf.data().contains("/Subtype /Image"));
}

// A recording (what a printer gets) replayed magnified shows the same pixels as the plain
// calls replayed so.
TEST(CanvasDevices, RecordedShapesMagnifyAsThePaintersOwn) {
    PaintState state;
    state.Recorded = true;
    EXPECT_EQ(DifferingFromReference(state, PageShapes), 0);
    EXPECT_EQ(DifferingFromReference(state, PageTexts), 0);
}

// Underlined and struck-out texts, at a point and in one line of a rectangle: the lines are as
// long as drawText draws them.
TEST(CanvasText, UnderlinesAndStrikeOutsAreAsLongAsDrawTextDrawsThem) {
    int differing = 0;
    for (const std::uint8_t style : {std::uint8_t(fsUnderline), std::uint8_t(fsStrikeOut),
                                     std::uint8_t(fsUnderline | fsStrikeOut | fsBold), std::uint8_t(fsItalic | fsUnderline)})
        for (const int height : {8, 11, 13, 17}) {
            const auto script = [&](TZkCanvas& c) {
                c.Brush.Style = TBrushStyle::Clear;
                c.Font = {QStringLiteral("Arial"), height, style, clBlack};
                int y = 4;
                for (const QString& text :
                     {QStringLiteral("TMR"), QStringLiteral("Coment\u00e1rio"), QStringLiteral("199")}) {
                    c.TextOut(30, y, text);
                    TRect line{30, y + 20, 130, y + 40};
                    c.DrawText(text, line, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix);
                    y += 27;
                }
            };
            differing += DifferingFromReference(PaintState(), script);
        }
    EXPECT_EQ(differing, 0);
}

// Ellipses of every aspect, flat ones included: a flat ellipse reaches pixels beyond its
// rectangle at its tips, and those are drawn too.
TEST(CanvasShapes, EllipsesOfEveryAspectKeepTheirTips) {
    int differing = 0;
    std::string first;
    for (const int pen : {1, 2, 3})
        for (const bool tall : {false, true}) {
            PaintState state;
            state.Size = {700, 520};
            // Ellipses of 1 to 40 by 1 to 8 pixels (or 8 by 40), each in a cell of its own.
            const auto script = [&](TZkCanvas& c) {
                c.Pen = {clBlack, pen, TPenStyle::Solid, TPenMode::Copy};
                c.Brush = {RGBColor(0, 0, 255), TBrushStyle::Solid};
                for (int a = 1; a <= 40; ++a)
                    for (int b = 1; b <= 8; ++b) {
                        const int x = 8 + (tall ? (a - 1) * 16 : ((a - 1) % 10) * 58);
                        const int y = 8 + (tall ? (b - 1) * 56 : ((a - 1) / 10) * 120 + (b - 1) * 15);
                        c.Ellipse({x, y, x + (tall ? b : a), y + (tall ? a : b)});
                    }
            };
            if (const int d = DifferingFromReference(state, script)) {
                differing += d;
                if (first.empty()) first = "pen " + std::to_string(pen) + (tall ? ", tall" : ", wide");
            }
        }
    EXPECT_EQ(differing, 0) << first;
}

// Outlines drawn with a pen that is not solid, at each of 200 whole-pixel shifts over a stretch
// where Qt's dashes fall otherwise than on the same outline drawn further left: each is drawn
// as QPainter draws it there.
TEST(CanvasShapes, DashedOutlinesAreDrawnAsQPainterDrawsThemWhereverTheyLie) {
    PaintState state;
    state.Size = {700, 130};
    TZkCanvas canvas;
    ReferenceCanvas reference;
    int differing = 0;
    std::string first;
    for (const TPenStyle style : {TPenStyle::Dot, TPenStyle::Dash, TPenStyle::DashDot, TPenStyle::DashDotDot})
        for (const int width : {1, 2, 3})
            for (int shift = 0; shift < 200; ++shift) {
                const auto script = [&](TZkCanvas& c) {
                    c.Pen = {clBlack, width, style, TPenMode::Copy};
                    c.Brush.Style = TBrushStyle::Clear;
                    const TPoint outline[4] = {{476 + shift, 78}, {460 + shift, 95}, {460 + shift, 110}, {478 + shift, 110}};
                    c.Polygon(outline);
                    c.Rectangle({300 + shift, 10, 330 + shift, 40});
                    c.Line(200 + shift, 50, 240 + shift, 67);
                };
                if (DifferingPixels(PaintedUnder(canvas, state, script), PaintedUnder(reference, state, script))) {
                    ++differing;
                    if (first.empty())
                        first = "style " + std::to_string(int(style)) + ", pen " + std::to_string(width) + ", shift " +
                                std::to_string(shift);
                }
            }
    EXPECT_EQ(differing, 0) << "first at " << first;
}

// A large bold italic line aligned right or centred: its last letter overhangs its advance,
// and drawText places the line by the advance, not by the corner of its bounding rectangle.
TEST(CanvasText, LargeItalicLinesAlignedRightOrCentredLieWhereDrawTextPutsThem) {
    PaintState state;
    state.Size = {640, 120};
    TZkCanvas canvas;
    ReferenceCanvas reference;
    int differing = 0;
    std::string first;
    for (const unsigned align : {unsigned(dtRight), unsigned(dtCenter)})
        for (const QString& text : {QStringLiteral("Valor"), QStringLiteral("AVf"), QStringLiteral("Nf")})
            for (int height = 40; height <= 100; ++height) {
                // Near the top, so that no kept drawing of it is copied: the line is laid out.
                const auto script = [&](TZkCanvas& c) {
                    c.Brush.Style = TBrushStyle::Clear;
                    c.Font = {QStringLiteral("Arial"), height, fsBold | fsItalic, clBlack};
                    TRect area{30, 4, 530, 114};
                    c.DrawText(text, area, dtSingleLine | dtNoPrefix | align);
                };
                if (DifferingPixels(PaintedUnder(canvas, state, script), PaintedUnder(reference, state, script))) {
                    ++differing;
                    if (first.empty())
                        first =
                            "\"" + text.toStdString() + "\" " + std::to_string(height) + " flags " + std::to_string(align);
                }
            }
    EXPECT_EQ(differing, 0) << "first at " << first;
}

// A text's background is its cell filled with the brush, also right after a shape drawn with a
// clear pen (QPainter::boundingRect answers an empty rectangle while the pen is clear), on the
// first paint and every paint after.
TEST(CanvasText, ATextsBackgroundIsFilledAfterAShapeWithAClearPen) {
    const auto script = [](TZkCanvas& c) {
        c.Font = {QStringLiteral("Arial"), 11, 0, clBlack};
        c.Pen = {clBlack, 1, TPenStyle::Clear, TPenMode::Copy};
        c.Brush = {RGBColor(0, 255, 0), TBrushStyle::Solid};
        c.Rectangle({2, 2, 20, 20});
        TRect line{30, 10, 110, 24};
        c.DrawText(QStringLiteral("TMR"), line, dtSingleLine | dtLeft | dtNoPrefix);
        c.Rectangle({2, 30, 20, 40});
        TRect block{30, 40, 110, 80};
        c.DrawText(QStringLiteral("liga a sa\u00edda"), block, dtWordBreak);
    };
    TZkCanvas canvas;
    for (int paint = 0; paint < 3; ++paint) {
        const QImage shown = PaintedUnder(canvas, PaintState(), script);
        EXPECT_EQ(shown.pixel(30, 10), qRgb(0, 255, 0)) << "paint " << paint;
        EXPECT_EQ(shown.pixel(30, 40), qRgb(0, 255, 0)) << "paint " << paint;
    }
    EXPECT_EQ(DifferingFromReference(PaintState(), script), 0);
}

// Painter states the canvas does not set and its kept pictures and texts do not hold under:
// each draws as the plain calls draw under it.
TEST(CanvasStates, EachPainterStateDrawsAsThePlainCalls) {
    const auto mixed = [](TZkCanvas& c) {
        PageShapes(c);
        PageTexts(c);
        c.Pen = {RGBColor(255, 0, 0), 1, TPenStyle::Dash, TPenMode::Copy};
        c.Brush.Style = TBrushStyle::Clear;
        c.Rectangle({10, 62, 60, 68});
        c.Ellipse({70, 60, 90, 68});
        c.Brush = {RGBColor(0, 255, 0), TBrushStyle::Solid};
        c.Font = {QStringLiteral("DejaVu Sans"), 12, fsBold, clBlack};
        c.TextOut(100, 60, QStringLiteral("A-B: (x)"));
        TRect cell{40, 100, 150, 116};
        c.DrawText(QStringLiteral("E1 (x)"), cell, dtSingleLine | dtLeft);
        c.Brush.Style = TBrushStyle::Clear;
        c.Font = {QStringLiteral("Liberation Serif"), 12, fsUnderline | fsStrikeOut, clBlack};
        TRect underlined{20, 76, 70, 100};
        c.DrawText(QStringLiteral("Co916"), underlined, dtWordBreak | dtCenter);
        c.FillRect({150, 60, 158, 68});
    };
    struct Case {
        const char* Name;
        PaintState State;
    };
    std::vector<Case> cases(7);
    cases[0] = {"pixel ratio 2", {}};
    cases[0].State.Ratio = 2;
    cases[1] = {"right to left", {}};
    cases[1].State.Direction = Qt::RightToLeft;
    cases[2] = {"direction taken from the text", {}};
    cases[2].State.Direction = Qt::LayoutDirectionAuto;
    cases[3] = {"opaque background", {}};
    cases[3].State.OpaqueBackground = true;
    cases[4] = {"opacity 0.5", {}};
    cases[4].State.Opacity = 0.5;
    cases[5] = {"moved by half a pixel", {}};
    cases[5].State.Transform.translate(0.5, 0.25);
    cases[6] = {"anti-aliased", {}};
    cases[6].State.Antialiasing = true;
    for (const Case& c : cases) {
        // The canvas has painted the same under the plain state before.
        TZkCanvas canvas;
        ReferenceCanvas reference;
        PaintedUnder(canvas, PaintState(), mixed);
        EXPECT_EQ(DifferingPixels(PaintedUnder(canvas, c.State, mixed), PaintedUnder(reference, c.State, mixed)), 0)
            << c.Name;
    }
}

} // namespace
