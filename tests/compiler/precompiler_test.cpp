// Node building on pages built in code: labels, hooks, macros, naming, types and the run's
// file handling.

#include "platform/file_saver.h"
#include "tests/compiler/precompile_fixture.h"
#include "tests/support/scripted_prompter.h"

namespace {

using PreCompiler = PreCompileFixture;

// Two pages with no wire between them: the output reaches a label 7 on one page, and a label 7 on
// the other feeds the input. The label number is expected to become the node number on both sides.
TEST_F(PreCompiler, PagesJoinedOnlyByALabelShareANodeNumber) {
    TZkPageSource first, second;
    PageBuilder a(first), b(second);
    TZkPrimitive* input = a.Primitive("Entrada1", 128, {0, 0, 6, 4});
    TZkConnection* s = a.Pin(input, "S", 6, 2, drSaida);
    TZkLabel* outLabel = a.Label(7, 20, 1);
    a.Wire(s, outLabel->Pins.GetConnection(0));
    TZkPrimitive* output = b.Primitive("Saida1", 129, {20, 0, 26, 4});
    TZkConnection* e = b.Pin(output, "E", 0, 2, drEntrada);
    TZkLabel* inLabel = b.Label(7, 0, 1);
    b.Wire(inLabel->Pins.GetConnection(1), e);

    pc.AddSource(&first, "p1.zkg");
    pc.AddSource(&second, "p2.zkg");
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());
    EXPECT_EQ(NodeOf(s), 7);
    EXPECT_EQ(NodeOf(e), 7);
    EXPECT_FALSE(Plain().isEmpty());

    // Another number on the second page: two nodes.
    inLabel->Number = 8;
    // Clear empties the run before the same two pages are added again, now with label 8 on the
    // second page.
    pc.Clear();
    pc.AddSource(&first, "p1.zkg");
    pc.AddSource(&second, "p2.zkg");
    pc.Execute();
    EXPECT_EQ(pc.ErrorCount(), 0);
    EXPECT_EQ(NodeOf(s), 7);
    EXPECT_EQ(NodeOf(e), 8);
}

// Sockets are found through the numbers a run keeps in their NodeIndex: a pin wired from a
// page to a block on no page of the run, holding a number that belongs to another socket, is
// still found as itself, and a second run over the same pages gives the same numbers.
TEST_F(PreCompiler, APinOffThePagesIsFoundAsItselfWhateverItsNodeIndex) {
    // The conduit to the pin off the pages lies on the page or off the pages too (then the
    // walk reads its pins from the conduit itself: it has no record of the page).
    for (const bool conduitOffThePages : {false, true}) {
        // For both placements of the conduit, a pin on a page outside the run must join its
        // source's node, and an unrelated wire on the page must keep a node of its own.
        SCOPED_TRACE(conduitOffThePages);
        TZkPageSource first, elsewhere;
        PageBuilder a(first), b(elsewhere);
        TZkPrimitive* input = a.Primitive("Entrada1", 128, {0, 0, 6, 4});
        TZkConnection* s = a.Pin(input, "S", 6, 2, drSaida);
        TZkPrimitive* other = a.Primitive("Saida1", 129, {20, 10, 26, 14});
        TZkConnection* own = a.Pin(other, "S", 6, 2, drSaida);
        TZkPrimitive* third = a.Primitive("Saida3", 129, {40, 10, 46, 14});
        a.Wire(own, a.Pin(third, "E", 0, 2, drEntrada));
        TZkPrimitive* stray = b.Primitive("Saida2", 129, {20, 0, 26, 4});
        TZkConnection* e = b.Pin(stray, "E", 0, 2, drEntrada);
        (conduitOffThePages ? b : a).Wire(s, e);
        // Each stale value is a node number that a socket of the run may also hold. Whatever the
        // pin off the pages holds beforehand, it must end up in s's node.
        for (std::int32_t stale : {0, 1, 2, 3}) {
            e->Socket().NodeIndex = stale;
            pc.Clear();
            pc.AddSource(&first, "p1.zkg");
            // Two Execute calls without Clear: the second run starts from the NodeIndex values the
            // first one left and must give the same numbers.
            for (int run = 0; run < 2; ++run) {
                pc.Execute();
                EXPECT_EQ(Errors(), QStringList());
                EXPECT_EQ(NodeOf(e), NodeOf(s)) << stale;
                EXPECT_NE(NodeOf(own), NodeOf(s)) << stale;
                EXPECT_GE(NodeOf(own), 0);
            }
        }
    }
}

TEST_F(PreCompiler, TwoLabelNumbersOnOneWireAreAnErrorAndWriteNothing) {
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* input = b.Primitive("Entrada1", 128, {0, 0, 6, 4});
    TZkConnection* s = b.Pin(input, "S", 6, 2, drSaida);
    TZkLabel* seven = b.Label(7, 20, 0);
    TZkLabel* eight = b.Label(8, 20, 10);
    // One hook joins the output and both labels, so label numbers 7 and 8 fall on a single node.
    b.WireThroughHook({s, seven->Pins.GetConnection(0), eight->Pins.GetConnection(0)}, {12, 2});

    pc.AddSource(&page, "p1.zkg");
    pc.Execute();
    ASSERT_EQ(pc.ErrorCount(), 1);
    EXPECT_EQ(pc.GetError(0)->Code, 50001);
    EXPECT_EQ(pc.GetError(0)->Text,
              QStringLiteral("Conflito de rótulos (números diferentes para o mesmo nodo): \"7\" e \"8\""));
    EXPECT_EQ(pc.GetError(0)->Source, pc.GetSource(0));
    // The error is tied to the page's source, and no output file is written.
    EXPECT_FALSE(QFile::exists(pc.OutputFileName));
}

TEST_F(PreCompiler, SignalsCrossMacroPinsBothWays) {
    TZkPageSource macroPage;
    macroPage.Kind = TZkPageSource::KindMacroPage;
    PageBuilder inside(macroPage);
    TZkMacConnIN* in = inside.MacroIn("A", 0, 0, 0, dtLogic);
    TZkMacConnOUT* out = inside.MacroOut("Q", 30, 0, 0, dtLogic);
    TZkPrimitive* gate = inside.Primitive("Porta", 36, {12, 0, 18, 4});
    inside.Wire(in->Pins.GetConnection(0), inside.Pin(gate, "D", 0, 2, drEntrada));
    inside.Wire(inside.Pin(gate, "Q", 6, 2, drSaida), out->Pins.GetConnection(0));

    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* source = b.Primitive("Fonte", 128, {0, 0, 6, 4});
    TZkConnection* s = b.Pin(source, "S", 6, 2, drSaida);
    TZkPrimitive* sink = b.Primitive("Destino", 129, {40, 0, 46, 4});
    TZkConnection* e = b.Pin(sink, "E", 0, 2, drEntrada);
    // PlaceMacro returns a copy of the macro built from macroPage, so the block found inside must
    // be the copy's own child, not the block on the macro page.
    TZkMacro* macro = PlaceMacro(page, macroPage);
    ASSERT_NE(macro, nullptr);
    ASSERT_EQ(macro->Pins.Count(), 2);
    b.Wire(s, macro->Pins.GetConnection(0));
    b.Wire(macro->Pins.GetConnection(1), e);
    TZkBlock* placed = ChildNamed(macro, "Porta");
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed, gate);
    TZkConnection* gateIn = placed->Pins.GetConnection(0);
    TZkConnection* gateOut = placed->Pins.GetConnection(1);

    pc.AddSource(&page, "p1.zkg");
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());
    EXPECT_GE(NodeOf(gateIn), 0);
    EXPECT_EQ(NodeOf(gateIn), NodeOf(s));
    EXPECT_GE(NodeOf(gateOut), 0);
    EXPECT_EQ(NodeOf(gateOut), NodeOf(e));
    // The signal enters the macro through its first pin to the gate's D and leaves through Q and
    // the second pin, so the two gate pins lie on different nodes.
    EXPECT_NE(NodeOf(gateIn), NodeOf(gateOut));
}

TEST_F(PreCompiler, ParametersTiedByAnInnerPinJoinTheNodeAndNameIt) {
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* source = b.Primitive("Fonte", 128, {0, 0, 6, 4});
    TZkConnection* s = b.Pin(source, "S", 6, 2, drSaida, dtInteger);
    TZkPrimitive* user = b.Primitive("Usuario", 14, {20, 0, 26, 4});
    TZkConnection* e = b.Pin(user, "E", 0, 2, drEntrada, dtInteger);
    TZkParameter* nivel = b.Parameter(user, "Nivel", "NivelTanque", dtInteger);
    // The inner pin ties input E to the parameter, so the parameter joins the wire's node and its
    // value names that node.
    auto* inner = AddNew<TZkConnection>(user->InnerPins, user);
    inner->ConnectedTo.AddSocket(e);
    inner->ConnectedTo.AddSocket(nivel);
    b.Wire(s, e);
    // Elsewhere, the same variable by name.
    TZkPrimitive* reader = b.Primitive("Leitor", 14, {0, 20, 6, 24});
    // A parameter on another block names the same variable in other letter case and must land in
    // the same node.
    TZkParameter* other = b.Parameter(reader, "Op", "NIVELTANQUE", dtInteger);

    pc.AddSource(&page, "p1.zkg");
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());
    EXPECT_EQ(NodeOf(nivel), NodeOf(s));
    EXPECT_EQ(NodeOf(other), NodeOf(s));

    // A second reference tied into the same node is refused.
    TZkParameter* second = b.Parameter(user, "Outro", "Vazao", dtInteger);
    // A second named parameter on the same inner pin puts two references on one node: error 50003,
    // naming the parameter added last.
    inner->ConnectedTo.AddSocket(second);
    pc.Clear();
    pc.AddSource(&page, "p1.zkg");
    pc.Execute();
    ASSERT_GE(pc.ErrorCount(), 1);
    EXPECT_EQ(pc.GetError(0)->Code, 50003);
    EXPECT_EQ(pc.GetError(0)->Text, QStringLiteral("Múltiplas referências para o mesmo nodo: \"Vazao\""));
}

TEST_F(PreCompiler, MacroInstancesKeepTheirInternalNamesApart) {
    TZkPageSource macroPage;
    macroPage.Kind = TZkPageSource::KindMacroPage;
    PageBuilder inside(macroPage);
    TZkPrimitive* block = inside.Primitive("Bloco", 526, {0, 0, 6, 4});
    // Five parameters: two spellings of one name, a name of the V12 form, one starting with an
    // underscore, and one with no value.
    for (const char* value : {"Temp", "temp", "V12", "_x", ""}) inside.Parameter(block, "P", value, dtInteger);

    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* top = b.Primitive("Soma0", 526, {0, 30, 6, 34});
    TZkParameter* unnamed = b.Parameter(top, "Operando1", "", dtInteger);
    std::vector<std::vector<TZkParameter*>> instances;
    for (int i = 0; i < 2; ++i) {
        TZkMacro* macro = PlaceMacro(page, macroPage);
        ASSERT_NE(macro, nullptr);
        TZkBlock* placed = ChildNamed(macro, "Bloco");
        ASSERT_NE(placed, nullptr);
        std::vector<TZkParameter*> params;
        for (int k = 0; k < placed->Parameters.Count(); ++k) params.push_back(placed->Parameters.GetParameter(k));
        instances.push_back(params);
    }
    pc.AddSource(&page, "p1.zkg");
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList());

    // Collects the name the run gave each parameter of one placed copy, in parameter order.
    auto names = [&](const std::vector<TZkParameter*>& params) {
        QStringList list;
        for (const TZkParameter* p : params) list << pc.FindParamName(p);
        return list;
    };
    EXPECT_EQ(pc.FindParamName(unnamed), QString());
    // In each copy, both spellings of Temp get one numbered name and the empty value gets the next
    // number, with numbers counting on across copies (1, 2, then 3, 4). V12 and _x keep their
    // names.
    EXPECT_EQ(names(instances[0]), QStringList({"~1_Temp", "~1_Temp", "V12", "_x", "~2_(interna)"}));
    EXPECT_EQ(names(instances[1]), QStringList({"~3_Temp", "~3_Temp", "V12", "_x", "~4_(interna)"}));
    // One node per name: both "Temp" of an instance together, the instances apart, "V12" shared.
    EXPECT_EQ(NodeOf(instances[0][0]), NodeOf(instances[0][1]));
    EXPECT_EQ(NodeOf(instances[1][0]), NodeOf(instances[1][1]));
    EXPECT_NE(NodeOf(instances[0][0]), NodeOf(instances[1][0]));
    EXPECT_EQ(NodeOf(instances[0][2]), NodeOf(instances[1][2]));
    EXPECT_NE(NodeOf(instances[0][4]), NodeOf(instances[1][4]));
    // The page's parameter without value is listed among the variables not tied to a node.
    EXPECT_TRUE(
        Plain().contains("\r\n;VARI\xC1VEIS N\xC3O ASSOCIADAS A NODO\r\n\r\nOperando1       \tInteiro    \tNODE \t"));
}

// Mixed types on one wire give a single warning that lists the members. Per the cases below, the
// list stops after seven members and then adds "...".
TEST_F(PreCompiler, MixedDataTypesOnOneWireAreAWarningNamingSevenMembers) {
    struct Case {
        int targets;
        QString members;
    };
    // With 2 targets all three members are listed; with 6 or 7 targets the text is the same, so
    // the list stops after seven. B2's pin has no name, so it shows without ":".
    const std::vector<Case> cases = {
        {2, R"("Fonte:S"; "B1:E"; "B2")"},
        {6, R"("Fonte:S"; "B1:E"; "B2"; "B3:E"; "B4:E"; "B5:E"; "B6:E"; "...")"},
        {7, R"("Fonte:S"; "B1:E"; "B2"; "B3:E"; "B4:E"; "B5:E"; "B6:E"; "...")"},
    };
    for (const Case& c : cases) {
        TZkPageSource page;
        PageBuilder b(page);
        TZkPrimitive* source = b.Primitive("Fonte", 14, {0, 0, 6, 4});
        TZkConnection* s = b.Pin(source, "S", 6, 2, drSaida, dtInteger);
        for (int i = 1; i <= c.targets; ++i) {
            TZkPrimitive* target = b.Primitive(QStringLiteral("B%1").arg(i), 14, {20, 10 * i, 26, 10 * i + 4});
            // B1's input is real and every other pin is integer, which brings in the mixed types;
            // B2's pin gets an empty name.
            b.Wire(s, b.Pin(target, i == 2 ? "" : "E", 0, 2, drEntrada, i == 1 ? dtReal : dtInteger));
        }
        pc.Clear();
        pc.AddSource(&page, "p1.zkg");
        pc.Execute();
        EXPECT_EQ(pc.ErrorCount(), 0);
        ASSERT_EQ(pc.WarningCount(), 1) << c.targets;
        EXPECT_EQ(pc.GetWarning(0)->Code, 51001);
        EXPECT_EQ(pc.GetWarning(0)->Text, QStringLiteral("Tipos de dado diferentes conectados: ") + c.members);
        // The warning points at the source block and at the id the run gave it.
        EXPECT_EQ(pc.GetWarning(0)->Block, source);
        EXPECT_EQ(pc.GetWarning(0)->BlockId, pc.Ids().IdOf(source));
        EXPECT_FALSE(Plain().isEmpty()) << "a warning still writes the file";
    }
}

TEST_F(PreCompiler, AnEmptyProgramWarnsAndStillWrites) {
    TZkPageSource page;
    pc.AddSource(&page, "vazio.zkg");
    pc.Execute();
    EXPECT_EQ(pc.ErrorCount(), 0);
    ASSERT_EQ(pc.WarningCount(), 1);
    EXPECT_EQ(pc.GetWarning(0)->Code, 51002);
    EXPECT_EQ(pc.GetWarning(0)->Text, QStringLiteral("O código compilado não possui qualquer nodo"));
    // Even with no node, the file is written and ends with the blocks section heading.
    EXPECT_TRUE(Plain().endsWith(";BLOCOS\r\n\r\n"));
}

TEST_F(PreCompiler, AFileThatCannotBeWrittenIsAnError) {
    TZkPageSource page;
    pc.AddSource(&page, "vazio.zkg");
    // The folders in this path do not exist, so the write fails with the system's ENOENT text and
    // leaves no file.
    pc.OutputFileName = dir.filePath("falta/pasta/programa.zlp");
    pc.Execute();
    ASSERT_EQ(pc.ErrorCount(), 1);
    EXPECT_EQ(pc.GetError(0)->Code, 50004);
    EXPECT_EQ(pc.GetError(0)->Text,
              QStringLiteral("Impossível gravar arquivo de pré-compilação. (") + SystemErrorText(ENOENT) + u')');
    EXPECT_FALSE(QFile::exists(pc.OutputFileName));

    pc.Clear();
    pc.AddSource(&page, "vazio.zkg");
    // With no output name at all, the run reports internal error 0005 instead of the write error.
    pc.OutputFileName.clear();
    pc.Execute();
    EXPECT_EQ(Errors(), QStringList({"Erro interno 0005"}));
}

TEST_F(PreCompiler, APageThatFailsToLoadIsAnError) {
    ScopedPrompter prompter;
    const QString missing = dir.filePath("nao_existe.zkg");
    // AddSourceFile returns false for the missing file but still adds a source, which Execute then
    // reports as the failing page.
    EXPECT_FALSE(pc.AddSourceFile(missing));
    ASSERT_EQ(pc.SourceCount(), 1);
    pc.Execute();
    ASSERT_EQ(pc.ErrorCount(), 1);
    EXPECT_TRUE(pc.GetError(0)->Text.contains(missing));
    EXPECT_EQ(pc.GetError(0)->Source, pc.GetSource(0));
    EXPECT_FALSE(QFile::exists(pc.OutputFileName));
    // ScopedPrompter captures message boxes; only the load shows one, while the run's error goes
    // to the error list.
    EXPECT_EQ(prompter->boxes.size(), 1u); // the load's own message
}

// Records every call the run makes to its progress window.
TEST_F(PreCompiler, TheBusyWindowFollowsTheRun) {
    struct Progress final : IPreCompileProgress {
        QStringList shown;
        int refreshes = 0;
        int closes = 0;
        void Show(const QString& text) override { shown << text; }
        void Refresh() override { ++refreshes; }
        void Close() override { ++closes; }
    } progress;
    TZkPageSource page;
    PageBuilder b(page);
    TZkPrimitive* source = b.Primitive("Fonte", 128, {0, 0, 6, 4});
    b.Pin(source, "S", 6, 2, drSaida);
    pc.SetProgress(&progress);
    pc.AddSource(&page, "p1.zkg");
    pc.Execute();
    EXPECT_EQ(progress.shown, QStringList({"Pré-compilando."}));
    EXPECT_GT(progress.refreshes, 0);
    // The window is shown once with one text, refreshed at least once, and closed exactly once.
    EXPECT_EQ(progress.closes, 1);
}

} // namespace
