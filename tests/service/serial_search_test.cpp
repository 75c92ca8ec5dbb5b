// The serial search on a pseudo-terminal: the simulated controller answers only at its own
// speed, parity and stop bits; Yes keeps the settings found, No and cancel put the old back.
#include "link/comm_settings.h"
#include "platform/serial_ports.h"
#include "platform/settings_store.h"
#include "service/serial_search.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class RSSearch : public SimLinkFixture {
protected:
    RSSearch() : SimLinkFixture(Transport::Pty, 2) { m_connectOnSetUp = false; }

    void SetUp() override {
        SimLinkFixture::SetUp();
        // COM3 is the controller's pty; the other ports lead nowhere.
        qputenv("VEXA_COM3", qgetenv(("VEXA_COM" + QByteArray::number(kPtyPort)).constData()));
        for (int p : {1, 2, 4, 5, 6})
            qputenv(("VEXA_COM" + QByteArray::number(p)).constData(), dir.filePath("none").toLocal8Bit());
        // A pty keeps no parity: the controller answers at None only, Even and Mark fail to open.
        sim.setLineCheck(SimController::LineCheck{B19200, true, 0});
        // The search makes a new driver for each try: count the traffic from each one's start.
        clock.setSettled([this] {
            const TZkNetCustomDrive* d = comm.Driver();
            if (!d || !comm.IsOpen()) return true;
            if (d != lastDriver || d->BytesOut() < lastOut || d->BytesIn() < lastIn) {
                lastDriver = d;
                inBase = sim.bytesReceived() - d->BytesOut();
                outBase = sim.bytesSent() - d->BytesIn();
            }
            lastOut = d->BytesOut();
            lastIn = d->BytesIn();
            // The controller still taking bytes in or sending is not settled either.
            const std::pair<std::uint64_t, std::uint64_t> simNow{sim.bytesReceived(), sim.bytesSent()};
            const bool simQuiet = simNow == lastSim;
            lastSim = simNow;
            if (!simQuiet) return false;
            // Bytes left over from an earlier try may still reach either side: at least what
            // this driver wrote must be handled, and at least what was sent since must be taken.
            return sim.bytesReceived() - inBase >= d->BytesOut() && d->BytesIn() >= sim.bytesSent() - outBase &&
                   sim.delayedReplies() == 0;
        });
        settings = TZkLinkSettings::Defaults();
        settings.Transport = 0;
        settings.RSPort = 7;
        settings.RSSpeed = spd38400;
        settings.RSParity = prtNone;
        settings.RSStopBits = 0;
        settings.RSMinReplyTime = 0;
        options = QByteArray(24, char(1));
        comm.SetSettings(settings);
        comm.SetNetAddress(5);
        comm.SetModel(2);
        comm.SetDriveKind(1);
    }

    void TearDown() override {
        for (int p : {1, 2, 3, 4, 5, 6}) qunsetenv(("VEXA_COM" + QByteArray::number(p)).constData());
        SimLinkFixture::TearDown();
    }

    // The controller at COM3 / 19200 / None / 2 stop bits among few choices.
    static TZlkRSSearch::Choice Choice() {
        TZlkRSSearch::Choice c;
        c.Ports = {1, 2};
        // 19200 and 14400; Even does not open on a pty. The controller's setting is the first
        // that reaches it, so no frame of a missed try is still on its way to it.
        c.Speeds = {4, 5};
        c.Parities = {prtEven, prtNone};
        c.StopBits = {1};
        return c;
    }

    const TZkNetCustomDrive* lastDriver = nullptr;
    std::uint64_t lastOut = 0, lastIn = 0, inBase = 0, outBase = 0;
    std::pair<std::uint64_t, std::uint64_t> lastSim{};
    QTemporaryDir dir;
    ScopedPrompter prompter;
    TZkLinkSettings settings;
    QByteArray options;
};

} // namespace

TEST_F(RSSearch, DefaultsAndLists) {
    const auto d = TZlkRSSearch::Choice::Defaults();
    EXPECT_EQ(TZlkRSSearch::SpeedItems().at(d.Speeds.front()), QStringLiteral("57600"));
    EXPECT_EQ(TZlkRSSearch::SpeedItems().at(d.Speeds.back()), QStringLiteral("1200"));
    EXPECT_EQ(TZlkRSSearch::SpeedItems().first(), QStringLiteral("115200"));
    EXPECT_EQ(TZlkRSSearch::SpeedItems().last(), QStringLiteral("300"));
    EXPECT_EQ(TZlkRSSearch::ParityItems().at(d.Parities.front()), QStringLiteral("None"));
    TZlkRSSearch search(&comm, &settings, &options);
    TZlkRSSearch::Choice none = d;
    none.Speeds.clear();
    EXPECT_EQ(search.Search(none), TZlkRSSearch::Result::Refused);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Selecione pelo menos uma velocidade")});
}

TEST_F(RSSearch, FindsTheControllerAndYesKeepsTheSettings) {
    int windowAddress = -1;
    bool resumed = false;
    {
        TZlkRSSearch search(&comm, &settings, &options);
        search.SetCompileWindowAddress = [&](std::uint16_t a) { windowAddress = a; };
        search.ResumeMonitoring = [&] { resumed = true; };
        EXPECT_FALSE(comm.ShowDriveMessages());
        prompter->answers = {IDYES};
        ASSERT_EQ(search.Search(Choice()), TZlkRSSearch::Result::Found);
        // Every combination of COM2 (which does not open), then COM3 up to the controller's.
        QStringList expected;
        for (const char* speed : {"19200", "14400"})
            for (const char* parity : {"Even", "None"}) expected << QStringLiteral("COM2 %1 %2 2").arg(speed, parity);
        expected << "COM3 19200 Even 2"
                 << "COM3 19200 None 2";
        EXPECT_EQ(search.Tries, expected);
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Zlk localizado na porta COM3 a 19200 bps.\r\n"
                                                                "Deseja aplicar essa configuração à porta serial?")});
        EXPECT_TRUE(search.Adopted());
    }
    EXPECT_EQ(settings.RSPort, 3);
    EXPECT_EQ(settings.RSSpeed, spd19200);
    EXPECT_EQ(settings.RSParity, prtNone);
    EXPECT_EQ(settings.RSStopBits, 2);
    EXPECT_EQ(comm.GetSettings().RSPort, 3);
    EXPECT_EQ(comm.GetSettings().RSSpeed, spd19200);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(comm.DriveKind(), 1);
    EXPECT_TRUE(comm.ShowDriveMessages());
    EXPECT_TRUE(resumed);
    // The options are put back; the address stays 0 (the search's side effect, kept visible).
    EXPECT_EQ(options, QByteArray(24, char(1)));
    EXPECT_EQ(windowAddress, 0);
    EXPECT_EQ(comm.NetAddress(), 0);
}

TEST_F(RSSearch, NoPutsTheEarlierSettingsBack) {
    {
        TZlkRSSearch search(&comm, &settings, &options);
        prompter->answers = {IDNO};
        ASSERT_EQ(search.Search(Choice()), TZlkRSSearch::Result::Found);
        EXPECT_FALSE(search.Adopted());
        EXPECT_EQ(settings.RSSpeed, spd19200) << "the found settings stay until the window closes";
        EXPECT_TRUE(search.Close());
    }
    EXPECT_EQ(settings.RSPort, 7);
    EXPECT_EQ(settings.RSSpeed, spd38400);
    EXPECT_EQ(settings.RSParity, prtNone);
    EXPECT_EQ(settings.RSStopBits, 0);
    EXPECT_EQ(comm.GetSettings().RSPort, 7);
    EXPECT_EQ(comm.GetSettings().RSSpeed, spd38400);
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(RSSearch, CancelDuringATryAndCloseWhileSearching) {
    TZlkRSSearch search(&comm, &settings, &options);
    QStringList infos;
    search.OnInfo = [&](const QString& t) {
        infos << t;
        if (t.startsWith("Testando COM3")) {
            EXPECT_FALSE(search.Close()) << "closing while searching is refused and cancels";
        }
    };
    EXPECT_EQ(search.Search(Choice()), TZlkRSSearch::Result::Cancelled);
    EXPECT_EQ(infos.last(), QStringLiteral("Cancelado"));
    EXPECT_EQ(search.Tries.size(), 5) << search.Tries.join('|').toStdString();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_TRUE(prompter->boxes.empty());
    EXPECT_TRUE(search.Close());
    EXPECT_EQ(settings.RSPort, 7);
    EXPECT_EQ(settings.RSSpeed, spd38400);
}

TEST_F(RSSearch, NotFound) {
    sim.setLineCheck(SimController::LineCheck{B1200, false, 0});
    TZlkRSSearch search(&comm, &settings, &options);
    EXPECT_EQ(search.Search(Choice()), TZlkRSSearch::Result::NotFound);
    EXPECT_EQ(search.Tries.size(), 8);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Não foi possível localizar o Zlk")});
}

// A USB adapter present (here a fake /dev whose ttyUSB0 leads to the controller's pty) is listed
// after the numbered ports and searched under the number kept for it, which the settings keep.
TEST_F(RSSearch, SearchesTheSerialDevicesPresent) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("dev/serial/by-id"));
    const QString pty = QString::fromLocal8Bit(qgetenv(("VEXA_COM" + QByteArray::number(kPtyPort)).constData()));
    const QString usb = root.filePath("dev/ttyUSB0");
    ASSERT_TRUE(QFile::link(pty, usb));
    ASSERT_TRUE(QFile::link("../../ttyUSB0", root.filePath("dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0")));
    const QString previousRoot = SetSerialDeviceRoot(root.path());
    auto previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(root.filePath("settings.ini")));
    {
        TZlkRSSearch search(&comm, &settings, &options);
        const QStringList items = search.PortItems();
        ASSERT_EQ(items.size(), TZlkRSSearch::kNumberedItems + 1);
        EXPECT_EQ(items.last(), usb + " (usb-FTDI_FT232R_A1B2-if00-port0)");
        TZlkRSSearch::Choice c = Choice();
        c.Ports = {TZlkRSSearch::kNumberedItems};
        prompter->answers = {IDYES};
        EXPECT_EQ(search.Search(c), TZlkRSSearch::Result::Found);
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Zlk localizado na porta COM21 a 19200 bps.\r\n"
                                                                "Deseja aplicar essa configuração à porta serial?")});
    }
    EXPECT_EQ(settings.RSPort, kNumberedSerialPorts + 1);
    EXPECT_EQ(QFileInfo(SerialPortDevicePath(settings.RSPort)).canonicalFilePath(), QFileInfo(pty).canonicalFilePath());
    SetSerialDeviceRoot(previousRoot);
    InstallSettingsStore(std::move(previousStore));
}
