// The monitoring cycle of the communicator: the list of requests sent in rotation.
#include "link/net_comm.h"

#include "link/logging.h"
#include "link/net_commands.h"
#include "model/base/errors.h"
#include "platform/win_message.h"

void TZkNetComm::AddMonitorRequest(const TZkNetRequest& request) {
    if (m_monitorCount >= kMonitorListSize)
        throw EZkError(QStringLiteral("Quantidade excedente de itens no looping de atualização automática."));
    m_monitorList[std::size_t(m_monitorCount++)] = request;
}

void TZkNetComm::ClearMonitorList() {
    Stop();
    for (auto& record : m_monitorList) record.Clear();
    m_monitorIndex = 0;
    m_monitorCount = 0;
}

bool TZkNetComm::StartMonitoring() {
    try {
        if (!m_driver) return false;
        const bool wasOn = m_monitoring;
        m_monitoring = false;
        if (!IsOpen()) return false;
        m_consecutiveErrors = 0;
        m_monitorIndex = 0;
        m_status = nsOk;
        m_monitoring = true;
        if (wasOn) return true;
        UpdateLinkState();
        PostMonitorStep();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "starting the monitoring cycle failed:" << e.what();
        return false;
    }
}

void TZkNetComm::Stop() {
    // Whatever arrives before the next request answers nothing that is still awaited.
    m_dropUntilSend = true;
    m_queueDrained = false; // a reply to what was in flight may still be on its way
    m_monitoring = false;
    AbandonInFlight();
    // Nothing is in flight any more, so nothing may be repeated either.
    StopReplyTimer();
    m_retryTimer->stop();
    m_passwordTimer->stop();
    m_current.Clear();
    // The status is cleared before the state is worked out, so a request that was in flight
    // does not leave the link showing "Comunicando...".
    m_status = nsOk;
    // A memory-card read stops with everything else.
    EndMMCRead();
    UpdateLinkState();
}

void TZkNetComm::SetMonitoring(bool on) {
    if (on)
        StartMonitoring();
    else
        Stop();
}

void TZkNetComm::PostMonitorStep() {
    // A newer step supersedes every step still queued.
    ++m_stepGeneration;
    if (m_monitoring && !m_outsideSend) PostWinMessage(m_window, WM_NETCOMM_STEP, m_stepGeneration);
}

void TZkNetComm::MonitorStep(std::intptr_t generation) {
    if (generation != m_stepGeneration) return;
    if (!m_monitoring || m_monitorCount == 0) return;
    if (m_status == nsExecuting && m_replyDue) {
        // A request is in flight; look again shortly (its end posts a step too).
        ClockSingleShot(1, m_window, [this] { PostMonitorStep(); });
        return;
    }
    if (m_status != nsOk && m_status != nsExecuting) {
        if (++m_consecutiveErrors > kMaxConsecutiveErrors) {
            Stop();
            SetStatErrorComm(nsTooManyErrors, true);
            return;
        }
    } else if (m_status == nsOk) {
        m_consecutiveErrors = 0;
    }
    if (m_monitorIndex >= m_monitorCount) m_monitorIndex = 0;
    TZkNetRequest& record = m_monitorList[std::size_t(m_monitorIndex)];
    if (record.Command == kCmdReadRam && record.Tag == tagDisplayWalk) PrepareDisplayStep(record);
    if (DoSendRequest(record, 0, SendMode::Quiet, true)) {
        ++m_monitorIndex;
    } else {
        Stop();
        SetStatErrorComm(nsSendError, true);
    }
}

void TZkNetComm::PrepareDisplayStep(TZkNetRequest& record) const {
    const int base = m_displayBase;
    const int end = base + kDisplayImageSize;
    int address = base;
    int n = 21;
    if (record.P(1) != 0) {
        const int next = int(record.Address()) + record.P(1) * 2;
        // A walk left below a base that moved starts again at the base.
        if (next >= base && next < end) {
            n = std::min(21, (end - next) / 2);
            address = next;
        }
    }
    record.ParamCount = 3;
    record.SetP(1, std::uint8_t(n));
    record.SetAddress(std::uint16_t(address));
    record.Tag = tagDisplayWalk;
}
