// The link against the simulated controller on loopback TCP.
#include "link/net_comm_vexa.h"
#include "platform/pump_wait.h"
#include "tests/link/fake_drive.h"
#include "tests/link/sim_fixture.h"

#include <QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A loopback port that refuses connections. A socket holds it bound without listening, so no
// test running beside this one can be given it in the meantime (a port merely closed again can).
class RefusingPort {
public:
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~RefusingPort() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    quint16 port() const { return m_port; }

private:
    int m_fd;
    quint16 m_port = 0;
};

QByteArray QBytes(std::span<const std::uint8_t> s) {
    return QByteArray(reinterpret_cast<const char*>(s.data()), int(s.size()));
}

QByteArray Words(const std::vector<std::uint16_t>& words) {
    QByteArray out;
    for (std::uint16_t w : words) {
        out.append(char(w & 0xFF));
        out.append(char(w >> 8));
    }
    return out;
}

// The simulated controller's own frame code against frames written by hand.
TEST(SimController, AnswersGoldenFrames) {
    SimController sim;
    sim.setClock(QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0))); // the status compared below is read twice
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    socket.write(
        QByteArray::fromHex("0202"
                            "0d01001002aaaaaaaaaaaaaabb3e"));
    ASSERT_TRUE(PumpUntil([&] { return socket.bytesAvailable() >= 6; }, 5000));
    EXPECT_EQ(socket.readAll().toHex(), "020203063f42");

    socket.write(QByteArray::fromHex("020105010011e00c"));
    ASSERT_TRUE(PumpUntil([&] { return socket.bytesAvailable() >= 42; }, 5000));
    const QByteArray reply = socket.readAll();
    ASSERT_EQ(reply.size(), 42);
    EXPECT_EQ(reply.left(3).toHex(), "020127");
    EXPECT_EQ(reply.mid(3, 37), sim.statusBlock());
    EXPECT_EQ(SimController::crc16(reply.mid(3)), 0);

    // A damaged frame is journalled and not answered.
    socket.write(QByteArray::fromHex("020305010011e00d"));
    ASSERT_TRUE(PumpUntil([&] { return sim.frameCount() == 3; }, 5000));
    EXPECT_FALSE(sim.journal().back().crcOk);
    EXPECT_FALSE(sim.journal().back().answered);
}

// The status a controller reports: its clock running from the host's time (or from the time set),
// and a flash without a sound program as the program CRC error.
TEST(SimController, StatusCarriesTheClockAndTheProgramCrc) {
    SimController sim;
    const auto bcd = [](char b) { return (std::uint8_t(b) >> 4) * 10 + (b & 15); };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QByteArray s = sim.statusBlock();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime reported(QDate(bcd(s[csYear + 1]) * 100 + bcd(s[csYear]), bcd(s[csMonth]), bcd(s[csDay])),
                             QTime(bcd(s[csHours]), bcd(s[csMinutes]), bcd(s[csSeconds])));
    EXPECT_TRUE(reported >= before && reported <= after) << reported.toString().toStdString();
    EXPECT_EQ(std::uint8_t(s[csClockExtra]), reported.date().dayOfWeek());
    EXPECT_EQ(s[csFlags] & csfCrcError, csfCrcError) << "a blank flash holds no sound program";
    EXPECT_EQ(s[csErrorCode], 8);

    sim.setProgram(QByteArray("a sound program"));
    sim.setClock(QDateTime(QDate(2000, 1, 2), QTime(13, 45, 30)));
    s = sim.statusBlock();
    EXPECT_EQ(s[csFlags] & csfCrcError, 0);
    EXPECT_EQ(s[csErrorCode], 0);
    EXPECT_EQ(s.mid(csDay, 8).toHex(), "0201002013073045");
}

// The journal keeps the latest frames, the counts keep them all, and the controller goes on
// answering however many frames it took.
TEST(SimController, JournalKeepsTheLatestFramesAndTheCounts) {
    SimController sim;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(PumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    const int n = int(SimController::kJournalLimit) + 100;
    QByteArray burst;
    for (int i = 0; i < n; ++i) {
        const QByteArray body = QByteArray::fromHex("010063"); // command 99: known to no controller
        burst.append(char(0x02)).append(char(1 + i % 255)).append(char(0x05)).append(body);
        const std::uint16_t crc = SimController::crc16(body);
        burst.append(char(crc & 0xFF)).append(char(crc >> 8));
    }
    socket.write(burst);
    ASSERT_TRUE(PumpUntil([&] { return sim.frameCount() == n; }, 60000)) << sim.frameCount();
    EXPECT_EQ(sim.frameCount(99), n);
    EXPECT_EQ(sim.journal().size(), SimController::kJournalLimit);
    socket.write(QByteArray::fromHex("020105010011e00c"));
    ASSERT_TRUE(PumpUntil([&] { return socket.bytesAvailable() >= 42; }, 5000));
    EXPECT_EQ(sim.journal().back().command, 17);
    EXPECT_TRUE(sim.journal().back().answered);
}

// On its pseudo-terminal the controller answers only on the line settings it expects.
TEST(SimController, AnswersOnThePseudoTerminalWithTheExpectedLine) {
    SimController sim;
    const QString path = sim.openPty();
    ASSERT_FALSE(path.isEmpty());
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    cfsetospeed(&t, B9600);
    cfsetispeed(&t, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    auto exchange = [&](const QByteArray& frame, int expected) {
        EXPECT_EQ(::write(fd, frame.constData(), std::size_t(frame.size())), frame.size());
        QByteArray got;
        PumpUntil(
            [&] {
                pollfd p{fd, POLLIN, 0};
                char buffer[64];
                if (::poll(&p, 1, 0) > 0) {
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n > 0) got.append(buffer, n);
                }
                return got.size() >= expected;
            },
            expected > 0 ? 5000 : 200);
        return got;
    };
    EXPECT_EQ(exchange(QByteArray::fromHex("0202"
                                           "0d01001002aaaaaaaaaaaaaabb3e"),
                       6)
                  .toHex(),
              "020203063f42");
    sim.setLineCheck(SimController::LineCheck{B38400, false, 0});
    const QByteArray stop = QByteArray::fromHex(
        "0202"
        "0d01001002aaaaaaaaaaaaaabb3e");
    ASSERT_EQ(::write(fd, stop.constData(), std::size_t(stop.size())), stop.size());
    ASSERT_TRUE(PumpUntil([&] { return sim.frameCount() == 2; }, 5000));
    EXPECT_FALSE(sim.journal().back().answered);
    sim.setLineCheck(SimController::LineCheck{B9600, false, 0});
    EXPECT_EQ(exchange(QByteArray::fromHex("0202"
                                           "0d01001002aaaaaaaaaaaaaabb3e"),
                       6)
                  .toHex(),
              "020203063f42");
    ::close(fd);
}

// The suite that runs over every transport.
class SimLinkTest : public SimLinkFixture, public ::testing::WithParamInterface<Transport> {
protected:
    SimLinkTest() : SimLinkFixture(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Transports, SimLinkTest, ::testing::Values(Transport::Tcp, Transport::Pty, Transport::Modem),
                         TransportName);

// What only a TCP connection has.
class SimLinkTcpTest : public SimLinkFixture {
protected:
    SimLinkTcpTest() : SimLinkFixture(Transport::Tcp) {}
};

TEST_P(SimLinkTest, StatusRequestRaisesControllerInfo) {
    ASSERT_TRUE(WaitOpen());
    EXPECT_EQ(comm.LinkState(), lsIdle);
    sim.setProgram(QByteArray("a sound program"));
    sim.setClock(QDateTime(QDate(2026, 12, 13), QTime(8, 30, 15)));
    sim.setRunning(true);
    sim.setStatusByte(csExpansion, 0x83); // display present, 3 expansions
    int infos = 0;
    comm.OnControllerInfo = [&](TZkNetComm*) { ++infos; };
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return infos == 1; }, 5000));
    QByteArray expected = sim.statusBlock();
    expected[34] = 0x03;
    EXPECT_EQ(QBytes(comm.ControllerStatus()), expected);
    EXPECT_TRUE(comm.DisplayExpansion());
    EXPECT_FALSE(comm.DisplayLowered());
    EXPECT_EQ(comm.GetControllerStateText().text, "Executando");
    const auto j = sim.journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].raw.toHex(), "020105010011e00c"); // the first request after creation
}

TEST_P(SimLinkTest, SilentPeerGetsFourWritesThenTimeout) {
    ASSERT_TRUE(WaitOpen());
    sim.setAddress(2); // the link speaks to address 1: nobody answers
    std::vector<TZkNetStatus> events;
    // When each write was prepared and when each repetition was decided, in virtual time.
    std::vector<qint64> prepared, repeated;
    comm.OnStatus = [&](TZkNetComm*, TZkNetStatus s) {
        events.push_back(s);
        if (s == nsExecuting) prepared.push_back(clock.elapsed());
        if (s == nsRetrying) repeated.push_back(clock.elapsed());
    };
    prepared.push_back(clock.elapsed());
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.Status() == nsTimeout; }, 10000));
    const auto j = sim.journal();
    ASSERT_EQ(j.size(), 4u);
    std::set<int> sequences;
    for (const auto& e : j) {
        EXPECT_TRUE(e.crcOk);
        EXPECT_FALSE(e.answered);
        EXPECT_EQ(e.command, 17);
        sequences.insert(e.sequence);
    }
    EXPECT_EQ(sequences.size(), 4u);
    EXPECT_EQ(events, (std::vector<TZkNetStatus>{23, 2, 23, 2, 23, 2, 8}));
    // TCP waits at least 200 ms for a reply and pauses 240 ms before repeating; RS-232 60 and 60.
    ASSERT_EQ(prepared.size(), 4u);
    ASSERT_EQ(repeated.size(), 3u);
    for (std::size_t i = 0; i < repeated.size(); ++i) EXPECT_EQ(repeated[i] - prepared[i], ReplyFloor() + RetryPause()) << i;
    EXPECT_EQ(clock.elapsed() - prepared[3], ReplyFloor());
    EXPECT_EQ(comm.GetLinkStateText().text, "Time-out de resposta (envie a senha)");

    // Address 0 reaches any controller.
    comm.SetNetAddress(0);
    EXPECT_TRUE(comm.ExecuteRequest(Req(17), 0));
}

// A controller that refuses a request outside monitoring: the request is written four times, as
// for any failed reply, and the link ends by saying that the controller refused it.
TEST_P(SimLinkTest, RefusalEndsWithTheRefusalStatus) {
    ASSERT_TRUE(WaitOpen());
    sim.addFault({FaultKind::Refuse, 16, 0, -1});
    std::vector<TZkNetStatus> events;
    comm.OnStatus = [&](TZkNetComm*, TZkNetStatus s) { events.push_back(s); };
    ASSERT_TRUE(comm.SendRequest(Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 10000));
    EXPECT_EQ(sim.frameCount(16), 4);
    EXPECT_EQ(comm.Status(), nsControllerRefused);
    EXPECT_EQ(events, (std::vector<TZkNetStatus>{23, 2, 23, 2, 23, 2, 15}));
    EXPECT_EQ(comm.LinkState(), lsError);
    EXPECT_EQ(comm.GetLinkStateText().text, "Zlk reporta erro de execução do comando");
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsControllerRefused], 5u) << "each refusal and the final status";
    EXPECT_EQ(counters[nsTimeout], 0u);

    // Refused three times, then silent: the last write decides, and silence is a time-out.
    sim.clearFaults();
    sim.addFault({FaultKind::Refuse, 16, 0, 3});
    sim.addFault({FaultKind::Drop, 16, 0, -1});
    ASSERT_TRUE(comm.SendRequest(Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 10000));
    EXPECT_EQ(comm.Status(), nsTimeout);
}

TEST_F(SimLinkTcpTest, RefusedPortGivesConnectionFailure) {
    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    comm.SetActive(false);
    Connect(refusing.port());
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.Status() == nsConnectionFailed; }, 10000));
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.LinkState(), lsError);
    EXPECT_EQ(comm.GetLinkStateText().text, "Falha de conexão com o Zlk");
    EXPECT_EQ(TZkNetComm::StatusToText(comm.Status(), false), "Falha de conexão com o Zlk");
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsConnectionFailed], 1u);
}

// Closing while the connection is still being made aborts it at once.
TEST_F(SimLinkTcpTest, CloseAbortsAConnectInProgress) {
    comm.SetActive(false);
    Connect(sim.port());
    ASSERT_EQ(comm.LinkState(), lsConnecting);
    comm.SetActive(false);
    EXPECT_EQ(comm.LinkState(), lsClosed);
    PumpFor(100);
    EXPECT_EQ(comm.LinkState(), lsClosed) << "no connection completes afterwards";
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(SimLinkTcpTest, PeerCloseLeavesTheLinkClosed) {
    ASSERT_TRUE(WaitOpen());
    ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0)); // the controller has taken the connection
    sim.closeConnections();
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.LinkState() == lsClosed; }, 5000));
    EXPECT_EQ(comm.GetLinkStateText().text, "Via TCP/IP - Comunicador parado (fechado)");
}

TEST_P(SimLinkTest, PasswordUnlocksTheController) {
    ASSERT_TRUE(WaitOpen());
    sim.setLocked(true);
    comm.SetAccessPassword(QStringLiteral("errada1"));
    ASSERT_TRUE(comm.SendPassword(0xAC));
    comm.AddMonitorRequest(Req(17));
    TZkNetStatus ended = -1;
    comm.OnReply = [&](TZkNetComm* c, TZkNetRequest& r) {
        ended = r.Status;
        c->Stop();
    };
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return ended >= 0; }, 10000));
    EXPECT_EQ(ended, nsTimeout) << "a locked controller stays silent";

    comm.SetAccessPassword(QStringLiteral("#qRT517"));
    ASSERT_TRUE(comm.SendPassword(0xAC));
    EXPECT_TRUE(ClockWaitUntil([&] { return !sim.locked(); }, 5000));
    EXPECT_TRUE(comm.ExecuteRequest(Req(17), 0));
    const auto j = sim.journal();
    ASSERT_GE(j.size(), 2u);
    EXPECT_TRUE(j[0].announcement);
    EXPECT_EQ(j[0].raw, QByteArray("\xAC"
                                   "errada1"));
}

// Faults of the controller and what the engine makes of them outside the cycle.
TEST_P(SimLinkTest, FaultTable) {
    ASSERT_TRUE(WaitOpen());
    struct Case {
        const char* what;
        Fault fault;
        int frames;           // frames the controller received
        TZkNetStatus counted; // a status counted on the way, -1 none
    };
    const std::vector<Case> cases = {
        {"delay within the reply time", {FaultKind::Delay, 17, 0, 1, 50}, 1, -1},
        {"one wrong sequence", {FaultKind::WrongSequence, 17, 0, 1}, 2, nsBadSequence},
        {"one bad CRC", {FaultKind::BadCrc, 17, 0, 1}, 2, nsBadCrc},
        {"one short reply", {FaultKind::ShortReply, 17, 0, 1}, 2, -1},
        {"one dropped reply", {FaultKind::Drop, 17, 0, 1}, 2, -1},
    };
    for (const auto& c : cases) {
        sim.clearFaults();
        sim.clearJournal();
        comm.ResetErrorStatistics();
        sim.addFault(c.fault);
        EXPECT_TRUE(comm.ExecuteRequest(Req(17), 0)) << c.what;
        EXPECT_EQ(comm.CurrentRequest().ReplyCount, 37) << c.what;
        EXPECT_EQ(sim.frameCount(17), c.frames) << c.what;
        std::vector<std::uint32_t> counters(24);
        comm.GetErrorStatistics(counters);
        if (c.counted >= 0) {
            EXPECT_EQ(counters[std::size_t(c.counted)], 1u) << c.what;
        }
        EXPECT_EQ(counters[nsRetrying], std::uint32_t(c.frames - 1)) << c.what;
    }
}

// A request stopped in flight, then a new one at once: the stopped request's reply reaches the
// link after the new request went out and is dropped, so the new one succeeds on its first write.
// Every reply comes 50 ms late, so the two replies arrive in the order of their requests.
TEST_P(SimLinkTest, ALateReplyToAStoppedRequestIsNotTakenForTheNextOne) {
    ASSERT_TRUE(WaitOpen());
    sim.addFault({FaultKind::Delay, 17, 0, -1, 50});
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return sim.delayedReplies() == 1; }, 5000));
    comm.Stop();
    EXPECT_TRUE(comm.ExecuteRequest(Req(17), 0));
    EXPECT_EQ(sim.frameCount(17), 2);
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsBadSequence], 0u);
    EXPECT_EQ(counters[nsRetrying], 0u);
    EXPECT_EQ(comm.CurrentRequest().ReplyCount, 37);
}

TEST_P(SimLinkTest, MonitoringFillsTheAreasFromControllerMemory) {
    ASSERT_TRUE(WaitOpen());
    sim.setDisplay(true, true); // lowered display memory: base 0x2500 - 576
    QByteArray display(1024, 0);
    for (int i = 0; i < 1024; ++i) display[i] = char(i * 7 + 3);
    sim.setRam(sim.displayBase(), display);
    std::vector<std::uint16_t> nodes(128), forced(128), io(16), data(64);
    for (int i = 0; i < 128; ++i) {
        nodes[std::size_t(i)] = std::uint16_t(0x1000 + i);
        forced[std::size_t(i)] = std::uint16_t(0x2000 + i);
        sim.setNodeWord(i, nodes[std::size_t(i)]);
        sim.setNodeWord(i, forced[std::size_t(i)], true);
    }
    for (int i = 0; i < 16; ++i) sim.setIoWord(i, io[std::size_t(i)] = std::uint16_t(0x3000 + i));
    for (int i = 0; i < 64; ++i) sim.setDataWord(i, data[std::size_t(i)] = std::uint16_t(0x4000 + i));

    comm.AddMonitorRequest(Req(17));
    comm.AddMonitorRequest(Req(1, {0x04, 0, 0}, tagReadData, 5));
    comm.AddMonitorRequest(Req(1, {0x44, 0, 0}, tagReadData, 6));
    for (int k = 0; k < 7; ++k) comm.AddMonitorRequest(Req(1, {0x0F, std::uint8_t(2 + 16 * k), 0}, tagReadData, 7));
    comm.AddMonitorRequest(Req(1, {0x0F, 0x30, 0x75}, tagReadData, 1)); // 30000
    comm.AddMonitorRequest(Req(3, {16, 0, 0}, 10, subTagBlockFirst));
    comm.AddMonitorRequest(Req(3, {16, 16, 0}, 10, 0));
    comm.AddMonitorRequest(Req(3, {16, 32, 0}, 10, 0));
    comm.AddMonitorRequest(Req(3, {16, 48, 0}, 10, subTagBlockLast));
    comm.AddMonitorRequest(Req(6, {}, tagDisplayWalk));
    // The cycle stops the moment both areas are complete: left running, its next round would
    // clear the block area again before the test reads it.
    int images = 0, blocks = 0;
    auto stopWhenBoth = [&](TZkNetComm* c) {
        if (images >= 1 && blocks >= 1) c->Stop();
    };
    comm.OnRamImage = [&](TZkNetComm* c) {
        ++images;
        stopWhenBoth(c);
    };
    comm.OnBlockRead = [&](TZkNetComm* c) {
        ++blocks;
        stopWhenBoth(c);
    };
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.Monitoring(); }, 10000));
    EXPECT_GE(images, 1);
    EXPECT_GE(blocks, 1);

    EXPECT_EQ(comm.DisplayBase(), 0x2500 - 576);
    EXPECT_EQ(QBytes(comm.DisplayImage()), display);
    EXPECT_EQ(QBytes(comm.ReadDataArea(5)), Words({nodes[0], nodes[1]}));
    EXPECT_EQ(QBytes(comm.ReadDataArea(6)), Words({forced[0], forced[1]}));
    EXPECT_EQ(QBytes(comm.ReadDataArea(7)).left(224),
              Words(std::vector<std::uint16_t>(nodes.begin() + 2, nodes.begin() + 114)));
    EXPECT_EQ(QBytes(comm.ReadDataArea(1)), Words(io));
    EXPECT_EQ(QBytes(comm.BlockArea()).left(128), Words(data));
    EXPECT_EQ(comm.Status(), nsOk);
}

TEST_P(SimLinkTest, ElevenConsecutiveFailuresStopTheCycle) {
    ASSERT_TRUE(WaitOpen());
    comm.AddMonitorRequest(Req(17));
    comm.AddMonitorRequest(Req(1, {0x04, 0, 0}, tagReadData, 5));

    // Eleven: it stops with status 14.
    sim.addFault({FaultKind::BadCrc, -1, 0, -1});
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.Monitoring(); }, 10000));
    EXPECT_EQ(comm.Status(), nsTooManyErrors);
    EXPECT_EQ(sim.frameCount(), 11);
    EXPECT_EQ(comm.LinkState(), lsError);
    EXPECT_EQ(comm.GetLinkStateText().text, "Muitos erros consecutivos durante monitoração");

    // A silent item or a refusal costs the cycle one error, not a repetition.
    sim.clearFaults();
    sim.clearJournal();
    sim.addFault({FaultKind::Drop, 17, 0, 1});
    sim.addFault({FaultKind::Refuse, 16, 0, 1});
    comm.ClearMonitorList();
    comm.AddMonitorRequest(Req(17));
    comm.AddMonitorRequest(Req(16, {1, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
    std::vector<int> statuses;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest& r) { statuses.push_back(r.Status); };
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return statuses.size() >= 4; }, 10000));
    comm.Stop();
    comm.OnReply = nullptr;
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 4),
              (std::vector<int>{nsTimeout, nsControllerRefused, nsOk, nsOk}));

    // Ten failures in a row: the cycle goes on.
    sim.clearFaults();
    ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0)); // the controller has seen every earlier frame
    sim.addFault({FaultKind::BadCrc, -1, 0, 10});
    statuses.clear();
    bool stillOn = false;
    comm.OnReply = [&](TZkNetComm* c, TZkNetRequest& r) {
        statuses.push_back(r.Status);
        if (statuses.size() == 12) {
            stillOn = c->Monitoring();
            c->Stop();
        }
    };
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return statuses.size() >= 12; }, 10000));
    EXPECT_TRUE(stillOn);
    EXPECT_EQ(statuses, (std::vector<int>{6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 0}));
}

} // namespace
