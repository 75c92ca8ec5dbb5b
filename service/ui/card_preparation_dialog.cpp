/*
 * Builds and drives the card preparation dialog: with a removable disk service it lists drives,
 * formats the chosen one and checks it, and without one it prepares a card already mounted in a
 * folder the user picks. Format, Check and PrepareFolder confirm with the user, set the busy state
 * and return, and their work runs after that. FormatStep and PrepareFolder hand the file writing
 * to StartLayout, which runs TZlkCardLayout::Write on a QThread while a 100 ms timer polls a
 * shared atomic step counter. LayoutEnded joins that thread and calls the stored continuation,
 * which clears busy and emits Finished; m_cancel is atomic because the worker reads it.
 */
#include "service/ui/card_preparation_dialog.h"

#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "service/card_format_check.h"
#include "service/logging.h"
#include "service/ui/sunken_panel.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

QLabel* Panel(QWidget* parent, const char* name) {
    QLabel* label = SunkenPanel(parent, name);
    label->setMinimumWidth(120);
    return label;
}

// Divides by 1048576 (2^20), so 5242880 bytes shows as "5.0 MB".
QString MegaBytes(std::int64_t bytes) { return QString::asprintf("%0.1f MB", double(bytes) / 1048576.0); }

// A size as the questions give it: megabytes, or gigabytes from 1 GB on.
QString SizeText(std::int64_t bytes) {
    // The switch is at 1024 MiB: 2147483648 bytes gives "2.0 GB", while 1073741823 bytes rounds to
    // "1024.0 MB".
    if (bytes >= 1024 * 1048576LL) return QString::asprintf("%0.1f GB", double(bytes) / (1024.0 * 1048576.0));
    return MegaBytes(bytes);
}

QString DriveItem(const RemovableDrive& d) {
    QString text = d.Device;
    // The label is added in parentheses only when it has non-blank characters; otherwise the item
    // is the bare device path.
    if (!d.Label.trimmed().isEmpty()) text += QStringLiteral(" (") + d.Label + QStringLiteral(")");
    return text;
}

bool IsFat(const QByteArray& type) {
    // The type is lowered first, so "VFAT" or "FAT32" match as well.
    const QByteArray t = type.toLower();
    return t == "vfat" || t == "msdos" || t == "fat" || t == "fat16" || t == "fat32";
}

TFormDlgMMCFormat::CardFolder CardFolderFromMountTable(const QString& folder) {
    TFormDlgMMCFormat::CardFolder card;
    QStorageInfo info(folder);
    info.refresh();
    // A folder on no mounted file system returns a default CardFolder with an empty Root, which
    // PrepareFolder turns down as not FAT.
    if (!info.isValid()) return card;
    card.Root = info.rootPath();
    card.Device = QString::fromLocal8Bit(info.device());
    // An absolute device path is replaced by its canonical path, resolving a symbolic link to the
    // real node; when canonicalFilePath gives an empty string the reported path is kept.
    if (const QString real = QFileInfo(card.Device).canonicalFilePath(); card.Device.startsWith(u'/') && !real.isEmpty())
        card.Device = real;
    card.FileSystem = QString::fromLatin1(info.fileSystemType());
    card.TotalBytes = info.bytesTotal();
    // The same rule as the disk service's: no system mount, nor a disk that holds one.
    card.SystemDisk = IsOnSystemDisk(card.Device, card.Root, MountedVolumes());
    return card;
}

} // namespace

TFormDlgMMCFormat::TFormDlgMMCFormat(RemovableDiskService* service, QWidget* parent) : QDialog(parent), m_service(service) {
    setWindowTitle(QStringLiteral("Formatar cartão de memória"));
    resize(608, 434);
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Dispositivos disponíveis"), this));
    lstbxDrivers = new QListWidget(this);
    lstbxDrivers->setObjectName(QStringLiteral("lstbxDrivers"));
    left->addWidget(lstbxDrivers, 1);
    auto* driveBox = new QGroupBox(this);
    auto* dataForm = new QFormLayout(driveBox);
    pnCapacidade = Panel(driveBox, "pnCapacidade");
    pnLivre = Panel(driveBox, "pnLivre");
    pnSerial = Panel(driveBox, "pnSerial");
    pnSistema = Panel(driveBox, "pnSistema");
    pnVolume = Panel(driveBox, "pnVolume");
    pnDrive = Panel(driveBox, "pnDrive");
    dataForm->addRow(QStringLiteral("Capacidade"), pnCapacidade);
    dataForm->addRow(QStringLiteral("Espaço livre"), pnLivre);
    dataForm->addRow(QStringLiteral("Número de série"), pnSerial);
    dataForm->addRow(QStringLiteral("Sistema de arquivos"), pnSistema);
    dataForm->addRow(QStringLiteral("Nome do volume"), pnVolume);
    dataForm->addRow(QStringLiteral("Dispositivo"), pnDrive);
    left->addWidget(driveBox);
    btAtualizar = new QPushButton(QStringLiteral("Atualizar dispositivos"), this);
    left->addWidget(btAtualizar);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QIcon information = style()->standardIcon(QStyle::SP_MessageBoxInformation);

    // With the disk service.
    pnNTFormat = new QWidget(this);
    pnNTFormat->setObjectName(QStringLiteral("pnNTFormat"));
    auto* nt = new QVBoxLayout(pnNTFormat);
    nt->setContentsMargins(0, 0, 0, 0);
    auto* ntIcon = new QLabel(pnNTFormat);
    ntIcon->setPixmap(warning.pixmap(32));
    nt->addWidget(ntIcon);
    auto* ntForm = new QFormLayout;
    edTamanho = new QLineEdit(pnNTFormat);
    edTamanho->setObjectName(QStringLiteral("edTamanho"));
    // edNumArquivos starts in the service panel and is moved to the folder panel later in the
    // constructor when there is no service.
    edNumArquivos = new QLineEdit(QStringLiteral("1"), pnNTFormat);
    edNumArquivos->setObjectName(QStringLiteral("edNumArquivos"));
    auto* ntSize = new QHBoxLayout;
    ntSize->addWidget(edTamanho);
    ntSize->addWidget(new QLabel(QStringLiteral("MB"), pnNTFormat));
    ntForm->addRow(QStringLiteral("Tamanho do arquivo de dados"), ntSize);
    ntForm->addRow(QStringLiteral("Número de arquivos"), edNumArquivos);
    nt->addLayout(ntForm);
    auto* limit = new QLabel(TZlkCardLayout::CountLimitText(), pnNTFormat);
    limit->setWordWrap(true);
    nt->addWidget(limit);
    auto* ntButtons = new QHBoxLayout;
    btFormatar = new QPushButton(QStringLiteral("Formatar"), pnNTFormat);
    btVerificar = new QPushButton(QStringLiteral("Verificar"), pnNTFormat);
    ntButtons->addWidget(btFormatar);
    ntButtons->addWidget(btVerificar);
    nt->addLayout(ntButtons);
    nt->addWidget(new QLabel(QStringLiteral("Informações do processamento"), pnNTFormat));
    mmLog = new QPlainTextEdit(pnNTFormat);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    nt->addWidget(mmLog, 1);
    right->addWidget(pnNTFormat, 1);

    // Without it: a card already formatted and mounted is prepared in its folder.
    pnWNFormat = new QWidget(this);
    pnWNFormat->setObjectName(QStringLiteral("pnWNFormat"));
    auto* wn = new QVBoxLayout(pnWNFormat);
    wn->setContentsMargins(0, 0, 0, 0);
    auto* wnIcon = new QLabel(pnWNFormat);
    wnIcon->setPixmap(information.pixmap(32));
    wn->addWidget(wnIcon);
    auto* wnText = new QLabel(QStringLiteral("Serviço de discos removíveis indisponível: indique a pasta onde o cartão, "
                                             "já formatado FAT, está montado."),
                              pnWNFormat);
    wnText->setWordWrap(true);
    wn->addWidget(wnText);
    auto* wnForm = new QFormLayout;
    edTamanhoWN = new QLineEdit(QStringLiteral("1"), pnWNFormat);
    edTamanhoWN->setObjectName(QStringLiteral("edTamanhoWN"));
    auto* wnSize = new QHBoxLayout;
    wnSize->addWidget(edTamanhoWN);
    wnSize->addWidget(new QLabel(QStringLiteral("MB"), pnWNFormat));
    wnForm->addRow(QStringLiteral("Tamanho do arquivo de dados"), wnSize);
    wn->addLayout(wnForm);
    btFormatarWN = new QPushButton(QStringLiteral("Formatar..."), pnWNFormat);
    wn->addWidget(btFormatarWN);
    wn->addStretch(1);
    right->addWidget(pnWNFormat, 1);

    pbProgresso = new QProgressBar(this);
    pbProgresso->setRange(0, 100);
    pbProgresso->setValue(0);
    right->addWidget(pbProgresso);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    right->addWidget(btFechar, 0, Qt::AlignRight);
    top->addLayout(right, 1);

    // SelectDrive is fed by the list's row changes; ListDrives blocks this signal while refilling
    // and calls SelectDrive itself.
    connect(lstbxDrivers, &QListWidget::currentRowChanged, this, &TFormDlgMMCFormat::SelectDrive);
    connect(btAtualizar, &QPushButton::clicked, this, [this] {
        if (!ListDrives()) ShowError(QStringLiteral("Não foi possível obter a lista de drivers removíveis."));
    });
    connect(btFormatar, &QPushButton::clicked, this, &TFormDlgMMCFormat::Format);
    connect(btVerificar, &QPushButton::clicked, this, &TFormDlgMMCFormat::Check);
    connect(btFormatarWN, &QPushButton::clicked, this, &TFormDlgMMCFormat::PrepareFolder);
    connect(btFechar, &QPushButton::clicked, this, [this] {
        if (m_busy)
            AskCancel();
        else
            reject();
    });

    // The mount-table lookup is the default; a test can replace CardFolderOf after construction,
    // before PrepareFolder runs.
    CardFolderOf = CardFolderFromMountTable;
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &TFormDlgMMCFormat::ShowLayoutProgress);
    // A null service, or one whose listing fails, counts as no service, so the folder panel is
    // shown instead of the format panel.
    m_hasService = m_service && ListDrives();
    pnNTFormat->setVisible(m_hasService);
    pnWNFormat->setVisible(!m_hasService);
    // The file count edit is shared by both panels: it is reparented to the visible one and,
    // without a service, added to the folder form.
    edNumArquivos->setParent(m_hasService ? pnNTFormat : pnWNFormat);
    if (!m_hasService) {
        wnForm->addRow(QStringLiteral("Número de arquivos"), edNumArquivos);
        // Without a service the drive list and refresh stay off; SetBusy keeps them off when busy
        // ends.
        lstbxDrivers->setEnabled(false);
        btAtualizar->setEnabled(false);
    }
}

bool TFormDlgMMCFormat::ListDrives() {
    if (!m_service) return false;
    std::vector<RemovableDrive> drives;
    // On failure m_drives and the list keep their previous contents.
    if (!m_service->ListDrives(drives)) return false;
    m_drives = std::move(drives);
    // The blocker stops clear and setCurrentRow from calling SelectDrive on a half-built list; the
    // first drive is then selected explicitly. With no drives the panels keep their previous text.
    const QSignalBlocker block(lstbxDrivers);
    lstbxDrivers->clear();
    for (const RemovableDrive& d : m_drives) lstbxDrivers->addItem(DriveItem(d));
    if (!m_drives.empty()) {
        lstbxDrivers->setCurrentRow(0);
        SelectDrive(0);
    }
    return true;
}

const RemovableDrive* TFormDlgMMCFormat::Selected() const {
    const int row = lstbxDrivers->currentRow();
    // Null when no row is current (-1) or the row is past m_drives.
    return row >= 0 && row < int(m_drives.size()) ? &m_drives[std::size_t(row)] : nullptr;
}

void TFormDlgMMCFormat::SelectDrive(int row) {
    // Ignored while busy, so the panels and the size proposals don't change under a running job.
    if (m_busy || row < 0 || row >= int(m_drives.size())) return;
    const RemovableDrive& d = m_drives[std::size_t(row)];
    pnDrive->setText(d.Device);
    pnVolume->setText(QStringLiteral("(Indisponível)"));
    // A drive of unknown size shows only its device and "(Indisponível)"; the other panels and the
    // size edits keep what the previous drive left.
    if (d.TotalBytes <= 0) return;
    pnCapacidade->setText(MegaBytes(d.TotalBytes));
    pnLivre->setText(MegaBytes(d.FreeBytes));
    // Two upper-case hex halves of four digits: a serial of 0x1A2B3C4D shows "1A2B-3C4D".
    pnSerial->setText(QStringLiteral("%1-%2")
                          .arg(d.Serial >> 16, 4, 16, QLatin1Char('0'))
                          .arg(d.Serial & 0xFFFF, 4, 16, QLatin1Char('0'))
                          .toUpper());
    pnSistema->setText(d.FileSystem);
    pnVolume->setText(d.Label);
    // The same proposal goes to both size edits, and the file count is reset to 1.
    const QString proposal = QString::number(TZlkCardLayout::ProposedSizeMiB(d.TotalBytes));
    edTamanho->setText(proposal);
    edTamanhoWN->setText(proposal);
    edNumArquivos->setText(QStringLiteral("1"));
}

TFormDlgMMCFormat::~TFormDlgMMCFormat() {
    // A layout still being written stops at its next piece.
    if (m_worker) {
        m_cancel = true;
        // wait blocks until the thread has ended, so the QThread and the members its lambda uses
        // outlive it before the delete.
        m_worker->wait();
        delete m_worker;
    }
}

void TFormDlgMMCFormat::SetBusy(bool on) {
    m_busy = on;
    for (QPushButton* b : {btAtualizar, btFormatar, btVerificar, btFormatarWN}) b->setEnabled(!on);
    // Refresh stays disabled without a service even when busy ends.
    if (!m_hasService) btAtualizar->setEnabled(false);
    lstbxDrivers->setEnabled(!on && m_hasService);
}

void TFormDlgMMCFormat::Log(const QString& line) { mmLog->appendPlainText(line); }

bool TFormDlgMMCFormat::AskCancel() {
    // Only raises the flag; the running step sees it through its callbacks. Returns whether the
    // user confirmed.
    if (!Ask(QStringLiteral("Confirma cancelamento?"))) return false;
    m_cancel = true;
    return true;
}

bool TFormDlgMMCFormat::SizesFrom(QLineEdit* sizeEdit, std::int64_t usable, std::int64_t& size, int& count) {
    bool okSize = false, okCount = false;
    // Both fields are trimmed and read as integers, so "1.5" or an empty field fails; the count
    // always comes from the shared edNumArquivos, whichever size edit is given.
    size = sizeEdit->text().trimmed().toLongLong(&okSize);
    count = edNumArquivos->text().trimmed().toInt(&okCount);
    if (!okSize || !okCount || !TZlkCardLayout::SizeAccepted(usable, size, count)) {
        ShowError(QStringLiteral("Tamanho inválido para o arquivo de dados"));
        sizeEdit->setFocus();
        return false;
    }
    return true;
}

void TFormDlgMMCFormat::Finish(bool ok) {
    SetBusy(false);
    emit Finished(ok);
}

void TFormDlgMMCFormat::ShowLayoutProgress() {
    // The floor of 1 avoids a division by zero and steps are capped at the maximum; the bar runs
    // 0..1000, so 100 steps of a maximum of 400 give 100*1000/400 = 250, a quarter.
    const std::int64_t maximum = std::max<std::int64_t>(1, m_layout->ProgressMaximum(m_lastSize, m_lastCount));
    pbProgresso->setValue(int(std::min<std::int64_t>(m_layoutSteps, maximum) * 1000 / maximum));
}

void TFormDlgMMCFormat::StartLayout(const QString& root, const QString& driveText, std::function<void(bool)> then) {
    // Held until LayoutEnded calls it once with the write result.
    m_afterLayout = std::move(then);
    m_layoutSteps = 0;
    m_layoutWritten = false;
    // The range becomes 0..1000 for finer steps; LayoutEnded puts back 0..100 for the format and
    // check percentages.
    pbProgresso->setRange(0, 1000);
    pbProgresso->setValue(0);
    // Runs on the worker: counts the pieces and passes the cancel on.
    m_layout->Step = [this] {
        ++m_layoutSteps;
        return m_cancel.load();
    };
    // Copies taken here so the worker uses the values as they were at the start, not the members.
    TZlkCardLayout* layout = m_layout;
    const std::int64_t size = m_lastSize;
    const int count = m_lastCount;
    m_worker = QThread::create(
        [this, layout, root, driveText, size, count] { m_layoutWritten = layout->Write(root, driveText, size, count); });
    // With this as context, finished, emitted from the worker, reaches LayoutEnded queued on the
    // dialog's thread.
    connect(m_worker, &QThread::finished, this, &TFormDlgMMCFormat::LayoutEnded);
    // The timer starts before the worker so the polling covers the whole run.
    m_progressTimer->start();
    m_worker->start();
}

void TFormDlgMMCFormat::LayoutEnded() {
    m_progressTimer->stop();
    // wait after finished makes sure the thread has fully returned before it is deleted.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // One last update after the timer stopped, so the bar shows the final step count.
    ShowLayoutProgress();
    // Clearing Step drops the lambda that captures this dialog.
    m_layout->Step = nullptr;
    btFechar->setText(QStringLiteral("Fechar"));
    pbProgresso->setRange(0, 100);
    // The continuation is moved out and the member cleared before the call, so the member is empty
    // while then runs and after it.
    const auto then = std::move(m_afterLayout);
    m_afterLayout = nullptr;
    then(m_layoutWritten);
}

bool TFormDlgMMCFormat::Format() {
    const RemovableDrive* drive = Selected();
    // Without a service, while busy, or with no drive selected nothing starts and false is
    // returned.
    if (!m_hasService || m_busy || !drive) return false;
    std::int64_t size = 0;
    int count = 0;
    if (!SizesFrom(edTamanho, TZlkCardLayout::UsableSize(drive->TotalBytes), size, count)) return false;
    // The device, its model and its size, so that nobody formats the wrong disk.
    const QString model = drive->Model.isEmpty() ? QStringLiteral("modelo desconhecido") : drive->Model;
    if (!Ask(QStringLiteral("Tem certeza que deseja formatar a mídia presente no dispositivo \"") + drive->Device +
                 QStringLiteral("\" (") + model + QStringLiteral(", ") + SizeText(drive->TotalBytes) +
                 QStringLiteral(")?\r\nToda a informação contida nesse dispositivo será destruída."),
             0, true, false))
        return false;
    // The drive is copied by value because ListDrives later replaces m_drives, which would leave
    // the pointer dangling; the queued lambda keeps its own copy.
    const RemovableDrive chosen = *drive;
    SetBusy(true);
    m_cancel = false;
    mmLog->clear();
    pbProgresso->setRange(0, 100);
    pbProgresso->setValue(0);
    btFechar->setText(QStringLiteral("Cancelar"));
    m_lastSize = size;
    m_lastCount = count;
    // The zero-delay timer lets the click handler return first; FormatStep runs on the next pass
    // of the event loop.
    QTimer::singleShot(0, this, [this, chosen] { FormatStep(chosen); });
    return true;
}

void TFormDlgMMCFormat::FormatStep(const RemovableDrive& drive) {
    const auto log = [this](const QString& line) { Log(line); };
    // An empty root means the format or mount did not succeed: the dialog leaves busy, relists the
    // drives and reports false.
    const QString root = FormatAndMountCard(
        *m_service, drive, log, [this](int percent) { pbProgresso->setValue(percent); }, [this] { return m_cancel.load(); });
    if (root.isEmpty()) {
        btFechar->setText(QStringLiteral("Fechar"));
        SetBusy(false);
        ListDrives(); // after the busy state, so the drive's panels show its new state
        emit Finished(false);
        return;
    }
    // On success the layout is written under the new mount root, with the device as the drive
    // text.
    StartLayout(root, drive.Device, [this, drive, log](bool written) {
        // The result combines the written flag with the layout's Error text.
        const bool ok = FinishCardLayout(*m_service, drive, written, m_layout->Error, log);
        SetBusy(false);
        ListDrives();
        emit Finished(ok);
    });
}

bool TFormDlgMMCFormat::Check() {
    const RemovableDrive* drive = Selected();
    if (!m_hasService || m_busy || !drive) return false;
    SetBusy(true);
    m_cancel = false;
    mmLog->clear();
    pbProgresso->setRange(0, 100);
    // Only the drive's Id is captured by value, not a pointer into m_drives.
    QTimer::singleShot(0, this, [this, id = drive->Id] { CheckStep(id); });
    return true;
}

void TFormDlgMMCFormat::CheckStep(const QString& id) {
    TMagFmtChkDsk fmt(m_service);
    // Each report from CheckDisk passes m_cancel back through the cancel out-parameter, which is
    // how a confirmed cancel reaches the check.
    fmt.onInfoEvent = [this](const QString& text, bool& cancel) {
        Log(text);
        cancel = m_cancel;
    };
    fmt.onProgressEvent = [this](int percent, bool& cancel) {
        pbProgresso->setValue(percent);
        cancel = m_cancel;
    };
    const bool ok = fmt.CheckDisk(id);
    if (ok) {
        Log(QStringLiteral("Dispositivo sem problemas."));
    } else {
        Log(QStringLiteral("Falha na verificação."));
        // The file system error line is added only when the check failed.
        if (fmt.FileSysProblem) Log(QStringLiteral("O dispositivo apresenta erro(s)!"));
    }
    // Check never changed the close button's text, so Finish only clears busy and emits.
    Finish(ok);
}

bool TFormDlgMMCFormat::PrepareFolder() {
    if (m_busy) return false;
    // An empty name means the folder question was dismissed.
    const QString folder = CurrentPrompter().folderName(QStringLiteral("Pasta do cartão de memória"), QString());
    if (folder.isEmpty()) return false;
    // Without a lookup the folder gets an empty CardFolder, which the FAT test below turns down.
    const CardFolder card = CardFolderOf ? CardFolderOf(folder) : CardFolder();
    // Never a system disk (an EFI system partition is FAT too), on the disk service's rule.
    if (card.SystemDisk) {
        ShowError(QStringLiteral("A pasta indicada está em um disco do sistema (") + card.Device +
                  QStringLiteral(", montado em ") + card.Root + QStringLiteral(") e não pode ser usada como cartão."));
        return false;
    }
    // Checked after the system disk test, so a FAT system partition gets the system message; a
    // file system such as "ext4" ends here.
    if (card.Root.isEmpty() || !IsFat(card.FileSystem.toLatin1())) {
        ShowError(QStringLiteral("A pasta indicada não está em um cartão formatado FAT."));
        return false;
    }
    std::int64_t size = 0;
    int count = 0;
    if (!SizesFrom(edTamanhoWN, TZlkCardLayout::UsableSize(card.TotalBytes), size, count)) return false;
    // The files of the layout already there are named: their data would be lost.
    const QDir zlk(QDir(card.Root).filePath(QStringLiteral("ZLK200")));
    QStringList existing;
    QStringList names{QStringLiteral("APPZK200.BIN")};
    // The names checked are APPZK200.BIN and one data file per requested count; other files in
    // ZLK200 are not named.
    for (int i = 0; i < count; ++i) names << TZlkCardLayout::DataFileName(i);
    for (const QString& name : names)
        if (QFileInfo::exists(zlk.filePath(name))) existing << name;
    QString question = QStringLiteral("Preparar o cartão de memória na pasta \"") + card.Root +
                       QStringLiteral("\" (dispositivo ") + card.Device + QStringLiteral(", ") + SizeText(card.TotalBytes) +
                       QStringLiteral(")?");
    // The loss warning is appended only when at least one of those files exists.
    if (!existing.isEmpty())
        question += QStringLiteral("\r\nOs arquivos existentes em ZLK200 serão substituídos e seus dados perdidos: ") +
                    existing.join(QStringLiteral(", ")) + QStringLiteral(".");
    if (!Ask(question, 0, true, false)) return false;
    SetBusy(true);
    m_cancel = false;
    btFechar->setText(QStringLiteral("Cancelar"));
    m_lastSize = size;
    m_lastCount = count;
    // With no device listing the mount root serves as the drive text as well.
    StartLayout(card.Root, card.Root, [this](bool written) {
        // What was written reaches the card before the user is told to pull it.
        ::sync();
        SetBusy(false);
        if (!written) {
            // A false result with an empty Error shows nothing.
            if (!m_layout->Error.isEmpty()) ShowError(m_layout->Error);
        } else {
            ShowInfo(QStringLiteral("Ok") + QStringLiteral("\r\n") + QStringLiteral("Cartão pronto para uso."));
        }
        emit Finished(written);
    });
    return true;
}

void TFormDlgMMCFormat::done(int result) {
    // Closing while busy is refused unless the user cancels what runs.
    if (m_busy) {
        AskCancel();
        return;
    }
    // Reached only when idle, so Escape, reject and accept close normally then.
    QDialog::done(result);
}

void TFormDlgMMCFormat::closeEvent(QCloseEvent* event) {
    // The window-close event is ignored while busy; AskCancel only requests the cancel, so the
    // window stays until the work ends.
    if (m_busy) {
        AskCancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
