#include "service/card_layout.h"

#include "platform/file_saver.h"
#include "service/logging.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

bool TZlkCardLayout::SizeAccepted(std::int64_t usable, std::int64_t sizeMiB, std::int64_t count) {
    if (sizeMiB <= 0 || count < 1 || count > kMaxFiles) return false;
    return sizeMiB * kMiB * count <= usable;
}

std::int64_t TZlkCardLayout::ProposedSizeMiB(std::int64_t total) {
    return std::max<std::int64_t>(0, (UsableSize(total) - 65536) / kMiB);
}

QString TZlkCardLayout::DataFileName(int index) {
    return QStringLiteral("LOGZK") + QString::number(200 + index) + QStringLiteral(".CSV");
}

QString TZlkCardLayout::CountLimitText() {
    return QStringLiteral("Número de arquivos: de 1 a ") + QString::number(kMaxFiles) + QStringLiteral(" (nomes 8.3).");
}

std::int64_t TZlkCardLayout::FreeBytes(const QString& folder) const {
    QStorageInfo info(folder);
    info.refresh();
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
        if (Step && Step()) {
            Cancelled = true;
            file.cancel();
            return false;
        }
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

bool TZlkCardLayout::Write(const QString& root, const QString& driveText, std::int64_t sizeMiB, int count) {
    Error.clear();
    Cancelled = false;
    const QString folder = QDir(root).filePath(QStringLiteral("ZLK200"));
    if (!QDir().mkpath(folder)) {
        Error = QStringLiteral("Não foi possível criar o diretório \"ZLK200\" no dispositivo \"") + driveText +
                QStringLiteral("\"");
        return false;
    }
    QString reason;
    if (!WriteFilled(QDir(folder).filePath(QStringLiteral("APPZK200.BIN")), kProgramSize, reason)) {
        if (!Cancelled) Error = WithReason(QStringLiteral("Não foi possível gravar o arquivo binário."), reason);
        return false;
    }
    // The folder and the program file took their clusters: the data files must still fit.
    const std::int64_t need = sizeMiB * kMiB * count;
    const std::int64_t free = FreeBytes(folder);
    if (free >= 0 && need > free) {
        qCWarning(lcService) << "data files need" << need << "bytes, the card has" << free;
        Error = QStringLiteral("Não foi possível gravar o arquivo de dados CSV.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!WriteFilled(QDir(folder).filePath(DataFileName(i)), sizeMiB * kMiB, reason)) {
            if (!Cancelled) Error = WithReason(QStringLiteral("Não foi possível gravar o arquivo de dados CSV."), reason);
            return false;
        }
    }
    return true;
}
