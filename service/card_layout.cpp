/*
 * Writes the file layout onto a mounted card and supplies the size arithmetic that callers use
 * before writing. Write first lists the program file and data files and counts the space of those
 * already present as reclaimable. It refuses before touching the card when the total does not fit,
 * then removes the old files and writes each new one filled with 0xFF through WriteFilled.
 * WriteFilled calls Step before each kPieceSize piece so a caller can advance progress, up to
 * ProgressMaximum, or cancel. Error and Cancelled are reset on each Write and carry its outcome.
 */
#include "service/card_layout.h"

#include "platform/file_saver.h"
#include "service/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include <sys/stat.h>

bool TZlkCardLayout::SizeAccepted(std::int64_t usable, std::int64_t sizeMiB, std::int64_t count) {
    // The product is computed in 64 bits. For example, 100 MiB × 800 files is 83,886,080,000
    // bytes, which is compared against `usable`.
    if (sizeMiB <= 0 || count < 1 || count > kMaxFiles) return false;
    return sizeMiB * kMiB * count <= usable;
}

std::int64_t TZlkCardLayout::ProposedSizeMiB(std::int64_t total) {
    // For example, a total of 1,000,000,000 bytes leaves 999,926,272 usable, then 999,860,736
    // after 65,536, which is 953 whole MiB. Totals too small for that give 0 rather than a
    // negative size.
    return std::max<std::int64_t>(0, (UsableSize(total) - 65536) / kMiB);
}

QString TZlkCardLayout::DataFileName(int index) {
    // Index 0 gives LOGZK200.CSV and index 799 gives LOGZK999.CSV.
    return QStringLiteral("LOGZK") + QString::number(200 + index) + QStringLiteral(".CSV");
}

QString TZlkCardLayout::CountLimitText() {
    return QStringLiteral("Número de arquivos: de 1 a ") + QString::number(kMaxFiles) + QStringLiteral(" (nomes 8.3).");
}

std::int64_t TZlkCardLayout::FreeBytes(const QString& folder) const {
    QStorageInfo info(folder);
    info.refresh();
    // An invalid storage gives -1, which Write treats as unknown and uses to skip its space check.
    return info.isValid() ? info.bytesAvailable() : -1;
}

bool TZlkCardLayout::WriteFilled(const QString& path, std::int64_t size, QString& reason) {
    FileSaver file(path);
    if (!file.open()) {
        qCWarning(lcService) << "cannot create" << path << file.errorString();
        reason = file.errorString();
        return false;
    }
    const QByteArray piece(kPieceSize, char(0xFF));
    for (std::int64_t done = 0; done < size;) {
        // On cancel, the saver is cancelled and `reason` is left untouched, so Write keeps Error
        // empty.
        if (Step && Step()) {
            Cancelled = true;
            file.cancel();
            return false;
        }
        // The last piece may be shorter. A 65,536-byte file takes 8 full pieces.
        const std::int64_t n = std::min<std::int64_t>(kPieceSize, size - done);
        if (!file.write(piece.constData(), n)) {
            qCWarning(lcService) << "short write on" << path << file.errorString();
            reason = file.errorString();
            return false;
        }
        done += n;
    }
    // Commit syncs the file to the card before it is renamed into place.
    if (!file.commit()) {
        qCWarning(lcService) << "cannot commit" << path << file.errorString();
        reason = file.errorString();
        return false;
    }
    return true;
}

std::int64_t TZlkCardLayout::OccupiedBytes(const QString& path) {
    struct stat st {};
    // lstat does not follow a symlink. st_blocks counts 512-byte units actually allocated, so
    // cluster slack is included.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return std::int64_t(st.st_blocks) * 512;
}

QString TZlkCardLayout::SpaceText(std::int64_t need, std::int64_t available) {
    const auto size = [](std::int64_t bytes) {
        // For example, 1,048,576 bytes prints as "1.0 MB (1048576 bytes)".
        return QString::asprintf("%0.1f MB (%lld bytes)", double(bytes) / double(kMiB), static_cast<long long>(bytes));
    };
    return QStringLiteral("Espaço necessário: ") + size(need) + QStringLiteral("; espaço disponível no cartão: ") +
           size(available) + QStringLiteral(".");
}

bool TZlkCardLayout::Write(const QString& root, const QString& driveText, std::int64_t sizeMiB, int count) {
    Error.clear();
    Cancelled = false;
    const QDir folder(QDir(root).filePath(QStringLiteral("ZLK200")));
    const QString program = folder.filePath(QStringLiteral("APPZK200.BIN"));
    QStringList files{program};
    for (int i = 0; i < count; ++i) files << folder.filePath(DataFileName(i));

    // The files of a layout already on the card are the ones replaced (the user agreed to lose
    // them): their space counts as free. Nothing is written when the new layout cannot fit.
    QStringList replaced;
    std::int64_t replacedBytes = 0;
    for (const QString& file : files) {
        // Only names in the new layout that already exist as files are replaced; other files on
        // the card are left alone.
        if (!QFileInfo(file).isFile()) continue;
        replaced << file;
        replacedBytes += OccupiedBytes(file);
    }
    const std::int64_t dataBytes = sizeMiB * kMiB * count;
    // The free space is measured on the folder's own file system when the folder exists, otherwise
    // on the root.
    const std::int64_t free = FreeBytes(folder.exists() ? folder.path() : root);
    // For example, 10 files of 2 MiB need 65,536 + 20,971,520 = 21,037,056 bytes against free plus
    // replaced space.
    if (free >= 0 && kProgramSize + dataBytes > free + replacedBytes) {
        const std::int64_t available = free + replacedBytes;
        qCWarning(lcService) << "the layout needs" << kProgramSize + dataBytes << "bytes, the card has" << free << "free and"
                             << replacedBytes << "in the files replaced";
        // The message names the binary file when even it alone exceeds the space available, and
        // names the data files otherwise.
        Error = (kProgramSize > available ? QStringLiteral("Não foi possível gravar o arquivo binário.")
                                          : QStringLiteral("Não foi possível gravar o arquivo de dados CSV.")) +
                QStringLiteral("\r\n") + SpaceText(kProgramSize + dataBytes, available);
        return false;
    }
    if (!QDir().mkpath(folder.path())) {
        Error = QStringLiteral("Não foi possível criar o diretório \"ZLK200\" no dispositivo \"") + driveText +
                QStringLiteral("\"");
        return false;
    }
    // Written beside the old files, the new ones would need their space twice.
    for (const QString& file : replaced) {
        QFile old(file);
        // A failed removal stops before any new file is written. Files removed before it stay
        // removed.
        if (!old.remove()) {
            qCWarning(lcService) << "cannot remove" << file << old.errorString();
            Error = WithReason(QStringLiteral("Erro ao gravar arquivos de dados do Zlk no dispositivo ") + driveText,
                               old.errorString());
            return false;
        }
    }
    QString reason;
    if (!WriteFilled(program, kProgramSize, reason)) {
        // Error stays empty on cancel, so callers log nothing for a cancelled run.
        if (!Cancelled) Error = WithReason(QStringLiteral("Não foi possível gravar o arquivo binário."), reason);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Data files are written in index order. A failure leaves the files already written on the
        // card.
        if (!WriteFilled(folder.filePath(DataFileName(i)), sizeMiB * kMiB, reason)) {
            if (!Cancelled) Error = WithReason(QStringLiteral("Não foi possível gravar o arquivo de dados CSV."), reason);
            return false;
        }
    }
    return true;
}
