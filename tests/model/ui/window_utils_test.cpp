/*
 * Tests the window helpers for toolbars, MDI children and placing frames and windows inside an
 * available screen area. The toolbar tests tag bars and check the row layout and width fit. The
 * geometry tests run tables of frames through FitInside and FitWindowOnScreen and check the moved
 * and shrunk results. PlaceToolWindow is checked in sequence on one owner, so each step starts
 * from the geometry the step before left.
 */
#include "model/ui/window_utils.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QRect>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowUtils, ToolBarsLieInRowsByTag) {
    QWidget host;
    // The tags come in shuffled order and tag 261 is absent, so the layout must sort by tag and
    // leave no gap for a missing one.
    const int tags[] = {258, 3, 0, 260, 1, 256, 262, 2, 257, 259};
    for (int tag : tags) {
        auto* bar = new QToolBar(&host);
        bar->setObjectName(QString::number(tag));
        bar->addAction(QStringLiteral("a"));
        bar->addAction(QStringLiteral("b"));
        // Each bar gets a two-action width so the rows have real widths to sum.
        SetToolBarTag(bar, tag);
    }
    ArrangeToolBars(&host);

    auto bar = [&](int tag) { return host.findChild<QToolBar*>(QString::number(tag)); };
    const int row0[] = {0, 1, 2, 3};
    const int row1[] = {256, 257, 258, 259, 260, 262};
    int left = 0;
    for (int tag : row0) {
        EXPECT_EQ(bar(tag)->pos(), QPoint(left, 0)) << tag;
        // Bars in a row follow one another with a one-pixel gap, e.g. the second bar starts at the
        // first bar's width plus 1.
        left += bar(tag)->width() + 1;
    }
    left = 0;
    // The second row starts right under the first, at the height of bar 0.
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
    // The fitted width is the toolbar's own size hint plus 2 pixels, which also makes it at least
    // the sum of the button hints plus 2.
    EXPECT_EQ(bar.width(), bar.sizeHint().width() + 2); // frame and spacing come on top
}

TEST(WindowUtils, FindMDIChildByClass) {
    QMdiArea area;
    // An empty area has no match, the first QLabel in order of adding wins over a later one, and a
    // null area gives nullptr instead of failing.
    EXPECT_EQ(FindMDIChild<QLabel>(&area), nullptr);
    area.addSubWindow(new QWidget);
    auto* label = new QLabel;
    area.addSubWindow(label);
    area.addSubWindow(new QLabel);
    EXPECT_EQ(FindMDIChild<QLabel>(&area), label);
    EXPECT_EQ(FindMDIChild<QLabel>(nullptr), nullptr);
}

TEST(WindowUtils, FitInsideMovesAFrameOntoTheAvailableArea) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect belowTaskBar(0, 30, 1600, 970);
    const struct {
        QRect frame, available, expected;
    } cases[] = {
        {{300, 200, 680, 445}, screen, {300, 200, 680, 445}},       // inside: stays
        {{2, 595, 680, 445}, screen, {2, 555, 680, 445}},           // partly below: up
        {{1011, 766, 589, 274}, screen, {1011, 726, 589, 274}},     // below, touching the right edge
        {{1200, 900, 589, 274}, screen, {1011, 726, 589, 274}},     // below and right
        {{-40, -10, 300, 200}, belowTaskBar, {0, 30, 300, 200}},    // above and left
        {{500, 100, 1700, 1200}, belowTaskBar, {0, 30, 1600, 970}}, // larger: shrunk to the area
    };
    // E.g. frame (2,595,680,445) ends at 595+445=1040, 40 past the bottom at 1000, so it moves up
    // to y=555; (1200,900,589,274) gives x=1600-589=1011 and y=1000-274=726.
    for (const auto& c : cases) EXPECT_EQ(FitInside(c.frame, c.available), c.expected) << c.frame.x() << "," << c.frame.y();
}

TEST(WindowUtils, AToolWindowComesUpOverItsOwnerAndStaysInsideTheArea) {
    const QRect available(0, 0, 1600, 1000);
    QWidget owner;
    owner.setGeometry(250, 190, 941, 725);
    auto* tool = new QWidget(&owner, Qt::Window);
    tool->resize(680, 420);
    // Never placed: over the middle of its owner, with a place of its own (no window manager
    // chooses one).
    PlaceToolWindow(tool, available);
    // WA_Moved set shows the widget now has an explicit position, so no window manager picks one
    // for it.
    EXPECT_TRUE(tool->testAttribute(Qt::WA_Moved));
    EXPECT_EQ(tool->frameGeometry().center(), owner.frameGeometry().center());
    // The owner low on the screen: the window still ends above the bottom edge.
    auto* low = new QWidget(&owner, Qt::Window);
    low->resize(589, 249);
    owner.move(1011, 766);
    PlaceToolWindow(low, available);
    // With the owner at (1011,766), centring would push the window below 1000, so it must be
    // pulled back inside.
    EXPECT_TRUE(available.contains(low->frameGeometry())) << low->frameGeometry().bottom();
    // Placed and then moved partly off the screen: back inside, as near as it can.
    tool->move(1300, 900);
    PlaceToolWindow(tool, available);
    // The frame at (1300,900) sized 680x420 is moved to 1600-680=920 and 1000-420=580, the nearest
    // place inside.
    EXPECT_EQ(tool->frameGeometry(), QRect(920, 580, 680, 420));
    // Larger than the area: made to fit.
    tool->resize(2000, 1200);
    PlaceToolWindow(tool, available);
    // A frame larger than the area both ways becomes exactly the area.
    EXPECT_EQ(tool->frameGeometry(), available);
}

TEST(WindowUtils, ARestoredWindowComesBackInsideTheScreen) {
    const QRect small(0, 0, 1024, 768);
    const QRect belowTaskBar(0, 30, 1024, 738);
    const struct {
        const char* name;
        QRect bounds, available, expected;
    } cases[] = {
        {"fits: kept", {120, 130, 800, 500}, small, {120, 130, 800, 500}},
        {"from a larger screen", {79, 80, 1442, 825}, small, {0, 0, 1024, 768}},
        {"past the right and bottom edges", {600, 500, 500, 400}, small, {524, 368, 500, 400}},
        {"under a task bar", {10, 0, 500, 400}, belowTaskBar, {10, 30, 500, 400}},
        {"on a screen since removed", {-1700, -50, 600, 400}, small, {0, 0, 600, 400}},
        {"wider only", {100, 100, 1300, 300}, small, {0, 100, 1024, 300}},
    };
    // Each case uses a fresh window so no geometry carries over between rows.
    for (const auto& c : cases) {
        QWidget window;
        window.setGeometry(c.bounds);
        FitWindowOnScreen(&window, c.available);
        // E.g. (600,500,500,400) ends at x 1100 and y 900 on a 1024x768 screen, so it moves to
        // 1024-500=524 and 768-400=368; a window too wide is cut to 1024 and put at x 0 while its
        // y stays.
        EXPECT_EQ(window.geometry(), c.expected) << c.name;
    }
}

TEST(WindowUtils, AMaximizedWindowStaysMaximized) {
    QWidget window;
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect maximized = window.geometry();
    // Half the maximized size would shrink a normal window, but a maximized one must keep its
    // state and geometry.
    FitWindowOnScreen(&window, QRect(0, 0, maximized.width() / 2, maximized.height() / 2));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.geometry(), maximized);
}

} // namespace
