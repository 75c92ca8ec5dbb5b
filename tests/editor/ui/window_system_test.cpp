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

// Keeps every text the window's status bar is given, in order.
class StatusTexts : public QObject {
public:
    std::vector<QString> seen;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StatusTip) seen.push_back(static_cast<QStatusTipEvent*>(event)->tip());
        return false;
    }
};

// A double click on a block opens its properties from a zero-delay timer, right after the
// second press; the person lets go of the button while the dialog is up, so the release goes
// to the dialog. Nothing of the press may outlive the dialog: the next move with no button
// held moves nothing, and Undo and Duplicate are offered again at once.
TEST_F(WindowSystem, NoPressOutlivesTheModalDialogADoubleClickOpens) {
    controller.SaveUndoState(); // something to undo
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
            pressedWhileOpen = controller.IsPressed();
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
    EXPECT_FALSE(controller.IsPressed());
    ResetTrace();

    mouse.Move(view, onBlock + QPoint(40, 30));
    mouse.Move(view, onBlock + QPoint(80, 60));
    EXPECT_EQ(a->Bounds.Left, before.Left);
    EXPECT_EQ(a->Bounds.Top, before.Top);
    EXPECT_EQ(EditModesOf(controller), Selecting); // idle, the block still selected
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{a}));
    EXPECT_TRUE(controller.CanUndo());
    EXPECT_TRUE(controller.CanCopySelection());
    EXPECT_EQ(Trace(), "");

    // The next click lands where it is, as any click: on another block it selects that block.
    mouse.Press(view, Px(22, 7));
    mouse.Release(view, Px(22, 7));
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{bBlock}));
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
    EXPECT_FALSE(controller.IsPressed());
    EXPECT_EQ(EditModesOf(controller), Selecting);
    EXPECT_EQ(a->Bounds.Top, before.Top);

    // A move under way drops where it is, with its undo step, when a modal window opens.
    const int snapshots = controller.History().Count();
    Press(Px(7, 7));
    Move(Px(7, 7) + QPoint(0, 30));
    Move(Px(7, 7) + QPoint(0, 40));
    ASSERT_TRUE(controller.IsMoving());
    const int movedTop = a->Bounds.Top;
    EXPECT_NE(movedTop, before.Top);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(&editor, &blocked);
    EXPECT_EQ(EditModesOf(controller), Selecting);
    EXPECT_FALSE(controller.IsPressed());
    EXPECT_EQ(controller.History().Count(), snapshots + 1);
    Send(QEvent::MouseMove, Px(7, 7) + QPoint(0, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->Bounds.Top, movedTop);

    // A rubber band ends with its selection.
    Click(Px(50, 40));
    Press(Px(2, 2));
    Move(Px(13, 21));
    ASSERT_TRUE(controller.IsRubberBanding());
    QCoreApplication::sendEvent(&editor, &blocked);
    EXPECT_EQ(controller.Selection(), (std::vector<TZkControl*>{a, c}));
    EXPECT_EQ(EditModesOf(controller), Selecting);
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
    PageBuilder b(editor->Controller().Page());
    TZkBlock* block = b.Block("E1", {5, 5, 11, 9});
    b.Pin(block, "S", 6, 2, TZkDirection(1));
    editor->Controller().Page().SetCanvas(&editor->Canvas());
    StatusTexts recorder;
    std::vector<QString>& tips = recorder.seen;
    window.installEventFilter(&recorder);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    editor->setFocus();
    QCoreApplication::processEvents();

    QWidget* view = editor->viewport();
    // Just inside the block's right edge, where a click starts a conduit from the pin.
    const QPoint onPin(11 * editor->Controller().Zoom() - 1, 7 * editor->Controller().Zoom());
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

// The status bar's texts as the window shows them, for a page editor in a window of its own.
class StatusBarHints : public EditorFixture, public ::testing::WithParamInterface<int> {
protected:
    StatusBarHints() {
        editor.SetZoom(GetParam());
        editor.installEventFilter(&recorder);
        Flush();
    }
    QString Shown() const { return recorder.seen.empty() ? QString() : recorder.seen.back(); }
    bool PinHintShown() const { return Shown().startsWith(QStringLiteral("Pino livre: ")); }
    int Zoom() { return controller.Zoom(); }

    StatusTexts recorder;
    WindowMouse mouse;
};

// Across the whole reach of A's free output pin (on the block's right edge) and past it, on
// both sides of the edge: wherever the hint says a click starts a conduit, a click starts one,
// and nowhere else.
TEST_P(StatusBarHints, ThePinHintShowsExactlyWhereAClickStartsAConduit) {
    QWidget* view = editor.viewport();
    const QPoint pin(11 * Zoom(), 7 * Zoom());
    const QPoint away = Px(40, 30);
    int inside = 0, outside = 0;
    for (int dy : {-7, 0, 4})
        for (int dx = -12; dx <= 12; ++dx) {
            const QPoint p = pin + QPoint(dx, dy);
            SCOPED_TRACE(testing::Message() << "(" << dx << ", " << dy << ") from the pin");
            mouse.Move(view, away, 500); // long enough after the last click for no double click
            mouse.Move(view, p);
            const bool hinted = PinHintShown();
            mouse.Press(view, p);
            mouse.Release(view, p);
            const bool started = controller.IsDrawingConduit();
            EXPECT_EQ(hinted, started);
            if (started) {
                (dx < 0 ? inside : outside) += 1;
                Key(Qt::Key_Escape);
            }
            mouse.Press(view, away, Qt::LeftButton, 500);
            mouse.Release(view, away);
        }
    // A click starts one just inside the edge, never beyond it (the press there starts a band).
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

// The pin's hint goes once a conduit is being drawn from it, and a hint that says why a
// drawing was cancelled goes with whatever comes next: a glide over the page, an arrow key that
// scrolls, a typed letter, a move of a block. The pin's hint itself stays while the pointer is
// on the pin, a key pressed there or not.
TEST_P(StatusBarHints, AHintGoesWithTheActionItDescribes) {
    QWidget* view = editor.viewport();
    const QPoint onPin = Px(11, 7) - QPoint(1, 0);
    mouse.Move(view, Px(40, 30), 500);
    mouse.Move(view, onPin);
    ASSERT_TRUE(PinHintShown());
    Key(Qt::Key_A);
    EXPECT_TRUE(PinHintShown()) << "a key took the pin's hint away while the pointer is on the pin";

    // A drawing from A's pin whose last leg ends one row below B's pin: released on the pin,
    // it is cancelled.
    const auto cancelADrawing = [&] {
        const QPoint pin = Px(11, 7) - QPoint(1, 0);
        mouse.Move(view, Px(40, 30), 500);
        mouse.Move(view, pin);
        mouse.Press(view, pin);
        mouse.Release(view, pin);
        ASSERT_TRUE(controller.IsDrawingConduit());
        EXPECT_EQ(Shown(), QString()) << "the pin hint stayed while the conduit is drawn";
        mouse.Move(view, Px(15, 7));
        mouse.Move(view, Px(15, 12));
        EXPECT_EQ(Shown(), QString());
        mouse.Press(view, Px(15, 12));
        mouse.Release(view, Px(15, 12));
        mouse.Move(view, Px(18, 8));
        mouse.Move(view, Px(20, 7) + QPoint(1, 0));
        mouse.Press(view, Px(20, 7) + QPoint(1, 0));
        mouse.Release(view, Px(20, 7) + QPoint(1, 0));
        ASSERT_FALSE(controller.IsDrawingConduit());
        ASSERT_TRUE(Shown().startsWith(QStringLiteral("Condutor cancelado"))) << Shown().toStdString();
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } nexts[] = {
        {"a glide over the page", [&] { mouse.Move(view, Px(16, 12)); }},
        {"an arrow key",
         [&] {
             const int before = editor.VertPosition();
             Key(Qt::Key_Down);
             EXPECT_GT(editor.VertPosition(), before) << "the arrow key did not scroll";
             Key(Qt::Key_Up);
         }},
        {"a typed letter", [&] { Key(Qt::Key_A); }},
        {"a move of C two rows down",
         [&] {
             const QPoint grab = Px(6.3, 15.3);
             mouse.Move(view, grab, 500);
             mouse.Press(view, grab);
             mouse.Move(view, grab + QPoint(3, 3));
             mouse.Move(view, grab + QPoint(0, 2 * Zoom()));
             mouse.Release(view, grab + QPoint(0, 2 * Zoom()));
             EXPECT_EQ(c->Bounds.Top, 17);
         }},
    };
    for (const auto& next : nexts) {
        SCOPED_TRACE(next.name);
        cancelADrawing();
        if (HasFatalFailure()) return;
        next.act();
        EXPECT_EQ(Shown().toStdString(), "") << "the text about the cancel outlived it";
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, StatusBarHints, ::testing::Values(10, 20));

} // namespace
