// Button boxes (arrangement, lookup, the flat button's press/drag/release), the flow box and
// the flat combo box.
#include "controls/ui/flat_combo_box.h"
#include "controls/ui/flow_scroll_box.h"
#include "controls/ui/palette_buttons.h"

#include "model/diagram/block.h"
#include "model/diagram/element_colors.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A null entry with true makes a macro button. It gets a group, a hint and a file name built from
// the name.
TButtonMacroBox* AddMacro(TBtnSBox& box, const QString& group, const QString& name) {
    auto* macro = static_cast<TButtonMacroBox*>(box.AddButton(nullptr, true));
    macro->Group = group;
    macro->SetHint(name);
    macro->FileName = QStringLiteral("/m/%1.dmb").arg(name);
    return macro;
}

// "H:group" for a header, the hint for a macro, the block name for a block button.
QStringList Layout(const TBtnSBox& box) {
    QStringList out;
    // Items lists the arranged widgets in order, headers included. A block button shows its
    // entry's name; any other shows its hint.
    for (QWidget* item : box.Items()) {
        if (auto* header = qobject_cast<TButtonGroupBox*>(item))
            out << QStringLiteral("H:") + header->Caption;
        else if (auto* button = qobject_cast<TButtonSBox*>(item))
            out << (button->Entry ? button->Entry->Name : button->Hint());
    }
    return out;
}

} // namespace

// Ungrouped macros come first with no header. Groups "a" and "A" share one header, and names sort
// ignoring case, so "Alpha" comes before "beta". Arranging three times checks that each pass
// replaces the two headers instead of adding more.
TEST(BtnSBox, MacrosSortByGroupThenNameWithOneHeaderPerGroupAcrossArranges) {
    TBtnSBox box;
    box.resize(200, 400);
    box.show();
    AddMacro(box, "B", "zeta");
    AddMacro(box, "a", "beta");
    AddMacro(box, "", "solo");
    AddMacro(box, "A", "Alpha");
    AddMacro(box, "B", "eta");
    // Until ArrangeButtons runs, Items holds only the five buttons and no headers.
    EXPECT_EQ(box.Items().size(), 5) << "AddButton does not arrange";
    const QStringList expected{"solo", "H:A", "Alpha", "beta", "H:B", "eta", "zeta"};
    for (int pass = 0; pass < 3; ++pass) {
        box.ArrangeButtons();
        EXPECT_EQ(Layout(box), expected) << "pass " << pass;
        EXPECT_EQ(box.Content()->findChildren<TButtonGroupBox*>().size(), 2) << "headers freed on re-arrange";
    }
    // Macro buttons and headers are as wide as the box, so each takes a row of its own.
    int y = -1;
    for (QWidget* item : box.Items()) {
        EXPECT_GT(item->y(), y);
        EXPECT_EQ(item->x(), 0);
        y = item->y();
    }
    const auto* header = qobject_cast<TButtonGroupBox*>(box.Items()[1]);
    ASSERT_NE(header, nullptr);
    // A header is 16 pixels high, and the next button sits directly below it.
    EXPECT_EQ(header->height(), 16);
    EXPECT_EQ(box.Items()[2]->y(), header->y() + 16);
}

// Block buttons are not sorted. They are 40-pixel squares that wrap when the next one would pass
// the 100-pixel width, giving the positions below. FindComponentButton ignores case, and
// RemoveButton takes the button out of Items.
TEST(BtnSBox, ComponentButtonsKeepInsertionOrderAndWrapAtTheClientWidth) {
    TBtnSBox box;
    box.resize(100, 300); // two 40-pixel buttons per row
    box.show();
    std::vector<std::unique_ptr<TZkBlock>> blocks;
    for (const char* name : {"Zed", "Alpha", "mid", "Beta", "c"}) {
        blocks.push_back(std::make_unique<TZkBlock>());
        blocks.back()->Name = QString::fromLatin1(name);
        box.AddButton(blocks.back().get(), false);
    }
    box.ArrangeButtons();
    EXPECT_EQ(Layout(box), QStringList({"Zed", "Alpha", "mid", "Beta", "c"}));
    const QList<QPoint> expected{{0, 0}, {40, 0}, {0, 40}, {40, 40}, {0, 80}};
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(box.Items()[i]->pos(), expected[i]) << i;

    EXPECT_EQ(box.FindComponentButton("ALPHA"), box.Items()[1]);
    EXPECT_EQ(box.FindComponentButton("none"), nullptr);
    box.RemoveButton(box.FindComponentButton("mid"));
    EXPECT_EQ(box.Items().size(), 4);
}

// In a box narrower than a button, the first button is placed at x 0 and y ButtonHeight rather
// than at the top.
TEST(BtnSBox, FirstButtonWiderThanTheClientStartsOneButtonHeightLower) {
    TBtnSBox box;
    box.resize(30, 200);
    box.show();
    TZkBlock block;
    box.AddButton(&block, false);
    box.ArrangeButtons();
    EXPECT_EQ(box.Items()[0]->pos(), QPoint(0, box.ButtonHeight));
}

// The whole path is compared ignoring case; a different name finds nothing.
TEST(BtnSBox, FindMacroButtonComparesFileNamesIgnoringCase) {
    TBtnSBox box;
    TButtonMacroBox* a = AddMacro(box, "", "a");
    EXPECT_EQ(box.FindMacroButton("/M/A.DMB"), a);
    EXPECT_EQ(box.FindMacroButton("/m/b.dmb"), nullptr);
}

// A press fires OnButtonDown with the block and shows StatePressed. Dragging outside shows
// StateUp, and coming back shows pressed again. A release inside clicks once; a release outside
// does not click.
TEST(ButtonSBox, ClickFiresOnlyOnReleaseInsideAndButtonDownOnPress) {
    TBtnSBox box;
    box.resize(200, 200);
    box.show();
    TZkBlock block;
    block.Name = "B";
    TButtonSBox* button = box.AddButton(&block, false);
    box.ArrangeButtons();
    int downs = 0;
    TZkBlock* downEntry = nullptr;
    box.OnButtonDown = [&](TButtonSBox*, TZkBlock* entry) {
        ++downs;
        downEntry = entry;
    };
    int clicks = 0;
    QObject::connect(button, &TButtonSBox::clicked, [&] { ++clicks; });

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(downEntry, &block);
    EXPECT_EQ(button->State(), TButtonSBox::StatePressed);
    QTest::mouseMove(button, QPoint(80, 80));
    EXPECT_EQ(button->State(), TButtonSBox::StateUp);
    QTest::mouseMove(button, QPoint(10, 10));
    EXPECT_EQ(button->State(), TButtonSBox::StatePressed);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->Dragging());

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(button, QPoint(80, 80));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(80, 80));
    EXPECT_EQ(clicks, 1) << "released outside: no click";
    EXPECT_EQ(button->State(), TButtonSBox::StateUp);

    // A disabled button still reports the press to OnButtonDown, so downs reaches 2.
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(downs, 2);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
}

// SetMargin ignores values below -1 and accepts -1. SetDown(false) has no effect until AllowAllUp
// is set.
TEST(ButtonSBox, DownStateMarginAndMacroLetterColour) {
    TBtnSBox box;
    TButtonSBox* button = box.AddButton(nullptr, false);
    button->SetMargin(3);
    button->SetMargin(-2);
    EXPECT_EQ(button->Margin(), 3) << "-2 ignored";
    button->SetMargin(-1);
    EXPECT_EQ(button->Margin(), -1);

    button->SetDown(true);
    EXPECT_EQ(button->State(), TButtonSBox::StateDown);
    button->SetDown(false);
    EXPECT_TRUE(button->Down()) << "stays down without AllowAllUp";
    button->AllowAllUp = true;
    button->SetDown(false);
    EXPECT_FALSE(button->Down());

    TButtonMacroBox* macro = AddMacro(box, "", "m");
    // Silver letters get the plain text colour, an average of 80 gets the on-dark colour and 128
    // gets the plain one again, so the switch lies between those averages.
    EXPECT_EQ(macro->MacroColor, clSilver);
    EXPECT_EQ(macro->LetterColor(), ElementColor(ekText, false));
    macro->MacroColor = RGBColor(20, 20, 200); // average 80
    EXPECT_EQ(macro->LetterColor(), ElementColor(ekTextOnDark, false));
    macro->MacroColor = RGBColor(128, 128, 128);
    EXPECT_EQ(macro->LetterColor(), ElementColor(ekText, false));
}

// The hint is split at '|': the part before goes to the tooltip and the part after to the status
// tip.
TEST(ButtonSBox, HintSplitsIntoToolTipAndStatusTip) {
    TBtnSBox box;
    TButtonSBox* button = box.AddButton(nullptr, false);
    button->SetHint("AND|Componente: AND");
    EXPECT_EQ(button->toolTip(), "AND");
    EXPECT_EQ(button->statusTip(), "Componente: AND");
}

// AddControl places each widget as it is added, left to right with wrapping. b (50 wide) does not
// fit beside a (60) in 100 pixels, so the rows end at 20 and 50. Dividers span the client width.
// Each divider and the gap after it take 13 pixels (53 to 66, 79 to 92), and FlowHeight ends at
// d's bottom, 92 + 10.
TEST(FlowScrollBox, RowsDividerGapsAndFlowWidthThatOnlyGrows) {
    TFlowScrollBox box;
    box.resize(100, 400);
    box.show();
    auto make = [](int w, int h) {
        auto* widget = new QWidget;
        widget->resize(w, h);
        return widget;
    };
    QWidget* a = make(60, 20);
    QWidget* b = make(50, 30); // does not fit beside a
    auto* first = new TFlowScBoxDivider(nullptr, "one");
    QWidget* c = make(30, 10);
    auto* second = new TFlowScBoxDivider(nullptr, "two");
    QWidget* d = make(40, 10);
    for (QWidget* w : {a, b, static_cast<QWidget*>(first), c, static_cast<QWidget*>(second), d}) box.AddControl(w);

    struct Case {
        QWidget* widget;
        QPoint pos;
    };
    const int client = box.ClientWidth();
    const Case cases[] = {
        {a, {0, 0}},  {b, {0, 20}},      {first, {0, 53}}, // after two rows: y 50 + 3 gap
        {c, {0, 66}}, {second, {0, 79}},                   // 66 + 10 + 3
        {d, {0, 92}},
    };
    for (const Case& k : cases) EXPECT_EQ(k.widget->pos(), k.pos) << k.widget->metaObject()->className();
    EXPECT_EQ(first->width(), client);
    EXPECT_EQ(box.FlowHeight, 102);
    EXPECT_EQ(box.FlowWidth, 60);

    // A divider right after the first row gets no gap.
    TFlowScrollBox other;
    other.resize(100, 200);
    other.show();
    QWidget* e = make(30, 20);
    auto* divider = new TFlowScBoxDivider;
    other.AddControl(e);
    other.AddControl(divider);
    EXPECT_EQ(divider->pos(), QPoint(0, 20));

    // FlowWidth only grows: removing the widest child keeps it.
    box.RemoveControl(a);
    delete a;
    EXPECT_EQ(box.FlowWidth, 60);
    EXPECT_EQ(b->pos(), QPoint(0, 0));
}

TEST(EnhComboBox, TooltipOnlyForElidedTextAndCloseUpFires) {
    TEnhComboBox combo;
    combo.resize(120, 22);
    combo.Tooltip = true;
    combo.addItem("short");
    combo.addItem(QString(60, QLatin1Char('W')));
    combo.show();
    auto enter = [&] {
        // The enter event is sent straight to the combo box, so MouseIn and the tooltip check run
        // without a real cursor.
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&combo, &event);
    };
    combo.setCurrentIndex(0);
    enter();
    // The short item fits, so no tooltip is set; the long one is elided and gets its full text as
    // the tooltip.
    EXPECT_TRUE(combo.toolTip().isEmpty());
    EXPECT_TRUE(combo.MouseIn());
    combo.setCurrentIndex(1);
    enter();
    EXPECT_EQ(combo.toolTip(), combo.itemText(1));

    // The drop-down is at least as wide as the combo box, and setting a width also sets the list
    // view's minimum width.
    EXPECT_GE(combo.DropDownWidth(), combo.width());
    combo.SetDropDownWidth(300);
    EXPECT_EQ(combo.DropDownWidth(), 300);
    EXPECT_EQ(combo.view()->minimumWidth(), 300);

    int closes = 0;
    combo.OnCloseUp = [&](TCustomEnhComboBox*) { ++closes; };
    combo.showPopup();
    combo.hidePopup();
    // OnCloseUp fires when an open list is hidden, and a second hide with nothing open does not
    // fire it.
    EXPECT_EQ(closes, 1);
    combo.hidePopup();
    EXPECT_EQ(closes, 1) << "no close-up for a list that was not open";
}
