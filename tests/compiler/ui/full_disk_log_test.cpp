// The compiler log saved onto a real full disk: the old file stays and the box says why.
#include "compiler/ui/compiler_log_window.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

TEST(CompilerLogFullDisk, TheOldFileStaysAndTheBoxSaysWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ASSERT_TRUE(disk.put(QStringLiteral("log.txt"), "the old log\r\n"));
    ASSERT_TRUE(disk.fill());
    ScopedPrompter prompter;
    // One line, and the window full of them.
    for (const int lines : {1, 200}) {
        SCOPED_TRACE(lines);
        prompter->boxes.clear();
        TFormAeeCplMessages log;
        for (int i = 0; i < lines; ++i)
            AddAeeCplMessage(log, QStringLiteral("(AVISO) mensagem %1 ").arg(i).repeated(8), false);
        prompter->paths.push_back(disk.file(QStringLiteral("log.txt")));
        log.btSalvarClick();
        EXPECT_EQ(prompter->texts(),
                  QStringList{QStringLiteral("Erro ao gravar o conteúdo do log no arquivo indicado.\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("log.txt")), QByteArray("the old log\r\n"));
    }
}
