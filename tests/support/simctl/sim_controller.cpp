/*
 * Simulates a controller on the far side of a serial link, reached over a local TCP port or a
 * pseudo-terminal. SimController owns the shared State under m_mutex plus a worker thread, and
 * SimServer lives in that thread. The server splits incoming bytes into frames, journals each one,
 * applies the first matching fault and answers through execute. Test-side setters and getters lock
 * the same mutex, so they can run while frames are handled. Calls that touch sockets or the
 * pseudo-terminal are run in the worker thread by blocking queued invocation.
 */
#include "tests/support/simctl/sim_controller.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QSocketNotifier>

#include <map>
#include <memory>
#include <optional>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace simctl {

namespace {

// CRC-16 with the reflected polynomial 0xA001, table-driven (the link computes it bit by bit).
const std::array<std::uint16_t, 256>& CrcTable() {
    // Built once on first use. Entry i is byte i after eight shift-and-xor steps, so crc16 can
    // handle a whole byte with one lookup.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned v = i;
            // One reflected step: shift right, and xor in 0xA001 when the bit shifted out was 1.
            for (int b = 0; b < 8; ++b) v = (v & 1) ? (v >> 1) ^ 0xA001u : v >> 1;
            t[i] = std::uint16_t(v);
        }
        return t;
    }();
    return table;
}

// Little-endian: bytes 0x34, 0x12 at `at` give 0x1234. The caller must ensure that at + 1 is
// inside bytes.
std::uint16_t Word(const QByteArray& bytes, int at) {
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

// Low byte first, matching Word, so Word(out, k) reads back what was appended at k.
void AppendWord(QByteArray& out, std::uint16_t w) {
    out.append(char(w & 0xFF));
    out.append(char(w >> 8));
}

} // namespace

// One way in: a TCP connection or the pseudo-terminal, with the bytes not yet parsed and, on the
// pseudo-terminal, the modem in front of the controller.
struct SimConn {
    // Bytes received but not yet parsed into a whole frame; a partial frame waits here for the
    // next chunk.
    QByteArray buffer;
    // When the first byte of the frame at the front of the buffer came in (the controller's clock,
    // nanoseconds): a paced line is busy from then on.
    qint64 frameStartNs = 0;
    // Writes bytes to this connection and returns how many went out; bytesOut is counted from this
    // result.
    std::function<qint64(const QByteArray&)> send;
    bool pty = false;
    // Modem front end.
    QByteArray commandLine;
    bool connected = false;
    // Consecutive '+' characters seen while connected, carried across chunks; any other character
    // resets it to 0.
    int plusRun = 0;
};

// The controller's network side, living in the controller's own thread.
class SimServer : public QObject {
public:
    explicit SimServer(SimController* owner) : m_owner(owner) {}
    // Pseudo-terminal descriptors are closed here; sockets and the server are child QObjects or
    // are removed by shutdown.
    ~SimServer() override { closePty(); }

    // Opens a pseudo-terminal pair; the controller holds the master and a slave descriptor of its
    // own (so the master never hangs up while the link closes and reopens). Returns the slave path.
    QString openPty() {
        // listen may already have started the clock; restarting it here would shift the times of
        // frames already in flight.
        if (!m_clock.isValid()) m_clock.start();
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        // On any failure the empty path tells the caller that no pseudo-terminal is available.
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return QString();
        char name[128];
        if (::ptsname_r(m_master, name, sizeof name) != 0) return QString();
        // Holding a slave descriptor open keeps the master readable while the link under test
        // closes and reopens the slave.
        m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (m_slaveKeep >= 0 && ::tcgetattr(m_slaveKeep, &t) == 0) {
            // Raw mode stops the line discipline from echoing, translating or buffering bytes by
            // line, so frames pass through byte for byte.
            cfmakeraw(&t);
            ::tcsetattr(m_slaveKeep, TCSANOW, &t);
        }
        m_ptyConn = std::make_unique<SimConn>();
        m_ptyConn->pty = true;
        const int master = m_master;
        // The master is non-blocking, so EAGAIN and EINTR are retried in a loop until every byte
        // is written. Any other error stops the loop and returns the partial count.
        m_ptyConn->send = [master](const QByteArray& data) {
            qint64 done = 0;
            while (done < data.size()) {
                const ssize_t n = ::write(master, data.constData() + done, std::size_t(data.size() - done));
                if (n > 0)
                    done += n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
            return done;
        };
        // The notifier fires in the server's thread whenever the master has bytes; all available
        // bytes are then handled as one chunk.
        m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char chunk[4096];
            QByteArray bytes;
            // read returns -1 with EAGAIN once the non-blocking master is drained, which ends the
            // loop.
            while (true) {
                const ssize_t n = ::read(m_master, chunk, sizeof chunk);
                if (n <= 0) break;
                bytes.append(chunk, n);
            }
            if (!bytes.isEmpty()) received(*m_ptyConn, bytes);
        });
        return QString::fromLocal8Bit(name);
    }

    // Safe to call twice: the descriptors are reset to -1 and only closed when they are valid.
    void closePty() {
        delete m_notifier;
        m_notifier = nullptr;
        if (m_slaveKeep >= 0) ::close(m_slaveKeep);
        if (m_master >= 0) ::close(m_master);
        m_slaveKeep = m_master = -1;
    }

    // Port 0 lets the system choose a port, which the return value reports; a failed listen
    // returns 0.
    quint16 listen(quint16 port) {
        m_clock.start();
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, port)) return 0;
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto conn = std::make_unique<SimConn>();
                QPointer<QTcpSocket> target(socket);
                // The QPointer makes a late send, such as a delayed reply, write nothing and
                // report 0 once the socket is gone.
                conn->send = [target](const QByteArray& data) -> qint64 {
                    if (!target) return 0;
                    const qint64 n = target->write(data);
                    target->flush();
                    return n;
                };
                m_buffers[socket] = std::move(conn);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const auto it = m_buffers.find(socket);
                    if (it != m_buffers.end()) received(*it->second, socket->readAll());
                });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // A peer that writes and closes at once: what arrived is still handled.
                    const auto it = m_buffers.find(socket);
                    if (it != m_buffers.end() && socket->bytesAvailable() > 0) received(*it->second, socket->readAll());
                    m_buffers.erase(socket);
                    socket->deleteLater();
                });
            }
        });
        return m_server->serverPort();
    }

    // The sockets are collected first because disconnectFromHost can emit disconnected at once,
    // and its handler erases from m_buffers during the loop.
    void closeAll() {
        std::vector<QTcpSocket*> sockets;
        for (auto& [socket, conn] : m_buffers) sockets.push_back(socket);
        for (QTcpSocket* socket : sockets) socket->disconnectFromHost(); // may erase from m_buffers
    }

    void shutdown() {
        closePty();
        for (auto& [socket, conn] : m_buffers) {
            // Cutting this object's connections first keeps the disconnected handler from erasing
            // entries while the map is walked and the sockets are deleted.
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
        m_buffers.clear();
        delete m_server;
        m_server = nullptr;
    }

private:
    // Feeds one chunk through the modem front end if one is scripted, then splits the buffer into
    // 8-byte announcements (first byte 0xAC) and frames (first byte 0x02). Other leading bytes are
    // dropped one at a time, and a partial frame stays buffered.
    void received(SimConn& conn, QByteArray bytes) {
        // Counted once handled, so the bytes count as arrived only when their answer is out.
        struct Count {
            SimController* owner;
            qint64 n;
            // Runs on every return path, modem and partial frames included, so a test that waits
            // for bytesReceived also knows any answer has already been sent.
            ~Count() {
                QMutexLocker lock(&owner->m_mutex);
                owner->m_state.bytesIn += std::uint64_t(n);
            }
        } count{m_owner, bytes.size()};
        // While the modem is in command state, or on the chunk that connects or hangs up, the
        // bytes never reach the frame parser.
        if (conn.pty && modemFront(conn, bytes)) return;
        QByteArray& buffer = conn.buffer;
        // The start time is set only when no partial frame is waiting, so it marks the arrival of
        // the frame's first chunk.
        if (buffer.isEmpty()) conn.frameStartNs = m_clock.nsecsElapsed();
        buffer.append(bytes);
        while (!buffer.isEmpty()) {
            const auto first = std::uint8_t(buffer[0]);
            if (first == 0xAC) {
                if (buffer.size() < 8) return;
                announcement(buffer.left(8));
                buffer.remove(0, 8);
            } else if (first == 0x02) {
                if (buffer.size() < 3) return;
                // The third byte counts the bytes after the header. A length byte of 5 gives an
                // 8-byte frame: 0x02, sequence, 5, then five more.
                const int total = std::uint8_t(buffer[2]) + 3;
                if (buffer.size() < total) return;
                // The whole frame is handled, and possibly answered, before it leaves the buffer
                // and the next frame is looked at.
                frame(conn, buffer.left(total));
                buffer.remove(0, total);
                conn.frameStartNs = m_clock.nsecsElapsed(); // the next frame waited for this one
            } else {
                buffer.remove(0, 1); // noise between frames
            }
        }
    }

    // Announcements are journaled with crcOk set because they carry no CRC, and they get no reply.
    void announcement(const QByteArray& bytes) {
        QMutexLocker lock(&m_owner->m_mutex);
        auto& s = m_owner->m_state;
        JournalEntry e;
        e.ms = m_clock.elapsed();
        e.raw = bytes;
        e.announcement = true;
        e.crcOk = true;
        Record(s, std::move(e));
        // Bytes 1 to 7 of the announcement matching the password lift the lock that command 16 sub
        // 6 sets.
        if (bytes.mid(1, 7) == s.password) s.locked = false;
    }

    // Whether the line settings the link gave the pseudo-terminal are the expected ones.
    bool lineMatches(const SimConn& conn) {
        // The TCP connection and an unset check always pass. Otherwise the master's termios must
        // show the expected output speed, stop bits and parity flags.
        QMutexLocker lock(&m_owner->m_mutex);
        const auto& check = m_owner->m_state.lineCheck;
        if (!conn.pty || !check) return true;
        termios t{};
        if (::tcgetattr(m_master, &t) != 0) return false;
        return cfgetospeed(&t) == speed_t(check->speed) && bool(t.c_cflag & CSTOPB) == check->twoStopBits &&
               (t.c_cflag & (PARENB | PARODD | CMSPAR)) == tcflag_t(check->parityFlags);
    }

    // The modem in front of the controller: commands and answers until CONNECT, then the bytes
    // pass through (returns false) until "+++" brings the command state back.
    bool modemFront(SimConn& conn, QByteArray& bytes) {
        // The script is copied so the mutex is not held while sending. logModem writes the echo
        // state back into the shared copy.
        std::optional<SimController::ModemScript> script;
        {
            QMutexLocker lock(&m_owner->m_mutex);
            script = m_owner->m_state.modem;
        }
        if (!script) return false;
        if (conn.connected) {
            // Only a run of three or more '+' at the end of the chunk counts: "+++X" resets the
            // run and is passed on as data.
            for (char c : bytes) conn.plusRun = c == '+' ? conn.plusRun + 1 : 0;
            if (conn.plusRun >= 3) {
                conn.plusRun = 0;
                conn.connected = false;
                conn.buffer.clear();
                logModem(QByteArrayLiteral("+++"), false);
                modemAnswer(conn, *script, QByteArrayLiteral("OK"));
                return true;
            }
            return false;
        }
        // In command state each character is echoed when echo is on, gathered until a carriage
        // return and handled as one command line. Line feeds are ignored.
        for (char c : bytes) {
            if (script->echo) send(conn.send, QByteArray(1, c));
            if (c == '\r') {
                const QByteArray line = conn.commandLine.trimmed();
                conn.commandLine.clear();
                if (line.isEmpty()) continue;
                const QByteArray upper = line.toUpper();
                // Blank lines and lines that do not start with AT get no answer.
                if (!upper.startsWith("AT")) continue;
                // E0 or E1 anywhere in the line switches echo for the following characters and is
                // recorded with the command.
                if (upper.contains("E0")) script->echo = false;
                if (upper.contains("E1")) script->echo = true;
                QByteArray answer;
                // ATD answers with the scripted dial answer, ATH with OK, and any other AT command
                // with the scripted init answer.
                if (upper.startsWith("ATD"))
                    answer = script->dialAnswer;
                else if (upper.startsWith("ATH"))
                    answer = QByteArrayLiteral("OK");
                else
                    answer = script->initAnswer;
                const bool connects = answer.toUpper().startsWith("CONNECT");
                logModem(line, script->echo);
                modemAnswer(conn, *script, answer);
                // Once connected, the rest of the chunk after the carriage return is dropped, and
                // the frame buffer starts empty.
                if (connects) {
                    conn.connected = true;
                    conn.buffer.clear();
                    break;
                }
            } else if (c != '\n') {
                conn.commandLine.append(c);
            }
        }
        return true;
    }

    // Sends one answer framed as the verbose or terse modem would, and records whether the answer
    // means connected.
    void modemAnswer(SimConn& conn, const SimController::ModemScript& script, const QByteArray& answer) {
        if (answer.isEmpty()) return; // a modem that says nothing
        // Verbose "OK" goes out as "\r\nOK\r\n", terse as "OK\r".
        send(conn.send, script.verbose ? "\r\n" + answer + "\r\n" : answer + "\r");
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_state.modemConnected = answer.toUpper().startsWith("CONNECT");
    }

    // Keeps the command line for modemCommands. The echo state goes back into the shared script so
    // the next chunk starts from it.
    void logModem(const QByteArray& line, bool echo) {
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_state.modemCommands.push_back(line);
        if (m_owner->m_state.modem) m_owner->m_state.modem->echo = echo;
    }

    // Journals a request frame and, when it is accepted, sends the reply now, after a delay, or
    // after the paced wire time.
    void frame(SimConn& conn, const QByteArray& bytes) {
        const bool lineOk = lineMatches(conn);
        std::optional<QByteArray> reply;
        int delayMs = 0;
        std::int64_t wireUs = 0;
        {
            QMutexLocker lock(&m_owner->m_mutex);
            auto& s = m_owner->m_state;
            JournalEntry e;
            e.ms = m_clock.elapsed();
            e.raw = bytes;
            e.sequence = std::uint8_t(bytes[1]);
            // A request is 0x02, sequence, length, a two-byte address, a command, parameters and a
            // two-byte CRC, so n is the parameter count. A 10-byte frame has two parameters, at
            // bytes 6 and 7.
            const int n = bytes.size() - 8;
            if (n >= 0) {
                e.address = Word(bytes, 3);
                e.command = std::uint8_t(bytes[5]);
                e.params = bytes.mid(6, n);
                // The CRC covers address, command and parameters, which are bytes 3 to size - 3,
                // and is compared with the final little-endian word.
                e.crcOk = SimController::crc16(bytes.mid(3, n + 3)) == Word(bytes, bytes.size() - 2);
            }
            // Only frames whose line settings and CRC check out, while unlocked, for address 0 or
            // the controller's own address, are executed. Every frame is journaled either way.
            if (lineOk && e.crcOk && !s.locked && (e.address == 0 || e.address == s.address)) {
                reply = answer(s, e.command, e.params, e.sequence, delayMs);
                e.answered = reply.has_value();
            }
            Record(s, std::move(e));
            // Pacing time covers both frames. A 10-byte request and an 8-byte reply at 10 bits and
            // 9600 baud take 18 * 10 * 1000000 / 9600 = 18750 µs.
            if (reply && s.pacingBaud > 0)
                wireUs = std::int64_t(bytes.size() + reply->size()) * s.pacingBits * 1000000 / s.pacingBaud;
        }
        if (!reply) return;
        // The line is busy for as long as both frames take on it from the request's first byte:
        // nothing else happens meanwhile. The simulator's own work on the frame is taken out of
        // that time, so the pace is the wire's.
        if (wireUs > 0) {
            // Time already spent since the request's first byte is subtracted. If 5000 µs have
            // passed of 18750, the thread sleeps for the remaining 13750.
            const qint64 leftUs = (conn.frameStartNs - m_clock.nsecsElapsed()) / 1000 + wireUs;
            if (leftUs > 0) QThread::usleep(std::uint64_t(leftUs));
        }
        // The delayed count is raised before the timer starts and lowered after the send, so a
        // test that sees delayedReplies at 0 knows no late reply is pending.
        if (delayMs > 0) {
            {
                QMutexLocker lock(&m_owner->m_mutex);
                ++m_owner->m_state.delayed;
            }
            // The sender function and reply are copied, so the timer does not depend on the
            // SimConn, which a disconnect may have freed.
            QTimer::singleShot(delayMs, this, [this, sender = conn.send, data = *reply] {
                send(sender, data);
                QMutexLocker lock(&m_owner->m_mutex);
                --m_owner->m_state.delayed;
            });
            return;
        }
        send(conn.send, *reply);
    }

    // Writes through a connection's sender and adds what went out to bytesOut; a negative result
    // counts as 0.
    void send(const std::function<qint64(const QByteArray&)>& sender, const QByteArray& data) {
        const qint64 n = sender(data);
        QMutexLocker lock(&m_owner->m_mutex);
        m_owner->m_state.bytesOut += std::uint64_t(std::max<qint64>(n, 0));
    }

    // The reply frame for a command after the faults that match, or nothing when it is dropped.
    static std::optional<QByteArray> answer(SimController::State& s, int command, const QByteArray& params,
                                            std::uint8_t sequence, int& delayMs) {
        // Picks the first fault in list order whose command filter (negative means any) and
        // first-parameter filter match. seen counts matching frames; the first skip of them pass
        // untouched, and count (negative means unlimited) caps how many get the fault.
        const Fault* fault = nullptr;
        for (auto& active : s.faults) {
            const Fault& f = active.fault;
            if (f.command >= 0 && f.command != command) continue;
            if (f.param1 >= 0 && (params.isEmpty() || std::uint8_t(params[0]) != f.param1)) continue;
            // With skip 2 and count 1, the third matching frame gets the fault. The fourth and
            // later ones go on to check the faults after it.
            if (active.seen++ < f.skip) continue;
            if (f.count >= 0 && active.applied >= f.count) continue;
            ++active.applied;
            fault = &f;
            break;
        }
        if (fault) {
            // These kinds decide before execute: Drop neither executes nor replies, LoseReply
            // executes without replying, Refuse answers the fault's own ack byte, and CardNotReady
            // answers 33 zero bytes.
            switch (fault->kind) {
            case FaultKind::Drop: return std::nullopt;
            case FaultKind::LoseReply: execute(s, command, params); return std::nullopt;
            case FaultKind::Refuse: return SimController::replyFrame(sequence, QByteArray(1, char(fault->ack)));
            case FaultKind::CardNotReady: return SimController::replyFrame(sequence, QByteArray(33, 0));
            default: break;
            }
        }
        // A command execute does not know gets no reply, even with a matching fault.
        std::optional<QByteArray> payload = execute(s, command, params);
        if (!payload) return std::nullopt;
        if (!fault) return SimController::replyFrame(sequence, *payload);
        switch (fault->kind) {
        case FaultKind::Delay: delayMs = fault->delayMs; return SimController::replyFrame(sequence, *payload);
        // Flipping bits of the last byte, the high byte of the CRC, leaves the reply well framed
        // but with a CRC that fails.
        case FaultKind::BadCrc: {
            QByteArray frame = SimController::replyFrame(sequence, *payload);
            frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
            return frame;
        }
        // The reply carries the next sequence number, so it does not match the request it answers.
        case FaultKind::WrongSequence: return SimController::replyFrame(std::uint8_t(sequence + 1), *payload);
        // The payload loses its last byte before framing, so the length byte and the CRC agree
        // with the shortened reply.
        case FaultKind::ShortReply: payload->chop(1); return SimController::replyFrame(sequence, *payload);
        default: return SimController::replyFrame(sequence, *payload);
        }
    }

public:
    // Model 1 keeps its program at 0x1200, model 3 at 0x3000, and every other model at 0x3100.
    static int ProgramStart(int model) { return model == 1 ? 0x1200 : model == 3 ? 0x3000 : 0x3100; }

    // Counts frames per command, announcements excepted, and keeps only the newest kJournalLimit
    // entries.
    static void Record(SimController::State& s, JournalEntry&& e) {
        if (!e.announcement) ++s.frameCounts[e.command];
        s.journal.push_back(std::move(e));
        while (s.journal.size() > SimController::kJournalLimit) s.journal.pop_front();
    }

    // 47 becomes 0x47. Only the last two digits are kept, so 123 becomes 0x23. FromBcd(0x47) gives
    // 47 back.
    static std::uint8_t Bcd(int value) { return std::uint8_t(((value / 10) % 10) << 4 | (value % 10)); }
    static int FromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 15); }

    // The controller's clock now: the time last set, counted on in whole seconds of the host.
    static QDateTime ClockNow(const SimController::State& s) {
        const QDateTime now = QDateTime::currentDateTime();
        if (!s.clockSet.isValid()) return now;
        // The set time advances by whole seconds elapsed on the host. A clock set to 12:00:00
        // reads 12:01:30 after 90.5 s, since the division drops the half second.
        return s.clockSet.addSecs(s.clockSetAt.msecsTo(now) / 1000);
    }

    static void SetClock(SimController::State& s, const QDateTime& time) {
        s.clockSet = time;
        s.clockSetAt = QDateTime::currentDateTime();
    }

    // The status block: the clock, and the program's name, author and CRC from flash once a
    // program is in it; a flash without a sound program reports the CRC error.
    static QByteArray StatusOf(const SimController::State& s) {
        // Starts from the stored status bytes and overwrites the address, clock, program fields
        // and CRC fields with current values.
        QByteArray out(reinterpret_cast<const char*>(s.status.data()), int(s.status.size()));
        out[29] = char(s.address & 0xFF);
        out[30] = char(s.address >> 8);
        const QDateTime now = ClockNow(s);
        // Bytes 17 to 24 hold day, month, year % 100, year / 100, hour, weekday, second and
        // minute, in that order. The year 2024 gives 0x24 then 0x20.
        out[17] = char(Bcd(now.date().day()));
        out[18] = char(Bcd(now.date().month()));
        out[19] = char(Bcd(now.date().year() % 100));
        out[20] = char(Bcd(now.date().year() / 100));
        out[21] = char(Bcd(now.time().hour()));
        out[22] = char(now.date().dayOfWeek()); // 1 Monday .. 7 Sunday
        out[23] = char(Bcd(now.time().second()));
        out[24] = char(Bcd(now.time().minute()));
        const int start = ProgramStart(s.model);
        // Word i of the program area, little-endian. A word reaching past the end of flash reads
        // as 0xFFFF, like erased flash.
        auto flashWord = [&](int i) {
            const int a = start + 2 * i;
            return a + 1 < SimController::kFlashSize
                       ? std::uint16_t(s.flash[std::size_t(a)] | (s.flash[std::size_t(a + 1)] << 8))
                       : std::uint16_t(0xFFFF);
        };
        // Bytes 3 to 10 are filled from flash words 18 to 21, low byte then high byte each, and
        // bytes 11 and 12 from word 22.
        if (s.programmed) {
            for (int i = 0; i < 8; ++i)
                out[3 + i] = char(i % 2 == 0 ? flashWord(18 + i / 2) & 0xFF : flashWord(18 + i / 2) >> 8);
            out[11] = char(flashWord(22) & 0xFF);
            out[12] = char(flashWord(22) >> 8);
        }
        // Word 0 of the program area is the stored CRC, reported at bytes 31 and 32 whether or not
        // it checks.
        const std::uint16_t stored = flashWord(0);
        out[31] = char(stored & 0xFF);
        out[32] = char(stored >> 8);
        // The CRC of the bytes after words 0 and 1, as many as word 1 says.
        const int length = flashWord(1);
        // A length running past the end of flash counts as a bad program without reading beyond
        // the array.
        bool good = start + 4 + length <= SimController::kFlashSize;
        if (good) {
            const QByteArray body(reinterpret_cast<const char*>(s.flash.data()) + start + 4, length);
            good = SimController::crc16(body) == stored;
        }
        // Bit 0x02 of byte 0 is clear only when the body's CRC matches word 0. On a mismatch the
        // bit is set and byte 33 becomes 8.
        if (good) {
            out[0] = char(out[0] & ~0x02);
        } else {
            out[0] = char(out[0] | 0x02);
            out[33] = 8;
        }
        return out;
    }

private:
    // The payload the controller answers with; nothing for a command it does not know.
    static std::optional<QByteArray> execute(SimController::State& s, int command, const QByteArray& p) {
        // Reply payloads are ack (byte 6) on success, the single byte 0x15 on refused input, data
        // for the read commands, and nothing for an unknown command or card subcommand.
        const QByteArray ack(1, char(6));
        // Parameters are numbered from 1; a missing one reads as 0, so short frames never index
        // past p.
        auto param = [&](int n) { return n <= p.size() ? std::uint8_t(p[n - 1]) : std::uint8_t(0); };
        // Parameters 2 and 3 form a little-endian address used by most commands.
        auto address = [&] { return int(param(2) | (param(3) << 8)); };
        switch (command) {
        case 1: { // node and I/O image words
            // The low four bits of parameter 1 give the word count minus one, from 1 to 16 words,
            // and bit 0x40 selects the forced image.
            const int words = (param(1) & 15) + 1;
            const bool forced = param(1) & 0x40;
            QByteArray out;
            for (int i = 0; i < words; ++i) {
                // Node words sit below kNodeWords and I/O words from kIoBase on; any other address
                // reads as 0.
                const int a = address() + i;
                std::uint16_t w = 0;
                if (a < SimController::kNodeWords)
                    w = forced ? s.forcedNodes[a] : s.nodes[a];
                else if (a >= SimController::kIoBase && a < SimController::kIoBase + SimController::kIoWords)
                    w = forced ? s.forcedIo[a - SimController::kIoBase] : s.io[a - SimController::kIoBase];
                AppendWord(out, w);
            }
            return out;
        }
        case 2: { // force a bit on (0x41) or release it (0x40)
            // A bit address: node bits count from 0, and I/O bits from kIoBase. Bit 37 is bit 5 of
            // node word 2.
            const int bit = address();
            const bool on = param(1) == 0x41;
            std::uint16_t* word = nullptr;
            std::uint16_t* value = nullptr;
            int index = bit;
            if (bit >= SimController::kIoBase) {
                index = bit - SimController::kIoBase;
                if (index / 16 < SimController::kIoWords) {
                    word = &s.forcedIo[index / 16];
                    value = &s.io[index / 16];
                }
            } else if (bit / 16 < SimController::kNodeWords) {
                word = &s.forcedNodes[bit / 16];
                value = &s.nodes[bit / 16];
            }
            // Out-of-range bits change nothing but are still acknowledged.
            if (word) {
                const std::uint16_t mask = std::uint16_t(1u << (index % 16));
                const bool wasForced = (*word & mask) != 0;
                // A point forced on reads on; released, it takes back the value it had.
                if (on && !wasForced) {
                    // Only the first force saves the earlier value, keyed by bit address; forcing
                    // again keeps the saved value.
                    s.valueBeforeForce[bit] = (*value & mask) != 0;
                    *value |= mask;
                } else if (!on && wasForced) {
                    // A release turns the bit off only if it was off before forcing. A bit that
                    // was on, or has no saved value, stays as it is.
                    const auto held = s.valueBeforeForce.find(bit);
                    if (held != s.valueBeforeForce.end() && !held->second) *value &= std::uint16_t(~mask);
                    if (held != s.valueBeforeForce.end()) s.valueBeforeForce.erase(held);
                }
                *word = on ? std::uint16_t(*word | mask) : std::uint16_t(*word & ~mask);
            }
            return ack;
        }
        case 3: { // variable data words
            QByteArray out;
            // Parameter 1 is the word count; addresses beyond kDataWords read as 0.
            for (int i = 0; i < param(1); ++i) {
                const int a = address() + i;
                AppendWord(out, a < SimController::kDataWords ? s.data[a] : 0);
            }
            return out;
        }
        case 4: { // write variable data words
            const int n = param(1);
            // Values start at byte 3 of p, after the count and the address. The loop stops at the
            // count, at the end of p or at a partial word, and addresses beyond kDataWords are
            // skipped.
            for (int i = 0; i < n && 3 + 2 * i + 1 < p.size(); ++i) {
                const int a = address() + i;
                if (a < SimController::kDataWords) s.data[a] = Word(p, 3 + 2 * i);
            }
            return ack;
        }
        case 6: { // RAM words at a byte address
            QByteArray out;
            // Parameter 1 counts words, so twice as many bytes are read from the byte address.
            // Bytes beyond kRamSize read as 0.
            for (int i = 0; i < param(1) * 2; ++i) {
                const int a = address() + i;
                out.append(char(a < SimController::kRamSize ? s.ram[a] : 0));
            }
            return out;
        }
        case 7: { // clock: day, year % 100, year / 100, month, weekday, hour, minute, second (BCD)
            // Parameters 0x15, 0x24, 0x20, 0x06 give 15 June 2024. The weekday in parameter 5 is
            // ignored, since the date determines it.
            const QDate date(FromBcd(param(3)) * 100 + FromBcd(param(2)), FromBcd(param(4)), FromBcd(param(1)));
            const QTime time(FromBcd(param(6)), FromBcd(param(7)), FromBcd(param(8)));
            // A date or time that does not exist, such as month 0x13, is refused and leaves the
            // clock as it was.
            if (!date.isValid() || !time.isValid()) return QByteArray(1, char(0x15));
            SetClock(s, QDateTime(date, time));
            return ack;
        }
        case 8: { // memory card
            const int sub = param(1);
            if (sub == 3) {
                // Subcommand 3 sets the block pointer, with parameters 4 and 5 as the low word and
                // 2 and 3 as the high word.
                s.cardPointer = std::uint32_t(param(4) | (param(5) << 8) | (param(2) << 16) | (param(3) << 24));
                return ack;
            }
            if (sub == 1) {
                QByteArray out(1, char(1));
                // Subcommand 1 answers 1 and then the block at the pointer, cut or zero-padded to
                // 32 bytes. Past the last block it answers 32 zero bytes.
                out.append(s.cardPointer < s.card.size() ? s.card[s.cardPointer].leftJustified(32, 0, true)
                                                         : QByteArray(32, 0));
                // The pointer advances even past the end, so each read moves to the next block.
                ++s.cardPointer;
                return out;
            }
            // Subcommand 7 answers 1 and the card status; any other subcommand gets no reply.
            if (sub == 7) return QByteArray(1, char(1)) + s.cardStatus;
            return std::nullopt;
        }
        // Parameter 1 selects an action on status byte 0 or the lock; unknown actions are still
        // acknowledged.
        case 16:
            switch (param(1)) {
            case 3:
                // The address written by command 27 takes effect here, and only once.
                if (s.addressPending) s.address = s.pendingAddress;
                s.addressPending = false;
                break;
            case 1: s.status[0] |= 0x01; break;
            case 2: s.status[0] &= ~0x01; break;
            case 4: s.status[0] &= ~0x08; break;
            case 5:
                // The seven bytes after parameter 1 must match the password before bit 0x08 is
                // set.
                if (p.mid(1, 7) != s.password) return QByteArray(1, char(0x15));
                s.status[0] |= 0x08;
                break;
            // Once locked, frame answers nothing until an announcement carries the password.
            case 6: s.locked = true; break;
            default: break;
            }
            return ack;
        case 17: return StatusOf(s);
        case 19: { // erase a sector
            // Sector n starts n * kSectorSize bytes into the program area. Erasing sets every byte
            // of the sector to 0xFF, stopping at the end of flash.
            const int from = ProgramStart(s.model) + SimController::kSectorSize * param(1);
            for (int a = from; a < from + SimController::kSectorSize && a < SimController::kFlashSize; ++a)
                s.flash[std::size_t(a)] = 0xFF;
            return ack;
        }
        case 20: { // write words into flash
            const int n = param(1);
            for (int i = 0; i < n && 3 + 2 * i + 1 < p.size(); ++i) {
                const int a = address() + 2 * i;
                if (a + 1 >= SimController::kFlashSize) break;
                // Writing only clears bits, as on real flash, so a sector must be erased first.
                // 0xFF & 0x3C gives 0x3C, and writing 0xF0 over 0x3C gives 0x30.
                s.flash[std::size_t(a)] &= std::uint8_t(p[3 + 2 * i]);
                s.flash[std::size_t(a + 1)] &= std::uint8_t(p[4 + 2 * i]);
            }
            // Set even when no word was written, so StatusOf from then on reads the program fields
            // from flash.
            s.programmed = true;
            return ack;
        }
        case 21: { // read flash bytes
            QByteArray out;
            for (int i = 0; i < param(1); ++i) {
                const int a = address() + i;
                // Bytes past the end of flash read as 0xFF, like erased flash.
                out.append(char(a < SimController::kFlashSize ? s.flash[std::size_t(a)] : 0xFF));
            }
            return out;
        }
        case 27: // configuration block: the address takes effect at the next soft reset
            // Needs at least 28 bytes with 222 as parameter 1. An address of 0xFFFF keeps the
            // current address, and any other address waits for command 16 action 3.
            if (p.size() < 28 || param(1) != 222) return QByteArray(1, char(0x15));
            s.configBlock = p.left(28);
            if (address() != 0xFFFF) {
                s.pendingAddress = std::uint16_t(address());
                s.addressPending = true;
            }
            return ack;
        case 28: // table words
            // Eight words taken from p[3] to p[18] are stored at the address and the seven
            // addresses after it, in steps of 2.
            if (p.size() < 20 || param(1) != 19) return QByteArray(1, char(0x15));
            for (int i = 0; i < 8; ++i) s.table[address() + 2 * i] = Word(p, 3 + 2 * i);
            return ack;
        case 29: // password
            if (p.size() < 10 || param(1) != 0xAE) return QByteArray(1, char(0x15));
            // The calibration password, when set, is counted instead of replacing the stored
            // password.
            if (!s.calibrationPassword.isEmpty() && p.mid(3, 7) == s.calibrationPassword) {
                ++s.calibrationClears;
                return ack;
            }
            s.password = p.mid(3, 7);
            return ack;
        case 30: // parameter words
            // Eight words from p[5] to p[20] go to every second address from the given one, and
            // only when parameters 4 and 5 are 0x10 and 0x31.
            if (p.size() < 21 || param(4) != 0x10 || param(5) != 0x31) return QByteArray(1, char(0x15));
            for (int i = 0; i < 8; ++i) s.parameters[address() + 2 * i] = Word(p, 5 + 2 * i);
            return ack;
        case 31: // firmware: the header, then 64-byte data frames
            // A 37-byte header keeps bytes 3 to 36 and restarts the data. Each 64-byte frame after
            // it is appended, and any other size is refused.
            if (p.size() == 37 && param(1) == 0xC3) {
                s.firmwareHeader = p.mid(3, 34);
                s.firmwareData.clear();
            } else if (p.size() == 64) {
                s.firmwareData.append(p);
            } else {
                return QByteArray(1, char(0x15));
            }
            return ack;
        default: return std::nullopt;
        }
    }

    SimController* m_owner;
    QTcpServer* m_server = nullptr;
    // One entry per open TCP connection. Erased on disconnect, which frees the connection's
    // SimConn.
    std::map<QTcpSocket*, std::unique_ptr<SimConn>> m_buffers;
    std::unique_ptr<SimConn> m_ptyConn;
    QSocketNotifier* m_notifier = nullptr;
    int m_master = -1;
    // The extra slave descriptor opened by openPty; -1 when none is open.
    int m_slaveKeep = -1;
    // Started by listen or openPty. Journal times and pacing are measured from it.
    QElapsedTimer m_clock;
};

SimController::SimController(int model, quint16 tcpPort) {
    m_state.model = model;
    // Status bytes not set here start as their State defaults; StatusOf later overwrites the
    // address, clock and CRC fields.
    m_state.status[1] = '3';
    m_state.status[2] = '6';
    m_state.status[36] = '1';
    const char name[] = "SIMULADO";
    for (int i = 0; i < 8; ++i) m_state.status[std::size_t(3 + i)] = std::uint8_t(name[i]);
    m_state.status[13] = 4000 & 0xFF;
    m_state.status[14] = 4000 >> 8;
    m_state.status[25] = 1760 & 0xFF;
    m_state.status[26] = 1760 >> 8;
    m_state.status[27] = 1200 & 0xFF;
    m_state.status[28] = 1200 >> 8;
    // The model is reported in byte 35: 200 for model 1, 202 for model 3, and 201 for any other.
    m_state.status[35] = std::uint8_t(model == 1 ? 200 : model == 3 ? 202 : 201);

    m_thread.setObjectName(QStringLiteral("simctl"));
    m_thread.start();
    m_server = new SimServer(this);
    // The server is made here and then moved, so its timers, sockets and notifier all belong to
    // the worker thread.
    m_server->moveToThread(&m_thread);
    // Blocking until listen returns means m_port holds the port, or 0 on failure, when the
    // constructor ends.
    QMetaObject::invokeMethod(
        m_server, [this, tcpPort] { m_port = m_server->listen(tcpPort); }, Qt::BlockingQueuedConnection);
}

// The server is shut down and deleted in its own thread before the thread stops, because its
// sockets and notifier belong to that thread.
SimController::~SimController() {
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            m_server->shutdown();
            delete m_server;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

// Runs openPty in the worker thread and waits for it; an empty path means it failed.
QString SimController::openPty() {
    QString path;
    QMetaObject::invokeMethod(
        m_server, [this, &path] { path = m_server->openPty(); }, Qt::BlockingQueuedConnection);
    return path;
}

void SimController::setLineCheck(std::optional<LineCheck> check) {
    QMutexLocker lock(&m_mutex);
    m_state.lineCheck = check;
}

void SimController::setModem(std::optional<ModemScript> script) {
    QMutexLocker lock(&m_mutex);
    m_state.modem = script;
}

std::vector<QByteArray> SimController::modemCommands() const {
    QMutexLocker lock(&m_mutex);
    return m_state.modemCommands;
}

void SimController::clearModemCommands() {
    QMutexLocker lock(&m_mutex);
    m_state.modemCommands.clear();
}

bool SimController::modemConnected() const {
    QMutexLocker lock(&m_mutex);
    return m_state.modemConnected;
}

// Disconnects every TCP client; the pseudo-terminal is left open.
void SimController::closeConnections() {
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->closeAll(); }, Qt::BlockingQueuedConnection);
}

std::uint16_t SimController::crc16(const QByteArray& bytes) {
    std::uint16_t crc = 0xFFFF;
    // Starts at 0xFFFF with no final xor, each byte looked up in the reflected table.
    for (char c : bytes) crc = std::uint16_t((crc >> 8) ^ CrcTable()[(crc ^ std::uint8_t(c)) & 0xFF]);
    return crc;
}

// A 3-byte payload gives 0x02, sequence, 5, the payload and its CRC low byte first: 8 bytes in
// all. Unlike requests, the CRC covers only the payload.
QByteArray SimController::replyFrame(std::uint8_t sequence, const QByteArray& payload) {
    QByteArray out;
    out.append(char(0x02));
    out.append(char(sequence));
    // The length byte counts the payload plus the two CRC bytes, which is what received reads as
    // the bytes after the header.
    out.append(char(payload.size() + 2));
    out.append(payload);
    AppendWord(out, crc16(payload));
    return out;
}

void SimController::setAddress(std::uint16_t address) {
    QMutexLocker lock(&m_mutex);
    m_state.address = address;
}

std::uint16_t SimController::address() const {
    QMutexLocker lock(&m_mutex);
    return m_state.address;
}

void SimController::setPassword(const QByteArray& sevenChars) {
    QMutexLocker lock(&m_mutex);
    m_state.password = sevenChars;
}

void SimController::setCalibrationPassword(const QByteArray& sevenChars) {
    QMutexLocker lock(&m_mutex);
    m_state.calibrationPassword = sevenChars;
}

int SimController::calibrationClears() const {
    QMutexLocker lock(&m_mutex);
    return m_state.calibrationClears;
}

void SimController::setLocked(bool locked) {
    QMutexLocker lock(&m_mutex);
    m_state.locked = locked;
}

bool SimController::locked() const {
    QMutexLocker lock(&m_mutex);
    return m_state.locked;
}

QByteArray SimController::statusBlock() const {
    QMutexLocker lock(&m_mutex);
    return SimServer::StatusOf(m_state);
}

// Reads stop at the end of flash, so the result can be shorter than size.
QByteArray SimController::flash(int address, int size) const {
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    for (int i = 0; i < size && address + i < kFlashSize; ++i) out.append(char(m_state.flash[std::size_t(address + i)]));
    return out;
}

// Writes bytes as given, without the bit-clearing rule of command 20, and ignores bytes past the
// end of flash.
void SimController::setFlash(int address, const QByteArray& bytes) {
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < bytes.size() && address + i < kFlashSize; ++i)
        m_state.flash[std::size_t(address + i)] = std::uint8_t(bytes[i]);
}

int SimController::programStart() const {
    QMutexLocker lock(&m_mutex);
    return SimServer::ProgramStart(m_state.model);
}

QByteArray SimController::configBlock() const {
    QMutexLocker lock(&m_mutex);
    return m_state.configBlock;
}

std::map<int, std::uint16_t> SimController::tableWords() const {
    QMutexLocker lock(&m_mutex);
    return m_state.table;
}

QByteArray SimController::password() const {
    QMutexLocker lock(&m_mutex);
    return m_state.password;
}

std::map<int, std::uint16_t> SimController::parameterWords() const {
    QMutexLocker lock(&m_mutex);
    return m_state.parameters;
}

QByteArray SimController::firmwareHeader() const {
    QMutexLocker lock(&m_mutex);
    return m_state.firmwareHeader;
}

QByteArray SimController::firmwareData() const {
    QMutexLocker lock(&m_mutex);
    return m_state.firmwareData;
}

void SimController::setCardBlocks(const std::vector<QByteArray>& blocks) {
    QMutexLocker lock(&m_mutex);
    m_state.card = blocks;
}

void SimController::setCardStatus(const QByteArray& bytes) {
    QMutexLocker lock(&m_mutex);
    m_state.cardStatus = bytes.leftJustified(32, 0, true);
}

// at() throws std::out_of_range for an offset beyond the status array.
void SimController::setStatusByte(int offset, std::uint8_t value) {
    QMutexLocker lock(&m_mutex);
    m_state.status.at(std::size_t(offset)) = value;
}

void SimController::setRunning(bool running) {
    QMutexLocker lock(&m_mutex);
    // Only bit 0 of byte 0 changes, as command 16 actions 1 and 2 do.
    m_state.status[0] = std::uint8_t(running ? m_state.status[0] | 1 : m_state.status[0] & ~1);
}

void SimController::setDisplay(bool present, bool lowered) {
    QMutexLocker lock(&m_mutex);
    // Bit 7 marks a display as present and bit 6 as lowered; the low six bits are kept.
    std::uint8_t b = m_state.status[34] & 0x3F;
    if (present) b |= 0x80;
    if (lowered) b |= 0x40;
    m_state.status[34] = b;
}

int SimController::displayBase() const {
    QMutexLocker lock(&m_mutex);
    // A lowered display moves the base down 576: 0x2500 becomes 0x22C0.
    const int base = m_state.model == 3 ? 0x2400 : 0x2500;
    return (m_state.status[34] & 0x40) ? base - 576 : base;
}

void SimController::setRam(int address, const QByteArray& bytes) {
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < bytes.size() && address + i < kRamSize; ++i)
        m_state.ram[std::size_t(address + i)] = std::uint8_t(bytes[i]);
}

QByteArray SimController::ram(int address, int size) const {
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    for (int i = 0; i < size && address + i < kRamSize; ++i) out.append(char(m_state.ram[std::size_t(address + i)]));
    return out;
}

// The forced flag picks the forced image instead of the values; at() throws for an index out of
// range.
void SimController::setNodeWord(int index, std::uint16_t value, bool forced) {
    QMutexLocker lock(&m_mutex);
    (forced ? m_state.forcedNodes : m_state.nodes).at(std::size_t(index)) = value;
}

std::uint16_t SimController::nodeWord(int index, bool forced) const {
    QMutexLocker lock(&m_mutex);
    return (forced ? m_state.forcedNodes : m_state.nodes).at(std::size_t(index));
}

void SimController::setIoWord(int index, std::uint16_t value, bool forced) {
    QMutexLocker lock(&m_mutex);
    (forced ? m_state.forcedIo : m_state.io).at(std::size_t(index)) = value;
}

std::uint16_t SimController::ioWord(int index, bool forced) const {
    QMutexLocker lock(&m_mutex);
    return (forced ? m_state.forcedIo : m_state.io).at(std::size_t(index));
}

void SimController::setDataWord(int index, std::uint16_t value) {
    QMutexLocker lock(&m_mutex);
    m_state.data.at(std::size_t(index)) = value;
}

std::uint16_t SimController::dataWord(int index) const {
    QMutexLocker lock(&m_mutex);
    return m_state.data.at(std::size_t(index));
}

// Counters start at zero, so skip and count are measured from when the fault is added.
void SimController::addFault(const Fault& fault) {
    QMutexLocker lock(&m_mutex);
    m_state.faults.push_back({fault, 0, 0});
}

// Baud 0 turns pacing off. Otherwise each byte is taken to cost bitsPerByte bits.
void SimController::setPacing(unsigned baud, int bitsPerByte) {
    QMutexLocker lock(&m_mutex);
    m_state.pacingBaud = baud;
    m_state.pacingBits = bitsPerByte;
}

void SimController::clearFaults() {
    QMutexLocker lock(&m_mutex);
    m_state.faults.clear();
}

std::vector<JournalEntry> SimController::journal() const {
    QMutexLocker lock(&m_mutex);
    return {m_state.journal.begin(), m_state.journal.end()};
}

// Frame counts are reset with the journal, so frameCount counts only frames after the clear.
void SimController::clearJournal() {
    QMutexLocker lock(&m_mutex);
    m_state.journal.clear();
    m_state.frameCounts.fill(0);
}

void SimController::setClock(const QDateTime& time) {
    QMutexLocker lock(&m_mutex);
    SimServer::SetClock(m_state, time);
}

// Writes the image as command 20 would leave it: CRC word, length word and body at the program
// start. A body that fits in flash therefore makes StatusOf report the program as good.
void SimController::setProgram(const QByteArray& body) {
    QMutexLocker lock(&m_mutex);
    const int start = SimServer::ProgramStart(m_state.model);
    QByteArray image;
    AppendWord(image, crc16(body));
    AppendWord(image, std::uint16_t(body.size()));
    image.append(body);
    for (int i = 0; i < image.size() && start + i < kFlashSize; ++i)
        m_state.flash[std::size_t(start + i)] = std::uint8_t(image[i]);
    m_state.programmed = true;
}

std::uint64_t SimController::bytesReceived() const {
    QMutexLocker lock(&m_mutex);
    return m_state.bytesIn;
}

std::uint64_t SimController::bytesSent() const {
    QMutexLocker lock(&m_mutex);
    return m_state.bytesOut;
}

int SimController::delayedReplies() const {
    QMutexLocker lock(&m_mutex);
    return m_state.delayed;
}

// A negative command asks for all frames together; a command of 256 or more counts 0.
int SimController::frameCount(int command) const {
    QMutexLocker lock(&m_mutex);
    if (command >= 0) return command < 256 ? int(m_state.frameCounts[std::size_t(command)]) : 0;
    std::uint64_t n = 0;
    for (const std::uint64_t c : m_state.frameCounts) n += c;
    return int(n);
}

} // namespace simctl
