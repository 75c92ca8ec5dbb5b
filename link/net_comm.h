#pragma once

#include "link/link_settings.h"
#include "link/net_drive.h"
#include "link/net_request.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

// Link states shown in the status bar.
using TZkLinkState = int;
enum : TZkLinkState {
    lsNoDriver = 1,
    lsClosed = 2,
    lsConnecting = 3,
    lsIdle = 4,
    lsBusy = 5,
    lsLongOperation = 6,
    lsMonitoring = 7,
    lsError = 8,
};

class TZkNetCommWindow;

// The communicator: owns one link driver, keeps one request in flight, frames it, waits for
// its reply with a timer, checks and dispatches the reply, repeats failed requests, keeps the
// controller status and read buffers, counts errors per status code, runs the monitoring cycle
// and raises the link's events. Everything runs on the main thread.
class TZkNetComm : public QObject, public TZkNetDriveOwner {
    Q_OBJECT
public:
    // Private messages and timers of the hidden window.
    static constexpr std::uint32_t WM_NETCOMM_STEP = 0x0400 + 1;
    static constexpr std::uint32_t WM_NETCOMM_REQUEST = 0x0400 + 2;
    static constexpr int kIdleIntervalMs = 2500;
    static constexpr int kIdleSilenceMs = 60000;
    static constexpr int kBusyWaitMs = 4000;
    static constexpr int kMaxWrites = 4;
    static constexpr int kMonitorListSize = 250;
    static constexpr int kMaxConsecutiveErrors = 10;
    static constexpr int kReplyBufferSize = 1024;
    static constexpr int kBlockAreaSize = 3200;
    // Restarts of a transfer whose position was lost (a card read's block, a firmware image)
    // before it ends with its failure.
    static constexpr int kMaxRestarts = 3;
    // An executed request whose controller answered the last one within this many milliseconds
    // first waits that long for its reply on the driver itself, without an event-loop pass.
    static constexpr int kQuickReplyMs = 2;
    // While replies come straight from the port, the events are still handled in full at least
    // this often (milliseconds); between the steps of a long operation, what was posted meanwhile
    // also before each step.
    static constexpr int kEventPassMs = 4;

    // A request that carries no address: the controller moves on with each one it takes (the
    // card's next block, a firmware data frame). Such a request is never written again after a
    // lost or damaged reply, since the controller may have taken it already.
    static bool CarriesNoAddress(const TZkNetRequest& request);

    explicit TZkNetComm(QObject* owner = nullptr, const QString& rememberedPassword = QString());
    ~TZkNetComm() override;

    // Driver.
    void SetDriveKind(TZkDriveKind kind);
    TZkDriveKind DriveKind() const { return m_driveKind; }
    TZkNetCustomDrive* Driver() const { return m_driver.get(); }
    void SetActive(bool open);
    bool IsOpen() const;
    bool IsBusy() const { return m_current.Command != 0; }

    // Requests.
    bool SendRequest(const TZkNetRequest& request, int minReplyTime);
    bool SendRequestQuiet(const TZkNetRequest& request, int minReplyTime);
    // Sends and waits (pumping messages) for the end; true when the status ends as 0. The reply
    // is then in CurrentRequest(); it is not dispatched.
    bool ExecuteRequest(const TZkNetRequest& request, int minReplyTime);
    bool PostRequest(const TZkNetRequest& request, int minReplyTime);
    bool SendPassword(std::uint8_t codeByte);
    const TZkNetRequest& CurrentRequest() const { return m_current; }

    // Monitoring cycle.
    void SetMonitoring(bool on);
    bool StartMonitoring();
    void Stop();
    void AddMonitorRequest(const TZkNetRequest& request);
    void ClearMonitorList();
    bool Monitoring() const { return m_monitoring; }
    int MonitorCount() const { return m_monitorCount; }
    int MonitorIndex() const { return m_monitorIndex; }
    const TZkNetRequest& MonitorRequest(int index) const { return m_monitorList.at(std::size_t(index)); }

    // Properties.
    void SetNetAddress(std::uint16_t address);
    std::uint16_t NetAddress() const { return m_netAddress; }
    void SetModel(int model);
    int Model() const { return m_model; }
    void SetTrace(bool on) { m_trace = on; }
    bool Trace() const { return m_trace; }
    void SetSettings(const TZkLinkSettings& settings) { m_settings = settings; }
    TZkLinkSettings GetSettings() const override { return m_settings; }
    bool ShowDriveMessages() const override { return m_showDriveMessages; }
    void SetShowDriveMessages(bool on) { m_showDriveMessages = on; }
    QString AccessPassword() const { return m_password; }
    void SetAccessPassword(const QString& password) { m_password = password; }

    // Long operations of the communicator: flash copies and the memory-card read.
    bool ReadFlashToFile(const QString& fileName, std::uint16_t address, int byteCount);
    bool WriteFileToFlash(const QString& fileName, std::uint16_t address, int wordCount);
    // Receives each 32-byte block of a memory-card read; setting `stop` ends the read.
    using TMMCBlockEvent = std::function<void(TZkNetComm* sender, std::uint32_t block, bool& stop,
                                              std::span<const std::uint8_t> data, std::uint32_t count, std::uint32_t first)>;
    bool StartMMCRead(std::int64_t firstBlock, std::uint32_t blockCount, TMMCBlockEvent callback);
    bool MMCReadActive() const { return m_mmcActive; }

    // Statistics: one counter per status code.
    void GetErrorStatistics(std::span<std::uint32_t> counters) const;
    void ResetErrorStatistics() { m_counters.fill(0); }

    void BeginLongOperation();
    void EndLongOperation();
    void ResetControllerInfo(bool notify);
    void ClearControllerStatus();
    void ClearControllerData();
    bool PulseRTS(int milliseconds);
    bool ClearRTS();

    // Status and texts.
    TZkNetStatus Status() const { return m_status; }
    TZkLinkState LinkState() const { return m_linkState; }
    static QString StatusToText(TZkNetStatus code, bool statistics) { return StatusText(code, statistics); }
    TZkStateText GetLinkStateText() const;
    TZkStateText GetControllerStateText() const;

    // Data received from the controller.
    const TZkControllerStatus& ControllerStatus() const { return m_ctlStatus; }
    bool DisplayExpansion() const { return m_displayExpansion; }
    bool DisplayLowered() const { return m_displayLowered; }
    std::uint16_t DisplayBase() const { return m_displayBase; }
    const std::array<std::uint8_t, kDisplayImageSize>& DisplayImage() const { return m_displayImage; }
    std::int16_t DisplayCursor(int index) const { return m_displayCursor.at(std::size_t(index)); }
    // When the last controller status arrived; invalid when none is held.
    QDateTime StatusTime() const;
    // Read-data area of sub-tag 1..8 (32, 32, 32, 32, 4, 4, 252, 252 bytes).
    std::span<const std::uint8_t> ReadDataArea(int subTag) const;
    const std::array<std::uint8_t, kBlockAreaSize>& BlockArea() const { return m_blockArea; }

    // Events; each fires only when assigned.
    std::function<void(TZkNetComm*, const QString&)> OnTrace;
    std::function<void(TZkNetComm*, TZkNetRequest&)> OnReply;
    std::function<void(TZkNetComm*, TZkNetStatus)> OnStatus;
    std::function<void(TZkNetComm*)> OnControllerInfo;
    std::function<void(TZkNetComm*)> OnRamImage;
    std::function<void(TZkNetComm*, TZkNetStatus&)> OnIHMCursor;
    std::function<void(TZkNetComm*)> OnLinkStateChange;
    std::function<void(TZkNetComm*)> OnBlockRead;
    std::function<void(TZkNetComm*, int)> OnDataRead;
    std::function<void(TZkNetComm*, int, int)> OnProgress;

    void DriveDataReceived(int count) override;

protected:
    // The driver of a kind (none for kind 0 and for kinds without a driver yet).
    virtual std::unique_ptr<TZkNetCustomDrive> CreateDriver(TZkDriveKind kind);
    // Replies to command 8 (memory card).
    virtual void HandleMemoryCardReply(TZkNetRequest& request, TZkNetStatus& result);

    // Steps of the long operations. A step is done only when the controller acknowledged it
    // (6); busy (130) is repeated up to `attempts`, and so is silence when `repeatSilence`.
    enum class TStepResult { Done, NoReply, Refused };
    static constexpr std::uint8_t kAck = 6;
    static constexpr std::uint8_t kBusy = 130;
    TStepResult RunStep(const TZkNetRequest& request, int minReplyTime, int attempts, bool repeatSilence);
    // Sets the status a failed step leaves: the step's own, or for the generic steps (8) a time-out
    // when nothing answered and a refusal (15) when the controller refused.
    void FailStep(TStepResult result, TZkNetStatus stepStatus);
    static void PumpMessages();
    // Waits up to kQuickReplyMs for the reply in flight on the driver itself.
    void AwaitQuickReply();
    // The events between two steps of a long operation: none when the wait for the last step's
    // reply has just handled them (a pump right after it would find nothing waiting).
    void PumpBetweenSteps();
    // False unless a driver is open; the status then says why: 1 (no driver open), or the
    // failure of a link that closed without being asked to (the driver's error, else 12).
    bool RequireOpen();
    void StartProgress(int total);
    void StepProgress(int n);

    void SetStatErrorComm(TZkNetStatus code, bool counted);
    void UpdateLinkState(TZkLinkState forced = 0, bool notify = false);

    // The time-out of the request in flight: started when it is written, stopped when its reply
    // is in or it is given up.
    void StartReplyTimer(int ms);
    void StopReplyTimer() { m_replyDue.reset(); }

    // Hidden-window handlers.
    void ReplyAlarm();
    void ReplyTimerExpired();
    void IdleCheck();
    void MonitorStep(std::intptr_t generation);
    void PostedRequest(const TZkNetRequest& request, int minReplyTime);

private:
    friend class TZkNetCommWindow;

    enum class SendMode { Normal, Quiet, Execute };
    bool DoSendRequest(TZkNetRequest request, int minReplyTime, SendMode mode, bool fromCycle);
    void RetryRequest();
    void RepeatRequest();
    void CheckReceived();
    void AbandonInFlight();
    bool DropAbandonedReply();
    void Dispatch(TZkNetStatus& result);
    void ClearReceiveSide();
    // The receive side after a reply (`good`: checked sound): emptied, and closed until the next
    // request.
    void EndReceive(bool good);
    void PostMonitorStep();
    void PrepareDisplayStep(TZkNetRequest& record) const;
    void TraceBytes(const char* direction, const std::uint8_t* data, int count, int maskFrom = -1, int maskTo = -1);
    void HookDriver();
    void MMCReplyFailed();
    void EndMMCRead();
    void PostMMCNext(int delayMs);

    // Configuration.
    std::uint16_t m_netAddress = 0;
    TZkDriveKind m_driveKind = dkNone;
    bool m_trace = false;
    bool m_checkGuard = false;
    bool m_sendGuard = false;
    bool m_showDriveMessages = true;
    TZkLinkSettings m_settings;
    QString m_password;
    int m_model = 1;

    // Hidden window, timers and posted-step bookkeeping.
    QObject* m_window;                         // the hidden window (TZkNetCommWindow)
    std::unique_ptr<ClockTimer> m_replyTimer;  // the alarm of the reply time-out
    std::optional<std::uint32_t> m_replyDue;   // the tick the request in flight times out at
    std::optional<std::uint32_t> m_replyAlarm; // the tick the alarm goes off at (running)
    std::uint32_t m_sentTick = 0;              // the tick the last request was written at
    std::unique_ptr<ClockTimer> m_idleTimer;
    std::unique_ptr<ClockTimer> m_retryTimer;    // the pause before a repetition
    std::unique_ptr<ClockTimer> m_passwordTimer; // the pause after a password announcement
    std::intptr_t m_stepGeneration = 0;
    std::uint64_t m_sendGeneration = 0;

    // Receive side.
    std::array<std::uint8_t, kReplyBufferSize> m_replyBuffer{};
    int m_received = 0;
    bool m_dropUntilSend = false;
    // A good reply was taken whole and nothing was sent since: the system's queue holds nothing
    // the next request must flush (what arrives meanwhile is flushed as it comes).
    bool m_queueDrained = false;
    // The wait of the last executed request handled the events waiting when its reply came.
    bool m_eventsHandled = false;
    // The last executed request was answered within kQuickReplyMs.
    bool m_quickReplies = false;
    // The tick of the last full pass of the events by an executed request or between steps.
    std::optional<std::uint32_t> m_lastEventPass;
    // The sequence of a request given up while its reply may still come (stopped, timed out,
    // replaced by a password announcement). A late reply to it that reaches the buffer ahead of
    // the next request's reply is dropped, so it is neither taken for that reply nor counted.
    std::optional<std::uint8_t> m_abandonedSequence;
    std::optional<std::uint32_t> m_lastDataTick;

    // Current request and its flags.
    TZkNetRequest m_current;
    bool m_quiet = false;
    bool m_keepReply = false;
    bool m_outsideSend = false;
    std::uint8_t m_nextSequence = 1;
    // How the last write of the current request ended: a time-out or the check's failure.
    TZkNetStatus m_lastFailure = nsTimeout;

    // Controller data.
    TZkControllerStatus m_ctlStatus{};
    std::array<std::uint8_t, kDisplayImageSize> m_displayImage{};
    std::array<std::int16_t, 2> m_displayCursor{};
    bool m_displayExpansion = false;
    bool m_displayLowered = false;
    std::uint16_t m_displayBase = 0x2500;
    // The tick at which the last controller status arrived (none held: empty). Its date and time
    // are worked out when first asked for, not on every status.
    std::optional<std::uint32_t> m_statusTick;
    mutable QDateTime m_statusTime;
    std::array<std::array<std::uint8_t, 32>, 4> m_areas32{};
    std::array<std::array<std::uint8_t, 4>, 2> m_areas4{};
    std::array<std::array<std::uint8_t, 252>, 2> m_areas252{};
    std::array<std::uint8_t, kBlockAreaSize> m_blockArea{};

    // Monitoring.
    bool m_monitoring = false;
    int m_consecutiveErrors = 0;
    std::array<TZkNetRequest, kMonitorListSize> m_monitorList{};
    int m_monitorCount = 0;
    int m_monitorIndex = 0;

    // Progress of a long operation.
    int m_progressTotal = 0;
    int m_progressDone = 0;

    // Memory-card read.
    bool m_mmcActive = false;
    std::uint32_t m_mmcFirst = 0;
    std::uint32_t m_mmcCount = 0;
    std::uint32_t m_mmcCurrent = 0;
    int m_mmcNotReady = 0;
    // Restarts from an addressed start since the last block taken, and whether the pending
    // repetition is such a restart.
    int m_mmcRestarts = 0;
    bool m_mmcRestartPending = false;
    TMMCBlockEvent m_mmcCallback;

    // Driver, state and statistics. m_lostLink is the status of a link lost while open (1 when
    // none was lost: closed on request, or never open).
    std::unique_ptr<TZkNetCustomDrive> m_driver;
    bool m_driverOpen = false;
    bool m_closing = false;
    TZkNetStatus m_lostLink = nsNoDriver;
    TZkLinkState m_linkState = lsNoDriver;
    TZkNetStatus m_status = nsOk;
    std::array<std::uint32_t, kZkNetStatusCount> m_counters{};
};

// Ends the long operation on every way out of a scope.
class LongOperationScope {
public:
    explicit LongOperationScope(TZkNetComm& comm) : m_comm(comm) { m_comm.BeginLongOperation(); }
    ~LongOperationScope() { m_comm.EndLongOperation(); }
    LongOperationScope(const LongOperationScope&) = delete;
    LongOperationScope& operator=(const LongOperationScope&) = delete;

private:
    TZkNetComm& m_comm;
};
