#pragma once

// The manual protocol console's request built by hand, its frame preview, and the texts of the
// link statistics and of the flash copy checks.
#include "link/net_comm.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The edited request and how its three edits stand.
struct TZkManualRequest {
    enum ReplyState { ReplyEmpty, ReplyValid, ReplyInvalid };
    TZkNetRequest Request;
    bool CommandValid = false;
    bool ParamsValid = false;
    ReplyState Reply = ReplyEmpty;
    bool CanSend() const { return CommandValid && ParamsValid && Reply != ReplyInvalid; }
};
constexpr int kManualMaxParams = 128;
constexpr int kManualMaxReply = 134;

TZkManualRequest BuildManualRequest(const QString& command, const QString& params, const QString& replyLength);

// The frame panels: STX, Seq, Tam, E.Lo, E.Hi, Cmd, parameters, CRC low, CRC high.
struct TZkManualFrameTexts {
    QString Stx, Seq, Tam, AddrLo, AddrHi, Cmd, Params, CrcLo, CrcHi;
};
TZkManualFrameTexts ManualFrameTexts(const TZkManualRequest& built, std::uint16_t netAddress, bool hex);

constexpr int kManualLogLines = 200;
// Appends a trace line, dropping lines from the top while the log holds more than its limit.
void AppendManualLog(QStringList& log, const QString& line);

// Names and counts of the link statistics: every status code 0..23 but 2.
std::vector<std::pair<QString, QString>> ErrorStatisticsList(const TZkNetComm& link);

// The flash copy's checks. Operation 0 reads flash into a file, 1 writes a file into flash.
struct TZkFlashCopyPlan {
    QString Error;        // refused with this message when not empty
    QStringList Warnings; // shown, then the operation goes on
    std::uint16_t Address = 0;
    int Words = 0;
};
TZkFlashCopyPlan CheckFlashCopy(int operation, const QString& fileName, const QString& addressHex, const QString& wordsText,
                                bool zlk200);

// "Iniciar" of the flash copy: checks, shows the warnings, asks before writing, and runs the
// link's copy (which reports its own result). False when refused, declined or failed.
bool RunFlashCopy(TZkNetComm& link, int operation, const QString& fileName, const QString& addressHex,
                  const QString& wordsText, bool zlk200);
