#include "platform/help_service.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

QString g_helpFile;

// Opens the help file with the desktop's viewer. A compiled help file has no portable way to
// address a topic, so the file is opened at its start and the topic is carried in the fragment.
class DesktopHelpService final : public HelpService {
public:
    void showTopic(int context) override {
        if (g_helpFile.isEmpty() || !QFileInfo::exists(g_helpFile)) return;
        QUrl url = QUrl::fromLocalFile(g_helpFile);
        url.setFragment(QString::number(context));
        QDesktopServices::openUrl(url);
    }
};

std::unique_ptr<HelpService>& HelpSlot() {
    static std::unique_ptr<HelpService> service = std::make_unique<DesktopHelpService>();
    return service;
}

} // namespace

void SetHelpFile(const QString& path) { g_helpFile = path; }
QString HelpFile() { return g_helpFile; }

HelpService& Help() { return *HelpSlot(); }

std::unique_ptr<HelpService> InstallHelpService(std::unique_ptr<HelpService> service) {
    if (!service) service = std::make_unique<DesktopHelpService>();
    std::swap(HelpSlot(), service);
    return service;
}
