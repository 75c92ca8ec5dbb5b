// Moving with the mouse: a move is never refused for its conduits. Every conduit end attached to
// a moved block follows it, and after every drag each end lies on the pin it is joined to; a
// conduit that would then run across or along a block's body takes a free route where one
// exists, and keeps the route its ends gave it where none does.

#include "tests/editor/ui/editor_fixture.h"
#include "tests/model/route_checks.h"
#include "tests/support/required.h"

#include <QStatusTipEvent>

#include <map>

namespace {

// The texts the editor puts in the status bar of its window.
class StatusTips : public QObject {
public:
    QStringList tips;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StatusTip) tips << static_cast<QStatusTipEvent*>(event)->tip();
        return false;
    }
};

// Block bodies the route of Conduit must keep off: all but those holding one of its ends
// strictly inside (a pin or a hook left inside another block has no outside to come from).
std::vector<TRect> BodiesAround(const TZkPageSource& page, const TZkConduit& conduit) {
    auto strictlyInside = [](TPoint p, const TRect& r) {
        return p.X > r.Left && p.X < r.Right && p.Y > r.Top && p.Y < r.Bottom;
    };
    std::vector<TRect> out;
    for (const auto& child : page.Children.Items()) {
        auto* block = dynamic_cast<TZkBlock*>(child.get());
        if (!block || dynamic_cast<TZkConduit*>(block) || dynamic_cast<TZkHook*>(block)) continue;
        if (strictlyInside(conduit.RouteStart(), block->Bounds) || strictlyInside(conduit.RouteEnd(), block->Bounds))
            continue;
        out.push_back(block->Bounds);
    }
    return out;
}

class MoveReroute : public EditorFixture {
protected:
    MoveReroute() { editor.installEventFilter(&tips); }

    TPageEditController& Edit() { return controller; }

    // P (4,4)-(10,8) with its output S at (10,6); Q (QX,14)-(QX+6,18) with its input E at
    // (QX,16); one conduit from S to E turning at Column; with OnTheWay, R (20,10)-(24,14)
    // with pins on rows 11 and 13. The page's history starts here.
    void BuildCase(int qx, int column, bool onTheWay) {
        Edit().SelectOnly(nullptr);
        controller.Page().Clear();
        PageBuilder b(controller.Page());
        TZkBlock* p = b.Block("P", {4, 4, 10, 8});
        TZkConnection* s = b.Pin(p, "S", 6, 2, TZkDirection(1));
        TZkBlock* q = b.Block("Q", {qx, 14, qx + 6, 18});
        TZkConnection* e = b.Pin(q, "E", 0, 2, TZkDirection(0));
        if (onTheWay) {
            TZkBlock* r = b.Block("R", {20, 10, 24, 14});
            b.Pin(r, "E", 0, 1, TZkDirection(0));
            b.Pin(r, "S", 4, 3, TZkDirection(1));
        }
        b.Wire(s, e, {{column, 6}, {column, 16}});
        controller.Page().SetCanvas(&editor.Canvas());
        Edit().StartHistory();
        editor.Repaint();
        ResetTrace();
        tips.tips.clear();
    }

    TZkConduit* TheConduit() const {
        for (const auto& child : controller.Page().Children.Items())
            if (auto* conduit = dynamic_cast<TZkConduit*>(child.get())) return conduit;
        return nullptr;
    }

    // Drags Block by (DX, DY) grid units, grabbed off the grid lines near its top-left corner,
    // through Steps drags of about equal length.
    void DragBy(TZkBlock* block, int dx, int dy, int steps = 1) {
        const int zoom = Edit().Zoom();
        for (int i = 0; i < steps; ++i) {
            const int sx = dx * (i + 1) / steps - dx * i / steps;
            const int sy = dy * (i + 1) / steps - dy * i / steps;
            const QPoint grab = Px(block->Bounds.Left + 1.3, block->Bounds.Top + 0.3);
            Drag(grab, {grab + QPoint(3, 3), grab + QPoint(sx * zoom, sy * zoom)});
            Flush();
        }
    }

    StatusTips tips;
};

TEST_F(MoveReroute, TheFollowingConduitKeepsOffBodiesAndNoMoveIsRefused) {
    struct Case {
        const char* name;
        int qx, column;
        bool onTheWay;
        TPoint move; // of Q, in grid units
    };
    const std::vector<Case> cases = {
        {"the end would come into Q's pin through Q's own body", 24, 17, false, {-11, 0}},
        {"the end would cross R's body on the pin's row, between R's pins", 34, 13, true, {0, -4}},
        {"Q under P: a route of five pieces leaves P and enters Q from outside", 24, 17, false, {-20, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BuildCase(k.qx, k.column, k.onTheWay);
        const QByteArray before = PageBytes();
        const int stepsBefore = Edit().UndoPos();
        const TRect q = Required(Named("Q"), "Q").Bounds;
        DragBy(Named("Q"), k.move.X, k.move.Y);

        EXPECT_FALSE(Edit().IsMoving());
        EXPECT_EQ(Named("Q")->Bounds, q.Offset(k.move.X, k.move.Y));
        EXPECT_EQ(Edit().UndoPos(), stepsBefore + 1);
        EXPECT_EQ(Edit().TakeSnapshot(), Edit().History().At(Edit().UndoPos()));
        EXPECT_TRUE(PageBytes() != before);
        ASSERT_EQ(Edit().SelCount(), 1);
        EXPECT_EQ(Edit().SelectedObject(), Named("Q"));
        EXPECT_TRUE(NoDanglingPin());
        EXPECT_TRUE(EveryEndOnItsPin());
        TZkConduit* conduit = TheConduit();
        ASSERT_NE(conduit, nullptr);
        TZkConnection* s = Required(Named("P"), "P").GetPins().GetConnection(0);
        TZkConnection* e = Required(Named("Q"), "Q").GetPins().GetConnection(0);
        EXPECT_EQ(s->ConnectedTo.IndexOf(conduit->StartPin()), 0);
        EXPECT_EQ(e->ConnectedTo.IndexOf(conduit->EndPin()), 0);
        EXPECT_TRUE(
            TouchesBodiesOnlyAtItsPins(*conduit, BodiesAround(controller.Page(), *conduit), {s->Origin(), e->Origin()}))
            << RouteText(*conduit);
        EXPECT_TRUE(tips.tips.isEmpty()) << tips.tips.join('|').toStdString();
    }
}

// The sample page, as a person new to it moves its blocks one at a time (1400 x 900 pixels at
// zoom 10 show all of it).
class SamplePageMoves : public MoveReroute {
protected:
    void Load() {
        ASSERT_TRUE(Edit().LoadFromFile(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg")));
        Flush();
        tips.tips.clear();
    }
    TZkBlock* Child(int index) const { return dynamic_cast<TZkBlock*>(controller.Page().GetChild(index)); }
    std::map<const TZkConduit*, std::string> Routes() const {
        std::map<const TZkConduit*, std::string> routes;
        for (const auto& child : controller.Page().Children.Items())
            if (auto* conduit = dynamic_cast<TZkConduit*>(child.get())) routes[conduit] = RouteText(*conduit);
        return routes;
    }
};

TEST_F(SamplePageMoves, EveryOrdinaryMoveIsTakenWithEachEndOnItsPin) {
    editor.resize(1400, 900);
    Flush();
    // Children of the sample page: 13, 14 the inputs; 15 the AND gate; 16 the timer; 17 the
    // output; 18 the OR gate; 19 the coil; 20, 21 the labels.
    struct Case {
        const char* name;
        int child;
        TPoint move;
    };
    const std::vector<Case> cases = {
        {"an input below the gate it feeds", 13, {0, 35}},
        {"the other input below the OR gate", 14, {0, 20}},
        {"an input up and left", 13, {-5, -5}},
        {"the AND gate down", 15, {0, 3}},
        {"the AND gate right and up", 15, {4, -4}},
        {"the timer down a row", 16, {0, 1}},
        {"the timer down three rows", 16, {0, 3}},
        {"the timer right and down", 16, {10, 10}},
        {"the output down", 17, {0, 10}},
        {"the output left and down", 17, {-8, 12}},
        {"the OR gate down", 18, {0, 5}},
        {"the OR gate right of its coil", 18, {36, 10}},
        {"the coil left of the gate it takes from", 19, {-36, 12}},
        {"the coil 130 px right", 19, {13, 0}},
        {"the coil up", 19, {0, -5}},
        {"a label left", 21, {-10, 0}},
        {"a label right and down", 20, {6, 6}},
    };
    int accepted = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Load();
        TZkBlock* block = &Required(Child(k.child), k.name);
        const TRect before = block->Bounds;
        const int step = Edit().UndoPos();
        const auto routes = Routes();
        DragBy(block, k.move.X, k.move.Y);

        const bool taken = Child(k.child) == block && block->Bounds == before.Offset(k.move.X, k.move.Y);
        EXPECT_TRUE(taken);
        accepted += taken ? 1 : 0;
        EXPECT_EQ(Edit().UndoPos(), step + 1);
        EXPECT_EQ(Edit().TakeSnapshot(), Edit().History().At(Edit().UndoPos()));
        EXPECT_TRUE(EveryEndOnItsPin());
        EXPECT_TRUE(NoDanglingPin());
        EXPECT_TRUE(tips.tips.isEmpty()) << tips.tips.join('|').toStdString();
        // The conduits the move re-routed keep off the bodies (those they can reach from outside).
        for (const auto& child : controller.Page().Children.Items()) {
            auto* conduit = dynamic_cast<TZkConduit*>(child.get());
            if (!conduit || routes.at(conduit) == RouteText(*conduit)) continue;
            std::vector<TPoint> pins;
            for (TZkConnection* end : {conduit->StartPin(), conduit->EndPin()})
                if (end->ConnectedTo.Count()) pins.push_back(end->ConnectedTo.GetConnection(0)->Origin());
            EXPECT_TRUE(TouchesBodiesOnlyAtItsPins(*conduit, BodiesAround(controller.Page(), *conduit), pins))
                << RouteText(*conduit);
        }
    }
    EXPECT_EQ(accepted, int(cases.size()));
}

// The coil 130 px right in one drag and in three: both are taken and end in the same place.
TEST_F(SamplePageMoves, OneDragOrThreeTheMoveIsTaken) {
    editor.resize(1400, 900);
    Flush();
    for (int steps : {1, 3}) {
        SCOPED_TRACE(steps);
        Load();
        TZkBlock& coil = Required(Child(19), "the coil");
        const TRect before = coil.Bounds;
        const int step = Edit().UndoPos();
        DragBy(&coil, 13, 0, steps);
        EXPECT_EQ(coil.Bounds, before.Offset(13, 0));
        EXPECT_EQ(Edit().UndoPos(), step + steps);
        EXPECT_TRUE(EveryEndOnItsPin());
        EXPECT_TRUE(NoDanglingPin());
    }
}

// A rubber band takes the first input, the AND gate and the conduits it touches, two of which
// end on hooks outside it: after the drag every end is back on its pin, the hooks' included.
TEST_F(SamplePageMoves, AGroupMoveLeavesNoEndOffItsPin) {
    editor.resize(1400, 900);
    Flush();
    Load();
    Press(Px(8, 8));
    Move(Px(30, 14));
    Move(Px(50, 18));
    Release(Px(50, 18));
    TZkBlock& input = Required(Child(13), "the first input");
    TZkBlock& gate = Required(Child(15), "the AND gate");
    int conduits = 0;
    for (TZkControl* selected : Edit().Selection()) conduits += dynamic_cast<TZkConduit*>(selected) ? 1 : 0;
    ASSERT_EQ(Edit().SelCount(), 2 + conduits);
    ASSERT_GE(conduits, 3);
    const TRect inputBefore = input.Bounds;
    const TRect gateBefore = gate.Bounds;
    const int step = Edit().UndoPos();
    const QPoint grab = Px(gate.Bounds.Left + 1.3, gate.Bounds.Top + 0.3);
    Drag(grab, {grab + QPoint(3, 3), grab + QPoint(60, 30)});
    Flush();
    EXPECT_EQ(input.Bounds, inputBefore.Offset(6, 3));
    EXPECT_EQ(gate.Bounds, gateBefore.Offset(6, 3));
    EXPECT_EQ(Edit().UndoPos(), step + 1);
    EXPECT_TRUE(EveryEndOnItsPin());
    EXPECT_TRUE(NoDanglingPin());
}

// A branch drawn from a conduit where it passes over a free pin, let go on that pin: the
// conduit from the hook to the pin has no segments. When the pin's block moves, alone or with
// that conduit, the conduit follows; a delete that then joins it at the hook leaves one
// conduit on both its pins.
class PointConduit : public MoveReroute {
protected:
    // C's output to D's input at (30, 3), over B's free input at (20, 7); the branch at B's
    // input. Answers the conduit without segments.
    TZkConduit* Build() {
        Edit().SelectOnly(nullptr);
        PageBuilder b(controller.Page());
        TZkBlock* d = b.Block("D", {30, 1, 34, 5});
        b.Wire(cOut, b.Pin(d, "E", 0, 2, TZkDirection(0)), {{16, 17}, {16, 7}, {25, 7}, {25, 3}});
        controller.Page().SetCanvas(&editor.Canvas());
        Edit().StartHistory();
        editor.Repaint();
        Click(Px(20, 7), Qt::RightButton);
        EXPECT_TRUE(Edit().IsDrawingConduit());
        // On the pin, beyond the hook's reach and off the conduit.
        const QPoint onPin = Px(20, 7) + QPoint(5, 6);
        Move(onPin);
        Release(onPin);
        EXPECT_FALSE(Edit().IsDrawingConduit());
        EXPECT_EQ(Hooks(), 1);
        for (const auto& child : controller.Page().Children.Items())
            if (auto* conduit = dynamic_cast<TZkConduit*>(child.get()); conduit && conduit->Segments.Count() == 0)
                return conduit;
        return nullptr;
    }
    // The conduit ending at Pin.
    TZkConduit* EndingAt(TZkConnection* pin) const {
        return pin->ConnectedTo.Count() ? dynamic_cast<TZkConduit*>(pin->ConnectedTo.GetConnection(0)->Block()) : nullptr;
    }
};

TEST_F(PointConduit, ItFollowsItsPinWhenTheBlockMovesAloneOrWithIt) {
    for (bool withConduit : {false, true}) {
        SCOPED_TRACE(withConduit ? "the block and the conduit moved together" : "the block moved alone");
        controller.Page().Clear();
        BuildPage();
        TZkConduit* point = Build();
        ASSERT_NE(point, nullptr);
        EXPECT_TRUE(EveryEndOnItsPin());
        // Read back from the history, as an undo and a redo do.
        Edit().Undo();
        Edit().Redo();
        TZkBlock& s1 = Required(Named("S1"), "S1");
        TZkConnection* in = s1.GetPins().GetConnection(0);
        point = &Required(EndingAt(in), "the branch");
        ASSERT_EQ(point->Segments.Count(), 0);
        Edit().SelectOnly(&s1);
        if (withConduit) Edit().Select(point);
        const QPoint grab = Px(s1.Bounds.Left + 1.3, s1.Bounds.Top + 0.3);
        Drag(grab, {grab + QPoint(3, 3), grab + QPoint(2 * Edit().Zoom(), 3 * Edit().Zoom())});
        Flush();
        ASSERT_EQ(s1.Bounds, (TRect{22, 8, 28, 12}));
        EXPECT_TRUE(EveryEndOnItsPin());
        EXPECT_TRUE(NoDanglingPin());
        EXPECT_EQ(EndingAt(in), point);
        EXPECT_GT(point->Segments.Count(), 0);
        EXPECT_EQ(Edit().TakeSnapshot(), Edit().History().At(Edit().UndoPos()));
    }
}

TEST_F(PointConduit, ADeleteThatJoinsItAtTheHookLeavesOneConduitOnItsPins) {
    ASSERT_NE(Build(), nullptr);
    DragBy(bBlock, 0, 3);
    ASSERT_EQ(bBlock->Bounds, (TRect{20, 8, 26, 12}));
    // The half from the hook to D goes: the hook joins the other two.
    TZkBlock& d = Required(Named("D"), "D");
    Edit().SelectOnly(&Required(EndingAt(d.GetPins().GetConnection(0)), "the conduit to D"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Hooks(), 0);
    EXPECT_EQ(Conduits(), 1);
    TZkConduit& joined = Required(EndingAt(bIn), "the joined conduit");
    EXPECT_EQ(EndingAt(cOut), &joined);
    EXPECT_TRUE(EveryEndOnItsPin()) << RouteText(joined);
    EXPECT_TRUE(NoDanglingPin());
}

} // namespace
