#pragma once

#include "link/net_drive.h"
#include "platform/clock.h"

#include <QAbstractSocket>

class QTcpSocket;

// The TCP/IP driver: a client socket whose events arrive on the main thread.
class TZkNetDriveTCP final : public TZkNetCustomDrive {
    Q_OBJECT
public:
    // A connection that does not complete within this time fails as a time-out.
    static constexpr int kConnectTimeoutMs = 20000;

    explicit TZkNetDriveTCP(TZkNetDriveOwner* owner);
    ~TZkNetDriveTCP() override;

    int GetReplyTime(int n) const override;
    bool Write(const std::uint8_t* data, int count) override;
    bool Read(std::uint8_t* data, int count) override;
    void ClearReceive() override;
    void DropReceived() override { m_early.clear(); }
    void ClearTransmit() override;
    void Open() override;
    void Close() override;

    QString Address() const { return m_address; }
    int Port() const { return m_port; }
    void SetConnectTimeout(int ms) { m_connectTimer.setInterval(ms); }

private:
    void SocketError(QAbstractSocket::SocketError error);

    QTcpSocket* m_socket;
    ClockTimer m_connectTimer;
    QByteArray m_early; // bytes read while probing for a closed connection
    QString m_address;
    int m_port = 0;
    int m_remoteSpeed = 0;
};
