/*
 * Exercises the library list file and the fixed-size records of library files. A list file is a
 * 4-byte magic and a 2-byte version, a 32-bit entry count, then per entry a target number, a text
 * length and that many bytes of CRLF-ended paths; TDLDPackage reads it with LoadFromFile, hands
 * out one list per target with GetLibraries and rewrites the file with SetLibraries. Each refused
 * file raises one message box, collected by the ScopedPrompter, except a file too short for its
 * header. The other tests cover path expansion against the library folder and the TDLXHeader and
 * TDLXBlockRefer byte layouts.
 */
#include "model/base/byte_io.h"
#include "model/files/library_list.h"
#include "tests/support/scripted_prompter.h"

#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LibraryList : public ::testing::Test {
protected:
    // Writes the bytes over the list file in the temporary folder and returns its path; each call
    // replaces the previous content.
    QString write(const QByteArray& bytes) {
        const QString path = m_dir.filePath("zkstdpk.dld");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    // Only the 6-byte start of a list file: the magic as u32, then the version, 0x0101 unless
    // given.
    static QByteArray header(std::uint32_t magic = TDLDPackage::kMagic, std::uint16_t version = 0x0101) {
        QByteArray b;
        ByteWriter w(b);
        w.u32(magic);
        w.u16(version);
        return b;
    }
    // Appends one entry: target, byte length of the text, then the text itself with no terminator.
    static void entry(QByteArray& b, int target, const QByteArray& text) {
        ByteWriter w(b);
        w.i32(target);
        w.i32(int(text.size()));
        w.bytes(text);
    }
    QTemporaryDir m_dir;
    // Collects the message boxes raised during the test, which the tests read back through boxes
    // and texts().
    ScopedPrompter m_prompter;
};

TEST_F(LibraryList, CountZeroLeavesEveryListEmpty) {
    QByteArray b = header();
    // A zero count and no entries at all.
    ByteWriter(b).i32(0);
    TDLDPackage p;
    p.FileName = write(b);
    ASSERT_TRUE(p.LoadFromFile());
    // Targets 1 to 3 each succeed with an empty list.
    for (int target : {1, 2, 3}) {
        QStringList list;
        EXPECT_TRUE(p.GetLibraries(target, list));
        EXPECT_TRUE(list.isEmpty());
    }
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(LibraryList, RoundTripKeepsTargetThree) {
    // Version 0x0100 is accepted on reading.
    QByteArray b = header(TDLDPackage::kMagic, 0x0100);
    ByteWriter(b).i32(2);
    // One entry for target 3 and one with two paths for target 1; each path ends with CRLF, and
    // the lists come back without an empty last item.
    entry(b, 3, "..\\Lib\\zk300.dlx\r\n");
    entry(b, 1, "a.dlx\r\nC:\\Zlk\\b.dlx\r\n");
    TDLDPackage p;
    p.FileName = write(b);
    ASSERT_TRUE(p.LoadFromFile());
    QStringList one;
    p.GetLibraries(1, one);
    one << "x.dlx";
    // SetLibraries writes the file at once; q reads it fresh to show that target 3 survived the
    // change to target 1.
    ASSERT_TRUE(p.SetLibraries(1, one));

    TDLDPackage q;
    q.FileName = p.FileName;
    ASSERT_TRUE(q.LoadFromFile());
    QStringList l1, l3;
    q.GetLibraries(1, l1);
    q.GetLibraries(3, l3);
    EXPECT_EQ(l1, (QStringList{"a.dlx", "C:\\Zlk\\b.dlx", "x.dlx"}));
    EXPECT_EQ(l3, QStringList{"..\\Lib\\zk300.dlx"});
    QFile f(p.FileName);
    f.open(QIODevice::ReadOnly);
    const QByteArray saved = f.readAll();
    EXPECT_EQ(saved.mid(4, 2), QByteArray("\x01\x01", 2)); // always written as 0x0101
    // The count at offset 6 is 3 although the file read had two entries.
    EXPECT_EQ(saved.mid(6, 4), QByteArray("\x03\0\0\0", 4));
}

TEST_F(LibraryList, RefusalsAndTheirMessages) {
    struct Case {
        QByteArray bytes;
        const char16_t* message;
    };
    // four has a count above the three targets; badTarget an entry for target 7; cut a 3-byte text
    // two bytes short; huge and negative a text length of 0x7FFFFFFF or -5 with nothing after it.
    QByteArray four = header();
    ByteWriter(four).i32(4);
    QByteArray badTarget = header();
    ByteWriter(badTarget).i32(1);
    entry(badTarget, 7, "");
    QByteArray cut = header();
    ByteWriter(cut).i32(1);
    entry(cut, 1, "abc");
    cut.chop(2);
    QByteArray huge = header();
    ByteWriter(huge).i32(1);
    ByteWriter(huge).i32(1);
    ByteWriter(huge).i32(0x7FFFFFFF);
    QByteArray negative = header();
    ByteWriter(negative).i32(1);
    ByteWriter(negative).i32(2);
    ByteWriter(negative).i32(-5);
    const std::vector<Case> cases = {
        {header(0x12345678), u"O arquivo de lista de bibliotecas não é original deste editor ou está corrompido."},
        {header(TDLDPackage::kMagic, 0x0102),
         u"A versão indicada no arquivo de lista de bibliotecas não é compatível com este editor."},
        {four, u"A versão do arquivo de lista de bibliotecas não é compatível com este editor."},
        {badTarget, u"O arquivo de lista de bibliotecas não é suportada por este editor."},
        {cut, u"Erro ao carregar lista de bibliotecas de componentes."},
        {huge, u"Erro ao carregar lista de bibliotecas de componentes."},
        {negative, u"Erro ao carregar lista de bibliotecas de componentes."},
        {header().left(5), nullptr}, // too short: refused without a message
    };
    // Each case must fail and show exactly one box with its text, or none when the message is
    // null.
    for (const Case& c : cases) {
        m_prompter->boxes.clear();
        TDLDPackage p;
        p.FileName = write(c.bytes);
        EXPECT_FALSE(p.LoadFromFile());
        if (c.message) {
            ASSERT_EQ(m_prompter->boxes.size(), 1u);
            EXPECT_EQ(m_prompter->boxes[0].box.text, QString::fromUtf16(c.message));
        } else {
            EXPECT_TRUE(m_prompter->boxes.empty());
        }
    }
    // A missing file fails with its own message, and afterwards no list can be read.
    TDLDPackage missing;
    missing.FileName = m_dir.filePath("none.dld");
    m_prompter->boxes.clear();
    EXPECT_FALSE(missing.LoadFromFile());
    EXPECT_EQ(m_prompter->texts(),
              QStringList{QStringLiteral("O arquivo de lista de bibliotecas de componentes não foi encontrado!")});
    QStringList list;
    EXPECT_FALSE(missing.GetLibraries(4, list));
}

TEST(LibraryPaths, Expansion) {
    // Stored paths use backslashes; expansion turns them into slashes, joins relative ones to the
    // folder, resolves "..", drops a drive letter so "C:\Zlk" becomes "/Zlk", and leaves absolute
    // paths alone.
    SetLibraryFolder("/opt/vexa/Lib");
    struct Case {
        const char* stored;
        const char* full;
    };
    const Case cases[] = {
        {"zkbase.dlx", "/opt/vexa/Lib/zkbase.dlx"},
        {"sub\\zk.dlx", "/opt/vexa/Lib/sub/zk.dlx"},
        {"..\\Extra\\zk.dlx", "/opt/vexa/Extra/zk.dlx"},
        {"C:\\Zlk\\Lib\\zk.dlx", "/Zlk/Lib/zk.dlx"},
        {"/home/u/zk.dlx", "/home/u/zk.dlx"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandLibraryPath(c.stored), c.full) << c.stored;
    // A trailing slash on the folder does not double the separator.
    SetLibraryFolder("/opt/vexa/Lib/");
    EXPECT_EQ(ExpandLibraryPath("a.dlx"), "/opt/vexa/Lib/a.dlx");
}

TEST(LibraryHeader, RoundTripAndChecks) {
    ScopedPrompter prompter;
    TDLXHeader h;
    h.magic = TDLXHeader::kMagic;
    h.version = 0x0101;
    h.name = QStringLiteral("Básica");
    h.targets[0] = 1;
    h.targets[1] = 2;
    h.notes = "notes";
    h.referenceCount = 12;
    const QByteArray bytes = h.toBytes();
    ASSERT_EQ(bytes.size(), TDLXHeader::kSize);
    // The two targets are 16-bit values at offset 71, and the reference count a 32-bit value at
    // 537.
    EXPECT_EQ(bytes.mid(71, 4), QByteArray("\x01\0\x02\0", 4));
    EXPECT_EQ(bytes.mid(537, 4), QByteArray("\x0C\0\0\0", 4));
    TDLXHeader back;
    ASSERT_TRUE(back.fromBytes(bytes));
    EXPECT_EQ(back.name, h.name);
    EXPECT_EQ(back.targets, h.targets);
    EXPECT_EQ(back.referenceCount, 12);
    EXPECT_TRUE(CheckLibraryHeader(back, true));

    back.version = 0x0102;
    // A newer version fails the check.
    EXPECT_FALSE(CheckLibraryHeader(back, true));
    back.version = 0x0101;
    back.magic = 0;
    EXPECT_FALSE(CheckLibraryHeader(back, false));
    // Only one box is recorded: the version message from the call passing true; the magic failure
    // in the call passing false shows none.
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("Arquivo de biblioteca de versão incompatível com este editor.")});

    QTemporaryDir dir;
    QFile f(dir.filePath("x.dlx"));
    f.open(QIODevice::WriteOnly);
    // One byte short of the header fails; extra bytes after it are ignored.
    f.write(bytes.left(540));
    f.close();
    TDLXHeader read;
    EXPECT_FALSE(ReadLibraryHeader(f.fileName(), read));
    f.open(QIODevice::WriteOnly);
    f.write(bytes + "more");
    f.close();
    EXPECT_TRUE(ReadLibraryHeader(f.fileName(), read));
    EXPECT_EQ(read.name, QStringLiteral("Básica"));
}

TEST(LibraryReference, TextFieldsAreDashFilledAndSixtyFourCharactersKeepNoNul) {
    TDLXBlockRefer r;
    r.name = QString(64, u'N');
    r.category = QStringLiteral("Comparação");
    r.value = -2;
    r.text = QString();
    const QByteArray bytes = r.toBytes();
    ASSERT_EQ(bytes.size(), TDLXBlockRefer::kSize);
    // A 64-character name fills its field with no NUL.
    EXPECT_EQ(bytes.left(64), QByteArray(64, 'N')) << "no NUL after 64 characters";
    // The category is written one byte per character, then a NUL, then dashes to the end of its
    // 64-byte field.
    EXPECT_EQ(bytes.mid(64, 11), QByteArray("Compara\xE7\xE3o\0", 11));
    EXPECT_EQ(bytes.mid(75, 53), QByteArray(53, '-'));
    // The value -2 as a little-endian 32-bit integer at offset 128.
    EXPECT_EQ(bytes.mid(128, 4), QByteArray("\xFE\xFF\xFF\xFF", 4));
    // An empty text is a NUL followed by 63 dashes.
    EXPECT_EQ(bytes.mid(132), QByteArray(1, '\0') + QByteArray(63, '-'));

    TDLXBlockRefer back;
    ASSERT_TRUE(back.fromBytes(bytes));
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.category, r.category);
    EXPECT_EQ(back.value, -2);
    EXPECT_TRUE(back.text.isEmpty());
    // The fields total 64 + 64 + 4 + 64 = 196 bytes, so 195 bytes are refused.
    EXPECT_FALSE(back.fromBytes(bytes.left(195)));

    r.name = QString(70, u'x'); // longer texts are cut to the field
    ASSERT_TRUE(back.fromBytes(r.toBytes()));
    EXPECT_EQ(back.name, QString(64, u'x'));
}

TEST(LibraryPaths, DefaultFolderIsLibBesideTheProgram) {
    SetLibraryFolder(QString());
    // With no folder set, the default is the Lib folder next to the program folder, cleaned of
    // "..".
    EXPECT_EQ(LibraryFolder(), QDir::cleanPath(ProgramFolder() + "/../Lib"));
    EXPECT_EQ(ExpandLibraryPath("a.dlx"), QDir::cleanPath(ProgramFolder() + "/../Lib/a.dlx"));
}

} // namespace
