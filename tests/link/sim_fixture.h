#pragma once

// The link against the simulated controller, over loopback TCP or a pseudo-terminal, in
// virtual time.
#include "link/net_comm_vexa.h"
#include "link/net_drive_modem.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/simctl/sim_controller.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <optional>
#include <string>

using simctl::Fault;
using simctl::FaultKind;
using simctl::SimController;

inline TZkLinkSettings LoopbackSettings(quint16 port, int minReplyTime) {
    TZkLinkSettings s = TZkLinkSettings::Defaults();
    s.Transport = 1;
    s.TCPAddress = QStringLiteral("127.0.0.1");
    s.TCPPort = port;
    s.MinReplyTime = minReplyTime;
    return s;
}

// Loopback TCP; RS-232 on a pseudo-terminal; a modem (the controller's emulator) on one.
enum class Transport { Tcp, Pty, Modem };

inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::Tcp ? "Tcp" : info.param == Transport::Pty ? "Pty" : "Modem";
}

// The number the modem tests dial.
inline const QString kModemNumber = QStringLiteral("5551234");

// The port number the pseudo-terminal answers as.
inline constexpr int kPtyPort = 9;

// The link and the simulated controller in virtual time: time moves only while nothing is on
// its way between them, so a reply is never late however busy the machine.
class SimLinkFixture : public ::testing::Test {
protected:
    explicit SimLinkFixture(Transport transport, int model = 2) : m_transport(transport), m_model(model), sim(model) {}

    void SetUp() override {
        clock.setSettled([this] { return Settled(); });
        if (m_transport != Transport::Tcp) {
            const QString path = sim.openPty();
            ASSERT_FALSE(path.isEmpty());
            m_ptyPortEnv.emplace("VEXA_COM" + QByteArray::number(kPtyPort), path.toLocal8Bit());
            // The link's settings: 38400 baud, no parity, two stop bits (RS-232) or one (modem).
            sim.setLineCheck(SimController::LineCheck{B38400, m_transport == Transport::Pty, 0});
        }
        if (m_transport == Transport::Modem) {
            sim.setModem(SimController::ModemScript{});
            TZkNetDriveModem::SetDialPrompt([](TZkModemDialer& dialer) { dialer.Dial(kModemNumber); });
        }
        if (m_connectOnSetUp) Connect(sim.port());
    }

    bool Settled() const {
        const TZkNetCustomDrive* d = comm.Driver();
        if (!d) return true;
        if (d->State() == dsConnecting && m_transport == Transport::Tcp) return false;
        // A link that went down has nothing on its way any more.
        if (d->State() == dsClosed || d->State() == dsError) return true;
        return d->BytesOut() == sim.bytesReceived() - m_simInBase && d->BytesIn() == sim.bytesSent() - m_simOutBase &&
               sim.delayedReplies() == 0;
    }

    void TearDown() override { TZkNetDriveModem::SetDialPrompt(nullptr); }

    void Connect(quint16 port, int minReplyTime = 0, const QString& modemInit = QStringLiteral("ATE0V1")) {
        m_simInBase = sim.bytesReceived();
        m_simOutBase = sim.bytesSent();
        TZkLinkSettings s = LoopbackSettings(port, minReplyTime);
        if (m_transport == Transport::Pty) {
            s.Transport = 0;
            s.RSPort = kPtyPort;
            s.RSMinReplyTime = 0;
        } else if (m_transport == Transport::Modem) {
            s.Transport = 2;
            s.MdmPort = kPtyPort;
            s.MdmMinReplyTime = 0;
            s.MdmInit = modemInit;
        }
        comm.SetSettings(s);
        comm.SetNetAddress(1);
        comm.SetModel(m_model);
        comm.SetDriveKind(DriveKindOfTransport(s.Transport));
        comm.SetActive(true);
    }

    bool WaitOpen() {
        return ClockWaitUntil([&] { return comm.IsOpen(); }, 5000);
    }

    // The reply time with the settings' minimum at 0, and the pause before a repetition.
    int ReplyFloor() const { return m_transport == Transport::Tcp ? 200 : 60; }
    int RetryPause() const { return m_transport == Transport::Pty ? 60 : 240; }

    Transport m_transport;
    // The pseudo-terminal's port, named in the environment while the test runs.
    std::optional<ScopedEnv> m_ptyPortEnv;
    int m_model = 2;
    bool m_connectOnSetUp = true;
    FakeClock clock;
    SimController sim;
    TZkNetCommVexa comm;
    std::uint64_t m_simInBase = 0;
    std::uint64_t m_simOutBase = 0;
};
