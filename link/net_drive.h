#pragma once

#include "link/link_settings.h"
#include "link/net_request.h"

#include <QObject>

#include <algorithm>
#include <cstdint>
#include <functional>

// What a link driver needs from the communicator that owns it.
class TZkNetDriveOwner {
public:
    virtual ~TZkNetDriveOwner() = default;
    virtual TZkLinkSettings GetSettings() const = 0;
    // Drivers show their opening failures in a message box only while this holds.
    virtual bool ShowDriveMessages() const = 0;
    // Bytes are waiting in the driver: `count` of them.
    virtual void DriveDataReceived(int count) = 0;
};

// Drive kinds of the communicator and states of a driver.
using TZkDriveKind = int;
enum : TZkDriveKind { dkNone = 0, dkRS232 = 1, dkTCP = 2, dkModem = 3 };
using TZkDriveState = std::uint8_t;
enum : TZkDriveState { dsClosed = 0, dsOpen = 1, dsConnecting = 2, dsError = 3 };

// A link driver: moves bytes between the communicator and one transport. It reads the
// settings when it is created, so changed settings take effect with a new driver.
class TZkNetCustomDrive : public QObject {
    Q_OBJECT
public:
    explicit TZkNetCustomDrive(TZkNetDriveOwner* owner);
    ~TZkNetCustomDrive() override;

    TZkNetDriveOwner* Owner() const { return m_owner; }
    TZkDriveState State() const { return m_state; }
    TZkNetStatus ErrorCode() const { return m_error; }

    // Milliseconds to wait for a reply of N bytes (request and reply together).
    virtual int GetReplyTime(int n) const;
    virtual void SetState(TZkDriveState state);
    virtual void SetError(TZkNetStatus code);

    virtual bool Write(const std::uint8_t* data, int count) = 0;
    // True only when exactly `count` bytes were taken.
    virtual bool Read(std::uint8_t* data, int count) = 0;
    virtual void ClearReceive() = 0;
    // Empties only what the driver holds itself, leaving the system's queue (which ClearReceive
    // has to ask the device about). By default the same as ClearReceive.
    virtual void DropReceived() { ClearReceive(); }
    virtual void ClearTransmit() = 0;
    // Waits up to `ms` on the transport itself, handling no events, and hands what arrives to the
    // owner (DriveDataReceived) as the event loop would; false when nothing came or the driver
    // has no such wait (by default).
    virtual bool AwaitData(int /*ms*/) { return false; }
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Line control for the RS-232 driver; the others have none and return false.
    virtual bool PulseRTS(int /*ms*/) { return false; }
    virtual bool ClearRTS() { return false; }

    // Bytes written to the transport and taken from it (read or thrown away) since creation:
    // what a peer has sent and not yet been taken is on its way.
    virtual std::uint64_t BytesOut() const { return m_bytesOut; }
    virtual std::uint64_t BytesIn() const { return m_bytesIn; }

    std::function<void(TZkNetCustomDrive*, TZkNetStatus)> OnError;
    std::function<void(TZkNetCustomDrive*, TZkDriveState)> OnStateChange;

protected:
    void ClearError() { m_error = 0; }
    void CountOut(qint64 n) { m_bytesOut += std::uint64_t(std::max<qint64>(n, 0)); }
    void CountIn(qint64 n) { m_bytesIn += std::uint64_t(std::max<qint64>(n, 0)); }

private:
    TZkNetDriveOwner* m_owner;
    TZkDriveState m_state = dsClosed;
    TZkNetStatus m_error = 0;
    std::uint64_t m_bytesOut = 0;
    std::uint64_t m_bytesIn = 0;
};
