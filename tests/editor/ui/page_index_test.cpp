// The editor paints, hit-tests and band-selects through its page index: what it shows and
// finds must stay what looking at every child gives, through a random sequence of edits made
// by the mouse, by code that moves elements behind the editor's back, by deletes, additions,
// undo and redo, scrolling and zoom.

#include "tests/editor/ui/editor_fixture.h"

#include <QPainter>

#include <random>
#include <vector>

namespace {

class IndexedPage : public EditorFixture {
protected:
    IndexedPage() {
        // A grid of small circuits beside the fixture's elements: blocks wired through hooks to
        // labels and to each other, text boxes under them.
        PageBuilder b(controller.Page());
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 6; ++col) {
                const int x = 40 + col * 18;
                const int y = 4 + row * 24;
                auto* block = b.Block(QStringLiteral("B%1_%2").arg(row).arg(col), {x, y, x + 6, y + 4});
                TZkConnection* out = b.Pin(block, "S", 6, 2, TZkDirection(1));
                TZkConnection* in = b.Pin(block, "E", 0, 2, TZkDirection(0));
                b.Parameter(block, "T", QStringLiteral("%1").arg(row * 10 + col), dtLogic);
                auto* next = b.Block(QStringLiteral("N%1_%2").arg(row).arg(col), {x + 10, y + 8, x + 16, y + 12});
                TZkConnection* nextIn = b.Pin(next, "E", 0, 2, TZkDirection(0));
                TZkLabel* l = b.Label(row * 10 + col, x + 2, y + 16);
                b.WireThroughHook({out, nextIn, l->Pins.GetConnection(0)}, {x + 8, y + 10});
                if (col > 0) b.Wire(in, nullptr, {{x - 3, y + 2}});
                if ((row + col) % 3 == 0) b.TextBox(QStringLiteral("nota %1").arg(col), {x + 1, y + 19, x + 12, y + 23});
            }
        controller.Page().SetCanvas(&editor.Canvas());
        editor.SetZoom(5);
        controller.StartHistory();
    }

    // The page as a paint of every child gives it: background, frame and title block, then
    // the children from the last to the first.
    QImage FullPaint() {
        const QImage& shown = editor.ScreenImage();
        QImage image(shown.size(), QImage::Format_RGB32);
        image.fill(ColorToQColor(editor.Color()));
        QPainter painter(&image);
        TZkCanvas& canvas = editor.Canvas();
        TZkCanvasBinding binding(canvas, &painter);
        canvas.Pen = TZkPen{clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
        canvas.Brush = TZkBrush{editor.Color(), TBrushStyle::Solid};
        editor.DrawPageFrame();
        controller.Page().Paint();
        return image;
    }

    QImage Shown() {
        Flush();
        editor.Repaint();
        return editor.ScreenImage().convertToFormat(QImage::Format_RGB32);
    }

    TZkControl* RandomChild(std::mt19937& random) {
        const int count = controller.Page().Count();
        return count ? ZkAsControl(controller.Page().GetChild(int(random() % unsigned(count)))) : nullptr;
    }

    // One edit of the sequence, chosen by Random.
    std::string Edit(std::mt19937& random, int step) {
        switch (random() % 9) {
        case 0: { // moved by code, as a property dialog or a macro update does
            TZkControl* picked = RandomChild(random);
            if (!picked || dynamic_cast<TZkConduit*>(picked)) return "none";
            picked->MoveTo({picked->Bounds.Left + int(random() % 41) - 20, picked->Bounds.Top + int(random() % 41) - 20});
            return "move by code";
        }
        case 1: { // dragged with the mouse (its conduits follow at the drop)
            TZkControl* picked = RandomChild(random);
            if (!picked || dynamic_cast<TZkConduit*>(picked) || dynamic_cast<TZkHook*>(picked)) return "none";
            const TPoint o = picked->Origin();
            const QPoint from = Px(o.X + 0.5, o.Y + 0.5);
            const QPoint to = from + QPoint(int(random() % 60) - 30, int(random() % 60) - 30);
            Drag(from, {from + QPoint(4, 4), to});
            return "drag";
        }
        case 2: { // deleted
            TZkControl* picked = RandomChild(random);
            if (!picked) return "none";
            controller.SelectOnly(picked);
            controller.DeleteSelection(false);
            return "delete";
        }
        case 3: { // a new element
            PageBuilder b(controller.Page());
            const int x = int(random() % 150), y = int(random() % 200);
            auto* block = b.Block(QStringLiteral("X%1").arg(step), {x, y, x + 6, y + 4});
            b.Pin(block, "S", 6, 2, TZkDirection(1));
            controller.Page().SetCanvas(&editor.Canvas());
            controller.SaveUndoState();
            return "add";
        }
        case 4: controller.Undo(); return "undo";
        case 5: controller.Redo(); return "redo";
        case 6: { // a text box resized by code
            for (const auto& child : controller.Page().Children.Items())
                if (auto* box = dynamic_cast<TZkTextBox*>(child.get())) {
                    box->Bounds.Right += int(random() % 9) - 3;
                    box->Bounds.Bottom += int(random() % 5);
                    return "resize";
                }
            return "none";
        }
        case 7:
            editor.SetHorzPosition(int(random() % unsigned(std::max(1, editor.HorzRange()))));
            editor.SetVertPosition(int(random() % unsigned(std::max(1, editor.VertRange()))));
            return "scroll";
        default: editor.SetZoom(int(random() % 8) + 2); return "zoom";
        }
    }
};

TEST_F(IndexedPage, RepaintAfterEveryEditEqualsAPaintOfEveryChild) {
    std::mt19937 random(20261213);
    int compared = 0;
    for (int step = 0; step < 60; ++step) {
        const std::string edit = Edit(random, step);
        const QImage shown = Shown();
        const QImage full = FullPaint();
        ASSERT_EQ(shown.size(), full.size());
        ASSERT_TRUE(shown == full) << "step " << step << " (" << edit << ") at zoom " << controller.Zoom();
        ++compared;
    }
    EXPECT_EQ(compared, 60);
    EXPECT_GT(controller.Page().Count(), 100);
}

TEST_F(IndexedPage, HitTestAndRubberBandFindWhatEveryChildSays) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        Edit(random, round);
        Shown();
        // Hit-testing: the first child of the list the point hits, as the page's own test.
        for (int y = round % 3; y < editor.ClientHeight(); y += 6)
            for (int x = round % 5; x < editor.ClientWidth(); x += 6) {
                TZkControl* expected = nullptr;
                controller.Page().HitTest(TMouseButton::mbLeft, 0, expected, y, x, 0);
                ASSERT_EQ(controller.ChildAt(TMouseButton::mbLeft, 0, x, y), expected) << x << "," << y;
            }
        // The band: every child it meets, in the order of the list.
        for (int band = 0; band < 10; ++band) {
            const int x = int(random() % unsigned(editor.ClientWidth()));
            const int y = int(random() % unsigned(editor.ClientHeight()));
            const TRect r{x, y, x + int(random() % 300), y + int(random() % 200)};
            std::vector<TZkControl*> expected;
            for (const auto& child : controller.Page().Children.Items())
                if (TZkControl* e = ZkAsControl(child.get()); e && e->IntersectsRect(r)) expected.push_back(e);
            controller.SelectInRect(r);
            ASSERT_EQ(controller.Selection(), expected) << "band " << band << " of round " << round;
            controller.SelectOnly(nullptr);
        }
    }
}

TEST_F(IndexedPage, MovingASelectionRepaintsOnlyOverTheKeptPicture) {
    // Blocks and the conduits between them, selected by a band and dragged: each step paints
    // the kept picture and the selection, never the whole page again.
    Shown();
    Press(Px(38, 2));
    Move(Px(80, 30));
    Release(Px(80, 30));
    ASSERT_GT(controller.SelCount(), 5);
    ASSERT_GT(std::count_if(controller.Selection().begin(), controller.Selection().end(),
                            [](TZkControl* s) { return dynamic_cast<TZkConduit*>(s) != nullptr; }),
              0);
    const TPoint o = Named("B0_0")->Origin();
    const QPoint grab = Px(o.X + 1, o.Y + 1);
    Press(grab);
    Move(grab + QPoint(4, 4));
    ASSERT_TRUE(controller.IsMoving());
    editor.viewport()->repaint();
    const QImage kept = editor.KeptPicture();
    ASSERT_FALSE(kept.isNull());
    // Straight down.
    for (int step = 1; step <= 5; ++step) {
        Move(grab + QPoint(0, 5 * step));
        editor.viewport()->repaint();
        EXPECT_FALSE(editor.RepaintsWhole());
        // The kept picture is the one taken at the start (a whole repaint would take it anew).
        EXPECT_EQ(editor.KeptPicture().cacheKey(), kept.cacheKey()) << step;
    }
    Release(grab + QPoint(0, 25));
    EXPECT_FALSE(controller.IsMoving());
    EXPECT_EQ(Named("B0_0")->Origin(), (TPoint{o.X, o.Y + 5}));
    // After the drop the page is whole again.
    EXPECT_TRUE(Shown() == FullPaint());
}

} // namespace
