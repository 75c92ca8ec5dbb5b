/*
 * Wraps the installed help service: topics reach the real viewer only while the help file exists,
 * otherwise the request is logged and one information box explains it.
 */
#include "shell/help_notice.h"

#include "model/base/message_boxes.h"
#include "shell/logging.h"

#include <QDir>
#include <QFileInfo>

MissingHelpNotice::MissingHelpNotice(std::unique_ptr<HelpService> viewer) : m_viewer(std::move(viewer)) {}

void MissingHelpNotice::showTopic(int context) {
    const QString file = HelpFile();
    // The file is checked on each request, so a help file installed while the program runs takes
    // effect at once.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        m_viewer->showTopic(context);
        return;
    }
    qCInfo(lcShell) << "Help topic" << context << "asked for; no help file at" << file;
    ShowInfo(MissingHelpText(file));
}

QString MissingHelpText(const QString& path) {
    const QString text = QStringLiteral("A ajuda do Vexa não está instalada.");
    if (path.isEmpty()) return text;
    return text + QStringLiteral("\r\nO arquivo de ajuda \"%1\" não foi encontrado.").arg(QDir::toNativeSeparators(path));
}

void InstallMissingHelpNotice() {
    // The check makes repeated calls harmless: without it each call would add another wrapper
    // around the notice.
    if (dynamic_cast<MissingHelpNotice*>(&Help())) return;
    std::unique_ptr<HelpService> viewer = InstallHelpService(nullptr);
    InstallHelpService(std::make_unique<MissingHelpNotice>(std::move(viewer)));
}
