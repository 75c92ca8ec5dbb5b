// The serial port component on pseudo-terminal pairs, and its termios layer.
#include "link/comm_baud_custom.h"
#include "link/comm_termios.h"
#include "link/serial_port.h"
#include "model/base/errors.h"
#include "platform/pump_wait.h"
#include "tests/support/pty_pair.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

QByteArray AllBytes(int size, int seed) {
    QByteArray out(size, 0);
    for (int i = 0; i < size; ++i) out[i] = char((i * 31 + seed) ^ (i >> 7));
    return out;
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        port.SetDevicePath(pty.slavePath());
        port.OnRead = [this](TCustomCommDrive*, int count) {
            counts.push_back(count);
            if (!take) return;
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count));
            const int n = port.Read(buffer.data(), count);
            received.append(reinterpret_cast<const char*>(buffer.data()), n);
        };
    }

    bool WaitReceived(int size) {
        return PumpUntil([&] { return received.size() >= size; }, 10000);
    }

    PtyPair pty;
    TCommDrive port;
    QByteArray received;
    std::vector<int> counts;
    bool take = true;
};

// Raw mode: control characters, flow-control bytes and 0xFF pass unchanged both ways.
TEST_F(SerialPortTest, EveryByteCrossesUnchangedBothWays) {
    ASSERT_TRUE(port.Open()) << port.LastError().toStdString();
    const QByteArray frame = QByteArray::fromHex("02030a0d1113037fff00ff0d0a1113");
    ASSERT_TRUE(port.Write(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size())));
    EXPECT_EQ(pty.read(int(frame.size()), 5000).toHex(), frame.toHex());
    ASSERT_TRUE(pty.write(frame));
    ASSERT_TRUE(WaitReceived(int(frame.size())));
    EXPECT_EQ(received.toHex(), frame.toHex());
    EXPECT_EQ(port.BytesWritten(), std::uint64_t(frame.size()));
    EXPECT_EQ(port.BytesTaken(), std::uint64_t(frame.size()));
}

TEST_F(SerialPortTest, LongWriteArrivesWhole) {
    ASSERT_TRUE(port.Open());
    const QByteArray data = AllBytes(20000, 3);
    QByteArray got;
    std::thread reader([&] { got = pty.read(int(data.size()), 10000); });
    EXPECT_TRUE(port.WriteString(data));
    reader.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

// Bytes nobody takes fill the receive buffer to 8192 and wait in the system; taking them lets the
// rest in, nothing lost, and each notification tells everything buffered.
TEST_F(SerialPortTest, FullReceiveBufferStopsAndResumesWithoutLoss) {
    take = false;
    ASSERT_TRUE(port.Open());
    const QByteArray data = AllBytes(20000, 7);
    std::thread writer([&] { pty.write(data); });
    ASSERT_TRUE(PumpUntil([&] { return port.ReadBuffered() == TCustomCommDrive::kBufferSize; }, 10000));
    PumpFor(50);
    EXPECT_EQ(port.ReadBuffered(), TCustomCommDrive::kBufferSize);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), port.ReadBuffered()) << "the count is everything buffered";
    take = true;
    std::vector<std::uint8_t> buffer(TCustomCommDrive::kBufferSize);
    received.append(reinterpret_cast<const char*>(buffer.data()), port.Read(buffer.data(), int(buffer.size())));
    ASSERT_TRUE(WaitReceived(int(data.size())));
    writer.join();
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

// A wait on the port itself hands what arrives to OnRead at once, without an event-loop pass;
// bytes the receive thread took meanwhile go first. Only the owner's thread waits so.
TEST_F(SerialPortTest, AwaitReadHandsOnArrivingBytesWithoutTheEventLoop) {
    ASSERT_TRUE(port.Open());
    EXPECT_FALSE(port.AwaitRead(5)) << "nothing arrived";
    EXPECT_TRUE(counts.empty());

    const QByteArray reply = AllBytes(40, 2);
    ASSERT_TRUE(pty.write(reply));
    QElapsedTimer timer;
    timer.start();
    while (received.size() < reply.size() && timer.elapsed() < 5000) port.AwaitRead(100);
    EXPECT_TRUE(received == reply);

    // Taken by the receive thread while the owner was busy: handed on by the next wait at once.
    const QByteArray later = AllBytes(30, 4);
    ASSERT_TRUE(pty.write(later));
    timer.restart();
    while (port.ReadBuffered() < later.size() && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(port.ReadBuffered(), later.size());
    EXPECT_TRUE(port.AwaitRead(0));
    EXPECT_TRUE(received == reply + later);

    ASSERT_TRUE(pty.write(later));
    EXPECT_FALSE(std::async(std::launch::async, [&] { return port.AwaitRead(50); }).get())
        << "another thread does not wait on the port";
    ASSERT_TRUE(WaitReceived(int(reply.size() + 2 * later.size())));
}

// The owner's thread takes the bytes itself while it waits for events; while it is busy elsewhere
// the receive thread takes them, and OnRead tells them once the owner is back in its event loop.
TEST_F(SerialPortTest, BytesAreTakenWhileTheOwnerIsBusy) {
    ASSERT_TRUE(port.Open());
    const QByteArray first = AllBytes(300, 5);
    ASSERT_TRUE(pty.write(first));
    ASSERT_TRUE(WaitReceived(int(first.size())));

    const QByteArray second = AllBytes(500, 9);
    ASSERT_TRUE(pty.write(second));
    QElapsedTimer busy; // no event processing here
    busy.start();
    while (port.ReadBuffered() < second.size() && busy.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(port.ReadBuffered(), second.size());
    EXPECT_EQ(received.size(), first.size()) << "OnRead only from the owner's event loop";
    ASSERT_TRUE(WaitReceived(int(first.size() + second.size())));
    EXPECT_TRUE(received == first + second);
    EXPECT_EQ(port.BytesTaken(), std::uint64_t(first.size() + second.size()));
}

// A device that hung up stays readable for ever: neither the owner's thread nor the receive
// thread may spin on it, and the port still closes.
TEST(SerialPortHangUp, AHungUpDeviceIsNotPolledWithoutRest) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    TCommDrive port;
    port.SetDevicePath(QString::fromLocal8Bit(name));
    ASSERT_TRUE(port.Open()) << port.LastError().toStdString();
    ::close(master); // the far end goes away
    timespec before{}, after{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    PumpFor(500);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpuMs = double(after.tv_sec - before.tv_sec) * 1e3 + double(after.tv_nsec - before.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 150) << "processor time of the process while the device is hung up, ms";
    EXPECT_TRUE(port.Close());
}

TEST_F(SerialPortTest, CloseUnderFloodEndsQuicklyAndThePortReopens) {
    take = false;
    ASSERT_TRUE(port.Open());
    std::atomic<bool> flooding{true};
    const int master = pty.master();
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::thread flood([&] {
        const QByteArray chunk = AllBytes(1024, 1);
        while (flooding) {
            if (::write(master, chunk.constData(), std::size_t(chunk.size())) <= 0) std::this_thread::yield();
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return port.ReadBuffered() > 0; }, 5000));
    take = true; // the owner keeps taking while the flood goes on
    PumpFor(100);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(port.Close());
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Open()) << port.LastError().toStdString();
    flooding = false;
    flood.join();
    EXPECT_TRUE(port.Close());
}

// A device that takes nothing (the far end never reads) fills the system's queue and then the
// port's own buffer: the write gives up after its time-out with an error instead of holding the
// caller. What it left waiting is thrown away, so once the far end reads again the next frame
// follows at most what the device itself had taken (a pseudo-terminal keeps what its far end's
// line discipline holds, which no flush reaches), never the rest of the abandoned write; and the
// port still closes at once.
TEST_F(SerialPortTest, WriteToADeviceThatTakesNothingTimesOutWithAnError) {
    ASSERT_TRUE(port.Open());
    port.SetWriteTimeout(300);
    const QByteArray data = AllBytes(1 << 20, 5);
    QElapsedTimer timer;
    timer.start();
    auto write = std::async(std::launch::async, [&] { return port.WriteString(data); });
    if (write.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        port.Close(); // ends the wait, so the test fails instead of hanging
        write.wait();
        FAIL() << "the write still waited after 10 s";
    }
    EXPECT_FALSE(write.get());
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(port.LastError().contains(QStringLiteral("300 ms"))) << port.LastError().toStdString();
    EXPECT_TRUE(port.IsOpen());

    const QByteArray next = QByteArray::fromHex("0201070100110000a5b6");
    auto sent = std::async(std::launch::async, [&] { return port.WriteString(next); });
    QByteArray got;
    timer.restart();
    while (!got.endsWith(next) && timer.elapsed() < 5000) got += pty.read(4096, 20);
    EXPECT_TRUE(sent.get());
    ASSERT_TRUE(got.endsWith(next));
    const QByteArray before = got.chopped(next.size());
    EXPECT_LT(before.size(), TCustomCommDrive::kBufferSize) << "the port's buffer was full when the write gave up";
    EXPECT_TRUE(data.startsWith(before)) << "only the start the device had taken";
    EXPECT_TRUE(pty.read(1, 100).isEmpty()) << "nothing of the abandoned write follows";
    timer.restart();
    EXPECT_TRUE(port.Close());
    EXPECT_LT(timer.elapsed(), 1500);
}

TEST_F(SerialPortTest, OpenFailuresAndSettingsRules) {
    TCommDrive never;
    EXPECT_TRUE(never.Close()) << "closing a port never opened";

    TCommDrive missing;
    missing.SetDevicePath(QStringLiteral("/dev/vexa-no-such-port"));
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.LastError(), "A porta /dev/vexa-no-such-port não existe neste computador.");

    ASSERT_TRUE(port.Open());
    EXPECT_TRUE(port.Open()) << "already open";
    EXPECT_THROW(port.SetCommSettings(TCommSettings{}), EZkError);
    EXPECT_FALSE(port.SetRTS(true)) << "a pseudo-terminal has no RTS line";
    port.Close();
    TCommSettings zero;
    zero.CommPort = 0;
    port.SetCommSettings(zero);
    EXPECT_EQ(port.CommSettings().CommPort, 1);
    EXPECT_EQ(TCommDrive().DevicePath(), "/dev/ttyS0");

    qputenv("VEXA_COM3", pty.slavePath().toLocal8Bit());
    TCommDrive third;
    TCommSettings s;
    s.CommPort = 3;
    third.SetCommSettings(s);
    EXPECT_EQ(third.DevicePath(), pty.slavePath());
    qunsetenv("VEXA_COM3");
}

// What a pseudo-terminal carries (speed, stop bits) is read back from its master. It has no
// framing: the kernel drops the parity enable and 7 data bits (it keeps only the odd and mark
// flags), so those settings make the open fail instead of being claimed. Asked for right after an
// open on the same line without them, the set changes nothing the device keeps, and the C library
// refuses it as a whole (EINVAL): the message still names the setting.
TEST_F(SerialPortTest, LineSettingsReachTheDeviceOrTheOpenFails) {
    struct Case {
        TCommSpeed speed;
        TCommStopBits stop;
        speed_t baud;
    };
    for (const Case& c : {Case{spd9600, stpbTwo, B9600}, Case{spd115200, stpbOne, B115200}, Case{spd38400, stpbTwo, B38400},
                          Case{spd110, stpbOne, B110}}) {
        TCommSettings s;
        s.Speed = c.speed;
        s.StopBits = c.stop;
        port.SetCommSettings(s);
        ASSERT_TRUE(port.Open()) << port.LastError().toStdString();
        const termios t = pty.settings();
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.stop == stpbTwo) << c.speed;
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB), tcflag_t(CS8));
        EXPECT_EQ(cfgetospeed(&t), c.baud);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw";
        port.Close();
    }
    // A rate without a B-constant goes through termios2 and is read back the same way.
    TCommSettings custom;
    custom.Speed = spd56000;
    port.SetCommSettings(custom);
    ASSERT_TRUE(port.Open()) << port.LastError().toStdString();
    int baud = 0;
    EXPECT_TRUE(GetCustomBaudRate(pty.master(), baud));
    EXPECT_EQ(baud, 56000);
    port.Close();
    struct Refused {
        TCommParity parity;
        TCommByteLength bits;
        const char* reason;
    };
    for (const bool afterAccepted : {false, true}) {
        for (const Refused& r : {Refused{prtEven, btl8, "paridade Even"}, Refused{prtOdd, btl8, "paridade Odd"},
                                 Refused{prtMark, btl8, "paridade Mark"}, Refused{prtNone, btl7, "7 bits de dados"}}) {
            SCOPED_TRACE(afterAccepted ? "right after an accepted open" : "after the last refusal");
            if (afterAccepted) {
                port.SetCommSettings(TCommSettings{});
                ASSERT_TRUE(port.Open()) << port.LastError().toStdString();
                port.Close();
            }
            TCommSettings s;
            s.Parity = r.parity;
            s.ByteLength = r.bits;
            port.SetCommSettings(s);
            EXPECT_FALSE(port.Open()) << r.reason;
            EXPECT_FALSE(port.IsOpen());
            // The user reads the setting the device did not take.
            EXPECT_EQ(port.LastError(), QStringLiteral("O dispositivo %1 não aceitou %2.").arg(pty.slavePath(), r.reason))
                << port.LastError().toStdString();
        }
    }
    TCommSettings oneHalf;
    oneHalf.StopBits = stpbOneHalf;
    port.SetCommSettings(oneHalf);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.LastError(), "Stop bits 1+1/2 não são suportados pelas portas seriais deste sistema.");
}

// The termios a real port is given, for every setting a pseudo-terminal cannot carry too.
TEST(CommTermios, SettingsTable) {
    struct Case {
        TCommParity parity;
        TCommByteLength bits;
        TCommStopBits stop;
        tcflag_t cflag; // CSIZE, parity and stop bits
    };
    for (const Case& c :
         {Case{prtEven, btl7, stpbOne, CS7 | PARENB}, Case{prtOdd, btl8, stpbTwo, CS8 | PARENB | PARODD | CSTOPB},
          Case{prtMark, btl7, stpbTwo, CS7 | PARENB | PARODD | CMSPAR | CSTOPB}, Case{prtNone, btl8, stpbOne, CS8}}) {
        TCommSettings s;
        s.Parity = c.parity;
        s.ByteLength = c.bits;
        s.StopBits = c.stop;
        termios t{};
        t.c_cflag = CRTSCTS | HUPCL;
        t.c_iflag = IXON | IXOFF;
        int custom = -1;
        QString error;
        ASSERT_TRUE(BuildTermios(s, t, custom, error));
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u) << "no XON/XOFF";
        EXPECT_EQ(t.c_cc[VMIN], 0);
        EXPECT_EQ(custom, 0);
        termios dropped = t;
        dropped.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
        if (c.parity != prtNone) {
            EXPECT_FALSE(TermiosMismatch(t, dropped).isEmpty());
        }
        EXPECT_TRUE(TermiosMismatch(t, t).isEmpty());
    }
    // Every speed: a B-constant, or termios2 for the three without one.
    for (int speed = 0; speed < kCommSpeedCount; ++speed) {
        TCommSettings s;
        s.Speed = TCommSpeed(speed);
        termios t{};
        int custom = -1;
        QString error;
        ASSERT_TRUE(BuildTermios(s, t, custom, error));
        const int baud = BaudRate(speed);
        if (baud == 14400 || baud == 56000 || baud == 128000) {
            EXPECT_EQ(custom, baud);
        } else {
            EXPECT_EQ(custom, 0);
            EXPECT_EQ(cfgetospeed(&t), StandardSpeed(baud)) << baud;
        }
    }
}

// The way from what a device holds to what was asked adds one setting a step, each named as the
// open's message names it; settings already held take no step.
TEST(CommTermios, StepsAddOneSettingEach) {
    termios current{};
    cfmakeraw(&current);
    current.c_cflag = (current.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8 | HUPCL;
    cfsetispeed(&current, B9600);
    cfsetospeed(&current, B9600);
    TCommSettings s;
    s.Speed = spd19200;
    s.Parity = prtEven;
    s.ByteLength = btl7;
    s.StopBits = stpbTwo;
    termios wanted = current;
    int custom = 0;
    QString error;
    ASSERT_TRUE(BuildTermios(s, wanted, custom, error));
    std::vector<termios> steps = TermiosSteps(current, wanted);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_TRUE(TermiosMismatch(steps[0], current).isEmpty()) << "the first step keeps the device's line";
    EXPECT_EQ(steps[0].c_cflag & HUPCL, 0u) << "and takes the rest of what was asked";
    EXPECT_EQ(steps[0].c_cflag & CLOCAL, tcflag_t(CLOCAL));
    const char* names[] = {"7 bits de dados", "paridade Even", "stop bits 2", "a velocidade"};
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(TermiosMismatch(steps[i], steps[i - 1]), names[i - 1]) << i;
    EXPECT_TRUE(TermiosMismatch(wanted, steps.back()).isEmpty()) << "the last step is what was asked";

    // Only the parity differs: the line discipline, then the parity.
    s = TCommSettings{};
    s.Speed = spd9600;
    ASSERT_TRUE(BuildTermios(s, current, custom, error));
    s.Parity = prtOdd;
    wanted = current;
    ASSERT_TRUE(BuildTermios(s, wanted, custom, error));
    steps = TermiosSteps(current, wanted);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(TermiosMismatch(steps[1], steps[0]), "paridade Odd");
}

} // namespace
