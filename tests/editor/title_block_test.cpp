/*
 * Tests for the grid's pixel-to-grid rounding and for the title block drawn onto a
 * RecordingCanvas, which records each drawing call so its rectangle, points, text and font can be
 * checked afterwards. FilledHeader gives a header with every shown field set, and TextCall finds a
 * recorded text call by its exact string. The title block tests check the layout at scale 1.0 and
 * at 0.5, where scaled units round half to even, and check that empty values and a zero creation
 * time draw nothing.
 */
#include "editor/grid.h"
#include "editor/title_block.h"
#include "model/diagram/element_colors.h"
#include "model/files/page_source.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/required.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Every field is set, so each value text has something to draw; the description holds non-ASCII
// letters, so the match in TextCall also covers accented text.
TZkPageHeader FilledHeader() {
    TZkPageHeader h;
    h.VersionText = QStringLiteral("1.2");
    h.CreationTime = 45000.5; // 15 March 2023, noon
    h.Description = QStringLiteral("Bomba d'água");
    h.Author = QStringLiteral("Ana");
    h.Comments = QStringLiteral("Revisar");
    return h;
}

// Gives back the first TextOut or DrawText call whose text equals Text exactly, or null; Required
// turns a null into a failure with the given label, while EXPECT_TRUE on the pointer checks
// presence only.
const DrawCall* TextCall(const RecordingCanvas& c, const QString& text) {
    for (const DrawCall& call : c.Calls())
        if ((call.Op == DrawOp::TextOut || call.Op == DrawOp::DrawText) && call.Text == text) return &call;
    return nullptr;
}

} // namespace

TEST(Grid, PixelToGridRoundsHalfToEven) {
    struct Case {
        int pixel, offset, zoom, grid;
    } cases[] = {
        {25, 0, 10, 2}, {35, 0, 10, 4}, {34, 0, 10, 3},    {-5, 0, 10, 0}, {-15, 0, 10, -2}, {9, 0, 6, 2},
        {15, 0, 6, 2},  {21, 0, 6, 4},  {125, 100, 10, 2}, {3, 0, 2, 2},   {5, 0, 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelToGrid(c.pixel, c.offset, c.zoom), c.grid) << c.pixel << "/" << c.zoom;
}

TEST(TitleBlock, GeometryAtZoomTen) {
    RecordingCanvas c;
    ScopedColorScheme scheme(0);
    DrawTitleBlock(c, {1584, 2280}, 1.0, FilledHeader());
    const auto rects = c.CallsOf(DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // The block is 317 by 147 units, and its bottom-right corner is the corner point passed in.
    EXPECT_EQ(rects[0].Rect, (TRect{1584 - 317, 2280 - 147, 1584, 2280}));
    EXPECT_EQ(rects[0].Brush.Color, ElementColor(ekSheet, true));
    const int left = 1584 - 317;
    const int top = 2280 - 147;
    const auto lines = c.CallsOf(DrawOp::Line);
    // Of the five lines, only the two vertical dividers at the top and the last horizontal rule
    // are checked, each relative to the block's top-left corner.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].Points, (std::vector<TPoint>{{left + 113, top}, {left + 113, top + 31}}));
    EXPECT_EQ(lines[1].Points, (std::vector<TPoint>{{left + 249, top}, {left + 249, top + 31}}));
    EXPECT_EQ(lines[4].Points, (std::vector<TPoint>{{left, top + 103}, {1584, top + 103}}));

    const DrawCall& versao = Required(TextCall(c, QStringLiteral("Versão")), "Versão");
    EXPECT_EQ(versao.Points[0], (TPoint{left + 116, top + 4}));
    EXPECT_EQ(versao.Font.Height, 9);
    EXPECT_EQ(versao.Font.Name, QStringLiteral("Arial"));
    const DrawCall& description = Required(TextCall(c, QStringLiteral("Bomba d'água")), "the description");
    EXPECT_EQ(description.Rect, (TRect{left + 3, top + 45, left + 312, top + 73}));
    EXPECT_TRUE(description.Flags & dtWordBreak);
    EXPECT_EQ(description.Font.Height, 11);
    const DrawCall& maker = Required(TextCall(c, QStringLiteral("QUORIN")), "QUORIN");
    EXPECT_EQ(maker.Font.Name, QStringLiteral("Arial Black"));
    EXPECT_EQ(maker.Font.Height, 18);
    EXPECT_EQ(maker.Rect, (TRect{left + 2, top + 2, left + 110, top + 18}));
    const DrawCall& brand = Required(TextCall(c, QStringLiteral("Zlk")), "Zlk");
    EXPECT_EQ(brand.Font.Height, 12);
    // The expected date uses the current locale's short format, so the test holds in any locale.
    const QString date = QLocale().toString(QDate(2023, 3, 15), QLocale::ShortFormat);
    EXPECT_TRUE(TextCall(c, date));
    EXPECT_EQ(c.Font.Name, QStringLiteral("Arial")); // set back
}

TEST(TitleBlock, ScaledUnitsRoundHalfToEven) {
    // At zoom 5 a unit is half a pixel: 317 / 2 = 158.5 -> 158, 147 / 2 = 73.5 -> 74, 9 / 2 -> 4.
    RecordingCanvas c;
    DrawTitleBlock(c, {792, 1140}, 0.5, FilledHeader());
    EXPECT_EQ(c.CallsOf(DrawOp::Rectangle)[0].Rect, (TRect{792 - 158, 1140 - 74, 792, 1140}));
    EXPECT_EQ(Required(TextCall(c, QStringLiteral("Versão")), "Versão").Font.Height, 4);
    // 18 / 2 is exactly 9, so this font height needs no rounding, unlike the 9 / 2 above.
    EXPECT_EQ(Required(TextCall(c, QStringLiteral("QUORIN")), "QUORIN").Font.Height, 9);
}

TEST(TitleBlock, EmptyValuesAndNoDateAreNotDrawn) {
    RecordingCanvas c;
    TZkPageHeader empty;
    empty.CreationTime = 0;
    // A zero creation time is taken as no date, so only the fixed labels and marks are drawn.
    DrawTitleBlock(c, {1000, 1000}, 1.0, empty);
    // Five labels and the two marks only.
    EXPECT_EQ(c.CallsOf(DrawOp::TextOut).size(), 5u);
    EXPECT_EQ(c.CallsOf(DrawOp::DrawText).size(), 2u);
    EXPECT_TRUE(TitleBlockDate(1.0).isEmpty());
    EXPECT_FALSE(TitleBlockDate(1.5).isEmpty());
}
