// Formatting pieces of the intermediate text, the per-run identities and the reader's line rules.

#include "compiler/source_ids.h"
#include "compiler/zk_cipher.h"
#include "compiler/zlp_reader.h"
#include "compiler/zlp_tokenizer.h"
#include "compiler/zlp_writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ZlpPad adds trailing blanks up to the width and leaves longer text whole. Width is counted in
// characters, so "Lógico" (six) gets four blanks to reach ten.
TEST(ZlpFormat, FieldsCountEightBitCharactersAndNeverCut) {
    EXPECT_EQ(ZlpPad("Tempo", 15), "Tempo          ");
    EXPECT_EQ(ZlpPad("Lógico", 10), "Lógico    ");
    EXPECT_EQ(ZlpPad("Int. Longo", 10), "Int. Longo");
    EXPECT_EQ(ZlpPad("NomeMuitoComprido", 15), "NomeMuitoComprido");
    // Outside Latin-1: padded as the 8-bit text reads back (a character it lacks becomes "?").
    EXPECT_EQ(ZlpPad("€5", 4), "€5  ");
    EXPECT_EQ(ZlpPad("AΩ", 4), "A?  ");
    // ZlpNodeField zero-pads the number to four digits and writes 12345 in full. Both -1 and -2
    // come out as "----".
    EXPECT_EQ(ZlpNodeField(12), "NODE \t0012");
    EXPECT_EQ(ZlpNodeField(0), "NODE \t0000");
    EXPECT_EQ(ZlpNodeField(12345), "NODE \t12345");
    EXPECT_EQ(ZlpNodeField(-1), "NODE \t----");
    EXPECT_EQ(ZlpNodeField(-2), "NODE \t----");
}

// The day is zero-padded, the month is spelled out in the locale's language and the time uses
// 24-hour form, so 14:07:09 stays as it is.
TEST(ZlpFormat, DateUsesTheFullMonthNameOfTheLocale) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(ZlpDateText(when, QLocale(QLocale::Portuguese, QLocale::Brazil)), "05/março/2024 - 14:07:09");
    EXPECT_EQ(ZlpDateText(when, QLocale(QLocale::English, QLocale::UnitedStates)), "05/March/2024 - 14:07:09");
}

// SetNextId picks the first number handed out. Each new object takes the next number, and an
// object seen before gets its old number back. Null gets 0 without being registered, which is why
// Find(0) finds nothing.
TEST(SimIds, NumbersAreStablePerObjectAndUnknownNumbersFindNothing) {
    TZkSimIdRegistry ids;
    ids.SetNextId(0x2A);
    int a = 0, b = 0;
    EXPECT_EQ(ids.IdOf(&a), 0x2Au);
    EXPECT_EQ(ids.IdOf(&b), 0x2Bu);
    EXPECT_EQ(ids.IdOf(&a), 0x2Au);
    EXPECT_EQ(ids.IdOf(nullptr), 0u);
    EXPECT_EQ(ids.Find(0x2B), &b);
    EXPECT_EQ(ids.Find(0), nullptr);
    EXPECT_EQ(ids.Find(0x1234), nullptr);
    ids.Clear();
    EXPECT_EQ(ids.Find(0x2A), nullptr);
    EXPECT_EQ(ids.IdOf(&a), 0x2Cu); // a later run never reuses an earlier number
}

TEST(ZlpReader, OperationAndSocketLines) {
    QStringList t;
    TZlpOperation op;
    // AeeTokenize returns the index of the last token, here 4 (";Soma1"). The SIM-SR and SIM-BK
    // fields are read as hex after the colon, so 0000002A gives 0x2A.
    int last = AeeTokenize("OP \t526 \tSIM-SR:0000002A \t SIM-BK:0000002B \t;Soma1", t);
    ASSERT_TRUE(ZlpReadOperation(t, last, op));
    EXPECT_EQ(op.Opcode, 526);
    EXPECT_EQ(op.PageId, 0x2Au);
    EXPECT_EQ(op.BlockId, 0x2Bu);
    // A run of dashes means no page or block and reads as 0.
    last = AeeTokenize("OP \t16 \tSIM-SR:-------- \t SIM-BK:-------- \t;Compara1", t);
    ASSERT_TRUE(ZlpReadOperation(t, last, op));
    EXPECT_EQ(op.PageId, 0u);
    EXPECT_EQ(op.BlockId, 0u);
    // Hex that does not parse ("XYZ", or the 'G' in 0000000G) also reads as 0 and does not fail
    // the line.
    last = AeeTokenize("OP \t16 \tSIM-SR:XYZ \t SIM-BK:0000000G", t);
    ASSERT_TRUE(ZlpReadOperation(t, last, op));
    EXPECT_EQ(op.PageId, 0u);
    EXPECT_EQ(op.BlockId, 0u);
    // A last index of 2 leaves out the SIM-BK token, so the operation cannot be read.
    EXPECT_FALSE(ZlpReadOperation(t, 2, op));

    struct Case {
        QString line;
        QString name, type, node, value;
    };
    // "Int. Longo" splits into two tokens, yet the type reads back as "Longint", while "Dia
    // semana" is rejoined with its blank. An empty value reads as "", and a "----" node stays as
    // text.
    const std::vector<Case> cases = {
        {"PAR \tResultado      \tInt. Longo \tNODE \t0008 \tV12", "Resultado", "Longint", "0008", "V12"},
        {"PAR \tDIASEMANA      \tDia semana \tNODE \t0003 \tSEGUNDA", "DIASEMANA", "Dia semana", "0003", "SEGUNDA"},
        {"PAR \tOperando1      \tInteiro    \tNODE \t0003 \t", "Operando1", "Inteiro", "0003", ""},
        {"CON \tE              \tLógico     \tNODE \t---- \t", "E", "Lógico", "----", ""},
    };
    for (const Case& c : cases) {
        TZlpSocketLine s;
        last = AeeTokenize(c.line, t);
        ASSERT_TRUE(ZlpReadSocketLine(t, last, s)) << c.line.toStdString();
        EXPECT_EQ(s.Name, c.name);
        EXPECT_EQ(s.TypeName, c.type);
        EXPECT_EQ(s.Node, c.node);
        EXPECT_EQ(s.Value, c.value);
    }
}

// ZlpSkipToBlocks reads past the ";BLOCOS" line, trailing blanks included, and leaves the file on
// the line after it (the empty one here).
TEST(ZlpReader, BlockPartStartsAfterTheBlocksLine) {
    QTemporaryDir dir;
    const QString name = dir.filePath("t.zlp");
    std::unique_ptr<TZkCipher> file;
    ASSERT_TRUE(ZkCipherCreate(file, name));
    for (const char* line : {";QUORIN", ";BLOCOS  ", "", "OP \t2 \tSIM-SR:-------- \t SIM-BK:-------- \t;C1"})
        ASSERT_TRUE(ZkCipherWriteLn(file.get(), QString::fromUtf8(line)));
    // The cipher file is saved before it is closed and reopened for reading.
    ASSERT_TRUE(file->Save());
    ZkCipherClose(file);
    ASSERT_TRUE(ZkCipherOpen(file, name));
    ASSERT_TRUE(ZlpSkipToBlocks(file.get()));
    QString line;
    ASSERT_TRUE(ZkCipherReadLn(file.get(), line));
    EXPECT_TRUE(line.isEmpty());
    // After the rewind, two reads move past ";BLOCOS  ", so the search reaches the end and returns
    // false.
    ZkCipherRewind(file.get());
    ZkCipherReadLn(file.get(), line);
    ZkCipherReadLn(file.get(), line);
    EXPECT_FALSE(ZlpSkipToBlocks(file.get())); // no further ";BLOCOS"
}

} // namespace
