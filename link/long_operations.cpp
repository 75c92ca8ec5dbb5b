// Steps of the long operations, and the flash copies to and from files.
#include "link/access_password.h"
#include "link/logging.h"
#include "link/net_comm.h"
#include "link/net_commands.h"
#include "model/base/message_boxes.h"
#include "platform/file_saver.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <array>
#include <utility>

void TZkNetComm::PumpMessages() { QCoreApplication::processEvents(); }

// No pass runs when the wait in ExecuteRequest already handled events; the exchange also clears
// that flag for the next step. Otherwise a full pass runs at most once per kEventPassMs.
void TZkNetComm::PumpBetweenSteps() {
    if (std::exchange(m_eventsHandled, false)) return;
    const Clock& clock = SystemClockInUse();
    if (m_lastEventPass && clock.tickCount() - *m_lastEventPass < std::uint32_t(kEventPassMs)) {
        // A full pass ran moments ago (the last reply came without one): what was posted since,
        // a cancel among it, is handled now, the rest at the next pass.
        QCoreApplication::sendPostedEvents();
        return;
    }
    PumpMessages();
    m_lastEventPass = clock.tickCount();
}

// On a closed link the status becomes the reason the link was lost, without counting it, and the
// caller gives up its operation.
bool TZkNetComm::RequireOpen() {
    if (IsOpen()) return true;
    SetStatErrorComm(m_lostLink, false);
    return false;
}

// Reports 0 of total at once, so the bar starts empty before the first step.
void TZkNetComm::StartProgress(int total) {
    m_progressTotal = total;
    m_progressDone = 0;
    if (OnProgress) OnProgress(this, m_progressTotal, m_progressDone);
}

void TZkNetComm::StepProgress(int n) {
    // The steps may add up to a little more than the total: the bar stops at its end.
    m_progressDone = std::min(m_progressTotal, m_progressDone + n);
    if (OnProgress) OnProgress(this, m_progressTotal, m_progressDone);
}

// Tries a request up to attempts times. An ACK as first reply byte means Done, a kBusy reply is
// always tried again, and silence is tried again only with repeatSilence. Example: attempts 4 with
// repeatSilence false and no answer returns NoReply after one try.
TZkNetComm::TStepResult TZkNetComm::RunStep(const TZkNetRequest& request, int minReplyTime, int attempts,
                                            bool repeatSilence) {
    for (int attempt = 1;; ++attempt) {
        const bool answered = ExecuteRequest(request, minReplyTime);
        // A reply with no bytes counts as no ACK, so it is a refusal.
        const std::uint8_t ack = answered && m_current.ReplyCount > 0 ? m_current.Reply[0] : 0;
        if (answered && ack == kAck) return TStepResult::Done;
        const TStepResult failure = answered ? TStepResult::Refused : TStepResult::NoReply;
        const bool again = answered ? ack == kBusy : repeatSilence;
        if (!again || attempt >= attempts) return failure;
        PumpMessages();
    }
}

// A refusal under the generic nsTimeout is shown as nsControllerRefused. A refusal or silence with
// a step-specific status shows that status. Plain silence is shown only when no other error is
// already showing.
void TZkNetComm::FailStep(TStepResult result, TZkNetStatus stepStatus) {
    if (result == TStepResult::Refused) {
        SetStatErrorComm(stepStatus == nsTimeout ? nsControllerRefused : stepStatus, true);
    } else if (stepStatus != nsTimeout) {
        SetStatErrorComm(stepStatus, true);
    } else if (m_status == nsOk || m_status == nsExecuting) {
        SetStatErrorComm(nsTimeout, true);
    }
}

bool TZkNetComm::ReadFlashToFile(const QString& fileName, std::uint16_t address, int byteCount) {
    if (!RequireOpen()) return false;
    // Written beside the old file and put in its place only when complete; a file that cannot
    // be written is said, with the system's reason, and never ends as a success.
    FileSaver file(fileName);
    const auto writeFailed = [&] {
        qCWarning(lcLink).noquote() << "cannot write" << fileName << ":" << file.errorString();
        ShowError(WithReason(QStringLiteral("Erro ao gravar arquivo."), file.errorString()));
        return false;
    };
    if (!file.open()) return writeFailed();
    // The total adds 3 to the byte count; the stop step takes 1 of them.
    int remaining = std::max(byteCount, 0);
    StartProgress(remaining + 3);
    LongOperationScope longOperation(*this);
    PumpMessages();
    // The controller must acknowledge a stop, with one try and 1 s to answer, before any flash is
    // read.
    const TStepResult stop = RunStep(ControlRequest(kCtlStop), 1000, 1, false);
    if (stop != TStepResult::Done) {
        FailStep(stop, nsTimeout);
        return false;
    }
    BeginLongOperation();
    StepProgress(1);
    std::uint16_t at = address;
    while (remaining > 0) {
        // Blocks of up to 32 bytes. Example: byteCount 70 reads 32, 32 and 6 bytes, and the
        // address advances by each count, wrapping at 16 bits. A reply of any other length ends
        // the read.
        const int n = std::min(32, remaining);
        StepProgress(n);
        if (!ExecuteRequest(ReadFlashRequest(at, std::uint8_t(n)), 1200) || m_current.ReplyCount != n) return false;
        if (!file.write(reinterpret_cast<const char*>(m_current.Reply.data()), n)) return writeFailed();
        at = std::uint16_t(at + n);
        remaining -= n;
    }
    if (!file.commit()) return writeFailed();
    EndLongOperation();
    ShowInfo(QStringLiteral("Carregamento de memória flash completado com sucesso."));
    return true;
}

bool TZkNetComm::WriteFileToFlash(const QString& fileName, std::uint16_t address, int wordCount) {
    if (!RequireOpen()) return false;
    QFile file(fileName); // closed on every way out
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLink).noquote() << "cannot open" << fileName << ":" << file.errorString();
        return false;
    }
    wordCount = std::max(wordCount, 0);
    if (file.size() < qint64(wordCount) * 2) {
        ShowError(QStringLiteral("Quantidade de bytes a escrever é maior que o tamanho do arquivo indicado."));
        return false;
    }
    // One sector per 256 words plus one, capped at 55 for model 1 and 92 otherwise. Example:
    // wordCount 1000 gives 4 sectors and a progress total of 1000 + 64 + 3.
    int sectors = wordCount / 256 + 1;
    sectors = std::min(sectors, m_model == 1 ? 55 : 92);
    StartProgress(wordCount + 16 * sectors + 3);
    LongOperationScope longOperation(*this);
    PumpMessages();
    PumpMessages();
    // Ends monitoring and any request in flight, so the stop request below is the only one on the
    // link.
    Stop();

    const TStepResult stop = RunStep(ControlRequest(kCtlStop), 1000, 1, false);
    if (stop != TStepResult::Done) {
        FailStep(stop, nsTimeout);
        return false;
    }
    PumpMessages();
    StepProgress(1);
    PumpMessages();
    BeginLongOperation();
    StepProgress(1);

    // An erased configuration: every word 0xFFFF, and the byte after them 0xFF as well.
    constexpr std::array<std::uint16_t, 8> erased = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    TZkNetRequest config = ConfigBlockRequest(0xFFFF, DefaultAccessPassword(), erased);
    config.SetP(28, 0xFF);
    // Erasing the configuration gets 3 tries, and silence is tried again too.
    if (const TStepResult r = RunStep(config, 1000, 3, true); r != TStepResult::Done) {
        FailStep(r, nsEraseFailed);
        return false;
    }

    // Each sector waits 100 ms, then gets 4 tries, with its number sent as one byte; a failure
    // reports nsEraseFailed.
    for (int sector = 0; sector < sectors; ++sector) {
        ClockWaitFor(100);
        PumpMessages();
        if (const TStepResult r = RunStep(EraseFlashSectorRequest(std::uint8_t(sector)), 1000, 4, true);
            r != TStepResult::Done) {
            FailStep(r, nsEraseFailed);
            return false;
        }
        StepProgress(16);
    }

    ClockWaitFor(150);
    PumpMessages();
    StepProgress(1);
    int remaining = wordCount;
    std::uint16_t at = address;
    while (remaining > 0) {
        // Up to 16 words go out per request as 32 file bytes, and the address advances in bytes.
        // Example: 40 words are written as 16, 16 and 8 at address, address+32 and address+64.
        const int k = std::min(16, remaining);
        StepProgress(k);
        const QByteArray bytes = file.read(2 * k);
        // A short file read ends the copy with a log line only; no status is set.
        if (bytes.size() != 2 * k) {
            qCWarning(lcLink).noquote() << "cannot read" << fileName << ":" << file.errorString();
            return false;
        }
        if (const TStepResult r = RunStep(WriteFlashBytesRequest(at, bytes), 1200, 4, false); r != TStepResult::Done) {
            FailStep(r, nsWriteFailed);
            return false;
        }
        at = std::uint16_t(at + 2 * k);
        remaining -= k;
    }
    file.close();

    // A soft reset ends the write, and the controller has 2 s to acknowledge it.
    const TStepResult reset = RunStep(ControlRequest(kCtlSoftReset), 2000, 1, false);
    if (reset != TStepResult::Done) {
        FailStep(reset, nsTimeout);
        return false;
    }
    EndLongOperation();
    ShowInfo(QStringLiteral("Gravação de memória flash completado com sucesso."));
    ClockWaitFor(80);
    // This request does not wait; its reply comes through the event loop and refreshes the
    // controller status.
    SendRequest(StatusRequest(), 0);
    return true;
}
