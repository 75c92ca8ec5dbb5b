// The intermediate text of a small two-page program with a nested macro, against a text
// written by hand; the same program written twice gives the same file.

#include "compiler/zlp_reader.h"
#include "compiler/zlp_tokenizer.h"
#include "model/base/text_codec.h"
#include "tests/compiler/precompile_fixture.h"

namespace {

// Page 1 is open in the editor; page 2 is read from its file, so its blocks carry no page
// identity, and blocks inside macros carry none at all.
// Separators are " \t"; names are padded to 15 characters and types to 10, never cut.
const char* const kGolden =
    ";QUORIN\r\n"
    ";\r\n"
    ";Controlador Programável Zlk\r\n"
    ";\r\n"
    ";Pré-compilação\r\n"
    ";05/março/2024 - 14:07:09\r\n"
    "\r\n"
    ";------------------------------------\r\n"
    ";FONTE(S)\r\n"
    ";\r\n"
    ";pagina1.zkg\r\n"
    ";@PAGINA2@\r\n"
    "\r\n"
    ";------------------------------------\r\n"
    ";VARIÁVEIS NÃO ASSOCIADAS A NODO\r\n"
    "\r\n"
    "Operando1       \tInteiro    \tNODE \t0003\r\n"
    "NomeMuitoComprido \tWord       \tNODE \t0009\r\n"
    "\r\n"
    ";------------------------------------\r\n"
    ";BLOCOS\r\n"
    "\r\n"
    "OP \t128 \tSIM-SR:0000002A \t SIM-BK:0000002B \t;Entrada1\r\n"
    "ESP \t10 \t1\r\n"
    "PAR \tMódulo          \tInteiro    \tNODE \t0001 \t1\r\n"
    "PAR \tPonto           \tInteiro    \tNODE \t0002 \t3\r\n"
    "CON \tS               \tLógico     \tNODE \t0007 \t\r\n"
    "\r\n"
    "OP \t526 \tSIM-SR:0000002A \t SIM-BK:0000002C \t;Soma2\r\n"
    "PAR \tOperando1       \tInteiro    \tNODE \t0003 \t\r\n"
    "PAR \tOperando2       \tInteiro    \tNODE \t0004 \t5\r\n"
    "PAR \tResultado       \tInteiro    \tNODE \t0005 \tSaida\r\n"
    "CON \tE               \tLógico     \tNODE \t---- \t\r\n"
    "CON \tS               \tLógico     \tNODE \t---- \t\r\n"
    "\r\n"
    "\r\n"
    "; -- Macro - Início (Macro1)\r\n"
    "\r\n"
    "OP \t16 \tSIM-SR:-------- \t SIM-BK:-------- \t;Compara1\r\n"
    "ESP \t5 \t>\r\n"
    "PAR \tHisterese       \tReal       \tNODE \t0006 \t0.5\r\n"
    "CON \tE               \tLógico     \tNODE \t0007 \t\r\n"
    "CON \tS               \tLógico     \tNODE \t---- \t\r\n"
    "\r\n"
    "\r\n"
    "; -- Macro INTERNA - Início (Macro2) - Nível: 1\r\n"
    "\r\n"
    "OP \t526 \tSIM-SR:-------- \t SIM-BK:-------- \t;Soma1\r\n"
    "TIPO Inteiro 2\r\n"
    "PAR \tOperando1       \tInteiro    \tNODE \t0000 \t~1_Temp\r\n"
    "PAR \tOperando2       \tInteiro    \tNODE \t0000 \t~1_Temp\r\n"
    "PAR \tResultado       \tInt. Longo \tNODE \t0008 \tV12\r\n"
    "PAR \tNomeMuitoComprido \tWord       \tNODE \t0009 \t~2_(interna)\r\n"
    "CON \tE               \tLógico     \tNODE \t---- \t\r\n"
    "CON \tS               \tLógico     \tNODE \t---- \t\r\n"
    "\r\n"
    "; -- Macro INTERNA - Fim (Macro2) - Nível: 1\r\n"
    "\r\n"
    "\r\n"
    "; -- Macro - Fim (Macro1)\r\n"
    "\r\n"
    "\r\n"
    "OP \t129 \tSIM-SR:-------- \t SIM-BK:0000002D \t;Saida1\r\n"
    "CON \tE               \tLógico     \tNODE \t---- \t\r\n"
    "\r\n";

// Page 1 stays in memory while page 2 is saved to secondFile and loaded from it by the
// pre-compiler, which is why page 2's blocks carry no page identity.
struct Golden : PreCompileFixture {
    TZkPageSource first;
    QString secondFile;

    void SetUp() override {
        PreCompileFixture::SetUp();
        // Page 1: a digital input to label 7, and an adder with a parameter left empty.
        PageBuilder a(first);
        TZkPrimitive* input = a.Primitive("Entrada1", 128, {0, 0, 6, 4});
        a.Parameter(input, "Módulo", "1", dtInteger);
        a.Parameter(input, "Ponto", "3", dtInteger);
        // Skill type 10 with text "1" becomes the line "ESP \t10 \t1" under the input's OP line.
        input->AddSkill()->SkillType = 10;
        input->Skills.GetSkill(0)->SkillText = "1";
        TZkConnection* s = a.Pin(input, "S", 6, 2, drSaida);
        TZkLabel* seven = a.Label(7, 20, 1);
        TZkPrimitive* adder = a.Primitive("Soma2", 526, {0, 20, 6, 24});
        // A parameter with an empty value leaves its last field empty and is listed again under
        // the variables not tied to a node, here with node 0003.
        a.Parameter(adder, "Operando1", "", dtInteger);
        a.Parameter(adder, "Operando2", "5", dtInteger);
        a.Parameter(adder, "Resultado", "Saida", dtInteger);
        a.Pin(adder, "E", 0, 2, drEntrada);
        a.Pin(adder, "S", 6, 2, drSaida);
        // Entrada1's S joins label 7; on page 2 label 7 feeds Macro1's A, which leads to
        // Compara1's E, so both pins share node 0007.
        a.Wire(s, seven->Pins.GetConnection(0));

        // Page 2: label 7 into Macro1, which holds a comparator and the nested Macro2.
        TZkPageSource second;
        PageBuilder b(second);
        TZkLabel* label = b.Label(7, 0, 1);
        // Macro1 holds Compara1 and Macro2, which gives the "Nível: 1" markers for the nested one.
        TZkMacro* outer = AddMacro(b, "Macro1");
        PageBuilder in1(*outer);
        TZkMacConnIN* connA = in1.MacroIn("A", 0, 0, 0, dtLogic);
        TZkPrimitive* compare = in1.Primitive("Compara1", 16, {12, 0, 18, 4});
        in1.Parameter(compare, "Histerese", "0.5", dtReal);
        compare->AddSkill()->SkillType = 5;
        compare->Skills.GetSkill(0)->SkillText = ">";
        TZkConnection* e = in1.Pin(compare, "E", 0, 2, drEntrada);
        in1.Pin(compare, "S", 6, 2, drSaida);
        TZkMacro* inner = AddMacro(in1, "Macro2");
        PageBuilder in2(*inner);
        TZkPrimitive* sum = in2.Primitive("Soma1", 526, {0, 0, 6, 4});
        // The surrounding spaces and the trailing CR LF are dropped, so the file has the bare line
        // "TIPO Inteiro 2".
        sum->PrimitiveText = "  TIPO Inteiro 2 \r\n";
        // Both operands are written as "~1_Temp" with node 0000.
        in2.Parameter(sum, "Operando1", "Temp", dtInteger);
        in2.Parameter(sum, "Operando2", "Temp", dtInteger);
        // dtLongInt is written as "Int. Longo", padded to 10 characters.
        in2.Parameter(sum, "Resultado", "V12", dtLongInt);
        // This name is longer than 15 characters, so it is written whole and only followed by the
        // separator; its empty value inside the nested macro is written as "~2_(interna)" and is
        // also listed under the variables not tied to a node, with node 0009.
        in2.Parameter(sum, "NomeMuitoComprido", "", dtWord);
        in2.Pin(sum, "E", 0, 2, drEntrada);
        in2.Pin(sum, "S", 6, 2, drSaida);
        in1.Wire(connA->Pins.GetConnection(0), e);
        TZkPrimitive* output = b.Primitive("Saida1", 129, {30, 0, 36, 4});
        b.Pin(output, "E", 0, 2, drEntrada);
        // Label pin 1 is wired to the connector Macro1 exposes for A, which carries label 7 into
        // the macro.
        b.Wire(label->Pins.GetConnection(1), ExposeConnector(outer, connA, drEntrada));
        secondFile = dir.filePath("pagina2.zkg");
        // Saving is needed because Run adds page 2 through AddSourceFile, which reads it from this
        // file.
        ASSERT_TRUE(second.SaveToFile(secondFile));
    }

    void Run(const QString& output) {
        pc.Clear();
        pc.OutputFileName = output;
        pc.AddSource(&first, "pagina1.zkg");
        ASSERT_TRUE(pc.AddSourceFile(secondFile));
        // Ids start at 0x2A: page 1 takes 0000002A, then Entrada1, Soma2 and Saida1 take 2B, 2C
        // and 2D, while blocks inside macros take none.
        pc.Ids().SetNextId(0x2A);
        pc.Execute();
    }
};

TEST_F(Golden, TextMatchesTheHandWrittenOne) {
    Run(pc.OutputFileName);
    ASSERT_EQ(pc.ErrorCount(), 0) << pc.GetError(0)->Text.toStdString();
    EXPECT_EQ(pc.WarningCount(), 0);
    // The golden text is UTF-8 in the source; the marker becomes page 2's full path, folder
    // included, before conversion to the 8-bit text the file holds.
    const QByteArray expected = ToAnsi(QString::fromUtf8(kGolden).replace("@PAGINA2@", secondFile));
    const QByteArray written = Plain();
    // Comparing as strings first gives a readable difference, and the byte comparison then covers
    // what conversion could hide.
    EXPECT_EQ(FromAnsi(written).toStdString(), FromAnsi(expected).toStdString());
    EXPECT_EQ(written, expected);
    // The file on disk is exactly as long as its plain text.
    EXPECT_EQ(QFileInfo(pc.OutputFileName).size(), expected.size());

    // The identities read back lead to page 1 and its blocks, and to nothing inside macros.
    std::unique_ptr<TZkCipher> file;
    ASSERT_TRUE(ZkCipherOpen(file, pc.OutputFileName));
    // Jumps to the block section; only lines that parse as operations are kept, which are the five
    // OP lines.
    ASSERT_TRUE(ZlpSkipToBlocks(file.get()));
    QString line;
    QStringList tokens;
    std::vector<TZlpOperation> ops;
    while (ZkCipherReadLn(file.get(), line)) {
        TZlpOperation op;
        if (ZlpReadOperation(tokens, AeeTokenize(line, tokens), op)) ops.push_back(op);
    }
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(pc.Ids().Find(ops[0].PageId), &first);
    EXPECT_EQ(pc.Ids().Find(ops[0].BlockId), first.FindBlock("Entrada1"));
    EXPECT_EQ(pc.Ids().Find(ops[1].BlockId), first.FindBlock("Soma2"));
    // Compara1 is inside Macro1, so its page identity is 0; Soma1 inside Macro2 has block identity
    // 0.
    EXPECT_EQ(ops[2].PageId, 0u);
    EXPECT_EQ(ops[3].BlockId, 0u);
    // A page read from its file has no page identity; its blocks have theirs.
    EXPECT_EQ(ops[4].PageId, 0u);
    EXPECT_EQ(pc.Ids().Find(ops[4].BlockId), pc.GetSource(1)->Page->FindBlock("Saida1"));
}

TEST_F(Golden, EqualTextsGiveEqualFiles) {
    const QString one = dir.filePath("um.zlp"), two = dir.filePath("dois.zlp");
    Run(one);
    Run(two);
    QFile a(one), b(two);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray bytesA = a.readAll();
    EXPECT_FALSE(bytesA.isEmpty());
    EXPECT_EQ(bytesA, b.readAll());
    // Plain deciphers the file, so the stored bytes must differ from that text.
    EXPECT_NE(bytesA, Plain(one)) << "the file is stored enciphered";
}

// Texts outside Latin-1 in every field of a block and in a source's name: each character the
// 8-bit text lacks is one '?' (a surrogate pair too), and padding counts 8-bit characters.
TEST_F(PreCompileFixture, TextsOutsideLatin1AreWrittenAsTheEightBitTextHoldsThem) {
    TZkPageSource page;
    PageBuilder a(page);
    // € is a character of the 8-bit text; Ω and the emoji, a surrogate pair, each become a single
    // '?'.
    TZkPrimitive* block = a.Primitive(QString::fromUtf8("Bloco€Ω😀"), 526, {0, 0, 6, 4});
    block->PrimitiveText = QString::fromUtf8("TIPO Ω€");
    block->AddSkill()->SkillType = 3;
    block->Skills.GetSkill(0)->SkillText = QString::fromUtf8("x≥1");
    a.Parameter(block, QString::fromUtf8("Pé€Ω"), QString::fromUtf8("Valor™"), dtInteger);
    pc.AddSource(&page, QString::fromUtf8("página€.zkg"));
    // Ids start at 0x10, so the page takes 00000010 and the block 00000011.
    pc.Ids().SetNextId(0x10);
    pc.Execute();
    ASSERT_EQ(pc.ErrorCount(), 0) << pc.GetError(0)->Text.toStdString();
    const QByteArray text = Plain();
    EXPECT_TRUE(text.contains(";p\xE1gina\x80.zkg\r\n")) << text.toStdString();
    // "Pé€Ω" is 4 eight-bit characters, so 11 spaces pad it to 15; "Ω€" becomes "?" then the €
    // byte, and "≥" becomes one '?'.
    const QByteArray block8 = QByteArray("OP \t526 \tSIM-SR:00000010 \t SIM-BK:00000011 \t;Bloco\x80??\r\n") +
                              "TIPO ?\x80\r\n" + "ESP \t3 \tx?1\r\n" + "PAR \tP\xE9\x80?" + QByteArray(11, ' ') +
                              " \tInteiro    \tNODE \t0000 \tValor\x99\r\n\r\n";
    EXPECT_TRUE(text.endsWith(block8)) << text.toStdString();
}

} // namespace
