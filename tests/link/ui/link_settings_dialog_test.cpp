/*
 * Checks the link settings dialog, which edits a settings record in place: what it shows on
 * opening, how its serial port lists add the devices found under a redirected device root, and how
 * OK validates the fields one by one. Validation runs in page order and writes each field into the
 * record as it passes. A failure therefore leaves earlier fields stored and later ones untouched,
 * and Cancel does not undo them. Messages go through a scripted prompter, which records their
 * texts and icon styles and replays queued answers to confirmation questions.
 */
#include "link/ui/link_settings_dialog.h"

#include "link/net_drive_rs232.h"
#include "model/base/prompter.h"
#include "platform/serial_ports.h"
#include "platform/settings_store.h"
#include "tests/support/scripted_prompter.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A fake /dev tree (empty unless devices are added) and a settings file of the test's own.
class DeviceTree {
public:
    // Creates the by-id folder before pointing the serial device root at the temporary tree, and
    // keeps the previous root and settings store so the destructor can put them back.
    DeviceTree() {
        QDir(m_root.path()).mkpath("dev/serial/by-id");
        m_previousRoot = SetSerialDeviceRoot(m_root.path());
        m_previousStore = InstallSettingsStore(std::make_unique<QSettingsStore>(m_root.filePath("settings.ini")));
    }
    // The destructor body runs before the temporary directory member is removed, so the previous
    // root and store are back in place before the tree disappears.
    ~DeviceTree() {
        SetSerialDeviceRoot(m_previousRoot);
        InstallSettingsStore(std::move(m_previousStore));
    }
    // Creates an empty file as the device and, when a by-id name is given, a symlink whose
    // relative target climbs from dev/serial/by-id back to dev. Returns the device path, not the
    // link.
    QString Add(const QString& name, const QString& byId = {}) {
        QFile f(m_root.filePath("dev/" + name));
        f.open(QIODevice::WriteOnly);
        if (!byId.isEmpty()) QFile::link("../../" + name, m_root.filePath("dev/serial/by-id/" + byId));
        return m_root.filePath("dev/" + name);
    }
    QString ById(const QString& byId) const { return m_root.filePath("dev/serial/by-id/" + byId); }

private:
    QTemporaryDir m_root;
    QString m_previousRoot;
    std::unique_ptr<SettingsStore> m_previousStore;
};

TEST(FormCfgComunic, ShowsTheRecordAndKeepsItOnOk) {
    DeviceTree noDevices;
    TZkLinkSettings settings = TZkLinkSettings::Defaults();
    settings.Transport = 1;
    TFormCfgComunic form(settings);
    // Picks the TCP page before showing; the expectation below shows the dialog opens on its first
    // page whatever was selected.
    form.PgCtrl->setCurrentIndex(2);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Configuração do Comunicador");
    EXPECT_EQ(form.PgCtrl->currentIndex(), 0);
    EXPECT_EQ(form.PgCtrl->tabText(3), "Modem");
    EXPECT_EQ(form.rdDriverKindGroup->checkedId(), 1);
    // With no devices present the port list holds only the numbered ports, 20 entries.
    EXPECT_EQ(form.cboRSCommNum->count(), 20);
    EXPECT_EQ(form.cboRSCommNum->currentText(), "COM 1");
    EXPECT_EQ(form.cboMdmCommNum->currentText(), "COM 2");
    EXPECT_EQ(form.cboRSSpeed->count(), 14);
    EXPECT_EQ(form.cboRSSpeed->currentText(), "38400");
    EXPECT_EQ(form.cboMdmSpeed->itemText(13), "128000");
    EXPECT_EQ(form.cboRSParity->currentText(), "None");
    EXPECT_EQ(form.cboRSStopB->currentText(), "2");
    EXPECT_EQ(form.cboMdmStopB->currentText(), "1");
    EXPECT_EQ(form.edTCPEndereco->text(), "192.168.0.128");
    EXPECT_EQ(form.edTCPPorta->text(), "9000");
    EXPECT_EQ(form.edMdmInit->text(), "ATE0V1");
    EXPECT_EQ(form.edDriveTMOPlus->maxLength(), 4);
    EXPECT_EQ(form.edTCPPorta->maxLength(), 8);
    EXPECT_FALSE(form.cboRSSpeed->isEditable());

    ScopedPrompter prompter;
    // OK on an unchanged record must raise no message and write back exactly what went in,
    // compared through the serialised bytes.
    QTest::mouseClick(form.btOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(prompter->boxes.empty());
    TZkLinkSettings expected = TZkLinkSettings::Defaults();
    expected.Transport = 1;
    EXPECT_EQ(settings.ToBytes(), expected.ToBytes());
}

// A stored value shows as the port opens with it: 0 as "1", anything else (1 from older records)
// as "2".
TEST(FormCfgComunic, StopBitsOfOlderRecordsShowAsTwo) {
    for (int stored : {0, 1, 2}) {
        TZkLinkSettings settings = TZkLinkSettings::Defaults();
        settings.RSStopBits = std::int16_t(stored);
        // Port opening maps 0 to one stop bit and every other stored value to two.
        EXPECT_EQ(RS232PortSettings(settings).StopBits, stored == 0 ? stpbOne : stpbTwo) << stored;
        TFormCfgComunic form(settings);
        form.show();
        EXPECT_EQ(form.cboRSStopB->currentText(), stored == 0 ? "1" : "2") << stored;
        ScopedPrompter prompter;
        form.btOkClick();
        // Saving normalises the older value 1 to 2, so stored 0, 1 and 2 come back as 0, 2 and 2.
        EXPECT_EQ(settings.RSStopBits, stored == 0 ? 0 : 2) << stored;
    }
}

// The serial devices present follow the numbered ports; picking one stores the number kept for
// it, which shows the same device when the dialog opens again.
TEST(FormCfgComunic, PortListsOfferTheSerialDevicesPresent) {
    DeviceTree tree;
    // Only the first device gets a by-id name; the list shows it by device path with that name in
    // brackets.
    const QString usb = tree.Add("ttyUSB0", "usb-FTDI_FT232R_A1B2-if00-port0");
    tree.Add("ttyACM0");
    TZkLinkSettings settings = TZkLinkSettings::Defaults();
    {
        TFormCfgComunic form(settings);
        form.show();
        // Two devices follow the 20 numbered entries, giving 22, and index 20 is the first device.
        ASSERT_EQ(form.cboRSCommNum->count(), 22);
        EXPECT_EQ(form.cboRSCommNum->itemText(20), usb + " (usb-FTDI_FT232R_A1B2-if00-port0)");
        EXPECT_EQ(form.cboMdmCommNum->count(), 22);
        EXPECT_EQ(form.cboRSCommNum->currentText(), "COM 1") << "a stored number keeps its meaning";
        form.cboRSCommNum->setCurrentIndex(20);
        ScopedPrompter prompter;
        QTest::mouseClick(form.btOk, Qt::LeftButton);
        // The prompter's texts are printed on failure, since a validation message is what would
        // explain a rejected dialog.
        ASSERT_EQ(form.result(), QDialog::Accepted) << prompter->texts().join('|').toStdString();
    }
    // Index 20 is stored as the port number one past the numbered ports, and that number resolves
    // to the by-id link rather than the raw device path.
    EXPECT_EQ(settings.RSPort, kNumberedSerialPorts + 1);
    EXPECT_EQ(SerialPortDevicePath(settings.RSPort), tree.ById("usb-FTDI_FT232R_A1B2-if00-port0"));
    TFormCfgComunic again(settings);
    again.show();
    // Reopening maps the stored number back to index 20; the entry for a stored device carries its
    // COM number in front of the device text.
    EXPECT_EQ(again.cboRSCommNum->currentIndex(), 20);
    EXPECT_EQ(again.cboRSCommNum->currentText(), "COM 21 - " + usb + " (usb-FTDI_FT232R_A1B2-if00-port0)");
}

// Each row breaks one field: its message, the control that gets the focus, and that the fields
// before it were stored while those after it were not.
TEST(FormCfgComunic, ValidationOrder) {
    // Each row pairs the expected message with a lambda that breaks one field and returns the
    // control that should get the focus, plus the tab index that should be shown. Rows follow the
    // order in which OK checks them.
    struct Row {
        const char* message;
        std::function<QWidget*(TFormCfgComunic&)> breakIt;
        int page;
    };
    const std::vector<Row> rows = {
        {"Timeout adicional inválido",
         [](TFormCfgComunic& f) {
             f.edDriveTMOPlus->setText("x1");
             return f.edDriveTMOPlus;
         },
         0},
        {"Selecione a porta de comunicação RS-232",
         [](TFormCfgComunic& f) {
             // An index of -1 leaves the combo box with no selection, which each port, speed,
             // parity and stop-bit check rejects.
             f.cboRSCommNum->setCurrentIndex(-1);
             return f.cboRSCommNum;
         },
         1},
        {"Selecione a velocidade da porta de comunicação RS-232",
         [](TFormCfgComunic& f) {
             f.cboRSSpeed->setCurrentIndex(-1);
             return f.cboRSSpeed;
         },
         1},
        {"Selecione a paridade para porta de comunicação RS-232",
         [](TFormCfgComunic& f) {
             f.cboRSParity->setCurrentIndex(-1);
             return f.cboRSParity;
         },
         1},
        {"Selecione o tipo de stop bit para porta de comunicação RS-232",
         [](TFormCfgComunic& f) {
             f.cboRSStopB->setCurrentIndex(-1);
             return f.cboRSStopB;
         },
         1},
        {"Timeout adicional inválido para RS-232",
         [](TFormCfgComunic& f) {
             // A negative extra timeout is refused just like a non-numeric one.
             f.edRSTmo->setText("-5");
             return f.edRSTmo;
         },
         1},
        {"Preencha o endereço TCP/IP do Zlk remoto",
         [](TFormCfgComunic& f) {
             f.edTCPEndereco->setText("   ");
             return f.edTCPEndereco;
         },
         2},
        {"Porta TCP/IP remota inválida",
         [](TFormCfgComunic& f) {
             // 65536 is one past the largest TCP port, so the range check fails.
             f.edTCPPorta->setText("65536");
             return f.edTCPPorta;
         },
         2},
        {"Selecione a velocidade da porta de comunicação serial remota",
         [](TFormCfgComunic& f) {
             f.cboTCPRSSpeed->setCurrentIndex(-1);
             return f.cboTCPRSSpeed;
         },
         2},
        {"Selecione a porta de comunicação com o modem",
         [](TFormCfgComunic& f) {
             f.cboMdmCommNum->setCurrentIndex(-1);
             return f.cboMdmCommNum;
         },
         3},
        {"Selecione a velocidade da porta de comunicação com o modem",
         [](TFormCfgComunic& f) {
             f.cboMdmSpeed->setCurrentIndex(-1);
             return f.cboMdmSpeed;
         },
         3},
        {"Selecione a paridade para porta de modem",
         [](TFormCfgComunic& f) {
             f.cboMdmParity->setCurrentIndex(-1);
             return f.cboMdmParity;
         },
         3},
        {"Selecione o tipo de stop bit para porta de comunicação modem",
         [](TFormCfgComunic& f) {
             f.cboMdmStopB->setCurrentIndex(-1);
             return f.cboMdmStopB;
         },
         3},
        {"Timeout adicional inválido para modem",
         [](TFormCfgComunic& f) {
             // An empty modem timeout counts as invalid.
             f.edMdmTmo->setText("");
             return f.edMdmTmo;
         },
         3},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        TZkLinkSettings settings = TZkLinkSettings::Defaults();
        TFormCfgComunic form(settings);
        form.show();
        // Change one field before and one after the broken one.
        form.rdDriverKindGroup->button(2)->setChecked(true);
        form.edMdmInit->setText("ATZ");
        QWidget* broken = row.breakIt(form);
        ScopedPrompter prompter;
        // A dialog that was never accepted reports Rejected, so the result shows that validation
        // stopped.
        form.btOkClick();
        ASSERT_EQ(prompter->texts(), QStringList{row.message}) << i;
        // The message must carry the error icon, masked out of the box style.
        EXPECT_EQ(prompter->boxes[0].box.style & MB_ICONMASK, unsigned(MB_ICONERROR)) << i;
        EXPECT_EQ(form.result(), QDialog::Rejected) << i;
        EXPECT_EQ(form.PgCtrl->currentIndex(), row.page) << row.message;
        EXPECT_EQ(form.focusWidget(), broken) << row.message;
        EXPECT_EQ(settings.Transport, 2) << "stored before every check";
        EXPECT_EQ(settings.MdmInit, "ATE0V1") << "the last field is stored only at the end";
        // Rejecting afterwards does not restore the record, so Transport keeps the value already
        // written.
        form.reject();
        EXPECT_EQ(settings.Transport, 2) << "Cancela keeps what was stored";
    }
}

TEST(FormCfgComunic, PartialStoreBeforeAFailure) {
    TZkLinkSettings settings = TZkLinkSettings::Defaults();
    TFormCfgComunic form(settings);
    form.show();
    // Valid values for the general, RS-232 and TCP address fields, then a non-numeric TCP port, so
    // everything up to the port gets stored.
    form.edDriveTMOPlus->setText("1234");
    form.cboRSCommNum->setCurrentIndex(2);
    form.edTCPEndereco->setText(" 127.0.0.1 ");
    form.edTCPPorta->setText("porta");
    ScopedPrompter prompter;
    form.btOkClick();
    EXPECT_EQ(prompter->texts(), QStringList{"Porta TCP/IP remota inválida"});
    EXPECT_EQ(settings.MinReplyTime, 1234);
    // Combo index 2 is stored as port 3, the index plus one.
    EXPECT_EQ(settings.RSPort, 3);
    EXPECT_EQ(settings.TCPAddress, " 127.0.0.1 ") << "the address is stored as typed";
    // The failing port field leaves the record at its default 9000.
    EXPECT_EQ(settings.TCPPort, 9000);
}

TEST(FormCfgComunic, EmptyModemInitialisationNeedsConfirmation) {
    TZkLinkSettings settings = TZkLinkSettings::Defaults();
    TFormCfgComunic form(settings);
    form.show();
    // A blank initialisation is not an error, but it needs confirmation.
    form.edMdmInit->setText("  ");
    {
        ScopedPrompter prompter;
        // The queued IDNO answers the confirmation and cancels the store: the dialog moves to the
        // modem page, focuses the field and keeps the old value.
        prompter->answers.push_back(IDNO);
        form.btOkClick();
        EXPECT_EQ(prompter->texts(), QStringList{"O comando de inicialização do modem está vazio.\r\nConfirma?"});
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_EQ(form.PgCtrl->currentIndex(), 3);
        EXPECT_EQ(form.focusWidget(), form.edMdmInit);
        EXPECT_EQ(settings.MdmInit, "ATE0V1");
    }
    ScopedPrompter prompter;
    // With IDYES the blank text is accepted and stored as typed, untrimmed.
    prompter->answers.push_back(IDYES);
    form.btOkClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(settings.MdmInit, "  ");
}

} // namespace
