// Floating insertion across page windows: pick up, follow the active window, drop, duplicate,
// cancel, and page windows closing while something floats. The clipboard page owns what
// floats until the drop.

#include "bench/bench_page.h"
#include "editor/ui/float_insertion.h"
#include "editor/ui/page_window.h"
#include "model/diagram/conduit.h"
#include "model/diagram/macro_pin.h"
#include "model/files/library_source.h"
#include "stdlib/block_table.h"
#include "stdlib/library_builder.h"
#include "tests/editor/edit_modes.h"
#include "tests/editor/ui/window_mouse.h"
#include "tests/support/page_builder.h"
#include "tests/support/required.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

namespace {

// The main window's routing of the float messages, with a record of the rest.
struct FloatHost final : TSrcWindowHost {
    TFloatInsertion* floats = nullptr;
    std::vector<std::pair<std::uint32_t, std::intptr_t>> others;
    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override {
        switch (message) {
        case WM_SRC_PICKUP: return floats->PickUp(reinterpret_cast<TZkControl*>(lParam));
        case WM_SRC_RELEASE: return floats->Release();
        case WM_SRC_ACTIVATED: return floats->Activated();
        default: others.emplace_back(message, wParam); return message == WM_SRC_INCOMPATREMOVED ? 1 : 0;
        }
    }
};

class FloatPages : public ::testing::Test {
protected:
    FloatPages() {
        host.floats = &floats;
        floats.ActiveEditor = [this]() -> TEditPage* {
            auto* page = qobject_cast<TFormSourcePage*>(mdi.currentSubWindow());
            return page ? page->Editor() : nullptr;
        };
        floats.OnHolding = [this](bool on) { holding = on; };
        mdi.resize(1000, 700);
        page1 = NewPage();
        page2 = NewPage();
        mdi.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&mdi));
        Flush();
    }
    ~FloatPages() override {
        floats.Release();
        mdi.closeAllSubWindows();
        Flush();
    }

    TFormSourcePage* NewPage(std::uint8_t kind = TZkPageSource::KindPage) {
        auto* page = new TFormSourcePage(&host);
        page->Editor()->SetPageKind(kind);
        mdi.addSubWindow(page);
        page->resize(460, 400);
        page->show();
        return page;
    }
    static void Flush() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The editor of a page the test keeps open.
    static TEditPage* EditorOf(const QPointer<TFormSourcePage>& page) {
        return Required(page.data(), "an open page").Editor();
    }
    void Activate(TFormSourcePage* page) {
        mdi.setActiveSubWindow(page);
        Flush();
    }
    static QPoint Px(TEditPage* e, int x, int y) {
        return {x * e->Controller().Zoom() - e->HorzPosition(), y * e->Controller().Zoom() - e->VertPosition()};
    }
    static void Mouse(TEditPage* e, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::NoButton) {
        QWidget* port = e->viewport();
        QMouseEvent ev(type, QPointF(p), QPointF(port->mapToGlobal(p)), button,
                       type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(), Qt::NoModifier);
        QCoreApplication::sendEvent(port, &ev);
    }
    static void MoveTo(TEditPage* e, int x, int y) {
        Mouse(e, QEvent::MouseMove, Px(e, x, y) + QPoint(0, 20));
        Mouse(e, QEvent::MouseMove, Px(e, x, y));
    }
    static void Drop(TEditPage* e, int x, int y) {
        MoveTo(e, x, y);
        Mouse(e, QEvent::MouseButtonPress, Px(e, x, y), Qt::LeftButton);
        Mouse(e, QEvent::MouseButtonRelease, Px(e, x, y), Qt::LeftButton);
        Flush();
    }
    static void Key(TEditPage* e, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &release);
        Flush();
    }
    std::intptr_t PickUp(TZkControl* control) {
        return host.SrcMessage(WM_SRC_PICKUP, 0, reinterpret_cast<std::intptr_t>(control));
    }

    // The first block of the first standard library, written and read back as the palette does.
    std::unique_ptr<TDLXSource> StandardLibrary() {
        const zkstd::StdLibrary& library = zkstd::StandardLibraries().front();
        const QString file = dir.filePath(QString::fromStdString(library.file));
        EXPECT_TRUE(zkstd::WriteLibrary(library, file));
        auto source = std::make_unique<TDLXSource>();
        EXPECT_TRUE(source->LoadFromFile(file));
        return source;
    }

    ScopedPrompter prompter;
    QTemporaryDir dir;
    QMdiArea mdi;
    TZkPageSource clipboard;
    TFloatInsertion floats{clipboard};
    FloatHost host;
    bool holding = false;
    QPointer<TFormSourcePage> page1;
    QPointer<TFormSourcePage> page2;
};

std::set<QByteArray> Identities(const TZkPageSource& page) {
    std::set<QByteArray> ids;
    for (const auto& child : page.Children.Items()) {
        const TGUID& g = child->GUID();
        ids.insert(QByteArray(reinterpret_cast<const char*>(&g), sizeof g));
    }
    return ids;
}

// Writes the page (which gives every object without identity a fresh one).
void Write(TZkPageSource& page) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(page.TZkSrcContainer::SaveToStream(buffer));
}

TEST_F(FloatPages, LibraryBlockFollowsTheActivePageDropsDuplicatesAndCancels) {
    std::unique_ptr<TDLXSource> library = StandardLibrary();
    auto* libraryBlock = dynamic_cast<TZkControl*>(library->GetChild(0));
    ASSERT_NE(libraryBlock, nullptr);
    TEditPage* e1 = EditorOf(page1);
    TEditPage* e2 = EditorOf(page2);
    TPageEditController& edit1 = e1->Controller();
    TPageEditController& edit2 = e2->Controller();

    Activate(page1);
    ASSERT_EQ(PickUp(libraryBlock), 0);
    TZkControl* held = floats.HeldObject();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Owner(), &clipboard); // the clipboard owns what floats
    EXPECT_NE(held, libraryBlock);
    EXPECT_EQ(floats.HeldPage(), e1);
    EXPECT_TRUE(holding);
    EXPECT_EQ(EditModesOf(edit1) & (Adding | Moving), Adding | Moving);
    EXPECT_EQ(library->Count(), int(library->Children.Count())); // the library keeps its block
    MoveTo(e1, 10, 10);

    // The float follows the user into the other window.
    Activate(page2);
    EXPECT_EQ(floats.HeldPage(), e2);
    EXPECT_FALSE(edit1.IsFloating());
    EXPECT_TRUE(edit1.Selection().empty());
    EXPECT_EQ(EditModesOf(edit2) & (Adding | Copying), Adding);
    EXPECT_EQ(clipboard.Count(), 1);
    EXPECT_EQ(edit1.Page().Count(), 0);

    const int snapshots = edit2.History().Count();
    Drop(e2, 12, 8);
    ASSERT_EQ(edit2.Page().Count(), 1);
    auto* dropped = dynamic_cast<TZkControl*>(edit2.Page().GetChild(0));
    EXPECT_EQ(dropped, held);
    EXPECT_EQ(dropped->Owner(), &edit2.Page());
    // The grab point is the top-left corner, as the pixel half a unit inside it rounds (ties
    // to even): an odd size grabs one unit further in.
    auto grab = [](int size) { return int(std::nearbyint(-size + 0.5)) + size; };
    EXPECT_EQ(dropped->Bounds.Left, 12 - grab(dropped->Bounds.Width()));
    EXPECT_EQ(dropped->Bounds.Top, 8 - grab(dropped->Bounds.Height()));
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_FALSE(holding);
    EXPECT_EQ(floats.HeldPage(), nullptr);
    EXPECT_EQ(EditModesOf(edit2), 0); // an inserted object ends unselected
    EXPECT_EQ(edit2.History().Count(), snapshots + 1);
    EXPECT_TRUE(edit2.IsModified());

    // Duplicate: the selection is copied and floats as a paste; the drop keeps it selected.
    edit2.SelectOnly(dropped);
    ASSERT_EQ(floats.PickUpSelection(e2), 0);
    EXPECT_EQ(floats.DuplicateSource(), e2);
    EXPECT_EQ(clipboard.Count(), 1);
    EXPECT_EQ(EditModesOf(edit2) & (Adding | Copying), Adding | Copying);
    Drop(e2, 30, 20);
    ASSERT_EQ(edit2.Page().Count(), 2);
    EXPECT_EQ(edit2.SelCount(), 1);
    EXPECT_NE(edit2.SelectedObject(), dropped);
    EXPECT_EQ(edit2.SelectedObject()->Owner(), &edit2.Page());
    Write(edit2.Page());
    EXPECT_EQ(Identities(edit2.Page()).size(), 2u); // copies never share an identity

    // Escape cancels a float: nothing lands, the clipboard frees it.
    ASSERT_EQ(PickUp(libraryBlock), 0);
    MoveTo(e2, 40, 30);
    Key(e2, Qt::Key_Escape);
    EXPECT_EQ(edit2.Page().Count(), 2);
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_FALSE(holding);
    EXPECT_EQ(EditModesOf(edit2) & (Adding | Moving | Copying), 0);
}

TEST_F(FloatPages, PickUpNeedsAnActivePageAndASelection) {
    TZkPageSource source;
    PageBuilder b(source);
    TZkBlock* block = b.Block("B1", {0, 0, 6, 4});
    mdi.closeAllSubWindows();
    Flush();
    EXPECT_EQ(PickUp(block), -1);
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_FALSE(holding);

    TFormSourcePage* page = NewPage();
    Activate(page);
    EXPECT_EQ(floats.PickUpSelection(page->Editor()), 0); // nothing selected: nothing held
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_FALSE(holding);
    EXPECT_EQ(EditModesOf(page->Editor()->Controller()), 0);
}

TEST_F(FloatPages, SeveralHeldObjectsMoveAsAPasteOneAsAnInsert) {
    TEditPage* e1 = EditorOf(page1);
    TPageEditController& edit1 = e1->Controller();
    PageBuilder b(edit1.Page());
    std::vector<TZkBlock*> blocks{b.Block("B1", {2, 2, 6, 6}), b.Block("B2", {10, 2, 14, 6}), b.Block("B3", {2, 10, 6, 14})};
    edit1.Page().SetCanvas(&e1->Canvas());
    for (TZkBlock* block : blocks) edit1.Select(block);
    Activate(page1);
    ASSERT_EQ(floats.PickUpSelection(e1), 0);
    EXPECT_EQ(clipboard.Count(), 3);
    Activate(page2);
    EXPECT_EQ(EditModesOf(EditorOf(page2)->Controller()) & (Adding | Copying), Adding | Copying);
    EXPECT_EQ(EditorOf(page2)->Controller().SelCount(), 3);
    EXPECT_EQ(floats.Release(), 0);
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_EQ(EditModesOf(EditorOf(page2)->Controller()), 0);

    edit1.SelectOnly(blocks[0]);
    Activate(page1);
    ASSERT_EQ(floats.PickUpSelection(e1), 0);
    Activate(page2);
    EXPECT_EQ(EditModesOf(EditorOf(page2)->Controller()) & (Adding | Copying), Adding); // one object: an insert
}

TEST_F(FloatPages, AnUnmovedDropCancelsWithoutASnapshot) {
    TZkPageSource source;
    TZkBlock* block = PageBuilder(source).Block("B1", {0, 0, 6, 4});
    Activate(page1);
    TEditPage* e1 = EditorOf(page1);
    TPageEditController& edit1 = e1->Controller();
    edit1.SetModified(false);
    const int snapshots = edit1.History().Count();
    ASSERT_EQ(PickUp(block), 0);
    Mouse(e1, QEvent::MouseButtonPress, QPoint(edit1.LastMouse().X, edit1.LastMouse().Y), Qt::LeftButton);
    Flush();
    EXPECT_EQ(edit1.Page().Count(), 0);
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_EQ(EditModesOf(edit1), 0);
    EXPECT_EQ(edit1.History().Count(), snapshots);
    EXPECT_FALSE(edit1.IsModified());
}

TEST_F(FloatPages, ClosingThePageUnderAFloatCancelsItOnce) {
    TZkPageSource source;
    TZkBlock* block = PageBuilder(source).Block("B1", {0, 0, 6, 4});
    Activate(page1);
    ASSERT_EQ(PickUp(block), 0);
    MoveTo(EditorOf(page1), 10, 10);
    page1->close();
    Flush();
    EXPECT_TRUE(page1.isNull());
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_EQ(floats.HeldPage(), nullptr);
    EXPECT_FALSE(holding);

    // A release still queued when its page goes finds nothing and frees nothing twice.
    Activate(page2);
    ASSERT_EQ(PickUp(block), 0);
    TEditPage* e2 = EditorOf(page2);
    MoveTo(e2, 10, 10);
    Mouse(e2, QEvent::MouseButtonPress, Px(e2, 10, 10), Qt::LeftButton); // the drop posts its release
    delete page2.data();
    Flush();
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_EQ(floats.Release(), -1);
}

TEST_F(FloatPages, CopyKeepsOnlyConduitsBetweenSelectedObjects) {
    TEditPage* e1 = EditorOf(page1);
    TPageEditController& edit1 = e1->Controller();
    PageBuilder b(edit1.Page());
    TZkBlock* a = b.Block("A", {2, 2, 8, 6});
    TZkConnection* aOut = b.Pin(a, "S", 6, 2, TZkDirection(1));
    TZkBlock* z = b.Block("Z", {20, 2, 26, 6});
    TZkConnection* zIn = b.Pin(z, "E", 0, 2, TZkDirection(0));
    TZkConduit* wire = b.Wire(aOut, zIn);
    edit1.Page().SetCanvas(&e1->Canvas());
    struct Case {
        std::vector<TZkControl*> selected;
        int blocks;
        int conduits;
    };
    for (const Case& k : {Case{{a, wire}, 1, 0}, Case{{a, z, wire}, 2, 1}, Case{{a, z}, 2, 0}}) {
        edit1.SelectOnly(nullptr);
        for (TZkControl* c : k.selected) edit1.Select(c);
        ASSERT_TRUE(edit1.CopySelectionInto(clipboard));
        int conduits = 0;
        for (const auto& child : clipboard.Children.Items()) conduits += dynamic_cast<TZkConduit*>(child.get()) ? 1 : 0;
        EXPECT_EQ(clipboard.Count() - conduits, k.blocks) << k.selected.size();
        EXPECT_EQ(conduits, k.conduits) << k.selected.size();
        clipboard.Clear();
    }
}

// Duplicate on one page window, then the pointer goes over the other one: the copy leaves the
// first window and follows the pointer there, and the first click there drops it.
TEST_F(FloatPages, ACopyFollowsThePointerIntoAnotherPageWindowAndDropsOnTheFirstClick) {
    page1->move(0, 0);
    page2->move(480, 0);
    TEditPage* e1 = EditorOf(page1);
    TEditPage* e2 = EditorOf(page2);
    TPageEditController& edit1 = e1->Controller();
    TPageEditController& edit2 = e2->Controller();
    PageBuilder b(edit1.Page());
    TZkBlock* left = b.Block("B1", {2, 2, 6, 6});
    TZkBlock* right = b.Block("B2", {10, 2, 14, 6});
    edit1.Page().SetCanvas(&e1->Canvas());
    edit1.Select(left);
    edit1.Select(right);
    Activate(page1);
    ASSERT_EQ(floats.PickUpSelection(e1), 0);
    ASSERT_EQ(floats.HeldPage(), e1);
    WindowMouse mouse;
    mouse.Move(e1->viewport(), Px(e1, 20, 20));
    mouse.Move(e1->viewport(), Px(e1, 30, 25));

    // Across into the other window, and on to where the copy goes.
    mouse.Move(e2->viewport(), QPoint(4, 200));
    mouse.Move(e2->viewport(), Px(e2, 15, 20));
    mouse.Move(e2->viewport(), Px(e2, 20, 24));
    Flush();
    EXPECT_EQ(floats.HeldPage(), e2) << "the copy stayed in the first window";
    EXPECT_EQ(EditModesOf(edit1) & (Adding | Moving), 0);
    EXPECT_FALSE(edit1.IsPressed());
    EXPECT_EQ(EditModesOf(edit2) & (Adding | Copying | Moving), Adding | Copying | Moving);
    ASSERT_EQ(clipboard.Count(), 2);
    // The centre of the two blocks (grid 2..14, 2..6) is under the pointer.
    auto* first = dynamic_cast<TZkControl*>(clipboard.GetChild(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Bounds.Left, 20 - 6);
    EXPECT_EQ(first->Bounds.Top, 24 - 2);

    mouse.Press(e2->viewport(), Px(e2, 20, 24));
    mouse.Release(e2->viewport(), Px(e2, 20, 24));
    Flush();
    EXPECT_EQ(edit2.Page().Count(), 2) << "the first click did not drop the copy";
    EXPECT_EQ(clipboard.Count(), 0);
    EXPECT_FALSE(holding);
    EXPECT_EQ(edit2.SelCount(), 2); // a dropped paste stays selected
    EXPECT_EQ(EditModesOf(edit2), Selecting);
    EXPECT_EQ(edit1.Page().Count(), 2);
    EXPECT_EQ(left->Bounds.Left, 2);
}

// The copy of a selection as it was made from a copy of the whole page, cut down to the
// selection: the copy of the selection and its neighbours alone must come out the same.
bool CopyFromWholePage(TEditPage& editor, TZkPageSource& clipboard) {
    clipboard.Clear();
    QBuffer memory;
    memory.open(QIODevice::ReadWrite);
    if (!editor.Controller().Page().TZkSrcContainer::SaveToStream(memory)) return false;
    QSet<TGUID> chosen;
    for (const TZkControl* c : editor.Controller().Selection()) chosen.insert(c->GUID());
    memory.seek(0);
    clipboard.Kind = editor.Controller().Page().Kind;
    if (!clipboard.TZkSrcContainer::LoadFromStream(memory)) return false;
    clipboard.EnsureGUID();
    auto chosenOne = [&](const TZkSourceObject* o) { return chosen.contains(o->GUID()); };
    auto removeWhere = [&](auto&& leaves) {
        std::vector<const TZkSourceObject*> going;
        for (const auto& child : clipboard.Children.Items())
            if (leaves(child.get())) going.push_back(child.get());
        (void)clipboard.RemoveChildren(going);
    };
    removeWhere([&](const TZkSourceObject* o) { return dynamic_cast<const TZkConduit*>(o) && !chosenOne(o); });
    std::set<const TZkSourceObject*> attached;
    for (const auto& child : clipboard.Children.Items()) {
        auto* block = dynamic_cast<TZkBlock*>(child.get());
        if (!block || dynamic_cast<TZkConduit*>(block) || chosenOne(block)) continue;
        for (int p = 0; p < block->GetPins().Count(); ++p) {
            TZkConnection* pin = block->GetPins().GetConnection(p);
            for (int j = 0; pin && j < pin->ConnectedTo.Count(); ++j)
                if (TZkConnection* end = pin->ConnectedTo.GetConnection(j))
                    if (auto* conduit = dynamic_cast<TZkConduit*>(end->Block())) attached.insert(conduit);
        }
    }
    removeWhere([&](const TZkSourceObject* o) { return attached.count(o) > 0; });
    removeWhere([&](const TZkSourceObject* o) { return !dynamic_cast<const TZkConduit*>(o) && !chosenOne(o); });
    clipboard.RemoveIdleHooks();
    return true;
}

// The clipboard's identities (its own, then its children's, with their classes), and its
// record once every child, pin, parameter, socket and segment has an identity by its place: a
// conduit that joined two others on a hook is new, with identities of its own in each copy.
std::pair<std::vector<QByteArray>, QByteArray> CopyContents(TZkPageSource& clipboard) {
    std::vector<QByteArray> ids;
    auto idOf = [](const TZkSourceObject& o) {
        return QByteArray(reinterpret_cast<const char*>(o.GUID().Bytes.data()), 16) + o.ClassName();
    };
    ids.push_back(idOf(clipboard));
    for (const auto& child : clipboard.Children.Items()) ids.push_back(idOf(*child));
    std::uint32_t place = 0;
    auto renumber = [&](TZkSourceObject& o) {
        TGUID g;
        ++place;
        std::memcpy(g.Bytes.data(), &place, sizeof place);
        g.Bytes[15] = 0xC0;
        o.SetGUID(g);
        if (auto* socket = dynamic_cast<TZkSocketControl*>(&o)) {
            ++place;
            std::memcpy(g.Bytes.data(), &place, sizeof place);
            socket->Socket().SetGUID(g);
        }
    };
    for (const auto& child : clipboard.Children.Items()) {
        renumber(*child);
        auto* block = dynamic_cast<TZkBlock*>(child.get());
        if (!block) continue;
        for (TZkList* list : std::initializer_list<TZkList*>{&block->Parameters, &block->Pins, &block->InnerPins})
            for (const auto& item : list->Items()) renumber(*item);
        if (auto* conduit = dynamic_cast<TZkConduit*>(block))
            for (const auto& segment : conduit->Segments.Items()) renumber(*segment);
    }
    QBuffer record;
    record.open(QIODevice::WriteOnly);
    EXPECT_TRUE(clipboard.TZkSrcContainer::SaveToStream(record));
    return {ids, record.data()};
}

TEST_F(FloatPages, CopyingTheSelectionAloneGivesWhatCopyingTheWholePageGave) {
    TEditPage* e1 = EditorOf(page1);
    TPageEditController& edit1 = e1->Controller();
    bench::FillPage(edit1.Page(), 200); // 20 groups of every kind of element, wired
    edit1.Page().SetCanvas(&e1->Canvas());
    Write(edit1.Page()); // every object has its identity, as after a load or an undo step
    std::vector<TZkControl*> all;
    for (const auto& child : edit1.Page().Children.Items()) all.push_back(ZkAsControl(child.get()));
    std::mt19937 random(7);
    std::vector<std::vector<TZkControl*>> selections;
    // By kind: all conduits, all hooks, everything, and one group's elements.
    for (const char* kind : {"TZkConduit", "TZkHook"}) {
        selections.emplace_back();
        for (TZkControl* c : all)
            if (std::string(c->ClassName()) == kind) selections.back().push_back(c);
    }
    selections.push_back(all);
    selections.emplace_back();
    for (TZkControl* c : all)
        if (c->Bounds.Left < bench::kGroupWidth && c->Bounds.Top < bench::kGroupHeight) selections.back().push_back(c);
    // And many at random, from a single object to half the page.
    for (int n = 0; n < 40; ++n) {
        std::vector<TZkControl*> some = all;
        std::shuffle(some.begin(), some.end(), random);
        some.resize(std::size_t(1 + random() % (all.size() / 2)));
        selections.push_back(some);
    }
    TZkPageSource whole;
    int withJoins = 0;
    for (std::size_t i = 0; i < selections.size(); ++i) {
        SCOPED_TRACE("selection " + std::to_string(i) + " of " + std::to_string(selections[i].size()));
        edit1.SelectOnly(nullptr);
        for (TZkControl* c : selections[i]) edit1.Select(c);
        ASSERT_TRUE(CopyFromWholePage(*e1, whole));
        ASSERT_TRUE(edit1.CopySelectionInto(clipboard));
        for (const auto& child : clipboard.Children.Items()) withJoins += child->GUID().IsNull() ? 1 : 0;
        const auto expected = CopyContents(whole);
        const auto copied = CopyContents(clipboard);
        EXPECT_EQ(copied.first, expected.first);
        EXPECT_TRUE(copied.second == expected.second) << "the copies differ";
    }
    EXPECT_GT(withJoins, 0); // some copies joined the two conduits of a hook left with two
    EXPECT_TRUE(prompter->texts().isEmpty());
    edit1.SelectOnly(nullptr);
    clipboard.Clear();
}

// A copy writes and reads the selection and what it is wired to, never the rest of the page:
// writing gives an object without identity one, so the rest keeps none.
TEST_F(FloatPages, CopyWritesOnlyTheSelectionAndWhatItIsWiredTo) {
    TEditPage* e1 = EditorOf(page1);
    TPageEditController& edit1 = e1->Controller();
    bench::FillPage(edit1.Page(), 100); // ten groups, each wired within itself
    edit1.Page().SetCanvas(&e1->Canvas());
    auto* block = dynamic_cast<TZkBlock*>(edit1.Page().FindBlock(QStringLiteral("TMR3")));
    ASSERT_NE(block, nullptr);
    edit1.Page().ClearGUID();
    edit1.SelectOnly(block);
    ASSERT_TRUE(edit1.CopySelectionInto(clipboard));
    EXPECT_EQ(clipboard.Count(), 1);
    int written = 0;
    for (const auto& child : edit1.Page().Children.Items()) written += child->GUID().IsNull() ? 0 : 1;
    EXPECT_EQ(written, 2) << "the block and the conduit on its output, not the page";
    edit1.SelectOnly(nullptr);
    clipboard.Clear();
}

TEST_F(FloatPages, MacroPinPastedOnAPageIsRemovedAndReported) {
    TFormSourcePage* macroPage = NewPage(TZkPageSource::KindMacroPage);
    TEditPage* source = macroPage->Editor();
    PageBuilder b(source->Controller().Page());
    TZkMacConnIN* pin = b.MacroIn("I1", 4, 4);
    TZkBlock* block = b.Block("B1", {10, 2, 16, 6});
    source->Controller().Page().SetCanvas(&source->Canvas());
    source->Controller().Select(pin);
    source->Controller().Select(block);
    Activate(page2);
    ASSERT_EQ(floats.PickUpSelection(source), 0);
    EXPECT_EQ(clipboard.Count(), 2);
    Drop(EditorOf(page2), 20, 20);
    EXPECT_EQ(EditorOf(page2)->Controller().Page().Count(), 1);
    EXPECT_EQ(EditorOf(page2)->Controller().Page().GetChild(0)->ClassName(), std::string("TZkBlock"));
    std::vector<std::intptr_t> reported;
    for (const auto& [message, count] : host.others)
        if (message == WM_SRC_INCOMPATREMOVED) reported.push_back(count);
    EXPECT_EQ(reported, std::vector<std::intptr_t>{1});
    EXPECT_EQ(clipboard.Count(), 0);
}

} // namespace
