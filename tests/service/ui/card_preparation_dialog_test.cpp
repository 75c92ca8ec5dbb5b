// The card preparation dialog on the fake disk service: the drive panels and the proposal, the
// size check, the format question that names the device, its model and its size, format and
// layout with the log in order, clicks and cancel while the files are written on the worker, the
// check's findings, and the panel without a service (system disks refused, the folder confirmed,
// existing data files named before they are replaced).
#include "platform/pump_wait.h"
#include "service/ui/card_preparation_dialog.h"
#include "tests/support/fake_disk_service.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

constexpr std::int64_t kMiB = TZlkCardLayout::kMiB;

// Holds the worker at its free-space query, before it writes, until the test lets it go on.
class GatedLayout final : public TZlkCardLayout {
public:
    mutable QSemaphore entered;
    mutable QSemaphore release;

protected:
    std::int64_t FreeBytes(const QString& folder) const override {
        entered.release();
        release.acquire();
        return TZlkCardLayout::FreeBytes(folder);
    }
};

class FormatDialog : public ::testing::Test {
protected:
    void SetUp() override {
        RemovableDrive card;
        card.Id = QStringLiteral("sdz1");
        card.Device = QStringLiteral("/dev/sdz1");
        card.Label = QStringLiteral("CARTAO");
        card.FileSystem = QStringLiteral("FAT16");
        card.Model = QStringLiteral("Generic STORAGE DEVICE");
        card.TotalBytes = 8 * kMiB + 73728 + 65536;
        card.FreeBytes = 3 * kMiB;
        card.Serial = 0xABCD1234;
        RemovableDrive blank;
        blank.Id = QStringLiteral("sdy");
        blank.Device = QStringLiteral("/dev/sdy");
        service.drives = {card, blank};
        service.mountFolder = mount.path();
    }
    QStringList Log(const TFormDlgMMCFormat& d) const { return d.mmLog->toPlainText().split(u'\n'); }
    // Starts the work and waits for its end: the result, or nullopt when it did not start or end.
    static std::optional<bool> Run(TFormDlgMMCFormat& d, const std::function<bool()>& start) {
        QSignalSpy finished(&d, &TFormDlgMMCFormat::Finished);
        if (!start()) return std::nullopt;
        if (!finished.wait(20000)) return std::nullopt;
        return finished.first().first().toBool();
    }
    // A mounted FAT card in the temporary folder, as the mount table would describe it.
    TFormDlgMMCFormat::CardFolder Card(bool system = false) const {
        return {mount.path(), QStringLiteral("/dev/sdx1"), QStringLiteral("vfat"), 8 * kMiB + 73728 + 65536, system};
    }

    QTemporaryDir mount;
    FakeDiskService service;
    ScopedPrompter prompter;
};

} // namespace

TEST_F(FormatDialog, ShowsTheDriveAndProposesWhatFits) {
    TFormDlgMMCFormat d(&service);
    EXPECT_TRUE(d.HasService());
    EXPECT_TRUE(d.pnWNFormat->isHidden());
    ASSERT_EQ(d.lstbxDrivers->count(), 2);
    EXPECT_EQ(d.lstbxDrivers->item(0)->text(), QStringLiteral("/dev/sdz1 (CARTAO)"));
    EXPECT_EQ(d.lstbxDrivers->item(1)->text(), QStringLiteral("/dev/sdy"));
    EXPECT_EQ(d.pnCapacidade->text(), QStringLiteral("8.1 MB"));
    EXPECT_EQ(d.pnLivre->text(), QStringLiteral("3.0 MB"));
    EXPECT_EQ(d.pnSerial->text(), QStringLiteral("ABCD-1234"));
    EXPECT_EQ(d.pnSistema->text(), QStringLiteral("FAT16"));
    EXPECT_EQ(d.edTamanho->text(), QStringLiteral("8"));
    EXPECT_EQ(d.edNumArquivos->text(), QStringLiteral("1"));

    // 3 MiB x 3 files do not fit 8 MiB: refused before any question.
    d.edTamanho->setText(QStringLiteral("3"));
    d.edNumArquivos->setText(QStringLiteral("3"));
    EXPECT_FALSE(d.Format());
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Tamanho inválido para o arquivo de dados")});
    EXPECT_FALSE(service.calls.contains(QStringLiteral("Format sdz1 ZLK200")));

    // The blank drive has no sizes: its volume is unknown.
    d.lstbxDrivers->setCurrentRow(1);
    EXPECT_EQ(d.pnVolume->text(), QStringLiteral("(Indisponível)"));
    EXPECT_EQ(d.pnDrive->text(), QStringLiteral("/dev/sdy"));
}

TEST_F(FormatDialog, FormatsAndPreparesTheCard) {
    TFormDlgMMCFormat d(&service);
    d.edTamanho->setText(QStringLiteral("2"));
    d.edNumArquivos->setText(QStringLiteral("4"));
    // The question names the device, its model and its size; its default is No.
    EXPECT_FALSE(d.Format());
    EXPECT_EQ(prompter->texts().last(),
              QStringLiteral("Tem certeza que deseja formatar a mídia presente no dispositivo \"/dev/sdz1\" "
                             "(Generic STORAGE DEVICE, 8.1 MB)?\r\n"
                             "Toda a informação contida nesse dispositivo será destruída."));
    EXPECT_FALSE(service.calls.contains(QStringLiteral("Format sdz1 ZLK200")));

    prompter->answers = {IDYES};
    service.drives[0].Label = QStringLiteral("ZLK200"); // what the drive reads after formatting
    ASSERT_EQ(Run(d, [&] { return d.Format(); }), true);
    // The drives are listed again afterwards and the panels show the new volume.
    EXPECT_EQ(d.pnVolume->text(), QStringLiteral("ZLK200"));
    EXPECT_EQ(Log(d), (QStringList{"Formatando /dev/sdz1 ...", "Iniciando formatação", "mkfs.fat: FAT16, label ZLK200",
                                   "Estrutura criada.", "Formatação concluída com sucesso", "Formatação bem-sucedida.", "",
                                   "Gerando arquivos para Zlk...", "Geração completa.", "", "Ok. Cartão pronto para uso."}));
    const QStringList tail = service.calls.mid(service.calls.indexOf(QStringLiteral("Format sdz1 ZLK200")));
    EXPECT_EQ(tail, (QStringList{"Format sdz1 ZLK200", "Mount sdz1", "SyncAndUnmount sdz1", "ListDrives"}));
    const QDir folder(mount.filePath(QStringLiteral("ZLK200")));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{"APPZK200.BIN", "LOGZK200.CSV", "LOGZK201.CSV", "LOGZK202.CSV", "LOGZK203.CSV"}));
    EXPECT_EQ(QFile(folder.filePath(QStringLiteral("LOGZK203.CSV"))).size(), 2 * kMiB);
    if (const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR"); !shots.isEmpty())
        d.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/card_preparation_dialog.png"));
    EXPECT_FALSE(d.Busy());
    EXPECT_TRUE(d.btFormatar->isEnabled());
}

// While the worker writes the files the dialog takes clicks from its own event loop: they start
// nothing twice, and closing asks before it cancels.
TEST_F(FormatDialog, ClicksWhileTheFilesAreWrittenStartNothingAgain) {
    TFormDlgMMCFormat d(&service);
    GatedLayout layout;
    d.SetLayout(&layout);
    d.edTamanho->setText(QStringLiteral("2"));
    d.edNumArquivos->setText(QStringLiteral("2"));
    d.show();
    QSignalSpy finished(&d, &TFormDlgMMCFormat::Finished);
    prompter->answers = {IDYES};
    QTest::mouseClick(d.btFormatar, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return layout.entered.tryAcquire(); }, 20000));
    // The format step has returned; the layout is being written.
    EXPECT_TRUE(d.Busy());
    EXPECT_EQ(d.btFechar->text(), QStringLiteral("Cancelar"));
    QTest::mouseClick(d.btFormatar, Qt::LeftButton);
    QTest::mouseClick(d.btVerificar, Qt::LeftButton);
    EXPECT_FALSE(d.Format());
    EXPECT_FALSE(d.Check());
    prompter->answers = {IDNO};
    QTest::mouseClick(d.btFechar, Qt::LeftButton);
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Confirma cancelamento?"));
    EXPECT_TRUE(d.Busy());
    layout.release.release();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(service.calls.count(QStringLiteral("Format sdz1 ZLK200")), 1);
    EXPECT_FALSE(service.calls.contains(QStringLiteral("Check sdz1")));
    EXPECT_EQ(Log(d).count(QStringLiteral("Gerando arquivos para Zlk...")), 1);
    EXPECT_EQ(Log(d).last(), QStringLiteral("Ok. Cartão pronto para uso."));
    EXPECT_EQ(QFile(mount.filePath(QStringLiteral("ZLK200/LOGZK201.CSV"))).size(), 2 * kMiB);
    EXPECT_EQ(d.btFechar->text(), QStringLiteral("Fechar"));
}

TEST_F(FormatDialog, CancelWhileWritingLeavesTheCardUnmountedAndNotReady) {
    TFormDlgMMCFormat d(&service);
    GatedLayout layout;
    d.SetLayout(&layout);
    d.edTamanho->setText(QStringLiteral("2"));
    QSignalSpy finished(&d, &TFormDlgMMCFormat::Finished);
    prompter->answers = {IDYES};
    ASSERT_TRUE(d.Format());
    ASSERT_TRUE(PumpUntil([&] { return layout.entered.tryAcquire(); }, 20000));
    // Closing is refused while it runs; it asks, and Yes cancels.
    prompter->answers = {IDYES};
    d.reject();
    EXPECT_TRUE(d.Busy());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Confirma cancelamento?"));
    layout.release.release();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(Log(d).contains(QStringLiteral("Ok. Cartão pronto para uso.")));
    EXPECT_TRUE(service.calls.contains(QStringLiteral("SyncAndUnmount sdz1")));
    EXPECT_FALSE(QFile::exists(mount.filePath(QStringLiteral("ZLK200/LOGZK200.CSV"))));
    EXPECT_EQ(d.btFechar->text(), QStringLiteral("Fechar"));
    EXPECT_FALSE(d.Busy());
}

TEST_F(FormatDialog, CheckReportsProblems) {
    TFormDlgMMCFormat d(&service);
    EXPECT_EQ(Run(d, [&] { return d.Check(); }), true);
    EXPECT_EQ(Log(d), (QStringList{"Verificação concluída", "Dispositivo sem problemas."}));
    service.checkLines = {QStringLiteral("Errors found in the file system of /dev/sdz1")};
    EXPECT_EQ(Run(d, [&] { return d.Check(); }), false);
    EXPECT_EQ(Log(d), (QStringList{"Errors found in the file system of /dev/sdz1", "Verificação concluída",
                                   "Falha na verificação.", "O dispositivo apresenta erro(s)!"}));
}

TEST_F(FormatDialog, WithoutTheServiceOnlyAFatCardOffTheSystemDisksIsTaken) {
    service.listFails = true;
    TFormDlgMMCFormat d(&service);
    EXPECT_FALSE(d.HasService());
    EXPECT_TRUE(d.pnNTFormat->isHidden());
    EXPECT_FALSE(d.lstbxDrivers->isEnabled());
    // The mount table's own answer for the root folder: a system disk.
    EXPECT_TRUE(d.CardFolderOf(QDir::rootPath()).SystemDisk);
    prompter->paths = {QDir::rootPath()};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_TRUE(prompter->texts().last().startsWith(QStringLiteral("A pasta indicada está em um disco do sistema")));

    // An EFI system partition is FAT, and refused all the same.
    d.CardFolderOf = [&](const QString&) {
        return TFormDlgMMCFormat::CardFolder{QStringLiteral("/boot/efi"), QStringLiteral("/dev/nvme0n1p1"),
                                             QStringLiteral("vfat"), 512 * kMiB, true};
    };
    prompter->paths = {QStringLiteral("/boot/efi/EFI")};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("A pasta indicada está em um disco do sistema (/dev/nvme0n1p1, "
                                                       "montado em /boot/efi) e não pode ser usada como cartão."));

    TFormDlgMMCFormat::CardFolder ext4 = Card();
    ext4.FileSystem = QStringLiteral("ext4");
    d.CardFolderOf = [&](const QString&) { return ext4; };
    prompter->paths = {mount.path()};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("A pasta indicada não está em um cartão formatado FAT."));
    EXPECT_FALSE(QDir(mount.filePath(QStringLiteral("ZLK200"))).exists());
}

TEST_F(FormatDialog, WithoutTheServiceTheFolderIsConfirmedAndExistingFilesNamed) {
    service.listFails = true;
    TFormDlgMMCFormat d(&service);
    QString asked;
    d.CardFolderOf = [&](const QString& folder) {
        asked = folder;
        return Card();
    };
    d.edTamanhoWN->setText(QStringLiteral("1"));
    d.edNumArquivos->setText(QStringLiteral("2"));
    // The question shows the folder, its device and its size; its default is No.
    prompter->paths = {mount.filePath(QStringLiteral("sub"))};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_EQ(asked, mount.filePath(QStringLiteral("sub")));
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Preparar o cartão de memória na pasta \"") + mount.path() +
                                            QStringLiteral("\" (dispositivo /dev/sdx1, 8.1 MB)?"));
    EXPECT_FALSE(QDir(mount.filePath(QStringLiteral("ZLK200"))).exists());

    prompter->paths = {mount.path()};
    prompter->answers = {IDYES};
    ASSERT_EQ(Run(d, [&] { return d.PrepareFolder(); }), true);
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Ok\r\nCartão pronto para uso."));
    const QDir folder(mount.filePath(QStringLiteral("ZLK200")));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{"APPZK200.BIN", "LOGZK200.CSV", "LOGZK201.CSV"}));
    EXPECT_EQ(QFile(folder.filePath(QStringLiteral("LOGZK201.CSV"))).size(), kMiB);
    EXPECT_FALSE(d.Busy());

    // Logged data already on the card: the question names the files it would replace, and No
    // keeps them.
    QFile logged(folder.filePath(QStringLiteral("LOGZK200.CSV")));
    ASSERT_TRUE(logged.open(QIODevice::WriteOnly));
    logged.write("01/02/24;12:00;23.5\r\n");
    logged.close();
    QFile::remove(folder.filePath(QStringLiteral("LOGZK201.CSV")));
    prompter->paths = {mount.path()};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_TRUE(prompter->texts().last().endsWith(
        QStringLiteral("\r\nOs arquivos existentes em ZLK200 serão substituídos e seus dados perdidos: "
                       "APPZK200.BIN, LOGZK200.CSV.")));
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    EXPECT_EQ(logged.readAll(), QByteArray("01/02/24;12:00;23.5\r\n"));
    logged.close();

    // The size check holds here too.
    d.edTamanhoWN->setText(QStringLiteral("0"));
    prompter->paths = {mount.path()};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Tamanho inválido para o arquivo de dados"));
}
