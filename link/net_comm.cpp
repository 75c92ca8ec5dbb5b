#include "link/net_comm.h"

#include "link/access_password.h"
#include "link/logging.h"
#include "link/net_commands.h"
#include "link/net_drive_modem.h"
#include "link/net_drive_rs232.h"
#include "link/net_drive_tcp.h"
#include "model/base/byte_io.h"
#include "model/base/text_codec.h"
#include "platform/clock.h"
#include "platform/win_message.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>

// The hidden window of the communicator: receives its timers and private messages.
class TZkNetCommWindow final : public QObject {
public:
    explicit TZkNetCommWindow(TZkNetComm* comm) : QObject(comm), m_comm(comm) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() != WinMessage::eventType()) return QObject::event(e);
        auto* message = static_cast<WinMessage*>(e);
        switch (message->msg) {
        case TZkNetComm::WM_NETCOMM_STEP: m_comm->MonitorStep(message->wParam); break;
        case TZkNetComm::WM_NETCOMM_REQUEST:
            if (const auto* request = std::any_cast<TZkNetRequest>(&message->lParam))
                m_comm->PostedRequest(*request, int(message->wParam));
            break;
        default: return QObject::event(e);
        }
        return true;
    }

private:
    TZkNetComm* m_comm;
};

namespace {

// Restores a Boolean guard on every way out of a scope.
class GuardFlag {
public:
    explicit GuardFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~GuardFlag() { m_flag = false; }

private:
    bool& m_flag;
};

bool CopyIntoArea(std::uint8_t* area, int areaSize, int offset, const std::uint8_t* source, int count) {
    if (offset < 0 || count < 0 || offset + count > areaSize) return false;
    std::memcpy(area + offset, source, std::size_t(count));
    return true;
}

} // namespace

TZkNetComm::TZkNetComm(QObject* owner, const QString& rememberedPassword)
    : QObject(owner), m_window(new TZkNetCommWindow(this)),
      m_replyTimer(std::make_unique<ClockTimer>(m_window, [this] { ReplyAlarm(); })),
      m_idleTimer(std::make_unique<ClockTimer>(m_window, [this] { IdleCheck(); })),
      m_retryTimer(std::make_unique<ClockTimer>(m_window, [this] { RepeatRequest(); })),
      m_passwordTimer(std::make_unique<ClockTimer>(m_window, [this] {
          // The announcement's pause is over, unless a request took the link meanwhile.
          if (m_status == nsExecuting && m_current.Command == 0) SetStatErrorComm(nsOk, false);
      })) {
    m_password = rememberedPassword.isEmpty() ? DefaultAccessPassword() : rememberedPassword;
    m_replyTimer->setSingleShot(true);
    m_retryTimer->setSingleShot(true);
    m_passwordTimer->setSingleShot(true);
    m_idleTimer->setInterval(kIdleIntervalMs);
    ClearControllerStatus();
    ClearControllerData();
    ClearMonitorList();
}

TZkNetComm::~TZkNetComm() {
    m_replyTimer->stop();
    m_idleTimer->stop();
    m_retryTimer->stop();
    m_passwordTimer->stop();
    OnTrace = nullptr;
    OnReply = nullptr;
    OnStatus = nullptr;
    OnControllerInfo = nullptr;
    OnRamImage = nullptr;
    OnIHMCursor = nullptr;
    OnLinkStateChange = nullptr;
    OnBlockRead = nullptr;
    OnDataRead = nullptr;
    OnProgress = nullptr;
    Stop();
    if (m_driver) {
        m_driver->OnError = nullptr;
        m_driver->OnStateChange = nullptr;
        m_driver.reset();
    }
}

// ---- driver ----

std::unique_ptr<TZkNetCustomDrive> TZkNetComm::CreateDriver(TZkDriveKind kind) {
    if (kind == dkRS232) return std::make_unique<TZkNetDriveRS232>(this);
    if (kind == dkTCP) return std::make_unique<TZkNetDriveTCP>(this);
    if (kind == dkModem) return std::make_unique<TZkNetDriveModem>(this);
    return nullptr;
}

void TZkNetComm::SetDriveKind(TZkDriveKind kind) {
    if (m_driver) {
        m_driver->OnError = nullptr;
        m_driver->OnStateChange = nullptr;
        m_driver.reset();
    }
    m_driveKind = kind;
    m_driverOpen = false;
    m_lostLink = nsNoDriver;
    m_driver = CreateDriver(kind);
    HookDriver();
    UpdateLinkState();
}

void TZkNetComm::HookDriver() {
    if (!m_driver) return;
    m_driver->OnError = [this](TZkNetCustomDrive*, TZkNetStatus code) { SetStatErrorComm(code, true); };
    m_driver->OnStateChange = [this](TZkNetCustomDrive* driver, TZkDriveState state) {
        // A link that closes by itself (the peer hung up, the device went away) leaves its
        // failure for the requests that can no longer be sent.
        if (state == dsOpen) {
            m_lostLink = nsNoDriver;
        } else if (m_driverOpen && !m_closing) {
            m_lostLink = state == dsError && driver->ErrorCode() != 0 ? driver->ErrorCode() : nsCommFailure;
            qCWarning(lcLink).noquote() << "the link was lost:" << StatusText(m_lostLink, false);
        }
        m_driverOpen = state == dsOpen;
        UpdateLinkState();
    };
}

bool TZkNetComm::IsOpen() const { return m_driver && m_driver->State() == dsOpen; }

void TZkNetComm::SetActive(bool open) {
    // Closing also ends a connection still being made (a TCP connect, a modem dial).
    const bool connecting = m_driver && m_driver->State() == dsConnecting;
    if (IsOpen() == open && (open || !connecting)) return;
    m_status = nsOk;
    m_idleTimer->stop();
    Stop();
    if (m_driver) {
        if (!open) m_statusTick.reset();
        m_lostLink = nsNoDriver;
        if (open) {
            m_driver->Open();
        } else {
            GuardFlag closing(m_closing);
            m_driver->Close();
        }
    } else {
        SetStatErrorComm(nsNoDriver, false);
    }
}

bool TZkNetComm::PulseRTS(int milliseconds) { return m_driver && m_driver->PulseRTS(milliseconds); }

bool TZkNetComm::ClearRTS() { return m_driver && m_driver->ClearRTS(); }

// ---- sending ----

bool TZkNetComm::SendRequest(const TZkNetRequest& request, int minReplyTime) {
    m_outsideSend = true;
    return DoSendRequest(request, minReplyTime, SendMode::Normal, false);
}

bool TZkNetComm::SendRequestQuiet(const TZkNetRequest& request, int minReplyTime) {
    m_outsideSend = true;
    return DoSendRequest(request, minReplyTime, SendMode::Quiet, false);
}

bool TZkNetComm::ExecuteRequest(const TZkNetRequest& request, int minReplyTime) {
    const Clock& clock = SystemClockInUse();
    if (m_quickReplies && (!m_lastEventPass || clock.tickCount() - *m_lastEventPass >= std::uint32_t(kEventPassMs))) {
        // Replies taken straight from the port handle no events: they get a full pass at least
        // every kEventPassMs, whatever the caller does between its requests. It comes before the
        // request, so nothing handled in it can touch the reply the caller reads.
        PumpMessages();
        m_lastEventPass = clock.tickCount();
    }
    m_outsideSend = true;
    // A request that was never written has not succeeded, whatever the status held before.
    if (!DoSendRequest(request, minReplyTime, SendMode::Execute, false)) return false;
    const std::uint32_t sent = m_sentTick;
    if (m_quickReplies) AwaitQuickReply();
    int looks = 0;
    ClockWaitUntil(
        [this, &looks] {
            ++looks;
            return m_status != nsExecuting && m_status != nsRetrying;
        },
        -1);
    // More than one look: the wait handled the events that were waiting.
    m_eventsHandled = looks > 1;
    if (m_eventsHandled) m_lastEventPass = clock.tickCount();
    // The last bytes to arrive completed the reply.
    m_quickReplies = m_status == nsOk && m_lastDataTick && *m_lastDataTick - sent <= std::uint32_t(kQuickReplyMs);
    return m_status == nsOk;
}

void TZkNetComm::AwaitQuickReply() {
    // A controller that answers within moments (a fast port) is awaited on the port itself: the
    // reply is taken as soon as it comes, without a pass of the event loop for each request. The
    // wait is short and then falls back to the event loop, which also handles the time-out and a
    // repetition.
    if (!m_driver || !m_driver->AwaitData(kQuickReplyMs) || m_status != nsExecuting) return;
    // Only part of the reply was there: the rest within what is left of the moment.
    const QDeadlineTimer deadline(kQuickReplyMs, Qt::PreciseTimer);
    while (m_status == nsExecuting && m_driver && !deadline.hasExpired())
        if (!m_driver->AwaitData(int(deadline.remainingTime()))) break;
}

bool TZkNetComm::PostRequest(const TZkNetRequest& request, int minReplyTime) {
    if (!m_window) return false;
    PostWinMessage(m_window, WM_NETCOMM_REQUEST, minReplyTime, request);
    return true;
}

void TZkNetComm::PostedRequest(const TZkNetRequest& request, int minReplyTime) {
    if (!SendRequest(request, minReplyTime)) SetStatErrorComm(nsSendError, false);
}

bool TZkNetComm::DoSendRequest(TZkNetRequest request, int minReplyTime, SendMode mode, bool fromCycle) {
    if (m_sendGuard) {
        if (!fromCycle) m_outsideSend = false;
        return false;
    }
    GuardFlag guard(m_sendGuard);
    if (!IsOpen()) {
        m_outsideSend = false;
        SetStatErrorComm(m_lostLink, m_lostLink != nsNoDriver && m_status != m_lostLink);
        return false;
    }
    if (m_status == nsRetrying) {
        m_current.Clear();
    } else if (m_status == nsExecuting) {
        ClockWaitUntil([this] { return m_status != nsExecuting; }, std::max(kBusyWaitMs, minReplyTime));
    }
    // A repetition or an announcement still pausing is replaced by this request.
    m_retryTimer->stop();
    m_mmcRestartPending = false;
    m_passwordTimer->stop();
    m_lastFailure = nsTimeout;
    // The flags belong to this request: set them only once the one in flight is done with.
    m_quiet = mode != SendMode::Normal;
    m_keepReply = mode == SendMode::Execute;
    // After a good reply the system's queue is not asked again: what came after it was dropped
    // (and the queue flushed) as it arrived, while events were handled.
    if (m_queueDrained) {
        if (m_driver) m_driver->DropReceived();
        m_received = 0;
    } else {
        ClearReceiveSide();
    }
    m_queueDrained = false;
    m_dropUntilSend = false;
    m_eventsHandled = false;

    request.Sequence = m_nextSequence;
    m_nextSequence = m_nextSequence == 255 ? 1 : std::uint8_t(m_nextSequence + 1);
    std::array<std::uint8_t, kMaxFrameSize> frame; // on the stack: no allocation per request
    const int frameSize = WriteFrame(request, m_netAddress, frame.data());
    if (request.Tag != tagOwnReplyLength) request.ReplyLength = ExpectedReplyLength(request);

    SetStatErrorComm(nsExecuting, true);

    const int n = request.ReplyLength + frameSize + 1;
    int time = m_driver->GetReplyTime(n);
    if (request.Command == kCmdMemoryCard) time = std::max(time, 150);
    time = std::max(time, int(m_settings.MinReplyTime));
    time = std::max(time, minReplyTime);
    request.SendCount = std::uint16_t(request.SendCount + 1);
    request.Status = std::uint16_t(m_status);
    m_current = request;
    ++m_sendGeneration;
    StartReplyTimer(time);

    m_outsideSend = false;
    const std::uint8_t* bytes = frame.data();
    // Frames that carry a password show it masked.
    int maskFrom = -1;
    int maskTo = -1;
    if (request.Command == kCmdControl && request.P(1) == kCtlProgrammingMode) {
        maskFrom = 7;
        maskTo = 13;
    } else if (request.Command == kCmdConfigBlock || request.Command == kCmdSetAccessPassword) {
        maskFrom = 9;
        maskTo = 15;
    }
    TraceBytes("Write", bytes, frameSize, maskFrom, maskTo);
    bool written = false;
    try {
        written = m_driver->Write(bytes, frameSize);
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "writing a request failed:" << e.what();
        written = false;
    }
    if (!written) SetStatErrorComm(nsSendError, false);
    return written;
}

bool TZkNetComm::SendPassword(std::uint8_t codeByte) {
    if (!IsOpen()) {
        SetStatErrorComm(m_lostLink, false);
        return false;
    }
    AbandonInFlight();
    StopReplyTimer(); // nothing is in flight any more: no repetition may follow
    m_retryTimer->stop();
    m_passwordTimer->stop();
    m_current.Clear();
    m_quiet = false;
    m_keepReply = false;
    SetStatErrorComm(nsExecuting, false);
    ClearReceiveSide();
    m_queueDrained = false;
    m_dropUntilSend = false;
    m_driver->ClearTransmit();
    QByteArray bytes(1, char(codeByte));
    bytes.append(PasswordBytes(m_password));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    TraceBytes("Write", data, int(bytes.size()), 1, 7);
    bool written = false;
    try {
        written = m_driver->Write(data, int(bytes.size()));
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "writing the password announcement failed:" << e.what();
        written = false;
    }
    // The controller takes a while over the announcement: the link stays busy for 350 ms, so
    // a request sent meanwhile waits for the end of the pause.
    if (written)
        m_passwordTimer->start(350);
    else
        SetStatErrorComm(nsOk, false);
    return written;
}

bool TZkNetComm::CarriesNoAddress(const TZkNetRequest& request) {
    if (request.Command == kCmdMemoryCard) return request.P(1) == kCardNextBlock;
    // Every firmware frame but the header.
    if (request.Command == kCmdFirmware) return !(request.ParamCount == 37 && request.P(1) == 0xC3);
    return false;
}

void TZkNetComm::RetryRequest() {
    // A request that was stopped meanwhile is not repeated.
    if (m_current.Command == 0) return;
    const bool unaddressed = CarriesNoAddress(m_current);
    if (unaddressed && m_mmcActive && m_current.Tag == tagCardNext && m_mmcRestarts < kMaxRestarts) {
        // The card may have moved on to the following block: the read starts again at the
        // block it waits for.
        ++m_mmcRestarts;
        m_mmcRestartPending = true;
        m_retryTimer->start(m_driveKind == dkRS232 ? 60 : 240);
        return;
    }
    if (unaddressed && m_lastFailure != nsTimeout) {
        // Written once, answered wrongly: the request ends with what was wrong with its reply,
        // which the check has counted already (one exchange, one count).
        const bool card = m_current.Command == kCmdMemoryCard;
        SetStatErrorComm(m_lastFailure, false);
        m_current.Clear();
        if (card) MMCReplyFailed();
        return;
    }
    if (m_current.SendCount >= kMaxWrites || unaddressed) {
        // A controller that answered the last write with a refusal refused the request: it is
        // not reported as silent.
        const bool card = m_current.Command == kCmdMemoryCard;
        SetStatErrorComm(m_lastFailure == nsControllerRefused ? nsControllerRefused : nsTimeout, true);
        m_current.Clear();
        if (card) MMCReplyFailed();
        return;
    }
    // The pause before the repetition; the request stays in flight meanwhile.
    m_retryTimer->start(m_driveKind == dkRS232 ? 60 : 240);
}

void TZkNetComm::RepeatRequest() {
    if (m_current.Command == 0) return;
    m_current.Reply.fill(0);
    m_current.ReplyCount = 0;
    SetStatErrorComm(nsRetrying, true);
    const bool restart = m_mmcRestartPending;
    m_mmcRestartPending = false;
    const TZkNetRequest again = restart ? CardStartRequest(m_mmcCurrent) : m_current;
    const SendMode mode = m_keepReply ? SendMode::Execute : (m_quiet ? SendMode::Quiet : SendMode::Normal);
    if (!DoSendRequest(again, 0, mode, true) && !IsOpen()) {
        // The link went away meanwhile: nothing is in flight any more.
        m_current.Clear();
        MMCReplyFailed();
    }
}

void TZkNetComm::StartReplyTimer(int ms) {
    const Clock& clock = SystemClockInUse();
    const std::uint32_t now = clock.tickCount();
    m_sentTick = now;
    const std::uint32_t due = now + std::uint32_t(std::max(ms, 0));
    // The alarm set for an earlier request is kept when it comes no later: when it goes off it
    // sets itself again for this one, so replies that come in time cost no timer each. Ticks count
    // whole milliseconds and in real time the request went anywhere within its tick, so a time-out
    // worked out from ticks waits one more, never less than asked (the alarm's own timer counts
    // from the moment itself).
    const std::uint32_t surelyDue = due + (clock.virtualTime() ? 0u : 1u);
    if (m_replyTimer->isActive() && m_replyAlarm && std::int32_t(surelyDue - *m_replyAlarm) >= 0) {
        m_replyDue = surelyDue;
        return;
    }
    m_replyDue = due;
    m_replyTimer->start(int(due - now));
    m_replyAlarm = due;
}

void TZkNetComm::ReplyAlarm() {
    m_replyAlarm.reset();
    if (!m_replyDue) return; // nothing awaited any more
    const std::int32_t left = std::int32_t(*m_replyDue - SystemClockInUse().tickCount());
    if (left > 0) {
        // Set for an earlier request: on for this one's time.
        m_replyTimer->start(left);
        m_replyAlarm = m_replyDue;
        return;
    }
    ReplyTimerExpired();
}

void TZkNetComm::ReplyTimerExpired() {
    StopReplyTimer();
    AbandonInFlight();
    if (!m_monitoring) {
        m_lastFailure = nsTimeout;
        RetryRequest();
        return;
    }
    const bool quiet = m_quiet;
    m_quiet = true;
    SetStatErrorComm(nsTimeout, true);
    m_quiet = quiet;
    // A time-out ends the item as a reply would.
    const std::uint64_t generation = m_sendGeneration;
    if (!m_keepReply && OnReply) OnReply(this, m_current);
    if (generation == m_sendGeneration && !m_keepReply) m_current.Clear();
    PostMonitorStep();
}

// ---- receiving ----

void TZkNetComm::ClearReceiveSide() {
    if (m_driver) m_driver->ClearReceive();
    m_received = 0;
}

void TZkNetComm::EndReceive(bool good) {
    // The system's queue is not asked here (a call to the device on every reply): what comes
    // before the next request is dropped as it arrives. After a bad reply the next request also
    // clears the queue, since the rest of that reply may still be in it.
    if (m_driver) m_driver->DropReceived();
    m_received = 0;
    m_dropUntilSend = true;
    m_queueDrained = good;
}

void TZkNetComm::DriveDataReceived(int count) {
    m_lastDataTick = SystemClockInUse().tickCount();
    if (!m_driver) return;
    // What arrives during the pause before a repetition is the rest of a reply already counted
    // as failed, and what arrives after a reply before the next request answers nothing: it is
    // dropped, not checked (and counted) again.
    if (m_retryTimer->isActive() || m_dropUntilSend) {
        ClearReceiveSide();
        return;
    }
    const int n = std::min(count, kReplyBufferSize - m_received);
    if (n > 0) {
        if (!m_driver->Read(m_replyBuffer.data() + m_received, n)) {
            SetStatErrorComm(nsReceiveError, false);
            return;
        }
        TraceBytes("Read", m_replyBuffer.data() + m_received, n);
        m_received += n;
    }
    if (!DropAbandonedReply()) return;
    CheckReceived();
}

void TZkNetComm::AbandonInFlight() {
    if (m_current.Command != 0 && m_current.ReplyLength > 0) m_abandonedSequence = m_current.Sequence;
}

bool TZkNetComm::DropAbandonedReply() {
    if (!m_abandonedSequence || m_received == 0) return true;
    const std::uint8_t sequence = *m_abandonedSequence;
    // A repetition carries a sequence of its own, so a match with the request in flight means
    // the sequence came round again: the bytes are that request's.
    const bool stale = m_replyBuffer[0] == 0x02 && (m_received < 2 || m_replyBuffer[1] == sequence) &&
                       !(m_current.Command != 0 && m_current.Sequence == sequence);
    if (!stale) {
        m_abandonedSequence.reset();
        return true;
    }
    if (m_received < 3) return false; // its length is still on its way
    const int length = m_replyBuffer[2] + 3;
    if (m_received < length) return false;
    std::memmove(m_replyBuffer.data(), m_replyBuffer.data() + length, std::size_t(m_received - length));
    m_received -= length;
    m_abandonedSequence.reset();
    qCDebug(lcLink) << "dropped a late reply to a request given up, sequence" << sequence;
    return true;
}

void TZkNetComm::CheckReceived() {
    if (m_checkGuard) return;
    if (m_received < m_current.ReplyLength) return;
    GuardFlag guard(m_checkGuard);
    StopReplyTimer();
    if (m_current.ReplyLength == 0) return;

    TZkNetStatus result = CheckReply(m_current, m_replyBuffer.data(), std::size_t(m_received));
    if (result == nsOk && !m_keepReply && m_current.SubTag != subTagNoDispatch) Dispatch(result);

    const std::uint64_t generation = m_sendGeneration;
    if (m_monitoring) {
        const bool quiet = m_quiet;
        m_quiet = true;
        SetStatErrorComm(result, true);
        m_quiet = quiet;
        if (!m_keepReply && OnReply) OnReply(this, m_current);
        // A handler may have sent the next request already; that one stays.
        if (generation == m_sendGeneration) {
            if (!m_keepReply) m_current.Clear();
            EndReceive(result == nsOk);
        }
        PostMonitorStep();
        return;
    }
    if (result != nsOk) {
        m_lastFailure = result;
        m_current.Status = std::uint16_t(result);
        ++m_counters[std::size_t(result)];
        RetryRequest();
        return;
    }
    SetStatErrorComm(nsOk, true);
    if (!m_keepReply && OnReply) OnReply(this, m_current);
    if (generation == m_sendGeneration) {
        if (!m_keepReply) m_current.Clear();
        EndReceive(true);
    }
}

void TZkNetComm::Dispatch(TZkNetStatus& result) {
    TZkNetRequest& r = m_current;
    const int p1 = r.P(1);
    switch (r.Command) {
    case kCmdReadData: {
        if (r.Tag != tagReadData || r.SubTag < 1 || r.SubTag > 8) break;
        const int count = (p1 & 15) * 2 + 2;
        const int sub = r.SubTag;
        if (sub <= 4) {
            if (r.ReplyCount < 2) {
                result = nsBadLength;
                return;
            }
            CopyIntoArea(m_areas32[std::size_t(sub - 1)].data(), 32, 0, r.Reply.data(), count);
        } else if (sub <= 6) {
            CopyIntoArea(m_areas4[std::size_t(sub - 5)].data(), 4, 0, r.Reply.data(), 4);
        } else {
            const int offset = (int(r.Address()) - 2) * 2;
            // A read that ends on the image's last byte (node word 125) is accepted.
            if (!CopyIntoArea(m_areas252[std::size_t(sub - 7)].data(), 252, offset, r.Reply.data(), count)) {
                result = nsInvalidReply;
                return;
            }
        }
        if (OnDataRead) OnDataRead(this, sub);
        break;
    }
    case kCmdForce:
    case kCmdWriteValue:
    case kCmdSetClock:
    case kCmdControl:
    case kCmdConfigBlock:
    case kCmdConfigTable:
    case kCmdSetAccessPassword:
    case kCmdWriteParameters:
        if (r.ReplyCount == 0 || r.Reply[0] != 6) result = nsControllerRefused;
        break;
    case kCmdReadBlock: {
        if (r.Tag == tagRefused) {
            result = nsUnsupportedReply;
            break;
        }
        const int count = p1 * 2;
        if (r.ReplyCount < 32 || r.ReplyCount < count) {
            result = nsBadLength;
            break;
        }
        const int offset = int(r.Address()) * 2;
        if (offset + count > kBlockAreaSize) {
            result = nsInvalidReply;
            break;
        }
        if ((r.SubTag & subTagBlockFirst) == subTagBlockFirst) m_blockArea.fill(0);
        CopyIntoArea(m_blockArea.data(), kBlockAreaSize, offset, r.Reply.data(), count);
        if ((r.SubTag & subTagBlockLast) == subTagBlockLast && OnBlockRead) OnBlockRead(this);
        break;
    }
    case kCmdReadRam:
        if (r.Tag == tagDisplayWalk) {
            const int count = p1 * 2;
            if (r.ReplyCount < count) {
                result = nsControllerRefused;
                break;
            }
            const int address = r.Address();
            // The base follows the controller status; a request outside the image is refused.
            if (!CopyIntoArea(m_displayImage.data(), kDisplayImageSize, address - m_displayBase, r.Reply.data(), count)) {
                result = nsInvalidReply;
                break;
            }
            if (address + count < m_displayBase + kDisplayImageSize) {
                if (m_monitoring && m_monitorIndex > 0) --m_monitorIndex;
            } else if (OnRamImage) {
                OnRamImage(this);
            }
        } else if (r.Tag == tagDisplayCursor) {
            m_displayCursor[0] = std::int16_t(GetU16LE(r.Reply.data()));
            m_displayCursor[1] = std::int16_t(GetU16LE(r.Reply.data() + 2));
            if (OnIHMCursor) OnIHMCursor(this, result);
        } else if (r.ReplyCount == 3 && r.Reply[0] != 6) {
            result = nsControllerRefused;
        }
        break;
    case kCmdMemoryCard: HandleMemoryCardReply(r, result); break;
    case kCmdStatus:
        if (r.ReplyCount >= kControllerStatusSize) {
            std::copy_n(r.Reply.begin(), kControllerStatusSize, m_ctlStatus.begin());
            const std::uint8_t b34 = m_ctlStatus[csExpansion];
            m_displayExpansion = b34 & csxDisplayPresent;
            m_displayLowered = b34 & csxDisplayLowered;
            m_displayBase = DisplayBaseAddress(m_model, m_displayLowered);
            m_ctlStatus[csExpansion] = std::uint8_t(b34 & 0x3F);
            m_statusTick = SystemClockInUse().tickCount();
            m_statusTime = QDateTime();
            if (OnControllerInfo) OnControllerInfo(this);
        } else if (r.ReplyCount == 3 && r.Reply[0] != 6) {
            result = nsControllerRefused;
        }
        break;
    case kCmdReadFlash: result = nsUnsupportedReply; break;
    default: break;
    }
}

// ---- status and link state ----

void TZkNetComm::SetStatErrorComm(TZkNetStatus code, bool counted) {
    m_current.Status = std::uint16_t(code);
    if (counted) {
        if (code < 0 || code >= kZkNetStatusCount) throw EZkError(QStringLiteral("Erro interno - SetStatErrorComm"));
        ++m_counters[std::size_t(code)];
    }
    const TZkNetStatus old = m_status;
    if (code == old && code != nsRetrying) return;
    m_status = code;
    UpdateLinkState(0, old == nsRetrying);
    if (m_quiet) return;
    if ((code == nsOk || code == nsExecuting) && old != nsRetrying) return;
    if (OnStatus) OnStatus(this, code);
}

void TZkNetComm::UpdateLinkState(TZkLinkState forced, bool notify) {
    const TZkLinkState old = m_linkState;
    TZkLinkState state;
    if (m_driveKind == dkNone || !m_driver) {
        state = lsNoDriver;
    } else if (forced != 0) {
        state = forced;
    } else {
        switch (m_driver->State()) {
        case dsClosed: state = lsClosed; break;
        case dsOpen:
            if (m_monitoring)
                state = lsMonitoring;
            else if (m_status == nsOk)
                state = lsIdle;
            else if (m_status == nsExecuting || m_status == nsRetrying)
                state = lsBusy;
            else
                state = lsError;
            break;
        case dsConnecting: state = lsConnecting; break;
        default: state = lsError; break;
        }
    }
    if (old == lsLongOperation && (state == lsIdle || state == lsBusy)) state = lsLongOperation;
    m_linkState = state;
    // The idle check repeats on its own: a timer already running is not started again on every
    // return to idle.
    if (state == lsIdle && old != lsIdle && IsOpen() && !m_idleTimer->isActive()) m_idleTimer->start();
    if (state == lsClosed && old != lsClosed) m_statusTick.reset();
    if ((state != old || m_status == nsRetrying || notify) && OnLinkStateChange) OnLinkStateChange(this);
}

void TZkNetComm::BeginLongOperation() { UpdateLinkState(lsLongOperation); }

void TZkNetComm::EndLongOperation() {
    m_linkState = 0;
    UpdateLinkState();
}

TZkStateText TZkNetComm::GetLinkStateText() const {
    static const QColor yellow(255, 255, 0), grey(128, 128, 128), darkGreen(0, 128, 0), orange(255, 128, 0),
        green(0, 255, 0), red(255, 0, 0);
    switch (m_linkState) {
    case lsNoDriver: return {QStringLiteral("Sem drive de comunicação"), yellow};
    case lsClosed: {
        QString via;
        if (m_driveKind == dkRS232)
            via = QStringLiteral("Via RS-232 - ");
        else if (m_driveKind == dkTCP)
            via = QStringLiteral("Via TCP/IP - ");
        else if (m_driveKind == dkModem)
            via = QStringLiteral("Via Modem - ");
        return {via + QStringLiteral("Comunicador parado (fechado)"), grey};
    }
    case lsConnecting: return {QStringLiteral("Conectando ao dispositivo..."), yellow};
    case lsIdle: return {QStringLiteral("Ok"), darkGreen};
    case lsBusy:
    case lsLongOperation: return {QStringLiteral("Comunicando..."), orange};
    case lsMonitoring: return {QStringLiteral("Monitorando..."), green};
    default: {
        QString text = StatusText(m_status, false);
        if (m_status == nsTimeout && !m_statusTick) text += QStringLiteral(" (envie a senha)");
        if (m_status == nsModemDialFailed)
            if (const auto* modem = dynamic_cast<const TZkNetDriveModem*>(m_driver.get());
                modem && !modem->LastAnswer().isEmpty())
                text += QStringLiteral(" (") + modem->LastAnswer() + QLatin1Char(')');
        return {text, red};
    }
    }
}

TZkStateText TZkNetComm::GetControllerStateText() const {
    if (!IsOpen() || !m_statusTick) return {QString(), QColor(128, 128, 128)};
    return ControllerStateText(m_ctlStatus);
}

void TZkNetComm::GetErrorStatistics(std::span<std::uint32_t> counters) const {
    if (counters.size() < std::size_t(kZkNetStatusCount))
        throw EZkError(QStringLiteral("Erro interno - GetErrorStatistics"));
    std::copy(m_counters.begin(), m_counters.end(), counters.begin());
}

// ---- controller data ----

void TZkNetComm::SetNetAddress(std::uint16_t address) {
    if (address == m_netAddress) return;
    m_netAddress = address;
    ResetControllerInfo(true);
}

void TZkNetComm::SetModel(int model) {
    if (model >= 1 && model <= 3) m_model = model;
}

void TZkNetComm::ResetControllerInfo(bool notify) {
    ClearControllerStatus();
    ClearControllerData();
    if (notify && OnControllerInfo) OnControllerInfo(this);
}

void TZkNetComm::ClearControllerStatus() {
    m_ctlStatus.fill(0);
    m_displayImage.fill(0);
    m_displayCursor.fill(0);
    m_displayBase = DisplayBaseAddress(m_model, false);
    m_statusTick.reset();
    if (OnControllerInfo) OnControllerInfo(this);
}

void TZkNetComm::ClearControllerData() {
    for (auto& a : m_areas32) a.fill(0);
    for (auto& a : m_areas4) a.fill(0);
    for (auto& a : m_areas252) a.fill(0);
    m_blockArea.fill(0);
}

QDateTime TZkNetComm::StatusTime() const {
    if (!m_statusTick) return {};
    if (!m_statusTime.isValid()) {
        const Clock& clock = SystemClockInUse();
        const std::uint32_t ago = clock.tickCount() - *m_statusTick;
        m_statusTime = clock.now().addMSecs(-qint64(ago));
    }
    return m_statusTime;
}

std::span<const std::uint8_t> TZkNetComm::ReadDataArea(int subTag) const {
    if (subTag >= 1 && subTag <= 4) return m_areas32[std::size_t(subTag - 1)];
    if (subTag == 5 || subTag == 6) return m_areas4[std::size_t(subTag - 5)];
    if (subTag == 7 || subTag == 8) return m_areas252[std::size_t(subTag - 7)];
    return {};
}

// ---- idle check and trace ----

void TZkNetComm::IdleCheck() {
    if (!m_lastDataTick) return;
    const std::uint32_t silence = SystemClockInUse().tickCount() - *m_lastDataTick;
    if (silence <= std::uint32_t(kIdleSilenceMs)) return;
    if (!m_statusTick || !(m_ctlStatus[csFlags] & csfRunning)) return;
    m_lastDataTick.reset();
    Stop();
    ClearControllerStatus();
}

void TZkNetComm::TraceBytes(const char* direction, const std::uint8_t* data, int count, int maskFrom, int maskTo) {
    const bool toWindow = m_trace && OnTrace;
    if (!toWindow && !lcLink().isDebugEnabled()) return;
    QString line;
    if (std::strcmp(direction, "Read") == 0)
        line = QStringLiteral("Read  (");
    else if (std::strcmp(direction, "Write") == 0)
        line = QStringLiteral("Write (");
    else
        line = QStringLiteral("????  (");
    line += QStringLiteral("%1): ").arg(count, 3, 10, QLatin1Char('0'));
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += QStringLiteral(", ");
        if (i >= maskFrom && i <= maskTo) {
            line += QStringLiteral("[**] *");
            continue;
        }
        const std::uint8_t b = data[i];
        line += QLatin1Char('[') + ByteToHex(b) + QStringLiteral("] ");
        line += b < 32 ? QChar(u'.') : FromAnsiChar(char(b));
    }
    qCDebug(lcLink).noquote() << line;
    if (toWindow) OnTrace(this, line);
}
