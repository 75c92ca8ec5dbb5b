// The compiler driver: the hardware file around a compilation, the model, system names, the
// variable space, the enumerators and the reading pass's errors.

#include "compiler/memory_layout.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using Driver = CompileFixture;

ZlpText OneArithmetic(const QString& op1 = QStringLiteral("A"), const QString& result = QStringLiteral("B")) {
    ZlpText t;
    t.Op(14, QStringLiteral("Soma1"))
        .Esp(3, QStringLiteral("1"))
        .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 1, op1)
        .Par(QStringLiteral("Operando2"), QStringLiteral("Inteiro"), 2, QStringLiteral("5"))
        .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 3, result)
        .Con(QStringLiteral("E"), 4)
        .Con(QStringLiteral("S"), 5)
        .End();
    return t;
}

TEST_F(Driver, MissingHardwareFileIsAnnouncedUsedAndWritten) {
    const QString zlq = dir.filePath(QStringLiteral("teste.zlq"));
    ASSERT_FALSE(QFile::exists(zlq));
    ASSERT_TRUE(Compile(OneArithmetic())) << Errors().join(u'\n').toStdString();
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("O arquivo de configurações de hardware não existe, ou não foi "
                                                            "encontrado.\r\nSerão utilizadas as configurações padrão.")});
    EXPECT_EQ(prompter->boxes[0].box.caption, QStringLiteral("Informação"));
    ASSERT_TRUE(QFile::exists(zlq));
    TZLQFile written;
    written.SetFileName(zlq);
    bool missing = false;
    ASSERT_TRUE(written.LoadFromFile(true, missing));
    // The stored program name is the text file's base name "teste", padded with spaces to eight
    // characters.
    EXPECT_EQ(written.Config().ProgramNameText(), QStringLiteral("teste   "));
    EXPECT_EQ(written.Config().SerialFormat, 0x3008 | 0x1000); // set by the compiler
    EXPECT_EQ(written.Config().PasswordText(), QStringLiteral("#qRT517"));

    // The second compilation finds the file and asks nothing.
    ASSERT_TRUE(Compile(OneArithmetic()));
    EXPECT_EQ(prompter->boxes.size(), 1u);
}

// A five-byte file is not a valid hardware record. With the one scripted answer being No, the
// compilation fails with an empty image, and the bad file must still hold its original bytes.
TEST_F(Driver, UnreadableHardwareFileStopsTheCompilationAndIsKept) {
    const QString zlq = dir.filePath(QStringLiteral("teste.zlq"));
    {
        QFile f(zlq);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("curto");
    }
    prompter->answers = {IDNO};
    EXPECT_FALSE(Compile(OneArithmetic()));
    EXPECT_EQ(compiler.GetImageWordCount(), 0);
    QFile f(zlq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("curto"));
}

// The image outlives SetDeviceModel(mdl200), so that call leaves the compiled model as it was.
// Switching to mdl201 clears both the word count and the CRC.
TEST_F(Driver, ChangingTheModelDiscardsTheImage) {
    ASSERT_TRUE(Compile(OneArithmetic()));
    EXPECT_GT(compiler.GetImageWordCount(), 53);
    EXPECT_NE(compiler.GetProgramCRC(), 0);
    compiler.SetDeviceModel(mdl200);
    EXPECT_GT(compiler.GetImageWordCount(), 53);
    compiler.SetDeviceModel(mdl201);
    EXPECT_EQ(compiler.GetImageWordCount(), 0);
    EXPECT_EQ(compiler.GetProgramCRC(), 0);
}

// Each case puts a system name in Operando1 and reads back the address in the second word of block
// 0's code. The lowercase "_temp" on mdl300 resolves too.
TEST_F(Driver, SystemNamesResolvePerModel) {
    const struct {
        TZkModel model;
        const char* name;
        std::uint16_t address;
    } cases[] = {
        {mdl200, "_TEMP", 0x0154},  {mdl201, "_TEMP", 0x0154},  {mdl300, "_temp", 0x0734},
        {mdl200, "_RXBUF", 0x0780}, {mdl201, "_MOTOR", 0x2C9C}, {mdl300, "_P10", 0x2E20},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Compile(OneArithmetic(QString::fromLatin1(c.name)), c.model)) << c.name;
        EXPECT_EQ(Code(0).at(1), c.address) << c.name << " model " << c.model;
    }
    // A name the model does not know stays a variable of that name.
    ASSERT_TRUE(Compile(OneArithmetic(QStringLiteral("_MOTOR")), mdl200));
    // On mdl200, whose RAM starts at 0x0200, the unknown name gets the first user entry. Each
    // entry is two bytes wide, so its address is 0x0200 + 2 x kAeeFirstUserEntry.
    EXPECT_EQ(Code(0).at(1), 0x0200 + 2 * kAeeFirstUserEntry);
    EXPECT_FALSE(AeeSystemAddress(mdl300, QStringLiteral("_MOTOR")).has_value());
}

// N user variables fit and N + 1 do not, on each model with and without card and display.
// The limit is worked out here from the layout: (VT - 4 x SZ - RS) / 4 - 1, where this program
// has no bits (SZ = 2 x 2 + 6).
TEST_F(Driver, VariableSpaceLimitPerModelCardAndDisplay) {
    const struct {
        TZkModel model;
        bool card, display;
        int ramStart, ramTop;
    } cases[] = {
        {mdl200, false, false, 0x0200, 0x0780}, {mdl200, true, false, 0x0200, 0x0780},
        {mdl201, false, false, 0x1100, 0x2900}, {mdl201, true, true, 0x1100, 0x2900},
        {mdl300, false, true, 0x1000, 0x2800},
    };
    for (const auto& c : cases) {
        const int sz = 2 * 2 + 6;
        // The card reserves 576 bytes below the RAM top and the display 1024. For mdl200 with
        // neither: vt = 0x0780 = 1920, and limit = (1920 - 40 - 512) / 4 - 1 = 341. With the card:
        // (1344 - 40 - 512) / 4 - 1 = 197.
        const int vt = c.ramTop - (c.card ? 576 : 0) - (c.display ? 1024 : 0);
        const int limit = (vt - 4 * sz - c.ramStart) / 4 - 1;
        for (int count : {limit, limit + 1}) {
            ZlpText t;
            // Each block uses one new name, X<i>, on a node of its own (2 x i), so count blocks
            // make exactly count user variables.
            for (int i = 0; i < count; ++i)
                t.Op(38)
                    .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 2 * i, QStringLiteral("X%1").arg(i))
                    .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 2 * i, QStringLiteral("X%1").arg(i))
                    .End();
            // The card and display blocks only reuse X0 and constants, so they reserve their space
            // without adding a variable.
            if (c.card) t.Op(46).Par(QStringLiteral("Dado"), QStringLiteral("Inteiro"), 0, QStringLiteral("X0")).End();
            if (c.display)
                t.Op(54)
                    .Esp(13, QStringLiteral("MOVE"))
                    .Par(QStringLiteral("Operando"), QStringLiteral("Inteiro"), 0, QStringLiteral("X0"))
                    .Par(QStringLiteral("Tamanho"), QStringLiteral("Inteiro"), 999998, QStringLiteral("5"))
                    .End();
            const bool ok = Compile(t, c.model);
            const std::string what = "model " + std::to_string(c.model) + " card " + std::to_string(c.card) + " display " +
                                     std::to_string(c.display) + " count " + std::to_string(count);
            // At the limit the compilation must pass. One more variable must fail with the
            // variable-limit message as the only error.
            if (count == limit) {
                EXPECT_TRUE(ok) << what << Errors().join(u'\n').toStdString();
            } else {
                EXPECT_FALSE(ok) << what;
                EXPECT_EQ(Errors(), QStringList{QStringLiteral("Número de variáveis de usuário excedeu limite.")}) << what;
            }
        }
    }
}

TEST_F(Driver, EnumeratorsYieldTheirTablesAndSkipInternalNames) {
    // Operando1 is a "~" name and the result is named Nivel. The "~" one still takes an entry,
    // which is why Nivel sits one entry later.
    ZlpText t = OneArithmetic(QStringLiteral("~3_interna"), QStringLiteral("Nivel"));
    t.Op(14)
        .Par(QStringLiteral("Operando1"), QStringLiteral("Int. Longo"), 10, QStringLiteral("Total"))
        .Par(QStringLiteral("Operando2"), QStringLiteral("Int. Longo"), 11)
        .Par(QStringLiteral("Resultado"), QStringLiteral("Int. Longo"), 10, QStringLiteral("Total"))
        .End();
    // A node-by-number block named Alarme fixes node N40 onto its E pin at node 5.
    t.Op(132, QStringLiteral("Alarme"))
        .Par(QStringLiteral("Nodo"), QStringLiteral("Lógico"), 12, QStringLiteral("N40"))
        .Con(QStringLiteral("E"), 5)
        .End();
    ASSERT_TRUE(Compile(t)) << Errors().join(u'\n').toStdString();

    QStringList nodes;
    compiler.EnumNodes([&](const QString& name, int address, TZkDataType type) {
        // Each node is reported as name@byte address:type. The address is twice the entry, so
        // entry 33 gives 66 and entry 34 gives 68.
        nodes << QStringLiteral("%1@%2:%3").arg(name).arg(address).arg(type);
    });
    // Nivel (Inteiro) at entry 33 after the "~" one, Total (Int. Longo) at 34-35; "~" names never appear and the
    // "%" internal one (Operando2 of the second block) only when asked for.
    EXPECT_EQ(nodes, (QStringList{QStringLiteral("Nivel@66:4"), QStringLiteral("Total@68:7")}));
    // Showing internal names brings in the unnamed Operando2 as "(interna)", but "~" names stay
    // hidden.
    compiler.SetShowInternalNames(true);
    nodes.clear();
    compiler.EnumNodes([&](const QString& name, int, TZkDataType) { nodes << name; });
    EXPECT_TRUE(nodes.contains(QStringLiteral("(interna)")));
    EXPECT_FALSE(nodes.join(u' ').contains(u'~'));

    QStringList bits;
    compiler.EnumVariables([&](const QString& name, int index) { bits << QStringLiteral("%1@%2").arg(name).arg(index); });
    // Only the named node-by-number block appears among the bit variables, with its bit number 40.
    EXPECT_EQ(bits, QStringList{QStringLiteral("Alarme@40")});
    // The node-by-number block fixed the bit of node 5, the S pin of the first block.
    EXPECT_EQ(Code(0).at(7), TAeeIsolatedCompiler::BitWord(40));
    compiler.EnumNodes({});
    compiler.EnumVariables({});
}

// A Nodo value that is not N followed by a number is a label error. N99999 is rejected as a wrong
// value and quoted in the message.
TEST_F(Driver, NodeByNumberMustNameANumber) {
    ZlpText t;
    t.Op(132)
        .Par(QStringLiteral("Nodo"), QStringLiteral("Lógico"), 1, QStringLiteral("X40"))
        .Con(QStringLiteral("E"), 2)
        .End();
    EXPECT_FALSE(Compile(t));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Nodo Rótulo indicado incorretamente.")});
    ZlpText u;
    u.Op(132)
        .Par(QStringLiteral("Nodo"), QStringLiteral("Lógico"), 1, QStringLiteral("N99999"))
        .Con(QStringLiteral("E"), 2)
        .End();
    EXPECT_FALSE(Compile(u));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Nodo indicado com valor incorreto:N99999")});
}

TEST_F(Driver, SharedNodeWithTwoNamesIsAnError) {
    // Node 1 carries A in the first block and Outro in the second. Two names on one node is an
    // error that names both of them.
    ZlpText t = OneArithmetic(QStringLiteral("A"), QStringLiteral("B"));
    t.Op(38)
        .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 1, QStringLiteral("Outro"))
        .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 3)
        .End();
    EXPECT_FALSE(Compile(t));
    EXPECT_EQ(Errors(),
              QStringList{QStringLiteral("Variáveis com nomes ou tipos diferentes foram interconectadas: A e Outro")});
    // The empty one on node 3 took B's name: both blocks write the same word.
    EXPECT_EQ(Code(1).at(2), Code(0).at(3));
}

TEST_F(Driver, ReadingErrorsOfTheText) {
    // No text file has been written yet, so the only output expected is a single message box.
    EXPECT_FALSE(compiler.Compile()); // no file yet
    EXPECT_EQ(prompter->boxes.size(), 1u);
    // Every line but the blocks marker.
    ZlpText t = OneArithmetic();
    QStringList noBlocks = t.Text();
    // Removing the ";BLOCOS" marker alone makes the text unreadable. messages is cleared before
    // each compilation so that Errors() holds only that run's errors.
    noBlocks.removeAll(QStringLiteral(";BLOCOS"));
    ASSERT_TRUE(WriteZlp(zlp, noBlocks));
    messages.clear();
    EXPECT_FALSE(compiler.Compile());
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Arquivo ZLP incorreto ou corrompido.")});

    // With the file gone, the failure moves from content to opening, and so does the message.
    ASSERT_TRUE(QFile::remove(zlp));
    messages.clear();
    EXPECT_FALSE(compiler.Compile());
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Falha na abertura do arquivo no compilador.")});
}

TEST_F(Driver, TextEncipheredWithAnotherKeyIsRecognisedAsUnreadable) {
    // A minimal text with a valid header and one block, which is enciphered below.
    QByteArray plain = QByteArray(";QUORIN\r\n;\r\n;BLOCOS\r\nOP \t4 \tSIM-SR:-------- \t SIM-BK:-------- \t;X\r\n");
    QByteArray noise = plain;
    ASSERT_TRUE(ZkEncipherBuffer(noise));
    // Deciphering a text made under another key: enciphering twice stands in for it.
    ASSERT_TRUE(ZkEncipherBuffer(noise));
    QFile f(zlp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(noise);
    f.close();
    messages.clear();
    // Text that deciphers into noise gets the same message as a text missing its marker.
    EXPECT_FALSE(compiler.Compile());
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Arquivo ZLP incorreto ou corrompido.")});
}

TEST_F(Driver, DisplayBlocksAreRefusedOnTheZlk200) {
    ZlpText t;
    t.Op(54)
        .Esp(13, QStringLiteral("MOVE"))
        .Par(QStringLiteral("Operando"), QStringLiteral("Inteiro"), 1, QStringLiteral("A"))
        .End();
    // The same display block fails on mdl200 with the display message among the errors, and passes
    // on mdl201.
    EXPECT_FALSE(Compile(t, mdl200));
    EXPECT_TRUE(Errors().contains(QStringLiteral("Blocos de IHM não são suportados por controlador Zlk200.")));
    EXPECT_TRUE(Compile(t, mdl201)) << Errors().join(u'\n').toStdString();
}

TEST_F(Driver, RecordLimitIsACheckedBound) {
    ZlpText t;
    // Each list is built one element over its constant, so each check is hit right at its bound.
    // Blocks, parameters and connections each give their own message with its number in
    // parentheses.
    for (int i = 0; i < kAeeMaxBlocks + 1; ++i) t.Op(2).End();
    EXPECT_FALSE(Compile(t));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Excedeu limite de blocos (4501).")});
    ZlpText u;
    u.Op(14);
    for (int i = 0; i < kAeeMaxParameters + 1; ++i)
        u.Par(QStringLiteral("P%1").arg(i), QStringLiteral("Inteiro"), i, QStringLiteral("1"));
    EXPECT_FALSE(Compile(u));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Excedeu limite de parâmetros em um bloco (261).")});
    ZlpText v;
    v.Op(36);
    for (int i = 0; i < kAeeMaxConnections + 1; ++i) v.Con(QStringLiteral("C%1").arg(i), i);
    EXPECT_FALSE(Compile(v));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Excedeu limite de conexões em um bloco (21).")});
}

// Running out of bits for the logic nodes reads as the node limit, wherever it is hit: by the
// image's node check (660 contacts) or by the bit assignment itself (672 on).
TEST_F(Driver, TooManyLogicNodesNameTheNodeLimit) {
    for (const int contacts : {660, 672, 700}) {
        SCOPED_TRACE(contacts);
        ZlpText t;
        // Each contact takes three nodes of its own (3i, 3i + 1, 3i + 2), so 660 contacts use 1980
        // distinct logic nodes.
        for (int i = 0; i < contacts; ++i)
            t.Op(2)
                .Con(QStringLiteral("E"), 3 * i)
                .Con(QStringLiteral("C"), 3 * i + 1)
                .Con(QStringLiteral("S"), 3 * i + 2)
                .End();
        EXPECT_FALSE(Compile(t, mdl201));
        EXPECT_TRUE(Errors().contains(QStringLiteral("Erro. Número excessivo de nodos.")))
            << Errors().join(u'\n').toStdString();
        // Running out of node bits must never be reported as the variable limit.
        EXPECT_FALSE(Errors().contains(QStringLiteral("Excedeu limite de variáveis (2048).")));
    }
}

} // namespace
