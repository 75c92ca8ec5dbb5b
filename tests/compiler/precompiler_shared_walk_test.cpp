// Wires with many pins: every pin of a conduit, hook or label on a wire already followed reuses
// that wire's node instead of following the wire again. The text written must stay byte for
// byte what the pre-compiler wrote when it followed every pin on its own.

#include "model/base/text_codec.h"
#include "tests/compiler/precompile_fixture.h"
#include "tests/compiler/precompiler_test_access.h"

#include <QRandomGenerator>

namespace {

// Two pages: a source fanned out to six inputs through a hook, a chain of hooks, a wire of
// inputs only, a bidirectional pin, conduits listed before the blocks they join, label 5
// across the pages, a variable named on two blocks and two copies of a macro whose inner pin
// ties a parameter reference to its input.
struct ManyPinsProject {
    TZkPageSource first, second, macroPage;

    ManyPinsProject() {
        macroPage.Kind = TZkPageSource::KindMacroPage;
        PageBuilder inside(macroPage);
        TZkMacConnIN* in = inside.MacroIn("A", 0, 0, 0, dtInteger);
        TZkMacConnOUT* out = inside.MacroOut("Q", 30, 0, 0, dtInteger);
        TZkPrimitive* gate = inside.Primitive("Porta", 36, {12, 0, 18, 4});
        TZkConnection* d = inside.Pin(gate, "D", 0, 2, drEntrada, dtInteger);
        TZkParameter* level = inside.Parameter(gate, "Nivel", "Tanque", dtInteger);
        auto* tie = AddNew<TZkConnection>(gate->InnerPins, gate);
        tie->ConnectedTo.AddSocket(d);
        tie->ConnectedTo.AddSocket(level);
        inside.WireThroughHook({in->Pins.GetConnection(0), d, inside.Pin(gate, "D2", 0, 3, drEntrada, dtInteger)}, {6, 2});
        inside.Wire(inside.Pin(gate, "Q", 6, 2, drSaida, dtInteger), out->Pins.GetConnection(0));

        PageBuilder a(first);
        // A conduit listed before the blocks further down the list.
        TZkPrimitive* early = a.Primitive("Cedo", 526, {0, 40, 6, 44});
        TZkConnection* earlyOut = a.Pin(early, "S", 6, 2, drSaida, dtInteger);
        TZkPrimitive* late = a.Primitive("Tarde", 526, {30, 40, 36, 44});
        TZkConnection* lateIn = a.Pin(late, "E", 0, 2, drEntrada, dtInteger);
        a.Wire(earlyOut, lateIn);
        TZkPrimitive* source = a.Primitive("Fonte", 526, {0, 0, 6, 4});
        a.Parameter(source, "Operando1", "V3", dtInteger);
        a.Parameter(source, "Operando2", "7", dtInteger);
        TZkConnection* s = a.Pin(source, "S", 6, 2, drSaida, dtInteger);
        std::vector<TZkConnection*> fan{s};
        for (int i = 0; i < 6; ++i) {
            TZkPrimitive* target = a.Primitive(QStringLiteral("Alvo%1").arg(i), 526, {20, 6 * i, 26, 6 * i + 4});
            fan.push_back(a.Pin(target, "E", 0, 2, drEntrada, i == 4 ? dtReal : dtInteger));
            a.Parameter(target, "Resultado", i % 2 ? QStringLiteral("V%1").arg(10 + i) : QString(), dtInteger);
            a.Wire(a.Pin(target, "S", 6, 2, drSaida, dtInteger), lateIn);
        }
        TZkHook* fanHook = a.Hook(12, 2);
        for (TZkConnection* pin : fan) a.Wire(pin, fanHook->Pin());
        // A chain of hooks, each with a branch to an input; the last joins a bidirectional pin.
        TZkPrimitive* chainSource = a.Primitive("Cadeia", 526, {0, 60, 6, 64});
        TZkConnection* previous = a.Pin(chainSource, "S", 6, 2, drSaida, dtInteger);
        for (int i = 0; i < 5; ++i) {
            TZkHook* hook = a.Hook(10 + 4 * i, 62);
            a.Wire(previous, hook->Pin());
            TZkPrimitive* branch = a.Primitive(QStringLiteral("Ramo%1").arg(i), 526, {10 + 4 * i, 70, 16 + 4 * i, 74});
            a.Wire(hook->Pin(), a.Pin(branch, "E", 0, 2, drEntrada, dtInteger));
            previous = hook->Pin();
        }
        TZkPrimitive* both = a.Primitive("Ambos", 526, {40, 60, 46, 64});
        a.Wire(previous, a.Pin(both, "ES", 0, 2, TZkDirection(2), dtInteger));
        // Inputs only, joined through a hook.
        std::vector<TZkConnection*> inputs;
        for (int i = 0; i < 3; ++i) {
            TZkPrimitive* lone = a.Primitive(QStringLiteral("Solto%1").arg(i), 526, {50, 6 * i, 56, 6 * i + 4});
            inputs.push_back(a.Pin(lone, "E", 0, 2, drEntrada, dtInteger));
            a.Parameter(lone, "Operando1", "V3", dtInteger);
        }
        TZkHook* loneHook = a.Hook(48, 2);
        for (TZkConnection* pin : inputs) a.Wire(pin, loneHook->Pin());
        TZkLabel* five = a.Label(5, 20, 80);
        a.Wire(previous, five->Pins.GetConnection(0));

        PageBuilder b(second);
        TZkLabel* fiveAgain = b.Label(5, 0, 1);
        TZkHook* split = b.Hook(8, 2);
        b.Wire(fiveAgain->Pins.GetConnection(1), split->Pin());
        TZkPrimitive* otherSource = b.Primitive("Fonte2", 526, {0, 40, 6, 44});
        TZkConnection* s2 = b.Pin(otherSource, "S", 6, 2, drSaida, dtInteger);
        for (int copy = 0; copy < 2; ++copy) {
            TZkMacro* macro = PlaceMacro(second, macroPage);
            if (!macro) continue;
            macro->Name = QStringLiteral("Macro%1").arg(copy + 1);
            b.Wire(copy == 0 ? split->Pin() : s2, macro->Pins.GetConnection(0));
            TZkPrimitive* sink = b.Primitive(QStringLiteral("Saida%1").arg(copy), 129, {50, 10 * copy, 56, 10 * copy + 4});
            b.Wire(macro->Pins.GetConnection(1), b.Pin(sink, "E", 0, 2, drEntrada, dtInteger));
        }
        for (int i = 0; i < 4; ++i) {
            TZkPrimitive* reader = b.Primitive(QStringLiteral("Leitor%1").arg(i), 526, {20, 20 + 6 * i, 26, 24 + 6 * i});
            b.Wire(split->Pin(), b.Pin(reader, "E", 0, 2, drEntrada, dtInteger));
        }
    }
};

struct SharedWalks : PreCompileFixture {
    void Run(TPreCompiler& p, std::initializer_list<TZkPageSource*> pages) {
        p.Clear();
        p.SetLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        p.OutputFileName = pc.OutputFileName;
        int n = 0;
        for (TZkPageSource* page : pages) p.AddSource(page, QStringLiteral("pagina%1.zkg").arg(++n));
        p.Ids().SetNextId(0x100);
        p.Execute();
    }
    static QStringList Messages(const TPreCompiler& p) {
        QStringList texts;
        for (int i = 0; i < p.ErrorCount(); ++i) texts << QStringLiteral("erro ") + p.GetError(i)->Text;
        for (int i = 0; i < p.WarningCount(); ++i) texts << QStringLiteral("aviso ") + p.GetWarning(i)->Text;
        return texts;
    }
};

// The file Name of tests/compiler/data; when it is missing, Actual is written into the test's
// folder under that name and the test fails.
QByteArray Fixture(const char* name, const QByteArray& actual) {
    QFile expected(QStringLiteral(VEXA_TEST_SOURCE_DIR "/tests/compiler/data/") + QLatin1String(name));
    if (expected.open(QIODevice::ReadOnly)) return expected.readAll();
    QFile written{QLatin1String(name)};
    if (written.open(QIODevice::WriteOnly)) written.write(actual);
    ADD_FAILURE() << "no fixture " << expected.fileName().toStdString();
    return {};
}

// Every node in list order: number, kind, data type, name and members in order.
QByteArray NodeDump(const TPreCompiler& p) {
    QString text;
    for (const auto& node : p.Nodes()) {
        text += QStringLiteral("%1 %2 %3 %4:").arg(node->Number).arg(node->Kind).arg(node->DataType).arg(node->Name);
        for (const TZkSocketControl* member : node->Members) {
            const auto* block = dynamic_cast<const TZkBlock*>(member->Owner());
            text += u' ' + (block ? block->Name : QString()) + u'.' + member->Socket().Name;
        }
        text += u'\n';
    }
    return text.toUtf8();
}

TEST_F(SharedWalks, ManyPinsPerWireWriteTheSameTextAsBefore) {
    ManyPinsProject project;
    Run(pc, {&project.first, &project.second});
    ASSERT_EQ(pc.ErrorCount(), 0) << pc.GetError(0)->Text.toStdString();

    // What the pre-compiler wrote for this project when every pin followed its own wire.
    const QByteArray written = Plain();
    const QByteArray wanted = Fixture("many_pins_per_wire.zlp.txt", written);
    EXPECT_EQ(FromAnsi(written).toStdString(), FromAnsi(wanted).toStdString());
    EXPECT_EQ(written, wanted);
    const QByteArray nodes = NodeDump(pc);
    EXPECT_EQ(nodes.toStdString(), Fixture("many_pins_per_wire.nodes.txt", nodes).toStdString());
    ASSERT_EQ(pc.WarningCount(), 1);
    EXPECT_EQ(pc.GetWarning(0)->Text,
              QStringLiteral("Tipos de dado diferentes conectados: \"Fonte:S\"; \"Alvo0:E\"; "
                             "\"Alvo1:E\"; \"Alvo2:E\"; \"Alvo3:E\"; \"Alvo4:E\"; \"Alvo5:E\"; \"...\""));
}

TEST_F(SharedWalks, EachWireIsWalkedOnce) {
    // One output driving eight inputs through a chain of three hooks (eleven conduits): the
    // first hook in the list walks the wire and every other pin on it reuses that walk.
    TZkPageSource page;
    PageBuilder b(page);
    TZkConnection* s = b.Pin(b.Primitive("Fonte", 526, {0, 0, 6, 4}), "S", 6, 2, drSaida, dtInteger);
    std::vector<TZkConnection*> inputs;
    for (int i = 0; i < 8; ++i)
        inputs.push_back(b.Pin(b.Primitive(QStringLiteral("Alvo%1").arg(i), 526, {30, 6 * i, 36, 6 * i + 4}), "E", 0, 2,
                               drEntrada, dtInteger));
    TZkHook* first = b.WireThroughHook({s, inputs[0], inputs[1]}, {10, 2});
    TZkHook* second = b.WireThroughHook({first->Pin(), inputs[2], inputs[3], inputs[4]}, {14, 2});
    b.WireThroughHook({second->Pin(), inputs[5], inputs[6], inputs[7]}, {18, 2});

    TPreCompiler plain;
    TPreCompilerTestAccess::ShareWalks(plain, false);
    Run(plain, {&page});
    const QByteArray plainText = Plain();
    Run(pc, {&page});
    EXPECT_EQ(pc.ErrorCount(), 0);
    EXPECT_EQ(TPreCompilerTestAccess::Walks(pc), 1);
    EXPECT_GE(TPreCompilerTestAccess::Walks(plain), 2 * 11);
    EXPECT_EQ(NodeDump(pc), NodeDump(plain));
    EXPECT_EQ(Plain(), plainText);
    for (TZkConnection* input : inputs) EXPECT_EQ(NodeOf(input), NodeOf(s));
}

TEST_F(SharedWalks, AnOrderOnlyTheLeftOutWalkGivesIsBuiltAgain) {
    // One-way links (as a damaged file may hold) make walks that see different parts of a
    // wire. Walks from l, a, x and p give nodes {y}, {p, m, n}, {y, m} and {m, n}; the last is
    // left out (a's walk met p). Merging the first takes {y, m}, then, in the same pass, the
    // left-out {m, n} before {p, m, n}: members y m n p, where without it they would be
    // y m p n. Merging sees the risk and the nodes are built again the plain way.
    TZkPageSource page;
    PageBuilder b(page);
    auto output = [&](const char* name) { return b.Pin(b.Primitive(name, 526, {0, 0, 6, 4}), "S", 6, 2, drSaida); };
    TZkConnection* l = output("L");
    TZkConnection* a = output("A");
    TZkConnection* x = output("X");
    TZkConnection* p = output("P");
    TZkPrimitive* inputs = b.Primitive("Entradas", 526, {20, 0, 26, 4});
    TZkConnection* y = b.Pin(inputs, "Y", 0, 1, drEntrada);
    TZkConnection* m = b.Pin(inputs, "M", 0, 2, drEntrada);
    TZkConnection* n = b.Pin(inputs, "N", 0, 3, drEntrada);
    l->ConnectedTo.AddSocket(y);
    a->ConnectedTo.AddSocket(p);
    p->ConnectedTo.AddSocket(m);
    p->ConnectedTo.AddSocket(n);
    x->ConnectedTo.AddSocket(y);
    x->ConnectedTo.AddSocket(m);
    // Parameters are named as the first building numbers the sockets: building again keeps
    // their names (in the nodes and in the text).
    b.Parameter(inputs, "Op", "V7", dtInteger);
    b.Parameter(inputs, "Res", "Total", dtInteger);

    TPreCompiler plain;
    TPreCompilerTestAccess::ShareWalks(plain, false);
    Run(plain, {&page});
    const QByteArray plainText = Plain();
    Run(pc, {&page});
    EXPECT_TRUE(TPreCompilerTestAccess::BuiltTwice(pc));
    EXPECT_EQ(NodeDump(pc).toStdString(), NodeDump(plain).toStdString());
    EXPECT_EQ(Plain(), plainText);
    EXPECT_TRUE(plainText.contains("V7") && plainText.contains("Total")) << plainText.toStdString();
    ASSERT_FALSE(pc.Nodes().empty());
    EXPECT_EQ(pc.Nodes()[0]->Members, (std::vector<TZkSocketControl*>{y, m, n, p}));
}

// Pages of random wiring: blocks with inputs, outputs and two-way pins of two types, conduits
// straight or through hooks and chains of hooks, labels of a few numbers (so some runs end in a
// label conflict), parameters tied to pins by inner pins. Shared walks must give the same text,
// nodes and messages as walking every pin.
struct RandomPage {
    TZkPageSource page;
    RandomPage(QRandomGenerator& random, int blocks) {
        PageBuilder b(page);
        std::vector<TZkConnection*> pins;
        // Wires join pins near each other in the list, so a page holds many wires.
        int near = 0;
        auto anyPin = [&] { return pins[std::size_t(std::min(int(pins.size()) - 1, near + random.bounded(5)))]; };
        for (int i = 0; i < blocks; ++i) {
            TZkPrimitive* block = b.Primitive(QStringLiteral("B%1").arg(i), 526, {0, 6 * i, 6, 6 * i + 4});
            const int count = 1 + random.bounded(3);
            for (int k = 0; k < count; ++k) {
                const auto direction = TZkDirection(random.bounded(10) < 6 ? 0 : 1 + random.bounded(10) / 9);
                TZkConnection* pin =
                    b.Pin(block, QStringLiteral("P%1").arg(k), 0, 2 + k, direction, random.bounded(8) ? dtInteger : dtReal);
                pins.push_back(pin);
                if (random.bounded(20) == 0) {
                    TZkParameter* parameter = b.Parameter(
                        block, QStringLiteral("R%1").arg(k),
                        random.bounded(2) ? QStringLiteral("V%1").arg(random.bounded(40)) : QString(), dtInteger);
                    auto* tie = AddNew<TZkConnection>(block->InnerPins, block);
                    tie->ConnectedTo.AddSocket(pin);
                    tie->ConnectedTo.AddSocket(parameter);
                }
            }
            if (random.bounded(3) == 0) b.Parameter(block, "Op", QStringLiteral("V%1").arg(random.bounded(40)), dtInteger);
        }
        for (int i = 0; i < blocks / 8; ++i) {
            TZkLabel* label = b.Label(random.bounded(blocks + 1), 80, 6 * i);
            pins.push_back(label->Pins.GetConnection(0));
            pins.push_back(label->Pins.GetConnection(1));
        }
        for (int i = 0; i < blocks; ++i) {
            near = random.bounded(int(pins.size()));
            switch (random.bounded(3)) {
            case 0: b.Wire(anyPin(), anyPin()); break;
            case 1: b.WireThroughHook({anyPin(), anyPin(), anyPin()}, {40, i}); break;
            default: {
                TZkHook* first = b.WireThroughHook({anyPin(), anyPin()}, {50, i});
                TZkHook* second = b.WireThroughHook({first->Pin(), anyPin()}, {60, i});
                b.Wire(second->Pin(), anyPin());
                pins.push_back(second->Pin());
            }
            }
        }
    }
};

TEST_F(SharedWalks, RandomWiringGivesWhatWalkingEveryPinGives) {
    QRandomGenerator random(20261213);
    int conflicts = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        RandomPage one(random, 6 + round % 25), two(random, 6 + round % 11);
        TPreCompiler plain;
        TPreCompilerTestAccess::ShareWalks(plain, false);
        QFile::remove(pc.OutputFileName);
        Run(plain, {&one.page, &two.page});
        const QByteArray plainText = Plain();
        QFile::remove(pc.OutputFileName);
        Run(pc, {&one.page, &two.page});
        EXPECT_EQ(Messages(pc), Messages(plain));
        EXPECT_EQ(NodeDump(pc).toStdString(), NodeDump(plain).toStdString());
        EXPECT_EQ(Plain(), plainText);
        EXPECT_LE(TPreCompilerTestAccess::Walks(pc), TPreCompilerTestAccess::Walks(plain));
        EXPECT_FALSE(TPreCompilerTestAccess::BuiltTwice(pc));
        conflicts += pc.ErrorCount() > 0;
    }
    // Both kinds of outcome were compared.
    EXPECT_GT(conflicts, 0);
    EXPECT_LT(conflicts, 60);
}

} // namespace
