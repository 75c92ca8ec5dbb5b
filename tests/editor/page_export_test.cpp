// Print and export geometry, the shared page renderer and the image files it writes.
#include "editor/page_renderer.h"
#include "editor/print_geometry.h"
#include "model/base/errors.h"
#include "model/diagram/element_colors.h"
#include "model/files/page_source.h"
#include "tests/support/page_builder.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Names a page format by its kind and orientation, plus a length and width for the custom case, by
// setting it on a throwaway page and returning that page's header format, so the tests get formats
// the same way a page does.
TZkPageFormat Format(std::uint8_t kind, std::uint8_t orientation, double length = 0, double width = 0) {
    TZkPageSource page;
    page.SetPageFormat(kind, orientation, length, width);
    return page.Header.PageFormat;
}

// Each case runs a resolution index through ExportPixelsPerMm and then ExportGeometry. From the
// table, index 0 gives 6 pixels per mm (A4 is 210 x 297 mm, so 1260 x 1782 pixels) and indices 1,
// 2 and 3 give 12, 18 and 24. Index -1 falls back to the sizes of index 0. Landscape swaps both
// the sheet's and P's axes.
TEST(PrintGeometry, ExportTable) {
    struct Case {
        const char* name;
        TZkPageFormat format;
        int resolution;
        int w, h, z;
        TRect p;
    } cases[] = {
        {"A4 150", Format(0, 0), 0, 1260, 1782, 7, {76, 93, 1185, 1689}},
        {"A4 300", Format(0, 0), 1, 2520, 3564, 14, {151, 186, 2369, 3378}},
        {"A4 450", Format(0, 0), 2, 3780, 5346, 21, {227, 279, 3553, 5067}},
        {"A4 600", Format(0, 0), 3, 5040, 7128, 28, {302, 372, 4737, 6756}},
        {"A4 landscape 150", Format(0, 1), 0, 1782, 1260, 7, {93, 76, 1689, 1185}},
        {"Letter 300", Format(1, 0), 1, 2592, 3348, 14, {154, 176, 2437, 3171}},
        {"custom 400 x 200", Format(4, 0, 400, 200), 0, 2400, 1200, 7, {114, 74, 2287, 1127}},
        {"no resolution", Format(0, 0), -1, 1260, 1782, 7, {76, 93, 1185, 1689}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = ExportPixelsPerMm(c.resolution);
        const TPrintGeometry g = ExportGeometry(c.format, k);
        EXPECT_EQ(g.W, c.w);
        EXPECT_EQ(g.H, c.h);
        EXPECT_EQ(g.z, c.z);
        EXPECT_EQ(g.P, c.p);
        // The side margin is 12 mm in pixels, for example 72 at 6 pixels per mm.
        EXPECT_EQ(g.mx, 12 * k);
        // The outer frame O lies 2 mm (2*k pixels) outside the drawing area P on each side.
        EXPECT_EQ(g.O, c.p.Inflated(2 * k, 2 * k));
    }
}

// 4960 / 210 and 7016 / 297 are both just under 24 pixels per mm, which gives 24. The zoom of 28
// matches the 600 export at 24 pixels per mm.
TEST(PrintGeometry, PrinterMetrics) {
    // An A4 sheet of 4960 x 7016 pixels: 24 pixels per mm.
    const TPrintGeometry g = PrinterGeometry(Format(0, 0), 4960, 7016, 210, 297);
    EXPECT_EQ(g.kx, 24);
    EXPECT_EQ(g.ky, 24);
    EXPECT_EQ(g.z, 28);
    EXPECT_EQ(g.P, (TRect{262, 316, 4697, 6700}));

    // Each bad printer, 9 pixels wide, 9 high, 9.5 mm wide or 0 mm high, must throw an EZkError
    // whose message carries that case's number n.
    struct Bad {
        int w, h;
        double mmW, mmH;
        int n;
    } bad[] = {{9, 100, 100, 100, 1}, {100, 9, 100, 100, 2}, {100, 100, 9.5, 100, 3}, {100, 100, 100, 0, 4}};
    for (const Bad& b : bad) {
        try {
            PrinterGeometry(Format(0, 0), b.w, b.h, b.mmW, b.mmH);
            ADD_FAILURE() << "no failure for " << b.n;
        } catch (const EZkError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Falha ao requisitar informações da impressora (%1)").arg(b.n));
        }
    }
    // The smallest accepted printer still draws the page at the smallest zoom.
    EXPECT_EQ(PrinterGeometry(Format(0, 0), 10, 10, 10, 10).z, 1);
}

// Grey below mid-scale counts as ink, so JPEG noise near white or black does not flip a pixel.
bool Dark(QRgb c) { return qGray(c) < 128; }

// The x positions of dark pixels in row y (runs reduced to their first pixel).
QList<int> DarkRunsInRow(const QImage& image, int y, int from, int to) {
    QList<int> runs;
    bool inRun = false;
    for (int x = from; x < to; ++x) {
        const bool dark = Dark(image.pixel(x, y));
        // Only the first pixel of each dark run is kept, so a line several pixels thick counts
        // once. The scan covers from up to but not including to.
        if (dark && !inRun) runs << x;
        inRun = dark;
    }
    return runs;
}

QList<int> DarkRunsInColumn(const QImage& image, int x, int from, int to) {
    QList<int> runs;
    bool inRun = false;
    for (int y = from; y < to; ++y) {
        const bool dark = Dark(image.pixel(x, y));
        if (dark && !inRun) runs << y;
        inRun = dark;
    }
    return runs;
}

// Counts dark pixels in r after clipping it to the image. Right and bottom are exclusive, so a
// rectangle off the image counts 0.
int InkIn(const QImage& image, const TRect& r) {
    int ink = 0;
    for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(image.width(), r.Right); ++x) ink += Dark(image.pixel(x, y));
    return ink;
}

// One block B1 at grid (10,10)-(16,14) with an output pin, drawn on editorCanvas so the tests can
// check that rendering gives the canvas back. g is the A4 export at index 0.
class PageExport : public ::testing::Test {
protected:
    PageExport() {
        page.Canvas = &editorCanvas;
        PageBuilder b(page);
        TZkBlock* block = b.Block(QStringLiteral("B1"), {10, 10, 16, 14});
        b.Pin(block, QStringLiteral("S"), 6, 2, TZkDirection(1));
        for (int i = 0; i < page.Count(); ++i)
            if (auto* control = dynamic_cast<TZkControl*>(page.GetChild(i))) control->Canvas = &editorCanvas;
        g = ExportGeometry(page.Header.PageFormat, ExportPixelsPerMm(0));
    }

    // Frame and marks as a scan finds them.
    void ExpectFrame(const QImage& image) {
        ASSERT_EQ(image.size(), QSize(g.W, g.H));
        // The OR sets the alpha byte, so only the colour must be white.
        EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_EQ(image.pixel(g.W - 1, g.H - 1) | 0xFF000000u, 0xFFFFFFFFu);
        // The marks sit at one and two thirds of P's width and height. The middle probes at one
        // and a half thirds miss both marks.
        const int dx = int(std::lrint((g.P.Right - g.P.Left) / 3.0));
        const int dy = int(std::lrint((g.P.Bottom - g.P.Top) / 3.0));
        // Across the middle: O's left edge, then P's.
        const int midY = g.P.Top + dy + dy / 2;
        EXPECT_EQ(DarkRunsInRow(image, midY, 0, g.P.Left + 2), (QList<int>{g.O.Left, g.P.Left}));
        const int midX = g.P.Left + dx + dx / 2;
        EXPECT_EQ(DarkRunsInColumn(image, midX, 0, g.P.Top + 2), (QList<int>{g.O.Top, g.P.Top}));
        // Frame lines end one pixel inside their exclusive bottom edge, so each run starts at
        // Bottom - 1.
        EXPECT_EQ(DarkRunsInColumn(image, midX, g.P.Bottom - 2, g.H), (QList<int>{g.P.Bottom - 1, g.O.Bottom - 1}));
        // In the top band: O's sides and the two marks.
        const int bandY = (g.O.Top + g.P.Top) / 2;
        EXPECT_EQ(DarkRunsInRow(image, bandY, 0, g.W),
                  (QList<int>{g.O.Left, g.P.Left + dx, g.P.Left + 2 * dx, g.O.Right - 1}));
        const int sideX = (g.P.Right + g.O.Right) / 2;
        EXPECT_EQ(DarkRunsInColumn(image, sideX, 0, g.H),
                  (QList<int>{g.O.Top, g.P.Top + dy, g.P.Top + 2 * dy, g.O.Bottom - 1}));
    }

    TZkCanvas editorCanvas;
    TZkPageSource page;
    TPrintGeometry g;
    QTemporaryDir dir;
};

TEST_F(PageExport, BitmapAndJpegDecodeWithTheFrameAndMarks) {
    // A non-default scheme shows whether the renderer puts the global back. It is reset to 0 at
    // once so later tests see the default.
    ColorScheme = 1;
    const QImage image = RenderPageImage(page, g, TZkCanvasSizes{}, {true, true});
    EXPECT_EQ(ColorScheme, 1) << "the global scheme is put back";
    ColorScheme = 0;
    EXPECT_EQ(page.Canvas, &editorCanvas);
    EXPECT_EQ(dynamic_cast<TZkControl*>(page.GetChild(0))->Canvas, &editorCanvas);
    // The block is drawn at the zoom: its body lies at P + 10 units * z.
    EXPECT_GT(InkIn(image, {g.P.Left + 10 * g.z, g.P.Top + 10 * g.z, g.P.Left + 16 * g.z, g.P.Top + 14 * g.z}), 0);

    const QString bmp = dir.filePath(QStringLiteral("page.bmp"));
    ASSERT_TRUE(SaveBitmapFile(image, bmp));
    QImageReader bmpReader(bmp);
    EXPECT_EQ(bmpReader.format(), "bmp");
    ExpectFrame(bmpReader.read());

    const QString jpg = dir.filePath(QStringLiteral("page.jpg"));
    ASSERT_TRUE(SaveJpegFile(image, jpg, 100));
    QImageReader jpgReader(jpg);
    EXPECT_EQ(jpgReader.format(), "jpeg");
    // Converted to RGB32 so pixel() reads the decoded JPEG in the same form as the bitmap.
    ExpectFrame(jpgReader.read().convertToFormat(QImage::Format_RGB32));

    // Quality 100: every quantisation value is 1.
    QFile file(jpg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int tables = 0;
    // The scan walks the JPEG segments after the two-byte start marker. Each segment is 0xFF, a
    // marker byte and a big-endian length that counts itself. A quantisation segment (0xDB) holds
    // tables of one precision/id byte plus 64 values. The walk stops at start of scan (0xDA),
    // where compressed data follows.
    for (qsizetype i = 2; i + 4 < bytes.size();) {
        ASSERT_EQ(quint8(bytes[i]), 0xFF);
        const quint8 marker = quint8(bytes[i + 1]);
        const int length = (quint8(bytes[i + 2]) << 8) | quint8(bytes[i + 3]);
        if (marker == 0xDB) {
            for (int t = i + 4; t < i + 2 + length; t += 65) {
                ASSERT_EQ(quint8(bytes[t]) >> 4, 0) << "8-bit table";
                for (int v = 1; v <= 64; ++v) EXPECT_EQ(quint8(bytes[t + v]), 1);
                ++tables;
            }
        }
        if (marker == 0xDA) break;
        i += 2 + length;
    }
    EXPECT_EQ(tables, 2);
}

TEST_F(PageExport, TitleBlockAndMacroBand) {
    // The title block is 317 by 147 tenths of a grid unit in P's bottom-right corner. At z 7 that
    // is int(221.9) = 221 by int(102.9) = 102 pixels.
    const TRect seal{g.P.Right - int(317 * g.z / 10.0), g.P.Bottom - int(147 * g.z / 10.0), g.P.Right, g.P.Bottom};
    // The band between O's top and P's top is inset 2 pixels, so frame lines fall outside it.
    const TRect band{g.P.Left + 2, g.O.Top + 2, g.P.Right - 2, g.P.Top - 2};

    const QImage plain = RenderPageImage(page, g, {}, {false, false});
    EXPECT_EQ(InkIn(plain, seal), 0);
    EXPECT_EQ(InkIn(plain, band), 0);
    EXPECT_EQ(InkIn(plain, {0, 0, g.W, g.P.Top}), 0) << "no frame";

    const QImage sealed = RenderPageImage(page, g, {}, {true, false});
    EXPECT_GT(InkIn(sealed, seal), 500);

    // A macro page carries "MACRO" in the band above the page, with the frame off too.
    page.Kind = TZkPageSource::KindMacroPage;
    EXPECT_GT(InkIn(RenderPageImage(page, g, {}, {false, false}), band), 0);
    // At 12 pixels per mm the band is large enough to show that the text stays within 300 pixels
    // of P's left edge.
    const TPrintGeometry g300 = ExportGeometry(page.Header.PageFormat, ExportPixelsPerMm(1));
    const TRect band300{g300.P.Left + 2, g300.O.Top + 2, g300.P.Right - 2, g300.P.Top - 2};
    const QImage macro = RenderPageImage(page, g300, {}, {false, false});
    EXPECT_GT(InkIn(macro, band300), 100);
    EXPECT_EQ(InkIn(macro, {g300.P.Left + 300, g300.O.Top, g300.P.Right, g300.P.Top}), 0) << "left aligned";
}

TEST_F(PageExport, FailedSavesLeaveTheOldFile) {
    const QImage image = RenderPageImage(page, g, {}, {true, true});
    const QString bmp = dir.filePath(QStringLiteral("old.bmp"));
    {
        QFile f(bmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // An empty image, or a path that runs through the existing file as if it were a folder, must
    // return false. The old file keeps its three bytes.
    EXPECT_FALSE(SaveBitmapFile(QImage(), bmp));
    EXPECT_FALSE(SaveJpegFile(QImage(), bmp, 100));
    EXPECT_FALSE(SaveJpegFile(image, dir.filePath(QStringLiteral("old.bmp/x.jpg")), 100));
    EXPECT_FALSE(SaveBitmapFile(image, dir.filePath(QStringLiteral("old.bmp/x.bmp"))));
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST_F(PageExport, AnImageTooLargeForMemoryIsANullImage) {
    TPrintGeometry huge = g;
    huge.W = 200000;
    huge.H = 200000;
    // 200000 x 200000 pixels is too large to allocate. The result must be a null image, and the
    // page's canvas must still be put back.
    EXPECT_TRUE(RenderPageImage(page, huge, {}, {true, true}).isNull());
    EXPECT_EQ(page.Canvas, &editorCanvas);
}

// Each size is scaled by z / 10 with halves rounded to the even neighbour. At z 7: 5 gives 3.5,
// which rounds to 4; 3 gives 2.1, which rounds to 2; 2 gives 1.4, which rounds to 1. At z 25: 5
// gives 12.5, which rounds to 12.
TEST(PageRenderer, CanvasSizesScaleByTheZoom) {
    const TZkCanvasSizes s = ScaledCanvasSizes(TZkCanvasSizes{5, 3, 2, 5}, 7);
    EXPECT_EQ(s.ConduitMargin, 4); // 3.5 -> 4
    EXPECT_EQ(s.HookRadius, 2);    // 2.1
    EXPECT_EQ(s.ConduitPenWidth, 1);
    EXPECT_EQ(s.PinSize, 4);
    EXPECT_EQ(ScaledCanvasSizes(TZkCanvasSizes{5, 3, 2, 5}, 25).ConduitMargin, 12); // 12.5 -> 12
}

} // namespace
