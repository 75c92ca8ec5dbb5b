/*
 * Checks in the background whether a newer program version is published. StartVersionCheck starts
 * one TCheckVersionThread, whose run fetches the version file over HTTP and compares its first
 * line with the program's own version; ParseVersionNumber packs each into one comparable number.
 * The worker only sets Verdict. The finished handler, on the GUI thread, shows the box, deletes
 * the thread and clears g_check, the guard that allows one check at a time. AbortVersionCheck,
 * connected to application quit, cancels the transfer and waits for the worker.
 */
#include "shell/version_check.h"

#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "platform/http_get.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/logging.h"
#include "shell/version_information.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

// Shown only for an interactive check; a silent check says nothing when there is no newer version.
const char* const kNoNewerVersionText = "Não há versão mais recente disponível.";
const char* const kVersionCheckFailedText =
    "Não foi possível acessar as informações de novas versões no web site da Quorin.";

namespace {

const char* const kWebSite = "www.quorin.com.br";
// Sent as the request's user agent.
const char* const kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98)";

// The running check; touched on the GUI thread only.
QPointer<TCheckVersionThread> g_check;
// Makes sure the quit connection is made once, whatever the number of checks started.
bool g_quitHooked = false;

// Only 1 to 3 decimal digits up to 255 pass. An empty part, a sign or a space throws, and so do
// "1000" and "256". "007" gives 7. The whole text goes into the error for context.
std::uint32_t VersionPart(const QString& text, const QString& whole) {
    bool digits = !text.isEmpty();
    for (QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // At most three digits, so the value below cannot overflow before the range check.
    if (!digits || text.size() > 3 || text.toUInt() > 255)
        throw EZkError(QStringLiteral("Número de versão inválido: \"%1\"").arg(whole));
    return text.toUInt();
}

// A newer version is announced even to a silent check; the other verdicts are shown only when the
// check is interactive.
void ShowVerdict(const TCheckVersionThread& check) {
    switch (check.Verdict) {
    case TCheckVersionThread::vcNewer: ShowInfo(NewVersionText()); break;
    case TCheckVersionThread::vcNotNewer:
        if (check.Interactive) ShowInfo(QString::fromUtf8(kNoNewerVersionText));
        break;
    case TCheckVersionThread::vcFailed:
        if (check.Interactive) ShowError(QString::fromUtf8(kVersionCheckFailedText));
        break;
    }
}

} // namespace

std::uint32_t ParseVersionNumber(const QString& text) {
    const QString s = text.trimmed();
    const qsizetype dot1 = s.indexOf(QLatin1Char('.'));
    const qsizetype dot2 = dot1 < 0 ? -1 : s.indexOf(QLatin1Char('.'), dot1 + 1);
    const qsizetype dot3 = dot2 < 0 ? -1 : s.indexOf(QLatin1Char('.'), dot2 + 1);
    if (dot3 < 0) throw EZkError(QStringLiteral("Número de versão inválido: \"%1\"").arg(text));
    const std::uint32_t a = VersionPart(s.left(dot1), text);
    const std::uint32_t b = VersionPart(s.mid(dot1 + 1, dot2 - dot1 - 1), text);
    const std::uint32_t c = VersionPart(s.mid(dot2 + 1, dot3 - dot2 - 1), text);
    const std::uint32_t d = VersionPart(s.mid(dot3 + 1), text);
    return a << 24 | b << 16 | c << 8 | d;
}

QString DefaultVersionCheckUrl() { return QStringLiteral("https://%1/vexa200vr.txt").arg(QLatin1String(kWebSite)); }

QString VersionCheckUrl() {
    const QString stored = ProgramSetting(QStringLiteral("VersionCheckUrl")).toString().trimmed();
    return stored.isEmpty() ? DefaultVersionCheckUrl() : stored;
}

QString NewVersionText() {
    return QStringLiteral(
               "Há uma nova versão deste aplicativo disponível para download no web site da Quorin.\r\n"
               "Consulte: ") +
           QLatin1String(kWebSite);
}

void TCheckVersionThread::run() {
    // Reset first, so an early return or a caught exception leaves the verdict as a failure.
    Verdict = vcFailed;
    try {
        HttpGetRequest request;
        request.url = Url;
        request.headers = {QByteArrayLiteral("Accept: text/plain")};
        request.userAgent = kUserAgent;
        // Lets AbortVersionCheck cut the transfer short from the GUI thread through the atomic
        // flag.
        request.cancelled = [this] { return Aborted(); };
        const HttpGetReply reply = HttpGet(request);
        if (!reply.ok) return;
        // Splits on any line-break style; only the first line is used.
        const QStringList lines = QString::fromUtf8(reply.body).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        // Splitting an empty text gives one empty line, not none, so the body test catches an
        // empty file. A blank first line in a non-empty file reaches the parser and throws there.
        if (reply.body.isEmpty() || lines.isEmpty()) {
            qCWarning(lcShell) << "The version file at" << Url << "is empty";
            return;
        }
        // A malformed own version throws too and leaves vcFailed.
        const std::uint32_t own = ParseVersionNumber(OwnVersion);
        const std::uint32_t published = ParseVersionNumber(lines.first());
        Verdict = own < published ? vcNewer : vcNotNewer;
    } catch (const EZkError& e) {
        qCWarning(lcShell) << "Update check:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Update check:" << e.what();
    }
}

void StartVersionCheck(const QString& url, bool interactive) {
    // Tested here as well, so that a running check skips reading the program's version resource.
    if (g_check) return;
    StartVersionCheck(url, interactive, TVersionInformation(ProgramFile()).FileVersion);
}

void StartVersionCheck(const QString& url, bool interactive, const QString& ownVersion) {
    if (g_check) return;
    auto* check = new TCheckVersionThread;
    check->Interactive = interactive ? 1 : 0;
    check->OwnVersion = ownVersion;
    check->Url = url;
    // Set before start, so a second trigger before the worker runs is already refused.
    g_check = check;
    if (!g_quitHooked) {
        g_quitHooked = true;
        // Stops a check still running at quit, so the worker is never destroyed while it is
        // running.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &AbortVersionCheck);
    }
    // finished is emitted by the worker; the handler runs on the GUI thread. The guard stays set
    // while the box is up, so a trigger meanwhile starts nothing.
    QObject::connect(check, &QThread::finished, qApp, [check] {
        // finished can arrive before the thread has fully stopped; waiting makes the deleteLater
        // below safe.
        check->wait();
        if (!check->Aborted()) ShowVerdict(*check);
        check->deleteLater();
        // Compared first, so a handler arriving after AbortVersionCheck or after a newer check
        // began leaves the current guard alone.
        if (g_check == check) g_check = nullptr;
    });
    check->start();
}

bool VersionCheckRunning() { return !g_check.isNull(); }

void AbortVersionCheck() {
    TCheckVersionThread* check = g_check;
    if (!check) return;
    // Abort sets the flag the transfer polls, and wait blocks the GUI thread until run returns.
    check->Abort();
    check->wait();
    // Cleared at once so a new check may start, even before the queued finished handler has
    // deleted this one.
    g_check = nullptr;
    // The queued finished handler still runs and deletes it, without a box.
}
