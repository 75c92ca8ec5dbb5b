/*
 * Tests TTextBiDirFile, a line reader that moves forwards, backwards and to a line by number, and
 * also writes lines. The fixture writes raw bytes into a temporary directory, and LinesOf gives
 * the plain split of the same bytes to compare against. CheckAllWays reads one file forwards, then
 * backwards, then by shuffled line number, in that order on one reader, so each pass starts where
 * the last one stopped. Other tests cover long lines at every offset, the too-long error,
 * direction changes and writing modes and errors.
 */
#include "online/bidirectional_text_file.h"

#include "model/base/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

class BiDirFile : public ::testing::Test {
protected:
    // Each call with the default name overwrites the same file, truncating it first, so a loop of
    // cases never sees bytes left from a previous case.
    QString Write(const QByteArray& bytes, const char* name = "dados.csv") {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    // The directory and every file written in it go away with the fixture.
    QTemporaryDir dir;
};

// The lines a file holds, split the plain way: at LF, NUL and 0xFF, CR dropped, a terminator at
// the very end opening no further line.
QStringList LinesOf(const QByteArray& bytes) {
    // E.g. "a\n\n\nb\n" gives "a", "", "", "b", and "x\0y\xFFz\r\n" gives "x", "y", "z"; each byte
    // becomes the QChar of the same code, so bytes read as Latin-1.
    QStringList out;
    QString cur;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\0' || c == char(0xFF)) {
            out << cur;
            cur.clear();
        } else if (c != '\r') {
            cur += QChar(uchar(c));
        }
    }
    // Text after the last terminator is a line of its own, and an empty input gives no lines.
    if (!bytes.isEmpty() && !(bytes.endsWith('\n') || bytes.endsWith('\0') || bytes.endsWith(char(0xFF)))) out << cur;
    return out;
}

// Reads every line forwards, then backwards, then by number in a shuffled order, checking text
// and line numbers against `expected`.
void CheckAllWays(const QString& path, const QStringList& expected) {
    // Read mode; every later step moves this same reader, so the passes depend on one another.
    TTextBiDirFile f(path, false, TTextBiDirFile::modeRead);
    SCOPED_TRACE(testing::Message() << "lines " << expected.size());
    QString text;
    for (int i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(f.ReadNext(false, text)) << "forward " << i + 1;
        ASSERT_EQ(text, expected[i]) << "forward " << i + 1;
        ASSERT_EQ(f.CurrentLine(), i + 1);
    }
    EXPECT_TRUE(f.AtEnd());
    EXPECT_FALSE(f.ReadNext(false, text));
    // The backward pass starts at the line before the last because the forward pass ended on the
    // last line and changing direction steps to a new line.
    for (int i = int(expected.size()) - 2; i >= 0; --i) {
        ASSERT_TRUE(f.ReadNext(true, text)) << "backward " << i + 1;
        ASSERT_EQ(text, expected[i]) << "backward " << i + 1;
        ASSERT_EQ(f.CurrentLine(), i + 1);
    }
    // With one line there is no backward read, so AtBeginning is only checked when there are at
    // least two.
    if (expected.size() > 1) {
        EXPECT_TRUE(f.AtBeginning());
    }
    std::vector<int> order(std::size_t(expected.size()));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i) + 1;
    // A fixed seed gives the same shuffle on every run, so a failure repeats.
    std::mt19937 rng(7);
    std::shuffle(order.begin(), order.end(), rng);
    for (int n : order) {
        ASSERT_TRUE(f.ReadLine(n, text)) << "line " << n;
        ASSERT_EQ(text, expected[n - 1]) << "line " << n;
        ASSERT_EQ(f.CurrentLine(), n);
    }
}

} // namespace

TEST_F(BiDirFile, EndsOfLinesAndTerminators) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"crlf", "5;1.5;14:03:07\r\n6;2.5;14:03:08\r\n7;3;14:03:09\r\n"},
        {"lf", "a\nb\nc\n"},
        {"no final end", "a\r\nb\r\nlast"},
        {"empty lines", "a\n\n\nb\n"},
        {"nul and ff", QByteArray("x\0y", 3) + "\xFFz\r\n"},
        {"filled with ff", QByteArray("1;2\r\n3;4\r\n") + QByteArray(6, char(0xFF))},
        {"one line", "only"},
        {"latin-1 text",
         "a\xE7\xFA"
         "car;1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList expected = LinesOf(c.bytes);
        CheckAllWays(Write(c.bytes), expected);
    }
    // The codec reads 8-bit text.
    TTextBiDirFile f(Write("a\xE7\xFA\r\n"), false, 0);
    QString text;
    ASSERT_TRUE(f.ReadNext(false, text));
    EXPECT_EQ(text, QStringLiteral("açú"));
}

// Lines up to 1023 bytes read wherever they fall in the window, in every direction; the earlier
// reader failed on lines over 256 bytes depending on their position.
TEST_F(BiDirFile, LongLinesReadAtEveryPositionOfTheWindow) {
    std::vector<int> leads;
    // Leads 0, 37, ... 999 and then 1023 shift where the long lines start in the file.
    for (int lead = 0; lead < 1023; lead += 37) leads.push_back(lead);
    leads.push_back(1023);
    for (int lead : leads) {
        SCOPED_TRACE(lead);
        QByteArray bytes = QByteArray(lead, 'p') + "\n";
        for (int len : {300, 700, 1021, 1023, 257, 900, 5}) {
            QByteArray line;
            for (int i = 0; i < len; ++i) line += char('a' + (i + len) % 26);
            // The 1021-byte line ends with CRLF so that line and its terminator fill 1023 bytes.
            bytes += line + (len == 1021 ? "\r\n" : "\n");
        }
        bytes += QByteArray(1023, 'z'); // the last line, no terminator
        CheckAllWays(Write(bytes), LinesOf(bytes));
        // A fatal failure for one lead ends the test, so later leads do not add repeated failures.
        if (HasFatalFailure()) return;
    }
}

TEST_F(BiDirFile, ALineOf1024BytesOrMoreIsTooLongWhereverItStarts) {
    for (int lead : {0, 3, 255, 256, 700, 1023}) {
        for (int len : {1024, 1500, 3000}) {
            SCOPED_TRACE(testing::Message() << lead << " " << len);
            // The lead line, empty when lead is 0, reads fine; the next line, 1024 bytes or more,
            // must throw EZkError with "Line too long".
            const QByteArray bytes = QByteArray(lead, 'p') + "\n" + QByteArray(len, 'x') + "\nfim\n";
            TTextBiDirFile f(Write(bytes), false, 0);
            QString text;
            ASSERT_TRUE(f.ReadNext(false, text));
            try {
                f.ReadNext(false, text);
                ADD_FAILURE() << "no error";
            } catch (const EZkError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Line too long"));
            }
        }
    }
}

TEST_F(BiDirFile, ChangingDirectionStepsToANewLine) {
    TTextBiDirFile f(Write("1\n2\n3\n4\n"), false, 0);
    QString text;
    // The first read backwards from the start finds nothing.
    EXPECT_FALSE(f.ReadNext(true, text));
    EXPECT_EQ(f.CurrentLine(), 0);
    ASSERT_TRUE(f.ReadNext(false, text));
    ASSERT_TRUE(f.ReadNext(false, text));
    ASSERT_TRUE(f.ReadNext(false, text));
    EXPECT_EQ(text, QStringLiteral("3"));
    // After reading 3 forwards, the first backward read gives 2, and turning forwards again gives
    // 3, one line each turn.
    ASSERT_TRUE(f.ReadNext(true, text));
    EXPECT_EQ(text, QStringLiteral("2"));
    EXPECT_EQ(f.CurrentLine(), 2);
    ASSERT_TRUE(f.ReadNext(false, text));
    EXPECT_EQ(text, QStringLiteral("3"));
    EXPECT_EQ(f.CurrentLine(), 3);
    // Jumps both ways; asking for the current line again gives it.
    ASSERT_TRUE(f.ReadLine(1, text));
    EXPECT_EQ(text, QStringLiteral("1"));
    ASSERT_TRUE(f.ReadLine(1, text));
    EXPECT_EQ(text, QStringLiteral("1"));
    ASSERT_TRUE(f.ReadLine(4, text));
    EXPECT_EQ(text, QStringLiteral("4"));
    ASSERT_TRUE(f.ReadLine(4, text));
    EXPECT_EQ(text, QStringLiteral("4"));
    // Past the end: the last line, and false.
    EXPECT_FALSE(f.ReadLine(9, text));
    EXPECT_EQ(text, QStringLiteral("4"));
    EXPECT_EQ(f.CurrentLine(), 4);
    EXPECT_TRUE(f.AtEnd());
}

TEST_F(BiDirFile, WritingAndItsErrors) {
    const QString path = dir.filePath(QStringLiteral("gravacao.csv"));
    {
        // Each written line ends with CRLF and ação is stored as Latin-1 bytes, as the byte check
        // after the block shows.
        TTextBiDirFile w(path, false, TTextBiDirFile::modeWrite);
        EXPECT_TRUE(w.WriteLine(QStringLiteral("5;1.5;14:03:07")));
        EXPECT_TRUE(w.WriteLine(QStringLiteral("ação")));
        QString text;
        try {
            w.ReadNext(false, text);
            ADD_FAILURE() << "read in write mode";
        } catch (const EZkError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Can't read from a file opened on write mode"));
        }
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("5;1.5;14:03:07\r\na\xE7\xE3o\r\n"));
    f.close();
    { TTextBiDirFile(path, true, 1).WriteLine(QStringLiteral("mais")); }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("o\r\nmais\r\n"));
    f.close();
    { TTextBiDirFile(path, false, 1).WriteLine(QStringLiteral("novo")); }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("novo\r\n"));
    f.close();

    try {
        // Only modes 0 and 1 are used; 2 throws at construction.
        TTextBiDirFile(path, false, 2);
        ADD_FAILURE() << "mode 2 accepted";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Non-supported mode"));
    }
    // Opening a missing file for reading throws.
    EXPECT_THROW(TTextBiDirFile(dir.filePath(QStringLiteral("falta.csv")), false, 0), EZkError);
    TTextBiDirFile r(path, false, 0);
    QString text;
    try {
        // Line numbers start at 1, so 0 throws.
        r.ReadLine(0, text);
        ADD_FAILURE() << "line 0 accepted";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid line number"));
    }
    // An empty file is at its end at once.
    TTextBiDirFile empty(Write(""), false, 0);
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_FALSE(empty.ReadNext(false, text));
    EXPECT_FALSE(empty.ReadLine(1, text));
}
