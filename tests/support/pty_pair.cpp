/*
 * Opens a pseudo-terminal pair in the constructor and keeps the master for the test. Any failure
 * before the slave's name is known closes the master and leaves it at -1, which is what ok()
 * reports. The slave is then opened once and set to raw mode, and that descriptor is held until
 * destruction. write and read work on the master, blocking until all bytes are written or until
 * the count or the time limit is reached.
 */
#include "tests/support/pty_pair.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPair::PtyPair() {
    // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // If this open fails, the pair is still ok() but the slave is not held open and not made raw.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw from the start, so nothing the master writes before the port opens is echoed.
    termios t{};
    if (m_slaveKeep >= 0 && ::tcgetattr(m_slaveKeep, &t) == 0) {
        cfmakeraw(&t);
        ::tcsetattr(m_slaveKeep, TCSANOW, &t);
    }
}

PtyPair::~PtyPair() {
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
    if (m_master >= 0) ::close(m_master);
}

bool PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            // Interrupted or would-block writes are retried at once, so this call returns only
            // when every byte is written or another error occurs.
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray PtyPair::read(int count, int timeoutMs) {
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (out.size() < count) {
        // The time left is recomputed on each pass, so retries after signals or empty polls never
        // stretch past timeoutMs.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) break;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buffer[4096];
        // At most the bytes still missing are read, so the result never holds more than `count`
        // bytes.
        const ssize_t n = ::read(m_master, buffer, std::min<std::size_t>(sizeof buffer, std::size_t(count - out.size())));
        if (n > 0)
            out.append(buffer, n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return out;
}

termios PtyPair::settings() const {
    termios t{};
    ::tcgetattr(m_master, &t);
    return t;
}
