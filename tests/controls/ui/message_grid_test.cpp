// The item grid: rows for items, item text rules, row heights and the selection question.
#include "controls/ui/message_grid.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

// Checks TSpecialGrid, whose rows stand for TSpGridItem objects. An empty grid still shows one row
// and selects nothing. Items go first, last or at an index, and item text is split into lines at
// carriage returns. Row heights follow the cell height or grow with wrapped text. A selection
// callback can refuse a row change while Selected still names the item that was asked for. The
// mouse tests send QTest events straight to the inner table's viewport.
TEST(SpecialGrid, EmptyGridShowsOneRowAndSelectsNothing) {
    TSpecialGrid grid;
    EXPECT_EQ(grid.Count(), 0);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Selected(), nullptr);
    EXPECT_EQ(grid.Items(0), nullptr);

    grid.AddItem(QStringLiteral("one"), false);
    EXPECT_EQ(grid.Selected(), grid.Items(0));
    grid.Clear();
    EXPECT_EQ(grid.Selected(), nullptr);
    EXPECT_EQ(grid.RowCount(), 1);
}

// AddItem with true puts the item first, and with false it appends. Inserting at 1 places x before
// b, which gives a, x, b, c.
TEST(SpecialGrid, AddItemPutsItemFirstOrLastAndItemsOutsideRangeAreNull) {
    TSpecialGrid grid;
    grid.AddItem(QStringLiteral("b"), false);
    grid.AddItem(QStringLiteral("c"), false);
    grid.AddItem(QStringLiteral("a"), true);
    grid.InsertItem(QStringLiteral("x"), 1);
    ASSERT_EQ(grid.Count(), 4);
    EXPECT_EQ(grid.RowCount(), 4);
    QStringList texts;
    for (int i = 0; i < grid.Count(); ++i) texts << grid.Items(i)->Text();
    EXPECT_EQ(texts, QStringList({"a", "x", "b", "c"}));
    // Indexes outside 0 to Count-1 give null rather than failing.
    EXPECT_EQ(grid.Items(-1), nullptr);
    EXPECT_EQ(grid.Items(grid.Count()), nullptr);
}

TEST(SpecialGrid, ItemTextSplitsAtCarriageReturnsAndJoinsWithCrLf) {
    struct Case {
        QString text;
        QStringList lines;
        QString joined;
    };
    // Lines split only at carriage returns, and a line feed right after one is dropped. A lone
    // line feed is removed, so "a\nb" becomes "ab". A single trailing carriage return adds no
    // line, while two add an empty last line. Lines are joined with CR LF.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}, "a\r\nb"}, {"a\r", {"a"}, "a"},           {"", {""}, ""},
        {"a\nb", {"ab"}, "ab"},           {"a\r\r", {"a", ""}, "a\r\n"}, {"x\r\ny\r\nz", {"x", "y", "z"}, "x\r\ny\r\nz"},
    };
    TSpecialGrid grid;
    TSpGridItem* item = grid.AddItem(QString(), false);
    for (const Case& c : cases) {
        item->SetText(c.text);
        EXPECT_EQ(item->Lines(), c.lines) << c.text.toStdString();
        EXPECT_EQ(item->Text(), c.joined);
    }
}

// The cell height is never below 1. With word wrap, the long text grows past three cell heights
// and the three-line text gets at least three font lines. Turning wrap off brings every row back
// to the cell height.
TEST(SpecialGrid, CellHeightNeverBelowOneAndWrappedRowsGrow) {
    TSpecialGrid grid;
    grid.resize(160, 300);
    grid.SetCellHeight(0);
    EXPECT_EQ(grid.CellHeight(), 1);
    grid.SetCellHeight(-5);
    EXPECT_EQ(grid.CellHeight(), 1);
    grid.SetCellHeight(18);

    grid.SetWordWrap(true);
    grid.AddItem(QStringLiteral("ok"), false);
    grid.AddItem(QString(QStringLiteral("uma mensagem longa que nao cabe numa linha ")).repeated(4), false);
    grid.AddItem(QStringLiteral("uma\rduas\rtres"), false);
    EXPECT_EQ(grid.RowHeight(0), 18);
    EXPECT_GT(grid.RowHeight(1), 3 * 18);
    EXPECT_GE(grid.RowHeight(2), 3 * QFontMetrics(grid.font()).height());

    // Without word wrap every row keeps the cell height.
    grid.SetWordWrap(false);
    EXPECT_EQ(grid.RowHeight(1), 18);

    // Images narrow the text.
    const int plain = grid.TextWidth();
    TImageList images;
    images.Width = 16;
    grid.SetImages(&images);
    // An image list reduces the text width by the image width, 16, plus the image space.
    EXPECT_EQ(grid.TextWidth(), plain - 16 - grid.ImageSpace());
    grid.SetImageSpace(100000);
    // The image space is clamped to the grid's width at most and to zero at least.
    EXPECT_LE(grid.ImageSpace(), grid.width());
    grid.SetImageSpace(-3);
    EXPECT_EQ(grid.ImageSpace(), 0);
}

// The first click asks the callback once and is refused, so the row stays at 0 while Selected
// already names item 1. A second click, once allowed, moves the row. A double click fires DblClick
// once, with its release sent separately.
TEST(SpecialGrid, RefusedSelectionKeepsTheRowButSelectedNamesTheAskedItem) {
    TSpecialGrid grid;
    grid.resize(200, 200);
    grid.SetCellHeight(20);
    grid.AddItem(QStringLiteral("first"), false);
    grid.AddItem(QStringLiteral("second"), false);
    grid.show();
    QApplication::processEvents();
    grid.InnerGrid()->setCurrentCell(0, 0);

    int asked = 0;
    TSpGridItem* askedFor = nullptr;
    bool allow = false;
    grid.OnSelectItem = [&](TSpecialGrid&, TSpGridItem* item, bool& canSelect) {
        ++asked;
        askedFor = item;
        canSelect = allow;
    };
    const QPoint secondRow(20, grid.InnerGrid()->rowViewportPosition(1) + 5);
    QTest::mouseClick(grid.InnerGrid()->viewport(), Qt::LeftButton, {}, secondRow);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFor, grid.Items(1));
    EXPECT_EQ(grid.CurrentRow(), 0);
    EXPECT_EQ(grid.Selected(), grid.Items(1));

    allow = true;
    QTest::mouseClick(grid.InnerGrid()->viewport(), Qt::LeftButton, {}, secondRow);
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.Selected(), grid.Items(1));

    int doubleClicks = 0;
    QObject::connect(&grid, &TSpecialGrid::DblClick, [&] { ++doubleClicks; });
    QTest::mouseDClick(grid.InnerGrid()->viewport(), Qt::LeftButton, {}, secondRow);
    QTest::mouseRelease(grid.InnerGrid()->viewport(), Qt::LeftButton, {}, secondRow); // the double click's release
    EXPECT_EQ(doubleClicks, 1);
}
