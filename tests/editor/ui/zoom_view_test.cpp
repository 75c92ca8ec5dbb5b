// A zoom change keeps the part of the page in view: the point under the pointer, or where a
// conduit is being drawn, else the centre of the view.

#include "tests/editor/ui/editor_fixture.h"
#include "tests/support/shared_state.h"

#include <QCursor>

#include <cmath>

namespace {

class ZoomView : public EditorFixture {
protected:
    // The pointer off the page (on the zoom box, say).
    ZoomView() { QCursor::setPos(editor.mapToGlobal(QPoint(-200, -200))); }

    // The page point (grid units) at pixel P.
    QPointF GridAt(QPoint p) const {
        return {(p.x() + editor.HorzPosition()) / double(controller.Zoom()),
                (p.y() + editor.VertPosition()) / double(controller.Zoom())};
    }
    // True when the page point G lies at pixel P within one pixel.
    bool LiesAt(QPointF g, QPoint p) const {
        return std::abs(g.x() * controller.Zoom() - editor.HorzPosition() - p.x()) <= 1 &&
               std::abs(g.y() * controller.Zoom() - editor.VertPosition() - p.y()) <= 1;
    }
    QPoint Centre() const { return editor.viewport()->rect().center(); }

private:
    // Put back when the test ends: later tests zoom with the pointer where they found it.
    ScopedPointerPos m_pointer;
};

TEST_F(ZoomView, TheCentreOfTheViewStaysInPlace) {
    ASSERT_EQ(controller.Zoom(), 10);
    editor.SetHorzPosition(300);
    editor.SetVertPosition(200);
    ASSERT_EQ(editor.HorzPosition(), 300);
    ASSERT_EQ(editor.VertPosition(), 200);
    const QPointF centre = GridAt(Centre());
    for (int zoom : {20, 15, 15, 7, 12}) {
        editor.SetZoom(zoom);
        EXPECT_TRUE(LiesAt(centre, Centre())) << zoom << ": " << editor.HorzPosition() << "," << editor.VertPosition();
    }
}

TEST_F(ZoomView, AZoomTypedDigitByDigitComesBackToWhereItWas) {
    editor.SetHorzPosition(300);
    editor.SetVertPosition(200);
    // "10" typed over "10": "1" gives zoom 2, where the whole page fits and nothing scrolls.
    editor.SetZoom(2);
    EXPECT_EQ(editor.HorzPosition(), 0);
    editor.SetZoom(10);
    EXPECT_EQ(editor.HorzPosition(), 300);
    EXPECT_EQ(editor.VertPosition(), 200);
    // Scrolled in between: the new view's centre counts.
    editor.SetZoom(2);
    editor.SetZoom(10);
    editor.SetHorzPosition(100);
    editor.SetVertPosition(50);
    const QPointF centre = GridAt(Centre());
    editor.SetZoom(20);
    EXPECT_TRUE(LiesAt(centre, Centre()));
}

// Typed with the event loop running between the digits: at zoom 2 the whole page fits, the
// scroll bars go and the view's centre moves, yet zoom 20 comes back to the point of the start.
TEST_F(ZoomView, AZoomTypedDigitByDigitKeepsItsPointWhileTheScrollBarsComeAndGo) {
    editor.SetHorzPosition(500);
    editor.SetVertPosition(300);
    Flush();
    const QPointF centre = GridAt(Centre());
    editor.SetZoom(2);
    Flush();
    ASSERT_FALSE(editor.horizontalScrollBar()->isVisible());
    ASSERT_FALSE(editor.verticalScrollBar()->isVisible());
    editor.SetZoom(20);
    Flush();
    ASSERT_TRUE(editor.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(LiesAt(centre, Centre())) << editor.HorzPosition() << "," << editor.VertPosition();
}

TEST_F(ZoomView, TheConduitBeingDrawnStaysWhereThePointerLeftIt) {
    Click(Px(11, 7) - QPoint(1, 0)); // A's output pin
    ASSERT_TRUE(controller.IsDrawingConduit());
    const QPoint pointer = Px(40, 30);
    Move(pointer);
    // The pointer goes to the zoom box, off the page.
    editor.SetZoom(20);
    EXPECT_TRUE(LiesAt({40, 30}, pointer)) << editor.HorzPosition() << "," << editor.VertPosition();
    EXPECT_TRUE(controller.IsDrawingConduit());
    editor.SetZoom(15);
    EXPECT_TRUE(LiesAt({40, 30}, pointer)) << editor.HorzPosition() << "," << editor.VertPosition();
}

TEST_F(ZoomView, ThePointUnderThePointerStaysUnderIt) {
    const QPoint pointer = Px(40, 30);
    QCursor::setPos(editor.viewport()->mapToGlobal(pointer));
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor.viewport()->underMouse());
    editor.SetZoom(20);
    EXPECT_TRUE(LiesAt({40, 30}, pointer)) << editor.HorzPosition() << "," << editor.VertPosition();
}

} // namespace
