/*
 * TCP link driver over an unbuffered QTcpSocket: Open starts an asynchronous connect guarded by a
 * single-shot timer, and the socket's signals set the state (connected opens, disconnected closes,
 * errors go through SocketError). On readyRead the owner is told how many bytes wait, counting any
 * byte taken while probing for a closed peer, and Read serves those early bytes first.
 */
#include "link/net_drive_tcp.h"

#include "link/comm_settings.h"
#include "model/base/rounding.h"

#include <QTcpSocket>

#include <algorithm>
#include <cstring>

TZkNetDriveTCP::TZkNetDriveTCP(TZkNetDriveOwner* owner)
    : TZkNetCustomDrive(owner), m_socket(new QTcpSocket(this)), m_connectTimer(this, [this] {
          // A timer firing after the connection completed does nothing.
          if (m_socket->state() == QAbstractSocket::ConnectedState) return;
          m_socket->abort();
          SetError(nsConnectionFailed);
      }) {
    const TZkLinkSettings settings = owner->GetSettings();
    // Blanks around the address cannot be part of a host name or address.
    m_address = settings.TCPAddress.trimmed();
    m_port = settings.TCPPort;
    m_remoteSpeed = settings.TCPRemoteSpeed;
    // Small frames go out at once instead of being gathered.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectTimeoutMs);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_socket->bytesAvailable() == 0) {
            // Readable with nothing waiting: the peer closed the connection, which an unbuffered
            // socket learns only by reading.
            char probe;
            const qint64 got = m_socket->read(&probe, 1);
            CountIn(got);
            if (got == 1) m_early.append(probe); // data came after all: keep it for Read
            // A read error or a socket that left the connected state means the peer is gone.
            if (got < 0 || m_socket->state() != QAbstractSocket::ConnectedState) {
                m_early.clear();
                m_socket->abort();
                SetState(dsClosed);
                return;
            }
        }
        const qint64 waiting = m_early.size() + m_socket->bytesAvailable();
        // Capped so the count fits an int.
        if (waiting > 0) Owner()->DriveDataReceived(int(std::min<qint64>(waiting, 1 << 20)));
    });
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        SetState(dsOpen);
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_connectTimer.stop();
        SetState(dsClosed);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TZkNetDriveTCP::SocketError);
}

TZkNetDriveTCP::~TZkNetDriveTCP() {
    // No state events while the socket goes down with us.
    m_socket->disconnect(this);
    m_socket->abort();
}

int TZkNetDriveTCP::GetReplyTime(int n) const {
    // Twice the time of n bytes at 11 bits each at the remote speed, at least 200 ms: n=20 at 9600
    // baud gives 440020/9600, about 45.8, rounded to 46, so 200.
    const double t = 2.0 * (double(n) * 11000.0 + 10.0) / double(BaudRate(m_remoteSpeed));
    return int(std::max<std::int64_t>(RoundHalfEven(t), 200));
}

bool TZkNetDriveTCP::Write(const std::uint8_t* data, int count) {
    if (m_socket->state() != QAbstractSocket::ConnectedState) return false;
    const qint64 written = m_socket->write(reinterpret_cast<const char*>(data), count);
    m_socket->flush();
    CountOut(written);
    // A partial write counts its bytes but reports failure.
    return written == count;
}

bool TZkNetDriveTCP::Read(std::uint8_t* data, int count) {
    int taken = 0;
    if (!m_early.isEmpty() && count > 0) {
        taken = int(std::min<qsizetype>(count, m_early.size()));
        std::memcpy(data, m_early.constData(), std::size_t(taken));
        m_early.remove(0, taken);
    }
    // Also true for a count of zero, without touching the socket.
    if (taken == count) return true;
    const qint64 got = m_socket->read(reinterpret_cast<char*>(data) + taken, count - taken);
    CountIn(got);
    return got == count - taken;
}

void TZkNetDriveTCP::ClearReceive() {
    m_early.clear();
    char discard[512];
    // Discarded bytes count as taken.
    while (m_socket->bytesAvailable() > 0) {
        const qint64 got = m_socket->read(discard, sizeof discard);
        if (got <= 0) break;
        CountIn(got);
    }
}

void TZkNetDriveTCP::ClearTransmit() {}

void TZkNetDriveTCP::Open() {
    // A second Open while connected or connecting is ignored.
    if (m_socket->state() == QAbstractSocket::ConnectedState || State() == dsConnecting) return;
    SetState(dsConnecting);
    ClearError();
    // Drops whatever the socket held from an earlier connection.
    m_socket->abort();
    // A bad port or empty address fails without starting the timer.
    if (m_port < 0 || m_port > 65535 || m_address.isEmpty()) {
        SetError(nsConnectError);
        return;
    }
    m_connectTimer.start();
    // Unbuffered: reads and the clearing of the receive side reach the system's queue itself,
    // so a late reply waiting there is thrown away with the rest.
    m_socket->connectToHost(m_address, quint16(m_port), QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void TZkNetDriveTCP::Close() {
    // Stopped first so a pending time-out cannot set an error after the close.
    m_connectTimer.stop();
    m_socket->abort();
    SetState(dsClosed);
}

void TZkNetDriveTCP::SocketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return; // a closed connection is reported by the disconnect, not as an error
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
        // Every error that sets a code also stops the timer, so it cannot report the failure a
        // second time.
        m_connectTimer.stop();
        SetError(nsConnectionFailed);
        return;
    case QAbstractSocket::HostNotFoundError:
        m_connectTimer.stop();
        SetError(nsConnectError);
        return;
    default:
        m_connectTimer.stop();
        SetError(nsCommFailure);
        return;
    }
}
