// Painting the page must not change a pixel: the editor's picture of a page holding every
// element kind, at a few zooms and with a selection, against reference pictures made by the
// painting code before its caches were added. Set VEXA_WRITE_PAINT_REFERENCES=1 to write the
// references anew (only after a change meant to alter what the page looks like).

#include "bench/bench_page.h"
#include "tests/editor/ui/editor_fixture.h"
#include "tests/model/paint_compare.h"
#include "tests/model/reference_canvas.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <functional>
#include <string>
#include <vector>

namespace {

class PaintPixels : public EditorFixture {
protected:
    PaintPixels() {
        for (int g = 0; g < 30; ++g) bench::detail::AddGroup(controller.Page(), g);
        PageBuilder b(controller.Page());
        b.MacroIn(QStringLiteral("ENTRADA"), 3, 40, 1);
        b.MacroOut(QStringLiteral("SAIDA"), 30, 40, 2);
        b.TextBox(QStringLiteral("Texto && prefixo\r\nsegunda linha"), {3, 44, 30, 52});
        // The title block shows the page's date: the day the references were made, not today.
        controller.Page().Header.CreationTime = DateTimeToDayCount(QDateTime(QDate(2026, 12, 14), QTime(12, 0)));
        controller.Page().SetCanvas(&editor.Canvas());
    }

    static QString Reference(const std::string& name) {
        return QStringLiteral(VEXA_TEST_SOURCE_DIR "/tests/editor/ui/data/") + QString::fromStdString(name) +
               QStringLiteral(".png");
    }

    QImage Shown() {
        Flush();
        editor.Repaint();
        return editor.ScreenImage().convertToFormat(QImage::Format_RGB32);
    }

    // The picture matches its reference pixel for pixel (or becomes it, when asked).
    ::testing::AssertionResult Matches(const std::string& name) {
        const QImage shown = Shown();
        const QString file = Reference(name);
        if (qEnvironmentVariableIntValue("VEXA_WRITE_PAINT_REFERENCES") == 1) {
            if (!shown.save(file)) return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
            return ::testing::AssertionSuccess();
        }
        const QImage expected = QImage(file).convertToFormat(QImage::Format_RGB32);
        if (expected.isNull()) return ::testing::AssertionFailure() << "no reference " << file.toStdString();
        if (expected.size() != shown.size())
            return ::testing::AssertionFailure() << name << ": size differs from the reference";
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != expected.pixel(x, y)) {
                    if (!differing++) first = {x, y};
                }
        if (!differing) return ::testing::AssertionSuccess();
        const QString saved = QDir::temp().filePath(QString::fromStdString(name) + QStringLiteral("-shown.png"));
        shown.save(saved);
        return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at (" << first.x()
                                             << ", " << first.y() << "); the picture is in " << saved.toStdString();
    }
};

TEST_F(PaintPixels, EveryElementKindAtEachZoomWithAndWithoutASelection) {
    for (const int zoom : {1, 2, 5, 10}) {
        while (controller.SelCount()) controller.Deselect(controller.Selected(0));
        editor.SetZoom(zoom);
        editor.SetHorzPosition(0);
        editor.SetVertPosition(0);
        EXPECT_TRUE(Matches("paint_zoom" + std::to_string(zoom)));
        // One element selected, then several (the multiple selection paints its own marks).
        controller.SelectOnly(a);
        EXPECT_TRUE(Matches("paint_zoom" + std::to_string(zoom) + "_one"));
        for (int i = 0; i < controller.Page().Count(); i += 7)
            if (auto* control = ZkAsControl(controller.Page().GetChild(i))) controller.Select(control);
        ASSERT_GT(controller.SelCount(), 1);
        EXPECT_TRUE(Matches("paint_zoom" + std::to_string(zoom) + "_many"));
    }
}

TEST_F(PaintPixels, ScrolledPictureAndARepaintAfterAnEdit) {
    editor.SetZoom(5);
    editor.SetHorzPosition(300);
    editor.SetVertPosition(120);
    EXPECT_TRUE(Matches("paint_scrolled"));
    // A second paint of the same page reuses what the first one cached: same pixels.
    EXPECT_TRUE(Matches("paint_scrolled"));
    a->MoveTo({a->Bounds.Left + 40, a->Bounds.Top + 20});
    EXPECT_TRUE(Matches("paint_scrolled_moved"));
}

// The canvas keeps the layout of a text and draws its lines itself: every pixel as
// QPainter::drawText draws it, for texts of one line and of several, between pixels and on
// them, inside the area and clipped by it (areas narrower than the text, of no or negative
// height), and drawn again from what the first drawing kept. Without a transform the canvas
// also leaves out lines that draw nothing and the clip of lines whose pixels lie inside it,
// and copies what a text left before where it meets the same pixels again: texts are drawn
// near the picture's edges too, where it does none of that, in two colours, over a stripe
// that lies under some of them, and each a second time over what the first left.
TEST(CanvasText, DrawsThePixelsOfDrawText) {
    const QString texts[] = {QStringLiteral("TMR"), QStringLiteral("199"),
                             QStringLiteral("Comentário do grupo 7: liga a saída quando as entradas valem")};
    const unsigned flagSets[] = {dtWordBreak | dtCenter, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix,
                                 dtSingleLine | dtRight | dtBottom, dtWordBreak | dtLeft, dtSingleLine | dtLeft | dtNoClip};
    const QSize areas[] = {{8, 3}, {1, -2}, {37, 7}, {80, 30}, {16, 7}, {0, 5}};
    int differing = 0;
    int cases = 0;
    // One canvas for all of them, so that what it keeps from one text meets the others.
    TZkCanvas canvas;
    for (const QPoint shift : {QPoint(3, 1), QPoint(0, 0)})
        for (const int height : {1, 2, 3, 5, 11})
            for (const QString& text : texts)
                for (const unsigned flags : flagSets)
                    for (const QSize area : areas)
                        for (const int left : {2, 40, 41, 43}) {
                            const TZkFont font{QStringLiteral("Arial"), height, 0, clBlack};
                            QImage canvasImage(180, 110, QImage::Format_ARGB32_Premultiplied);
                            QImage qtImage(canvasImage.size(), canvasImage.format());
                            for (QImage* image : {&canvasImage, &qtImage}) {
                                image->fill(Qt::white);
                                QPainter(image).fillRect(QRect(left + 1, 45, 3, 40), QColor(0, 160, 255));
                            }
                            const auto colourAt = [](int top) { return top == 20 ? clRed : clBlack; };
                            {
                                QPainter painter(&canvasImage);
                                painter.translate(shift);
                                TZkCanvasBinding binding(canvas, &painter);
                                canvas.Font = font;
                                canvas.Brush.Style = TBrushStyle::Clear;
                                for (int pass = 0; pass < 2; ++pass)
                                    for (const int top : {1, 20, 50, 70}) {
                                        TRect r{left, top, left + area.width(), top + area.height()};
                                        canvas.Font.Color = colourAt(top);
                                        canvas.DrawText(text, r, flags);
                                    }
                            }
                            {
                                QPainter painter(&qtImage);
                                painter.translate(shift);
                                QFont made(QStringLiteral("Arial"));
                                made.setPixelSize(height);
                                painter.setFont(made);
                                int qtFlags = Qt::AlignTop | Qt::AlignLeft;
                                if (flags & dtCenter) qtFlags = (qtFlags & ~Qt::AlignLeft) | Qt::AlignHCenter;
                                if (flags & dtRight) qtFlags = (qtFlags & ~Qt::AlignLeft) | Qt::AlignRight;
                                if (flags & dtSingleLine) {
                                    qtFlags |= Qt::TextSingleLine;
                                    if (flags & dtVCenter) qtFlags = (qtFlags & ~Qt::AlignTop) | Qt::AlignVCenter;
                                    if (flags & dtBottom) qtFlags = (qtFlags & ~Qt::AlignTop) | Qt::AlignBottom;
                                }
                                if (flags & dtWordBreak) qtFlags |= Qt::TextWordWrap;
                                if (!(flags & dtNoPrefix)) qtFlags |= Qt::TextShowMnemonic;
                                if (flags & dtNoClip) qtFlags |= Qt::TextDontClip;
                                for (int pass = 0; pass < 2; ++pass)
                                    for (const int top : {1, 20, 50, 70}) {
                                        painter.setPen(ColorToQColor(colourAt(top)));
                                        painter.drawText(QRect(left, top, area.width(), area.height()), qtFlags, text);
                                    }
                            }
                            ++cases;
                            if (canvasImage != qtImage) {
                                if (!differing)
                                    ADD_FAILURE() << "first difference: \"" << text.toStdString() << "\" at " << height
                                                  << " px, flags " << flags << ", area " << area.width() << " x "
                                                  << area.height() << " at " << left << ", shifted by " << shift.x();
                                ++differing;
                            }
                        }
    EXPECT_EQ(differing, 0) << "of " << cases << " texts";
}

// The canvas copies small shapes from pictures it keeps: every pixel as QPainter draws the
// shape, wherever it lies (also at the edge of the image and under a clip), with the pen and
// brush the canvas draws with (wide pens with round ends).
TEST(CanvasShapes, DrawThePixelsOfQPainter) {
    struct Shape {
        const char* Name;
        int PenWidth;
        std::vector<TPoint> Points; // a line's ends, a polygon's corners, an ellipse's box
    };
    const Shape shapes[] = {
        {"line", 2, {{0, 0}, {37, 0}}},
        {"line", 2, {{0, 0}, {0, 9}}},
        {"line", 3, {{0, 0}, {11, 4}}},
        {"line", 5, {{0, 0}, {-6, 13}}},
        {"arrow", 1, {{0, -5}, {5, 0}, {0, 5}}},
        {"arrow", 1, {{-1, -5}, {-6, 0}, {-1, 5}}},
        {"arrow", 2, {{0, 0}, {7, 3}, {2, 9}, {-3, 4}}},
        {"ellipse", 1, {{-3, -3}, {3, 3}}},
        {"ellipse", 2, {{0, 0}, {9, 5}}},
        {"rectangle", 1, {{0, 0}, {9, 6}}},
        {"rectangle", 3, {{-2, -1}, {14, 9}}},
    };
    const QPoint places[] = {{20, 20}, {57, 33}, {1, 2}, {118, 71}, {-2, 40}};
    int differing = 0;
    for (const Shape& shape : shapes)
        for (const QPoint shift : {QPoint(0, 0), QPoint(3, 1)}) {
            QImage canvasImage(120, 80, QImage::Format_ARGB32_Premultiplied);
            QImage qtImage(canvasImage.size(), canvasImage.format());
            canvasImage.fill(Qt::white);
            qtImage.fill(Qt::white);
            const QRect clip(10, 5, 100, 60);
            {
                TZkCanvas canvas;
                QPainter painter(&canvasImage);
                painter.translate(shift);
                TZkCanvasBinding binding(canvas, &painter);
                canvas.Pen = {clRed, shape.PenWidth, TPenStyle::Solid, TPenMode::Copy};
                canvas.Brush = {RGBColor(0, 0, 255), TBrushStyle::Solid};
                for (const QPoint at : places)
                    for (const bool clipped : {false, true}) {
                        std::vector<TPoint> points;
                        for (const TPoint& p : shape.Points) points.push_back({p.X + at.x(), p.Y + at.y()});
                        if (clipped)
                            canvas.IntersectClipRect({clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
                        if (std::string(shape.Name) == "line")
                            canvas.Line(points[0].X, points[0].Y, points[1].X, points[1].Y);
                        else if (std::string(shape.Name) == "arrow")
                            canvas.Polygon(points);
                        else if (std::string(shape.Name) == "rectangle")
                            canvas.Rectangle({points[0].X, points[0].Y, points[1].X, points[1].Y});
                        else
                            canvas.Ellipse({points[0].X, points[0].Y, points[1].X, points[1].Y});
                        if (clipped) canvas.RestoreClip();
                    }
            }
            {
                QPainter painter(&qtImage);
                painter.translate(shift);
                QPen pen(Qt::red);
                pen.setWidth(shape.PenWidth);
                pen.setCapStyle(shape.PenWidth == 1 ? Qt::FlatCap : Qt::RoundCap);
                pen.setJoinStyle(shape.PenWidth == 1 ? Qt::MiterJoin : Qt::RoundJoin);
                painter.setPen(pen);
                for (const QPoint at : places)
                    for (const bool clipped : {false, true}) {
                        if (clipped) painter.setClipRect(clip);
                        QPolygon points;
                        for (const TPoint& p : shape.Points) points.append(QPoint(p.X, p.Y) + at);
                        if (std::string(shape.Name) == "line") {
                            painter.setBrush(Qt::NoBrush);
                            painter.drawLine(points[0], points[1]);
                        } else if (std::string(shape.Name) == "arrow") {
                            painter.setBrush(Qt::blue);
                            painter.drawPolygon(points, Qt::OddEvenFill);
                        } else if (std::string(shape.Name) == "rectangle") {
                            painter.setBrush(Qt::blue);
                            painter.drawRect(QRect(points[0], points[1] - QPoint(2, 2))); // the canvas's outline
                        } else {
                            painter.setBrush(Qt::blue);
                            painter.drawEllipse(QRect(points[0], points[1] - QPoint(2, 2))); // the canvas's outline
                        }
                        painter.setClipping(false);
                    }
            }
            if (canvasImage != qtImage) {
                ADD_FAILURE() << shape.Name << " of pen " << shape.PenWidth << " differs, painter moved by " << shift.x()
                              << ", " << shift.y();
                ++differing;
            }
        }
    EXPECT_EQ(differing, 0);
}

// A text with characters its font's own face lacks takes their glyphs from a fallback font (or
// the face's box for a missing glyph when no font has them), and the line moves with them,
// its other letters too: the canvas draws such texts as drawText draws them, at a point and in
// a rectangle, the first time and again over what they left. Holds whatever fonts are
// installed; the last text is all in the face and stays on the canvas's own paths.
TEST(CanvasText, TextsWithCharactersTheFontLacksAreDrawnAsDrawTextDrawsThem) {
    const QString texts[] = {QStringLiteral("abc\u6f22"), QStringLiteral("\u6f22\u5b57 12"),
                             QStringLiteral("ok \U0001F600 x"),
                             QStringLiteral("a\u00e7\u00e3o \u03a9\u03bc\u03ad\u03b3\u03b1")};
    TZkCanvas warm;
    ReferenceCanvas reference;
    PaintState state;
    state.Size = {240, 100};
    for (const QString& text : texts)
        for (const int height : {8, 11, 17, 30})
            for (const std::uint8_t style : {std::uint8_t(0), std::uint8_t(fsBold)}) {
                const CanvasScript script = [&](TZkCanvas& c) {
                    c.Font = {QStringLiteral("Arial"), height, style, clBlack};
                    c.Brush.Style = TBrushStyle::Clear;
                    c.TextOut(30, 4, text);
                    TRect line{30, 40, 230, 70};
                    c.DrawText(text, line, dtSingleLine | dtLeft | dtNoPrefix);
                    TRect block{30, 70, 90, 100};
                    c.DrawText(text, block, dtWordBreak | dtCenter);
                };
                const QImage expected = PaintedUnder(reference, state, script);
                for (int pass = 0; pass < 2; ++pass)
                    EXPECT_EQ(DifferingPixels(PaintedUnder(warm, state, script), expected), 0)
                        << "\"" << text.toStdString() << "\" at " << height << " px, style " << int(style) << ", pass "
                        << pass;
            }
}

// Qt draws a text of more than 64 pixels from its face's outlines on every call, and FreeType
// gives those outlines slightly otherwise after the face has loaded some other glyphs: nothing
// the canvas found or kept of such a text holds the next time. A large text is drawn, in a
// rectangle that clips it and at a point; its face then serves small texts until the large
// one comes out otherwise; then the large text is drawn again.
TEST(CanvasText, TextsDrawnFromOutlinesAreDrawnAnewEachTime) {
    struct Case {
        TZkFont Font;
        QString Text;
        bool AtAPoint;
    } cases[] = {{{QStringLiteral("Arial"), 77, fsBold | fsUnderline, clBlack}, QStringLiteral("T#5s"), false},
                 {{QStringLiteral("DejaVu Sans"), 85, 0, RGBColor(128, 0, 128)}, QStringLiteral("a\u00e7\u00e3o"), true}};
    const QString smallTexts[] = {QStringLiteral("199"), QStringLiteral("x"), QStringLiteral("T#5s a\u00e7\u00e3o"),
                                  QStringLiteral("Mq 0123456789"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")};
    TZkCanvas canvas;
    ReferenceCanvas reference;
    PaintState state;
    state.Size = {560, 360};
    for (const Case& k : cases) {
        // Far enough from the picture's edges for the canvas to keep what a text leaves.
        const CanvasScript draw = [&](TZkCanvas& c) {
            c.Font = k.Font;
            c.Brush.Style = TBrushStyle::Clear;
            if (k.AtAPoint) {
                c.TextOut(220, 200, k.Text);
            } else {
                TRect box{300, 200, 363, 266};
                c.DrawText(k.Text, box, dtSingleLine | dtCenter | dtVCenter);
            }
        };
        PaintedUnder(canvas, state, draw);
        const QImage before = PaintedUnder(reference, state, draw);
        for (const QString& small : smallTexts) {
            for (const int height : {12, 16})
                PaintedUnder(reference, state, [&](TZkCanvas& c) {
                    c.Font = k.Font;
                    c.Font.Height = height;
                    c.TextOut(10, 10, small);
                });
            if (PaintedUnder(reference, state, draw) != before) break;
        }
        const QImage again = PaintedUnder(canvas, state, draw);
        EXPECT_EQ(DifferingPixels(again, PaintedUnder(reference, state, draw)), 0) << k.Font.Name.toStdString();
    }
}

// Qt strokes a shape with a pen wider than one pixel, or a patterned one, in floating point,
// where how a coordinate rounds depends on its size: the same shape a whole number of pixels
// away may come out otherwise where its coordinates cross a power of two. A 6 x 6 circle with a
// 3-pixel pen gains or loses a pixel so, and the canvas draws such ellipses where they lie; wide
// lines, rectangles and polygons come out the same everywhere, and the canvas copies them from
// their pictures. Each shape is drawn on both sides of every power of two up to 2048, across
// and down.
TEST(CanvasShapes, ShapesWithWidePensDrawThePixelsOfQPainterWhereverTheyLie) {
    struct Shape {
        std::string Name;
        TZkPen Pen;
        std::function<void(TZkCanvas&, int x, int y)> Draw;
    };
    std::vector<Shape> shapes;
    for (const TPenStyle style : {TPenStyle::Solid, TPenStyle::Dash})
        for (const int width : {1, 2, 3, 5})
            for (const QSize size : {QSize(6, 6), QSize(8, 8), QSize(7, 5)})
                shapes.push_back({"ellipse " + std::to_string(size.width()) + " x " + std::to_string(size.height()),
                                  {clBlack, width, style, TPenMode::Copy},
                                  [size](TZkCanvas& c, int x, int y) {
                                      c.Ellipse({x, y, x + size.width(), y + size.height()});
                                  }});
    for (const int width : {2, 3, 5}) {
        const TZkPen pen{clBlack, width, TPenStyle::Solid, TPenMode::Copy};
        for (const QPoint to : {QPoint(11, 4), QPoint(0, 9), QPoint(-6, 13), QPoint(12, 12)})
            shapes.push_back({"line to " + std::to_string(to.x()) + "," + std::to_string(to.y()), pen,
                              [to](TZkCanvas& c, int x, int y) { c.Line(x, y, x + to.x(), y + to.y()); }});
        shapes.push_back({"rectangle", pen, [](TZkCanvas& c, int x, int y) { c.Rectangle({x, y, x + 9, y + 6}); }});
        shapes.push_back({"arrow", pen, [](TZkCanvas& c, int x, int y) {
                              const TPoint points[] = {{x, y - 5}, {x + 5, y}, {x, y + 5}};
                              c.Polygon(points);
                          }});
    }
    std::vector<int> places;
    for (int power = 16; power <= 2048; power *= 2)
        for (const int step : {-9, -4, -1, 0, 3}) places.push_back(power + step);
    TZkCanvas canvas;
    ReferenceCanvas reference;
    PaintState state;
    state.Size = {2080, 2080};
    for (const Shape& shape : shapes) {
        const CanvasScript script = [&](TZkCanvas& c) {
            c.Pen = shape.Pen;
            c.Brush = {RGBColor(255, 255, 147), TBrushStyle::Solid};
            for (const int place : places) {
                shape.Draw(c, place, 30);
                shape.Draw(c, 30, place);
                shape.Draw(c, place, place);
            }
        };
        const QImage expected = PaintedUnder(reference, state, script);
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(DifferingPixels(PaintedUnder(canvas, state, script), expected), 0)
                << shape.Name << ", pen " << shape.Pen.Width << " style " << int(shape.Pen.Style) << ", pass " << pass;
    }
}

} // namespace
