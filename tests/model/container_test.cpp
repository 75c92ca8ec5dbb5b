// Containers: removing children with their references, lookups, copies, node numbers, and the
// order in which children are painted and hit.

#include "model/files/container.h"
#include "model/files/macro.h"
#include "model/files/page_source.h"
#include "tests/model/page_fixtures.h"
#include "tests/support/page_builder.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace pagefix;

// Removing with Notify hands back ownership of B itself and strips B's pin from A's pin 1, so only
// the link to C is left. Removing C without Notify leaves that link dangling on A. Removing C a
// second time returns null, because C is no longer a child.
TEST(Container, RemoveWithNotifyDropsEveryLinkToTheChild) {
    TZkPageSource page;
    TZkBlock* a = AddBlock(page, QStringLiteral("A"), 0, 0);
    TZkBlock* b = AddBlock(page, QStringLiteral("B"), 10, 0);
    TZkBlock* c = AddBlock(page, QStringLiteral("C"), 20, 0);
    Wire(PinOf(a, 1), PinOf(b, 0));
    Wire(PinOf(a, 1), PinOf(c, 0));

    std::unique_ptr<TZkSourceObject> removed = page.Remove(b, true);
    EXPECT_EQ(removed.get(), b);
    EXPECT_EQ(page.Count(), 2);
    ASSERT_EQ(PinOf(a, 1)->ConnectedTo.Count(), 1);
    EXPECT_EQ(PinOf(a, 1)->ConnectedTo.GetConnection(0), PinOf(c, 0));

    // Without Notify the links stay: the caller deals with them.
    std::unique_ptr<TZkSourceObject> kept = page.Remove(c, false);
    // The kept pointer still owns C, so PinOf(c, 0) is a live object here and comparing it with
    // A's remaining link is meaningful.
    EXPECT_EQ(PinOf(a, 1)->ConnectedTo.GetConnection(0), PinOf(c, 0));
    EXPECT_EQ(page.Remove(c, false), nullptr);
}

// Four blocks, two direct conduits and a hook joining three pins; the children by name.
struct WiredPage {
    TZkPageSource page;
    PageBuilder b{page};
    std::map<QString, TZkSourceObject*> named;
    // Builds four 6 x 4 blocks at x = 0, 20, 40 and 60, each with an "E" pin on its left edge and
    // an "S" pin on its right edge. AB is a direct conduit and AC bends at (30, 10). The hook at
    // (50, 20) joins three pins. Conduits and the hook go into named as well, so test cases can
    // ask for them by name.
    WiredPage() {
        auto addBlock = [&](const QString& name, int x) {
            TZkBlock* block = b.Block(name, {x, 0, x + 6, 4});
            b.Pin(block, QStringLiteral("E"), 0, 2, TZkDirection(0));
            b.Pin(block, QStringLiteral("S"), 6, 2, TZkDirection(1));
            named[name] = block;
            return block;
        };
        TZkBlock* a = addBlock(QStringLiteral("A"), 0);
        TZkBlock* bb = addBlock(QStringLiteral("B"), 20);
        TZkBlock* c = addBlock(QStringLiteral("C"), 40);
        TZkBlock* d = addBlock(QStringLiteral("D"), 60);
        named[QStringLiteral("AB")] = b.Wire(PinOf(a, 1), PinOf(bb, 0));
        named[QStringLiteral("AC")] = b.Wire(PinOf(a, 1), PinOf(c, 0), {{30, 10}});
        named[QStringLiteral("hook")] = b.WireThroughHook({PinOf(bb, 1), PinOf(c, 1), PinOf(d, 0)}, {50, 20});
    }
    // Every pin's connected-to list as (child index, pin index) pairs: two pages built alike
    // compare equal when their wiring is the same.
    std::vector<std::vector<std::pair<int, int>>> Wiring() const {
        // Only block children are walked; conduits and hooks contribute no rows. A block pin's
        // ends belong to conduits, not blocks, so those ends record as (-2, -2). For such links
        // only the number of links on each pin is compared.
        std::vector<std::vector<std::pair<int, int>>> all;
        for (int i = 0; i < page.Count(); ++i) {
            auto* block = dynamic_cast<TZkBlock*>(page.GetChild(i));
            if (!block) continue;
            const TZkConnectionList& pins = block->GetPins();
            for (int p = 0; p < pins.Count(); ++p) {
                std::vector<std::pair<int, int>> ends;
                const TZkConnection* pin = pins.GetConnection(p);
                // The pin guard turns a missing pin into an empty row instead of a crash.
                for (int j = 0; pin && j < pin->ConnectedTo.Count(); ++j) {
                    const TZkConnection* end = pin->ConnectedTo.GetConnection(j);
                    auto* owner = end ? dynamic_cast<TZkBlock*>(end->Owner()) : nullptr;
                    // A null end or a non-block owner gets -2 for both numbers, which can never be
                    // a real index.
                    ends.emplace_back(owner ? page.IndexOfChild(owner) : -2, owner ? owner->GetPins().IndexOf(end) : -2);
                }
                all.push_back(std::move(ends));
            }
        }
        return all;
    }
};

// Removing many children at once leaves the page wired exactly as removing them one by one
// with Notify does, and hands them back in the order asked for.
TEST(Container, RemoveChildrenLeavesThePageAsRemovingOneByOne) {
    // The cases cover a single block, a single conduit, a block with the hook, two conduits on the
    // same pin, and children linked to one another (C with AC and the hook). The last case removes
    // every block.
    const std::vector<std::vector<QString>> cases = {
        {QStringLiteral("B")},
        {QStringLiteral("AC")},
        {QStringLiteral("A"), QStringLiteral("hook")},
        {QStringLiteral("AB"), QStringLiteral("AC")},
        {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("AC"), QStringLiteral("hook")},
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")},
    };
    for (const auto& names : cases) {
        SCOPED_TRACE(names.front().toStdString() + " and " + std::to_string(names.size() - 1) + " more");
        // Two pages are built identically, so child indexes and wiring can be compared side by
        // side after the two kinds of removal.
        WiredPage batch, single;
        std::vector<const TZkSourceObject*> wanted;
        for (const QString& name : names) wanted.push_back(batch.named.at(name));
        // RemoveChildren takes non-owning pointers and returns owning ones, one per request, at
        // the same positions as the request.
        const std::vector<std::unique_ptr<TZkSourceObject>> taken = batch.page.RemoveChildren(wanted);
        ASSERT_EQ(taken.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(taken[i].get(), wanted[i]);
        // This is the reference result: the same children removed one at a time with Notify on the
        // twin page.
        for (const QString& name : names)
            std::unique_ptr<TZkSourceObject> gone = single.page.Remove(single.named.at(name), true);
        EXPECT_EQ(batch.page.Count(), single.page.Count());
        EXPECT_EQ(batch.Wiring(), single.Wiring());
    }
    // What is not a child comes back null and changes nothing.
    WiredPage page;
    // A block that belongs to no container stands in for a pointer the page does not hold.
    TZkBlock stranger;
    const auto before = page.Wiring();
    const auto taken = page.page.RemoveChildren({&stranger});
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], nullptr);
    EXPECT_EQ(page.Wiring(), before);
}

// Some children written with what they reach, read back on their own into another container:
// the chosen children and every child a reference of theirs reaches, in child order, each with
// the identity of what it copies; the links of the children reached to children not written
// are written as none, and the chosen keep every link.
TEST(Container, SaveChildrenWritesTheChosenAndWhatTheyReach) {
    // The 16 identity bytes serve as a map key, so children read into the copy can be matched back
    // to the objects they were written from.
    const auto idOf = [](const TZkSourceObject* o) {
        return QByteArray(reinterpret_cast<const char*>(o->GUID().Bytes.data()), 16);
    };
    // Only non-null ends are counted. A link written as none comes back null and does not add to
    // the count.
    const auto linksOf = [](const TZkSourceObject* o) {
        int links = 0;
        if (auto* block = dynamic_cast<const TZkBlock*>(o))
            for (int i = 0; i < block->GetPins().Count(); ++i)
                for (int j = 0; j < block->GetPins().GetConnection(i)->ConnectedTo.Count(); ++j)
                    links += block->GetPins().GetConnection(i)->ConnectedTo.GetConnection(j) ? 1 : 0;
        return links;
    };
    struct Case {
        std::vector<QString> chosen;
        std::vector<QString> written; // in child order (conduits before blocks); "-" a conduit of the hook
    };
    // Example: choosing AC writes AC, then A and C, because its ends reach them. A's other conduit
    // AB and C's hook conduit are not written, so those links on A and C come back as none. An
    // empty choice writes nothing.
    const std::vector<Case> cases = {
        {{"A"}, {"AB", "AC", "A"}},
        {{"AC"}, {"AC", "A", "C"}},
        {{"D", "A"}, {"AB", "AC", "-", "A", "D"}},
        {{"hook"}, {"hook", "-", "-", "-"}},
        {{}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chosen.empty() ? std::string("nothing") : k.chosen.front().toStdString());
        WiredPage source;
        std::map<QByteArray, QString> names;
        std::vector<TZkSourceObject*> chosen;
        for (const QString& name : k.chosen) chosen.push_back(source.named.at(name));
        const auto before = source.Wiring();
        ScopedPrompter p;
        QBuffer bytes;
        bytes.open(QIODevice::ReadWrite);
        // Saving gives identities to what it writes, so the identity map can only be built after
        // this call.
        ASSERT_TRUE(source.page.SaveChildrenToStream(bytes, chosen));
        // By identity, which writing gave to what it wrote.
        for (int i = 0; i < source.page.Count(); ++i) names[idOf(source.page.GetChild(i))] = "-";
        for (const auto& [name, object] : source.named) names[idOf(object)] = name;
        bytes.seek(0);
        TZkPageSource copy;
        // This is the container-level loader, the reading counterpart of SaveChildrenToStream.
        ASSERT_TRUE(copy.TZkSrcContainer::LoadFromStream(bytes));
        // Loading must not have shown any prompt text.
        EXPECT_TRUE(p->texts().isEmpty());
        // Writing a selection must leave the source page's own wiring untouched.
        EXPECT_EQ(source.Wiring(), before);
        std::vector<QString> written;
        std::set<const TZkSourceObject*> inCopy;
        for (const auto& child : copy.Children.Items()) {
            written.push_back(names.count(idOf(child.get())) ? names[idOf(child.get())] : QStringLiteral("?"));
            inCopy.insert(child.get());
        }
        EXPECT_EQ(written, std::vector<QString>(k.written.begin(), k.written.end()));
        for (const auto& child : copy.Children.Items()) {
            auto* block = dynamic_cast<TZkBlock*>(child.get());
            for (int i = 0; block && i < block->GetPins().Count(); ++i) {
                const TZkConnection* pin = block->GetPins().GetConnection(i);
                for (int j = 0; j < pin->ConnectedTo.Count(); ++j) {
                    // After loading, no reference may be left pending. Each one either resolved to
                    // an object or was read as none.
                    EXPECT_FALSE(pin->ConnectedTo.Entry(j).IsPending());
                    if (const TZkConnection* end = pin->ConnectedTo.GetConnection(j)) {
                        // Any link that did resolve points at a child of the copy, never back into
                        // the source page.
                        EXPECT_TRUE(inCopy.count(end->Block()));
                    }
                }
            }
        }
        // The chosen children keep as many links as their originals, since everything they reach
        // was written with them.
        for (const QString& name : k.chosen)
            for (const auto& child : copy.Children.Items())
                if (idOf(child.get()) == idOf(source.named.at(name))) {
                    EXPECT_EQ(linksOf(child.get()), linksOf(source.named.at(name))) << name.toStdString();
                }
    }
}

// FindBlock ignores case, so "MOTOR" finds the block named "Motor". GetChild returns null for any
// index outside 0 to Count() - 1. A macro counts its child and returns it through GetChild, but
// IndexOfChild and FindBlock do not see it.
TEST(Container, LookupsAndTheHiddenInsideOfAMacro) {
    TZkPageSource page;
    TZkBlock* a = AddBlock(page, QStringLiteral("Motor"), 0, 0);
    EXPECT_EQ(page.FindBlock(QStringLiteral("MOTOR")), a);
    EXPECT_EQ(page.FindBlock(QStringLiteral("Bomba")), nullptr);
    EXPECT_EQ(page.IndexOfChild(a), 0);
    EXPECT_EQ(page.GetChild(0), a);
    EXPECT_EQ(page.GetChild(1), nullptr);
    EXPECT_EQ(page.GetChild(-1), nullptr);

    TZkMacro macro;
    TZkBlock* inner = AddBlock(macro, QStringLiteral("Motor"), 0, 0);
    EXPECT_EQ(macro.Count(), 1);
    EXPECT_EQ(macro.GetChild(0), inner);
    EXPECT_EQ(macro.IndexOfChild(inner), -1);
    EXPECT_EQ(macro.FindBlock(QStringLiteral("Motor")), nullptr);
}

// Saving first gives every object an identity, so the test can show that ClearGUID clears the
// page, its blocks, their pins and their parameters. CloneInto then appends a copy to the target,
// owned by the target. Two clones of the same block get distinct identities, down to their pins.
TEST(Container, ClearGUIDReachesEveryChildAndCloneIntoGivesFreshIdentities) {
    TZkPageSource page;
    TZkBlock* a = AddBlock(page, QStringLiteral("A"), 0, 0);
    TZkBlock* b = AddBlock(page, QStringLiteral("B"), 10, 0);
    Wire(PinOf(a, 1), PinOf(b, 0));
    Saved(page); // gives everything an identity
    ASSERT_FALSE(a->GUID().IsNull());
    ASSERT_FALSE(PinOf(b, 0)->GUID().IsNull());
    page.ClearGUID();
    EXPECT_TRUE(page.GUID().IsNull());
    EXPECT_TRUE(a->GUID().IsNull());
    EXPECT_TRUE(PinOf(b, 0)->GUID().IsNull());
    EXPECT_TRUE(b->Parameters.Get(0)->GUID().IsNull());

    // A copy of an unwired block lands in the target with identities of its own.
    TZkBlock* loose = AddBlock(page, QStringLiteral("Solto"), 30, 0);
    TZkPageSource target;
    ScopedPrompter p;
    auto* copy = dynamic_cast<TZkBlock*>(page.CloneInto(loose, &target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(target.GetChild(0), copy);
    EXPECT_EQ(copy->Owner(), &target);
    EXPECT_EQ(copy->Name, QStringLiteral("Solto"));
    auto* second = dynamic_cast<TZkBlock*>(page.CloneInto(loose, &target));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_FALSE(copy->GUID().IsNull());
    EXPECT_NE(copy->GUID(), second->GUID());
    EXPECT_NE(PinOf(copy, 0)->GUID(), PinOf(second, 0)->GUID());
    // A null target produces no copy.
    EXPECT_EQ(page.CloneInto(loose, nullptr), nullptr);
    EXPECT_TRUE(p->texts().isEmpty());
}

// SetNodeIndex on the page reaches block pins, block parameters and the pins of a block nested
// inside a macro.
TEST(Container, SetNodeIndexReachesNestedContainers) {
    TZkPageSource page;
    TZkBlock* a = AddBlock(page, QStringLiteral("A"), 0, 0);
    auto* macro = page.AddNewChild<TZkMacro>();
    TZkBlock* inner = AddBlock(*macro, QStringLiteral("I"), 0, 0);
    page.SetNodeIndex(7);
    EXPECT_EQ(PinOf(a, 0)->Socket().NodeIndex, 7);
    EXPECT_EQ(a->Parameters.Get(0)->Socket().NodeIndex, 7);
    EXPECT_EQ(PinOf(inner, 1)->Socket().NodeIndex, 7);
}

// A page with a canvas at zoom 2.
struct Drawn {
    RecordingCanvas canvas;
    TZkPageSource page;
    Drawn() {
        // A zoom of 2 makes pixel rectangles differ from grid rectangles, so painting and hits are
        // checked in pixels.
        canvas.Zoom = 2;
        page.SetCanvas(&canvas);
    }
    // Returns the filled rectangles in the order they were drawn.
    std::vector<TRect> Fills() const {
        std::vector<TRect> rects;
        for (const DrawCall& c : canvas.CallsOf(DrawOp::FillRect)) rects.push_back(c.Rect);
        return rects;
    }
};

// B is added after A and overlaps it. Painting goes from the last child to the first, so A is
// drawn last and sits on top. Hit testing goes from the first child to the last, so the topmost
// child, A, wins where both overlap. HitTest takes the row before the column.
TEST(Container, ChildrenPaintLastToFirstAndAreHitFirstToLast) {
    Drawn d;
    TZkBlock* a = AddBlock(d.page, QStringLiteral("A"), 0, 0);
    TZkBlock* b = AddBlock(d.page, QStringLiteral("B"), 3, 1); // overlaps A
    d.page.Paint();
    EXPECT_EQ(d.Fills(), (std::vector<TRect>{b->PixelRect(), a->PixelRect()}));

    TZkControl* found = nullptr;
    d.page.HitTest(TMouseButton::mbLeft, 0, found, 5, 8, 0); // inside both
    EXPECT_EQ(found, a);
    found = nullptr;
    d.page.HitTest(TMouseButton::mbLeft, 0, found, 9, 16, 0); // only B
    EXPECT_EQ(found, b);
    found = nullptr;
    d.page.HitTest(TMouseButton::mbLeft, 0, found, 100, 100, 0);
    EXPECT_EQ(found, nullptr);
}

// A macro fills only its own rectangle, and a point on a block inside it hits the macro itself.
TEST(Container, AMacroPaintsAndIsHitAsOneBlock) {
    Drawn d;
    auto* macro = d.page.AddNewChild<TZkMacro>();
    macro->Bounds = {10, 10, 18, 20};
    TZkBlock* inner = AddBlock(*macro, QStringLiteral("I"), 0, 0);
    d.page.Paint();
    EXPECT_EQ(d.Fills(), std::vector<TRect>{macro->PixelRect()}); // the inside is not drawn

    TZkControl* found = nullptr;
    const TRect r = inner->PixelRect();
    // The row comes first and the column second, so Top is passed before Left.
    d.page.HitTest(TMouseButton::mbLeft, 0, found, r.Top + 1, r.Left + 1, 0);
    EXPECT_EQ(found, macro);
}

// ---------------------------------------------------------------------------------------
// Idle hooks

// Three blocks whose pins meet at one hook through three conduits.
struct ThreeWay {
    TZkPageSource page;
    PageBuilder b{page};
    TZkConnection *a, *c, *d;
    TZkHook* hook;
    // A, C and D are joined at the hook at (18, 2), and each fixture keeps the one pin it wired.
    ThreeWay() {
        a = b.Pin(b.Block(QStringLiteral("A"), {0, 0, 6, 4}), QStringLiteral("S"), 6, 2, TZkDirection(1));
        c = b.Pin(b.Block(QStringLiteral("C"), {30, 0, 36, 4}), QStringLiteral("E"), 0, 2, TZkDirection(0));
        d = b.Pin(b.Block(QStringLiteral("D"), {16, 20, 22, 24}), QStringLiteral("E"), 2, 0, TZkDirection(0));
        hook = b.WireThroughHook({a, c, d}, {18, 2});
    }
    // Counts the page's children for which the probe returns true.
    int CountOf(auto probe) const {
        int n = 0;
        for (int i = 0; i < page.Count(); ++i) n += probe(page.GetChild(i)) ? 1 : 0;
        return n;
    }
    int Hooks() const {
        return CountOf([](auto* o) { return dynamic_cast<TZkHook*>(o) != nullptr; });
    }
    int Conduits() const {
        return CountOf([](auto* o) { return dynamic_cast<TZkConduit*>(o) != nullptr; });
    }
    // Deletes the conduit wired to Pin, as the editor does.
    void DeleteConduitAt(TZkConnection* pin) {
        auto* conduit = dynamic_cast<TZkConduit*>(pin->ConnectedTo.GetConnection(0)->Owner());
        ASSERT_NE(conduit, nullptr);
        std::unique_ptr<TZkSourceObject> freed = page.Remove(conduit, true);
    }
};

// A hook with three ends is left alone. Once D's conduit is deleted, the hook has two ends, and
// RemoveIdleHooks joins its two conduits. That leaves one conduit from A to C and no hook.
TEST(IdleHooks, AHookLeftWithTwoConduitsBecomesOneConduit) {
    ThreeWay w;
    w.page.RemoveIdleHooks(); // three ends: nothing to do
    EXPECT_EQ(w.Hooks(), 1);
    EXPECT_EQ(w.Conduits(), 3);

    w.DeleteConduitAt(w.d);
    ASSERT_EQ(w.hook->LinkCount(), 2);
    w.page.RemoveIdleHooks();
    EXPECT_EQ(w.Hooks(), 0);
    ASSERT_EQ(w.Conduits(), 1);
    // One conduit from A to C, wired both ways.
    auto* joined = dynamic_cast<TZkConduit*>(w.a->ConnectedTo.GetConnection(0)->Owner());
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(w.a->ConnectedTo.Count(), 1);
    EXPECT_EQ(w.c->ConnectedTo.Count(), 1);
    EXPECT_EQ(w.c->ConnectedTo.GetConnection(0), joined->EndPin());
    EXPECT_EQ(joined->StartPin()->ConnectedTo.GetConnection(0), w.a);
    EXPECT_EQ(joined->EndPin()->ConnectedTo.GetConnection(0), w.c);
    EXPECT_EQ(w.d->ConnectedTo.Count(), 0);
    // The page still saves and loads whole.
    TZkPageSource copy;
    EXPECT_TRUE(LoadBytes(copy, Saved(w.page)));
}

// The extra hook at (50, 50) has no ends at all. After D's and C's conduits are deleted, the
// central hook has one end. Both hooks are removed, and A's conduit remains with an open far end.
TEST(IdleHooks, HooksWithOneOrNoEndAreRemoved) {
    ThreeWay w;
    w.b.Hook(50, 50);
    w.DeleteConduitAt(w.d);
    w.DeleteConduitAt(w.c);
    w.page.RemoveIdleHooks();
    EXPECT_EQ(w.Hooks(), 0);
    EXPECT_EQ(w.Conduits(), 1); // A's conduit stays, its far end now open
    auto* left = dynamic_cast<TZkConduit*>(w.a->ConnectedTo.GetConnection(0)->Owner());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->EndPin()->ConnectedTo.Count(), 0);
}

// One conduit starts and ends on the same hook, so LinkCount reads 2 even though only one conduit
// is involved. Removing the hook must leave that single conduit as the page's only child, with
// both ends open.
TEST(IdleHooks, AConduitWithBothEndsOnTheHookIsNotFreedTwice) {
    TZkPageSource page;
    PageBuilder b(page);
    TZkHook* hook = b.Hook(10, 10);
    b.Wire(hook->Pin(), hook->Pin(), {{20, 10}, {20, 20}, {10, 20}});
    ASSERT_EQ(hook->LinkCount(), 2);
    page.RemoveIdleHooks();
    ASSERT_EQ(page.Count(), 1);
    auto* loop = dynamic_cast<TZkConduit*>(page.GetChild(0));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->StartPin()->ConnectedTo.Count(), 0);
    EXPECT_EQ(loop->EndPin()->ConnectedTo.Count(), 0);
}

} // namespace

namespace {

// A conduit split in the middle of a page adds its second piece to the page's children.
TEST(Container, AConduitSplitOnAPageAddsTheSecondPieceToThePage) {
    TZkPageSource page;
    PageBuilder b{page};
    TZkConnection* a = b.Pin(b.Block(QStringLiteral("A"), {0, 0, 6, 4}), QStringLiteral("S"), 6, 2, TZkDirection(1));
    TZkConnection* z = b.Pin(b.Block(QStringLiteral("Z"), {30, 0, 36, 4}), QStringLiteral("E"), 0, 2, TZkDirection(0));
    TZkConduit* conduit = b.Wire(a, z);
    const int before = page.Count();
    TZkConduit* second = conduit->SplitAtHook(b.Hook(18, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(page.Count(), before + 2); // the hook and the second piece
    EXPECT_GE(page.IndexOfChild(second), 0);
    EXPECT_EQ(z->ConnectedTo.GetConnection(0), second->EndPin());
    TZkPageSource copy;
    EXPECT_TRUE(LoadBytes(copy, Saved(page)));
}

} // namespace
