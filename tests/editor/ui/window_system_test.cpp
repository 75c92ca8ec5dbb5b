// What the window system does to the page editor's mouse state: a modal dialog opened by a
// double click takes the release of the press, and the pointer or the focus leaving the page
// takes away what the status bar says about the pin under the pointer. The events go through
// the window system one by one (tests/editor/ui/window_mouse.h), with the dialog really opening
// in between.

#include "editor/ui/control_props.h"
#include "tests/editor/ui/editor_fixture.h"
#include "tests/editor/ui/window_mouse.h"

#include <QLineEdit>
#include <QStatusTipEvent>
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
            pressedWhileOpen = editor.IsPressed();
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
    EXPECT_FALSE(editor.IsPressed());
    ResetTrace();

    mouse.Move(view, onBlock + QPoint(40, 30));
    mouse.Move(view, onBlock + QPoint(80, 60));
    EXPECT_EQ(a->Bounds.Left, before.Left);
    EXPECT_EQ(a->Bounds.Top, before.Top);
    EXPECT_EQ(EditModesOf(editor.Controller()), Selecting); // idle, the block still selected
    EXPECT_EQ(editor.SelectedObjects(), (std::vector<TZkControl*>{a}));
    EXPECT_TRUE(editor.CanUndo());
    EXPECT_TRUE(editor.CanCopySelection());
    EXPECT_EQ(Trace(), "");

    // The next click lands where it is, as any click: on another block it selects that block.
    mouse.Press(view, Px(22, 7));
    mouse.Release(view, Px(22, 7));
    EXPECT_EQ(editor.SelectedObjects(), (std::vector<TZkControl*>{bBlock}));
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
    EXPECT_FALSE(editor.IsPressed());
    EXPECT_EQ(EditModesOf(editor.Controller()), Selecting);
    EXPECT_EQ(a->Bounds.Top, before.Top);

    // A move under way drops where it is, with its undo step, when a modal window opens.
    const int snapshots = editor.History().Count();
    Press(Px(7, 7));
    Move(Px(7, 7) + QPoint(0, 30));
    Move(Px(7, 7) + QPoint(0, 40));
    ASSERT_TRUE(editor.IsMoving());
    const int movedTop = a->Bounds.Top;
    EXPECT_NE(movedTop, before.Top);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(&editor, &blocked);
    EXPECT_EQ(EditModesOf(editor.Controller()), Selecting);
    EXPECT_FALSE(editor.IsPressed());
    EXPECT_EQ(editor.History().Count(), snapshots + 1);
    Send(QEvent::MouseMove, Px(7, 7) + QPoint(0, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->Bounds.Top, movedTop);

    // A rubber band ends with its selection.
    Click(Px(50, 40));
    Press(Px(2, 2));
    Move(Px(13, 21));
    ASSERT_TRUE(editor.IsRubberBanding());
    QCoreApplication::sendEvent(&editor, &blocked);
    EXPECT_EQ(editor.SelectedObjects(), (std::vector<TZkControl*>{a, c}));
    EXPECT_EQ(EditModesOf(editor.Controller()), Selecting);
}

// The status bar's text about a free pin under the pointer goes when the pointer leaves the
// page or the page loses the focus.
TEST(PinHint, GoesWhenThePointerLeavesOrTheFocusGoes) {
    ScopedPrompter prompter;
    QWidget window;
    window.resize(900, 500);
    TEditPage* editor = new TEditPage(&window);
    editor->setGeometry(0, 0, 640, 480);
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->setGeometry(660, 10, 200, 30);
    PageBuilder b(editor->Page());
    TZkBlock* block = b.Block("E1", {5, 5, 11, 9});
    b.Pin(block, "S", 6, 2, TZkDirection(1));
    editor->Page().SetCanvas(&editor->Canvas());
    std::vector<QString> tips;
    struct Tips : QObject {
        std::vector<QString>& seen;
        explicit Tips(std::vector<QString>& s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::StatusTip) seen.push_back(static_cast<QStatusTipEvent*>(event)->tip());
            return false;
        }
    } recorder(tips);
    window.installEventFilter(&recorder);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    editor->setFocus();
    QCoreApplication::processEvents();

    QWidget* view = editor->viewport();
    const QPoint onPin(11 * editor->ZoomLevel(), 7 * editor->ZoomLevel());
    WindowMouse mouse;
    const auto overPin = [&] {
        tips.clear();
        mouse.Move(view, onPin + QPoint(0, 40));
        mouse.Move(view, onPin);
        return !tips.empty() && tips.back().startsWith(QStringLiteral("Pino livre: "));
    };
    ASSERT_TRUE(overPin());
    mouse.Move(elsewhere, QPoint(5, 5));
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.back(), QString()) << "the pin hint stayed after the pointer left the page";

    ASSERT_TRUE(overPin());
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->hasFocus());
    EXPECT_EQ(tips.back(), QString()) << "the pin hint stayed after the page lost the focus";
}

} // namespace
