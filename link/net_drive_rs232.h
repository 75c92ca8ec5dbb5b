#pragma once

#include "link/net_drive.h"
#include "link/serial_port.h"

// The RS-232 driver: the serial port component under the communicator. RTS goes through a
// line-control seam (the port itself unless a test puts a fake in).
class TZkNetDriveRS232 : public TZkNetCustomDrive {
    Q_OBJECT
public:
    explicit TZkNetDriveRS232(TZkNetDriveOwner* owner);
    ~TZkNetDriveRS232() override;

    int GetReplyTime(int n) const override;
    bool Write(const std::uint8_t* data, int count) override;
    bool Read(std::uint8_t* data, int count) override;
    void ClearReceive() override;
    void DropReceived() override;
    void ClearTransmit() override;
    bool AwaitData(int ms) override { return m_port.AwaitRead(ms); }
    void Open() override;
    void Close() override;
    bool PulseRTS(int milliseconds) override;
    bool ClearRTS() override;
    std::uint64_t BytesOut() const override { return m_port.BytesWritten(); }
    std::uint64_t BytesIn() const override { return m_port.BytesTaken(); }

    // The serial port's OnRead handler.
    virtual void CommRead(TCustomCommDrive* sender, int count);

    TCommDrive& Port() { return m_port; }
    void SetLineControl(TCommLineControl* control) { m_lineControl = control ? control : &m_port; }
    int MinReplyTime() const { return m_minReplyTime; }

protected:
    // For the modem: the port set up from the modem's fields of the settings.
    TZkNetDriveRS232(TZkNetDriveOwner* owner, const TCommSettings& port, int minReplyTime);
    // Opens the port; on failure shows `failureText` (when the owner shows driver messages) and
    // sets status 11.
    bool OpenPort(const QString& failureText);

private:
    TCommDrive m_port;
    TCommLineControl* m_lineControl;
    int m_minReplyTime = 0;
};

// The port settings of the RS-232 fields of the link settings (8 data bits, read time-out 10 s).
TCommSettings RS232PortSettings(const TZkLinkSettings& settings);
