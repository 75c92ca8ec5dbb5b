// Undo and redo by page snapshots: every kind of edit gives back the same bytes, the history
// limits, refusals, a failed restore, and a long seeded sequence of random edits.

#include "editor/ui/control_props.h"
#include "editor/ui/float_insertion.h"
#include "editor/ui/prop_frames.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/text_box.h"
#include "model/stream/class_registry.h"
#include "tests/editor/ui/editor_fixture.h"
#include "tests/support/required.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <random>

namespace {

using Undo = EditorFixture;

// Each edit, undone, gives back the bytes from before it; redone, the bytes after it.
TEST_F(Undo, EveryEditKindUndoesAndRedoesToTheSameBytes) {
    PageBuilder b(controller.Page());
    // Into the label's left pin from its left (a route down the label's edge would be taken
    // off it when the label moves).
    b.Wire(cOut, label->Pins.GetConnection(0), {{20, 17}, {20, 12}, {27, 12}, {27, 16}});
    controller.Page().SetCanvas(&editor.Canvas());
    controller.SaveUndoState();

    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Edit> edits{
        {"move a block",
         [&] {
             Drag(Px(7, 7), {Px(7, 7) + QPoint(3, 0), Px(9, 9)});
         }},
        {"move a label",
         [&] {
             Drag(Px(31, 16), {Px(31, 16) + QPoint(0, 3), Px(31, 19)});
         }},
        {"draw a conduit",
         [&] {
             Click(Px(13, 9) - QPoint(1, 0)); // A now lies at (7, 7)-(13, 11): its pin at (13, 9)
             Move(Px(17, 9));
             Click(Px(17, 9));
             Move(Px(17, 7));
             Click(Px(17, 7));
             Move(Px(19.6, 7));
             Move(Px(20, 7) + QPoint(1, 0));
             Release(Px(20, 7) + QPoint(1, 0));
         }},
        {"branch into a hook",
         [&] {
             Click(Px(15, 17));
             Click(Px(15, 17), Qt::RightButton);
             Move(Px(15, 25));
             Click(Px(15, 25), Qt::RightButton);
         }},
        {"drag a segment",
         [&] {
             Drag(Px(20, 14), {Px(20, 14) + QPoint(3, 0), Px(24, 14)});
         }},
        {"delete",
         [&] {
             Click(Px(7, 17));
             Key(Qt::Key_Delete);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const QByteArray before = PageBytes();
        const int pos = controller.UndoPos();
        e.run();
        ASSERT_EQ(EditModesOf(controller) & ~Selecting, 0);
        ASSERT_EQ(controller.UndoPos(), pos + 1) << "one snapshot per edit";
        const QByteArray after = PageBytes();
        ASSERT_NE(after, before);
        controller.Undo();
        EXPECT_EQ(PageBytes(), before);
        EXPECT_TRUE(NoDanglingPin());
        controller.Redo();
        EXPECT_EQ(PageBytes(), after);
        EXPECT_TRUE(NoDanglingPin());
    }
}

TEST_F(Undo, HistoryLimitAndRedoStatesKept) {
    for (int i = 0; i < 25; ++i) controller.SaveUndoState();
    EXPECT_EQ(controller.History().Count(), 21);
    int undos = 0;
    while (controller.CanUndo()) {
        controller.Undo();
        ++undos;
    }
    EXPECT_EQ(undos, 20);

    // Undo, a new edit, undo twice: back at the undone state. A's left edge marks the state.
    auto mark = [&](int left) {
        Required(Named("E1"), "E1").Bounds = {left, 5, left + 6, 9};
        controller.SaveUndoState();
    };
    auto marker = [&] { return Required(Named("E1"), "E1").Bounds.Left; };
    mark(2);
    mark(3);
    mark(4);
    controller.Undo();
    EXPECT_EQ(marker(), 3);
    mark(8); // the new edit
    controller.Undo();
    EXPECT_EQ(marker(), 3); // the state the edit started from
    controller.Undo();
    EXPECT_EQ(marker(), 4); // the undone state
    controller.Undo();
    EXPECT_EQ(marker(), 3);
    controller.Undo();
    EXPECT_EQ(marker(), 2);
}

TEST_F(Undo, RefusedWhileDrawingOrPastingAndClearsSelectionAndHighlights) {
    controller.SaveUndoState();
    TZkPageSource clipboard;
    PageBuilder(clipboard).Block("F1", {30, 25, 34, 28});
    PageBuilder(clipboard).Block("F2", {40, 25, 44, 28});
    controller.PasteFloating(clipboard);
    ASSERT_TRUE(controller.IsFloatingCopy());
    EXPECT_FALSE(controller.CanUndo());
    controller.Undo();
    EXPECT_EQ(controller.UndoPos(), 1);
    controller.CancelFloating(nullptr, false);
    controller.Undo();
    // The undo rebuilt the page: its pins are found again.
    controller.BeginConduit(Named("E1")->GetPins().GetConnection(0));
    ASSERT_TRUE(controller.IsDrawingConduit());
    EXPECT_FALSE(controller.CanRedo());
    controller.CancelConduit();
    EXPECT_TRUE(controller.CanRedo());

    controller.Select(Named("E1"));
    controller.HighlightOnly(Named("S1"));
    controller.Redo();
    EXPECT_TRUE(controller.Selection().empty());
    EXPECT_TRUE(controller.Highlights().empty());
    EXPECT_EQ(EditModesOf(controller), 0);
}

TEST_F(Undo, UndoingPastASaveMarksThePageModified) {
    const QString path = QDir(QString::fromLocal8Bit(TestScratchDir())).filePath(QStringLiteral("saved_page.zkg"));
    Drag(Px(7, 7), {Px(7, 7) + QPoint(3, 0), Px(9, 7)});
    ASSERT_TRUE(controller.SaveToFile(path));
    ASSERT_FALSE(controller.IsModified());
    controller.Undo(); // the page on screen is no longer the saved one
    EXPECT_TRUE(controller.IsModified());
    controller.SetModified(false);
    controller.Redo();
    EXPECT_TRUE(controller.IsModified());
}

TEST_F(Undo, AFailedRestoreLeavesThePageAsItWas) {
    Drag(Px(7, 7), {Px(7, 7) + QPoint(3, 0), Px(9, 7)});
    const QByteArray now = PageBytes();
    QByteArray older = controller.History().At(controller.UndoPos() - 1);
    older.truncate(older.size() / 2);
    controller.History().Replace(controller.UndoPos() - 1, older);
    controller.Undo();
    EXPECT_EQ(PageBytes(), now);
    EXPECT_EQ(controller.UndoPos(), 1);
    EXPECT_FALSE(prompter->boxes.empty()); // the reader said why
    EXPECT_TRUE(NoDanglingPin());
    ASSERT_NE(Named("E1"), nullptr);
    EXPECT_EQ(Named("E1")->Bounds.Left, 7);
}

TEST_F(Undo, LoadAndSaveFiles) {
    const QString path = QDir(QString::fromLocal8Bit(TestScratchDir())).filePath(QStringLiteral("undo_page.zkg"));
    PageBuilder b(controller.Page());
    b.Wire(aOut, bIn);
    controller.Page().Header.Author = QStringLiteral("Ana");
    ASSERT_TRUE(controller.SaveToFile(path));
    EXPECT_FALSE(controller.IsModified());

    TEditPage other;
    other.resize(300, 200);
    other.Controller().SetZoom(20);
    other.show(); // painted, so that its index follows the page
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_TRUE(IndexMatchesPage(other)); // an empty page, indexed
    ASSERT_TRUE(other.Controller().LoadFromFile(path));
    EXPECT_TRUE(IndexMatchesPage(other));
    EXPECT_EQ(other.Controller().History().Count(), 1);
    EXPECT_FALSE(other.Controller().IsModified());
    EXPECT_EQ(other.Controller().Page().Header.Author, QStringLiteral("Ana"));
    EXPECT_EQ(other.HorzRange(), 2 * 1584);
    EXPECT_EQ(other.Controller().Page().Count(), controller.Page().Count());

    EXPECT_FALSE(other.Controller().LoadFromFile(path + QStringLiteral(".missing")));
    EXPECT_EQ(prompter->boxes.size(), 1u);

    // A second page loaded into the same editor starts a history of its own.
    other.Controller().Select(dynamic_cast<TZkControl*>(other.Controller().Page().GetChild(0)));
    other.Controller().SaveUndoState();
    ASSERT_TRUE(other.Controller().LoadFromFile(path));
    EXPECT_TRUE(IndexMatchesPage(other));
    EXPECT_EQ(other.Controller().History().Count(), 1);
    EXPECT_FALSE(other.Controller().CanUndo());
    EXPECT_TRUE(other.Controller().Selection().empty());
}

// Snapshots are written into the room of older ones: after the page shrank, a snapshot holds
// the page's bytes and nothing of the longer snapshot whose room it took, and the history
// still gives back each state.
TEST_F(Undo, ASnapshotHoldsThePageAloneWhateverRoomItIsWrittenIn) {
    const qsizetype records = TZkPageHeader::Size + TZkMacroPageInfo::Size + TZkMacroPageExtra::Size;
    controller.SaveUndoState();
    const QByteArray small = PageBytes();
    for (int i = 0; i < 60; ++i) {
        auto* box = controller.Page().AddNewChild<TZkTextBox>();
        box->Text = QStringLiteral("Caixa %1 com um texto longo o bastante para pesar na página").arg(i);
        box->Bounds = {40, 2 * i, 60, 2 * i + 1};
    }
    controller.Page().SetCanvas(&editor.Canvas());
    controller.SaveUndoState();
    const QByteArray large = PageBytes();
    for (const auto& child : controller.Page().Children.Items())
        if (auto* box = dynamic_cast<TZkTextBox*>(child.get())) controller.Select(box);
    Key(Qt::Key_Delete);
    ASSERT_EQ(PageBytes(), small);

    const QByteArray snapshot = controller.TakeSnapshot();
    EXPECT_EQ(snapshot.size(), records + small.size());
    EXPECT_EQ(snapshot.mid(records), small);
    EXPECT_EQ(snapshot, controller.History().At(controller.UndoPos())); // the delete took this very snapshot
    controller.Undo();
    EXPECT_EQ(PageBytes(), large);
    controller.Undo();
    EXPECT_EQ(PageBytes(), small);
    controller.Redo();
    controller.Redo();
    EXPECT_EQ(PageBytes(), small);
    EXPECT_TRUE(NoDanglingPin());
}

// The main window's side of floating insertion and duplicate, for the editor under test.
struct FloatingHost final : TSrcWindowHost {
    TFloatInsertion* floats = nullptr;
    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t, std::intptr_t lParam) override {
        switch (message) {
        case WM_SRC_PICKUP: return floats->PickUp(reinterpret_cast<TZkControl*>(lParam));
        case WM_SRC_RELEASE: return floats->Release();
        default: return message == WM_SRC_INCOMPATREMOVED ? 1 : 0;
        }
    }
};

// A long seeded sequence of edits as a user makes them: moves, deletes, conduits drawn or
// cancelled, branches (some let go on a pin at the hook's own point), text boxes, labels and
// macro pins inserted by floating, property edits through the properties dialog, copies and
// duplicates dropped with the mouse, undo and redo. After every edit the history holds the page
// exactly (no edit is lost), and undo then redo give back identical bytes.
class RandomUndo : public EditorFixture {
protected:
    void RandomEdits(std::uint8_t pageKind, unsigned seed, int steps, int minEdits);
};

void RandomUndo::RandomEdits(std::uint8_t pageKind, unsigned seed, int steps, int minEdits) {
    RegisterSourceClasses();
    TZkPageSource clipboard;
    TFloatInsertion floats(clipboard);
    floats.ActiveEditor = [this] { return &editor; };
    FloatingHost floatingHost;
    floatingHost.floats = &floats;
    controller.SetHost(&floatingHost);
    editor.SetPageKind(pageKind);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto blocks = [&] {
        std::vector<TZkBlock*> out;
        for (const auto& child : controller.Page().Children.Items()) {
            auto* block = dynamic_cast<TZkBlock*>(child.get());
            if (block && !dynamic_cast<TZkConduit*>(block) && !dynamic_cast<TZkHook*>(block)) out.push_back(block);
        }
        return out;
    };
    auto conduits = [&] {
        std::vector<TZkConduit*> out;
        for (const auto& child : controller.Page().Children.Items())
            if (auto* conduit = dynamic_cast<TZkConduit*>(child.get()); conduit && conduit->Segments.Count())
                out.push_back(conduit);
        return out;
    };
    // A grid point on a conduit (the middle of one of its segments).
    auto pointOn = [&](TZkConduit* conduit) {
        const TZkSegment* s = conduit->Segment(pick(conduit->Segments.Count()));
        return TPoint{(s->Start().X + s->End().X) / 2, (s->Start().Y + s->End().Y) / 2};
    };
    auto freePin = [&]() -> TZkConnection* {
        std::vector<TZkConnection*> pins;
        for (TZkBlock* block : blocks())
            for (int p = 0; p < block->GetPins().Count(); ++p)
                if (block->IsPinFree(block->GetPins().GetConnection(p))) pins.push_back(block->GetPins().GetConnection(p));
        return pins.empty() ? nullptr : pins[std::size_t(pick(int(pins.size())))];
    };
    // Draws from the current start to Pin (or leaves it for a cancel), through a corner.
    auto routeTo = [&](TZkConnection* pin, bool cancel) {
        const TPoint from = controller.StartConnection() ? controller.StartConnection()->Origin() : TPoint{};
        const TPoint to = pin ? pin->Origin() : TPoint{from.X + 3, from.Y + 4};
        Move(Px(to.X, from.Y));
        Click(Px(to.X, from.Y));
        if (cancel) {
            Key(pick(2) ? Qt::Key_Escape : Qt::Key_Delete);
            return;
        }
        if (pin) {
            Move(Px(to.X, to.Y));
            Release(Px(to.X, to.Y));
        } else {
            Move(Px(to.X, to.Y));
            Click(Px(to.X, to.Y), Qt::RightButton);
        }
        if (controller.IsDrawingConduit()) Key(Qt::Key_Escape); // the route did not line up
    };

    // More blocks with pins, and labels, to wire.
    PageBuilder b(controller.Page());
    b.TextBox(QStringLiteral("nota"), {44, 20, 51, 23});
    for (int i = 0; i < 6; ++i) {
        TZkBlock* block = b.Block(QStringLiteral("R%1").arg(i), {4 + 10 * i, 28, 8 + 10 * i, 31});
        b.Pin(block, "E", 0, 1, TZkDirection(0));
        b.Pin(block, "S", 4, 2, TZkDirection(1));
    }
    for (int i = 0; i < 3; ++i) b.Label(10 + i, 8 + 14 * i, 38);
    controller.Page().SetCanvas(&editor.Canvas());
    controller.SaveUndoState();

    // Anything that can be selected alone (not a conduit or a hook).
    auto selectables = [&] {
        std::vector<TZkControl*> out;
        for (const auto& child : controller.Page().Children.Items()) {
            auto* o = dynamic_cast<TZkControl*>(child.get());
            if (o && !dynamic_cast<TZkConduit*>(o) && !dynamic_cast<TZkHook*>(o)) out.push_back(o);
        }
        return out;
    };
    // What floats follows the mouse to a free spot and is clicked down (or let go with Esc).
    auto dropSomewhere = [&](bool cancel) {
        const QPoint to = Px(6 + pick(40), 6 + pick(30));
        Move(to + QPoint(0, 3 * controller.Zoom()));
        Move(to);
        if (cancel)
            Key(Qt::Key_Escape);
        else
            Click(to);
        if (controller.IsFloating()) Key(Qt::Key_Escape);
    };
    // The properties dialog on the selected object, with a new value typed into its first
    // frame that takes one, and Ok.
    SetPropsDialogRunner([&](TFormControlProps& d) {
        d.FormShow();
        const QString n = QString::number(1 + pick(900));
        if (auto* f = d.FindFrame<TFrameCmpPropLabel>()) f->edLabNumber->setText(n);
        if (auto* f = d.FindFrame<TFrameCmpPropTextBox>()) f->mmTxtBoxText->setPlainText(QStringLiteral("texto ") + n);
        if (auto* f = d.FindFrame<TFrameCmpPropMacConn>()) f->edConnOrdem->setText(n);
        d.setResult(-1);
        d.btOkClick();
        return d.result();
    });

    int edits = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE(step);
        const QByteArray before = PageBytes();
        // Whatever the last step did (a cancel, an undo) left no change outside the history.
        ASSERT_EQ(controller.TakeSnapshot(), controller.History().At(controller.UndoPos()));
        const int kind = pick(10);
        SCOPED_TRACE(kind);
        if (kind == 0) { // move an element with a real drag: never refused inside the page
            std::vector<TZkBlock*> all = blocks();
            if (all.empty()) continue;
            TZkBlock* block = all[std::size_t(pick(int(all.size())))];
            const TPoint o = block->Origin();
            const TRect bounds = block->Bounds;
            // Off the grid lines, so that the grab and the drop round to the points dragged.
            const QPoint grab = Px(o.X + 0.3, o.Y + 0.3);
            const TPoint by{pick(7) - 3, pick(7) - 3};
            controller.SelectOnly(nullptr);
            const QPoint drop = grab + QPoint(by.X * controller.Zoom(), by.Y * controller.Zoom());
            Press(grab);
            // Something over the block (a conduit, another block) may take the press instead.
            const bool grabbed = controller.SelectedObject() == block;
            Move(grab + QPoint(3, 3));
            Move(drop);
            Release(drop);
            // A pointer beyond the view's edge moves nothing; inside, only the page's edge stops
            // a move.
            if (!grabbed || !editor.viewport()->rect().adjusted(2, 2, -2, -2).contains(drop)) continue;
            const TRect limits = controller.GridBounds();
            const TPoint moved{std::clamp(by.X, limits.Left - bounds.Left, limits.Right - bounds.Right),
                               std::clamp(by.Y, limits.Top - bounds.Top, limits.Bottom - bounds.Bottom)};
            ASSERT_EQ(block->Bounds, bounds.Offset(moved.X, moved.Y)) << "the move was refused";
        } else if (kind == 1) { // delete a conduit, or an element while enough are left
            std::vector<TZkControl*> all;
            for (TZkConduit* x : conduits()) all.push_back(x);
            if (all.empty() || pick(4) == 0)
                for (TZkBlock* x : blocks())
                    if (blocks().size() > 6) all.push_back(x);
            if (all.empty()) continue;
            controller.SelectOnly(all[std::size_t(pick(int(all.size())))]);
            Key(Qt::Key_Delete);
        } else if (kind == 2 || kind == 3) { // draw from a free pin to another, or cancel
            TZkConnection* from = freePin();
            TZkConnection* to = freePin();
            if (!from || from == to) continue;
            controller.BeginConduit(from);
            routeTo(kind == 2 ? to : nullptr, kind == 3 && pick(2));
        } else if (kind == 4) { // branch from a conduit into a hook
            std::vector<TZkConduit*> all = conduits();
            if (all.empty()) continue;
            TZkConduit* conduit = all[std::size_t(pick(int(all.size())))];
            const TPoint at = pointOn(conduit);
            controller.BeginConduitFromConduit(conduit, Px(at.X, at.Y).x(), Px(at.X, at.Y).y());
            if (!(controller.IsDrawingConduit())) continue;
            routeTo(pick(2) ? freePin() : nullptr, pick(4) == 0);
        } else if (kind == 5) { // a branch let go on a free pin its conduit passes over
            // The conduit drawn from the hook to the pin on the same point has no segments. With
            // no conduit over a free pin, a block is moved to put one of its free pins there.
            TZkConnection* pin = nullptr;
            TZkConduit* over = nullptr;
            for (TZkBlock* block : blocks())
                for (int p = 0; p < block->GetPins().Count() && !over; ++p) {
                    TZkConnection* candidate = block->GetPins().GetConnection(p);
                    const TPoint at = candidate->Origin();
                    if (!block->IsPinFree(candidate)) continue;
                    for (TZkConduit* conduit : conduits()) {
                        if (at == conduit->RouteStart() || at == conduit->RouteEnd()) continue;
                        for (int i = 0; i < conduit->Segments.Count() && !over; ++i) {
                            const TRect r = conduit->Segment(i)->Normalized();
                            if (at.X >= r.Left && at.X <= r.Right && at.Y >= r.Top && at.Y <= r.Bottom) over = conduit;
                        }
                        if (over) break;
                    }
                    if (over) pin = candidate;
                }
            if (over) {
                const QPoint at = Px(pin->Origin().X, pin->Origin().Y);
                controller.BeginConduitFromConduit(over, at.x(), at.y());
                if (!controller.IsDrawingConduit()) continue;
                // On the pin, beyond the hook's reach and off the conduit.
                Move(at + QPoint(5, 6));
                Release(at + QPoint(5, 6));
                if (controller.IsDrawingConduit()) Key(Qt::Key_Escape);
            } else {
                TZkConnection* free = freePin();
                std::vector<TZkConduit*> all = conduits();
                if (!free || all.empty()) continue;
                const TPoint to = pointOn(all[std::size_t(pick(int(all.size())))]);
                const TPoint from = free->Origin();
                const TPoint o = free->Block()->Origin();
                const QPoint grab = Px(o.X + 0.3, o.Y + 0.3);
                controller.SelectOnly(nullptr);
                Press(grab);
                Move(grab + QPoint(3, 3));
                const QPoint drop = grab + QPoint((to.X - from.X) * controller.Zoom(), (to.Y - from.Y) * controller.Zoom());
                Move(drop);
                Release(drop);
            }
        } else if (kind == 6) { // a text box, a label or a macro pin by floating insertion
            const char* classes[] = {"TZkTextBox", pageKind == TZkPageSource::KindPage ? "TZkLabel" : "TZkMacConnIN",
                                     pageKind == TZkPageSource::KindPage ? "TZkLabel" : "TZkMacConnOUT"};
            const QByteArray name = classes[pick(3)];
            if (!controller.IsClassNameAllowed(QString::fromLatin1(name))) continue;
            std::unique_ptr<TZkSourceObject> object = TZkClassRegistry::Create(name, nullptr);
            ASSERT_NE(floats.PickUp(dynamic_cast<TZkControl*>(object.get())), -1);
            // Undo waits while anything floats.
            ASSERT_FALSE(controller.CanUndo());
            dropSomewhere(pick(5) == 0);
        } else if (kind == 7) { // a property edit through the dialog
            std::vector<TZkControl*> all;
            for (TZkControl* o : selectables())
                if (dynamic_cast<TZkLabel*>(o) || dynamic_cast<TZkTextBox*>(o) || dynamic_cast<TZkMacConnector*>(o))
                    all.push_back(o);
            if (all.empty()) continue;
            controller.SelectOnly(all[std::size_t(pick(int(all.size())))]);
            EditSelectedProps(editor);
            controller.SelectOnly(nullptr);
        } else if (kind == 8 && selectables().size() > 40) { // the page full of copies: thin it out
            controller.SelectOnly(nullptr);
            for (TZkControl* o : selectables())
                if (dynamic_cast<TZkTextBox*>(o) || dynamic_cast<TZkLabel*>(o)) controller.Select(o);
            Key(Qt::Key_Delete);
        } else if (kind == 8) { // copy and duplicate of one or a few objects, dropped elsewhere
            std::vector<TZkControl*> all = selectables();
            if (all.empty()) continue;
            controller.SelectOnly(nullptr);
            for (int n = 1 + pick(3); n > 0; --n) controller.Select(all[std::size_t(pick(int(all.size())))]);
            if (!controller.CanCopySelection()) continue;
            floats.PickUpSelection(&editor);
            if (!(controller.IsFloating())) continue;
            ASSERT_FALSE(controller.CanUndo());
            dropSomewhere(pick(6) == 0);
            controller.SelectOnly(nullptr);
        } else { // undo or redo as a user would
            if (pick(2) && controller.CanUndo())
                controller.Undo();
            else if (controller.CanRedo())
                controller.Redo();
            continue;
        }
        ASSERT_EQ(EditModesOf(controller) & (Connecting | Moving | SelectBox | Adding | Copying), 0);
        ASSERT_EQ(clipboard.Count(), 0) << "a float was left behind";
        ASSERT_TRUE(NoDanglingPin());
        ASSERT_TRUE(EveryEndOnItsPin());
        // Every change to the page is an undo step of its own.
        ASSERT_EQ(controller.TakeSnapshot(), controller.History().At(controller.UndoPos()));
        // Painting and hit-testing look the page up in the index: after every kind of edit,
        // and after the undo and redo that rebuild the page, it knows where each child lies.
        ASSERT_TRUE(IndexMatchesPage(editor));
        const QByteArray after = PageBytes();
        // A cancel changes nothing.
        if (after == before) continue;
        ++edits;
        controller.Undo();
        ASSERT_EQ(PageBytes(), before);
        ASSERT_TRUE(NoDanglingPin());
        ASSERT_TRUE(IndexMatchesPage(editor));
        controller.Redo();
        ASSERT_EQ(PageBytes(), after);
        ASSERT_TRUE(NoDanglingPin());
        ASSERT_TRUE(IndexMatchesPage(editor));
    }
    SetPropsDialogRunner(nullptr);
    controller.SetHost(&host);
    EXPECT_GT(edits, minEdits); // the sequence really edits (cancels change nothing)
}

TEST_F(RandomUndo, SeededRandomEditsUndoAndRedoToIdenticalBytes) {
    RandomEdits(TZkPageSource::KindPage, 20261212, 900, 250);
}

TEST_F(RandomUndo, SeededRandomEditsOnAMacroPage) { RandomEdits(TZkPageSource::KindMacroPage, 20261213, 500, 120); }

} // namespace
