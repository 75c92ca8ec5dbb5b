/*
 * Checks a byte cipher over whole buffers and a line-by-line file wrapper built on it.
 * ZkEncipherBuffer and ZkDecipherBuffer work in place and keep the length; a file is written
 * through Create, WriteLn, an optional Save and Close, and read through Open, ReadLn, Eof, Rewind
 * and Close, with failures reported through ZkCipherLastError. The tests fix one known answer,
 * round-trip random buffers of sizes on both sides of 8 and 4096, and pin how CR and LF split
 * lines. They also check that every 8-bit byte except CR and LF comes back through the text codec.
 */
#include "compiler/zk_cipher.h"
#include "model/base/text_codec.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file fails the comparison instead of
// stopping the test.
QByteArray ReadRaw(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads until ZkCipherReadLn returns false at the end of the file.
QStringList ReadAllLines(TZkCipher* c) {
    QStringList lines;
    QString line;
    while (ZkCipherReadLn(c, line)) lines << line;
    return lines;
}

TEST(ZkCipher, KnownAnswer) {
    const QByteArray plain =
        ToAnsi(QStringLiteral(";QUORIN\r\n;\r\n;Controlador Programável Zlk\r\n;\r\n;Pré-compilação\r\n;"));
    const QByteArray enciphered = QByteArray::fromHex(
        "46e167dc85b14fab9257062c228153e7570ff5f938abc83b8239b609c6c5cec1"
        "ae703ed4c725f0e3dc427727b78f3957bf21b207824edb0c39d53e15e27a84");
    ASSERT_EQ(plain.size(), 63);
    QByteArray text = plain;
    ASSERT_TRUE(ZkEncipherBuffer(text));
    EXPECT_EQ(text.toHex(), enciphered.toHex());
    // Deciphering runs its own way (all registers of a chunk at once): every prefix too.
    for (qsizetype size : {63, 1, 7, 8, 9, 17}) {
        // Each prefix of the enciphered text deciphers to the same prefix of the plain text, so
        // the output at a position never depends on later bytes.
        QByteArray back = enciphered.left(size);
        ASSERT_TRUE(ZkDecipherBuffer(back));
        EXPECT_EQ(back, plain.left(size)) << size;
    }
}

TEST(ZkCipher, AnyBufferRoundTrips) {
    for (int size : {1, 7, 8, 9, 1000, 4095, 4096, 4097, 4103, 65537}) {
        QByteArray plain(size, '\0');
        for (char& c : plain) c = char(QRandomGenerator::global()->bounded(256));
        QByteArray b = plain;
        ASSERT_TRUE(ZkEncipherBuffer(b));
        EXPECT_EQ(b.size(), size);
        // Only buffers longer than 8 bytes are required to change; shorter ones are checked just
        // for the round trip.
        if (size > 8) {
            EXPECT_NE(b, plain);
        }
        ASSERT_TRUE(ZkDecipherBuffer(b));
        EXPECT_EQ(b, plain);
    }
}

TEST(ZkCipher, FilesWrittenAndReadBack) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.zlp"), b = dir.filePath("b.zlp");
    for (const QString& name : {a, b}) {
        std::unique_ptr<TZkCipher> c;
        ASSERT_TRUE(ZkCipherCreate(c, name));
        ASSERT_TRUE(ZkCipherWriteLn(c.get(), QStringLiteral("; Pré")));
        ASSERT_TRUE(ZkCipherWriteLn(c.get(), "B 1 2"));
        // Writing marks the file as modified; a file only opened for reading is not marked.
        EXPECT_TRUE(c->modified());
        ZkCipherClose(c);
        EXPECT_EQ(c, nullptr);
    }
    const QByteArray rawA = ReadRaw(a);
    // "; Pré" and "B 1 2" are 5 one-byte characters each, plus CR LF: 7 + 7 = 14, so the file
    // holds nothing but the enciphered text.
    EXPECT_EQ(rawA.size(), 14); // no header, no padding
    EXPECT_FALSE(rawA.contains("B 1 2"));
    // No per-file randomness: the same text gives the same bytes.
    EXPECT_EQ(rawA, ReadRaw(b)); // equal texts give equal files

    std::unique_ptr<TZkCipher> c;
    ASSERT_TRUE(ZkCipherOpen(c, a));
    EXPECT_FALSE(c->modified());
    EXPECT_EQ(ReadAllLines(c.get()), (QStringList{QStringLiteral("; Pré"), "B 1 2"}));
    EXPECT_TRUE(ZkCipherEof(c.get()));
    ZkCipherRewind(c.get());
    EXPECT_FALSE(ZkCipherEof(c.get()));
    ZkCipherClose(c);
    EXPECT_EQ(ReadRaw(a), rawA); // a file opened for reading is never rewritten
}

// Close after an explicit Save still leaves a file that reads back as the single line.
TEST(ZkCipher, SaveThenCloseWritesOnce) {
    QTemporaryDir dir;
    const QString name = dir.filePath("p.zlp");
    std::unique_ptr<TZkCipher> c;
    ZkCipherCreate(c, name);
    ZkCipherWriteLn(c.get(), "X");
    ASSERT_TRUE(c->Save());
    ZkCipherClose(c);
    ASSERT_TRUE(ZkCipherOpen(c, name));
    EXPECT_EQ(ReadAllLines(c.get()), QStringList{"X"});
}

TEST(ZkCipher, EdgeFiles) {
    QTemporaryDir dir;
    std::unique_ptr<TZkCipher> c;
    ZkCipherCreate(c, dir.filePath("none.zlp"));
    ZkCipherClose(c);
    // A file created but never written to is not made on close.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.zlp")));

    QFile empty(dir.filePath("empty.zlp"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(ZkCipherOpen(c, empty.fileName()));
    EXPECT_TRUE(ZkCipherEof(c.get()));
    // Preset to "x" to show that a failed read clears the line.
    QString line = "x";
    EXPECT_FALSE(ZkCipherReadLn(c.get(), line));
    EXPECT_TRUE(line.isEmpty());
    ZkCipherClose(c);

    // A missing file fails the open, sets zkcLoadFailed and leaves the pointer null.
    EXPECT_FALSE(ZkCipherOpen(c, dir.filePath("missing.zlp")));
    EXPECT_EQ(ZkCipherLastError(), zkcLoadFailed);
    EXPECT_EQ(c, nullptr);

    // Saving into a folder that does not exist fails with zkcSaveFailed.
    ZkCipherCreate(c, dir.filePath("sub/none/x.zlp"));
    ZkCipherWriteLn(c.get(), "x");
    EXPECT_FALSE(c->Save());
    EXPECT_EQ(ZkCipherLastError(), zkcSaveFailed);
}

TEST(ZkCipher, LineEnds) {
    struct Case {
        QByteArray plain;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"a\r\nb", {"a", "b"}},         // the last line needs no line end
        {"a\r\r\nb\r\n", {"a\r", "b"}}, // CR CR LF keeps one CR
        {"a\nb\r\n", {"a\nb"}},         // a lone LF is text
        {"a\rb\r\n", {"a\rb"}},         // a lone CR is text
        {"\r\n\r\n", {"", ""}},
        {"x\r", {"x"}},
        {"x\r\r", {"x\r"}}, // only a CR that is the very last byte is dropped
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QByteArray enc = c.plain;
        // Each case is enciphered and written raw, then read back through the line reader.
        ZkEncipherBuffer(enc);
        QFile f(dir.filePath("l.zlp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(enc);
        f.close();
        std::unique_ptr<TZkCipher> cipher;
        ASSERT_TRUE(ZkCipherOpen(cipher, f.fileName()));
        EXPECT_EQ(ReadAllLines(cipher.get()), c.lines) << c.plain.toHex().constData();
    }
}

// Lines with and without the bytes 0x80..0x9F (the code page's own letters there) read back
// as the code page says.
TEST(ZkCipher, EveryByteReadsBackThroughTheCodePage) {
    QByteArray all, latin1;
    // Bytes 1 to 255 without CR and LF, which would split the line; the second line also leaves
    // out 0x80 to 0x9F.
    for (int b = 1; b < 256; ++b) {
        if (b == '\r' || b == '\n') continue;
        all += char(b);
        if (b < 0x80 || b > 0x9F) latin1 += char(b);
    }
    QTemporaryDir dir;
    const QString name = dir.filePath("bytes.zlp");
    std::unique_ptr<TZkCipher> c;
    ASSERT_TRUE(ZkCipherCreate(c, name));
    for (const QByteArray& line : {all, latin1}) ASSERT_TRUE(ZkCipherWriteLn(c.get(), FromAnsi(line)));
    ZkCipherClose(c);
    ASSERT_TRUE(ZkCipherOpen(c, name));
    EXPECT_EQ(ReadAllLines(c.get()), (QStringList{FromAnsi(all), FromAnsi(latin1)}));
}

} // namespace
