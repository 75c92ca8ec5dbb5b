#pragma once

#include "link/comm_settings.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;

// Raising and lowering RTS: the serial port, or a fake in tests (pseudo-terminals have no
// modem lines).
class TCommLineControl {
public:
    virtual ~TCommLineControl() = default;
    virtual bool SetRTS(bool on) = 0;
};

// A serial port on termios with a receive, a transmit and a line-status thread. Received bytes
// wait in an 8192-byte buffer until taken with Read; the receive thread reads them from the
// device, and so does the owning thread whenever it waits for events, which spares a reply the
// hop through the receive thread. Written bytes wait in an 8192-byte buffer until the transmit
// thread has handed them to the device. OnRead and OnStatusChange run on the thread that owns
// the object (the GUI thread), never with a worker waiting on them.
// Every blocking wait of a worker also waits on the stop event, so Close always ends them.
class TCustomCommDrive : public QObject, public TCommLineControl {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 8192;
    // Bytes the transmit thread hands to the device at a time.
    static constexpr int kDeviceQueueSize = 2048;
    // How long a write waits for room in a full transmit buffer.
    static constexpr int kWriteTimeoutMs = 2000;
    // How long the receive thread leaves readable bytes to the owner's thread when that one
    // watches the device.
    static constexpr int kOwnerGraceMs = 2;
    // How long the receive thread rests after the owner's thread took the bytes it woke for: while
    // the owner keeps taking, the receive thread wakes once in this span, not once per reply. The
    // longest bytes then wait in the system when the owner turns busy (the rest and the grace)
    // is far below what its queue holds at the fastest speed.
    static constexpr int kOwnerRestMs = 20;

    explicit TCustomCommDrive(QObject* parent = nullptr);
    ~TCustomCommDrive() override;
    TCustomCommDrive(const TCustomCommDrive&) = delete;
    TCustomCommDrive& operator=(const TCustomCommDrive&) = delete;

    const TCommSettings& CommSettings() const { return m_settings; }
    // Raises "Can't change Comm Settings while open." while open; a port of 0 or less becomes 1.
    void SetCommSettings(const TCommSettings& settings);
    // The device opened: the port's mapped device unless a path is set here.
    void SetDevicePath(const QString& path) { m_devicePath = path; }
    QString DevicePath() const;

    // False when the device cannot be opened or refuses a setting (LastError says why, in words
    // for the user: the setting refused, a missing device, a permission and the group to join).
    bool Open();
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    QString LastError() const { return m_lastError; }

    // Takes up to `count` bytes from the front of the receive buffer; returns how many.
    int Read(std::uint8_t* data, int count);
    // On the owner's thread: waits up to `ms` for the device to be readable and hands what it
    // holds to OnRead as the owner's event loop would, without a pass of that loop (no other
    // event is handled meanwhile). For a reply due within moments. True when bytes were handed on.
    bool AwaitRead(int ms);
    // Queues the bytes for sending, waiting for room as the transmit thread drains the buffer;
    // true when all were queued. A device that makes no room for the write time-out fails the
    // write (LastError says so): the caller is the GUI thread, which must not hang on a port.
    // What is still waiting to go out then (the part of these bytes already queued, and the
    // port's buffer and the system's queue) is thrown away, so no piece of a frame goes out ahead
    // of the next one.
    bool Write(const std::uint8_t* data, int count);
    void SetWriteTimeout(int ms) { m_writeTimeoutMs = ms; }
    int WriteTimeout() const { return m_writeTimeoutMs; }
    bool WriteString(const QByteArray& text);
    bool SetRTS(bool on) override;
    // Empties the buffer; with `purge` also the system's queue of that direction.
    void ClearReadBuffer(bool purge);
    void ClearWriteBuffer(bool purge);
    int ReadBuffered() const;

    // Bytes queued for sending and not thrown away since, and bytes taken from the device (read
    // by the owner or thrown away).
    std::uint64_t BytesWritten() const { return m_bytesWritten.load(); }
    std::uint64_t BytesTaken() const { return m_bytesTaken.load(); }

    // Sender, bytes now buffered.
    std::function<void(TCustomCommDrive*, int)> OnRead;
    std::function<void(TCustomCommDrive*, TCommStatusSet)> OnStatusChange;

private:
    void StartThreads();
    void StopThreads();
    void ReceiveLoop();
    void TransmitLoop();
    void StatusLoop();
    void Signal(int eventFd);
    // Reads what the device holds into the receive buffer (either thread): the bytes taken, 0 when
    // none waited or the buffer is full, -1 when the device hung up or failed.
    int TakeFromDevice();
    // The device is readable, seen from the owner's thread.
    void DeviceReadable();
    void WatchDevice(bool on);
    // The receive buffer has room again after being full.
    void RoomMade();
    void NotifyRead();
    void DeliverRead();
    bool Fail(const QString& error);
    // Throws away the transmit buffer and the system's output queue; m_txLock held.
    void DiscardOutput();

    TCommSettings m_settings;
    QString m_devicePath;
    QString m_lastError;
    int m_writeTimeoutMs = kWriteTimeoutMs;
    int m_fd = -1;
    int m_stopFd = -1;      // the stop event: set, every worker ends
    int m_rxRoomFd = -1;    // the receive buffer has room again
    int m_txPendingFd = -1; // the transmit buffer holds bytes
    TCommStatusSet m_lineStatus = 0;

    mutable std::mutex m_rxLock;
    std::array<std::uint8_t, kBufferSize> m_rx{};
    int m_rxCount = 0;
    std::atomic<bool> m_readNotifyPending{false};
    QSocketNotifier* m_readNotifier = nullptr;  // in the owner's thread, while open
    std::atomic<bool> m_ownerWatches{false};    // the notifier is enabled
    std::atomic<std::uint64_t> m_ownerTakes{0}; // reads by the owner's thread that took bytes

    std::mutex m_txLock;
    std::condition_variable m_txRoom;
    std::array<std::uint8_t, kBufferSize> m_tx{};
    int m_txCount = 0;
    bool m_stopping = false; // under m_txLock

    std::atomic<std::uint64_t> m_bytesWritten{0};
    std::atomic<std::uint64_t> m_bytesTaken{0};

    std::thread m_receiveThread;
    std::thread m_transmitThread;
    std::thread m_statusThread;
};

// The serial port component the drivers use.
class TCommDrive final : public TCustomCommDrive {
    Q_OBJECT
public:
    using TCustomCommDrive::TCustomCommDrive;
};
