// Bad intermediate texts: cut at every line, absurd counts and unknown names give compile
// errors (or compile what is there), never a crash or a silent failure.

#include "tests/compiler/all_blocks_page.h"

namespace {

using BadInput = AllBlocksFixture;

QStringList PlainLines(const QString& fileName) {
    std::unique_ptr<TZkCipher> cipher;
    if (!ZkCipherOpen(cipher, fileName)) return {};
    QStringList lines;
    QString line;
    while (ZkCipherReadLn(cipher.get(), line)) lines << line;
    return lines;
}

// Where each line of an enciphered text ends in its file. The cipher works byte by byte with no
// header or padding, so the file cut there is the text cut after that line.
std::vector<qsizetype> LineEnds(const QString& fileName) {
    std::unique_ptr<TZkCipher> cipher;
    if (!ZkCipherOpen(cipher, fileName)) return {};
    std::vector<qsizetype> ends;
    const QByteArray& plain = cipher->buffer();
    for (qsizetype at = plain.indexOf("\r\n"); at >= 0; at = plain.indexOf("\r\n", at + 2)) ends.push_back(at + 2);
    return ends;
}

TEST_F(BadInput, TextCutAtEveryLine) {
    TZkPageSource page;
    int blocks = 0;
    ASSERT_TRUE(PreCompileAll(mdl201, page, blocks));
    const QStringList lines = PlainLines(zlp);
    ASSERT_GT(lines.size(), 300);
    const std::vector<qsizetype> ends = LineEnds(zlp);
    ASSERT_EQ(qsizetype(ends.size()), lines.size());
    QFile whole(zlp);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray enciphered = whole.readAll();
    whole.close();
    // The cuts are the file cut short, as the text enciphered up to that line would be.
    ASSERT_TRUE(WriteZlp(zlp, lines.mid(0, lines.size() / 2)));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_EQ(whole.readAll(), enciphered.left(ends[std::size_t(lines.size() / 2 - 1)]));
    whole.close();

    // The compiler's own pass over the text, as Compile runs it on the default hardware
    // configuration, without loading and saving the hardware file around each cut.
    TAeeIsolatedCompiler reader;
    reader.Model = mdl201;
    reader.FileName = zlp;
    reader.DeviceFileName = QString::fromStdString(zkstd::StdI2cDescSourcePath());
    reader.OnMessage = [this](const QString& text, std::uint32_t blockId, std::uint32_t, int, int severity) {
        messages.push_back({text, severity, blockId});
    };
    TZLQFile defaults;
    defaults.SetDefaults();
    const qsizetype blocksLine = lines.indexOf(QStringLiteral(";BLOCOS"));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Written without the syncing of a save: the cut texts are many and nothing keeps them.
        const QByteArray bytes = enciphered.left(n == 0 ? 0 : ends[std::size_t(n - 1)]);
        QFile cut(zlp);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(cut.write(bytes), bytes.size());
        cut.close();
        messages.clear();
        reader.DiscardImage();
        reader.Hw = defaults.Config();
        const bool ok = reader.AeeCompileZlp() && !reader.Failed();
        if (n <= blocksLine) {
            ASSERT_FALSE(ok) << n;
            ASSERT_EQ(Errors(), QStringList{QStringLiteral("Arquivo ZLP incorreto ou corrompido.")}) << n;
        } else if (!ok) {
            ASSERT_FALSE(Errors().isEmpty()) << "failure without an error at line " << n;
        }
    }
}

TEST_F(BadInput, AbsurdCountsAndUnknownNames) {
    const struct {
        const char* what;
        ZlpText text;
    } cases[] = {
        {"huge row count", ZlpText()
                               .Op(133)
                               .Line(QStringLiteral("TIPO \tTabela \t1"))
                               .Esp(1, QStringLiteral("ZKKIND=4"))
                               .Line(QStringLiteral("NUMROWS=999999999"))
                               .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 1, QStringLiteral("T"))
                               .Line(QStringLiteral("C1R99999999=1"))
                               .End()},
        {"negative row", ZlpText()
                             .Op(133)
                             .Line(QStringLiteral("TIPO \tTabela \t1"))
                             .Esp(1, QStringLiteral("ZKKIND=4"))
                             .Line(QStringLiteral("NUMROWS=2"))
                             .Line(QStringLiteral("C1R-5=3"))
                             .Line(QStringLiteral("C1R=3"))
                             .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), 1, QStringLiteral("T"))
                             .End()},
        {"huge opcode", ZlpText().Op(99999).Line(QStringLiteral("TIPO \tX \t$FFFFFFFFFF")).End()},
        {"huge variable", ZlpText()
                              .Op(14)
                              .Par(QStringLiteral("Operando1"), QStringLiteral("Inteiro"), 1, QStringLiteral("V99999999"))
                              .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 2, QStringLiteral("V6000"))
                              .End()},
        {"absent operands", ZlpText().Op(12).End().Op(60).End().Op(54 + 256).End().Op(40).End().Op(18 + 8 * 256).End()},
        {"unknown opcode", ZlpText().Op(135).End().Op(3).End()},
        {"bad literals",
         ZlpText()
             .Op(14)
             .Par(QStringLiteral("Operando1"), QStringLiteral("Real"), 1, QStringLiteral("1.5x"))
             .Par(QStringLiteral("Operando2"), QStringLiteral("Int. Longo"), 2, QStringLiteral("99999999999"))
             .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 3, QStringLiteral("$FFFFF"))
             .End()
             .Op(26)
             .Par(QStringLiteral("DIASEMANA"), QStringLiteral("Dia semana"), 4, QStringLiteral("1x"))
             .Par(QStringLiteral("HORA"), QStringLiteral("Hora"), 5, QStringLiteral("99:99"))
             .End()},
        {"bad I2C", ZlpText()
                        .Op(131)
                        .Line(QStringLiteral("TIPO \tNENHUM \t0"))
                        .End()
                        .Op(131)
                        .Line(QStringLiteral("TIPO \tSENSOR_TEMP \t0"))
                        .Par(QStringLiteral("Temperatura"), QStringLiteral("Inteiro"), 1, QStringLiteral("V300"))
                        .End()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ok = Compile(c.text, mdl201);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(Errors().isEmpty());
    }
    // The texts of the ones that report a value.
    Compile(cases[6].text, mdl201);
    EXPECT_TRUE(Errors().contains(QStringLiteral("Constante Real rejeitada(1.5x)4")));
    EXPECT_TRUE(Errors().contains(QStringLiteral("Constante Longint rejeitada(99999999999)")));
    EXPECT_TRUE(Errors().contains(QStringLiteral("Constante Inteiro/Word rejeitada($FFFFF)")));
    Compile(cases[7].text, mdl201);
    EXPECT_TRUE(Errors().contains(QStringLiteral("Variavel de leitura I2C fora do limite de endereço (>V255).")));
    EXPECT_TRUE(Errors().contains(QStringLiteral("Endereço incorreto em um bloco I2C.")));
}

// A rejected Real constant names the position of its first character that cannot continue a
// decimal number, not the text's length.
TEST_F(BadInput, RejectedRealNamesTheFirstBadCharacter) {
    const struct {
        const char* text;
        int position;
    } cases[] = {{"1.2.3", 4}, {"1.5x", 4}, {"2x", 2}, {"12e3e4", 5}, {"-1.0e+x", 7}, {"1,5", 2}, {"1e99999", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZlpText t;
        t.Op(14)
            .Par(QStringLiteral("Operando1"), QStringLiteral("Real"), 1, QString::fromLatin1(c.text))
            .Par(QStringLiteral("Operando2"), QStringLiteral("Real"), 2, QStringLiteral("2.5"))
            .Par(QStringLiteral("Resultado"), QStringLiteral("Real"), 3, QStringLiteral("R"))
            .End();
        EXPECT_FALSE(Compile(t, mdl201));
        EXPECT_TRUE(Errors().contains(QStringLiteral("Constante Real rejeitada(") + QString::fromLatin1(c.text) +
                                      QStringLiteral(")") + QString::number(c.position)))
            << Errors().join(u'\n').toStdString();
    }
}

TEST_F(BadInput, MalformedLinesAreSkippedAndHugeNumbersAreKeys) {
    ZlpText t;
    t.Op(36)
        .Con(QStringLiteral("S"), 2147483647)
        .Con(QStringLiteral("Q"), 1)
        .Line(QStringLiteral("PAR"))
        .Line(QStringLiteral("CON \tX"))
        .Line(QStringLiteral("ESP"))
        .Line(QStringLiteral("LUT"))
        .Line(QStringLiteral("TIPO"))
        .Line(QStringLiteral("OP \t14 \tx"))
        .End();
    t.Op(14)
        .Par(QStringLiteral("Operando1"), QStringLiteral("Coisa"), 3, QStringLiteral("_NADA"))
        .Par(QStringLiteral("Resultado"), QStringLiteral("Inteiro"), 4, QStringLiteral("Saida"))
        .End();
    ASSERT_TRUE(Compile(t, mdl201)) << Errors().join(u'\n').toStdString();
    // An unknown system name stays a variable of that name.
    EXPECT_EQ(compiler.Store().NodeNames()[kAeeFirstUserEntry].Name, QStringLiteral("_NADA"));
    EXPECT_EQ(Code(0).at(3), TAeeIsolatedCompiler::BitWord(32));
}

} // namespace
