#pragma once

#include "platform/help_service.h"

#include <QString>

#include <memory>

// The program's help service: topics go to the viewer while the help file is installed;
// without it every request (the help menu, F1, the Help buttons) says so in one box instead of
// doing nothing.
class MissingHelpNotice final : public HelpService {
public:
    explicit MissingHelpNotice(std::unique_ptr<HelpService> viewer);
    void showTopic(int context) override;

private:
    std::unique_ptr<HelpService> m_viewer;
};

// The box's text for a help file at Path (empty when none was set).
QString MissingHelpText(const QString& path);

// Puts MissingHelpNotice in front of the help service in use (once: nothing when it is there).
void InstallMissingHelpNotice();
