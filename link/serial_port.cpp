#include "link/serial_port.h"

#include "link/comm_baud_custom.h"
#include "link/comm_termios.h"
#include "link/logging.h"
#include "model/base/errors.h"
#include "platform/serial_ports.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void Drain(int eventFd) {
    std::uint64_t value;
    while (::read(eventFd, &value, sizeof value) > 0) {
    }
}

// Waits for the stop event for at most `ms`; true when it is set.
bool WaitStop(int stopFd, int ms) {
    pollfd p{stopFd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

TCustomCommDrive::TCustomCommDrive(QObject* parent)
    : QObject(parent), m_stopFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_rxRoomFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_txPendingFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TCustomCommDrive::~TCustomCommDrive() {
    OnRead = nullptr;
    OnStatusChange = nullptr;
    Close();
    for (int fd : {m_stopFd, m_rxRoomFd, m_txPendingFd})
        if (fd >= 0) ::close(fd);
}

void TCustomCommDrive::SetCommSettings(const TCommSettings& settings) {
    if (IsOpen()) throw EZkError(QStringLiteral("Can't change Comm Settings while open."));
    m_settings = settings;
    if (m_settings.CommPort <= 0) m_settings.CommPort = 1;
}

QString TCustomCommDrive::DevicePath() const {
    return m_devicePath.isEmpty() ? SerialPortDevicePath(m_settings.CommPort) : m_devicePath;
}

bool TCustomCommDrive::Fail(const QString& error) {
    m_lastError = error;
    qCWarning(lcLink).noquote() << "serial port" << DevicePath() << "not opened:" << error;
    return false;
}

bool TCustomCommDrive::Open() {
    if (IsOpen()) return true;
    m_lastError.clear();
    if (m_stopFd < 0 || m_rxRoomFd < 0 || m_txPendingFd < 0) return Fail(QStringLiteral("no events for the port's threads"));
    const QString device = DevicePath();
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(SerialOpenFailureText(device, errno));
    auto failClosing = [&](const QString& error) {
        ::close(fd);
        return Fail(error);
    };
    // Not shared: no other program may open the port while we hold it.
    if (::ioctl(fd, TIOCEXCL) != 0) return failClosing(SerialOpenFailureText(device, errno));
    termios current{};
    if (::tcgetattr(fd, &current) != 0)
        return failClosing(QStringLiteral("%1 não é uma porta serial (%2).").arg(device, ErrnoText(errno)));
    termios wanted = current;
    int customBaud = 0;
    QString error;
    if (!BuildTermios(m_settings, wanted, customBaud, error)) return failClosing(error);
    const QString refused = QStringLiteral("O dispositivo %1 não aceitou %2.");
    // The setting the device did not take, as the user reads it; the speed with its rate.
    const auto named = [&](const QString& setting) {
        return setting == QLatin1String("a velocidade") ? setting + QStringLiteral(" %1").arg(BaudRate(m_settings.Speed))
                                                        : setting;
    };
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0) {
        const int wholeError = errno;
        // Refused as a whole: set one at a time, the settings show which one the device refuses.
        // When each is taken alone, what the device then holds is checked below as after any set.
        const std::vector<termios> steps = TermiosSteps(current, wanted);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (::tcsetattr(fd, TCSANOW, &steps[i]) == 0) continue;
            const QString setting = TermiosMismatch(steps[i], i == 0 ? current : steps[i - 1]);
            if (setting.isEmpty())
                return failClosing(
                    refused.arg(device, QStringLiteral("a configuração da linha (%1)").arg(ErrnoText(errno))));
            qCWarning(lcLink).noquote() << "the line settings were refused together:" << ErrnoText(wholeError);
            return failClosing(refused.arg(device, named(setting)));
        }
    }
    if (customBaud != 0 && !SetCustomBaudRate(fd, customBaud))
        return failClosing(refused.arg(device, QStringLiteral("a velocidade %1").arg(customBaud)));
    // A device may keep only part of what it was given: the port never claims a setting it did
    // not get.
    termios got{};
    if (::tcgetattr(fd, &got) != 0)
        return failClosing(QStringLiteral("%1 não é uma porta serial (%2).").arg(device, ErrnoText(errno)));
    if (customBaud != 0) {
        int baud = 0;
        if (!GetCustomBaudRate(fd, baud) || baud != customBaud)
            return failClosing(refused.arg(device, QStringLiteral("a velocidade %1").arg(customBaud)));
        wanted.c_cflag = (wanted.c_cflag & ~tcflag_t(CBAUD)) | (got.c_cflag & CBAUD);
        wanted.c_ispeed = got.c_ispeed;
        wanted.c_ospeed = got.c_ospeed;
    }
    const QString mismatch = TermiosMismatch(wanted, got);
    if (!mismatch.isEmpty()) return failClosing(refused.arg(device, named(mismatch)));
    // DTR and RTS stay low: the system raises them on open. A device without modem lines
    // (a pseudo-terminal) has none to lower.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    ::tcflush(fd, TCIOFLUSH);

    Drain(m_stopFd);
    Drain(m_rxRoomFd);
    Drain(m_txPendingFd);
    {
        std::lock_guard lock(m_rxLock);
        m_rxCount = 0;
    }
    {
        std::lock_guard lock(m_txLock);
        m_txCount = 0;
        m_stopping = false;
    }
    m_fd = fd;
    StartThreads();
    // The owner's thread also watches the device while it waits for events: bytes it takes
    // reach OnRead without the hop through the receive thread, which takes them when the owner's
    // thread is busy.
    if (QThread::currentThread() == thread()) {
        m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { DeviceReadable(); });
        m_ownerWatches = true;
    }
    return true;
}

bool TCustomCommDrive::Close() {
    if (!IsOpen()) return true;
    if (m_readNotifier) {
        // Close may run inside the notifier's own handler: it goes once that has returned.
        WatchDevice(false);
        m_readNotifier->deleteLater();
        m_readNotifier = nullptr;
    }
    ::tcflush(m_fd, TCIOFLUSH);
    StopThreads();
    ::close(m_fd);
    m_fd = -1;
    m_lineStatus = 0;
    std::lock_guard rx(m_rxLock);
    m_rxCount = 0;
    std::lock_guard tx(m_txLock);
    m_txCount = 0;
    return true;
}

void TCustomCommDrive::StartThreads() {
    m_receiveThread = std::thread([this] { ReceiveLoop(); });
    m_transmitThread = std::thread([this] { TransmitLoop(); });
    m_statusThread = std::thread([this] { StatusLoop(); });
}

void TCustomCommDrive::StopThreads() {
    Signal(m_stopFd);
    {
        std::lock_guard lock(m_txLock);
        m_stopping = true;
    }
    m_txRoom.notify_all();
    for (std::thread* t : {&m_statusThread, &m_receiveThread, &m_transmitThread})
        if (t->joinable()) t->join();
    Drain(m_stopFd);
    std::lock_guard lock(m_txLock);
    m_stopping = false;
}

void TCustomCommDrive::Signal(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventFd, &one, sizeof one);
}

void TCustomCommDrive::ReceiveLoop() {
    while (true) {
        bool full;
        {
            std::lock_guard lock(m_rxLock);
            full = m_rxCount >= kBufferSize;
        }
        // A full buffer waits for room, not for the device.
        pollfd fds[2] = {{m_stopFd, POLLIN, 0}, {full ? m_rxRoomFd : m_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            qCWarning(lcLink) << "serial receive wait failed:" << ErrnoText(errno);
            WaitStop(m_stopFd, -1);
            return;
        }
        if (fds[0].revents) return;
        if (full) {
            Drain(m_rxRoomFd);
            continue;
        }
        if (m_ownerWatches) {
            // The owner's thread is watching the device too: the bytes are left to it unless it
            // takes nothing for a while (busy elsewhere), so the two do not race for each reply.
            const std::uint64_t taken = m_ownerTakes;
            if (WaitStop(m_stopFd, kOwnerGraceMs)) return;
            if (m_ownerTakes != taken) {
                // The owner takes them: this thread rests a while before it looks again, rather
                // than waking with every reply.
                if (WaitStop(m_stopFd, kOwnerRestMs)) return;
                continue;
            }
        }
        const int n = TakeFromDevice();
        if (n > 0) NotifyRead();
        // Hung up or failed: nothing to read until the device comes back; look again shortly.
        if (n < 0 && WaitStop(m_stopFd, 50)) return;
    }
}

int TCustomCommDrive::TakeFromDevice() {
    std::lock_guard lock(m_rxLock);
    const int room = kBufferSize - m_rxCount;
    if (room == 0) return 0;
    const ssize_t n = ::read(m_fd, m_rx.data() + m_rxCount, std::size_t(room));
    if (n > 0) {
        m_rxCount += int(n);
        return int(n);
    }
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    // The port reads without a minimum, so 0 is also what a read finds when the other thread
    // took the bytes first: only a hang-up is a failure.
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
}

void TCustomCommDrive::WatchDevice(bool on) {
    m_readNotifier->setEnabled(on);
    m_ownerWatches = on;
}

void TCustomCommDrive::DeviceReadable() {
    const int n = TakeFromDevice();
    if (n < 0) {
        // Hung up or failed: the device stays readable, so the notifier rests for a while (the
        // receive thread does the same).
        WatchDevice(false);
        QSocketNotifier* notifier = m_readNotifier;
        QTimer::singleShot(50, notifier, [this, notifier] {
            if (m_readNotifier == notifier) WatchDevice(true);
        });
        return;
    }
    if (n > 0) ++m_ownerTakes;
    // A full buffer takes nothing more until Read or a clear makes room, which wakes the
    // notifier again.
    if (ReadBuffered() >= kBufferSize) WatchDevice(false);
    // Also what the receive thread took just before: it is delivered now, not after its hop.
    DeliverRead();
}

bool TCustomCommDrive::AwaitRead(int ms) {
    if (!m_readNotifier || !m_ownerWatches || QThread::currentThread() != thread()) return false;
    // What the receive thread took just before goes first, as DeviceReadable would hand it on.
    if (ReadBuffered() > 0) {
        DeliverRead();
        return true;
    }
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, std::max(ms, 0)) <= 0) return false;
    DeviceReadable();
    return true;
}

void TCustomCommDrive::RoomMade() {
    Signal(m_rxRoomFd);
    if (m_readNotifier && QThread::currentThread() == thread()) WatchDevice(true);
}

void TCustomCommDrive::NotifyRead() {
    // One notification at a time: the owner's handler takes everything buffered when it runs.
    if (m_readNotifyPending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { DeliverRead(); }, Qt::QueuedConnection);
}

void TCustomCommDrive::DeliverRead() {
    m_readNotifyPending = false;
    const int count = ReadBuffered();
    if (count > 0 && IsOpen() && OnRead) OnRead(this, count);
}

void TCustomCommDrive::TransmitLoop() {
    while (true) {
        int count;
        {
            std::lock_guard lock(m_txLock);
            count = m_txCount;
        }
        pollfd fds[2] = {{m_stopFd, POLLIN, 0},
                         {count == 0 ? m_txPendingFd : m_fd, short(count == 0 ? POLLIN : POLLOUT), 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            qCWarning(lcLink) << "serial transmit wait failed:" << ErrnoText(errno);
            WaitStop(m_stopFd, -1);
            return;
        }
        if (fds[0].revents) return;
        if (count == 0) {
            Drain(m_txPendingFd);
            continue;
        }
        if (!(fds[1].revents & POLLOUT)) {
            if (WaitStop(m_stopFd, 50)) return; // hung up: the bytes stay queued
            continue;
        }
        {
            std::lock_guard lock(m_txLock);
            const int n = std::min(m_txCount, kDeviceQueueSize);
            const ssize_t written = ::write(m_fd, m_tx.data(), std::size_t(n));
            if (written > 0) {
                std::memmove(m_tx.data(), m_tx.data() + written, std::size_t(m_txCount - int(written)));
                m_txCount -= int(written);
            }
        }
        m_txRoom.notify_all();
    }
}

void TCustomCommDrive::StatusLoop() {
    int last = -1;
    while (true) {
        int bits = 0;
        if (::ioctl(m_fd, TIOCMGET, &bits) != 0) {
            // No modem lines (a pseudo-terminal): nothing to watch.
            WaitStop(m_stopFd, -1);
            return;
        }
        TCommStatusSet set = 0;
        if (bits & TIOCM_CTS) set |= cstCTS;
        if (bits & TIOCM_DSR) set |= cstDSR;
        if (bits & TIOCM_CD) set |= cstRLSD;
        if (bits & TIOCM_RI) set |= cstRing;
        if (int(set) != last) {
            last = set;
            QMetaObject::invokeMethod(
                this,
                [this, set] {
                    if (set == m_lineStatus || !IsOpen()) return;
                    m_lineStatus = set;
                    if (OnStatusChange) OnStatusChange(this, set);
                },
                Qt::QueuedConnection);
        }
        // Polled: the kernel's wait for a line change cannot be woken by the stop event.
        if (WaitStop(m_stopFd, 50)) return;
    }
}

int TCustomCommDrive::Read(std::uint8_t* data, int count) {
    if (!IsOpen() || count <= 0) return 0;
    std::lock_guard lock(m_rxLock);
    const bool wasFull = m_rxCount >= kBufferSize;
    const int n = std::min(count, m_rxCount);
    std::memcpy(data, m_rx.data(), std::size_t(n));
    std::memmove(m_rx.data(), m_rx.data() + n, std::size_t(m_rxCount - n));
    m_rxCount -= n;
    m_bytesTaken += std::uint64_t(n);
    if (wasFull && n > 0) RoomMade();
    return n;
}

int TCustomCommDrive::ReadBuffered() const {
    std::lock_guard lock(m_rxLock);
    return m_rxCount;
}

bool TCustomCommDrive::Write(const std::uint8_t* data, int count) {
    if (!IsOpen()) return false;
    if (count <= 0) return true;
    std::unique_lock lock(m_txLock);
    int done = 0;
    // Nothing waiting before these bytes: what the device takes at once goes straight to it,
    // sparing the transmit thread a wake-up per frame; the rest is queued for it.
    if (m_txCount == 0 && !m_stopping) {
        const ssize_t n = ::write(m_fd, data, std::size_t(std::min(count, kDeviceQueueSize)));
        if (n > 0) {
            done = int(n);
            m_bytesWritten += std::uint64_t(n);
        }
    }
    while (done < count) {
        if (m_stopping) return false;
        const int room = kBufferSize - m_txCount;
        if (room == 0) {
            const bool roomMade = m_txRoom.wait_for(lock, std::chrono::milliseconds(m_writeTimeoutMs),
                                                    [this] { return m_stopping || m_txCount < kBufferSize; });
            if (!roomMade) {
                m_lastError =
                    QStringLiteral("A porta serial %1 não aceitou dados em %2 ms.").arg(DevicePath()).arg(m_writeTimeoutMs);
                qCWarning(lcLink).noquote() << "serial write timed out:" << m_lastError;
                DiscardOutput();
                return false;
            }
            continue;
        }
        const int n = std::min(room, count - done);
        std::memcpy(m_tx.data() + m_txCount, data + done, std::size_t(n));
        m_txCount += n;
        m_bytesWritten += std::uint64_t(n);
        done += n;
        Signal(m_txPendingFd);
    }
    return true;
}

bool TCustomCommDrive::WriteString(const QByteArray& text) {
    return Write(reinterpret_cast<const std::uint8_t*>(text.constData()), int(text.size()));
}

bool TCustomCommDrive::SetRTS(bool on) {
    if (!IsOpen()) return false;
    int bits = TIOCM_RTS;
    return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

void TCustomCommDrive::ClearReadBuffer(bool purge) {
    if (!IsOpen()) return;
    std::lock_guard lock(m_rxLock);
    const bool wasFull = m_rxCount >= kBufferSize;
    m_bytesTaken += std::uint64_t(m_rxCount);
    m_rxCount = 0;
    if (wasFull) RoomMade();
    if (purge) {
        // Only a queue that holds something is flushed: this runs before every request.
        int waiting = 0;
        const bool known = ::ioctl(m_fd, FIONREAD, &waiting) == 0;
        if (known && waiting > 0) m_bytesTaken += std::uint64_t(waiting);
        if (!known || waiting > 0) ::tcflush(m_fd, TCIFLUSH);
    }
}

void TCustomCommDrive::ClearWriteBuffer(bool purge) {
    if (!IsOpen()) return;
    std::lock_guard lock(m_txLock);
    if (purge) {
        DiscardOutput();
        return;
    }
    m_bytesWritten -= std::min<std::uint64_t>(std::uint64_t(m_txCount), m_bytesWritten.load());
    m_txCount = 0;
    m_txRoom.notify_all();
}

void TCustomCommDrive::DiscardOutput() {
    m_bytesWritten -= std::min<std::uint64_t>(std::uint64_t(m_txCount), m_bytesWritten.load());
    m_txCount = 0;
    // Bytes the device throws away were never sent on.
    int queued = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0)
        m_bytesWritten -= std::min<std::uint64_t>(std::uint64_t(queued), m_bytesWritten.load());
    ::tcflush(m_fd, TCOFLUSH);
    m_txRoom.notify_all();
}
