// Serial devices found under a fake /dev and /sys tree, the port numbers kept for them, and the
// texts of a device that cannot be opened.
#include "platform/serial_ports.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class SerialPorts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        const QDir r(root.path());
        ASSERT_TRUE(r.mkpath("dev/serial/by-id"));
        for (const char* name : {"ttyS0", "ttyS1", "ttyS25", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty0", "ttySX"})
            Touch("dev/" + QString::fromLatin1(name));
        // ttyS1 is one of the ports the kernel makes with no UART behind it.
        for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS25", "4"}}) {
            ASSERT_TRUE(r.mkpath(QStringLiteral("sys/class/tty/") + name));
            Touch(QStringLiteral("sys/class/tty/%1/type").arg(name), type);
        }
        Link("ttyUSB1");
        m_previousRoot = SetSerialDeviceRoot(root.path());
        m_previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(root.filePath("settings.ini")));
    }
    void TearDown() override {
        SetSerialDeviceRoot(m_previousRoot);
        InstallSettingsStore(std::move(m_previousStore));
    }
    void Touch(const QString& path, const QByteArray& content = {}) {
        QFile f(root.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The adapter's stable name, pointing at the device it got this time.
    void Link(const QString& device) {
        QFile::remove(ById());
        ASSERT_TRUE(QFile::link("../../" + device, ById()));
    }
    QString ById() const { return root.filePath("dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"); }
    QString Dev(const QString& name) const { return root.filePath("dev/" + name); }

    QTemporaryDir root;
    QString m_previousRoot;
    std::unique_ptr<SettingsStore> m_previousStore;
};

TEST_F(SerialPorts, DevicesPresentWithTheirStableNamesAndPorts) {
    const std::vector<SerialDevice> found = SerialDevices();
    QStringList paths, labels;
    std::vector<int> ports;
    for (const SerialDevice& d : found) {
        paths << d.Path;
        labels << d.Label;
        ports.push_back(d.Port);
    }
    EXPECT_EQ(paths, (QStringList{Dev("ttyS0"), Dev("ttyS25"), Dev("ttyUSB0"), Dev("ttyUSB1"), Dev("ttyACM0")}));
    EXPECT_EQ(labels[3], Dev("ttyUSB1") + " (usb-FTDI_FT232R_A1B2-if00-port0)");
    EXPECT_EQ(labels[2], Dev("ttyUSB0"));
    EXPECT_EQ(found[3].ById, ById());
    // ttyS0 is the numbered port 1; the others have no number yet.
    EXPECT_EQ(ports, (std::vector<int>{1, 0, 0, 0, 0}));
}

// A device picked by path is given the next number above the numbered ports, kept by its stable
// name: the adapter keeps it on whatever ttyUSB it gets next time. Stored numbers keep their
// meaning, and VEXA_COMn still wins.
TEST_F(SerialPorts, NumbersKeptForDevicesAndStoredNumbersKeepTheirMeaning) {
    std::vector<SerialDevice> found = SerialDevices();
    EXPECT_EQ(SerialPortOfDevice(found[0]), 1);
    EXPECT_EQ(SerialPortOfDevice(found[3]), kNumberedSerialPorts + 1);
    EXPECT_EQ(SerialPortOfDevice(found[4]), kNumberedSerialPorts + 2);
    EXPECT_EQ(SerialPortOfDevice(found[3]), kNumberedSerialPorts + 1) << "asked again: the same number";
    EXPECT_EQ(SerialPortDevicePath(kNumberedSerialPorts + 1), ById());
    EXPECT_EQ(SerialPortDevicePath(kNumberedSerialPorts + 2), Dev("ttyACM0"));
    EXPECT_EQ(SerialPortDevicePath(3), Dev("ttyS2"));
    EXPECT_EQ(SerialPortDevicePath(kNumberedSerialPorts + 9), Dev("ttyS28")) << "a number never given out";

    Link("ttyUSB0");
    found = SerialDevices();
    EXPECT_EQ(found[2].Port, kNumberedSerialPorts + 1);
    EXPECT_EQ(found[3].Port, 0);

    qputenv("VEXA_COM21", "/dev/pts/77");
    EXPECT_EQ(SerialPortDevicePath(21), "/dev/pts/77");
    qunsetenv("VEXA_COM21");
}

TEST(SerialOpenFailure, TextsNameTheDeviceAndTheGroupToJoin) {
    EXPECT_EQ(SerialOpenFailureText("/dev/ttyUSB9", ENOENT), "A porta /dev/ttyUSB9 não existe neste computador.");
    EXPECT_EQ(SerialOpenFailureText("/dev/ttyUSB0", EBUSY), "A porta /dev/ttyUSB0 está em uso por outro programa.");
    // The device's group when it is not root's; dialout, the usual one, otherwise.
    EXPECT_EQ(SerialOpenFailureText("/dev/vexa-absent", EACCES),
              "Sem permissão para abrir a porta /dev/vexa-absent.\r\nInclua seu usuário no grupo \"dialout\" "
              "(sudo usermod -a -G dialout $USER) e entre novamente na sessão.");
    EXPECT_TRUE(SerialOpenFailureText("/dev/null", EPERM).contains("\"dialout\""));
    EXPECT_TRUE(SerialOpenFailureText("/dev/ttyS0", EIO).startsWith("Não foi possível abrir a porta /dev/ttyS0 ("));
}

} // namespace
