// The page editor's controller driven without a widget: a recording view stands for the
// window (canvas, scroll bars, band marks, posted calls) and mouse and key input arrive as
// the widget hands it over, in pixels.

#include "editor/page_edit_controller.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/stream/class_registry.h"
#include "tests/support/allocation/failing_allocation.h"
#include "tests/support/page_builder.h"
#include "tests/support/recording_src_host.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

namespace {

class RecordingEditView : public TPageEditView {
public:
    TZkCanvas canvas;
    TScrollInfo horz{0, 2000, 640, true};
    TScrollInfo vert{0, 2000, 480, true};
    bool scrolling = true;
    // Every band mark drawn, in order (drawing one twice takes it away).
    std::vector<TRect> bands;
    std::vector<QString> statusTexts;
    std::vector<std::function<void()>> posted;

    TZkCanvas& Canvas() override { return canvas; }
    TScrollInfo Scroll(TScrollAxis axis) const override { return axis == TScrollAxis::Horz ? horz : vert; }
    void ScrollTo(TScrollAxis axis, int position) override {
        TScrollInfo& s = axis == TScrollAxis::Horz ? horz : vert;
        s.Position = std::clamp(position, 0, std::max(0, s.Range - s.Client));
    }
    void SetScrollingEnabled(bool enabled) override { scrolling = enabled; }
    void PageChanged() override {}
    void Invalidate() override {}
    void Repaint() override {}
    void BeginInvalidationBatch() override {}
    void EndInvalidationBatch() override {}
    void DrawBand(const TRect& band) override { bands.push_back(band); }
    void DropKeptPicture() override {}
    bool CanTakeFocus() const override { return true; }
    void TakeFocus(bool) override {}
    void ShowStatusText(const QString& text) override { statusTexts.push_back(text); }
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }

    void RunPosted() {
        std::vector<std::function<void()>> calls;
        calls.swap(posted);
        for (auto& call : calls) call();
    }
};

// A page at zoom 10, unscrolled:
//   A "E1" (5,5)-(11,9), output pin S at (11,7); B "S1" (20,5)-(26,9), input pin E at (20,7);
//   C "C1" (5,15)-(11,19), output pin S at (11,17).
class PageEditController : public ::testing::Test {
protected:
    PageEditController() {
        PageBuilder b(edit.Page());
        a = b.Block("E1", {5, 5, 11, 9});
        aOut = b.Pin(a, "S", 6, 2, TZkDirection(1));
        bBlock = b.Block("S1", {20, 5, 26, 9});
        bIn = b.Pin(bBlock, "E", 0, 2, TZkDirection(0));
        c = b.Block("C1", {5, 15, 11, 19});
        cOut = b.Pin(c, "S", 6, 2, TZkDirection(1));
        edit.Page().SetCanvas(&view.canvas);
        edit.UpdateGridBounds();
        edit.SyncOffset();
        edit.StartHistory();
        Messages();
    }

    // Pixel of grid point (X, Y).
    static int Px(double v) { return int(v * 10); }

    void Press(int x, int y, TMouseButton button = TMouseButton::mbLeft) {
        m_held = button == TMouseButton::mbLeft ? ssLeft : ssRight;
        edit.MouseDown(button, m_held, x, y);
    }
    void Move(int x, int y) { edit.MouseMove(m_held, x, y); }
    void Release(int x, int y, TMouseButton button = TMouseButton::mbLeft) {
        m_held = 0;
        edit.MouseUp(button, 0, x, y);
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // The messages posted to the main window since the last call.
    std::string Messages() {
        view.RunPosted();
        const std::string trace = host.Trace().toStdString();
        host.Clear();
        return trace;
    }
    int Conduits() const {
        int n = 0;
        for (const auto& child : edit.Page().Children.Items()) n += dynamic_cast<TZkConduit*>(child.get()) ? 1 : 0;
        return n;
    }

    RecordingEditView view;
    RecordingSrcHost host;
    TPageEditController edit{view, &host};
    TZkBlock* a = nullptr;
    TZkConnection* aOut = nullptr;
    TZkBlock* bBlock = nullptr;
    TZkConnection* bIn = nullptr;
    TZkBlock* c = nullptr;
    TZkConnection* cOut = nullptr;

private:
    TShiftState m_held = 0;
};

TEST_F(PageEditController, ARubberBandSelectsWhatItEncloses) {
    // Around A and C, short of B.
    Press(Px(3), Px(3));
    EXPECT_EQ(edit.Tool(), TEditTool::RubberBand);
    Move(Px(15), Px(22));
    EXPECT_EQ(edit.BandRect(), (TRect{Px(3), Px(3), Px(15), Px(22)}));
    Release(Px(15), Px(22));
    EXPECT_EQ(edit.Tool(), TEditTool::Idle);
    EXPECT_EQ(edit.Selection(), (std::vector<TZkControl*>{a, c}));
    EXPECT_TRUE(a->Selected && c->Selected && !bBlock->Selected);
    EXPECT_EQ(view.canvas.MultiSelection, 1);
    // Each mark drawn was taken away again: nothing of the band stays on the view.
    ASSERT_FALSE(view.bands.empty());
    EXPECT_EQ(view.bands.size() % 2, 0u);
    EXPECT_EQ(edit.History().Count(), 1); // selecting is no edit
    // The press, the band's end and the selection in the rectangle each clear the selection
    // first.
    EXPECT_EQ(Messages(), "SELECTION(0,0) SELECTION(0,0) SELECTION(0,0) SELECTION(1,1) SELECTION(1,2)");
}

TEST_F(PageEditController, TheBandScrollsAtEveryEdgeOfBothAxesAndKeepsItsAnchorOnThePage) {
    struct Case {
        int x, y;       // where the pointer goes
        int horz, vert; // the scroll positions it leaves
        TRect band;     // anchor (moved with the page) and pointer (held at the edge)
    } cases[] = {
        {700, 500, 10, 10, {290, 290, 640, 480}}, // past the far edges: one grid unit each way
        {700, 200, 20, 10, {280, 290, 640, 200}}, // past the right edge only
        {-5, -5, 10, 0, {290, 300, 0, 0}},        // before the near edges: back again
        {-5, 300, 0, 0, {300, 300, 0, 300}},      // at the left edge of the page: back to 0
        {-5, 300, 0, 0, {300, 300, -5, 300}},     // nothing left to scroll: the pointer stays put
    };
    Press(300, 300);
    for (const Case& k : cases) {
        Move(k.x, k.y);
        EXPECT_EQ(view.horz.Position, k.horz) << k.x << "," << k.y;
        EXPECT_EQ(view.vert.Position, k.vert) << k.x << "," << k.y;
        EXPECT_EQ(edit.BandRect(), k.band) << k.x << "," << k.y;
    }
    // Without scroll bars the band never scrolls.
    view.horz.BarVisible = view.vert.BarVisible = false;
    Move(900, 900);
    EXPECT_EQ(view.horz.Position, 0);
    EXPECT_EQ(edit.BandRect(), (TRect{300, 300, 900, 900}));
    Release(900, 900);
}

TEST_F(PageEditController, AMoveIsOneUndoStep) {
    const TPoint before = a->Origin();
    Press(Px(7), Px(7));
    for (int step = 1; step <= 6; ++step) {
        Move(Px(7) + 5 * step, Px(7) + 3 * step);
        EXPECT_EQ(edit.Tool(), TEditTool::Moving) << step;
    }
    EXPECT_FALSE(view.scrolling) << "the scroll bars rest while objects move";
    EXPECT_EQ(edit.History().Count(), 1);
    Release(Px(10), Px(9));
    EXPECT_EQ(edit.Tool(), TEditTool::Idle);
    EXPECT_TRUE(view.scrolling);
    EXPECT_EQ(a->Origin(), (TPoint{before.X + 3, before.Y + 2}));
    EXPECT_EQ(edit.History().Count(), 2);
    EXPECT_TRUE(edit.IsModified());
    EXPECT_EQ(Messages(), "SELECTION(1,1) MOVING(1,0) MOVING(0,0)");

    edit.Undo();
    TZkControl* back = nullptr;
    for (const auto& child : edit.Page().Children.Items())
        if (auto* block = dynamic_cast<TZkBlock*>(child.get()); block && block->Name == QStringLiteral("E1")) back = block;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Origin(), before);
    EXPECT_FALSE(edit.CanUndo());
}

TEST_F(PageEditController, APressWhoseReleaseNeverCameEndsBeforeTheNextMoveDrags) {
    const TPoint before = a->Origin();
    Press(Px(7), Px(7));
    Move(Px(7) + 5, Px(7));
    ASSERT_EQ(edit.Tool(), TEditTool::Moving);
    Move(Px(8), Px(7));
    // The button is up (another window took the release): the move ends as a release would,
    // and this move drags nothing.
    edit.MouseMove(0, Px(7) + 30, Px(7));
    EXPECT_EQ(edit.Tool(), TEditTool::Idle);
    EXPECT_FALSE(edit.IsPressed());
    EXPECT_EQ(a->Origin(), (TPoint{before.X + 1, before.Y}));
    EXPECT_EQ(edit.History().Count(), 2);
}

// Escape while a conduit is drawn, from a pin or as a branch off a conduit.
TEST_F(PageEditController, EscapeWhileDrawingAConduitLeavesThePageAsItWas) {
    for (bool branch : {false, true}) {
        SCOPED_TRACE(branch ? "branch" : "from a pin");
        if (branch) {
            PageBuilder(edit.Page()).Wire(cOut, bIn);
            edit.Page().SetCanvas(&view.canvas);
            edit.SaveUndoState();
        }
        const QByteArray page = edit.TakeSnapshot();
        const int snapshots = edit.History().Count();
        Messages();
        if (branch)
            edit.BeginConduitFromConduit(dynamic_cast<TZkConduit*>(bIn->ConnectedTo.GetConnection(0)->Block()), Px(15),
                                         Px(17));
        else
            Click(Px(11) - 1, Px(7)); // a release over A's free output pin
        ASSERT_TRUE(edit.IsDrawingConduit());
        ASSERT_NE(edit.NewConduit(), nullptr);
        EXPECT_NE(edit.TakeSnapshot(), page);
        Move(Px(15), Px(12));
        Click(Px(15), Px(12)); // a bend
        Move(Px(16), Px(24));
        edit.KeyEscape();
        EXPECT_EQ(edit.Tool(), TEditTool::Idle);
        EXPECT_EQ(edit.NewConduit(), nullptr);
        EXPECT_TRUE(edit.Selection().empty());
        EXPECT_EQ(edit.TakeSnapshot(), page);
        EXPECT_EQ(edit.History().Count(), snapshots);
        EXPECT_EQ(Conduits(), branch ? 1 : 0);
        const std::string trace = Messages();
        EXPECT_NE(trace.find("CONDUITDRAW(1,0)"), std::string::npos) << trace;
        EXPECT_EQ(trace.substr(trace.size() - std::string("CONDUITDRAW(0,0) SELECTION(0,0) SELECTION(0,0)").size()),
                  "CONDUITDRAW(0,0) SELECTION(0,0) SELECTION(0,0)");
    }
}

TEST_F(PageEditController, NothingIsUndoneWhileAToolHoldsTheMouse) {
    Press(Px(7), Px(7));
    Move(Px(8), Px(8));
    Move(Px(9), Px(9));
    Release(Px(9), Px(9));
    ASSERT_TRUE(edit.CanUndo());
    // Moving, drawing a conduit and floating each hold the history; a band does not.
    Press(Px(9), Px(9));
    Move(Px(11), Px(11));
    ASSERT_EQ(edit.Tool(), TEditTool::Moving);
    EXPECT_FALSE(edit.CanUndo());
    edit.LoseMouse();
    edit.BeginConduit(cOut);
    EXPECT_FALSE(edit.CanUndo());
    edit.KeyEscape();
    TZkPageSource clipboard;
    TZkBlock* floating = PageBuilder(clipboard).Block("F1", {30, 25, 34, 28});
    edit.InsertFloating(floating);
    ASSERT_EQ(edit.Tool(), TEditTool::Floating);
    EXPECT_FALSE(edit.CanUndo());
    const int snapshots = edit.History().Count();
    edit.Undo();
    EXPECT_EQ(edit.History().Count(), snapshots);
    edit.CancelFloating(floating, false);
    EXPECT_EQ(edit.Tool(), TEditTool::Idle);
    Press(Px(40), Px(40));
    Move(Px(45), Px(45));
    ASSERT_EQ(edit.Tool(), TEditTool::RubberBand);
    EXPECT_TRUE(edit.CanUndo());
    Release(Px(45), Px(45));
}

// Hooks left idle (joining fewer than three conduit ends) are tidied away whenever a drawing
// ends or a drop removes objects; that too is a change of the page, with an undo step of its
// own: the history always holds the page as it is.
TEST_F(PageEditController, TidyingIdleHooksIsAnUndoStep) {
    // A page read with a hook that joins only A's and B's conduits; a drawing from C let go.
    PageBuilder(edit.Page()).WireThroughHook({aOut, bIn}, {15, 12});
    edit.Page().SetCanvas(&view.canvas);
    edit.StartHistory();
    edit.BeginConduit(cOut);
    Move(Px(16), Px(17));
    edit.KeyEscape();
    EXPECT_EQ(edit.Tool(), TEditTool::Idle);
    EXPECT_EQ(Conduits(), 1); // joined where the hook was
    EXPECT_EQ(edit.TakeSnapshot(), edit.History().At(edit.UndoPos()));
    EXPECT_TRUE(edit.CanUndo());

    // A paste whose macro pin a page does not take: dropped, the pin and its conduit go, and
    // the hook it left with two ends goes too.
    TZkPageSource clipboard;
    PageBuilder b(clipboard);
    TZkBlock* x = b.Block("X", {40, 30, 44, 33});
    TZkBlock* y = b.Block("Y", {40, 40, 44, 43});
    TZkMacConnIN* m = b.MacroIn("M", 30, 35);
    b.WireThroughHook({b.Pin(x, "E", 0, 1, TZkDirection(0)), b.Pin(y, "E", 0, 1, TZkDirection(0)), m->Pins.GetConnection(0)},
                      {36, 36});
    clipboard.SetCanvas(&view.canvas);
    const int conduits = Conduits();
    edit.PasteFloating(clipboard);
    ASSERT_EQ(edit.Tool(), TEditTool::Floating);
    Move(Px(50), Px(30));
    Move(Px(52), Px(31));
    edit.MouseDown(TMouseButton::mbLeft, ssLeft, Px(52), Px(31));
    Release(Px(52), Px(31));
    EXPECT_EQ(edit.Tool(), TEditTool::Idle);
    EXPECT_EQ(Conduits(), conduits + 1); // X's and Y's conduits joined where the hook was
    EXPECT_EQ(edit.TakeSnapshot(), edit.History().At(edit.UndoPos()));
}

// A block that runs out of memory, when told to, while it is written, while it is read back,
// or while it drops its references to objects that leave.
class TMemoryHungryBlock : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TBlocoFaminto")
    using TZkBlock::TZkBlock;
    enum class TWhen { Never, Writing, Reading, OthersLeaving };
    static inline TWhen fails = TWhen::Never;
    void SaveToStream(TZkSourceStream& stream) override {
        if (fails == TWhen::Writing) throw std::bad_alloc();
        TZkBlock::SaveToStream(stream);
    }
    void LoadFromStream(TZkSourceStream& stream) override {
        TZkBlock::LoadFromStream(stream);
        if (fails == TWhen::Reading) throw std::bad_alloc();
    }
    void RemoveReferencesToAll(const TLeaving& gone) override {
        if (fails == TWhen::OthersLeaving) throw std::bad_alloc();
        TZkBlock::RemoveReferencesToAll(gone);
    }
};

// A copy that runs out of memory, at whatever step, says that memory ran out for the copy (not
// that a save failed), leaves the clipboard page empty and the page as it was, and floats
// nothing.
TEST_F(PageEditController, ACopyThatRunsOutOfMemorySaysSoAndChangesNothing) {
    using TWhen = TMemoryHungryBlock::TWhen;
    RegisterSourceClasses();
    TZkClassRegistry::Register<TMemoryHungryBlock>();
    PageBuilder b(edit.Page());
    auto* hungry = b.Block<TMemoryHungryBlock>("F1", {30, 5, 36, 9});
    TZkConnection* in = b.Pin(hungry, "E", 0, 2, TZkDirection(0));
    b.Wire(aOut, in); // to A, which stays out of the copy
    edit.Page().SetCanvas(&view.canvas);
    edit.StartHistory();
    const QByteArray page = edit.TakeSnapshot();
    for (TWhen when : {TWhen::Writing, TWhen::Reading, TWhen::OthersLeaving}) {
        SCOPED_TRACE(int(when));
        ScopedPrompter prompter;
        edit.SelectOnly(hungry);
        edit.Select(cOut->Block());
        TZkPageSource clipboard;
        TMemoryHungryBlock::fails = when;
        edit.CopySelection(clipboard);
        TMemoryHungryBlock::fails = TWhen::Never;
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Memória insuficiente para copiar a seleção.")});
        EXPECT_EQ(clipboard.Count(), 0);
        EXPECT_EQ(edit.Tool(), TEditTool::Idle);
        EXPECT_EQ(edit.TakeSnapshot(), page);
        EXPECT_EQ(edit.History().Count(), 1);
    }
    // Memory enough: the copy floats.
    TZkPageSource clipboard;
    edit.CopySelection(clipboard);
    EXPECT_EQ(clipboard.Count(), 2);
    EXPECT_EQ(edit.Tool(), TEditTool::Floating);
}

// Keeps every rectangle the page's canvas invalidates, as a window keeps the region it will
// repaint (which takes memory).
class RegionWindow : public TZkCanvasWindow {
public:
    std::vector<TRect> invalidated;
    void InvalidateRect(const TRect& rect, bool) override { invalidated.push_back(rect); }
    void InvalidateWindow() override { invalidated.clear(); }
};

// A float whose set-up runs out of memory, wherever it does, floats nothing: the page and its
// selection stay as they were, the clipboard page keeps what it holds, the user is told as for
// a copy, and the main window is told the state again and asked to let go. A click afterwards
// drops nothing. Each allocation of the set-up fails in turn, until one runs whole.
TEST_F(PageEditController, AFloatThatRunsOutOfMemoryWhileSetUpFloatsNothing) {
    RegionWindow window;
    view.canvas.SetWindow(&window);
    struct Restore {
        TZkCanvas& canvas;
        ~Restore() { canvas.SetWindow(nullptr); }
    } restore{view.canvas};
    const QByteArray page = edit.TakeSnapshot();
    const struct {
        const char* name;
        bool paste;
    } setUps[] = {{"a paste of two wired blocks and a third", true}, {"an insertion of one block", false}};
    for (const auto& setUp : setUps) {
        SCOPED_TRACE(setUp.name);
        int failures = 0;
        for (long n = 1; n < 100000; ++n) {
            TZkPageSource clipboard;
            PageBuilder b(clipboard);
            TZkBlock* x = b.Block("X", {40, 30, 46, 34});
            TZkBlock* y = b.Block("Y", {40, 40, 46, 44});
            if (setUp.paste) {
                b.Wire(b.Pin(x, "S", 6, 2, TZkDirection(1)), b.Pin(y, "E", 0, 2, TZkDirection(0)), {{50, 32}, {50, 42}});
                b.Block("Z", {50, 50, 56, 54});
            }
            clipboard.SetCanvas(&view.canvas);
            std::vector<TZkControl*> floating;
            for (const auto& child : clipboard.Children.Items()) floating.push_back(dynamic_cast<TZkControl*>(child.get()));
            edit.SelectOnly(a);
            Messages();
            const int history = edit.History().Count();
            ScopedPrompter prompter;
            bool failed = false;
            {
                FailingAllocation failing(n);
                try {
                    if (setUp.paste)
                        edit.PasteFloating(clipboard);
                    else
                        edit.InsertFloating(x);
                } catch (const std::bad_alloc&) {
                    ADD_FAILURE() << "running out of memory escaped the float's set-up at allocation " << n;
                }
                failed = failing.Failed();
            }
            if (!failed) {
                // Memory enough: the float starts whole.
                EXPECT_EQ(edit.Tool(), TEditTool::Floating);
                EXPECT_EQ(edit.Selection(), setUp.paste ? floating : std::vector<TZkControl*>{x});
                EXPECT_TRUE(prompter->texts().isEmpty());
                host.releaseResult = 0;
                edit.KeyEscape();
                EXPECT_EQ(edit.Tool(), TEditTool::Idle);
                break;
            }
            SCOPED_TRACE(testing::Message() << "allocation " << n << " failed");
            ++failures;
            EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Memória insuficiente para copiar a seleção.")});
            EXPECT_EQ(edit.Tool(), TEditTool::Idle);
            EXPECT_FALSE(edit.IsPressed());
            EXPECT_TRUE(view.scrolling);
            EXPECT_EQ(edit.Selection(), std::vector<TZkControl*>{a});
            EXPECT_TRUE(a->Selected);
            for (const TZkControl* o : floating) EXPECT_FALSE(o->Selected);
            EXPECT_EQ(clipboard.Count(), int(floating.size()));
            const std::string told = Messages();
            EXPECT_TRUE(told.ends_with("SELECTION(1,1) RELEASE(0,0)")) << told;
            EXPECT_EQ(edit.TakeSnapshot(), page);

            Click(Px(60), Px(45));
            EXPECT_EQ(edit.Tool(), TEditTool::Idle);
            EXPECT_EQ(edit.TakeSnapshot(), page) << "the click dropped something";
            EXPECT_EQ(clipboard.Count(), int(floating.size()));
            EXPECT_EQ(edit.History().Count(), history);
            if (HasFailure()) return;
        }
        EXPECT_GT(failures, 0) << "no allocation of the set-up was made to fail";
    }
}

} // namespace

// Objects picked up while a conduit is being drawn end the drawing: the float alone follows
// the mouse and the page keeps no half-drawn conduit.
TEST_F(PageEditController, AFloatStartedWhileDrawingAConduitEndsTheDrawing) {
    Click(Px(11) - 1, Px(7)); // a release over A's free output pin
    Move(Px(15), Px(12));
    ASSERT_TRUE(edit.IsDrawingConduit());
    TZkPageSource clipboard;
    PageBuilder(clipboard).Block("N1", {40, 40, 46, 44});
    clipboard.SetCanvas(&view.canvas);
    edit.PasteFloating(clipboard);
    EXPECT_EQ(edit.Tool(), TEditTool::Floating);
    EXPECT_EQ(edit.NewConduit(), nullptr);
    EXPECT_EQ(Conduits(), 0);
    ASSERT_EQ(edit.Selection().size(), 1u);
    const TZkControl* floating = edit.Selection().front();
    const TPoint before = floating->Origin();
    Move(Px(30), Px(30));
    EXPECT_NE(floating->Origin(), before);
}
