/*
 * Formats and checks a card through the removable-disk service, turning the numbered reports the
 * service passes to a callback into progress calls and log lines. FormatDrive and CheckDisk each
 * give the service a lambda. That lambda sends code 0 to Progress and every other code through
 * FormatReportText or CheckReportText to Info, and both of those forward to the caller's handlers.
 * The handler's cancel flag becomes the lambda's return value. m_done records that a code 11
 * report arrived, so a run that returns without one counts as failed. The free functions split
 * card preparation into format-and-mount and sync-and-unmount, with the layout written between
 * them.
 */
#include "service/card_format_check.h"

#include "service/card_layout.h"
#include "service/logging.h"

// Codes 0 and 15 give nothing, code 14 passes the service's own text trimmed, and code 11 chooses
// its message on `value`. An unlisted code such as 42 gives "Formatação (42)".
QString TMagFmtChkDsk::FormatReportText(int code, int value, const QString& text) {
    switch (code) {
    case 0: return {};
    case 1: return QStringLiteral("Estrutura criada.");
    case 6: return QStringLiteral("Privilégios insuficientes para formatar");
    case 9: return QStringLiteral("Formatação rápida não permitida");
    case 11:
        return value ? QStringLiteral("Formatação concluída com sucesso")
                     : QStringLiteral("Erro. O processo não pode ser concluído.");
    case 14: return text.trimmed();
    case 15: return {};
    case 16: return QStringLiteral("Erro. Falha na estrutura");
    default: return QStringLiteral("Formatação (") + QString::number(code) + QStringLiteral(")");
    }
}

QString TMagFmtChkDsk::CheckReportText(int code, int value, const QString& text) {
    switch (code) {
    case 0: return {};
    case 11: return value ? QStringLiteral("Verificação concluída") : QStringLiteral("Impossível concluir a verificação");
    case 14: return text.trimmed();
    default: return QStringLiteral("Verificação (") + QString::number(code) + QStringLiteral(")");
    }
}

// Returns the handler's cancel flag. With no handler set it returns false, so the run is never
// asked to stop.
bool TMagFmtChkDsk::Info(const QString& text) {
    bool cancel = false;
    if (onInfoEvent) onInfoEvent(text, cancel);
    return cancel;
}

bool TMagFmtChkDsk::Progress(int percent) {
    bool cancel = false;
    if (onProgressEvent) onProgressEvent(percent, cancel);
    return cancel;
}

bool TMagFmtChkDsk::FormatDrive(const QString& id, const QString& label) {
    // Reset here so a completion seen in an earlier call does not count for this one.
    m_done = false;
    bool success = false;
    Info(QStringLiteral("Iniciando formatação"));
    // The label is passed upper-cased. The lambda's return value is the cancel flag from Progress
    // or Info.
    const bool ran = m_service->Format(id, label.toUpper(), [&](int code, int value, const QString& text) {
        if (code == 0) return Progress(value);
        if (code == 11) {
            m_done = true;
            success = value != 0;
        }
        const QString line = FormatReportText(code, value, text);
        // An empty line is not passed to Info, so the cancel flag is not asked for it.
        return line.isEmpty() ? false : Info(line);
    });
    // Success needs all three: the service call returned true, a code 11 report arrived, and its
    // value was nonzero.
    return ran && m_done && success;
}

bool TMagFmtChkDsk::CheckDisk(const QString& id) {
    // The check results are reset on each call, so they describe only this run.
    FileSysProblem = false;
    FreeSpaceAlloc = false;
    FirstErrorLine.clear();
    m_done = false;
    bool success = false;
    const bool ran = m_service->Check(id, [&](int code, int value, const QString& text) {
        if (code == 0) return Progress(value);
        if (code == 11) {
            m_done = true;
            success = value != 0;
        }
        if (code == 14) {
            // A code 14 line that contains any of these phrases marks a file-system problem.
            static const char* const problems[] = {"found problems", "Correcting errors", "Errors found", "(fix) option"};
            bool hit = false;
            for (const char* p : problems) hit = hit || text.contains(QLatin1String(p));
            if (hit) FileSysProblem = true;
            // This phrase sets FreeSpaceAlloc and counts as a hit for FirstErrorLine, but it alone
            // does not set FileSysProblem.
            if (text.contains(QLatin1String("free space marked as allocated"))) {
                FreeSpaceAlloc = true;
                hit = true;
            }
            // Only the first matching line is kept; later ones leave it unchanged.
            if (hit && FirstErrorLine.isEmpty()) FirstErrorLine = text.trimmed();
        }
        const QString line = CheckReportText(code, value, text);
        return line.isEmpty() ? false : Info(line);
    });
    // A check that finished with a nonzero value still fails when a problem phrase was seen.
    return ran && m_done && success && !FileSysProblem;
}

QString FormatAndMountCard(RemovableDiskService& service, const RemovableDrive& drive,
                           const std::function<void(const QString&)>& log, const std::function<void(int)>& progress,
                           const std::function<bool()>& cancel) {
    TMagFmtChkDsk fmt(&service);
    // Both handlers report first, then ask `cancel`. When `cancel` is empty they never ask to
    // stop.
    fmt.onInfoEvent = [&](const QString& text, bool& stop) {
        log(text);
        stop = cancel && cancel();
    };
    fmt.onProgressEvent = [&](int percent, bool& stop) {
        if (progress) progress(percent);
        stop = cancel && cancel();
    };
    log(QStringLiteral("Formatando ") + drive.Device + QStringLiteral(" ..."));
    // The card is formatted with the volume label ZLK200.
    if (!fmt.FormatDrive(drive.Id, QStringLiteral("ZLK200"))) {
        log(QStringLiteral("Falha na formatação."));
        return {};
    }
    log(QStringLiteral("Formatação bem-sucedida."));
    log(QString());
    log(QStringLiteral("Gerando arquivos para Zlk..."));
    // The card is mounted only after a successful format. An empty mount point is logged and
    // returned as failure.
    const QString root = service.Mount(drive.Id);
    if (root.isEmpty()) log(QStringLiteral("Erro ao gravar arquivos de dados do Zlk no dispositivo ") + drive.Device);
    return root;
}

bool FinishCardLayout(RemovableDiskService& service, const RemovableDrive& drive, bool written, const QString& layoutError,
                      const std::function<void(const QString&)>& log) {
    // Flushed and unmounted in every case, so a pulled card is never left half-written in cache.
    const bool unmounted = service.SyncAndUnmount(drive.Id);
    // When the layout was not written, the result of the unmount does not change the outcome. An
    // empty layout error, as after a cancel, logs nothing.
    if (!written) {
        if (!layoutError.isEmpty()) log(layoutError);
        return false;
    }
    if (!unmounted) {
        qCWarning(lcService) << "unmounting" << drive.Device << "failed";
        log(QStringLiteral("Erro ao gravar arquivos de dados do Zlk no dispositivo ") + drive.Device);
        return false;
    }
    log(QStringLiteral("Geração completa."));
    log(QString());
    log(QStringLiteral("Ok. Cartão pronto para uso."));
    return true;
}

bool FormatAndPrepareCard(RemovableDiskService& service, const RemovableDrive& drive, std::int64_t sizeMiB, int count,
                          TZlkCardLayout& layout, const std::function<void(const QString&)>& log,
                          const std::function<void(int)>& progress) {
    // No `cancel` is passed, so the format itself cannot be stopped from here; only layout.Step
    // can cancel the writing.
    const QString root = FormatAndMountCard(service, drive, log, progress);
    if (root.isEmpty()) return false;
    const bool written = layout.Write(root, drive.Device, sizeMiB, count);
    return FinishCardLayout(service, drive, written, layout.Error, log);
}
