/*
 * Exercises the element list view with no controller. The tests cover how the column count follows
 * the viewport width, and how items flow into 14-pixel rows and 190-pixel columns. They check that
 * RemoveElement hands ownership back to the caller and what the context menu records. They also
 * check how a variable splits its cell into caption, value and mark, and what nodes and variables
 * render at chosen pixels.
 */
#include "online/ui/element_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every item gets ShortLabel "V7" and factors A = 0.5, B = 2. Word, long and real are all set, so
// one helper serves every type and format.
std::unique_ptr<TCplVar> Var(const QString& name, TZkDataType type, std::uint8_t format, std::uint16_t word,
                             std::int32_t l = 0, double real = 0) {
    auto v = std::make_unique<TCplVar>();
    v->Caption = name;
    v->ShortLabel = QStringLiteral("V%1").arg(7);
    v->Value.DataType = type;
    v->Value.Word = word;
    v->Value.Long = l;
    v->Value.Real = real;
    v->Format.DisplayFormat = format;
    v->Format.FactorA = 0.5;
    v->Format.FactorB = 2;
    return v;
}

} // namespace

TEST(ElementList, ColumnsFollowTheWidthWithAndWithoutReserve) {
    struct Case {
        int width;
        bool reserve;
        int columns;
    };
    // Columns are 190 pixels wide, and a width that fits only one column reports 0. Without
    // reserve: 379 gives 0, 380 gives 2 and 570 gives 3. The reserve takes one column's width
    // first: 569 − 190 leaves room for one (so 0), 570 for two and 760 for three.
    for (const Case& c : {Case{379, false, 0}, Case{380, false, 2}, Case{569, false, 2}, Case{570, false, 3},
                          Case{569, true, 0}, Case{570, true, 2}, Case{760, true, 3}}) {
        TCplZlkElementList list;
        list.ReserveColumn = c.reserve;
        list.resize(c.width, 200);
        list.show();
        list.UpdateColumns();
        // The thresholds above rely on the viewport being exactly as wide as the widget.
        EXPECT_EQ(list.viewport()->width(), c.width);
        EXPECT_EQ(list.Columns(), c.columns) << c.width << (c.reserve ? " reserve" : "");
    }
}

TEST(ElementList, ItemsFlowTopToBottomThenRightAndRemoveDoesNotFree) {
    TCplZlkElementList list;
    // A height of 58 holds four rows of 14. The rows are counted from the viewport and only
    // bounded here, so item `rows` is the first of the second column: same top, 190 pixels to the
    // right.
    list.resize(400, 14 * 4 + 2);
    list.show();
    std::vector<TCustomCplZlkInside*> raw;
    for (int i = 0; i < 7; ++i) {
        auto n = std::make_unique<TCplNode>(QStringLiteral("N%1").arg(i), 32 + i);
        raw.push_back(n.get());
        list.AddElement(std::move(n));
    }
    QApplication::processEvents();
    ASSERT_EQ(list.Columns(), 2);
    const QRect r0 = list.visualRect(list.model()->index(0, 0));
    const QRect r1 = list.visualRect(list.model()->index(1, 0));
    const int rows = list.viewport()->height() / 14;
    ASSERT_GE(rows, 2);
    ASSERT_LT(rows, 5);
    const QRect next = list.visualRect(list.model()->index(rows, 0));
    EXPECT_EQ(r1.top(), r0.top() + 14);
    EXPECT_EQ(r1.left(), r0.left());
    EXPECT_EQ(next.left(), r0.left() + 190);
    EXPECT_EQ(next.top(), r0.top());

    // RemoveElement returns ownership instead of freeing the item, and a second removal finds
    // nothing. With six items left, index 6 is out of range, and ClearElements leaves no item
    // findable by its old Id.
    std::unique_ptr<TCustomCplZlkInside> taken = list.RemoveElement(raw[2]);
    EXPECT_EQ(taken.get(), raw[2]);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.RemoveElement(taken.get()), nullptr); // not in the list any more
    EXPECT_EQ(list.FindElement(raw[4]->Id()), raw[4]);
    EXPECT_EQ(list.GetElement(6), nullptr);
    const std::uint64_t id = raw[4]->Id();
    list.ClearElements();
    EXPECT_EQ(list.FindElement(id), nullptr);
}

TEST(ElementList, ContextMenuTagAndSelection) {
    TCplZlkElementList list;
    QMenu menu;
    list.PopupMenu = &menu;
    list.resize(190, 100);
    list.show();
    for (int i = 0; i < 3; ++i) list.AddElement(std::make_unique<TCplNode>(QStringLiteral("N%1").arg(i), i));
    list.SelectIndex(0);
    QApplication::processEvents();

    // A point at y = 90 lies below the three 14-pixel rows. The menu is not shown and its Tag
    // reads 0.
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(10, 90), list.viewport()->mapToGlobal(QPoint(10, 90)));
    QApplication::sendEvent(list.viewport(), &empty);
    EXPECT_EQ(menu.property("Tag").toInt(), 0);
    EXPECT_FALSE(menu.isVisible());

    const QRect item = list.visualRect(list.model()->index(2, 0));
    // A right-click on item 2 tags the menu with 2 and moves the selection to that item alone. The
    // menu is hidden afterwards.
    QContextMenuEvent onItem(QContextMenuEvent::Mouse, item.center(), list.viewport()->mapToGlobal(item.center()));
    QApplication::sendEvent(list.viewport(), &onItem);
    EXPECT_EQ(menu.property("Tag").toInt(), 2);
    EXPECT_EQ(list.FirstSelected(), list.GetElement(2));
    EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 1);
    menu.hide();
}

// In a 190-pixel cell, caption and value share 190 − 54. At width 30 each column floors at 4. A
// mark colour takes 12 pixels more, and kNoMark gives them back.
TEST(ElementList, VariableColumnsAndMark) {
    TCplVar v;
    v.SetRect(QRect(0, 0, 190, 14));
    EXPECT_EQ(v.ColCaption + v.ColValue, 190 - 54);
    v.SetRect(QRect(0, 0, 30, 14));
    EXPECT_EQ(v.ColCaption, 4);
    EXPECT_EQ(v.ColValue, 4);
    v.SetRect(QRect(0, 0, 190, 14));
    v.SetMarkColor(0x0000FF);
    EXPECT_EQ(v.MarkWidth, 12);
    EXPECT_EQ(v.ColCaption + v.ColValue, 190 - 54 - 12);
    v.SetMarkColor(TCplVar::kNoMark);
    EXPECT_EQ(v.MarkWidth, 0);
    EXPECT_EQ(v.ColCaption + v.ColValue, 190 - 54);
}

// Node and variable lists in every format rendered offscreen: ground, lamps and cells where the
// rows are, whatever the glyphs look like. The image is kept for inspection.
TEST(ElementList, RendersNodesAndVariablesInEveryFormat) {
    // 60 pixels hold two columns of four rows for the six nodes. Node 2 is forced, and the lamp
    // states alternate as in `states`.
    TCplZlkElementList nodes;
    nodes.resize(380, 14 * 4 + 4);
    const std::uint8_t states[] = {1, 2, 2, 1, 1, 2};
    for (int i = 0; i < 6; ++i) {
        auto n = std::make_unique<TCplNode>(QStringLiteral("NODO_%1").arg(i), 32 + i);
        n->LampState = states[i];
        n->Forced = i == 2;
        nodes.AddElement(std::move(n));
    }
    TCplZlkElementList vars;
    vars.resize(570, 14 * 9 + 4);
    // Formats 0 to 4 for each of the four numeric types, plus a date, a time and a marked word,
    // fill three columns of nine rows.
    for (std::uint8_t f = 0; f <= 4; ++f) {
        vars.AddElement(Var(QStringLiteral("W%1").arg(f), dtWord, f, 0x4142));
        vars.AddElement(Var(QStringLiteral("I%1").arg(f), dtInteger, f, std::uint16_t(-123)));
        vars.AddElement(Var(QStringLiteral("L%1").arg(f), dtLongInt, f, 0, 0x41424344));
        vars.AddElement(Var(QStringLiteral("R%1").arg(f), dtReal, f, 0, 0, 12.5));
    }
    vars.AddElement(Var(QStringLiteral("D"), dtDate, 0, 0, 0, 45000.5));
    vars.AddElement(Var(QStringLiteral("H"), dtTime, 0, 0, 0, 45000.5));
    auto marked = Var(QStringLiteral("M"), dtWord, 0, 1);
    marked->SetMarkColor(0x0000FF);
    vars.AddElement(std::move(marked));
    nodes.show();
    vars.show();
    QApplication::processEvents();

    const QImage ni = nodes.grab().toImage();
    const QImage vi = vars.grab().toImage();
    // With VEXA_SCREENSHOT_DIR set, the two lists are kept as pictures there.
    const QString shots = QString::fromLocal8Bit(qgetenv("VEXA_SCREENSHOT_DIR"));
    if (!shots.isEmpty()) {
        EXPECT_TRUE(ni.save(shots + QStringLiteral("/element_list_nodes.png")));
        EXPECT_TRUE(vi.save(shots + QStringLiteral("/element_list_vars.png")));
    }
    // The node list: two columns of 4 rows; lamps at the right end of each cell.
    const auto rgb = [](const QImage& img, QPoint p) { return QColor(img.pixel(p)); };
    const auto rectOf = [](TCplZlkElementList& l, int i) { return l.visualRect(l.model()->index(i, 0)); };
    // Item 4 starting at x = 190 confirms four rows per column. The pixel at y = 58 in column 2 is
    // below every row and shows the dark-green ground.
    ASSERT_EQ(rectOf(nodes, 4).left(), 190);
    EXPECT_EQ(rgb(ni, QPoint(300, 14 * 4 + 2)).rgb(), QColor(0, 64, 0).rgb()); // ground under column 2
    // Lamps are sampled 8 pixels left of the cell's right edge and 7 down, mid-row. The forced
    // node's cell reads yellow at x + 60, and an unforced one light grey.
    const auto lamp = [&](int i) { return rgb(ni, rectOf(nodes, i).topRight() + QPoint(-1 - 2 - 5, 7)).rgb(); };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lamp(i), TCplLed::LampColor(states[i]).rgb()) << i;
    EXPECT_EQ(rgb(ni, rectOf(nodes, 2).topLeft() + QPoint(60, 2)).rgb(), QColor(255, 255, 8).rgb()); // forced
    EXPECT_EQ(rgb(ni, rectOf(nodes, 1).topLeft() + QPoint(60, 2)).rgb(), QColor(223, 223, 222).rgb());
    // The variable list: the mark cell of the last item, red from a BGR colour.
    const QRect last = vars.visualRect(vars.model()->index(vars.Count() - 1, 0));
    ASSERT_TRUE(vi.rect().contains(last));
    // The mark colour 0x0000FF is BGR, so the mark cell draws red. Just past the 12-pixel mark,
    // the cell ground is grey again.
    EXPECT_EQ(rgb(vi, last.topLeft() + QPoint(5, 6)).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(rgb(vi, last.topLeft() + QPoint(1 + 12 + 3, 1)).rgb(), QColor(223, 223, 222).rgb());
}
