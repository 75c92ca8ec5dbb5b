// Long wires: the node walk follows any number of conduits and hooks in a row without running
// out of stack.

#include "tests/compiler/precompile_fixture.h"

#include <vector>

namespace {

using PreCompilerLongWires = PreCompileFixture;

// The wiring between two pins of the page, owned here rather than by the page: every conduit
// and hook end on a page starts a walk of its own (the page tests cover that); here only the
// length of one walk matters, and a hundred thousand page children would make the test slow.
struct Wiring {
    explicit Wiring(TZkPageSource& page) : m_page(page) {}

    TZkConduit* Conduit(TZkConnection* from, int x) {
        auto* conduit = Keep(std::make_unique<TZkConduit>(&m_page));
        conduit->AddSegment({x, 10}, {x + 1, 10});
        ZkLinkPins(from, conduit->StartPin());
        return conduit;
    }
    TZkHook* Hook(TZkConnection* from, int x) {
        auto* hook = Keep(std::make_unique<TZkHook>(&m_page));
        hook->Bounds = {x, 10, x, 10};
        ZkLinkPins(from, hook->Pin());
        return hook;
    }

private:
    template <class T>
    T* Keep(std::unique_ptr<T> part) {
        T* raw = part.get();
        m_parts.push_back(std::move(part));
        return raw;
    }
    TZkPageSource& m_page;
    std::vector<std::unique_ptr<TZkBlock>> m_parts;
};

struct Ends {
    TZkConnection* s;
    TZkConnection* e;
};

Ends TwoPrimitives(TZkPageSource& page) {
    PageBuilder b(page);
    TZkPrimitive* input = b.Primitive("Entrada1", 128, {0, 0, 6, 4});
    TZkPrimitive* output = b.Primitive("Saida1", 129, {20, 0, 26, 4});
    return {b.Pin(input, "S", 6, 2, drSaida), b.Pin(output, "E", 0, 2, drEntrada)};
}

TEST_F(PreCompilerLongWires, AHundredThousandConduitsEndToEndAreOneNode) {
    TZkPageSource page;
    const Ends ends = TwoPrimitives(page);
    Wiring wiring(page);
    TZkConnection* last = ends.s;
    for (int i = 0; i < 100000; ++i) last = wiring.Conduit(last, i)->EndPin();
    ZkLinkPins(last, ends.e);

    pc.AddSource(&page, "longa.zkg");
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());
    ASSERT_EQ(pc.Nodes().size(), 1u);
    EXPECT_EQ(pc.Nodes()[0]->Members, (std::vector<TZkSocketControl*>{ends.s, ends.e}));
    EXPECT_GE(NodeOf(ends.s), 0);
    EXPECT_EQ(NodeOf(ends.e), NodeOf(ends.s));
}

TEST_F(PreCompilerLongWires, AChainOfFiftyThousandHooksIsOneNode) {
    TZkPageSource page;
    const Ends ends = TwoPrimitives(page);
    PageBuilder b(page);
    // Every hundredth hook also feeds a block of its own: the walk comes back out of the
    // branch and goes on along the chain.
    std::vector<TZkConnection*> branches;
    Wiring wiring(page);
    TZkConnection* last = ends.s;
    for (int i = 0; i < 50000; ++i) {
        last = wiring.Conduit(last, 2 * i)->EndPin();
        last = wiring.Hook(last, 2 * i + 1)->Pin();
        if (i % 100 == 0 && branches.size() < 5) {
            TZkPrimitive* tap = b.Primitive(QStringLiteral("Saida%1").arg(i + 2), 129, {2 * i, 20, 2 * i + 6, 24});
            TZkConnection* in = b.Pin(tap, "E", 0, 2, drEntrada);
            ZkLinkPins(wiring.Conduit(last, 2 * i + 1)->EndPin(), in);
            branches.push_back(in);
        }
    }
    ZkLinkPins(wiring.Conduit(last, 100000)->EndPin(), ends.e);

    pc.AddSource(&page, "ganchos.zkg");
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());
    ASSERT_EQ(pc.Nodes().size(), 1u);
    EXPECT_EQ(pc.Nodes()[0]->Members.size(), 2u + branches.size());
    EXPECT_GE(NodeOf(ends.s), 0);
    EXPECT_EQ(NodeOf(ends.e), NodeOf(ends.s));
    for (const TZkConnection* in : branches) EXPECT_EQ(NodeOf(in), NodeOf(ends.s));
}

} // namespace
