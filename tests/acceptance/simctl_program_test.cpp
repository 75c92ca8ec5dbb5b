// The simulated controller as a program: it starts, says where it listens, answers a status
// request over TCP and on its pseudo-terminal, and ends cleanly on SIGTERM.

#include "tests/support/simctl/sim_controller.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A request frame: STX, sequence, length, address, command, parameters, CRC of address to end.
QByteArray Request(std::uint8_t sequence, std::uint16_t address, std::uint8_t command) {
    // The body is the address low byte first, then the command; no parameters are added, so the
    // CRC covers just these three bytes.
    QByteArray body;
    body.append(char(address & 0xFF));
    body.append(char(address >> 8));
    body.append(char(command));
    const std::uint16_t crc = simctl::SimController::crc16(body);
    QByteArray frame;
    frame.append(char(0x02));
    frame.append(char(sequence));
    // The length counts the body plus the two CRC bytes: 3 + 2 = 5.
    frame.append(char(body.size() + 2));
    frame.append(body);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

class SimctlProgram : public ::testing::Test {
protected:
    // Killing a program still running after a failed assertion keeps it from outliving the test.
    void TearDown() override {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Starts the program and waits for the line that matches Pattern; its first capture.
    QString Start(const QStringList& arguments, const QString& pattern) {
        // VEXA_TEST_SIMCTL is the program's path, fixed at build time.
        m_process.start(QStringLiteral(VEXA_TEST_SIMCTL), arguments);
        if (!m_process.waitForStarted(10000)) return QString();
        const QRegularExpression re(pattern);
        const QDeadlineTimer deadline(30000);
        // Output is gathered in 100 ms slices into m_out; the loop ends with an empty string when
        // the program exits or 30 s pass without a match.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(100);
            m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
            // Matching the whole collected text, not just the latest chunk, lets a line split
            // across two reads still match; m_out also feeds the failure messages.
            const QRegularExpressionMatch match = re.match(m_out);
            if (match.hasMatch()) return match.captured(1);
        }
        return QString();
    }

    // Sends SIGTERM; the exit code, or -1 when it crashed or hung.
    int Terminate() {
        m_process.terminate();
        if (!m_process.waitForFinished(30000)) return -1;
        // Output written while the program ends is collected so its last line can be checked.
        m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QProcess m_process;
    QString m_out;
};

// The reply to the status request: STX, the sequence, 37 bytes of status and a good CRC.
void ExpectStatusReply(const QByteArray& reply, std::uint8_t sequence, int model) {
    // 42 bytes: STX, the sequence, one byte not checked here, 37 status bytes and the CRC, low
    // byte first at 40 and 41, computed over the status bytes only.
    ASSERT_EQ(reply.size(), 3 + 37 + 2);
    EXPECT_EQ(std::uint8_t(reply[0]), 0x02);
    EXPECT_EQ(std::uint8_t(reply[1]), sequence);
    const QByteArray status = reply.mid(3, 37);
    const std::uint16_t crc = std::uint8_t(reply[40]) | (std::uint8_t(reply[41]) << 8);
    EXPECT_EQ(crc, simctl::SimController::crc16(status));
    EXPECT_EQ(std::uint8_t(status[35]), model);
    EXPECT_EQ(status.mid(3, 8), QByteArray("SIMULADO"));
}

TEST(SimctlProgramArguments, WrongArgumentsAreRefusedWithTheUsage) {
    // Each list must make the program exit with code 2 and print the usage on stderr: no
    // arguments, a non-numeric port, a port above 65535, model 300, and --serial.
    for (const QStringList& args : {QStringList{}, QStringList{"--tcp", "x"}, QStringList{"--tcp", "70000"},
                                    QStringList{"--pty", "--model", "300"}, QStringList{"--serial"}}) {
        QProcess p;
        p.start(QStringLiteral(VEXA_TEST_SIMCTL), args);
        ASSERT_TRUE(p.waitForFinished(30000)) << args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("usage: vexa_simctl")) << args.join(' ').toStdString();
    }
}

TEST_F(SimctlProgram, AnswersAStatusRequestOverTcpAndEndsOnSigterm) {
    // Port 0 lets the program take a free port; the capture is the number it prints.
    const QString port = Start({"--tcp", "0", "--model", "200"}, QStringLiteral("TCP 127\\.0\\.0\\.1:(\\d+)"));
    ASSERT_FALSE(port.isEmpty()) << m_out.toStdString();
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port.toUInt()));
    ASSERT_TRUE(socket.waitForConnected(10000));
    // Sequence 7, address 1, command 17: the reply must echo 7 and report model 200.
    socket.write(Request(7, 1, 17));
    QByteArray reply;
    const QDeadlineTimer deadline(10000);
    // TCP may split the reply, so reading goes on until 42 bytes arrive or 10 s pass.
    while (reply.size() < 42 && !deadline.hasExpired())
        if (socket.waitForReadyRead(100)) reply += socket.readAll();
    ExpectStatusReply(reply, 7, 200);
    socket.close();
    EXPECT_EQ(Terminate(), 0) << m_out.toStdString();
    EXPECT_TRUE(m_out.contains(QStringLiteral("1 frames received, ending"))) << m_out.toStdString();
}

TEST_F(SimctlProgram, AnswersOnItsPseudoTerminal) {
    // With no --model the reply is expected to report model 201.
    const QString path = Start({"--pty"}, QStringLiteral("pty (\\S+)"));
    ASSERT_FALSE(path.isEmpty()) << m_out.toStdString();
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; O_NONBLOCK pairs
    // with the poll below, so a read never blocks.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    // Raw mode turns off line buffering, echo and special-character handling, so the binary frame
    // passes unchanged both ways.
    cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    const QByteArray request = Request(3, 0, 17); // address 0 reaches any controller
    ASSERT_EQ(::write(fd, request.constData(), std::size_t(request.size())), request.size());
    QByteArray reply;
    const QDeadlineTimer deadline(10000);
    while (reply.size() < 42 && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or error just loops until the deadline.
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[64];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) reply.append(chunk, int(n));
    }
    ::close(fd);
    ExpectStatusReply(reply, 3, 201);
    EXPECT_EQ(Terminate(), 0) << m_out.toStdString();
}

} // namespace
