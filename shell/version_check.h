#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

// The program's version number "a.b.c.d" as a x 2^24 + b x 2^16 + c x 2^8 + d. Raises EZkError
// for fewer than three dots, a part that is not a decimal number, or a part above 255 (which
// would spill into the part before it and turn the comparison wrong).
std::uint32_t ParseVersionNumber(const QString& text);

// The address of the published version file: the setting "VersionCheckUrl" of the program's
// configuration key, else the maker's web server.
QString VersionCheckUrl();
QString DefaultVersionCheckUrl();

// Texts of the check's boxes.
QString NewVersionText();
extern const char* const kNoNewerVersionText;
extern const char* const kVersionCheckFailedText;

// The background update check: fetches the version file and compares its first line with the
// program's own version. The worker only fetches and compares; its box is shown on the GUI
// thread when it has ended. One check at a time.
class TCheckVersionThread final : public QThread {
    Q_OBJECT
public:
    enum TVerdict { vcFailed, vcNewer, vcNotNewer };

    std::uint8_t Interactive = 0;
    QString OwnVersion;
    QString Url;
    TVerdict Verdict = vcFailed;

    // Cuts the transfer short; the check then ends without a verdict to show.
    void Abort() { m_aborted = true; }
    bool Aborted() const { return m_aborted; }

protected:
    void run() override;

private:
    std::atomic<bool> m_aborted{false};
};

// Starts a check of `url` unless one is running. The own version is the program's FileVersion;
// the overload takes it from the caller.
void StartVersionCheck(const QString& url, bool interactive);
void StartVersionCheck(const QString& url, bool interactive, const QString& ownVersion);
// True from the start of a check until its box (if any) has been closed.
bool VersionCheckRunning();
// Stops a running check and waits for its worker; no box is shown. Runs when the application quits.
void AbortVersionCheck();
