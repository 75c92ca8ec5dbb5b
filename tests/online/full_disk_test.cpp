// The tools' writers on a real full disk: layouts, recordings and card files keep what the
// user had and give the system's reason.
#include "online/bidirectional_text_file.h"
#include "online/monitoring_layout_file.h"
#include "service/card_layout.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

TEST(FullDisk, ToolWritersKeepTheOldFileAndSayWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ScopedPrompter prompter;
    const QString zlg = disk.file(QStringLiteral("maquina.zlg"));
    {
        TZLGFile layout(0xBEEF);
        layout.SetFileName(zlg);
        ASSERT_TRUE(layout.SaveToFile());
    }
    const QByteArray oldLayout = disk.bytesOf(QStringLiteral("maquina.zlg"));
    ASSERT_FALSE(oldLayout.isEmpty());
    const QString recording = disk.file(QStringLiteral("aquisicao.txt"));
    {
        TTextBiDirFile file(recording, false, TTextBiDirFile::modeWrite);
        // A whole page of the file system, so that any more needs room the disk does not have.
        ASSERT_TRUE(file.WriteLine(QString(4094, u'1')));
    }
    // A file whose last page has room left: the system takes a part of a long line first.
    const QString partly = disk.file(QStringLiteral("parcial.txt"));
    {
        TTextBiDirFile file(partly, false, TTextBiDirFile::modeWrite);
        ASSERT_TRUE(file.WriteLine(QString(98, u'2')));
    }
    ASSERT_TRUE(disk.fill());

    // A layout with no entries and one with many: the file stays, still modified, and the box
    // says why.
    for (const int entries : {0, 3000}) {
        SCOPED_TRACE(entries);
        prompter->boxes.clear();
        TZLGFile layout(0xBEEF);
        layout.SetFileName(zlg);
        for (int i = 0; i < entries; ++i) {
            auto item = std::make_unique<TZLGVarNodeItem>();
            item->Kind = zlgProgramVariable;
            item->Name = QStringLiteral("VARIAVEL_%1").arg(i);
            layout.AddVariable(std::move(item));
        }
        layout.SetModified(true);
        EXPECT_FALSE(layout.SaveToFile());
        EXPECT_TRUE(layout.Modified());
        EXPECT_EQ(prompter->texts(),
                  QStringList{QStringLiteral("Não é possível gravar o arquivo de configuração de layout.\r\n(") + zlg +
                              QStringLiteral(")\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("maquina.zlg")), oldLayout);
    }

    // A recording goes on appending: a short line and a long one are refused whole, also one of
    // which the system took a part, and the lines already sampled stay; the reason is the
    // system's.
    {
        TTextBiDirFile file(recording, true, TTextBiDirFile::modeWrite);
        for (const int size : {4, 900}) {
            EXPECT_FALSE(file.WriteLine(QString(size, u'7'))) << size;
            EXPECT_EQ(file.ErrorString(), DiskFullText());
            EXPECT_EQ(disk.bytesOf(QStringLiteral("aquisicao.txt")), QByteArray(4094, '1') + "\r\n") << size;
        }
    }
    {
        TTextBiDirFile file(partly, true, TTextBiDirFile::modeWrite);
        EXPECT_FALSE(file.WriteLine(QString(6000, u'8')));
        EXPECT_EQ(file.ErrorString(), DiskFullText());
        EXPECT_EQ(disk.bytesOf(QStringLiteral("parcial.txt")), QByteArray(98, '2') + "\r\n");
        // Room again: the next line follows the whole ones.
        disk.unfill();
        EXPECT_TRUE(file.WriteLine(QStringLiteral("9")));
        EXPECT_EQ(disk.bytesOf(QStringLiteral("parcial.txt")), QByteArray(98, '2') + "\r\n9\r\n");
        ASSERT_TRUE(disk.fill());
    }

    // Card files: nothing is written, and the message says how much is needed and how much there is.
    TZlkCardLayout card;
    EXPECT_FALSE(card.Write(disk.path(), QStringLiteral("E:"), 1, 1));
    EXPECT_EQ(card.Error, QStringLiteral("Não foi possível gravar o arquivo binário.\r\nEspaço necessário: 1.1 MB (1114112 "
                                         "bytes); espaço disponível no cartão: 0.0 MB (0 bytes)."));
}
