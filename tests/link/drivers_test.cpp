// The link drivers on their own: reply times, RTS and opening failures.
#include "link/net_drive_rs232.h"
#include "link/net_drive_tcp.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stub owner: the drive reads its settings from here, the show flag decides whether it prompts,
// and each DriveDataReceived count is recorded.
class DriveOwner final : public TZkNetDriveOwner {
public:
    TZkLinkSettings GetSettings() const override { return settings; }
    bool ShowDriveMessages() const override { return show; }
    void DriveDataReceived(int count) override { received.push_back(count); }

    TZkLinkSettings settings = TZkLinkSettings::Defaults();
    bool show = true;
    std::vector<int> received;
};

// Worked case: 9600 baud and N = 51 give (55 x 11000 + 5) / 9600 = 605005 / 9600 = 63.02, so 63;
// at 128000 baud and N = 400 it is 4444005 / 128000 = 34.7, so 35, lifted to 60.
TEST(ReplyTime, RS232Table) {
    struct Case {
        int speed;
        int minimum;
        int n;
        int expected;
    };
    // ((N + 4) x 11000 + 5) / baud, rounded; at least the RS-232 minimum; never below 60.
    for (const Case& c : {Case{spd38400, 0, 20, 60},    // 6.9 -> 7 -> 60
                          Case{spd38400, 100, 20, 100}, // the settings ask for more
                          Case{spd9600, 0, 51, 63},     // 63.02
                          Case{spd1200, 0, 20, 220},    // 220.004
                          Case{spd110, 0, 20, 2400},    // 2400.05
                          Case{spd128000, 0, 400, 60}}) {
        DriveOwner owner;
        // Only the speed and the RS-232 minimum change between cases; every other setting keeps
        // TZkLinkSettings::Defaults().
        owner.settings.RSSpeed = std::int16_t(c.speed);
        owner.settings.RSMinReplyTime = c.minimum;
        TZkNetDriveRS232 drive(&owner);
        EXPECT_EQ(drive.GetReplyTime(c.n), c.expected) << c.speed << " " << c.n;
    }
}

TEST(ReplyTime, TCPTable) {
    struct Case {
        int speed;
        int n;
        int expected;
    };
    // 2 x (N x 11000 + 10) / remote baud, rounded; never below 200.
    for (const Case& c : {Case{spd9600, 20, 200},  // 45.8 -> 46 -> 200
                          Case{spd1200, 20, 367},  // 366.68
                          Case{spd110, 20, 4000},  // 4000.18
                          Case{spd300, 1, 200}}) { // 73.4
        // Only the remote speed is set; the TCP reply time is worked out from it and N alone.
        DriveOwner owner;
        owner.settings.TCPRemoteSpeed = std::int16_t(c.speed);
        TZkNetDriveTCP drive(&owner);
        EXPECT_EQ(drive.GetReplyTime(c.n), c.expected) << c.speed << " " << c.n;
    }
}

// Each RTS change is stored with the tick of SystemClockInUse, which is the fake clock while one
// exists, so the pulse's 50 ms shows up as virtual time.
class FakeLines final : public TCommLineControl {
public:
    bool SetRTS(bool on) override {
        changes.emplace_back(on, qint64(SystemClockInUse().tickCount()));
        return true;
    }
    std::vector<std::pair<bool, qint64>> changes;
};

// The test points VEXA_COM4 at the pseudo-terminal's slave and then selects port 4, so Open
// reaches a device that exists.
TEST(RS232Driver, PulseAndClearRTS) {
    FakeClock clock;
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    qputenv("VEXA_COM4", pty.slavePath().toLocal8Bit());
    DriveOwner owner;
    owner.settings.RSPort = 4;
    TZkNetDriveRS232 drive(&owner);
    FakeLines lines;
    drive.SetLineControl(&lines);
    // Before Open, a pulse fails and must not touch the line at all.
    EXPECT_FALSE(drive.PulseRTS(50)) << "only while open";
    EXPECT_TRUE(lines.changes.empty());
    drive.Open();
    ASSERT_EQ(drive.State(), dsOpen);
    const qint64 start = clock.tickCount();
    EXPECT_TRUE(drive.PulseRTS(50));
    // A pulse is three changes: low and high at the same tick, then low again 50 ms later.
    ASSERT_EQ(lines.changes.size(), 3u);
    EXPECT_EQ(lines.changes[0], std::make_pair(false, start));
    EXPECT_EQ(lines.changes[1], std::make_pair(true, start));
    EXPECT_EQ(lines.changes[2], std::make_pair(false, start + 50));
    EXPECT_TRUE(drive.ClearRTS());
    EXPECT_FALSE(lines.changes.back().first);
    drive.Close();
    EXPECT_EQ(drive.State(), dsClosed);
    qunsetenv("VEXA_COM4");
}

// Both passes fail to open and report nsConnectError through OnError, but only the pass with show
// set puts up a message box.
TEST(RS232Driver, OpeningFailureShowsTheMessageAndSetsStatus11) {
    qputenv("VEXA_COM5", "/dev/vexa-no-such-port");
    DriveOwner owner;
    owner.settings.RSPort = 5;
    std::vector<TZkNetStatus> errors;
    for (bool show : {true, false}) {
        ScopedPrompter prompter;
        owner.show = show;
        TZkNetDriveRS232 drive(&owner);
        drive.OnError = [&](TZkNetCustomDrive*, TZkNetStatus code) { errors.push_back(code); };
        drive.Open();
        EXPECT_EQ(drive.State(), dsError);
        EXPECT_EQ(drive.ErrorCode(), nsConnectError);
        if (show) {
            // The port's reason follows the message.
            EXPECT_EQ(prompter->texts(),
                      QStringList{"Não foi possível iniciar a porta serial.\r\nVerifique as configurações do comunicador."
                                  "\r\n\r\nA porta /dev/vexa-no-such-port não existe neste computador."});
        } else {
            EXPECT_TRUE(prompter->boxes.empty());
        }
    }
    // One error for each of the two passes, whether or not a message was shown.
    EXPECT_EQ(errors, (std::vector<TZkNetStatus>{nsConnectError, nsConnectError}));
    qunsetenv("VEXA_COM5");
}

// Bytes arriving on the port reach the owner with the count buffered.
TEST(RS232Driver, ReceivedBytesReachTheOwner) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    qputenv("VEXA_COM6", pty.slavePath().toLocal8Bit());
    DriveOwner owner;
    owner.settings.RSPort = 6;
    TZkNetDriveRS232 drive(&owner);
    drive.Open();
    ASSERT_EQ(drive.State(), dsOpen);
    ASSERT_TRUE(pty.write(QByteArray::fromHex("020203063f42")));
    ASSERT_TRUE(ClockWaitUntil([&] { return !owner.received.empty() && owner.received.back() == 6; }, 5000));
    std::uint8_t bytes[6];
    EXPECT_TRUE(drive.Read(bytes, 6));
    // Reading the six bytes emptied the buffer, so even one more byte is refused.
    EXPECT_FALSE(drive.Read(bytes, 1)) << "nothing more is waiting";
    // BytesIn keeps counting what arrived, even after it was read out.
    EXPECT_EQ(drive.BytesIn(), 6u);
    qunsetenv("VEXA_COM6");
}

} // namespace
