// Drawing conduits with the mouse: pin to pin, pin to conduit (a hook), branches, cancelling.

#include "tests/editor/ui/editor_fixture.h"
#include "tests/support/required.h"

namespace {

class ConduitDrawing : public EditorFixture, public ::testing::WithParamInterface<int> {
protected:
    ConduitDrawing() {
        editor.SetZoom(GetParam());
        Flush();
        host.Clear();
    }
    // A pixel just inside the block's right edge at the pin row: a release there over the
    // free pin starts a conduit.
    QPoint OnOutPin(double x, double y) const { return Px(x, y) - QPoint(1, 0); }

    // Clicks A's output pin and checks that drawing began.
    void StartAtA() {
        Click(OnOutPin(11, 7));
        ASSERT_TRUE(controller.IsDrawingConduit());
        ASSERT_NE(controller.NewConduit(), nullptr);
        ASSERT_EQ(controller.StartConnection(), aOut);
        ASSERT_EQ(controller.SelectedObject(), controller.NewConduit());
    }
};

TEST_P(ConduitDrawing, PinToPin) {
    const int snapshots = controller.History().Count();
    StartAtA();
    Move(Px(15, 7));
    Move(Px(20, 7) + QPoint(1, 0)); // over B's pin
    Release(Px(20, 7) + QPoint(1, 0));
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(controller.NewConduit(), nullptr);
    ASSERT_EQ(Conduits(), 1);
    ASSERT_EQ(aOut->ConnectedTo.Count(), 1);
    auto* conduit = dynamic_cast<TZkConduit*>(aOut->ConnectedTo.GetConnection(0)->Block());
    ASSERT_NE(conduit, nullptr);
    EXPECT_EQ(conduit->EndPin()->ConnectedTo.GetConnection(0), bIn);
    EXPECT_EQ(bIn->ConnectedTo.GetConnection(0), conduit->EndPin());
    EXPECT_EQ(conduit->RouteStart(), (TPoint{11, 7}));
    EXPECT_EQ(conduit->RouteEnd(), (TPoint{20, 7}));
    EXPECT_FALSE(conduit->Routing);
    EXPECT_EQ(controller.History().Count(), snapshots + 1);
    EXPECT_TRUE(NoDanglingPin());
    // A selected, the conduit selected in its place, drawing on; the conduit deselected,
    // drawing off, nothing selected.
    EXPECT_EQ(Trace(), "SELECTION(1,1) SELECTION(1,1) CONDUITDRAW(1,0) SELECTION(0,0) CONDUITDRAW(0,0) SELECTION(0,0)");
}

TEST_P(ConduitDrawing, PinToConduitMakesAHookAndOneNode) {
    PageBuilder b(controller.Page());
    b.Wire(aOut, bIn);
    controller.Page().SetCanvas(&editor.Canvas());
    // From C's pin up to the conduit; at low zoom the release lies half a unit beside it.
    Click(OnOutPin(11, 17));
    ASSERT_TRUE(controller.IsDrawingConduit());
    const QPoint onConduit = Px(15, 7) + QPoint(0, controller.Zoom() <= 4 ? 1 : 0);
    Move(Px(15, 12));
    Move(onConduit);
    Release(onConduit);
    EXPECT_EQ(EditModesOf(controller), 0);
    ASSERT_EQ(Hooks(), 1);
    EXPECT_EQ(Conduits(), 3);
    TZkHook* hook = nullptr;
    for (const auto& child : controller.Page().Children.Items())
        if (auto* h = dynamic_cast<TZkHook*>(child.get())) hook = h;
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->Bounds.TopLeft(), (TPoint{15, 7})); // on the conduit
    EXPECT_EQ(hook->LinkCount(), 3);
    const std::set<TZkConnection*> node = NodeOf(aOut);
    EXPECT_TRUE(node.count(bIn));
    EXPECT_TRUE(node.count(cOut));
    EXPECT_TRUE(NoDanglingPin());
}

TEST_P(ConduitDrawing, BranchFromAConduitToAPin) {
    PageBuilder b(controller.Page());
    TZkConduit* ab = b.Wire(aOut, bIn);
    controller.Page().SetCanvas(&editor.Canvas());
    Click(Px(15, 7));
    ASSERT_EQ(controller.SelectedObject(), ab);
    int opened = 0;
    controller.SetOnEditSelectedProps([&] { ++opened; });
    Click(Px(15, 7), Qt::RightButton); // a branch starts at the point
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(controller.IsDrawingConduit());
    ASSERT_EQ(Hooks(), 1);
    Move(Px(15, 17));
    Move(Px(11.4, 17));
    Click(Px(11.4, 17)); // fixes the corner
    Move(OnOutPin(11, 17));
    Release(OnOutPin(11, 17));
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(Hooks(), 1);
    EXPECT_EQ(Conduits(), 3);
    const std::set<TZkConnection*> node = NodeOf(cOut);
    EXPECT_TRUE(node.count(aOut) && node.count(bIn));
    EXPECT_TRUE(NoDanglingPin());
}

TEST_P(ConduitDrawing, EscapeHalfwayLeavesNothingBehind) {
    PageBuilder b(controller.Page());
    b.Wire(aOut, bIn);
    controller.Page().SetCanvas(&editor.Canvas());
    const QByteArray before = PageBytes();
    const int snapshots = controller.History().Count();
    // From a pin, one corner fixed.
    Click(OnOutPin(11, 17));
    Move(Px(16, 17));
    Click(Px(16, 17));
    Move(Px(16, 22));
    Key(Qt::Key_Escape);
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(controller.NewConduit(), nullptr);
    EXPECT_EQ(PageBytes(), before);
    // A branch from the conduit: the hook made for it goes too, the conduit is whole again.
    Click(Px(15, 7));
    Click(Px(15, 7), Qt::RightButton);
    ASSERT_EQ(Hooks(), 1);
    Move(Px(15, 12));
    Key(Qt::Key_Delete); // Delete cancels the drawing the same way
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(Hooks(), 0);
    EXPECT_EQ(Conduits(), 1);
    EXPECT_EQ(PageBytes(), before);
    // The page was put back from its bytes: its elements are new objects.
    EXPECT_TRUE(NodeOf(Required(Named("E1"), "E1").GetPins().GetConnection(0))
                    .count(Required(Named("S1"), "S1").GetPins().GetConnection(0)));
    EXPECT_TRUE(NoDanglingPin());
    EXPECT_EQ(controller.History().Count(), snapshots);
}

TEST_P(ConduitDrawing, ReleaseOnTheStartPinCancels) {
    StartAtA();
    Move(Px(14, 7));
    Move(OnOutPin(11, 7));
    Release(OnOutPin(11, 7));
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(Conduits(), 0);
    EXPECT_EQ(aOut->ConnectedTo.Count(), 0);
}

TEST_P(ConduitDrawing, RightReleaseEndsItOpenAndUndoIsRefusedWhileDrawing) {
    const int snapshots = controller.History().Count();
    controller.SaveUndoState();
    StartAtA();
    EXPECT_FALSE(controller.CanUndo());
    Move(Px(17, 7));
    Click(Px(17, 7), Qt::RightButton);
    EXPECT_EQ(EditModesOf(controller), 0);
    ASSERT_EQ(Conduits(), 1);
    auto* conduit = dynamic_cast<TZkConduit*>(aOut->ConnectedTo.GetConnection(0)->Block());
    ASSERT_NE(conduit, nullptr);
    EXPECT_EQ(conduit->EndPin()->ConnectedTo.Count(), 0); // open end
    EXPECT_EQ(conduit->RouteEnd(), (TPoint{17, 7}));
    EXPECT_EQ(controller.History().Count(), snapshots + 2);
    EXPECT_TRUE(controller.CanUndo());
}

TEST_P(ConduitDrawing, AReleaseOnAWiredConduitEndNeverCutsIt) {
    PageBuilder b(controller.Page());
    b.Wire(aOut, bIn);
    controller.Page().SetCanvas(&editor.Canvas());
    // Released on the end of A's conduit at B's pin (the conduit answers before the block): a
    // split there would take that end off B's pin. Nothing is joined and the drawing goes on.
    Click(OnOutPin(11, 17));
    ASSERT_TRUE(controller.IsDrawingConduit());
    Move(Px(20, 17));
    Click(Px(20, 17));
    Move(Px(20, 7));
    Release(Px(20, 7));
    EXPECT_TRUE(controller.IsDrawingConduit());
    EXPECT_EQ(bIn->ConnectedTo.Count(), 1);
    EXPECT_EQ(Hooks(), 0);
    // A branch is not started there either.
    Key(Qt::Key_Escape);
    Click(Px(15, 7));
    controller.BeginConduitFromConduit(dynamic_cast<TZkConduit*>(controller.SelectedObject()), Px(20, 7).x(), Px(20, 7).y());
    EXPECT_FALSE(controller.IsDrawingConduit());
    EXPECT_EQ(Hooks(), 0);
    EXPECT_TRUE(NodeOf(aOut).count(bIn));
    EXPECT_TRUE(NoDanglingPin());
}

// The route follows no move made over a pin, so the pointer may reach its target with no route
// behind it: the conduit still gets one (a conduit is never wired without a route).
TEST_P(ConduitDrawing, ATargetReachedWithoutARouteGetsOne) {
    TPageEditController& edit = controller;
    // From A's pin moved straight onto B's pin.
    StartAtA();
    Move(Px(20, 7) + QPoint(1, 0));
    Release(Px(20, 7) + QPoint(1, 0));
    EXPECT_FALSE(edit.IsDrawingConduit());
    // From C's pin, released on A's conduit with no move the route followed: a hook there.
    Click(OnOutPin(11, 17));
    ASSERT_TRUE(edit.IsDrawingConduit());
    Click(Px(15, 7));
    EXPECT_FALSE(edit.IsDrawingConduit());
    EXPECT_EQ(Hooks(), 1);
    EXPECT_EQ(Conduits(), 3);
    for (const auto& child : controller.Page().Children.Items()) {
        if (auto* conduit = dynamic_cast<TZkConduit*>(child.get())) {
            EXPECT_GT(conduit->Segments.Count(), 0) << "a conduit wired without a route";
        }
    }
    EXPECT_TRUE(EveryEndOnItsPin());
    EXPECT_TRUE(NodeOf(cOut).count(bIn));
    EXPECT_TRUE(NoDanglingPin());
}

// A release on a conduit that the route's last leg does not reach in line cancels the drawing:
// the conduit is not split for it, and the page is exactly as it was, with no undo step.
TEST_P(ConduitDrawing, ALastLegOutOfLineWithAConduitLeavesItWhole) {
    PageBuilder b(controller.Page());
    b.Wire(aOut, bIn);
    controller.Page().SetCanvas(&editor.Canvas());
    TPageEditController& edit = controller;
    edit.StartHistory();
    const QByteArray before = PageBytes();
    const int step = edit.UndoPos();
    Click(OnOutPin(11, 17));
    Move(Px(13, 17));
    Click(Px(13, 17)); // the route's last leg: (11,17)-(13,17)
    Click(Px(16, 7));  // on the conduit, with no move the route followed
    EXPECT_FALSE(edit.IsDrawingConduit());
    EXPECT_EQ(Hooks(), 0);
    EXPECT_EQ(PageBytes(), before);
    EXPECT_EQ(edit.UndoPos(), step);
    EXPECT_EQ(edit.TakeSnapshot(), edit.History().At(edit.UndoPos()));
}

INSTANTIATE_TEST_SUITE_P(Zooms, ConduitDrawing, ::testing::Values(2, 10, 20));

} // namespace
