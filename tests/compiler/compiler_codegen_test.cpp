// Code words of the block families, the digital input/output conversion, RAM tables and the
// device file, on the Zlk200 layout: RAM start 0x0200 (entry n at 0x0200 + 2n, the first user
// entry 32), FLASH base 0x1200 (constant n at 0x126A + 2n), bit n as n / 8 + 256 x 2^(n mod 8).

#include "compiler/i2c_desc.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using Codegen = CompileFixture;
using Words = std::vector<std::uint16_t>;

// 0x0200 + 2 x 32 = 0x0240. The first variable a text names, such as A below, lands here and the
// next one at kVar0 + 2.
constexpr std::uint16_t kVar0 = 0x0240; // first user entry
// 0x1200 + 2 x 53 = 0x126A: the first literal operand, such as 5 below, is stored here.
constexpr std::uint16_t kConst0 = 0x126A;
// Bit 32 is 32 / 8 = 4 plus 256 x 2^0, giving 0x0104; bit 33 is 4 plus 256 x 2^1, giving 0x0204.
// Connection nodes take bits 32, 33 and so on in the order they first appear.
constexpr std::uint16_t kBit32 = 0x0104, kBit33 = 0x0204;

// Level "1" sets 0x8000 in word 0, so 14 gives 0x800E, and the variant lands in the high byte, so
// 14 + 512 gives 0x020E. With E on node 4 and S on node 5, E takes bit 32 and S takes bit 33.
// Without E, S takes bit 32 and the E slot holds 512, while E on node -1 holds 256 there.
TEST_F(Codegen, ArithmeticWords) {
    const struct {
        const char* what;
        int code;
        const char* level; // first special
        bool withE;
        int eNode;
        const char* result;
        Words words;
        const char* error;
    } cases[] = {
        {"level", 14, "1", true, 4, "B", {0x800E, kVar0, kConst0, kVar0 + 2, 256, kBit32, 256, kBit33, 256}, nullptr},
        {"edge, variant 2",
         14 + 512,
         "0",
         true,
         4,
         "B",
         {0x020E, kVar0, kConst0, kVar0 + 2, 256, kBit32, 256, kBit33, 256},
         nullptr},
        {"no E", 14, "0", false, 4, "B", {0x000E, kVar0, kConst0, kVar0 + 2, 256, 512, 256, kBit32, 256}, nullptr},
        {"E open", 14, "0", true, -1, "B", {0x000E, kVar0, kConst0, kVar0 + 2, 256, 256, 256, kBit32, 256}, nullptr},
        {"constant result", 14, "0", true, 4, "7", {}, "Endereço de variável inconsistente em bloco Aritmético."},
    };
    // A result given as a constant is rejected with exactly one error, and no words are checked.
    for (const auto& c : cases) {
        ZlpText t;
        t.Op(c.code)
            .Esp(3, QString::fromLatin1(c.level))
            .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 1, QStringLiteral("A"))
            .Par(QStringLiteral("Operando2"), QStringLiteral("Inteiro"), 2, QStringLiteral("5"))
            .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 3, QString::fromLatin1(c.result));
        // When withE is false the connection line is left out entirely, which gives a different
        // word than naming node -1.
        if (c.withE) t.Con(QStringLiteral("E"), c.eNode);
        t.Con(QStringLiteral("S"), 5).End();
        const bool ok = Compile(t);
        if (c.error) {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(Errors(), QStringList{QString::fromUtf8(c.error)}) << c.what;
        } else {
            ASSERT_TRUE(ok) << c.what << Errors().join(u'\n').toStdString();
            EXPECT_EQ(Code(0), c.words) << c.what;
        }
    }
}

// Word 0 is 16 + 3 x 256 with 0x8000 for level 1, giving 0x8310. E, T and S on nodes 4, 5 and 6
// take bits 32, 33 and 34; bit 34 is 4 + 256 x 2^2 = 0x0404.
TEST_F(Codegen, CompareWordsAndMissingRange) {
    ZlpText t;
    t.Op(16 + 3 * 256)
        .Esp(3, QStringLiteral("1"))
        .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 1, QStringLiteral("A"))
        .Par(QStringLiteral("Operando2"), QStringLiteral("Inteiro"), 2, QStringLiteral("5"))
        .Par(QStringLiteral("Faixa"), QStringLiteral("Inteiro"), 3)
        .Con(QStringLiteral("E"), 4)
        .Con(QStringLiteral("T"), 5)
        .Con(QStringLiteral("S"), 6)
        .End();
    ASSERT_TRUE(Compile(t)) << Errors().join(u'\n').toStdString();
    // H and I absent: 256; the empty range became an internal variable.
    EXPECT_EQ(Code(0), (Words{0x8310, kVar0, kConst0, kVar0 + 2, 256, kBit32, kBit33, 0x0404}));
    // The missing range is reported at severity 2, and the compile still succeeds.
    EXPECT_EQ(Texts(2), QStringList{QStringLiteral("FAIXA de comparação não definida.")});
}

// Each scale sets its own top bit of word 0 (1 ms 0x8000, 10 ms 0x4000, 100 ms 0x2000, 1 s
// 0x1000), and the variant adds 256 per step. So 1 s with variant 2 gives 0x1000 + 0x0200 + 6 =
// 0x1206.
TEST_F(Codegen, TimerWordZeroFollowsTheTimeScale) {
    const struct {
        const char* scale;
        int variant;
        std::uint16_t word0;
    } cases[] = {{"x 1 ms", 0, 0x8006}, {"x 10 ms", 0, 0x4006}, {"x 100 ms", 1, 0x2106}, {"x 1 s", 2, 0x1206}};
    for (const auto& c : cases) {
        ZlpText t;
        t.Op(6 + 256 * c.variant)
            .Esp(6, QString::fromLatin1(c.scale))
            .Par(QStringLiteral("Tempo"), QStringLiteral("Word"), 1, QStringLiteral("10"))
            .Par(QStringLiteral("Var.Auxiliar"), QStringLiteral("Word"), 2)
            .Con(QStringLiteral("E"), 3)
            .Con(QStringLiteral("S"), 4)
            .End();
        ASSERT_TRUE(Compile(t)) << c.scale << Errors().join(u'\n').toStdString();
        // Tempo 10 is constant 0 and the empty Var.Auxiliar becomes the first variable; E and S
        // take bits 32 and 33.
        EXPECT_EQ(Code(0), (Words{c.word0, kConst0, kVar0, kBit32, 256, kBit33})) << c.scale;
    }
    // Without a Tempo value the block is rejected outright rather than given a default.
    ZlpText empty;
    empty.Op(6)
        .Esp(6, QStringLiteral("x 1 s"))
        .Par(QStringLiteral("Tempo"), QStringLiteral("Word"), 1)
        .Par(QStringLiteral("Var.Auxiliar"), QStringLiteral("Word"), 2)
        .End();
    EXPECT_FALSE(Compile(empty));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Bloco Temporização com parâmetro inconsistente.")});
}

// Counts from 1 to 16 are accepted. Count 1 gives 1 and count 16 gives 0x8000, both matching a
// single bit at position count - 1. Zero has its own message, while 17 and a name share the other
// one.
TEST_F(Codegen, DelayCycleCount) {
    const struct {
        const char* cycles;
        std::uint16_t word;
        const char* error;
    } cases[] = {{"1", 1, nullptr},
                 {"16", 0x8000, nullptr},
                 {"0", 0, "Número de Ciclos não pode ser zero em um bloco Atraso NCiclos."},
                 {"17", 0, "Número de Ciclos incorreto em um bloco Atraso NCiclos."},
                 {"Ciclos", 0, "Número de Ciclos incorreto em um bloco Atraso NCiclos."}};
    for (const auto& c : cases) {
        ZlpText t;
        t.Op(40)
            .Par(QStringLiteral("Shift"), QStringLiteral("Word"), 1)
            .Par(QStringLiteral("Núm.Ciclos"), QStringLiteral("Word"), 2, QString::fromLatin1(c.cycles))
            .Con(QStringLiteral("E"), 3)
            .Con(QStringLiteral("S"), 4)
            .End();
        const bool ok = Compile(t);
        if (c.error) {
            EXPECT_FALSE(ok) << c.cycles;
            EXPECT_EQ(Errors(), QStringList{QString::fromUtf8(c.error)}) << c.cycles;
        } else {
            ASSERT_TRUE(ok) << c.cycles << Errors().join(u'\n').toStdString();
            // Shift had no value, so it became the first variable.
            EXPECT_EQ(Code(0), (Words{40, kVar0, c.word, kBit32, kBit33})) << c.cycles;
        }
    }
}

TEST_F(Codegen, DigitalInputsAndOutputsBecomeCoils) {
    // Module 3 raises the slots to 4; one bit (32) in use: NI = 2 x ((32 / 8 + 7) / 2) = 10,
    // SZ = 2 x 4 + 10 = 18. Input word (3 + 18 - 4 - 1) + 256 x 2^4, output (3 + 18 - 8 - 1) + ...
    ZlpText t;
    t.Op(128)
        .Par(QStringLiteral("Módulo"), QStringLiteral("Word"), 1, QStringLiteral("3"))
        .Par(QStringLiteral("Entrada"), QStringLiteral("Word"), 2, QStringLiteral("5"))
        .Con(QStringLiteral("S"), 7)
        .End();
    t.Op(129)
        .Par(QStringLiteral("Módulo"), QStringLiteral("Word"), 3, QStringLiteral("3"))
        .Par(QStringLiteral("Saída"), QStringLiteral("Word"), 4, QStringLiteral("5"))
        .Con(QStringLiteral("E"), 7)
        .End();
    ASSERT_TRUE(Compile(t)) << Errors().join(u'\n').toStdString();
    // The input block compiles to the four-word form whose word 0 is 4, the same as opcode 4 in
    // the family table. Point 5 gives 256 x 2^4 = 0x1000 and the slot offset gives 16, so the word
    // is 0x1010. S on node 7 is the first node, so it takes bit 32.
    EXPECT_EQ(Code(0), (Words{4, 0x1010, 256, kBit32}));
    // The output shares node 7, so its E is the same bit 32. Its offset is 3 + 18 - 8 - 1 = 12,
    // giving 0x100C.
    EXPECT_EQ(Code(1), (Words{4, kBit32, 256, 0x100C}));
    EXPECT_EQ(Word(8), 4); // MS
    EXPECT_EQ(Word(6), 9); // SZ / 2
    // The slot count raised by module 3 also shows in the hardware configuration the compiler
    // returns.
    TZkHardwareConfig hw;
    compiler.GetHwConfig(hw);
    EXPECT_EQ(hw.ModuleSlots, 4);

    const struct {
        int opcode;
        const char* module;
        const char* point;
        const char* error;
    } bad[] = {
        {128, "0", "1", "Bloco Entrada Digital com parâmetro inconsistente."},
        {128, "33", "1", "Entrada com número de módulo incorreto."},
        {128, "1", "9", "Entrada com número incorreto."},
        {129, "x", "1", "Bloco Saida Digital com parâmetro inconsistente."},
        {129, "40", "1", "Saída com número de módulo incorreto."},
        {129, "2", "0", "Saída com número incorreto."},
    };
    // Module 0 or a non-number gives the inconsistent-parameter message. Modules 33 and 40 are out
    // of module range, and points 9 and 0 are out of point range.
    for (const auto& b : bad) {
        ZlpText u;
        u.Op(b.opcode)
            .Par(QStringLiteral("Módulo"), QStringLiteral("Word"), 1, QString::fromLatin1(b.module))
            .Par(QStringLiteral("Ponto"), QStringLiteral("Word"), 2, QString::fromLatin1(b.point))
            .Con(QStringLiteral("S"), 3)
            .End();
        EXPECT_FALSE(Compile(u)) << b.error;
        EXPECT_EQ(Errors(), QStringList{QString::fromUtf8(b.error)});
    }
}

// ZKNET 7 and NodoRemoto 11 go in as values, not addresses. Remote node 11 is 11 / 8 = 1 plus 256
// x 2^3, giving 1 + 256 x 8.
TEST_F(Codegen, NetworkFamiliesNeedConstants) {
    ZlpText t;
    t.Op(12)
        .Esp(3, QStringLiteral("1"))
        .Par(QStringLiteral("ZKNET"), QStringLiteral("Word"), 1, QStringLiteral("7"))
        .Par(QStringLiteral("NodoRemoto"), QStringLiteral("Word"), 2, QStringLiteral("11"))
        .Con(QStringLiteral("N"), 3)
        .End();
    ASSERT_TRUE(Compile(t)) << Errors().join(u'\n').toStdString();
    // Long adds 256; node 11 of the remote image is byte 1, bit 3.
    EXPECT_EQ(Code(0), (Words{12 + 256, 7, kBit32, 11, 1 + 256 * 8, 256, 256, 256, 256}));
    // A missing network address is an error, never a read outside the image.
    ZlpText u;
    // Opcode 20 with no ZKNET and a name for NodoRemoto yields both errors, in that order.
    u.Op(20).Par(QStringLiteral("NodoRemoto"), QStringLiteral("Word"), 2, QStringLiteral("VarX")).End();
    EXPECT_FALSE(Compile(u));
    EXPECT_EQ(Errors(), (QStringList{QStringLiteral("Endereço ZKNET incorreto em um bloco ZKNET."),
                                     QStringLiteral("NodoRemoto incorreto em um bloco ZKNET.")}));
}

// On the Zlk200 the stop byte 13 appears as 13 x 256 + 6 in word 3 and the string is the first
// variable. On the Zlk201 the same text gives other addresses.
TEST_F(Codegen, TransmitOnTheZlk200SendsConstantsAsValues) {
    auto tx = [](int variant, const QString& stop) {
        ZlpText t;
        t.Op(8 + 256 * variant)
            .Par(QStringLiteral("StopByte"), QStringLiteral("Word"), 1, stop)
            .Par(QStringLiteral("StringTX"), QStringLiteral("String"), 2, QStringLiteral("Msg"))
            .End();
        return t;
    };
    ASSERT_TRUE(Compile(tx(0, QStringLiteral("13")), mdl200));
    EXPECT_EQ(Code(0), (Words{8, 256, 256, 13 * 256 + 6, kVar0}));
    ASSERT_TRUE(Compile(tx(0, QStringLiteral("13")), mdl201));
    EXPECT_EQ(Code(0), (Words{8, 256, 256, 0x316A, 0x1100 + 64})); // addresses on the Zlk201
    // A name instead of a number for the stop byte is rejected on the Zlk200.
    EXPECT_FALSE(Compile(tx(0, QStringLiteral("Parada")), mdl200));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("StopByte incorreto em um blocoTX RS232.")});
    // Variant 70 is refused on this model with its own message.
    EXPECT_FALSE(Compile(tx(70, QStringLiteral("13")), mdl200));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Bloco TX RS232 CRC-DNP não suportado por Zlk200.")});
}

// Word 0 is 18 + 512 on both models. The Zlk300 form has one word more than the Zlk200 form and
// fills its trailing operands with 0xFFFF instead of 0x9500.
TEST_F(Codegen, ReceiveFillsItsOperandsPerModel) {
    ZlpText t;
    t.Op(18 + 256 * 2).Par(QStringLiteral("StopByte"), QStringLiteral("Word"), 1, QStringLiteral("10")).End();
    ASSERT_TRUE(Compile(t, mdl200));
    EXPECT_EQ(Code(0), (Words{18 + 512, 256, 256, 256, 10, 0x3008, 0x9500, 0x9500, 0x9500}));
    ASSERT_TRUE(Compile(t, mdl300));
    EXPECT_EQ(Code(0), (Words{18 + 512, 256, 256, 256, 10, 0x3008, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST_F(Codegen, UnknownOpcodeIsReported) {
    ZlpText t;
    t.Op(66).End();
    EXPECT_FALSE(Compile(t));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Bloco não reconhecido, opcode: 66")});
    // Guards the indexing below.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].severity, 3);
    EXPECT_EQ(messages[0].blockId, 1u);     // the block's identity comes with the message
    EXPECT_EQ(messages.back().blockId, 0u); // the report belongs to no block
}

// RAM top is 0x0780 here, and each table is placed below the one before it, in text order.
TEST_F(Codegen, RamTablesArePlacedDownFromTheTopOfRam) {
    ZlpText t;
    // Kind 7 takes 4 bytes per row, so 3 rows make 12 and the table starts at 0x0774. Each value
    // is stored high word first: 1 as {0, 1}, 10000H as {1, 0}, -1 as {0xFFFF, 0xFFFF}.
    t.Op(133, QStringLiteral("Tab1"))
        .Line(QStringLiteral("TIPO \tTabela \t1"))
        .Esp(1, QStringLiteral("ZKKIND=7"))
        .Line(QStringLiteral("NUMROWS=3"))
        .Line(QStringLiteral("NUMCOLS=1"))
        .Line(QStringLiteral("C1R1=1"))
        .Line(QStringLiteral("C1R2=10000H"))
        .Line(QStringLiteral("C1R3=-1"))
        .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 1, QStringLiteral("TAB1"))
        .End();
    // Kind 2 takes one byte per row, packed low byte first. 'A' (65) and 2 make 65 | 2 << 8, and
    // the unset third row is 0 in the second word.
    t.Op(133, QStringLiteral("Tab2"))
        .Line(QStringLiteral("TIPO \tTabela \t1"))
        .Esp(1, QStringLiteral("ZKKIND=2"))
        .Line(QStringLiteral("NUMROWS=3"))
        .Line(QStringLiteral("C1R1='A'"))
        .Line(QStringLiteral("C1R2=2"))
        .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 2, QStringLiteral("TAB2"))
        .End();
    // The table is named in lower case here and still resolves to TAB2's address, as word 1 of
    // this block shows.
    t.Op(30)
        .Esp(3, QStringLiteral("1"))
        .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 3, QStringLiteral("tab2"))
        .Par(QStringLiteral("Índice"), QStringLiteral("Inteiro"), 4, QStringLiteral("0"))
        .Par(QStringLiteral("Destino"), QStringLiteral("Inteiro"), 5, QStringLiteral("D"))
        .End();
    ASSERT_TRUE(Compile(t)) << Errors().join(u'\n').toStdString();
    const auto& tables = compiler.Store().RamTables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].Address, 0x0780 - 12);     // 3 rows x 4 bytes
    EXPECT_EQ(tables[1].Address, 0x0780 - 12 - 4); // 3 bytes rounded up to even
    EXPECT_EQ(tables[0].Words, (Words{0, 1, 1, 0, 0xFFFF, 0xFFFF}));
    EXPECT_EQ(tables[1].Words, (Words{65 | 2 << 8, 0}));
    EXPECT_EQ(Code(2).at(1), tables[1].Address);
    QStringList listed;
    // Each table is reported with the name from its Tabela value, its address, its row count and
    // its kind as a character.
    compiler.EnumRamTables([&](const QString& name, int address, int rows, char type) {
        listed << QStringLiteral("%1 %2 %3 %4").arg(name).arg(address, 0, 16).arg(rows).arg(QLatin1Char(type));
    });
    EXPECT_EQ(listed, (QStringList{QStringLiteral("TAB1 774 3 7"), QStringLiteral("TAB2 770 3 2")}));

    // Kind 4 with 193 rows is 386 bytes, two more than the 0x180 bytes allowed.
    ZlpText big;
    big.Op(133)
        .Line(QStringLiteral("TIPO \tTabela \t1"))
        .Esp(1, QStringLiteral("ZKKIND=4"))
        .Line(QStringLiteral("NUMROWS=193"))
        .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 1, QStringLiteral("T"))
        .End();
    EXPECT_FALSE(Compile(big)); // 386 bytes > 0x180
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Limite de espaço para tabelas em RAM excedido.")});

    // A table block cut off by the next OP line, with no end line, fails as a construction error.
    ZlpText broken;
    broken.Op(133).Line(QStringLiteral("TIPO \tTabela \t1")).Op(4).End();
    EXPECT_FALSE(Compile(broken));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("ERRO ZLP Tab RAM. Falha de construção do arquivo ZLP.")});

    // An unknown table kind gets its own message.
    ZlpText kind;
    kind.Op(133)
        .Line(QStringLiteral("TIPO \tTabela \t1"))
        .Esp(1, QStringLiteral("ZKKIND=9"))
        .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 1, QStringLiteral("T"))
        .End();
    EXPECT_FALSE(Compile(kind));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Erro. Tipo de tabela não suportado.")});
}

// Parses device lines directly, with no compiler involved.
TEST(I2cDescription, CaseTable) {
    QStringList manyCodes{QStringLiteral("DEV"), QString()};
    // Eighty "K " tokens on one steps line go past the step limit.
    for (int i = 0; i < 80; ++i) manyCodes[1] += QStringLiteral("K ");
    QStringList devices;
    // 33 pairs of name and steps lines, one more than the table holds.
    for (int i = 0; i < 33; ++i) devices << QStringLiteral("D%1").arg(i) << QStringLiteral("I C");

    const struct {
        const char* what;
        QStringList lines;
        bool ok;
        const char* error;
    } cases[] = {
        {"odd", {QStringLiteral("; x"), QString(), QStringLiteral("SENSOR"), QStringLiteral("3 C")}, true, ""},
        {"too many codes", manyCodes, false, "Arquivo I2C_DESC.TXT com número excessivo de steps (>239)."},
        {"long name",
         {QStringLiteral("ABCDEFGHIJKLMNOPQ"), QStringLiteral("I C")},
         false,
         "Arquivo I2C_DESC.TXT incorreto:ABCDEFGHIJKLMNOPQ"},
        {"33 devices", devices, true, ""},
    };
    for (const auto& c : cases) {
        const TAeeI2cReadResult r = AeeParseDeviceLines(c.lines);
        EXPECT_EQ(r.Ok, c.ok) << c.what;
        EXPECT_EQ(r.Error, QString::fromUtf8(c.error)) << c.what;
    }
    // Comment and empty lines are skipped, so SENSOR with the steps "3 C" is the only device.
    const TAeeI2cReadResult odd = AeeParseDeviceLines(cases[0].lines);
    ASSERT_EQ(odd.Devices.size(), 1u);
    EXPECT_EQ(odd.Devices[0].Codes, (Words{1000, 2, 4, 6}));
    EXPECT_EQ(odd.Devices[0].StepCount, 3);
    const TAeeI2cReadResult many = AeeParseDeviceLines(devices);
    // The 33rd device does not fail parsing; it takes the last of the 32 entries.
    ASSERT_EQ(many.Devices.size(), 32u);
    EXPECT_EQ(many.Devices.back().Name, QStringLiteral("D32")); // the 33rd took the last entry
    // A 16-character name and a one-word steps line (no steps) are accepted.
    const TAeeI2cReadResult edge = AeeParseDeviceLines({QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("I")});
    ASSERT_TRUE(edge.Ok);
    EXPECT_TRUE(edge.Devices[0].Codes.empty());
    // A missing file fails with its own message rather than giving an empty table.
    const TAeeI2cReadResult missing = AeeReadDeviceFile(QStringLiteral("/nao/existe/i2c_desc.txt"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Error, QStringLiteral("Arquivo I2C_DESC.TXT não encontrado."));
}

// The device file is read on every compile, so a missing one fails even a text whose block needs
// no device.
TEST_F(Codegen, MissingDeviceFileFailsEveryCompilation) {
    compiler.SetDeviceFileName(dir.filePath(QStringLiteral("nenhum.txt")));
    ZlpText t;
    t.Op(2).End();
    EXPECT_FALSE(Compile(t));
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Arquivo I2C_DESC.TXT não encontrado.")});
}

TEST_F(Codegen, I2cDeviceDataPrecedesTheCode) {
    ZlpText t;
    t.Op(131)
        .Line(QStringLiteral("TIPO \tSENSOR_TEMP \t0"))
        .Par(QStringLiteral("Endereço"), QStringLiteral("Word"), 1, QStringLiteral("90H"))
        .Par(QStringLiteral("Temperatura"), QStringLiteral("Inteiro"), 2, QStringLiteral("T"))
        .End();
    ASSERT_TRUE(Compile(t)) << Errors().join(u'\n').toStdString();
    // Word 53: the constant 0x90; then address, input, output (none: RAM top + 126), the count
    // and the 18 codes of "I 3 A C W R K F"; then the end mark.
    EXPECT_EQ(Word(53), 0x90);
    EXPECT_EQ(Word(54), kConst0);
    EXPECT_EQ(Word(55), kVar0);
    EXPECT_EQ(Word(56), 0x0780 + 126);
    EXPECT_EQ(Word(57), 23);
    EXPECT_EQ(Word(58), 2);
    EXPECT_EQ(Word(58 + 24), 0);
    // Word 11 holds the end mark's address, 0x1200 + 2 x 82, and the code starts one word later,
    // at 0x1200 + 2 x 83.
    EXPECT_EQ(Word(11), 0x1200 + 2 * (58 + 24));
    EXPECT_EQ(compiler.GetCodeStartAddress(), 0x1200 + 2 * (58 + 25));
}

} // namespace

namespace {

// Word 0 and the code length of every family, from a bare block (absent operands give their
// defaults or their errors; the words are generated all the same).
TEST_F(Codegen, WordZeroAndLengthPerFamily) {
    // special is null when the block takes no special line. Level on opcodes 12 and 22 adds 256,
    // where the other families with a level set 0x8000.
    const struct {
        int code;
        TZkModel model;
        const char* special; // type 3 (level), or type 13 for the display
        std::uint16_t word0;
        std::size_t length;
    } cases[] = {
        {2 + 256, mdl200, nullptr, 0x0102, 4},
        {4, mdl200, nullptr, 4, 4},
        {6 + 512, mdl200, nullptr, 0x1206, 6},
        {8 + 512, mdl200, nullptr, 0x0208, 5},
        {10, mdl200, "1", 0x800A, 7},
        {12, mdl200, "1", 12 + 256, 9},
        {20, mdl200, "0", 20, 9},
        {14 + 256, mdl200, "0", 0x010E, 9},
        {16, mdl200, "1", 0x8010, 8},
        {18 + 512, mdl200, nullptr, 0x0212, 9},
        {18 + 512, mdl201, nullptr, 0x0212, 10},
        {22, mdl200, "1", 22 + 256, 8},
        {24 + 256, mdl200, "0", 24, 8},
        {26 + 768, mdl200, nullptr, 26, 5},
        {28, mdl200, nullptr, 28, 5},
        {30, mdl200, "1", 0x801E, 6},
        {32, mdl200, "0", 32, 6},
        {34, mdl200, nullptr, 34, 7},
        {36 + 512, mdl200, nullptr, 0x0224, 7},
        {38, mdl200, "1", 0x8026, 6},
        {38, mdl200, "0", 38, 6},
        {40, mdl200, nullptr, 40, 5},
        {42, mdl200, "1", 0x802A, 6},
        {44, mdl200, "0", 44, 7},
        {46 + 512, mdl200, nullptr, 0x022E, 4},
        {48 + 256, mdl200, "1", 0x8130, 8},
        {50, mdl200, "1", 0x8032, 9},
        {52 + 256, mdl200, nullptr, 0x0134, 18},
        {54 + 512, mdl201, "OR", 0x0336, 11},
        {54, mdl201, "XOR", 0x8036, 11},
        {54, mdl300, "AND", 0x8136, 11},
        {54, mdl201, "MOVE", 0x0036, 11},
        {56, mdl200, nullptr, 56, 10},
        {58 + 512, mdl200, nullptr, 0x023A, 5},
        {62, mdl201, nullptr, 62, 8},
        {64 + 256, mdl200, nullptr, 0x0140, 3},
    };
    for (const auto& c : cases) {
        ZlpText t;
        t.Op(c.code);
        // The mask drops the variant byte, so 54 + 512 still selects type 13.
        if (c.special) t.Esp((c.code & 0xFF) == 54 ? 13 : 3, QString::fromLatin1(c.special));
        t.End();
        // The result is ignored: a bare block may report errors, but its words are generated all
        // the same.
        Compile(t, c.model);
        const auto code = compiler.Store().Blocks().at(0).Code;
        ASSERT_FALSE(code.empty()) << c.code;
        EXPECT_EQ(code[0], c.word0) << "opcode " << c.code;
        EXPECT_EQ(code.size(), c.length) << "opcode " << c.code;
    }
}

// Address 2 adds 2 x 256 to word 0, giving 60 + 512, and T fills both table words.
TEST_F(Codegen, ModuleAddressAndLowerLimitFallbacks) {
    ZlpText t;
    t.Op(60)
        .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 1, QStringLiteral("T"))
        .Par(QStringLiteral("Endereço"), QStringLiteral("Word"), 2, QStringLiteral("2"))
        .End();
    // These three opcode-50 blocks show the fallback order for the lower limit: the LI parameter
    // first, then the CI node, then 512. CI on node 3 is the first node, so it takes bit 32, and L
    // follows T as kVar0 + 2.
    t.Op(50).Con(QStringLiteral("CI"), 3).End();
    t.Op(50).End();
    t.Op(50).Par(QStringLiteral("LI"), QStringLiteral("Inteiro"), 4, QStringLiteral("L")).End();
    Compile(t);
    EXPECT_EQ(Code(0).at(0), 60 + 512);
    EXPECT_EQ(Code(0).at(1), Code(0).at(2)); // the table twice
    EXPECT_EQ(Code(1).at(4), kBit32);        // no lower limit: node CI
    EXPECT_EQ(Code(2).at(4), 512);           // nor CI: N1
    EXPECT_EQ(Code(3).at(4), kVar0 + 2);     // the parameter's address
    ZlpText bad;
    // Address 5 is rejected for this block.
    bad.Op(60).Par(QStringLiteral("Endereço"), QStringLiteral("Word"), 2, QStringLiteral("5")).End();
    EXPECT_FALSE(Compile(bad));
    EXPECT_TRUE(Errors().contains(QStringLiteral("Endereço incorreto em um bloco Zlk218.")));
}

} // namespace
