// The text cache measures as QFontMetrics measures and draws what QPainter::drawText draws,
// the first time and every time after.
#include "model/diagram/text_cache.h"

#include "tests/model/reference_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The set covers short and numeric labels, a non-ASCII comment, a CR LF break with a doubled
// ampersand, leading and trailing blanks, and a leading ampersand, so block measuring and drawing
// meet line breaks and ampersands.
const std::vector<QString>& Texts() {
    static const std::vector<QString> texts = {QStringLiteral("TMR"),
                                               QStringLiteral("199"),
                                               QStringLiteral("Comentário do grupo 7: liga a saída"),
                                               QStringLiteral("Texto && prefixo\r\nsegunda linha"),
                                               QStringLiteral(" brancos "),
                                               QStringLiteral("&Arquivo")};
    return texts;
}

TEST(TextCache, MeasuresAsTheFontsMetricsTheFirstTimeAndAfter) {
    TZkTextCache cache;
    // Two rounds over one cache: the first round fills it and the second must get the same answers
    // back from what it kept, so an entry stored under the wrong key fails in the second round.
    for (int round = 0; round < 2; ++round)
        for (const QString& name : {QStringLiteral("Arial"), QStringLiteral("DejaVu Serif")})
            for (const int height : {1, 8, 13})
                for (const std::uint8_t style : {std::uint8_t(0), std::uint8_t(fsBold | fsItalic)})
                    for (const QString& text : Texts()) {
                        // Height 1 is the smallest size tried; the style alternates between plain
                        // and bold italic.
                        const TZkFont font{name, height, style, clBlack};
                        const QFontMetrics fm(ReferenceCanvas::FontOf(font));
                        // Extent is single-line: the advance of the text by the font's line
                        // height.
                        EXPECT_EQ(cache.Extent(font, text), QSize(fm.horizontalAdvance(text), fm.height()));
                        for (const unsigned flags : {unsigned(dtWordBreak), unsigned(dtSingleLine | dtCenter)}) {
                            ReferenceCanvas reference;
                            reference.Font = font;
                            // Both block cases use a 40-pixel width, which the longer texts
                            // exceed, so word breaking and centring past the width are both
                            // compared.
                            EXPECT_EQ(cache.BlockExtent(font, text, 40, flags), reference.TextBlockExtent(text, 40, flags))
                                << text.toStdString() << " flags " << flags;
                        }
                    }
}

// Texts drawn at a point and in rectangles, each twice over what the first drawing left and
// once more elsewhere: the pixels of drawText every time.
TEST(TextCache, DrawsThePixelsOfDrawText) {
    // One cache serves all three flag sets, so entries left by one flag set are still in it for
    // the next.
    TZkTextCache cache;
    for (const unsigned flags : {unsigned(dtWordBreak | dtCenter), unsigned(dtSingleLine | dtVCenter | dtNoPrefix),
                                 unsigned(dtSingleLine | dtRight | dtNoClip)}) {
        // One image is drawn through the cache and the other straight through QPainter, from the
        // same white start, and the two are compared whole.
        QImage cached(200, 120, QImage::Format_RGB32);
        QImage drawn(cached.size(), cached.format());
        cached.fill(Qt::white);
        drawn.fill(Qt::white);
        {
            QPainter p(&cached);
            QPainter q(&drawn);
            cache.ForgetPainter(); // a new painter
            int row = 0;
            for (const QString& text : Texts()) {
                const TZkFont font{QStringLiteral("Arial"), 11, 0, clBlack};
                q.setFont(ReferenceCanvas::FontOf(font));
                q.setPen(Qt::black);
                // The first two points are equal, so the second drawing lands on the first one's
                // pixels in both images; the third moves right and one pixel down.
                for (const QPoint at : {QPoint(30, 20 + row), QPoint(30, 20 + row), QPoint(111, 21 + row)}) {
                    cache.DrawAt(p, font, Qt::black, at, text);
                    // DrawAt takes the top-left, while drawText takes the baseline; with an ascent
                    // of 10 the text at (30, 20) is drawn at baseline 30.
                    q.drawText(at + QPoint(0, QFontMetrics(q.font()).ascent()), text);
                    // The rectangle sits 40 pixels below the point, 60 by 14, so longer texts
                    // break or overflow it.
                    const QRect area(at + QPoint(0, 40), QSize(60, 14));
                    cache.DrawIn(p, font, Qt::black, area, flags, text, [] { return 0; });
                    q.drawText(area, ReferenceCanvas::QtFlagsOf(flags), text);
                }
                // Rows step by 3 pixels, so the texts overlap each other in both images.
                row += 3;
            }
        }
        EXPECT_EQ(cached, drawn) << "flags " << flags;
    }
}

// The cell is QPainter::boundingRect, measured on the painter's device.
TEST(TextCache, CellIsTheBoundingRectangleOfDrawText) {
    TZkTextCache cache;
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter p(&image);
    p.setPen(Qt::black);
    for (const QString& text : Texts())
        for (const unsigned flags : {unsigned(dtWordBreak | dtCenter), unsigned(dtSingleLine | dtBottom)}) {
            const TZkFont font{QStringLiteral("Arial"), 12, fsBold, clBlack};
            const QRect area(5, 7, 50, 30);
            // The painter p has no font set, so the cell must come from the font passed in.
            const QRect cell = cache.Cell(p, font, area, flags, text);
            QImage other(100, 100, QImage::Format_RGB32);
            QPainter q(&other);
            q.setFont(ReferenceCanvas::FontOf(font));
            // The reference rectangle is measured on a separate image with the font set on its
            // painter.
            EXPECT_EQ(cell, q.boundingRect(area, ReferenceCanvas::QtFlagsOf(flags), text)) << text.toStdString();
        }
}

} // namespace
