/*
 * Serial link driver over a TCommDrive: the port is set up from the link settings, its OnRead
 * calls the virtual CommRead, which by default tells the owner, and reads, writes and clears go
 * straight to the port, while RTS goes through the line-control pointer.
 */
#include "link/net_drive_rs232.h"

#include "model/base/message_boxes.h"
#include "model/base/rounding.h"
#include "platform/clock.h"

#include <algorithm>

TCommSettings RS232PortSettings(const TZkLinkSettings& settings) {
    TCommSettings port;
    port.CommPort = settings.RSPort;
    // Out-of-range speeds and parities are clamped into their ranges.
    port.Speed = TCommSpeed(std::clamp<int>(settings.RSSpeed, 0, kCommSpeedCount - 1));
    port.Parity = TCommParity(std::clamp<int>(settings.RSParity, prtEven, prtOdd));
    // The record stores the stop-bit value (0 one, 2 two); the dialog shows any other value as
    // "2", and so the port opens with two.
    port.StopBits = settings.RSStopBits == 0 ? stpbOne : stpbTwo;
    port.ByteLength = btl8;
    port.ReadTimeOut = 10000;
    return port;
}

TZkNetDriveRS232::TZkNetDriveRS232(TZkNetDriveOwner* owner)
    : TZkNetDriveRS232(owner, RS232PortSettings(owner->GetSettings()), owner->GetSettings().RSMinReplyTime) {}

TZkNetDriveRS232::TZkNetDriveRS232(TZkNetDriveOwner* owner, const TCommSettings& port, int minReplyTime)
    : TZkNetCustomDrive(owner), m_lineControl(&m_port), m_minReplyTime(minReplyTime) {
    m_port.SetCommSettings(port);
    // CommRead is virtual, so the modem driver's override receives the port's reads.
    m_port.OnRead = [this](TCustomCommDrive* sender, int count) { CommRead(sender, count); };
}

TZkNetDriveRS232::~TZkNetDriveRS232() {
    m_port.OnRead = nullptr;
    m_port.Close();
}

int TZkNetDriveRS232::GetReplyTime(int n) const {
    // Time for n+4 bytes of 11 bits in milliseconds: n=20 at 9600 baud gives 264005/9600, about
    // 27.5, rounded to 28, then raised to the minimum reply time or 60 ms, whichever is larger.
    const double byteTime = (double(n + 4) * 11.0 * 1000.0 + 5.0) / double(BaudRate(m_port.CommSettings().Speed));
    return int(std::max<std::int64_t>({RoundHalfEven(byteTime), m_minReplyTime, 60}));
}

bool TZkNetDriveRS232::Write(const std::uint8_t* data, int count) { return m_port.Write(data, count); }

bool TZkNetDriveRS232::Read(std::uint8_t* data, int count) { return m_port.Read(data, count) == count; }

void TZkNetDriveRS232::ClearReceive() { m_port.ClearReadBuffer(true); }

void TZkNetDriveRS232::DropReceived() { m_port.ClearReadBuffer(false); }

void TZkNetDriveRS232::ClearTransmit() { m_port.ClearWriteBuffer(true); }

bool TZkNetDriveRS232::OpenPort(const QString& failureText) {
    ClearError();
    // An earlier error code is dropped before each attempt.
    if (m_port.Open()) return true;
    // The port's reason (the setting the device refused, a permission) follows the message.
    if (Owner()->ShowDriveMessages())
        ShowError(m_port.LastError().isEmpty() ? failureText
                                               : failureText + QStringLiteral("\r\n\r\n") + m_port.LastError());
    SetError(nsConnectError);
    return false;
}

void TZkNetDriveRS232::Open() {
    // An open port keeps its state untouched.
    if (m_port.IsOpen()) return;
    if (OpenPort(QStringLiteral("Não foi possível iniciar a porta serial.\r\nVerifique as configurações do comunicador.")))
        SetState(dsOpen);
}

void TZkNetDriveRS232::Close() {
    if (m_port.IsOpen()) m_port.Close();
    SetState(dsClosed);
}

void TZkNetDriveRS232::CommRead(TCustomCommDrive*, int count) { Owner()->DriveDataReceived(count); }

bool TZkNetDriveRS232::PulseRTS(int milliseconds) {
    if (!m_port.IsOpen()) return false;
    // Dropping RTS first makes the pulse start from low even if it was left high.
    m_lineControl->SetRTS(false);
    m_lineControl->SetRTS(true);
    // The pulse lasts while window messages go on; the clock measures it.
    ClockWaitFor(std::max(milliseconds, 0));
    m_lineControl->SetRTS(false);
    return true;
}

bool TZkNetDriveRS232::ClearRTS() { return m_lineControl->SetRTS(false); }
