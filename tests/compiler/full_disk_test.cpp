// The compiler's writers on a real full disk: the hardware configuration and the enciphered
// intermediate text keep the user's old file and give the system's reason.
#include "compiler/zk_cipher.h"
#include "compiler/zlq_file.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(FullDisk, CompilerWritersKeepTheOldFileAndSayWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ScopedPrompter prompter;
    TZLQFile zlq;
    zlq.SetFileName(disk.file(QStringLiteral("Caldeira.zlp")));
    ASSERT_TRUE(zlq.SaveToFile());
    const QString zlqName = QFileInfo(zlq.FileName()).fileName();
    const QByteArray oldZlq = disk.bytesOf(zlqName);
    ASSERT_EQ(oldZlq.size(), kZlqFileSize);
    ASSERT_TRUE(disk.put(QStringLiteral("Caldeira.zlp"), "the old text"));
    ASSERT_TRUE(disk.fill());

    // .zlq: a record of fixed size (one small write).
    zlq.Config().AuthorCode = 12;
    EXPECT_FALSE(zlq.SaveToFile());
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("Erro ao gravar arquivo de configuração de hardware.\r\n") + DiskFullText()});
    EXPECT_EQ(disk.bytesOf(zlqName), oldZlq);

    // The enciphered text: a few lines and many.
    for (const int lines : {3, 20000}) {
        SCOPED_TRACE(lines);
        std::unique_ptr<TZkCipher> text;
        ASSERT_TRUE(ZkCipherCreate(text, disk.file(QStringLiteral("Caldeira.zlp"))));
        for (int i = 0; i < lines; ++i) ASSERT_TRUE(ZkCipherWriteLn(text.get(), QStringLiteral("linha %1").arg(i)));
        EXPECT_FALSE(text->Save());
        EXPECT_EQ(ZkCipherLastError(), zkcSaveFailed);
        EXPECT_EQ(ZkCipherSaveFailure(), DiskFullText());
        ZkCipherClose(text);
        EXPECT_EQ(disk.bytesOf(QStringLiteral("Caldeira.zlp")), QByteArray("the old text"));
    }
}
