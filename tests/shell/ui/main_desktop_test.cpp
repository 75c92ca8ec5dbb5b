// The main window's desktop on its own: a plain main window with a work area stands in for
// the program's, and a small host records what the desktop asks of it.

#include "compiler/ui/compiler_log_window.h"
#include "controls/ui/dock_framework.h"
#include "platform/win_message.h"
#include "shell/main_messages.h"
#include "shell/ui/main_desktop.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Counts the WM_MAIN_RESETDESKTOP messages that reach it.
class ResetCounter final : public QObject {
public:
    // Only WinMessage events carrying the reset number are counted; the counter is read after
    // processEvents, so messages delivered then are counted as well as ones sent directly.
    int resets = 0;
    // Every event, counted or not, still goes on to QObject::event, so normal handling of other
    // events is unchanged.
    bool event(QEvent* event) override {
        if (event->type() == WinMessage::eventType() && static_cast<WinMessage*>(event)->msg == WM_MAIN_RESETDESKTOP)
            ++resets;
        return QObject::event(event);
    }
};

// Counts reset messages in the same way as ResetCounter, but as a QMainWindow, so it can also
// carry the work area as its central widget.
class DesktopWindow final : public QMainWindow {
public:
    int resets = 0;
    // Passes every event on to QMainWindow::event, so showing, resizing and layout of the window
    // still work while it counts.
    bool event(QEvent* event) override {
        if (event->type() == WinMessage::eventType() && static_cast<WinMessage*>(event)->msg == WM_MAIN_RESETDESKTOP)
            ++resets;
        return QMainWindow::event(event);
    }
};

// Gives the desktop a real main window and MDI area, but no config, compile messages form, project
// tree or palette, because those methods return null; the compile target stays null until a test
// sets it.
class DesktopHostFake final : public MainDesktopHost {
public:
    DesktopHostFake() {
        // The area has no parent when made; setCentralWidget hands it to the window, which then
        // deletes it, so the raw pointer stays valid for the host's whole life.
        area = new QMdiArea;
        window.setCentralWidget(area);
        window.resize(800, 600);
    }
    QMainWindow& Window() override { return window; }
    QMdiArea& WorkArea() override { return *area; }
    TCommonConfig* Config() const override { return nullptr; }
    // Returning null lets the reset test run the desktop first with no compile window to notify,
    // and then again with one.
    QObject* CompileInterfaceTarget() const override { return compileTarget; }
    TFormDockCompileMsg* CompileMessagesForm() const override { return nullptr; }
    TFormDockCompileMsg* MakeCompileMessages() override { return nullptr; }
    ProjectTreeWindow* MakeProjectTree() override { return nullptr; }
    PaletteWindow* MakePalette() override { return nullptr; }

    DesktopWindow window;
    QMdiArea* area;
    QObject* compileTarget = nullptr;
};

// The host is declared before the desktop, so the desktop, which takes the host by reference, is
// built after it and destroyed before it.
class MainDesktopAlone : public ::testing::Test {
protected:
    void SetUp() override {
        host.window.show();
        // The tests read real geometry, so the window must be shown and exposed first; the
        // assertion stops the test early if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    }
    // Each call adds one more restored 200x150 child holding a label, at whatever place the area
    // chooses for it.
    QMdiSubWindow* Child() {
        QMdiSubWindow* sub = host.area->addSubWindow(new QLabel(QStringLiteral("filho")));
        sub->resize(200, 150);
        sub->show();
        return sub;
    }
    // The viewport rectangle has its origin at 0,0, in the coordinates sub-window geometry uses,
    // and it is the space that tiling and icon arrangement must fill.
    QRect Area() const { return host.area->viewport()->rect(); }

    DesktopHostFake host;
    MainDesktop desktop{host};
};

TEST_F(MainDesktopAlone, TilingSharesTheWholeWorkAreaAmongTheRestoredWindowsOnly) {
    QMdiSubWindow* a = Child();
    QMdiSubWindow* b = Child();
    QMdiSubWindow* c = Child();
    // One window is minimised and another maximised before tiling, so the test sees that tiling
    // restores a maximised window but leaves a minimised one and its icon place alone.
    QMdiSubWindow* minimised = Child();
    minimised->showMinimized();
    c->showMaximized();
    // Lets the minimise and maximise take effect before the icon's place is recorded.
    QCoreApplication::processEvents();
    const QRect iconPlace = minimised->geometry();

    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation == Qt::Horizontal ? "side by side" : "one above the other");
        desktop.TileWindows(orientation);
        // Only the three windows that are not minimised are tiled; their rectangles are taken in
        // creation order and sorted next.
        QList<QRect> tiles{a->geometry(), b->geometry(), c->geometry()};
        EXPECT_FALSE(c->isMaximized());
        EXPECT_TRUE(minimised->isMinimized());
        EXPECT_EQ(minimised->geometry(), iconPlace);
        const bool across = orientation == Qt::Horizontal;
        // Sorting along the tiling axis puts the tiles in the order they sit on screen, whatever
        // order the desktop placed the windows in.
        std::sort(tiles.begin(), tiles.end(),
                  [across](const QRect& l, const QRect& r) { return across ? l.x() < r.x() : l.y() < r.y(); });
        // Three tiles with no gap and no overlap, the last one taking what the division left.
        int next = 0;
        // Each tile must start where the one before it ended and span the full other dimension;
        // e.g. tiles 266, 266 and 268 wide in an 800-wide area start at 0, 266 and 532, and next
        // ends at 800.
        for (const QRect& tile : tiles) {
            EXPECT_EQ(across ? tile.x() : tile.y(), next);
            EXPECT_EQ(across ? tile.y() : tile.x(), 0);
            EXPECT_EQ(across ? tile.height() : tile.width(), across ? Area().height() : Area().width());
            next += across ? tile.width() : tile.height();
        }
        EXPECT_EQ(next, across ? Area().width() : Area().height());
    }
}

// Arranging icons must place only minimised windows and leave the restored one where it was put.
TEST_F(MainDesktopAlone, ArrangingIconsFillsRowsUpwardsFromTheBottomAndLeavesTheOthers) {
    QMdiSubWindow* restored = Child();
    // A known place, so the test can prove that arranging icons does not move restored windows.
    restored->move(30, 40);
    QList<QMdiSubWindow*> icons;
    for (int i = 0; i < 7; ++i) icons << Child();
    for (QMdiSubWindow* sub : icons) sub->showMinimized();
    QCoreApplication::processEvents();
    // All icons are taken to share the first icon's size.
    const QSize icon = icons.first()->size();
    // Integer division drops a partial column: only whole icons count towards a row.
    const int perRow = Area().width() / icon.width();
    ASSERT_GE(perRow, 2);
    ASSERT_LT(perRow, int(icons.size())) << "the test needs a second row";

    desktop.ArrangeIcons();

    EXPECT_EQ(restored->pos(), QPoint(30, 40));
    for (int i = 0; i < int(icons.size()); ++i) {
        SCOPED_TRACE(i);
        const int row = i / perRow;
        const int column = i % perRow;
        // Icon i goes to row i / perRow and column i % perRow, with row 0 flush with the bottom;
        // e.g. with perRow 5, icons 30 high and an area 570 high, icon 6 is row 1, column 1, at x
        // one icon width and y 510.
        EXPECT_EQ(icons[i]->pos(), QPoint(column * icon.width(), Area().height() - (row + 1) * icon.height()));
        // Checks that no icon sticks out of the work area.
        EXPECT_TRUE(Area().contains(icons[i]->geometry()));
    }
}

// With no compile target, one reset reaches the main window twice; once a target is set, a second
// reset adds two more to the window and one to the target.
TEST_F(MainDesktopAlone, ResettingTheLayoutAsksTheWindowTwiceAndTheCompileWindowOnce) {
    desktop.ResetDesktopLayout();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.window.resets, 2);

    // Local to the test; the host only points at it through compileTarget.
    ResetCounter compile;
    host.compileTarget = &compile;
    desktop.ResetDesktopLayout();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.window.resets, 4);
    EXPECT_EQ(compile.resets, 1);
}

TEST_F(MainDesktopAlone, DockedToolWindowsStepAsideAndOnlyThoseComeBack) {
    // ShowCompilerLog docks the log and returns it, and CompilerLog then returns that same window.
    TFormAeeCplMessages* log = desktop.ShowCompilerLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log, desktop.CompilerLog());
    EXPECT_NE(desktop.DockHandler()->PanelOf(log), nullptr);
    // A docked window the user had closed stays closed.
    auto* closed = new TDockableForm(&host.window);
    desktop.DockHandler()->DockForm(closed, desktop.Panels.Left);
    closed->ShowDockable(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(log->isVisible());
    ASSERT_FALSE(closed->isVisible());

    // Hiding the panels hides the docked windows that are showing, and showing them again brings
    // back only those.
    desktop.SetDockPanelsVisible(false);
    EXPECT_FALSE(log->isVisible());
    desktop.SetDockPanelsVisible(true);
    EXPECT_TRUE(log->isVisible());
    EXPECT_FALSE(closed->isVisible());
    // Brought back once: a second call has nothing left to show.
    log->hide();
    // The log was hidden by hand after it came back, and this second call does not show it again.
    desktop.SetDockPanelsVisible(true);
    EXPECT_FALSE(log->isVisible());
}

} // namespace
