/*
 * A four-tab dialog that edits the link settings held by reference. The constructor builds the
 * widgets, and FormCreate fills the lists once. Each showing loads the stored values through
 * FormShow. Ok checks the fields in tab order and writes each one as it passes, and the first
 * failure stops it. The two port lists share one scheme: first the numbered ports, then one item
 * per serial device found when the dialog was built. Each device item holds its place in m_devices
 * as item data, and a kept port not present now holds minus its number.
 */
#include "link/ui/link_settings_dialog.h"

#include "link/comm_settings.h"
#include "model/base/message_boxes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The list starts empty; its items come from FormCreate.
QComboBox* List(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    return box;
}

// The length limit counts typed characters, not the value.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

// An edit with its unit after it.
QWidget* WithUnit(QLineEdit* edit, const QString& unit) {
    auto* row = new QWidget(edit->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    layout->addWidget(edit);
    layout->addWidget(new QLabel(unit, row));
    layout->addStretch();
    return row;
}

// A decimal integer; anything else counts as -1.
long long Number(const QLineEdit* edit) {
    bool ok = false;
    const long long v = edit->text().trimmed().toLongLong(&ok, 10);
    return ok ? v : -1;
}

// An out-of-range stored value leaves the list with no selection, so Ok then reports it. For
// example, index 5 in a four-item list gives -1.
void Select(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

} // namespace

TFormCfgComunic::TFormCfgComunic(TZkLinkSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("Configuração do Comunicador"));
    PgCtrl = new QTabWidget(this);
    PgCtrl->setObjectName(QStringLiteral("PgCtrl"));

    // Each page is created without a parent; addTab then gives it to the tab widget.
    auto* pageComm = new QWidget;
    rdDriverKind = new QGroupBox(QStringLiteral("Meio de comunicação"), pageComm);
    rdDriverKind->setObjectName(QStringLiteral("rdDriverKind"));
    rdDriverKindGroup = new QButtonGroup(rdDriverKind);
    auto* radios = new QVBoxLayout(rdDriverKind);
    const QStringList kinds = {QStringLiteral("RS-232"), QStringLiteral("Ethernet (TCP/IP)"),
                               QStringLiteral("Modem (via porta serial)")};
    // The button id is the list position, so ids 0, 1 and 2 are the stored Transport values.
    for (int i = 0; i < kinds.size(); ++i) {
        auto* radio = new QRadioButton(kinds[i], rdDriverKind);
        rdDriverKindGroup->addButton(radio, i);
        radios->addWidget(radio);
    }
    edDriveTMOPlus = Edit(pageComm, "edDriveTMOPlus", 4);
    auto* commLayout = new QFormLayout(pageComm);
    commLayout->addRow(rdDriverKind);
    commLayout->addRow(QStringLiteral("Timeout mínimo (geral)"), WithUnit(edDriveTMOPlus, QStringLiteral("ms")));
    PgCtrl->addTab(pageComm, QStringLiteral("Comunicador"));

    auto* pageRS = new QWidget;
    cboRSCommNum = List(pageRS, "cboRSCommNum");
    cboRSSpeed = List(pageRS, "cboRSSpeed");
    cboRSParity = List(pageRS, "cboRSParity");
    cboRSStopB = List(pageRS, "cboRSStopB");
    edRSTmo = Edit(pageRS, "edRSTmo", 4);
    auto* rsLayout = new QFormLayout(pageRS);
    rsLayout->addRow(QStringLiteral("Porta de comunicação"), cboRSCommNum);
    rsLayout->addRow(QStringLiteral("Velocidade"), cboRSSpeed);
    rsLayout->addRow(QStringLiteral("Paridade"), cboRSParity);
    rsLayout->addRow(QStringLiteral("Stop bits"), cboRSStopB);
    rsLayout->addRow(QStringLiteral("Timeout mínimo"), WithUnit(edRSTmo, QStringLiteral("ms")));
    PgCtrl->addTab(pageRS, QStringLiteral("RS-232"));

    auto* pageTCP = new QWidget;
    edTCPEndereco = Edit(pageTCP, "edTCPEndereco", 64);
    cboTCPRSSpeed = List(pageTCP, "cboTCPRSSpeed");
    edTCPPorta = Edit(pageTCP, "edTCPPorta", 8);
    auto* tcpLayout = new QFormLayout(pageTCP);
    tcpLayout->addRow(QStringLiteral("Endereço do Zlk remoto"), edTCPEndereco);
    tcpLayout->addRow(QStringLiteral("Velocidade da RS-232"), cboTCPRSSpeed);
    tcpLayout->addRow(QStringLiteral("Porta"), edTCPPorta);
    PgCtrl->addTab(pageTCP, QStringLiteral("TCP/IP"));

    auto* pageMdm = new QWidget;
    cboMdmCommNum = List(pageMdm, "cboMdmCommNum");
    cboMdmSpeed = List(pageMdm, "cboMdmSpeed");
    edMdmInit = Edit(pageMdm, "edMdmInit", 64);
    cboMdmParity = List(pageMdm, "cboMdmParity");
    cboMdmStopB = List(pageMdm, "cboMdmStopB");
    edMdmTmo = Edit(pageMdm, "edMdmTmo", 4);
    auto* mdmLayout = new QFormLayout(pageMdm);
    mdmLayout->addRow(QStringLiteral("Porta de comunicação"), cboMdmCommNum);
    mdmLayout->addRow(QStringLiteral("Velocidade"), cboMdmSpeed);
    mdmLayout->addRow(QStringLiteral("Inicialização do modem"), edMdmInit);
    mdmLayout->addRow(QStringLiteral("Paridade"), cboMdmParity);
    mdmLayout->addRow(QStringLiteral("Stop bits"), cboMdmStopB);
    mdmLayout->addRow(QStringLiteral("Timeout mínimo"), WithUnit(edMdmTmo, QStringLiteral("ms")));
    PgCtrl->addTab(pageMdm, QStringLiteral("Modem"));

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancela = new QPushButton(QStringLiteral("Cancela"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    connect(btOk, &QPushButton::clicked, this, &TFormCfgComunic::btOkClick);
    // Cancel writes nothing, but fields that an earlier failed Ok already stored stay stored.
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancela);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PgCtrl);
    layout->addLayout(buttons);

    // This is called last because it fills lists that only exist at this point.
    FormCreate();
}

void TFormCfgComunic::FormCreate() {
    // This is a snapshot taken once; the device items' data indexes into it, so it must stay
    // unchanged while the lists hold those items.
    m_devices = SerialDevices();
    for (QComboBox* ports : {cboRSCommNum, cboMdmCommNum}) {
        // The numbered items carry no data; item i stands for port i + 1.
        for (int n = 1; n <= kNumberedSerialPorts; ++n) ports->addItem(QStringLiteral("COM %1").arg(n));
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            const SerialDevice& d = m_devices[i];
            // A device with a port number shows as "COM n - label", and one without shows only its
            // label; either way, its data is its index in m_devices.
            ports->addItem(d.Port > 0 ? QStringLiteral("COM %1 - %2").arg(d.Port).arg(d.Label) : d.Label, int(i));
        }
    }
    for (QComboBox* speeds : {cboRSSpeed, cboTCPRSSpeed, cboMdmSpeed})
        for (int s = 0; s < kCommSpeedCount; ++s) speeds->addItem(BaudToStr(s));
    // The list position is the stored parity, so 0 is Even and 3 is Odd.
    const QStringList parities = {QStringLiteral("Even"), QStringLiteral("Mark"), QStringLiteral("None"),
                                  QStringLiteral("Odd")};
    cboRSParity->addItems(parities);
    cboMdmParity->addItems(parities);
    cboRSStopB->addItems({QStringLiteral("1"), QStringLiteral("2")});
    // The modem list has three stop-bit choices, while the RS-232 list has two.
    cboMdmStopB->addItems({QStringLiteral("1"), QStringLiteral("1+1/2"), QStringLiteral("2")});
}

void TFormCfgComunic::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFormCfgComunic::FormShow() {
    // The dialog always opens on the first tab.
    PgCtrl->setCurrentIndex(0);
    const TZkLinkSettings& s = m_settings;
    // A Transport value with no button leaves the check as it was.
    if (QAbstractButton* radio = rdDriverKindGroup->button(s.Transport)) radio->setChecked(true);
    edDriveTMOPlus->setText(QString::number(s.MinReplyTime));
    SelectPort(cboRSCommNum, s.RSPort);
    Select(cboRSSpeed, s.RSSpeed);
    Select(cboRSParity, s.RSParity);
    // Stored values 0 and 2; anything from the second item on shows as the last item.
    Select(cboRSStopB, s.RSStopBits >= 0 && s.RSStopBits < cboRSStopB->count() ? s.RSStopBits : cboRSStopB->count() - 1);
    edRSTmo->setText(QString::number(s.RSMinReplyTime));
    edTCPEndereco->setText(s.TCPAddress);
    Select(cboTCPRSSpeed, s.TCPRemoteSpeed);
    edTCPPorta->setText(QString::number(s.TCPPort));
    SelectPort(cboMdmCommNum, s.MdmPort);
    Select(cboMdmSpeed, s.MdmSpeed);
    Select(cboMdmParity, s.MdmParity);
    // The modem stop bits are stored as the list position, with no mapping, unlike the RS-232
    // ones.
    Select(cboMdmStopB, s.MdmStopBits);
    edMdmTmo->setText(QString::number(s.MdmMinReplyTime));
    edMdmInit->setText(s.MdmInit);
}

// For a stored port up to the count of numbered ports, the item is at port - 1, so port 3 selects
// item 2 and port 0 selects nothing. For a higher port, the device items are searched by their
// number and then the kept items by minus the number. If neither is found, a kept item is added
// for it.
void TFormCfgComunic::SelectPort(QComboBox* ports, int port) {
    if (port <= kNumberedSerialPorts) {
        Select(ports, port - 1);
        return;
    }
    for (int i = kNumberedSerialPorts; i < ports->count(); ++i) {
        const int item = ports->itemData(i).toInt();
        // A non-negative item is an index into m_devices; a negative one matches only its own kept
        // port.
        if ((item >= 0 && m_devices[std::size_t(item)].Port == port) || item == -port) {
            ports->setCurrentIndex(i);
            return;
        }
    }
    // A device kept for the number but not present now: shown, so that Ok keeps it.
    ports->addItem(QStringLiteral("COM %1 - %2").arg(port).arg(SerialPortDevicePath(port)), -port);
    ports->setCurrentIndex(ports->count() - 1);
}

// Item 0 gives 1 and item 2 gives 3. A kept item gives minus its data. A device gets its number
// from SerialPortOfDevice. No selection gives 0.
int TFormCfgComunic::PortOfItem(const QComboBox* ports, int index) const {
    if (index < 0) return 0;
    if (index < kNumberedSerialPorts) return index + 1;
    const int item = ports->itemData(index).toInt();
    return item < 0 ? -item : SerialPortOfDevice(m_devices[std::size_t(item)]);
}

void TFormCfgComunic::Fail(QWidget* control, const QString& message) {
    ShowError(message);
    for (int i = 0; i < PgCtrl->count(); ++i)
        if (PgCtrl->widget(i)->isAncestorOf(control)) PgCtrl->setCurrentIndex(i);
    control->setFocus();
}

void TFormCfgComunic::btOkClick() {
    TZkLinkSettings& s = m_settings;
    // With no radio checked, checkedId is -1, and it is stored as 0.
    s.Transport = std::uint8_t(std::max(0, rdDriverKindGroup->checkedId()));

    const long long general = Number(edDriveTMOPlus);
    // The accepted range is 0 to 80000 ms, and the ends are included.
    if (general < 0 || general > 80000) return Fail(edDriveTMOPlus, QStringLiteral("Timeout adicional inválido"));
    s.MinReplyTime = std::int32_t(general);

    const int rsPort = PortOfItem(cboRSCommNum, cboRSCommNum->currentIndex());
    // A missing selection gives 0, and so does a device that gets no number.
    if (rsPort <= 0) return Fail(cboRSCommNum, QStringLiteral("Selecione a porta de comunicação RS-232"));
    s.RSPort = std::int16_t(rsPort);
    if (cboRSSpeed->currentIndex() < 0)
        return Fail(cboRSSpeed, QStringLiteral("Selecione a velocidade da porta de comunicação RS-232"));
    s.RSSpeed = std::int16_t(cboRSSpeed->currentIndex());
    if (cboRSParity->currentIndex() < 0)
        return Fail(cboRSParity, QStringLiteral("Selecione a paridade para porta de comunicação RS-232"));
    s.RSParity = std::int16_t(cboRSParity->currentIndex());
    if (cboRSStopB->currentIndex() < 0)
        return Fail(cboRSStopB, QStringLiteral("Selecione o tipo de stop bit para porta de comunicação RS-232"));
    // List position 0 is stored as 0 and position 1 as 2, which is the pair that FormShow maps
    // back.
    s.RSStopBits = cboRSStopB->currentIndex() == 0 ? 0 : 2;
    const long long rsTime = Number(edRSTmo);
    if (rsTime < 0 || rsTime > 600000) return Fail(edRSTmo, QStringLiteral("Timeout adicional inválido para RS-232"));
    s.RSMinReplyTime = std::int32_t(rsTime);

    // The address is checked with its spaces trimmed but stored as typed.
    if (edTCPEndereco->text().trimmed().isEmpty())
        return Fail(edTCPEndereco, QStringLiteral("Preencha o endereço TCP/IP do Zlk remoto"));
    s.TCPAddress = edTCPEndereco->text();
    const long long port = Number(edTCPPorta);
    // Any value from 0 to 65535 passes, 0 included.
    if (port < 0 || port > 65535) return Fail(edTCPPorta, QStringLiteral("Porta TCP/IP remota inválida"));
    s.TCPPort = std::int32_t(port);
    if (cboTCPRSSpeed->currentIndex() < 0)
        return Fail(cboTCPRSSpeed, QStringLiteral("Selecione a velocidade da porta de comunicação serial remota"));
    s.TCPRemoteSpeed = std::int16_t(cboTCPRSSpeed->currentIndex());

    const int mdmPort = PortOfItem(cboMdmCommNum, cboMdmCommNum->currentIndex());
    if (mdmPort <= 0) return Fail(cboMdmCommNum, QStringLiteral("Selecione a porta de comunicação com o modem"));
    s.MdmPort = std::int16_t(mdmPort);
    if (cboMdmSpeed->currentIndex() < 0)
        return Fail(cboMdmSpeed, QStringLiteral("Selecione a velocidade da porta de comunicação com o modem"));
    s.MdmSpeed = std::int16_t(cboMdmSpeed->currentIndex());
    if (cboMdmParity->currentIndex() < 0)
        return Fail(cboMdmParity, QStringLiteral("Selecione a paridade para porta de modem"));
    s.MdmParity = std::int16_t(cboMdmParity->currentIndex());
    if (cboMdmStopB->currentIndex() < 0)
        return Fail(cboMdmStopB, QStringLiteral("Selecione o tipo de stop bit para porta de comunicação modem"));
    s.MdmStopBits = std::int16_t(cboMdmStopB->currentIndex());
    const long long mdmTime = Number(edMdmTmo);
    if (mdmTime < 0 || mdmTime > 600000) return Fail(edMdmTmo, QStringLiteral("Timeout adicional inválido para modem"));
    s.MdmMinReplyTime = std::int32_t(mdmTime);

    // If the init command is blank, this asks for confirmation. Declining returns to the field
    // without closing, and every other field is already stored.
    if (edMdmInit->text().trimmed().isEmpty() &&
        !Ask(QStringLiteral("O comando de inicialização do modem está vazio.\r\nConfirma?"))) {
        // edMdmInit sits directly on the modem page with no unit row, so its parent is that page.
        PgCtrl->setCurrentIndex(PgCtrl->indexOf(edMdmInit->parentWidget()));
        edMdmInit->setFocus();
        return;
    }
    // The command is stored as typed, cut to kTextMax characters.
    s.MdmInit = edMdmInit->text().left(TZkLinkSettings::kTextMax);
    // This is reached only after every check has passed.
    accept();
}
