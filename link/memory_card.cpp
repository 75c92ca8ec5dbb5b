// The memory-card read: driven by replies, one 32-byte block at a time.
#include "link/net_comm.h"
#include "link/net_commands.h"

namespace {
// Consecutive not-ready replies allowed before the read gives up. With 25 ms between tries, that
// is at least 1.25 s of waiting.
constexpr int kNotReadyLimit = 50;
} // namespace

bool TZkNetComm::StartMMCRead(std::int64_t firstBlock, std::uint32_t blockCount, TMMCBlockEvent callback) {
    // Refuses a negative first block or one above 0x2000000, an empty callback, or a long
    // operation already running.
    if (firstBlock < 0 || firstBlock > 0x2000000 || !callback || m_linkState == lsLongOperation) return false;
    if (!RequireOpen()) return false;
    Stop();
    BeginLongOperation();
    m_mmcActive = true;
    m_mmcFirst = std::uint32_t(firstBlock);
    m_mmcCount = blockCount;
    m_mmcCurrent = m_mmcFirst;
    m_mmcNotReady = 0;
    m_mmcRestarts = 0;
    m_mmcCallback = std::move(callback);
    // With no blocks asked, the read ends at once and still succeeds, and no request is sent.
    if (m_mmcCount == 0) {
        EndMMCRead();
        return true;
    }
    // The start request is sent quietly. On failure, a time-out is set only if no other error is
    // already showing.
    if (!SendRequestQuiet(CardStartRequest(m_mmcFirst), 1000)) {
        if (m_status == nsOk || m_status == nsExecuting) SetStatErrorComm(nsTimeout, true);
        EndMMCRead();
        return false;
    }
    return true;
}

void TZkNetComm::EndMMCRead() {
    if (!m_mmcActive) return;
    m_mmcActive = false;
    m_mmcCallback = nullptr;
    EndLongOperation();
}

// A card request the controller never answered soundly ends the read: the link does not stay
// in its long operation.
void TZkNetComm::MMCReplyFailed() {
    if (m_mmcActive) EndMMCRead();
}

void TZkNetComm::PostMMCNext(int delayMs) {
    // The next-block request goes out later through the event loop, not from inside the reply
    // handler. The check on m_mmcActive covers a read that ended meanwhile.
    ClockSingleShot(delayMs, m_window, [this] {
        if (!m_mmcActive) return;
        if (!PostRequest(CardNextBlockRequest(), 300) && (m_status == nsOk || m_status == nsExecuting)) {
            SetStatErrorComm(nsTimeout, true);
            EndMMCRead();
        }
    });
}

void TZkNetComm::HandleMemoryCardReply(TZkNetRequest& r, TZkNetStatus& result) {
    const int sub = r.P(1);
    if (r.Tag == tagCardStart && m_mmcActive) {
        if (r.ReplyCount == 0 || r.Reply[0] != kAck) {
            result = nsControllerRefused;
            return;
        }
        m_mmcNotReady = 0;
        PostMMCNext(0);
        return;
    }
    if (r.Tag == tagCardNext && m_mmcActive) {
        if (r.ReplyCount == 0) {
            result = nsControllerRefused;
            return;
        }
        if (r.Reply[0] == 1) {
            bool stop = false;
            // A copy is called, so an EndMMCRead from inside the callback can clear the member
            // without destroying the function while it runs.
            const TMMCBlockEvent callback = m_mmcCallback;
            if (callback)
                callback(this, m_mmcCurrent, stop, std::span<const std::uint8_t>(r.Reply.data() + 1, 32), m_mmcCount,
                         m_mmcFirst);
            if (stop || !m_mmcActive) {
                EndMMCRead();
                return;
            }
            ++m_mmcCurrent;
            m_mmcNotReady = 0;
            m_mmcRestarts = 0;
            // Example: first 100 and count 3 deliver blocks 100, 101 and 102. After 102 the
            // current block becomes 103, which ends the read and asks for the controller status.
            if (m_mmcCurrent >= m_mmcFirst + m_mmcCount) {
                EndMMCRead();
                PostRequest(StatusRequest(), 0);
                return;
            }
            // Ready blocks are asked for 8 ms apart; a not-ready reply waits 25 ms instead.
            PostMMCNext(8);
            return;
        }
        if (++m_mmcNotReady >= kNotReadyLimit) {
            // Told after the reply is done with; the read ends here.
            ClockSingleShot(0, m_window, [this] {
                SetStatErrorComm(nsCardBlockUnavailable, true);
                EndMMCRead();
            });
            return;
        }
        PostMMCNext(25);
        return;
    }
    // Any other card request: a status reply must start with 1, and the rest must start with ACK.
    if (sub == kCardStatus) {
        if (r.ReplyCount == 0 || r.Reply[0] != 1) result = nsControllerRefused;
    } else if (r.ReplyCount == 0 || r.Reply[0] != kAck) {
        result = nsControllerRefused;
    }
}
