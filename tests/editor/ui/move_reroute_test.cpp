// Moving a block with the mouse: the conduits that follow it never run across or along a
// block's body, and come into each pin from outside its block; a move that would leave a
// conduit without such a route (of at most three pieces) is refused and the status bar says so.

#include "tests/editor/ui/editor_fixture.h"
#include "tests/model/route_checks.h"

#include <QStatusTipEvent>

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

class MoveReroute : public EditorFixture {
protected:
    MoveReroute() { editor.installEventFilter(&tips); }

    // P (4,4)-(10,8) with its output S at (10,6); Q (QX,14)-(QX+6,18) with its input E at
    // (QX,16); one conduit from S to E turning at Column; with OnTheWay, R (20,10)-(24,14)
    // with pins on rows 11 and 13. The page's history starts here.
    void BuildCase(int qx, int column, bool onTheWay) {
        editor.SelectOnly(nullptr);
        editor.Page().Clear();
        PageBuilder b(editor.Page());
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
        editor.Page().SetCanvas(&editor.Canvas());
        editor.StartHistory();
        editor.Repaint();
        ResetTrace();
        tips.tips.clear();
    }

    TZkConduit* TheConduit() const {
        for (const auto& child : editor.Page().Children.Items())
            if (auto* conduit = dynamic_cast<TZkConduit*>(child.get())) return conduit;
        return nullptr;
    }
    std::vector<TRect> Bodies() const {
        std::vector<TRect> out;
        for (const auto& child : editor.Page().Children.Items()) {
            auto* block = dynamic_cast<TZkBlock*>(child.get());
            if (block && !dynamic_cast<TZkConduit*>(block) && !dynamic_cast<TZkHook*>(block)) out.push_back(block->Bounds);
        }
        return out;
    }

    StatusTips tips;
};

TEST_F(MoveReroute, TheFollowingConduitKeepsOffBodiesOrTheMoveIsRefused) {
    struct Case {
        const char* name;
        int qx, column;
        bool onTheWay;
        TPoint move; // of Q, in grid units
        bool refused;
    };
    const std::vector<Case> cases = {
        {"the end would come into Q's pin through Q's own body", 24, 17, false, {-11, 0}, false},
        {"the end would cross R's body on the pin's row, between R's pins", 34, 13, true, {0, -4}, false},
        {"Q left of P: no route of three pieces leaves P and enters Q from outside", 24, 17, false, {-20, 0}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BuildCase(k.qx, k.column, k.onTheWay);
        const QByteArray before = PageBytes();
        const int stepsBefore = editor.UndoPos();
        const TRect q = Named("Q")->Bounds;
        const QPoint grab = Px(q.Left + 3, q.Top + 1);
        const QPoint to = grab + QPoint(k.move.X * editor.ZoomLevel(), k.move.Y * editor.ZoomLevel());
        Drag(grab, {grab + QPoint(3, 3), to});
        Flush();

        EXPECT_FALSE(editor.IsMoving());
        // Whatever happened, the history holds the page as it is.
        EXPECT_EQ(editor.TakeSnapshot(), editor.History().At(editor.UndoPos()));
        ASSERT_NE(Named("Q"), nullptr);
        ASSERT_EQ(editor.SelCount(), 1);
        EXPECT_EQ(editor.SelectedObject(), Named("Q"));
        EXPECT_TRUE(NoDanglingPin());
        TZkConduit* conduit = TheConduit();
        ASSERT_NE(conduit, nullptr);
        TZkConnection* s = Named("P")->GetPins().GetConnection(0);
        TZkConnection* e = Named("Q")->GetPins().GetConnection(0);
        EXPECT_EQ(conduit->RouteStart(), s->Origin());
        EXPECT_EQ(conduit->RouteEnd(), e->Origin());
        EXPECT_EQ(s->ConnectedTo.IndexOf(conduit->StartPin()), 0);
        EXPECT_EQ(e->ConnectedTo.IndexOf(conduit->EndPin()), 0);
        EXPECT_TRUE(TouchesBodiesOnlyAtItsPins(*conduit, Bodies(), {s->Origin(), e->Origin()})) << RouteText(*conduit);
        if (k.refused) {
            EXPECT_TRUE(PageBytes() == before) << "a refused move leaves the page as it was";
            EXPECT_EQ(editor.UndoPos(), stepsBefore) << "a refused move adds no undo step";
            EXPECT_EQ(Named("Q")->Bounds, q);
            EXPECT_TRUE(Named("Q")->Selected);
            ASSERT_FALSE(tips.tips.isEmpty());
            EXPECT_TRUE(tips.tips.back().startsWith(QStringLiteral("Movimento cancelado")))
                << tips.tips.back().toStdString();
        } else {
            EXPECT_EQ(Named("Q")->Bounds, q.Offset(k.move.X, k.move.Y));
            EXPECT_EQ(editor.UndoPos(), stepsBefore + 1);
            EXPECT_TRUE(PageBytes() != before);
            for (const QString& tip : tips.tips) EXPECT_FALSE(tip.startsWith(QStringLiteral("Movimento cancelado")));
        }
    }
}

} // namespace
