#pragma once

// Formatting and checking a card through the removable-disk service, with the service's
// reports turned into the log lines the preparation dialog shows.
#include "platform/removable_disk_service.h"

#include <QString>

#include <functional>

class TMagFmtChkDsk {
public:
    explicit TMagFmtChkDsk(RemovableDiskService* service) : m_service(service) {}

    std::function<void(int percent, bool& cancel)> onProgressEvent;
    std::function<void(const QString& text, bool& cancel)> onInfoEvent;

    bool FileSysProblem = false;
    bool FreeSpaceAlloc = false;
    QString FirstErrorLine;

    bool FormatDrive(const QString& id, const QString& label);
    bool CheckDisk(const QString& id);

    // The log line of a format or check report code (empty: nothing to log).
    static QString FormatReportText(int code, int value, const QString& text);
    static QString CheckReportText(int code, int value, const QString& text);

private:
    bool Info(const QString& text);
    bool Progress(int percent);

    RemovableDiskService* m_service;
    bool m_done = false;
};

// Formats the card and lays out its files, logging each step; false on failure or cancel.
// `log` receives the lines of the dialog's log.
class TZlkCardLayout;
bool FormatAndPrepareCard(RemovableDiskService& service, const RemovableDrive& drive, std::int64_t sizeMiB, int count,
                          TZlkCardLayout& layout, const std::function<void(const QString&)>& log,
                          const std::function<void(int)>& progress);
// The same in two halves, for a caller that writes the layout itself in between. The first
// formats and mounts, and returns the mount point (empty on failure, which it logged); `cancel`
// is asked at each report of the service.
QString FormatAndMountCard(RemovableDiskService& service, const RemovableDrive& drive,
                           const std::function<void(const QString&)>& log, const std::function<void(int)>& progress,
                           const std::function<bool()>& cancel = {});
// The second flushes and unmounts in every case, then logs how the layout ended.
bool FinishCardLayout(RemovableDiskService& service, const RemovableDrive& drive, bool written, const QString& layoutError,
                      const std::function<void(const QString&)>& log);
