// The card layout writer: the size rule, the names, the files and their 0xFF content, cancel
// between pieces, the message on a card without room, and a card prepared again.
#include "service/card_layout.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr std::int64_t kMiB = TZlkCardLayout::kMiB;

class TinyCard : public TZlkCardLayout {
public:
    std::int64_t free = 0;

protected:
    std::int64_t FreeBytes(const QString&) const override { return free; }
};
} // namespace

TEST(CardLayout, SizeRule) {
    struct Case {
        std::int64_t usable, size, count;
        bool accepted;
    };
    const Case cases[] = {
        {8 * kMiB, 8, 1, true},
        {8 * kMiB, 2, 4, true},
        {8 * kMiB, 3, 3, false},
        {8 * kMiB, 9, 1, false},
        {8 * kMiB, 0, 1, false},
        {8 * kMiB, 1, 0, false},
        {8 * kMiB - 1, 8, 1, false},
        // 64-bit sizes: a 4 GiB card.
        {4096 * kMiB, 2048, 2, true},
        {4096 * kMiB, 4096, 2, false},
        // Names past LOGZK999.CSV do not fit 8.3.
        {4096 * kMiB, 1, 800, true},
        {4096 * kMiB, 1, 801, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZlkCardLayout::SizeAccepted(c.usable, c.size, c.count), c.accepted)
            << c.usable << " " << c.size << " " << c.count;
    EXPECT_EQ(TZlkCardLayout::UsableSize(8 * kMiB + 73728), 8 * kMiB);
    // The proposal leaves room for the folder's cluster, and is always accepted.
    for (std::int64_t total : {8 * kMiB + 73728, 8 * kMiB + 73728 + 1000, 2000 * kMiB, std::int64_t(1) << 32}) {
        const std::int64_t s = TZlkCardLayout::ProposedSizeMiB(total);
        EXPECT_TRUE(TZlkCardLayout::SizeAccepted(TZlkCardLayout::UsableSize(total), s, 1)) << total;
        EXPECT_LE(s * kMiB + 73728 + 65536, total);
    }
    EXPECT_EQ(TZlkCardLayout::DataFileName(0), QStringLiteral("LOGZK200.CSV"));
    EXPECT_EQ(TZlkCardLayout::DataFileName(799), QStringLiteral("LOGZK999.CSV"));
}

TEST(CardLayout, WritesTheFilesFilledWithFF) {
    QTemporaryDir card;
    TZlkCardLayout layout;
    std::int64_t steps = 0;
    layout.Step = [&] {
        ++steps;
        return false;
    };
    ASSERT_TRUE(layout.Write(card.path(), "/media/ZLK200", 1, 2)) << layout.Error.toStdString();
    EXPECT_EQ(steps, layout.ProgressMaximum(1, 2));
    const QDir dir(card.filePath("ZLK200"));
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), (QStringList{"APPZK200.BIN", "LOGZK200.CSV", "LOGZK201.CSV"}));
    for (const auto& [name, size] :
         {std::pair{"APPZK200.BIN", std::int64_t(65536)}, {"LOGZK200.CSV", kMiB}, {"LOGZK201.CSV", kMiB}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.size(), size) << name;
        EXPECT_EQ(bytes.count(char(0xFF)), size) << name;
    }
}

TEST(CardLayout, CancelBetweenPiecesLeavesNoPartFile) {
    QTemporaryDir card;
    TZlkCardLayout layout;
    int steps = 0;
    layout.Step = [&] { return ++steps == 8 + 128 + 5; }; // the 6th piece of the second data file
    EXPECT_FALSE(layout.Write(card.path(), "/media/ZLK200", 1, 3));
    EXPECT_TRUE(layout.Cancelled);
    EXPECT_TRUE(layout.Error.isEmpty());
    const QDir dir(card.filePath("ZLK200"));
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), (QStringList{"APPZK200.BIN", "LOGZK200.CSV"}));
}

TEST(CardLayout, FullCardAndFolderFailures) {
    QTemporaryDir card;
    TinyCard layout;
    // The program file and the data files must fit, before anything is written.
    layout.free = 2 * kMiB + 65536 - 1;
    EXPECT_FALSE(layout.Write(card.path(), "/media/ZLK200", 1, 2));
    EXPECT_EQ(layout.Error, QStringLiteral("Não foi possível gravar o arquivo de dados CSV.\r\nEspaço necessário: 2.1 "
                                           "MB (2162688 bytes); espaço disponível no cartão: 2.1 MB (2162687 bytes)."));
    EXPECT_FALSE(QFile::exists(card.filePath("ZLK200/APPZK200.BIN"))) << "nothing written that cannot fit";
    layout.free = 65535;
    EXPECT_FALSE(layout.Write(card.path(), "/media/ZLK200", 1, 1));
    EXPECT_TRUE(layout.Error.startsWith(QStringLiteral("Não foi possível gravar o arquivo binário.\r\n")))
        << layout.Error.toStdString();
    layout.free = 2 * kMiB + 65536;
    EXPECT_TRUE(layout.Write(card.path(), "/media/ZLK200", 1, 2)) << layout.Error.toStdString();

    // A file where the folder must go.
    QTemporaryDir other;
    QFile blocker(other.filePath("ZLK200"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TZlkCardLayout plain;
    EXPECT_FALSE(plain.Write(other.path(), "/media/X", 1, 1));
    EXPECT_EQ(plain.Error, QStringLiteral("Não foi possível criar o diretório \"ZLK200\" no dispositivo \"/media/X\""));
}

// A card prepared before is prepared again (a real 4 MiB file system): the files replaced make the
// room for the new ones, and a layout that still cannot fit writes nothing and says how much it
// needs and how much there is.
TEST(CardLayout, PreparingAgainReplacesTheOldFiles) {
    FullDisk card(4096);
    ASSERT_TRUE(card.error().isEmpty()) << qPrintable(card.error());
    TZlkCardLayout layout;
    ASSERT_TRUE(layout.Write(card.path(), "/dev/sdz1", 3, 1)) << layout.Error.toStdString();
    // Data the controller logged since.
    ASSERT_TRUE(card.put(QStringLiteral("ZLK200/LOGZK200.CSV"), QByteArray(3 * kMiB, 'x')));

    ASSERT_TRUE(layout.Write(card.path(), "/dev/sdz1", 3, 1)) << layout.Error.toStdString();
    EXPECT_EQ(card.bytesOf(QStringLiteral("ZLK200/LOGZK200.CSV")), QByteArray(3 * kMiB, char(0xFF)));
    EXPECT_EQ(QDir(card.file(QStringLiteral("ZLK200"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"APPZK200.BIN", "LOGZK200.CSV"}));

    ASSERT_TRUE(card.put(QStringLiteral("ZLK200/LOGZK200.CSV"), QByteArray(3 * kMiB, 'x')));
    EXPECT_FALSE(layout.Write(card.path(), "/dev/sdz1", 4, 1));
    EXPECT_EQ(layout.Error, QStringLiteral("Não foi possível gravar o arquivo de dados CSV.\r\nEspaço necessário: 4.1 MB "
                                           "(4259840 bytes); espaço disponível no cartão: 4.0 MB (4194304 bytes)."));
    EXPECT_EQ(card.bytesOf(QStringLiteral("ZLK200/LOGZK200.CSV")), QByteArray(3 * kMiB, 'x')) << "nothing replaced";
    EXPECT_EQ(card.bytesOf(QStringLiteral("ZLK200/APPZK200.BIN")).size(), 65536);
}
