// The hardware configuration file: defaults, prompts, fix-ups, the password scramble and the
// random fill, against files made byte by byte.

#include "compiler/zlq_file.h"
#include "model/base/byte_io.h"
#include "platform/file_saver.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// When the file cannot be opened this gives an empty array, so an absent file compares equal to
// empty data.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// In this void helper a failed ASSERT leaves only the helper, and the test itself goes on.
void WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file as this program writes it, from a record with a clear password.
QByteArray FileBytes(TZkHardwareConfig config, std::uint16_t version = kZlqVersion) {
    for (std::uint8_t& b : config.Password) b = ZlqScramble(b);
    QByteArray out;
    ByteWriter w(out);
    w.u32(kZlqMagic);
    w.u16(version);
    w.bytes(config.Pack());
    return out;
}

// The scripted prompter records each message box and hands back queued answers. The name given
// ends in .zlp, and FileName reports it with .zlq.
struct ZlqFileTest : ::testing::Test {
    QTemporaryDir dir;
    ScopedPrompter prompter;
    TZLQFile zlq;
    void SetUp() override { zlq.SetFileName(dir.filePath(QStringLiteral("Caldeira01.zlp"))); }
};

// The packed record puts serial format at 8, the program name's eight characters at 11, network
// address at 28, 16-bit scan entries from 30 (entry 127 at 284), the password from 286, and the
// two option words at 306 and 308.
TEST_F(ZlqFileTest, RecordIsThreeHundredTwelveBytesWithFieldsAtTheirOffsets) {
    TZkHardwareConfig c;
    c.SerialFormat = 0x1234;
    c.SetProgramName(QStringLiteral("ABCDEFGH"));
    c.ModuleSlots = 8;
    c.NetworkAddress = 0x0A0B;
    c.ScanList[127] = 0x7777;
    c.SetPassword(QStringLiteral("pw"));
    c.ExtraPortSpeeds = 0x0405;
    c.AnalogOptions = 0x0607;
    const QByteArray b = c.Pack();
    ASSERT_EQ(b.size(), kHwConfigSize);
    EXPECT_EQ(GetU16LE(b.constData() + 8), 0x1234);
    EXPECT_EQ(std::uint8_t(b[10]), 8);
    EXPECT_EQ(b.mid(11, 8), QByteArray("ABCDEFGH"));
    EXPECT_EQ(GetU32LE(b.constData() + 20), 8u);
    EXPECT_EQ(GetU16LE(b.constData() + 28), 0x0A0B);
    EXPECT_EQ(GetU16LE(b.constData() + 30 + 2 * 127), 0x7777);
    // Inside the record the password stays clear and zero-terminated; scrambling is added only by
    // FileBytes and by saving.
    EXPECT_EQ(b.mid(286, 3), QByteArray("pw\0", 3));
    EXPECT_EQ(GetU16LE(b.constData() + 306), 0x0405);
    EXPECT_EQ(GetU16LE(b.constData() + 308), 0x0607);
    TZkHardwareConfig back;
    ASSERT_TRUE(back.Unpack(b));
    EXPECT_EQ(back, c);
}

// The program name is cut or blank-padded to eight characters: "Caldeira01" gives "Caldeira" and
// "ab" gives "ab" plus six blanks. With no file name it becomes "Sem Nome". The first name byte is
// 8 in each case.
TEST_F(ZlqFileTest, DefaultsTakeTheProgramNameFromTheFileName) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"Caldeira01.zlp", "Caldeira"}, {"ab.zlp", "ab      "}, {"", "Sem Nome"}};
    for (const auto& c : cases) {
        TZLQFile f;
        if (*c.file) f.SetFileName(dir.filePath(QString::fromLatin1(c.file)));
        f.SetDefaults();
        EXPECT_EQ(f.Config().ProgramNameText(), QString::fromLatin1(c.name)) << c.file;
        EXPECT_EQ(f.Config().ProgramName[0], 8);
    }
    // The fixture's object was given only a file name, yet its record already holds these
    // defaults.
    const TZkHardwareConfig& d = zlq.Config();
    EXPECT_EQ(d.IoFlags, 1);
    EXPECT_EQ(d.DaResolution, 0x1000);
    EXPECT_EQ(d.AdModes, 255);
    EXPECT_EQ(d.SerialFormat, 0x3008);
    EXPECT_EQ(d.ModuleSlots, 2);
    EXPECT_EQ(d.NetworkAddress, 1);
    EXPECT_EQ(d.ScanList[4], 5);
    EXPECT_EQ(d.ScanList[5], 0xFFFF);
    EXPECT_EQ(d.PasswordText(), QStringLiteral("#qRT517"));
    EXPECT_EQ(d.ExtraPortSpeeds, 0x0202);
    EXPECT_EQ(d.AnalogOptions, 7);
    EXPECT_TRUE(zlq.FileName().endsWith(QStringLiteral("Caldeira01.zlq")));
}

// With true, a missing file shows its box and the load fails. With false, the defaults replace the
// record (AuthorCode back to 0), missing is set, and no second box appears.
TEST_F(ZlqFileTest, MissingFileEitherReportsOrGivesDefaults) {
    bool missing = false;
    EXPECT_FALSE(zlq.LoadFromFile(true, missing));
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("O arquivo de configurações de hardware não foi encontrado.")});
    zlq.Config().AuthorCode = 99;
    EXPECT_TRUE(zlq.LoadFromFile(false, missing));
    EXPECT_TRUE(missing);
    EXPECT_EQ(zlq.Config().AuthorCode, 0);
    EXPECT_EQ(prompter->boxes.size(), 1u);
}

TEST_F(ZlqFileTest, ShortOrForeignFileAsksWhetherToUseDefaults) {
    TZkHardwareConfig c;
    c.AuthorCode = 77;
    const QString question = QStringLiteral(
        "O arquivo de configuração de hardware associado não é original do editor, está corrompido ou possui "
        "versão incompatível.\r\nDeseja ignorar o erro e utilizar configuração padrão?");
    QByteArray wrongMagic = FileBytes(c);
    wrongMagic[0] = 0x11;
    // The damaged files are a file cut to 317 bytes, one with a wrong first magic byte, and a
    // one-byte file.
    const QList<QByteArray> damaged = {FileBytes(c).left(317), wrongMagic, QByteArray("3")};
    // Each damaged file is kept: the first as name.zlq.bak, later ones numbered, never one over
    // another.
    const QStringList backups = {QStringLiteral(".bak"), QStringLiteral(".2.bak"), QStringLiteral(".3.bak")};
    for (int i = 0; i < damaged.size(); ++i) {
        const QByteArray& bytes = damaged[i];
        WriteAll(zlq.FileName(), bytes);
        bool missing = true;
        // Answering No to the question fails the load; answering Yes loads the defaults and leaves
        // missing false, since the file exists.
        prompter->answers = {IDNO};
        EXPECT_FALSE(zlq.LoadFromFile(false, missing));
        prompter->answers = {IDYES};
        zlq.Config().AuthorCode = 5;
        EXPECT_TRUE(zlq.LoadFromFile(false, missing));
        EXPECT_FALSE(missing);
        EXPECT_EQ(zlq.Config().AuthorCode, 0); // the defaults
        ASSERT_GE(prompter->boxes.size(), 2u);
        EXPECT_EQ(prompter->boxes.back().box.text, question);
        // The damaged file is kept beside it before the defaults are saved over it.
        EXPECT_TRUE(zlq.SaveToFile());
        EXPECT_EQ(ReadAll(zlq.FileName()).size(), kZlqFileSize);
        // Every earlier backup still holds its own damaged bytes after later saves.
        for (int j = 0; j <= i; ++j) EXPECT_EQ(ReadAll(zlq.FileName() + backups[j]), damaged[j]) << i << j;
        // The next numbered backup name is not taken before it is needed.
        EXPECT_FALSE(QFileInfo::exists(zlq.FileName() + QStringLiteral(".%1.bak").arg(i + 2)));
    }
}

// A version above kZlqVersion gets its own message and no offer of defaults.
TEST_F(ZlqFileTest, NewerVersionIsRefused) {
    WriteAll(zlq.FileName(), FileBytes(TZkHardwareConfig{}, 0x0101));
    bool missing = false;
    EXPECT_FALSE(zlq.LoadFromFile(false, missing));
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("A versão indicada no arquivo de configuração de hardware associado não é "
                                         "compatível com este editor.")});
}

TEST_F(ZlqFileTest, UnreadableExistingFileIsNotTreatedAsMissing) {
    // A folder in place of the file: it exists but cannot be read.
    ASSERT_TRUE(QDir().mkpath(zlq.FileName()));
    bool missing = false;
    EXPECT_FALSE(zlq.LoadFromFile(false, missing));
    // The path exists, so missing stays false, and only the general load error is shown.
    EXPECT_FALSE(missing);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Erro ao carregar configurações de hardware.")});
}

// Loading resets 16 module slots to 2, network address 0 to 1 and a first scan entry of 0xFFFF to
// 1, and keeps other fields such as AuthorCode.
TEST_F(ZlqFileTest, LoadAppliesTheFixUps) {
    TZkHardwareConfig c;
    c.ModuleSlots = 16;
    c.NetworkAddress = 0;
    c.ScanList[0] = 0xFFFF;
    c.AuthorCode = 1234;
    WriteAll(zlq.FileName(), FileBytes(c));
    bool missing = false;
    ASSERT_TRUE(zlq.LoadFromFile(false, missing));
    EXPECT_EQ(zlq.Config().ModuleSlots, 2);
    EXPECT_EQ(zlq.Config().NetworkAddress, 1);
    EXPECT_EQ(zlq.Config().ScanList[0], 1);
    EXPECT_EQ(zlq.Config().AuthorCode, 1234);
}

// Saving leaves the clear password in memory. In the file each of the eight bytes is (byte - 15)
// xor 0xAA in 8-bit arithmetic: 'a' (0x61) gives 0x52, then 0xF8.
TEST_F(ZlqFileTest, PasswordIsStoredScrambledAndKeptClearInMemory) {
    zlq.Config().SetPassword(QStringLiteral("ab9Z!"));
    ASSERT_TRUE(zlq.SaveToFile());
    EXPECT_EQ(zlq.Config().PasswordText(), QStringLiteral("ab9Z!")); // not the scrambled bytes
    const QByteArray file = ReadAll(zlq.FileName());
    ASSERT_EQ(file.size(), kZlqFileSize);
    EXPECT_EQ(GetU32LE(file.constData()), kZlqMagic);
    EXPECT_EQ(GetU16LE(file.constData() + 4), kZlqVersion);
    const std::uint8_t clear[8] = {'a', 'b', '9', 'Z', '!', 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const auto stored = std::uint8_t(file[6 + kHwPasswordOffset + i]);
        EXPECT_EQ(stored, std::uint8_t(std::uint8_t(clear[i] - 15) ^ 0xAA)) << i;
    }
    EXPECT_EQ(std::uint8_t(file[6 + kHwPasswordOffset + 5]), 0x5B); // (0 - 15) xor 0xAA
    TZLQFile again;
    again.SetFileName(zlq.FileName());
    bool missing = false;
    // A second object loads the same file and unscrambles the password back to its clear text.
    ASSERT_TRUE(again.LoadFromFile(true, missing));
    EXPECT_EQ(again.Config().PasswordText(), QStringLiteral("ab9Z!"));
}

// File bytes 300 to 311 are random fill that changes with every save; all other bytes match
// between two saves.
TEST_F(ZlqFileTest, TwoSavesDifferOnlyInTheRandomFill) {
    ASSERT_TRUE(zlq.SaveToFile());
    const QByteArray first = ReadAll(zlq.FileName());
    ASSERT_TRUE(zlq.SaveToFile());
    const QByteArray second = ReadAll(zlq.FileName());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first.mid(300, 12), second.mid(300, 12));
    EXPECT_EQ(first.left(300), second.left(300));
    EXPECT_EQ(first.mid(312), second.mid(312));
}

// The box text is followed by a line break and the system's text for ENOENT.
TEST_F(ZlqFileTest, SaveIntoAMissingFolderFailsWithItsBox) {
    zlq.SetFileName(dir.filePath(QStringLiteral("nao/existe/p.zlp")));
    EXPECT_FALSE(zlq.SaveToFile());
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("Uma falha impede que o arquivo de configuração de hardware seja gravado.\r\n") +
                          SystemErrorText(ENOENT)});
}

} // namespace
