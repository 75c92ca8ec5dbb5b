/*
 * Exercises TPageScroller, a scrolling window whose scroll range is the page size and whose paint
 * fills the viewport with its colour and then calls OnPaint with a canvas bound to a painter.
 * CountingScroller counts background erases through the WMEraseBkgnd override and paints through
 * OnPaint. ShownScroller shows one at 300 by 200 over a 1000 by 800 range and waits up to five
 * seconds for its first paint. The tests cover the page rectangle under scrolling, bars that
 * appear only for content larger than the client, thumb moves applied on release, which
 * invalidations erase, XOR drawing straight to the screen, capture during a paint and a throwing
 * paint handler.
 */
#include "model/ui/page_scroller.h"

#include "model/diagram/element_colors.h"
#include "platform/pump_wait.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Counts the background erases and paints the window asks for.
class CountingScroller : public TPageScroller {
public:
    CountingScroller() {
        // Also checks that the canvas has a painter while OnPaint runs.
        OnPaint = [this](TPageScroller* sender) {
            EXPECT_EQ(sender, this);
            EXPECT_NE(Canvas().Painter(), nullptr);
            ++paints;
        };
    }
    int erases = 0;
    int paints = 0;

protected:
    // Counts, then leaves erasing to the base class so behaviour is unchanged.
    bool WMEraseBkgnd() override {
        ++erases;
        return TPageScroller::WMEraseBkgnd();
    }
};

// A shown scroller of 300 x 200 pixels with both bars, painted once.
class ShownScroller : public ::testing::Test {
protected:
    ShownScroller() {
        scroller.resize(300, 200);
        // Both ranges exceed the window, so both bars show.
        scroller.SetRanges(1000, 800);
        scroller.show();
        EXPECT_TRUE(PumpUntil([&] { return scroller.paints > 0; }, 5000));
    }
    void Settle() {
        // A second pass handles what the first one posted, such as a repaint queued after a layout
        // change.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    CountingScroller scroller;
};

TEST(PageScroller, Creation) {
    // The colour scheme is read at construction: the window built under scheme 1 keeps the light
    // green after the scheme goes back to 0.
    ColorScheme = 1;
    TPageScroller macro;
    ColorScheme = 0;
    TPageScroller page;
    EXPECT_EQ(page.size(), QSize(145, 145));
    EXPECT_EQ(page.HorzRange(), 1000);
    EXPECT_EQ(page.VertRange(), 1000);
    // Tracking off is why the view moves only when the thumb is released.
    EXPECT_FALSE(page.horizontalScrollBar()->hasTracking());
    EXPECT_FALSE(page.verticalScrollBar()->hasTracking());
    EXPECT_EQ(page.Color(), clWhite);
    EXPECT_EQ(macro.Color(), RGBColor(0xD4, 0xFF, 0xD4));
    EXPECT_EQ(page.Canvas().Window(), &page);
}

TEST_F(ShownScroller, PageRectSpansTheScrollRange) {
    ASSERT_TRUE(scroller.HorzScrollBarVisible());
    ASSERT_TRUE(scroller.VertScrollBarVisible());
    scroller.SetHorzPosition(100);
    scroller.SetVertPosition(40);
    TRect r;
    scroller.GetPageRect(r);
    // The page starts at minus the scroll position and spans the range: -100 + 1000 = 900 and -40
    // + 800 = 760.
    EXPECT_EQ(r, (TRect{-100, -40, 900, 760}));
}

TEST_F(ShownScroller, RangeIsTheContentSize) {
    // The position stops where the end of the content meets the client's right edge.
    scroller.SetHorzPosition(5000);
    // The position clamps at the range minus the client width: with a 283-pixel client the largest
    // position is 717.
    EXPECT_EQ(scroller.HorzPosition(), 1000 - scroller.ClientWidth());
    TRect r;
    scroller.GetPageRect(r);
    EXPECT_EQ(r.Right, scroller.ClientWidth());
    EXPECT_EQ(r.Width(), 1000);

    // Content that fits: no bar, and the page rectangle is the client rectangle.
    scroller.SetRanges(250, 100);
    Settle();
    EXPECT_FALSE(scroller.HorzScrollBarVisible());
    EXPECT_FALSE(scroller.VertScrollBarVisible());
    EXPECT_EQ(scroller.ClientWidth(), 300);
    EXPECT_EQ(scroller.HorzPosition(), 0);
    scroller.GetPageRect(r);
    // Ranges smaller than the client give way to the client size, so the rectangle is the client
    // area.
    EXPECT_EQ(r, (TRect{0, 0, 300, 200}));

    // Only a vertical bar: its width comes off the client, the horizontal stays client-wide.
    scroller.SetRanges(250, 900);
    Settle();
    EXPECT_TRUE(scroller.VertScrollBarVisible());
    EXPECT_FALSE(scroller.HorzScrollBarVisible());
    EXPECT_LT(scroller.ClientWidth(), 300);
    scroller.SetVertPosition(50);
    scroller.GetPageRect(r);
    // Vertically -50 + 900 = 850; horizontally the 250 range gives way to the narrower client.
    EXPECT_EQ(r, (TRect{0, -50, scroller.ClientWidth(), 850}));
}

TEST_F(ShownScroller, ThumbMovesTheViewOnlyWhenReleased) {
    QScrollBar* bar = scroller.horizontalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(200);
    EXPECT_EQ(scroller.HorzPosition(), 0);
    bar->setSliderDown(false);
    EXPECT_EQ(scroller.HorzPosition(), 200);
}

TEST_F(ShownScroller, SetPageSizeChangesOnlyWhatDiffers) {
    Settle();
    const int paints = scroller.paints;
    // The same size as the current ranges repaints nothing.
    scroller.SetPageSize(1000, 800);
    Settle();
    EXPECT_EQ(scroller.paints, paints);

    scroller.SetPageSize(1000, 1200);
    EXPECT_EQ(scroller.HorzRange(), 1000);
    EXPECT_EQ(scroller.VertRange(), 1200);
    EXPECT_TRUE(PumpUntil([&] { return scroller.paints > paints; }, 5000));
}

TEST_F(ShownScroller, PaintFillsWithTheWindowColourThenFiresOnPaint) {
    scroller.SetColor(RGBColor(0xD4, 0xFF, 0xD4));
    scroller.OnPaint = [](TPageScroller* sender) {
        TZkCanvas& c = sender->Canvas();
        // The background fill leaves a 1-pixel solid black pen behind.
        EXPECT_EQ(c.Pen, (TZkPen{clBlack, 1, TPenStyle::Solid, TPenMode::Copy}));
        c.Line(10, 10, 50, 10);
    };
    scroller.Repaint();
    const QImage shown = scroller.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(100, 100), QColor(0xD4, 0xFF, 0xD4));
    EXPECT_EQ(shown.pixelColor(30, 10), QColor(Qt::black));
    // The screen image has the viewport's size.
    EXPECT_EQ(scroller.ScreenImage().size(), scroller.viewport()->size());
}

TEST_F(ShownScroller, OnlyAWholeWindowInvalidationErases) {
    Settle();
    const int erases = scroller.erases;
    int paints = scroller.paints;
    // A partial invalidation paints without erasing; only the whole-window Invalidate below and
    // scrolling add an erase.
    scroller.Canvas().InvalidateRect({10, 10, 20, 20});
    EXPECT_TRUE(PumpUntil([&] { return scroller.paints > paints; }, 5000));
    EXPECT_EQ(scroller.erases, erases);

    paints = scroller.paints;
    scroller.Invalidate();
    EXPECT_TRUE(PumpUntil([&] { return scroller.paints > paints; }, 5000));
    EXPECT_EQ(scroller.erases, erases + 1);

    // Scrolling repaints the whole window.
    paints = scroller.paints;
    scroller.SetVertPosition(30);
    EXPECT_TRUE(PumpUntil([&] { return scroller.paints > paints; }, 5000));
    EXPECT_EQ(scroller.erases, erases + 2);
}

TEST_F(ShownScroller, DirectDrawingStaysUntilThatAreaIsRepainted) {
    Settle();
    // A dotted white XOR rectangle with a clear brush: on the white page it turns the pixels
    // black, and drawn again it turns them back.
    auto band = [](TZkCanvas& c) {
        c.Pen = TZkPen{clWhite, 1, TPenStyle::Dot, TPenMode::Xor};
        c.Brush.Style = TBrushStyle::Clear;
        c.Rectangle(20, 20, 120, 80);
    };
    const int paints = scroller.paints;
    scroller.DrawDirect(band);
    // Direct drawing goes to the screen without calling OnPaint.
    EXPECT_EQ(scroller.paints, paints); // the page is not painted again
    EXPECT_EQ(scroller.ScreenImage().pixelColor(20, 20), QColor(Qt::black));

    // A control repainting elsewhere leaves the band where it was, as on a real window.
    scroller.Canvas().InvalidateRect({200, 100, 220, 120});
    EXPECT_TRUE(PumpUntil([&] { return scroller.paints > paints; }, 5000));
    EXPECT_EQ(scroller.ScreenImage().pixelColor(20, 20), QColor(Qt::black));

    // Drawing the band again removes it.
    scroller.DrawDirect(band);
    EXPECT_EQ(scroller.ScreenImage().pixelColor(20, 20), QColor(Qt::white));
    Settle();
    // The grabbed viewport after the events settle confirms what is shown, not only the screen
    // image.
    EXPECT_EQ(scroller.viewport()->grab().toImage().pixelColor(20, 20), QColor(Qt::white));
}

TEST_F(ShownScroller, CaptureClientDuringPaintSeesThePictureSoFar) {
    QImage captured;
    scroller.OnPaint = [&captured](TPageScroller* sender) {
        sender->Canvas().Brush.Color = clRed;
        sender->Canvas().FillRect({0, 0, 10, 10});
        // A capture taken mid-paint holds the red square already filled and white where nothing is
        // drawn yet.
        captured = sender->CaptureClient();
    };
    scroller.Repaint();
    ASSERT_EQ(captured.size(), scroller.viewport()->size());
    EXPECT_EQ(captured.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(captured.pixelColor(50, 50), QColor(Qt::white));
}

TEST_F(ShownScroller, AFailingPaintLeavesTheCanvasUnboundAndIsLogged) {
    LogCapture log;
    // The exception must not leave the canvas bound to a painter and is logged as a warning under
    // the vexa.model category.
    scroller.OnPaint = [](TPageScroller*) { throw std::runtime_error("broken element"); };
    scroller.Repaint();
    EXPECT_EQ(scroller.Canvas().Painter(), nullptr);
    EXPECT_TRUE(log.warned("vexa.model", QStringLiteral("broken element")));
}

} // namespace
