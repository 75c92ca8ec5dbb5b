#pragma once

#include <QString>

#include <memory>

// Opens topics of the program's help file. The real service hands the file to the desktop's
// default viewer; tests install a fake that records the topics asked for.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showTopic(int context) = 0;
};

// The help file of the application ("Zlk200.chm" in the program folder once the start sets it).
void SetHelpFile(const QString& path);
QString HelpFile();

// The service in use; the desktop one unless a test installed another.
HelpService& Help();
// Installs a service (nullptr restores the desktop one) and returns the previous one.
std::unique_ptr<HelpService> InstallHelpService(std::unique_ptr<HelpService> service);
