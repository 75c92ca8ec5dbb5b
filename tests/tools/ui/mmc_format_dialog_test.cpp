// The card preparation dialog on the fake disk service: the drive panels and the proposal, the
// size check, format and layout with the log in order, cancel while the files are written, the
// check's findings, and the panel without a service.
#include "tests/support/fake_disk_service.h"
#include "tests/support/scripted_prompter.h"
#include "tools/ui/form_dlg_mmc_format.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Short alias for the card layout's MiB, used for the sizes below.
constexpr std::int64_t kMiB = TZlkCardLayout::kMiB;

// Each test builds its own dialog on a fake service with two drives. The first has full sizes; the
// blank one has only an Id and a Device. The scripted prompter answers the dialog's questions and
// records their texts.
class FormatDialog : public ::testing::Test {
protected:
    void SetUp() override {
        RemovableDrive card;
        card.Id = QStringLiteral("sdz1");
        card.Device = QStringLiteral("/dev/sdz1");
        card.Label = QStringLiteral("CARTAO");
        card.FileSystem = QStringLiteral("FAT16");
        // This is 8 MiB plus 139264 bytes, or 8527872 bytes. The first test expects it shown as
        // "8.1 MB" and proposed as one data file of 8.
        card.TotalBytes = 8 * kMiB + 73728 + 65536;
        card.FreeBytes = 3 * kMiB;
        // Shown as "ABCD-1234": the two 16-bit halves in hexadecimal, joined by a dash.
        card.Serial = 0xABCD1234;
        RemovableDrive blank;
        blank.Id = QStringLiteral("sdy");
        blank.Device = QStringLiteral("/dev/sdy");
        service.drives = {card, blank};
        // The fake mounts the card here, so files the dialog writes land under mount.path().
        service.mountFolder = mount.path();
    }
    // Splitting on newlines makes the empty strings in the expectations stand for blank log lines.
    QStringList Log(const TFormDlgMMCFormat& d) const { return d.mmLog->toPlainText().split(u'\n'); }

    QTemporaryDir mount;
    FakeDiskService service;
    ScopedPrompter prompter;
};

} // namespace

TEST_F(FormatDialog, ShowsTheDriveAndProposesWhatFits) {
    // Constructing the dialog lists the drives and selects the first row, which fills the panels
    // checked below.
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
    // 3 files of 3 MiB need 9 MiB, more than the 8 MiB the card offers.
    d.edNumArquivos->setText(QStringLiteral("3"));
    EXPECT_FALSE(d.Format());
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Tamanho inválido para o arquivo de dados")});
    // The size check runs before the confirmation question, so the service is never asked to
    // format.
    EXPECT_FALSE(service.calls.contains(QStringLiteral("Format sdz1 ZLK200")));

    // The blank drive has no sizes: its volume is unknown.
    d.lstbxDrivers->setCurrentRow(1);
    // The blank drive's sizes were left unset, which the dialog reports as unavailable.
    EXPECT_EQ(d.pnVolume->text(), QStringLiteral("(Indisponível)"));
    EXPECT_EQ(d.pnDrive->text(), QStringLiteral("/dev/sdy"));
}

TEST_F(FormatDialog, FormatsAndPreparesTheCard) {
    TFormDlgMMCFormat d(&service);
    d.edTamanho->setText(QStringLiteral("2"));
    d.edNumArquivos->setText(QStringLiteral("4"));
    // Answering No to the confirmation leaves Format false with no call to the service.
    prompter->answers = {IDNO};
    EXPECT_FALSE(d.Format());
    EXPECT_EQ(prompter->texts().last(),
              QStringLiteral("Tem certeza que deseja formatar a mídia presente no dispositivo \"/dev/sdz1\"?\r\n"
                             "Toda a informação contida nesse dispositivo será destruída."));
    EXPECT_FALSE(service.calls.contains(QStringLiteral("Format sdz1 ZLK200")));

    prompter->answers = {IDYES};
    ASSERT_TRUE(d.Format());
    EXPECT_EQ(Log(d), (QStringList{"Formatando /dev/sdz1 ...", "Iniciando formatação", "mkfs.fat: FAT16, label ZLK200",
                                   "Estrutura criada.", "Formatação concluída com sucesso", "Formatação bem-sucedida.", "",
                                   "Gerando arquivos para Zlk...", "Geração completa.", "", "Ok. Cartão pronto para uso."}));
    // Starting from the Format call shows the order: format, mount, write, sync and unmount, then
    // a fresh drive list.
    const QStringList tail = service.calls.mid(service.calls.indexOf(QStringLiteral("Format sdz1 ZLK200")));
    EXPECT_EQ(tail, (QStringList{"Format sdz1 ZLK200", "Mount sdz1", "SyncAndUnmount sdz1", "ListDrives"}));
    const QDir folder(mount.filePath(QStringLiteral("ZLK200")));
    // 4 data files are named LOGZK200 to LOGZK203, alongside APPZK200.BIN.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{"APPZK200.BIN", "LOGZK200.CSV", "LOGZK201.CSV", "LOGZK202.CSV", "LOGZK203.CSV"}));
    // Each data file is written at the requested size, here 2 MiB.
    EXPECT_EQ(QFile(folder.filePath(QStringLiteral("LOGZK203.CSV"))).size(), 2 * kMiB);
    if (const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR"); !shots.isEmpty())
        d.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/card_preparation_dialog.png"));
    EXPECT_FALSE(d.Busy());
    EXPECT_TRUE(d.btFormatar->isEnabled());
}

TEST_F(FormatDialog, CancelWhileWritingLeavesTheCardUnmountedAndNotReady) {
    TFormDlgMMCFormat d(&service);
    d.edTamanho->setText(QStringLiteral("2"));
    bool closingRefused = false;
    QString caption;
    // While it runs the close button reads "Cancelar"; closing asks, and Yes cancels.
    QTimer::singleShot(0, &d, [&] {
        caption = d.btFechar->text();
        d.reject();
        // Busy() is still true right after reject(), so the dialog did not close mid-write; the
        // cancel is noticed later.
        closingRefused = d.Busy();
    });
    prompter->answers = {IDYES, IDYES}; // the format question, then "Confirma cancelamento?"
    EXPECT_FALSE(d.Format());
    EXPECT_TRUE(closingRefused);
    EXPECT_EQ(caption, QStringLiteral("Cancelar"));
    EXPECT_TRUE(prompter->texts().contains(QStringLiteral("Confirma cancelamento?")));
    EXPECT_FALSE(Log(d).contains(QStringLiteral("Ok. Cartão pronto para uso.")));
    // The card is still synced and unmounted after a cancel.
    EXPECT_TRUE(service.calls.contains(QStringLiteral("SyncAndUnmount sdz1")));
    // No data file is left behind, and the log lacks the ready line.
    EXPECT_FALSE(QFile::exists(mount.filePath(QStringLiteral("ZLK200/LOGZK200.CSV"))));
    EXPECT_EQ(d.btFechar->text(), QStringLiteral("Fechar"));
}

TEST_F(FormatDialog, CheckReportsProblems) {
    TFormDlgMMCFormat d(&service);
    EXPECT_TRUE(d.Check());
    EXPECT_EQ(Log(d), (QStringList{"Verificação concluída", "Dispositivo sem problemas."}));
    // Any line the check reports counts as a failure and is logged before the summary.
    service.checkLines = {QStringLiteral("Errors found in the file system of /dev/sdz1")};
    EXPECT_FALSE(d.Check());
    EXPECT_EQ(Log(d), (QStringList{"Errors found in the file system of /dev/sdz1", "Verificação concluída",
                                   "Falha na verificação.", "O dispositivo apresenta erro(s)!"}));
}

TEST_F(FormatDialog, WithoutTheServiceAFolderThatIsNoFatCardIsRefused) {
    // A failed listing makes the dialog start in the panel without the service.
    service.listFails = true;
    TFormDlgMMCFormat d(&service);
    EXPECT_FALSE(d.HasService());
    EXPECT_TRUE(d.pnNTFormat->isHidden());
    EXPECT_FALSE(d.lstbxDrivers->isEnabled());
    // The folder question is answered with the temporary folder, which the default FatCardRoot
    // does not place on a FAT card.
    prompter->paths = {mount.path()};
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("A pasta indicada não está em um cartão formatado FAT."));
    EXPECT_FALSE(QDir(mount.filePath(QStringLiteral("ZLK200"))).exists());
}

TEST_F(FormatDialog, WithoutTheServiceAMountedFatCardIsPreparedInItsRoot) {
    service.listFails = true;
    TFormDlgMMCFormat d(&service);
    QString asked;
    // Maps the chosen subfolder to the card root, so ZLK200 is created at mount.path(), not inside
    // "sub".
    d.FatCardRoot = [&](const QString& folder) {
        asked = folder;
        return mount.path();
    };
    // Without the service the size comes from edTamanhoWN: 2 files of 1 MiB.
    d.edTamanhoWN->setText(QStringLiteral("1"));
    d.edNumArquivos->setText(QStringLiteral("2"));
    prompter->paths = {mount.filePath(QStringLiteral("sub"))};
    ASSERT_TRUE(d.PrepareFolder());
    EXPECT_EQ(asked, mount.filePath(QStringLiteral("sub")));
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Ok\r\nCartão pronto para uso."));
    const QDir folder(mount.filePath(QStringLiteral("ZLK200")));
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), (QStringList{"APPZK200.BIN", "LOGZK200.CSV", "LOGZK201.CSV"}));
    EXPECT_EQ(QFile(folder.filePath(QStringLiteral("LOGZK201.CSV"))).size(), kMiB);
    EXPECT_FALSE(d.Busy());

    // The size check holds here too.
    d.edTamanhoWN->setText(QStringLiteral("0"));
    prompter->paths = {mount.path()};
    // A size of 0 is refused with the same message as an oversized request.
    EXPECT_FALSE(d.PrepareFolder());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Tamanho inválido para o arquivo de dados"));
}
