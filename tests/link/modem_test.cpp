// The modem driver dialling through the modem emulator in front of the simulated controller.
#include "tests/link/fake_drive.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ModemTest : public SimLinkFixture {
protected:
    // Clears the fixture's connect-on-setup flag, so no link is open when a test starts and each
    // test opens it through Open with its own emulator script.
    ModemTest() : SimLinkFixture(Transport::Modem) { m_connectOnSetUp = false; }

    // Opens the link with the emulator answering by `script`; `prompt` plays the dial dialog.
    void Open(
        const SimController::ModemScript& script, const QString& init = QStringLiteral("ATE0V1"),
        TZkNetDriveModem::TDialPrompt prompt = [](TZkModemDialer& d) { d.Dial(QStringLiteral(" 5551234 ")); }) {
        // The script is set before Connect because the emulator must already know its answers when
        // the driver sends its first command.
        sim.setModem(script);
        // The prompt is installed before Connect because Connect plays the dial dialog during the
        // open. The default dials " 5551234 " with spaces around it, and the first test expects
        // "ATD5551234", so the driver trims the number before sending it.
        TZkNetDriveModem::SetDialPrompt(std::move(prompt));
        Connect(sim.port(), 0, init);
    }

    // Returns every command line the emulator has received since its command list was last
    // cleared.
    std::vector<QByteArray> Commands() const { return sim.modemCommands(); }
    ScopedPrompter prompter;
};

// By default the modem answers "OK" to the init string and "CONNECT 38400" to the dial. An empty
// dial answer gives a modem that never answers the dial, which the cancel and time-out tests rely
// on.
SimController::ModemScript Script(bool echo, QByteArray init = "OK", QByteArray dial = "CONNECT 38400") {
    SimController::ModemScript s;
    s.echo = echo;
    s.initAnswer = std::move(init);
    s.dialAnswer = std::move(dial);
    return s;
}

TEST_F(ModemTest, EchoOnOrOffDialsAndCarriesTheLink) {
    // Both echo states must give the same command list, which shows that the echoed command is
    // skipped while the driver reads each answer.
    for (bool echo : {true, false}) {
        Open(Script(echo));
        ASSERT_TRUE(comm.IsOpen()) << echo;
        EXPECT_EQ(comm.LinkState(), lsIdle);
        EXPECT_EQ(Commands(), (std::vector<QByteArray>{"ATE0V1", "ATD5551234"})) << echo;
        EXPECT_TRUE(comm.ExecuteRequest(Req(17), 0)) << "bytes pass through after CONNECT";
        EXPECT_EQ(comm.CurrentRequest().ReplyCount, 37);

        // Closing hangs up: the escape, then ATH0.
        sim.clearJournal();
        // Closing the link is what sends the hang-up. The command list still holds the two
        // commands from the open, because clearJournal does not clear it, so the escape and ATH0
        // land at indexes 2 and 3.
        comm.SetActive(false);
        const std::vector<QByteArray> commands = Commands();
        ASSERT_EQ(commands.size(), 4u);
        EXPECT_EQ(commands[2], "+++");
        EXPECT_EQ(commands[3], "ATH0");
        EXPECT_FALSE(sim.modemConnected());
        EXPECT_EQ(comm.LinkState(), lsClosed);
        EXPECT_EQ(comm.GetLinkStateText().text, "Via Modem - Comunicador parado (fechado)");
        // Clears the commands of this pass so that the next echo state starts from an empty list.
        sim.clearModemCommands();
    }
}

TEST_F(ModemTest, FailuresGiveTheirStatusAndText) {
    struct Case {
        const char* what;
        SimController::ModemScript script;
        TZkNetStatus status;
        const char* text;
    };
    // An ERROR answer to the init string is an init failure, while a failed dial puts the modem's
    // answer in parentheses in the text. NO CARRIER runs with echo off, so both echo states are
    // covered.
    const std::vector<Case> cases = {
        {"ERROR at initialisation", Script(true, "ERROR"), nsModemInitFailed, "Falha de inicialização do modem"},
        {"NO CARRIER", Script(false, "OK", "NO CARRIER"), nsModemDialFailed, "Falha de conexão via modem (NO CARRIER)"},
        {"BUSY", Script(true, "OK", "BUSY"), nsModemDialFailed, "Falha de conexão via modem (BUSY)"},
    };
    for (const Case& c : cases) {
        Open(c.script);
        EXPECT_FALSE(comm.IsOpen()) << c.what;
        EXPECT_EQ(comm.Status(), c.status) << c.what;
        EXPECT_EQ(comm.LinkState(), lsError) << c.what;
        EXPECT_EQ(comm.GetLinkStateText().text, c.text) << c.what;
        // Resets the link so each case opens from the closed state.
        comm.SetActive(false);
    }
}

TEST_F(ModemTest, EmptyInitialisationDialsAtOnce) {
    // An empty init string skips the init command, so the dial is the only command sent.
    Open(Script(true), QString());
    ASSERT_TRUE(comm.IsOpen());
    EXPECT_EQ(Commands(), std::vector<QByteArray>{"ATD5551234"});
}

TEST_F(ModemTest, CancelWhileDiallingOrBeforeIt) {
    // A modem that never answers the dial: the user cancels after two seconds.
    Open(Script(true, "OK", ""), QStringLiteral("ATE0V1"), [this](TZkModemDialer& dialer) {
        // Schedules the cancel on the test clock two seconds in, and Dial then waits for an answer
        // that never comes. An elapsed time below kConnectWaitMs proves that the cancel cut the
        // wait short.
        ClockSingleShot(2000, &comm, [&dialer] { dialer.Cancel(); });
        dialer.Dial(kModemNumber);
    });
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.Status(), nsCancelled);
    EXPECT_EQ(comm.GetLinkStateText().text, "Cancelado");
    EXPECT_LT(clock.elapsed(), TZkNetDriveModem::kConnectWaitMs);

    // Cancelled before dialling: closed, no error, nothing sent.
    comm.SetActive(false);
    // Resets the emulator before the second open loads a fresh script.
    sim.setModem(std::nullopt);
    // A prompt that cancels without dialling leaves the link closed with status nsOk, not lsError.
    Open(Script(true), QStringLiteral("ATE0V1"), [](TZkModemDialer& dialer) { dialer.Cancel(); });
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.LinkState(), lsClosed);
    EXPECT_EQ(comm.Status(), nsOk);
}

// The dial waits a minute for CONNECT; a modem that only echoes fails the dial with 22.
TEST_F(ModemTest, SilentModemTimesOut) {
    // The emulator echoes and answers the init string with "OK" but never answers the dial. The
    // text therefore has no parenthesised answer, unlike the NO CARRIER and BUSY cases.
    Open(Script(true, "OK", ""));
    EXPECT_EQ(comm.Status(), nsModemDialFailed);
    EXPECT_GE(clock.elapsed(), TZkNetDriveModem::kConnectWaitMs);
    EXPECT_EQ(comm.GetLinkStateText().text, "Falha de conexão via modem") << "no answer to show";
}

// The answer rule on its own: the echo and empty lines are skipped, control characters
// dropped, and only a complete line counts.
TEST(ModemAnswerRule, Table) {
    // The answer is the line taken, or nullopt when no complete line is there yet; left is what
    // stays in the buffer for the next call.
    struct Case {
        QByteArray text;
        std::optional<QByteArray> answer;
        QByteArray left;
    };
    // The cases trace one call each. In the first, the echo "ATE0V1" is dropped and "OK" is
    // returned. In the second, only the first line is taken and "OK\r\n" waits. In the third,
    // there is no line end, so nothing is returned and only the leading CR LF is consumed. In the
    // fourth, with \x01 dropped, the echo matches and is skipped along with the empty line. In the
    // fifth, the tab is dropped, giving "NOCARRIER".
    const std::vector<Case> cases = {
        {"ATE0V1\r\r\nOK\r\n", QByteArray("OK"), ""},
        {"\r\nERROR\r\nOK\r\n", QByteArray("ERROR"), "OK\r\n"},
        {"\r\nCONNECT 38400", std::nullopt, "CONNECT 38400"},
        {"AT\x01"
         "E0V1\r\n\r\n",
         std::nullopt, ""}, // the echo with a control character in it
        {"\r\nNO\tCARRIER\r\n", QByteArray("NOCARRIER"), ""},
    };
    for (const Case& c : cases) {
        QByteArray text = c.text;
        EXPECT_EQ(TakeModemAnswer(text, "ATE0V1"), c.answer) << c.text.constData();
        EXPECT_EQ(text, c.left) << c.text.constData();
    }
    // The 600-byte buffer is discarded before the append, and copying stops at the zero byte, so
    // 'Z' never arrives.
    QByteArray text(600, 'x');
    const std::uint8_t bytes[] = {'O', 'K', 0, 'Z'};
    AppendModemText(text, bytes, 4);
    EXPECT_EQ(text, "OK") << "a long text starts again; a zero byte ends the bytes";
}

TEST(ModemReplyTime, UsesTheModemFields) {
    // A stub owner that only supplies modem settings to the driver.
    class Owner final : public TZkNetDriveOwner {
    public:
        TZkLinkSettings GetSettings() const override {
            TZkLinkSettings s = TZkLinkSettings::Defaults();
            s.MdmSpeed = spd1200;
            s.MdmMinReplyTime = 300;
            s.MdmStopBits = 2;
            return s;
        }
        bool ShowDriveMessages() const override { return false; }
        void DriveDataReceived(int) override {}
    } owner;
    TZkNetDriveModem modem(&owner);
    // With 20 bytes the formula gives (24 x 11000 + 5) / 1200 = 220, which is below
    // MdmMinReplyTime, so 300 is returned.
    EXPECT_EQ(modem.GetReplyTime(20), 300);
    EXPECT_EQ(modem.GetReplyTime(40), 403); // (44 x 11000 + 5) / 1200
    // MdmStopBits = 2 reaches the port settings as stpbTwo.
    EXPECT_EQ(modem.Port().CommSettings().StopBits, stpbTwo);
    EXPECT_EQ(modem.Port().CommSettings().CommPort, 2);
}

} // namespace
