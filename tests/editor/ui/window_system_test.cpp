// What the window system does to the page editor's mouse state: a modal dialog opened by a
// double click takes the release of the press. The events go through the window system one by
// one (tests/editor/ui/window_mouse.h), with the dialog really opening in between.

#include "editor/ui/control_props.h"
#include "tests/editor/ui/editor_fixture.h"
#include "tests/editor/ui/window_mouse.h"

#include <QTimer>

namespace {

using WindowSystem = EditorFixture;

// A double click on a block opens its properties from a zero-delay timer, right after the
// second press; the person lets go of the button while the dialog is up, so the release goes
// to the dialog. Nothing of the press may outlive the dialog: the next move with no button
// held moves nothing, and Undo and Duplicate are offered again at once.
TEST_F(WindowSystem, NoPressOutlivesTheModalDialogADoubleClickOpens) {
    editor.SaveUndoState(); // something to undo
    ConnectPropertiesDialog(editor);
    QWidget* view = editor.viewport();
    const QPoint onBlock = Px(7, 7);
    const TRect before = a->Bounds;
    WindowMouse mouse;
    int dialogs = 0;
    bool pressedWhileOpen = true;
    SetPropsDialogRunner([&](TFormControlProps& dialog) {
        ++dialogs;
        QTimer::singleShot(0, &dialog, [&] {
            pressedWhileOpen = editor.Pressed;
            mouse.Release(view, onBlock); // the dialog's, not the page's
            dialog.reject();
        });
        return dialog.exec();
    });
    struct Restore {
        ~Restore() { SetPropsDialogRunner(nullptr); }
    } restore;

    mouse.Press(view, onBlock);
    mouse.Release(view, onBlock);
    mouse.Press(view, onBlock); // a double click: the dialog opens and closes in here
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(mouse.Held(), Qt::NoButton);
    EXPECT_FALSE(pressedWhileOpen) << "the press outlived the dialog's opening";
    EXPECT_FALSE(editor.Pressed);
    ResetTrace();

    mouse.Move(view, onBlock + QPoint(40, 30));
    mouse.Move(view, onBlock + QPoint(80, 60));
    EXPECT_EQ(a->Bounds.Left, before.Left);
    EXPECT_EQ(a->Bounds.Top, before.Top);
    EXPECT_EQ(editor.State, Selecting); // idle, the block still selected
    EXPECT_EQ(editor.Selection, (std::vector<TZkControl*>{a}));
    EXPECT_TRUE(editor.CanUndo());
    EXPECT_TRUE(editor.CanCopySelection());
    EXPECT_EQ(Trace(), "");

    // The next click lands where it is, as any click: on another block it selects that block.
    mouse.Press(view, Px(22, 7));
    mouse.Release(view, Px(22, 7));
    EXPECT_EQ(editor.Selection, (std::vector<TZkControl*>{bBlock}));
    EXPECT_EQ(a->Bounds.Left, before.Left);
    EXPECT_EQ(a->Bounds.Top, before.Top);
    EXPECT_EQ(bBlock->Bounds.Left, 20);
}

// A release that another window took ends the press at the next move however it was lost,
// and a move or a rubber band under way ends as a release would end it.
TEST_F(WindowSystem, APressWhoseReleaseWentElsewhereEndsAtTheNextMove) {
    const TRect before = a->Bounds;
    Press(Px(7, 7));
    Send(QEvent::MouseMove, Px(7, 7) + QPoint(0, 25), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(editor.Pressed);
    EXPECT_EQ(editor.State, Selecting);
    EXPECT_EQ(a->Bounds.Top, before.Top);

    // A move under way drops where it is, with its undo step, when a modal window opens.
    const int snapshots = editor.UndoList.Count();
    Press(Px(7, 7));
    Move(Px(7, 7) + QPoint(0, 30));
    Move(Px(7, 7) + QPoint(0, 40));
    ASSERT_TRUE(editor.State & Moving);
    const int movedTop = a->Bounds.Top;
    EXPECT_NE(movedTop, before.Top);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(&editor, &blocked);
    EXPECT_EQ(editor.State, Selecting);
    EXPECT_FALSE(editor.Pressed);
    EXPECT_EQ(editor.UndoList.Count(), snapshots + 1);
    Send(QEvent::MouseMove, Px(7, 7) + QPoint(0, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->Bounds.Top, movedTop);

    // A rubber band ends with its selection.
    Click(Px(50, 40));
    Press(Px(2, 2));
    Move(Px(13, 21));
    ASSERT_TRUE(editor.State & SelectBox);
    QCoreApplication::sendEvent(&editor, &blocked);
    EXPECT_EQ(editor.Selection, (std::vector<TZkControl*>{a, c}));
    EXPECT_EQ(editor.State, Selecting);
}

} // namespace
