// Card preparation on the fake removable-disk service: the log lines in order, the check's
// findings, and a failed format.
#include "service/card_format_check.h"
#include "service/card_layout.h"
#include "tests/support/fake_disk_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
// Id goes into the fake's call log ("Format sdz1 ...") while Device goes into the user-facing log
// lines, as the expected texts below show.
RemovableDrive Card() {
    RemovableDrive d;
    d.Id = QStringLiteral("sdz1");
    d.Device = QStringLiteral("/dev/sdz1");
    // Eight MiB plus 73728 bytes, so the size is not a whole number of MiB.
    d.TotalBytes = 8 * TZlkCardLayout::kMiB + 73728;
    return d;
}
} // namespace

TEST(CardPreparation, FormatsLaysOutAndUnmountsWithTheLogInOrder) {
    QTemporaryDir mount;
    FakeDiskService service;
    // The fake mounts into this temporary folder, which is how the written card files can be
    // checked on disk afterwards.
    service.mountFolder = mount.path();
    TZlkCardLayout layout;
    QStringList log;
    std::vector<int> progress;
    ASSERT_TRUE(FormatAndPrepareCard(
        service, Card(), 1, 2, layout, [&](const QString& l) { log << l; }, [&](int p) { progress.push_back(p); }));
    // The empty strings are blank separator lines between the format, generation and final stages.
    EXPECT_EQ(log, (QStringList{"Formatando /dev/sdz1 ...", "Iniciando formatação", "mkfs.fat: FAT16, label ZLK200",
                                "Estrutura criada.", "Formatação concluída com sucesso", "Formatação bem-sucedida.", "",
                                "Gerando arquivos para Zlk...", "Geração completa.", "", "Ok. Cartão pronto para uso."}));
    // Format carries the label ZLK200, and the mount and the unmount follow it in this order.
    EXPECT_EQ(service.calls, (QStringList{"Format sdz1 ZLK200", "Mount sdz1", "SyncAndUnmount sdz1"}));
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
    // The data file is created at exactly one MiB inside the ZLK200 folder.
    EXPECT_EQ(QFile(mount.filePath("ZLK200/LOGZK201.CSV")).size(), TZlkCardLayout::kMiB);
}

TEST(CardPreparation, FailedFormatAndFullCard) {
    QTemporaryDir mount;
    FakeDiskService service;
    service.mountFolder = mount.path();
    service.formatSucceeds = false;
    TZlkCardLayout layout;
    QStringList log;
    // The progress callback is null here, so the preparation must run without one.
    EXPECT_FALSE(FormatAndPrepareCard(
        service, Card(), 1, 1, layout, [&](const QString& l) { log << l; }, nullptr));
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Erro. O processo não pode ser concluído.", "Falha na formatação."}));
    // A failed format stops the sequence: neither Mount nor SyncAndUnmount is called.
    EXPECT_EQ(service.calls, QStringList{"Format sdz1 ZLK200"});

    // The mount gives no folder: the generic message, and nothing reported ready.
    service.formatSucceeds = true;
    // An empty mount folder makes the fake's mount yield no path.
    service.mountFolder.clear();
    log.clear();
    EXPECT_FALSE(FormatAndPrepareCard(
        service, Card(), 1, 1, layout, [&](const QString& l) { log << l; }, nullptr));
    EXPECT_EQ(log.last(), QStringLiteral("Erro ao gravar arquivos de dados do Zlk no dispositivo /dev/sdz1"));
    EXPECT_FALSE(log.contains(QStringLiteral("Ok. Cartão pronto para uso.")));
}

TEST(CardPreparation, CheckFindings) {
    FakeDiskService service;
    TMagFmtChkDsk fmt(&service);
    QStringList log;
    // Only the text is recorded; the bool reference is left untouched.
    fmt.onInfoEvent = [&](const QString& t, bool&) { log << t; };
    EXPECT_TRUE(fmt.CheckDisk("sdz1"));
    EXPECT_EQ(log, QStringList{"Verificação concluída"});

    service.checkLines = {"/dev/sdz1: 3 files", " Errors found in FAT ", "Some free space marked as allocated"};
    log.clear();
    EXPECT_FALSE(fmt.CheckDisk("sdz1"));
    EXPECT_TRUE(fmt.FileSysProblem);
    EXPECT_TRUE(fmt.FreeSpaceAlloc);
    // The first error line is stored trimmed, while the log keeps the check's lines as given.
    EXPECT_EQ(fmt.FirstErrorLine, QStringLiteral("Errors found in FAT"));
    EXPECT_EQ(log.first(), QStringLiteral("/dev/sdz1: 3 files"));

    // The results are cleared by the next check.
    service.checkLines.clear();
    EXPECT_TRUE(fmt.CheckDisk("sdz1"));
    EXPECT_FALSE(fmt.FileSysProblem);
    EXPECT_TRUE(fmt.FirstErrorLine.isEmpty());
    EXPECT_EQ(TMagFmtChkDsk::FormatReportText(42, 0, {}), QStringLiteral("Formatação (42)"));
    EXPECT_EQ(TMagFmtChkDsk::CheckReportText(7, 0, {}), QStringLiteral("Verificação (7)"));
}
