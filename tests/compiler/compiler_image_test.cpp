// The program image end to end: pages of every standard block through the real pre-compiler
// and compiler for each model; the header, the CRC (recomputed here by its own code), the
// program name, constants, a cleared buffer and the report of a known program.

#include "tests/compiler/all_blocks_page.h"

namespace {

// CRC-16 with the reflected polynomial 0xA001, start 0xFFFF, no final inversion, written
// apart from the compiler's.
std::uint16_t Crc(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFF;
    for (char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ ((crc & 1u) ? 0xA001u : 0u);
    }
    return std::uint16_t(crc);
}

std::vector<std::uint16_t> Image(const TCplAeeCompiler& c) {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < c.GetImageWordCount(); ++i) words.push_back(c.GetImageWord(i));
    return words;
}

// The CRC of words 2 to the last, low byte first, with word 14 holding the code start.
std::uint16_t ImageCrc(std::vector<std::uint16_t> words, std::uint16_t codeStart) {
    words[14] = codeStart;
    QByteArray bytes;
    for (std::size_t i = 2; i < words.size(); ++i) bytes.append(char(words[i] & 0xFF)).append(char(words[i] >> 8));
    return Crc(bytes);
}

void CheckImage(const TCplAeeCompiler& c, TZkModel model) {
    const std::vector<std::uint16_t> w = Image(c);
    ASSERT_GT(w.size(), 60u);
    EXPECT_EQ(w[1], 2 * w.size() - 4);
    EXPECT_EQ(w[14], 0xFFFF);
    const std::uint16_t crc = ImageCrc(w, c.GetCodeStartAddress());
    EXPECT_EQ(w[0], crc);
    EXPECT_EQ(c.GetProgramCRC(), crc);
    const std::uint16_t base = model == mdl201 ? 0x3100 : model == mdl300 ? 0x3000 : 0x1200;
    EXPECT_EQ(w[12], base + 106);
    EXPECT_EQ(w[38], base + 2 * (w.size() - w[10] - 1)); // NV + 2 zero words after the code end
    const std::uint16_t tail = model == mdl300 ? 0x0110 : 0x4130;
    for (int i : {45, 47, 49, 50, 51, 52}) EXPECT_EQ(w[std::size_t(i)], tail) << i;
    for (int i : {44, 46, 48}) EXPECT_EQ(w[std::size_t(i)], 0xC312) << i;
    // Words 2 to 5 step down by SZ = 2 x word 6.
    EXPECT_EQ(w[2] - w[3], 2 * w[6]);
    EXPECT_EQ(w[4] - w[5], 2 * w[6]);
}

TEST(CrcCheck, KnownValue) {
    const char* text = "123456789";
    EXPECT_EQ(AeeCrc16(reinterpret_cast<const std::uint8_t*>(text), 9), 0x4B37);
    EXPECT_EQ(Crc(QByteArray(text)), 0x4B37);
}

using EndToEnd = AllBlocksFixture;

TEST_F(EndToEnd, EveryStandardBlockCompilesForEachModel) {
    compiler.SetDeviceFileName(QString::fromStdString(zkstd::StdI2cDescSourcePath()));
    for (TZkModel model : {mdl200, mdl201, mdl300}) {
        SCOPED_TRACE(model);
        TZkPageSource page;
        int blocks = 0;
        ASSERT_TRUE(PreCompileAll(model, page, blocks));
        messages.clear();
        compiler.SetDeviceModel(model);
        EXPECT_TRUE(compiler.Compile());
        EXPECT_EQ(Errors(), QStringList());
        CheckImage(compiler, model);
        TZkCompileStats stats;
        compiler.GetStatistics(stats);
        // Every block but the RAM table, the node by number, the variable by number and the three
        // I2C devices (data, not code) makes code.
        EXPECT_EQ(stats.Blocks, blocks - 6);
        EXPECT_EQ(stats.FlashUsed, compiler.GetImageWordCount() - 1);
        EXPECT_EQ(stats.Flags, 1); // the card blocks are offered on every model
        EXPECT_TRUE(Texts(1).contains(QStringLiteral("Programa utiliza MMC.")));
        EXPECT_EQ(Texts(1).contains(QStringLiteral("Programa utiliza IHM.")), model != mdl200);
    }
}

ZlpText Known() {
    ZlpText t;
    t.Op(128)
        .Par(QStringLiteral("Módulo"), QStringLiteral("Word"), 1, QStringLiteral("1"))
        .Par(QStringLiteral("Entrada"), QStringLiteral("Word"), 2, QStringLiteral("1"))
        .Con(QStringLiteral("S"), 3)
        .End();
    t.Op(14)
        .Esp(3, QStringLiteral("1"))
        .Par(QStringLiteral("Operando1"), QStringLiteral("Int. Longo"), 4, QStringLiteral("100000"))
        .Par(QStringLiteral("Operando2"), QStringLiteral("Int. Longo"), 5, QStringLiteral("Contagem"))
        .Par(QStringLiteral("Resultado"), QStringLiteral("Int. Longo"), 5, QStringLiteral("Contagem"))
        .Con(QStringLiteral("E"), 3)
        .End();
    t.Op(14)
        .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 6, QStringLiteral("7"))
        .Par(QStringLiteral("Operando2"), QStringLiteral("Real"), 7, QStringLiteral("1.5"))
        .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 8, QStringLiteral("Saida"))
        .End();
    return t;
}

TEST_F(EndToEnd, ConstantsKeepWordFiftyThreePlusTheirIndex) {
    ASSERT_TRUE(Compile(Known())) << Errors().join(u'\n').toStdString();
    // 100000 (two words, high first), its second-word entry, 7, then 1.5 in the controller float.
    EXPECT_EQ(Word(53), 0x0001);
    EXPECT_EQ(Word(54), 0x86A0);
    EXPECT_EQ(Word(55), 7);
    EXPECT_EQ(Word(56), 0x8040); // exponent 0 + 128, fraction .5
    EXPECT_EQ(Word(57), 0x0000);
    EXPECT_EQ(Word(13), 0x1200 + 2 * 58);
    EXPECT_EQ(Code(1).at(1), 0x1200 + 106);         // constant 0
    EXPECT_EQ(Code(2).at(1), 0x1200 + 106 + 2 * 2); // constant 2 after the two-word one
    EXPECT_EQ(Code(2).at(2), 0x1200 + 106 + 2 * 3);
}

TEST_F(EndToEnd, RenamingChangesOnlyTheNameWordsAndTheCrc) {
    ASSERT_TRUE(Compile(Known()));
    const std::vector<std::uint16_t> before = Image(compiler);
    TZLQFile zlq;
    zlq.SetFileName(zlp);
    bool missing = false;
    ASSERT_TRUE(zlq.LoadFromFile(true, missing));
    zlq.Config().SetProgramName(QStringLiteral("Outro123"));
    ASSERT_TRUE(zlq.SaveToFile());
    ASSERT_TRUE(Compile(Known()));
    const std::vector<std::uint16_t> after = Image(compiler);
    ASSERT_EQ(before.size(), after.size());
    std::vector<int> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed.push_back(int(i));
    EXPECT_EQ(changed, (std::vector<int>{0, 18, 19, 20, 21}));
    EXPECT_EQ(after[18], 'O' | 'u' << 8);
    EXPECT_EQ(after[21], '2' | '3' << 8);
    CheckImage(compiler, mdl200);
}

TEST_F(EndToEnd, ImageBufferIsClearedAtEachCompilation) {
    ZlpText big;
    for (int i = 0; i < 300; ++i) big.Op(36).Con(QStringLiteral("S"), i).Con(QStringLiteral("Q"), i + 1).End();
    ASSERT_TRUE(Compile(big));
    const int bigCount = compiler.GetImageWordCount();
    ASSERT_TRUE(Compile(Known()));
    const int count = compiler.GetImageWordCount();
    ASSERT_LT(count, bigCount);
    compiler.PadImage();
    for (int i = count; i < bigCount + 8; ++i) ASSERT_EQ(compiler.GetImageWord(i), 0) << i;
    EXPECT_EQ(compiler.GetImageWord(-1), 0);
    EXPECT_EQ(compiler.GetImageWord(1 << 30), 0);
}

TEST_F(EndToEnd, HeaderFollowsTheLayoutOfTheKnownProgram) {
    ASSERT_TRUE(Compile(Known()));
    // One bit (32): NI = 10; one module: MS = 2, SZ = 14; VT = RAM top; NV = 3 (Contagem takes
    // two entries, Saida one).
    EXPECT_EQ(Word(2), 0x0780 - 14);
    EXPECT_EQ(Word(5), 0x0780 - 4 * 14);
    EXPECT_EQ(Word(6), 7);
    EXPECT_EQ(Word(7), 10);
    EXPECT_EQ(Word(8), 2);
    EXPECT_EQ(Word(9), (0x0580 - 56) / 2);
    EXPECT_EQ(Word(10), 4);
    EXPECT_EQ(Word(18), 't' | 'e' << 8);
    EXPECT_EQ(Word(23), 1);
    EXPECT_EQ(Word(27), 0x3008 | 0x1000);
    EXPECT_EQ(Word(40), 0x0202);
    EXPECT_EQ(Word(41), 7);
    CheckImage(compiler, mdl200);
}

TEST_F(EndToEnd, ReportOfTheKnownProgram) {
    ASSERT_TRUE(Compile(Known()));
    const int words = compiler.GetImageWordCount();
    const QStringList expected{
        QStringLiteral("------------------------------------------------"),
        QStringLiteral("Programa compilado para Zlk200."),
        QStringLiteral("Ocupação da FLASH                 ") + QString::number((words - 1) * 100.0 / 0x3700, 'f', 2) +
            QStringLiteral("%."),
        QStringLiteral("Ocupação da RAM                   5.11%."),
        QStringLiteral("Qnt blocos/instruções             3"),
        QStringLiteral("Qnt nodos total (usr + sys)       112"),
        QStringLiteral("Qnt variáveis total               3"),
        QStringLiteral("Qnt Var possível neste programa   338"),
        QStringLiteral("------------------------------------------------"),
    };
    EXPECT_EQ(Texts(1), expected);
    EXPECT_EQ(words, 53 + 5 + 1 + 4 + 9 + 9 + 1 + 5);
}

} // namespace
