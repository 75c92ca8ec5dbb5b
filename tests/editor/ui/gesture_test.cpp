// Mouse and key gestures on the page editor, with real mouse and key events.

#include "tests/editor/ui/editor_fixture.h"

namespace {

using Gestures = EditorFixture;

TEST_F(Gestures, ClickSelectsAndShiftClickToggles) {
    Click(Px(7, 7));
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{a}));
    EXPECT_TRUE(a->Selected);
    EXPECT_EQ(EditModesOf(controller), Selecting);
    EXPECT_EQ(Trace(), "SELECTION(1,1)");

    ResetTrace();
    Click(Px(22, 7), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{a, bBlock}));
    EXPECT_EQ(editor.Canvas().MultiSelection, 1);
    Click(Px(7, 7), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{bBlock}));
    EXPECT_FALSE(a->Selected);
    EXPECT_EQ(editor.Canvas().MultiSelection, 0);
    EXPECT_EQ(Trace(), "SELECTION(1,2)");

    // A plain click on another object selects only it; on nothing, clears the selection.
    Click(Px(7, 17));
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{c}));
    ResetTrace();
    Click(Px(50, 50));
    EXPECT_TRUE(controller.Selection().empty());
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(Trace(), "SELECTION(0,0) SELECTION(0,0) SELECTION(0,0)");
}

TEST_F(Gestures, ShiftClickWithoutMultiSelectSelectsOnlyTheObject) {
    controller.SetMultiSelect(false);
    Click(Px(7, 7));
    Click(Px(22, 7), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{bBlock}));
    Click(Px(22, 7), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{bBlock})); // not deselected
}

TEST_F(Gestures, RubberBandSelectsWhatItEnclosesInEitherDirection) {
    const QPoint from = Px(2, 2);
    const QPoint to = Px(13, 21);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Drag(reversed ? to : from, {Px(8, 12), reversed ? from : to});
        EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{a, c}));
        EXPECT_FALSE(controller.IsRubberBanding());
        Click(Px(50, 50));
    }
    // A band over nothing selects nothing.
    Drag(Px(40, 30), {Px(45, 40)});
    EXPECT_TRUE(controller.Selection().empty());
    EXPECT_EQ(EditModesOf(controller), 0);
}

TEST_F(Gestures, RubberBandAutoscrollsAtMostOneGridStepPerMove) {
    editor.SetHorzPosition(100);
    editor.SetVertPosition(100);
    const QPoint start(200, 200);
    Press(start);
    ASSERT_TRUE(controller.IsRubberBanding());
    Move(QPoint(-50, 150));
    EXPECT_EQ(editor.HorzPosition(), 90);
    EXPECT_EQ(editor.VertPosition(), 100);
    EXPECT_EQ(controller.BandRect().Left, 210); // the anchor stays on the same page point
    EXPECT_EQ(controller.BandRect().Right, 0);
    Move(QPoint(150, -1));
    EXPECT_EQ(editor.VertPosition(), 90);
    Release(QPoint(150, -1));
    EXPECT_FALSE(controller.IsRubberBanding());
}

// A left drag on A from grid (7, 7) at `zoom`, released at pixel x `to`: A's left edge.
struct DragCase {
    int zoom;
    int to; // pixel x of the last move
    int left;
};

class DragByGrid : public EditorFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragByGrid, MovesByWholeGridUnitsRoundingHalfToEven) {
    const DragCase& k = GetParam();
    editor.SetZoom(k.zoom);
    const QPoint press = Px(7, 7);
    const int snapshots = controller.History().Count();
    Drag(press, {press + QPoint(3, 0), QPoint(k.to, press.y())});
    EXPECT_EQ(a->Bounds.Left, k.left);
    EXPECT_EQ(a->Bounds.Width(), 6);
    EXPECT_EQ(a->Bounds.Top, 5);
    EXPECT_EQ(controller.History().Count(), snapshots + 1);
    EXPECT_EQ(EditModesOf(controller), Selecting);
    EXPECT_EQ(Trace(), "SELECTION(1,1) MOVING(1,0) MOVING(0,0)");
    EXPECT_TRUE(editor.horizontalScrollBar()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Zooms, DragByGrid,
                         ::testing::Values(DragCase{10, 75, 6}, DragCase{10, 85, 6}, DragCase{10, 95, 8},
                                           DragCase{10, 65, 4}, DragCase{6, 45, 6}, DragCase{6, 51, 6}, DragCase{6, 57, 8},
                                           DragCase{6, 39, 4}));

TEST_F(Gestures, TwoPixelsDoNotStartAMoveThreeDo) {
    const QPoint p = Px(7, 7);
    const int snapshots = controller.History().Count();
    Drag(p, {p + QPoint(2, -2)});
    EXPECT_EQ(controller.History().Count(), snapshots);
    EXPECT_EQ(Trace(), "SELECTION(1,1)");
    ResetTrace();
    Drag(p, {p + QPoint(0, 3)});
    // At zoom 10 three pixels start a move but leave the grid position as it was.
    EXPECT_EQ(a->Bounds, (TRect{5, 5, 11, 9}));
    EXPECT_EQ(controller.History().Count(), snapshots + 1);
    EXPECT_EQ(Trace(), "MOVING(1,0) MOVING(0,0)");
}

TEST_F(Gestures, PressOnOneOfSeveralSelectedMovesThemAll) {
    Click(Px(7, 7));
    Click(Px(7, 17), Qt::LeftButton, Qt::ShiftModifier);
    Drag(Px(7, 7), {Px(7, 7) + QPoint(3, 0), Px(10, 7)});
    EXPECT_EQ(a->Bounds.Left, 8);
    EXPECT_EQ(c->Bounds.Left, 8);
    EXPECT_EQ(controller.SelCount(), 2);
}

TEST_F(Gestures, MovesStayInsideGridBoundsAndIgnoreTheClientEdge) {
    EXPECT_EQ(controller.GridBounds(), (TRect{1, 1, 157, 227}));
    const QPoint p = Px(7, 7);
    Press(p);
    Move(p + QPoint(3, 0));
    Move(Px(4, 7));
    EXPECT_EQ(a->Bounds.Left, 2);
    Move(Px(2.2, 7)); // would put the left edge at 0: it stops at the page edge
    EXPECT_EQ(a->Bounds.Left, 1);
    Move(Px(4, 12)); // back inside, and down
    EXPECT_EQ(a->Bounds.Left, 2);
    EXPECT_EQ(a->Bounds.Top, 10);
    Move(QPoint(1, p.y())); // within the dead band at the client edge
    EXPECT_EQ(a->Bounds.Left, 2);
    Move(QPoint(editor.ClientWidth() - 1, p.y()));
    EXPECT_EQ(a->Bounds.Left, 2);
    Release(Px(4, 12));
    EXPECT_EQ(a->Bounds.Left, 2);
}

TEST_F(Gestures, UndraggedRightReleaseOpensThePropertiesUnlessTheObjectHandlesIt) {
    int opened = 0;
    controller.SetOnEditSelectedProps([&] { ++opened; });
    Click(Px(7, 7), Qt::RightButton);
    EXPECT_EQ(opened, 1);
    Drag(Px(7, 7), {Px(7, 7) + QPoint(5, 0)}, Qt::RightButton); // dragged: nothing
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(a->Bounds.Left, 5); // a right drag moves nothing
    Click(Px(7, 7));              // left: no properties
    EXPECT_EQ(opened, 1);
}

TEST_F(Gestures, DeleteRemovesTheSelectionWithItsConduits) {
    PageBuilder b(controller.Page());
    b.Wire(aOut, bIn);
    b.WireThroughHook({cOut, label->Pins.GetConnection(0), bBlock->AddPin()}, {16, 17});
    controller.Page().SetCanvas(&editor.Canvas());
    ASSERT_EQ(Conduits(), 4);
    // Marked by a search: the conduit from C to the hook, which the merge of the idle hook frees.
    controller.HighlightOnly(cOut->ConnectedTo.GetConnection(0)->Block());

    Click(Px(22, 7)); // B: its conduit to A and its conduit to the hook go with it
    ResetTrace();
    const int snapshots = controller.History().Count();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Named("S1"), nullptr);
    EXPECT_TRUE(controller.Selection().empty());
    EXPECT_TRUE(controller.Highlights().empty()); // the freed conduit is no longer highlighted
    controller.HighlightOnly(nullptr);            // and is never touched again
    // The hook left with two ends is replaced by one conduit from C to the label.
    EXPECT_EQ(Hooks(), 0);
    EXPECT_EQ(Conduits(), 1);
    EXPECT_EQ(aOut->ConnectedTo.Count(), 0);
    EXPECT_TRUE(NodeOf(cOut).count(label->Pins.GetConnection(0)));
    EXPECT_TRUE(NoDanglingPin());
    EXPECT_EQ(controller.History().Count(), snapshots + 1);
    EXPECT_TRUE(controller.IsModified());
    EXPECT_EQ(Trace(), "SELECTION(0,0)");

    int blocks, primitives, hooks, conduits, labels;
    controller.CountObjects(blocks, primitives, hooks, conduits, labels);
    EXPECT_EQ((std::vector<int>{blocks, primitives, hooks, conduits, labels}), (std::vector<int>{2, 0, 0, 1, 1}));

    // Delete with nothing selected does nothing.
    Key(Qt::Key_Delete);
    EXPECT_EQ(controller.History().Count(), snapshots + 1);
}

TEST_F(Gestures, DeletingASelectedConduitLeavesItsBlocks) {
    PageBuilder b(controller.Page());
    TZkConduit* ab = b.Wire(aOut, bIn);
    controller.Page().SetCanvas(&editor.Canvas());
    Click(Px(15, 7));
    ASSERT_EQ(controller.SelectedObject(), ab);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Conduits(), 0);
    EXPECT_EQ(aOut->ConnectedTo.Count(), 0);
    EXPECT_EQ(bIn->ConnectedTo.Count(), 0);
    EXPECT_TRUE(Named("E1") && Named("S1"));
}

// A floating insertion in progress: Object (owned by the clipboard page) follows the mouse.
class Floating : public EditorFixture {
protected:
    Floating() {
        PageBuilder b(clipboard);
        floating = b.Block("F1", {30, 25, 34, 28});
        controller.InsertFloating(floating);
        Flush();
        ResetTrace();
    }
    TZkPageSource clipboard;
    TZkBlock* floating = nullptr;
};

TEST_F(Floating, EscapeCancelsTheMoveWithoutFreeingTheClipboardsObject) {
    host.releaseResult = 1; // the main window had nothing to release
    const int children = controller.Page().Count();
    Key(Qt::Key_Escape);
    EXPECT_EQ(clipboard.IndexOfChild(floating), 0); // still the clipboard's, not freed
    EXPECT_EQ(controller.Page().Count(), children);
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_TRUE(controller.Selection().empty());
    EXPECT_TRUE(editor.KeptPicture().isNull());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.front().message, WM_SRC_RELEASE); // sent at once
    EXPECT_EQ(Trace(), "RELEASE(0,0) SELECTION(0,0) MOVING(0,0)");
}

TEST_F(Floating, DeleteWhileAddingLeavesTheFloatingObjectAlone) {
    Key(Qt::Key_Delete);
    EXPECT_EQ(clipboard.IndexOfChild(floating), 0);
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{floating}));
    EXPECT_TRUE(controller.IsFloating());
}

TEST_F(Floating, EscapeRereadsTheStateAfterTheMainWindowEndedTheInsertion) {
    // The main window cancels the insertion itself while RELEASE runs, as it does on a
    // floating insertion it holds: the editor must not act on what it saw before.
    host.releaseResult = 1;
    host.onMessage = [&](const RecordingSrcHost::Message& m) {
        if (m.message != WM_SRC_RELEASE) return;
        controller.CancelFloating(nullptr, false);
    };
    Key(Qt::Key_Escape);
    EXPECT_EQ(clipboard.IndexOfChild(floating), 0);
    EXPECT_EQ(EditModesOf(controller), 0);
    EXPECT_EQ(controller.History().Count(), 1); // no move snapshot for a cancelled insertion
}

TEST_F(Gestures, ModeMessagesFollowTheTools) {
    controller.Select(a);
    Flush();
    ResetTrace();
    controller.BeginMove(Px(7, 7).x(), Px(7, 7).y());
    controller.EndMove(false);
    EXPECT_EQ(Trace(), "MOVING(1,0) MOVING(0,0)");
    ResetTrace();
    controller.BeginConduit(aOut);
    EXPECT_EQ(Trace(), "SELECTION(1,1) CONDUITDRAW(1,0)");
    ResetTrace();
    Key(Qt::Key_Escape);
    EXPECT_EQ(Trace(), "SELECTION(0,0) CONDUITDRAW(0,0) SELECTION(0,0) SELECTION(0,0)");
    ResetTrace();
    // A rubber band tells nothing of itself.
    Press(Px(60, 40));
    Move(Px(70, 50));
    ASSERT_TRUE(controller.IsRubberBanding());
    EXPECT_EQ(Trace(), "SELECTION(0,0)");
    Release(Px(70, 50));
}

TEST_F(Gestures, SelectionQueriesAndClassRules) {
    EXPECT_EQ(controller.Selected(0), nullptr);
    controller.Select(a);
    controller.Select(nullptr);
    controller.Select(a);
    EXPECT_EQ(controller.SelCount(), 1);
    EXPECT_EQ(controller.Selected(1), nullptr);
    EXPECT_TRUE(controller.CanCopySelection());
    controller.BeginMove(Px(7, 7).x(), Px(7, 7).y());
    EXPECT_FALSE(controller.CanCopySelection());
    controller.EndMove(false);
    PageBuilder b(controller.Page());
    TZkHook* hook = b.Hook(40, 40);
    controller.SelectOnly(hook);
    EXPECT_FALSE(controller.CanCopySelection());

    EXPECT_FALSE(controller.IsClassAllowed("TZkMacConnIN"));
    EXPECT_FALSE(controller.IsClassAllowed("TZkMacConnOUT"));
    EXPECT_TRUE(controller.IsClassAllowed("TZkLabel"));
    EXPECT_TRUE(controller.IsClassNameAllowed(QStringLiteral("TZkMacConnector"))); // the class itself only
    EXPECT_TRUE(controller.IsClassNameAllowed(QStringLiteral("NoSuchClass")));
    editor.SetPageKind(TZkPageSource::KindMacroPage);
    EXPECT_EQ(ColorScheme, 1);
    EXPECT_FALSE(controller.IsClassAllowed("TZkLabel"));
    EXPECT_TRUE(controller.IsClassAllowed("TZkMacConnIN"));
    editor.SetPageKind(TZkPageSource::KindPage);
    EXPECT_EQ(ColorScheme, 0);
}

TEST_F(Gestures, HighlightsAreReplacedAndScrolledIntoView) {
    controller.HighlightOnly(a);
    controller.HighlightOnly(label, true);
    EXPECT_FALSE(a->Highlighted);
    EXPECT_TRUE(label->Highlighted);
    EXPECT_EQ(controller.Highlights(), (std::vector<TZkControl*>{label}));
    PageBuilder b(controller.Page());
    TZkBlock* far = b.Block("Longe", {120, 150, 126, 154});
    far->SetCanvas(&editor.Canvas());
    controller.SelectOnly(far, true);
    const TRect r = far->PixelRect();
    EXPECT_GE(r.Left, 0);
    EXPECT_LE(r.Right, editor.ClientWidth());
    EXPECT_LE(r.Bottom, editor.ClientHeight());
    EXPECT_EQ(r.Right + 2 * controller.Zoom(), editor.ClientWidth());
}

} // namespace
