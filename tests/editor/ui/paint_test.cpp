// Zoom, the page frame, the dot grid, the title block and the kept picture of a move, read
// from what the editor shows.

#include "tests/editor/ui/editor_fixture.h"

#include <QApplication>
#include <QPalette>

namespace {

using Painting = EditorFixture;

QRgb Rgb(TColor c) { return ColorToQColor(c).rgb() | 0xFF000000u; }

QImage Shown(TEditPage& editor) {
    QCoreApplication::processEvents(); // the bars come and go with the extent
    editor.Repaint();
    return editor.ScreenImage();
}

TEST_F(Painting, ZoomSetsTheExtentButNotTheGridBounds) {
    struct Case {
        int zoom, horz, vert;
    } cases[] = {{10, 1584, 2280}, {20, 3168, 4560}, {5, 792, 1140}, {3, 475, 684}, {7, 1109, 1596}};
    for (const Case& k : cases) {
        editor.SetZoom(k.zoom);
        EXPECT_EQ(editor.HorzRange(), k.horz) << k.zoom;
        EXPECT_EQ(editor.VertRange(), k.vert) << k.zoom;
        EXPECT_EQ(editor.Canvas().Zoom, k.zoom);
        EXPECT_EQ(controller.GridBounds(), (TRect{1, 1, 157, 227}));
    }
}

TEST_F(Painting, DotGridSkipsThePageEdgesAtScrollZero) {
    editor.SetShowDots(true);
    editor.SetShowSeal(false);
    const QImage image = Shown(editor);
    const QRgb dot = Rgb(ElementColor(ekGridDot, false));
    const QRgb background = Rgb(ElementColor(ekBackground, true));
    EXPECT_EQ(image.pixel(10, 10), dot);
    EXPECT_EQ(image.pixel(40, 130), dot);
    EXPECT_EQ(image.pixel(15, 15), background);
    EXPECT_NE(image.pixel(10, 0), dot); // the frame, not a dot
    EXPECT_NE(image.pixel(0, 10), dot);
    EXPECT_EQ(image.pixel(0, 10), Rgb(ElementColor(ekSheet, false)));

    // Scrolled by a part of a step, the dots follow the page.
    editor.SetHorzPosition(13);
    editor.SetVertPosition(4);
    const QImage scrolled = Shown(editor);
    EXPECT_EQ(scrolled.pixel(7, 6), dot); // page point (20, 10)
    EXPECT_EQ(scrolled.pixel(10, 10), background);

    editor.SetShowDots(false);
    editor.SetHorzPosition(0);
    editor.SetVertPosition(0);
    EXPECT_EQ(Shown(editor).pixel(10, 10), background);
}

TEST_F(Painting, FrameTitleBlockAndButtonFaceAtASmallZoom) {
    editor.SetZoom(2); // the page (317 x 456) is smaller than the client
    controller.Page().Header.CreationTime = 0;
    const QImage image = Shown(editor);
    const QRgb face = QApplication::palette().color(QPalette::Button).rgb() | 0xFF000000u;
    EXPECT_EQ(image.pixel(400, 100), face);
    EXPECT_EQ(image.pixel(100, 470), face);
    const QRgb frame = Rgb(ElementColor(ekSheet, false));
    EXPECT_EQ(image.pixel(316, 100), frame); // right edge
    EXPECT_EQ(image.pixel(100, 455), frame); // bottom edge
    // Title block: u(317) = 63, u(147) = 29 at a fifth of a pixel per unit.
    EXPECT_EQ(image.pixel(317 - 63, 456 - 20), frame);         // its left side
    EXPECT_EQ(image.pixel(317 - 63 + 1, 456 - 29 + 6), frame); // the rule at u(31) = 6
}

TEST_F(Painting, TitleBlockAtTheCornerAtZoomTen) {
    editor.SetHorzPosition(editor.HorzRange());
    editor.SetVertPosition(editor.VertRange());
    const QImage image = Shown(editor);
    const int right = editor.HorzRange() - editor.HorzPosition();
    const int bottom = editor.VertRange() - editor.VertPosition();
    ASSERT_EQ(right, editor.ClientWidth());
    const QRgb frame = Rgb(ElementColor(ekSheet, false));
    const QRgb fill = Rgb(ElementColor(ekSheet, true));
    EXPECT_EQ(image.pixel(right - 317, bottom - 100), frame);
    EXPECT_EQ(image.pixel(right - 317 + 50, bottom - 147), frame);
    EXPECT_EQ(image.pixel(right - 317 + 113, bottom - 147 + 10), frame);
    EXPECT_EQ(image.pixel(right - 317 + 200, bottom - 147 + 60), fill);
    EXPECT_EQ(image.pixel(right - 318, bottom - 100), Rgb(ElementColor(ekBackground, true)));
}

TEST_F(Painting, AMovePaintsOverTheKeptPicture) {
    const QPoint p = Px(7, 7);
    Press(p);
    Move(p + QPoint(3, 0));
    ASSERT_TRUE(controller.IsMoving());
    editor.viewport()->repaint();
    ASSERT_FALSE(editor.KeptPicture().isNull());
    EXPECT_EQ(editor.KeptPicture().size(), editor.viewport()->size());
    // The kept picture has the moving block erased; the window shows it on top.
    const QRgb background = Rgb(ElementColor(ekBackground, true));
    EXPECT_EQ(editor.KeptPicture().pixel(Px(8, 6)), Rgb(ElementColor(ekErased, true)));
    EXPECT_NE(editor.ScreenImage().pixel(Px(5, 5)), background);
    Move(Px(12, 7));
    editor.viewport()->repaint();
    EXPECT_NE(editor.ScreenImage().pixel(Px(10, 5)), background);
    EXPECT_FALSE(editor.horizontalScrollBar()->isEnabled());
    Release(Px(12, 7));
    EXPECT_TRUE(editor.KeptPicture().isNull());
    EXPECT_EQ(a->Bounds.Left, 10);
}

} // namespace
