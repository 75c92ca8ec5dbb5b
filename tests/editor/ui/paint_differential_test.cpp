// The canvas draws what Qt draws. Random sequences of canvas calls and random pages of every
// element kind are painted through canvases whose tables stay warm from case to case, and
// through the plain QPainter calls the canvas stands for (ReferenceCanvas), and the pictures
// are compared pixel for pixel: raster pictures of several formats at device pixel ratios 1
// and 2, painter states the canvas does not set (a translation, right-to-left layout, an
// opaque background, an opacity below 1, a clip), and a recording with a page's size, replayed
// magnified as a printer draws at its resolution. The calls include texts with characters the
// font's face lacks (drawn with a fallback font, or its box for a missing glyph), texts large
// enough for Qt to draw from outlines, large bold italic lines aligned right or centred, small
// ellipses with wide pens, and dashed outlines far from the picture's left edge. The seed is
// fixed, so a failure repeats; it names the case and the first call that drew otherwise. A page
// printed to PDF holds no raster image.

#include "bench/bench_page.h"
#include "editor/page_renderer.h"
#include "editor/print_geometry.h"
#include "model/base/color.h"
#include "tests/model/paint_compare.h"
#include "tests/model/reference_canvas.h"
#include "tests/support/page_builder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class Random {
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    int In(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool Chance(int percent) { return In(0, 99) < percent; }
    template <class T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[std::size_t(In(0, int(N) - 1))];
    }

private:
    std::mt19937 m_engine;
};

// A canvas call, and what it is for a failure's message.
struct Call {
    std::string What;
    CanvasScript Do;
};

CanvasScript AllOf(const std::vector<Call>& calls, std::size_t count) {
    return [&calls, count](TZkCanvas& c) {
        for (std::size_t i = 0; i < count; ++i) calls[i].Do(c);
    };
}

const std::array<TColor, 9> kColors = {clBlack,
                                       clNone,
                                       clWhite,
                                       RGBColor(255, 0, 0),
                                       RGBColor(0, 0, 255),
                                       RGBColor(0, 128, 0),
                                       clNone,
                                       RGBColor(128, 0, 128),
                                       RGBColor(255, 255, 147)};
const std::array<QString, 9> kFonts = {QStringLiteral("Arial"),
                                       QStringLiteral("Arial Black"),
                                       QStringLiteral("Small Fonts"),
                                       QStringLiteral("DejaVu Sans"),
                                       QStringLiteral("DejaVu Serif"),
                                       QStringLiteral("DejaVu Sans Mono"),
                                       QStringLiteral("Liberation Serif"),
                                       QStringLiteral("Liberation Mono"),
                                       QString()};
const std::array<QString, 20> kTexts = {QStringLiteral("TMR"),
                                        QStringLiteral("199"),
                                        QStringLiteral("E1"),
                                        QStringLiteral("S"),
                                        QStringLiteral("Comentário do grupo 7: liga a saída quando as entradas valem"),
                                        QStringLiteral("Texto && prefixo\r\nsegunda linha"),
                                        QStringLiteral(" brancos nas pontas "),
                                        QStringLiteral("tab\taqui"),
                                        QStringLiteral("&Arquivo"),
                                        QStringLiteral("ação"),
                                        QStringLiteral("M123"),
                                        QStringLiteral("A-B/C (x) [y] 1.5:"),
                                        QStringLiteral("\u05e9\u05dc\u05d5\u05dd 12"),
                                        QStringLiteral("Iiiiiiiiiiiiiiiiiiiiiiii"),
                                        QStringLiteral("MACRO"),
                                        QStringLiteral("palavra_muito_longa_sem_quebra_nenhuma"),
                                        QStringLiteral("abc\u6f22"),
                                        QStringLiteral("\u6f22\u5b57 12"),
                                        QStringLiteral("ok \U0001F600 x"),
                                        QStringLiteral("T#5s")};

// Pictures of several sizes and formats, for Draw and StretchDraw.
std::vector<QImage> MakePictures() {
    std::vector<QImage> pictures;
    const QSize sizes[] = {{1, 1}, {7, 5}, {16, 16}, {33, 20}};
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Mono,
                                      QImage::Format_Indexed8, QImage::Format_RGB888};
    int n = 0;
    for (const QSize size : sizes)
        for (const QImage::Format format : formats) {
            QImage made(size, QImage::Format_ARGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    made.setPixel(
                        x, y,
                        qRgba((x * 37 + n * 11) & 255, (y * 53) & 255, ((x + y) * 29) & 255, (x + y + n) % 3 ? 255 : 90));
            pictures.push_back(made.convertToFormat(format));
            ++n;
        }
    return pictures;
}

std::string Text(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")";
}

TRect RandomRect(Random& r, QSize area, int most) {
    const int left = r.In(-10, area.width() + 5);
    const int top = r.In(-10, area.height() + 5);
    const int width = r.Chance(80) ? r.In(0, most) : r.In(-20, 3 * most);
    const int height = r.Chance(30) ? r.In(0, 6) : r.In(-5, most);
    return {left, top, left + width, top + height};
}

// A random sequence of canvas calls with random pens, brushes and fonts.
std::vector<Call> RandomCalls(Random& r, QSize area, const std::vector<QImage>& pictures) {
    std::vector<Call> calls;
    const int count = r.In(4, 14);
    int clips = 0;
    for (int i = 0; i < count; ++i) {
        TZkPen pen{r.Pick(kColors), r.Chance(60) ? 1 : r.In(0, 6), TPenStyle(r.In(0, 5)), TPenMode::Copy};
        if (r.Chance(60)) pen.Style = TPenStyle::Solid;
        if (r.Chance(8)) pen.Mode = r.Chance(50) ? TPenMode::Xor : TPenMode::Not;
        const TZkBrush brush{r.Pick(kColors), r.Chance(75) ? TBrushStyle::Solid : TBrushStyle::Clear};
        // Above 64 pixels Qt draws a text from its outlines.
        const int height = r.Chance(80) ? r.In(6, 18) : r.Chance(70) ? r.In(1, 34) : r.In(60, 90);
        const TZkFont font{r.Pick(kFonts), height, std::uint8_t(r.Chance(50) ? 0 : r.In(0, 15)), r.Pick(kColors)};
        const auto set = [pen, brush, font](TZkCanvas& c) {
            c.Pen = pen;
            c.Brush = brush;
            c.Font = font;
        };
        const std::string tools = " pen " + std::to_string(pen.Width) + "/" + std::to_string(int(pen.Style)) + "/" +
                                  std::to_string(int(pen.Mode)) + (pen.Color == clNone ? " none" : "") + ", brush " +
                                  std::to_string(int(brush.Style)) + (brush.Color == clNone ? " none" : "") + ", font \"" +
                                  font.Name.toStdString() + "\" " + std::to_string(font.Height) + " style " +
                                  std::to_string(font.Style) + (font.Color == clNone ? " none" : "");
        const TRect rect = RandomRect(r, area, 60);
        std::vector<TPoint> points;
        const int n = r.In(2, 10);
        const int spread = r.Chance(70) ? 12 : 60;
        const TPoint origin{r.In(-5, area.width()), r.In(-5, area.height())};
        for (int k = 0; k < n; ++k) points.push_back({origin.X + r.In(-spread, spread), origin.Y + r.In(-spread, spread)});
        std::string at;
        for (const TPoint& p : points) at += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
        QString text = r.Pick(kTexts);
        if (r.Chance(20)) text = text.left(r.In(1, 4)) + QString::number(r.In(0, 999));
        const unsigned flags = unsigned(r.In(0, 3) & 3) | (r.Chance(50) ? unsigned(dtVCenter) : 0u) |
                               (r.Chance(30) ? unsigned(dtBottom) : 0u) | (r.Chance(50) ? unsigned(dtWordBreak) : 0u) |
                               (r.Chance(60) ? unsigned(dtSingleLine) : 0u) | (r.Chance(30) ? unsigned(dtNoClip) : 0u) |
                               (r.Chance(50) ? unsigned(dtNoPrefix) : 0u);
        const std::string said = " \"" + text.toStdString() + "\"";
        switch (r.In(0, 18)) {
        case 0:
            calls.push_back({"Line" + at + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.Line(points[0].X, points[0].Y, points[1].X, points[1].Y);
                             }});
            break;
        case 1:
            calls.push_back({"MoveTo, LineTo" + at + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.MoveTo(points[0].X, points[0].Y);
                                 for (std::size_t k = 1; k < points.size(); ++k) c.LineTo(points[k].X, points[k].Y);
                             }});
            break;
        case 2:
            calls.push_back({"Polyline" + at + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.Polyline(points);
                             }});
            break;
        case 3:
        case 4:
            calls.push_back({"Polygon" + at + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.Polygon(points);
                             }});
            break;
        case 5:
            calls.push_back({"Rectangle " + Text(rect) + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.Rectangle(rect);
                             }});
            break;
        case 6:
            calls.push_back({"FillRect " + Text(rect) + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.FillRect(rect);
                             }});
            break;
        case 7:
            calls.push_back({"FrameRect, DrawFocusRect " + Text(rect) + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.FrameRect(rect);
                                 c.DrawFocusRect(rect);
                             }});
            break;
        case 8: {
            const int cw = r.In(0, 20), ch = r.In(0, 20);
            calls.push_back({"RoundRect " + Text(rect) + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.RoundRect(rect, cw, ch);
                             }});
            break;
        }
        case 9:
        case 10: {
            // Ellipses of every aspect, flat ones included, and small circles with wide pens.
            const int left = r.In(-5, area.width()), top = r.In(-5, area.height());
            const bool wide = r.Chance(20);
            const int w = wide ? 6 : r.Chance(50) ? r.In(1, 40) : r.In(1, 6);
            const int h = wide ? 6 : r.Chance(50) ? r.In(1, 40) : r.In(1, 6);
            const TRect e{left, top, left + w, top + h};
            calls.push_back({"Ellipse " + Text(e) + tools + (wide ? ", pen width 3" : ""), [=](TZkCanvas& c) {
                                 set(c);
                                 if (wide) c.Pen.Width = 3;
                                 c.Ellipse(e);
                             }});
            break;
        }
        case 11:
            calls.push_back({"Arc, SetPixel " + Text(rect) + at + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.Arc(rect, points[0], points[1]);
                                 c.SetPixel(points[1].X, points[1].Y, brush.Color);
                             }});
            break;
        case 12:
            calls.push_back({"TextOut " + Text(rect) + said + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 c.TextOut(rect.Left, rect.Top, text);
                             }});
            break;
        case 13:
        case 14:
            calls.push_back({"DrawText " + Text(rect) + said + " flags " + std::to_string(flags) + tools, [=](TZkCanvas& c) {
                                 set(c);
                                 TRect in = rect;
                                 c.DrawText(text, in, flags);
                             }});
            break;
        case 15: {
            const std::size_t which = std::size_t(r.In(0, int(pictures.size()) - 1));
            const QImage& picture = pictures[which];
            const bool stretch = r.Chance(50);
            calls.push_back(
                {(stretch ? "StretchDraw " : "Draw ") + Text(rect) + " picture " + std::to_string(which), [=](TZkCanvas& c) {
                     if (stretch)
                         c.StretchDraw(rect, picture);
                     else
                         c.Draw(rect.Left, rect.Top, picture);
                 }});
            break;
        }
        case 16:
            if (clips && r.Chance(50)) {
                --clips;
                calls.push_back({"RestoreClip", [](TZkCanvas& c) { c.RestoreClip(); }});
            } else {
                ++clips;
                calls.push_back({"IntersectClipRect " + Text(rect), [=](TZkCanvas& c) { c.IntersectClipRect(rect); }});
            }
            break;
        case 17: {
            // A hollow outline with a dashed or dotted pen, anywhere on a wide picture too: Qt
            // lays the dashes out by where the outline lies.
            const TZkPen dashed{r.Pick(kColors), r.In(1, 3), TPenStyle(r.In(1, 4)), TPenMode::Copy};
            const TPoint o{r.In(-20, area.width()), r.In(-20, area.height())};
            const std::vector<TPoint> outline = {{o.X + 16, o.Y}, {o.X, o.Y + 17}, {o.X, o.Y + 32}, {o.X + 18, o.Y + 32}};
            calls.push_back({"Polygon, hollow, pen " + std::to_string(dashed.Width) + "/" +
                                 std::to_string(int(dashed.Style)) + " at " + std::to_string(o.X) + "," +
                                 std::to_string(o.Y),
                             [=](TZkCanvas& c) {
                                 c.Pen = dashed;
                                 c.Brush.Style = TBrushStyle::Clear;
                                 c.Polygon(outline);
                             }});
            break;
        }
        case 18: {
            // One large bold italic line aligned right or centred: its last letter may overhang
            // its advance.
            static const std::array<QString, 6> words = {QStringLiteral("Valor"), QStringLiteral("AVf"),
                                                         QStringLiteral("TMR"),   QStringLiteral("Nf"),
                                                         QStringLiteral("saída"), QStringLiteral("T#5s")};
            const TZkFont large{r.Pick(kFonts), r.In(40, 100), std::uint8_t(fsBold | fsItalic), clBlack};
            const QString word = r.Pick(words);
            const unsigned align = (r.Chance(70) ? unsigned(dtRight) : unsigned(dtCenter)) | dtSingleLine | dtNoPrefix |
                                   (r.Chance(50) ? unsigned(dtNoClip) : 0u);
            // Its right end on the picture, mostly near the top (where no kept drawing of it is
            // copied).
            const int right = r.In(area.width() / 2, area.width() + 10);
            const int top = r.Chance(80) ? r.In(-10, 20) : r.In(-10, area.height());
            const TRect in{right - r.In(60, 500), top, right, top + r.In(60, 120)};
            calls.push_back({"DrawText " + Text(in) + " \"" + word.toStdString() + "\" flags " + std::to_string(align) +
                                 ", font \"" + large.Name.toStdString() + "\" " + std::to_string(large.Height) +
                                 " bold italic",
                             [=](TZkCanvas& c) {
                                 c.Font = large;
                                 c.Brush.Style = TBrushStyle::Clear;
                                 TRect box = in;
                                 c.DrawText(word, box, align);
                             }});
            break;
        }
        }
    }
    for (; clips; --clips) calls.push_back({"RestoreClip", [](TZkCanvas& c) { c.RestoreClip(); }});
    return calls;
}

PaintState RandomState(Random& r, bool pages) {
    PaintState s;
    s.Size = pages ? QSize(r.In(200, 420), r.In(150, 300)) : QSize(r.In(60, 200), r.In(40, 140));
    // Some wide ones, where shapes lie far from the left edge.
    if (!pages && r.Chance(10)) s.Size.setWidth(r.In(400, 900));
    if (r.Chance(8)) {
        s.Recorded = true;
    } else {
        static const std::array<QImage::Format, 6> formats = {
            QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_ARGB32,
            QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB16, QImage::Format_RGB888};
        s.Format = r.Pick(formats);
        if (r.Chance(12)) s.Ratio = 2;
    }
    if (r.Chance(25)) s.Transform.translate(r.In(-4, 6), r.In(-4, 6));
    if (r.Chance(5)) s.Transform.translate(0.5, 0.25);
    if (r.Chance(3)) s.Transform.scale(1.5, 1.5);
    if (r.Chance(8)) s.Direction = r.Chance(50) ? Qt::RightToLeft : Qt::LayoutDirectionAuto;
    if (r.Chance(6)) s.OpaqueBackground = true;
    if (r.Chance(6)) s.Opacity = 0.5;
    if (r.Chance(5)) s.Antialiasing = true;
    if (r.Chance(8))
        s.Clip = QRect(r.In(0, 40), r.In(0, 30), r.In(10, 3 * s.Size.width() / 4), r.In(10, 3 * s.Size.height() / 4));
    return s;
}

// The first of Calls after which Canvas's picture differs from the reference's.
std::string FirstDiffering(TZkCanvas& canvas, const PaintState& state, const std::vector<Call>& calls) {
    ReferenceCanvas reference;
    for (std::size_t n = 1; n <= calls.size(); ++n)
        if (DifferingPixels(PaintedUnder(canvas, state, AllOf(calls, n)), PaintedUnder(reference, state, AllOf(calls, n))))
            return calls[n - 1].What;
    return "none alone";
}

TEST(PaintDifferential, RandomCanvasCallsDrawWhatQPainterDraws) {
    Random r(20261213);
    const std::vector<QImage> pictures = MakePictures();
    TZkCanvas warm; // kept across every case: its tables meet every text and shape again
    ReferenceCanvas reference;
    int failures = 0;
    for (int n = 0; n < 2500 && failures < 5; ++n) {
        const PaintState state = RandomState(r, false);
        const std::vector<Call> calls = RandomCalls(r, state.Size, pictures);
        const CanvasScript script = AllOf(calls, calls.size());
        // Qt draws a text above 64 pixels from outlines that FreeType gives slightly otherwise
        // after the face has loaded other glyphs: the reference paints the script once before
        // it is compared, so that it and the canvas meet the faces with the same glyphs loaded.
        PaintedUnder(reference, state, script);
        const QImage expected = PaintedUnder(reference, state, script);
        // Twice: cold for what is new to the canvas, then warm.
        for (int pass = 0; pass < 2; ++pass) {
            if (const int differing = DifferingPixels(PaintedUnder(warm, state, script), expected)) {
                ADD_FAILURE() << "case " << n << ", pass " << pass << " (" << state.Describe() << "): " << differing
                              << " pixels differ; the first call that differs: " << FirstDiffering(warm, state, calls);
                ++failures;
                break;
            }
        }
    }
}

// --- Pages ----------------------------------------------------------------------------------

QByteArray BmpOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A page of groups of every element kind (bench/bench_page.h) with random changes: text boxes
// in other fonts, sizes, styles and alignments, blocks with pictures of several sizes and
// formats, parameter colours, macro pins, and elements selected, highlighted or being edited.
std::unique_ptr<TZkPageSource> RandomPage(Random& r, const std::vector<QImage>& pictures) {
    auto page = std::make_unique<TZkPageSource>();
    bench::detail::Children children{*page, {}};
    const int groups = r.In(1, 6);
    for (int i = 0; i < groups; ++i) bench::detail::AddGroup(children, r.In(0, 999) * 25 % 1000 / 25 * 25 + i);
    for (auto& made : children.Made) page->Children.Add(std::move(made));
    PageBuilder b(*page);
    b.MacroIn(QStringLiteral("ENTRADA"), r.In(0, 60), r.In(0, 40), r.In(0, 3));
    b.MacroOut(QStringLiteral("SAIDA"), r.In(0, 60), r.In(0, 40), r.In(0, 3));
    static const std::array<QString, 4> fonts = {QStringLiteral("Arial"), QStringLiteral("DejaVu Serif"),
                                                 QStringLiteral("Liberation Mono"), QStringLiteral("Small Fonts")};
    for (int i = 0; i < page->Count(); ++i) {
        TZkSourceObject* child = page->GetChild(i);
        if (auto* box = dynamic_cast<TZkTextBox*>(child)) {
            box->FontName = r.Pick(fonts);
            box->FontSize = std::uint8_t(r.In(0, 2));
            box->FontStyle = std::uint8_t(r.In(0, 15));
            box->Alignment = std::uint8_t(r.In(0, 2));
            if (r.Chance(30)) box->Text = QStringLiteral("Nota && aviso\r\n\tsegunda linha %1").arg(r.In(0, 99));
        }
        if (auto* block = dynamic_cast<TZkBlock*>(child)) {
            if (r.Chance(30)) block->SetBitmapData(BmpOf(pictures[std::size_t(r.In(0, int(pictures.size()) - 1))]));
            for (int k = 0; k < block->Parameters.Count(); ++k)
                if (r.Chance(20)) block->Parameters.Get(k)->TextColor = r.Pick(kColors);
        }
        if (auto* control = ZkAsControl(child)) {
            control->Selected = r.Chance(15);
            control->Highlighted = r.Chance(10);
            control->EditState = r.Chance(5);
        }
    }
    return page;
}

// The page painted as the editor paints it: the background, then every element.
CanvasScript PagePaint(TZkPageSource& page, int zoom, TPoint offset) {
    return [&page, zoom, offset](TZkCanvas& c) {
        c.Zoom = zoom;
        c.OffsetX = offset.X;
        c.OffsetY = offset.Y;
        page.SetCanvas(&c);
        c.Brush = {clWhite, TBrushStyle::Solid};
        c.Pen = {clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
        c.FillRect(c.ClipRect());
        page.Paint();
    };
}

TEST(PaintDifferential, RandomPagesOfEveryElementKindPaintWhatQPainterPaints) {
    Random r(1213);
    const std::vector<QImage> pictures = MakePictures();
    // One warm canvas per set of sizes (a printout scales them with its zoom).
    std::map<int, std::unique_ptr<TZkCanvas>> warm;
    int failures = 0;
    for (int n = 0; n < 160 && failures < 3; ++n) {
        const PaintState state = RandomState(r, true);
        const std::unique_ptr<TZkPageSource> page = RandomPage(r, pictures);
        const int z = r.Pick(std::array<int, 4>{10, 10, 25, 40});
        const TZkCanvasSizes sizes = ScaledCanvasSizes(TZkCanvasSizes{}, z);
        std::unique_ptr<TZkCanvas>& canvas = warm[z];
        if (!canvas) canvas = std::make_unique<TZkCanvas>(sizes);
        ReferenceCanvas reference(sizes);
        const CanvasScript paint = PagePaint(*page, r.In(1, 12), {r.In(-300, 10), r.In(-200, 10)});
        const QImage expected = PaintedUnder(reference, state, paint);
        for (int pass = 0; pass < 2; ++pass) {
            if (const int differing = DifferingPixels(PaintedUnder(*canvas, state, paint), expected)) {
                ADD_FAILURE() << "page " << n << ", pass " << pass << " (" << state.Describe() << ", sizes of zoom " << z
                              << "): " << differing << " pixels differ";
                ++failures;
                break;
            }
        }
        page->SetCanvas(nullptr);
    }
}

// A printed page is a vector drawing: the pins' arrows, the hooks and every other shape reach
// the printer as drawing calls, never as pictures.
TEST(PaintDifferential, APrintedPageHoldsNoRasterImage) {
    TZkPageSource page;
    bench::FillPage(page, 200);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    const TPrintGeometry g =
        PrinterGeometry(page.Header.PageFormat, printer.width(), printer.height(), printer.widthMM(), printer.heightMM());
    {
        QPainter painter(&printer);
        RenderPage(painter, page, g, TZkCanvasSizes{}, TPageRenderOptions{});
    }
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 10000) << "the page was drawn";
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
}

} // namespace
