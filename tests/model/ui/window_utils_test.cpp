#include "model/ui/window_utils.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowUtils, ToolBarsLieInRowsByTag) {
    QWidget host;
    const int tags[] = {258, 3, 0, 260, 1, 256, 262, 2, 257, 259};
    for (int tag : tags) {
        auto* bar = new QToolBar(&host);
        bar->setObjectName(QString::number(tag));
        bar->addAction(QStringLiteral("a"));
        bar->addAction(QStringLiteral("b"));
        SetToolBarTag(bar, tag);
    }
    ArrangeToolBars(&host);

    auto bar = [&](int tag) { return host.findChild<QToolBar*>(QString::number(tag)); };
    const int row0[] = {0, 1, 2, 3};
    const int row1[] = {256, 257, 258, 259, 260, 262};
    int left = 0;
    for (int tag : row0) {
        EXPECT_EQ(bar(tag)->pos(), QPoint(left, 0)) << tag;
        left += bar(tag)->width() + 1;
    }
    left = 0;
    const int top = bar(0)->height();
    for (int tag : row1) {
        EXPECT_EQ(bar(tag)->pos(), QPoint(left, top)) << tag;
        left += bar(tag)->width() + 1;
    }
}

TEST(WindowUtils, FitToolBarWidthSumsTheButtons) {
    QToolBar bar;
    bar.addAction(QStringLiteral("one"));
    bar.addAction(QStringLiteral("two"));
    FitToolBarWidth(&bar);
    int sum = 0;
    for (QAction* a : bar.actions()) sum += bar.widgetForAction(a)->sizeHint().width();
    EXPECT_GT(sum, 0);
    EXPECT_GE(bar.width(), sum + 2);
    EXPECT_EQ(bar.width(), bar.sizeHint().width() + 2); // frame and spacing come on top
}

TEST(WindowUtils, FindMDIChildByClass) {
    QMdiArea area;
    EXPECT_EQ(FindMDIChild<QLabel>(&area), nullptr);
    area.addSubWindow(new QWidget);
    auto* label = new QLabel;
    area.addSubWindow(label);
    area.addSubWindow(new QLabel);
    EXPECT_EQ(FindMDIChild<QLabel>(&area), label);
    EXPECT_EQ(FindMDIChild<QLabel>(nullptr), nullptr);
}

} // namespace
