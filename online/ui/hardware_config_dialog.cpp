/*
 * Edits a copy of a TZkHardwareConfig through a TCplHwFormState snapshot. SetRecord copies the
 * record, and LoadRecord fills the widgets from CplHwLoad; State reads the widgets back, and
 * StoreRecord passes that to CplHwStore, shows any message and focuses the field it names. The
 * constructor builds six tabs, one builder each, and must run before any state call, since those
 * calls use the widget pointers the builders set. Radio choices live in QButtonGroups whose ids
 * are the item positions, so an integer in the form state selects the button directly. Ok closes
 * the dialog only when the store succeeds.
 */
#include "online/ui/hardware_config_dialog.h"

#include "model/base/message_boxes.h"
#include "online/compile_window_texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Returns the group's checkedId, which Qt gives as -1 when no button is checked, so callers
// comparing with 1 read "none" as false.
int Checked(const QButtonGroup* g) { return g->checkedId(); }
// An id with no button leaves the group as it was; in an exclusive group, checking one button
// unchecks the previous one.
void Check(QButtonGroup* g, int id) {
    if (QAbstractButton* b = g->button(id)) b->setChecked(true);
}

} // namespace

// Button ids follow the item order, for example {"14 bits", "12 bits", "10 bits"} gets ids 0, 1,
// 2. The group is a child of `box`, so it is freed with it, and the new layout is installed on
// `box`, which therefore must not have one yet.
QButtonGroup* TFormCplEditConfHardw::RadioGroup(QGroupBox* box, const QStringList& items) {
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    return group;
}

// The tabs appear in the order the builders are called, and every state method relies on the
// members these builders assign.
TFormCplEditConfHardw::TFormCplEditConfHardw(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCplEditConfHardw"));
    setWindowTitle(QStringLiteral("Configurações de Hardware"));
    auto* root = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    root->addWidget(tabs);

    BuildIdentificationTab(tabs);
    BuildNetworkTab(tabs);
    BuildInputsTab(tabs);
    BuildAnalogTab(tabs);
    BuildSerialTab(tabs);
    BuildExtraPortsTab(tabs);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOk"));
    buttons->addButton(QStringLiteral("Cancela"), QDialogButtonBox::RejectRole);
    // Ok is wired to btOkClick rather than to the box's accepted signal, so the dialog only closes
    // after CplHwStore accepts the values; Cancel rejects without storing anything.
    connect(ok, &QPushButton::clicked, this, &TFormCplEditConfHardw::btOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

// "Identificação": the program's name, author and primary password.
void TFormCplEditConfHardw::BuildIdentificationTab(QTabWidget* tabs) {
    auto* id = new QWidget(tabs);
    auto* idf = new QFormLayout(id);
    edIdNomeProg = new QLineEdit(id);
    // At most 8 characters for the program name.
    edIdNomeProg->setMaxLength(8);
    edIdAutor = new QLineEdit(id);
    edIdSenha = new QLineEdit(id);
    // At most 7 characters for the password.
    edIdSenha->setMaxLength(7);
    // The access password is not shown while it is not being typed.
    edIdSenha->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    idf->addRow(QStringLiteral("Nome do programa"), edIdNomeProg);
    idf->addRow(QStringLiteral("Autor (0 a 65535)"), edIdAutor);
    idf->addRow(QStringLiteral("Senha primária"), edIdSenha);
    tabs->addTab(id, QStringLiteral("Identificação"));
}

// "Rede": the network address and the SCAN list.
void TFormCplEditConfHardw::BuildNetworkTab(QTabWidget* tabs) {
    auto* net = new QWidget(tabs);
    auto* nf = new QFormLayout(net);
    edNetAddress = new QLineEdit(net);
    nf->addRow(QStringLiteral("Endereço de rede"), edNetAddress);
    auto* netNote = new QLabel(QStringLiteral("Dois controladores na mesma rede não podem ter o mesmo endereço."), net);
    netNote->setWordWrap(true);
    nf->addRow(netNote);
    // A fixed 128 rows, one address per row; State reads every row, and rows that were never
    // edited have no item and come back as empty strings.
    vallistScanTab = new QTableWidget(128, 1, net);
    vallistScanTab->setHorizontalHeaderLabels({QStringLiteral("Endereço")});
    vallistScanTab->horizontalHeader()->setStretchLastSection(true);
    nf->addRow(QStringLiteral("Lista de SCAN"), vallistScanTab);
    tabs->addTab(net, QStringLiteral("Rede"));
}

// "Entradas": the edges of inputs E9 and E10 and the dimmer.
void TFormCplEditConfHardw::BuildInputsTab(QTabWidget* tabs) {
    auto* inputs = new QWidget(tabs);
    auto* iv = new QVBoxLayout(inputs);
    auto* e9 = new QGroupBox(QStringLiteral("Entrada E9"), inputs);
    m_e9 = RadioGroup(e9, {QStringLiteral("Borda de subida"), QStringLiteral("Borda de descida")});
    auto* e10 = new QGroupBox(QStringLiteral("Entrada E10"), inputs);
    m_e10 = RadioGroup(e10, {QStringLiteral("Borda de subida"), QStringLiteral("Borda de descida")});
    m_dimmerActive = new QCheckBox(QStringLiteral("Função Dimmer ativada"), inputs);
    // An untitled box holding the dimmer's clear choice: id 0 clears with E9, id 1 with E10.
    auto* dimm = new QGroupBox(inputs);
    m_dimmerClear = RadioGroup(dimm, {QStringLiteral("Limpa com E9"), QStringLiteral("Limpa com E10")});
    iv->addWidget(e9);
    iv->addWidget(e10);
    iv->addWidget(m_dimmerActive);
    iv->addWidget(dimm);
    tabs->addTab(inputs, QStringLiteral("Entradas"));
}

// "Analógicas": the D/A resolution and the analog channels.
void TFormCplEditConfHardw::BuildAnalogTab(QTabWidget* tabs) {
    auto* analog = new QWidget(tabs);
    auto* af = new QFormLayout(analog);
    auto* res = new QGroupBox(QStringLiteral("Resolução D/A"), analog);
    m_resolution = RadioGroup(res, {QStringLiteral("14 bits"), QStringLiteral("12 bits"), QStringLiteral("10 bits")});
    af->addRow(res);
    // Six D/A combos, m_da[0..5], labelled S1 to S6, all filled with the same item list.
    for (int i = 0; i < 6; ++i) {
        m_da[std::size_t(i)] = new QComboBox(analog);
        m_da[std::size_t(i)]->setObjectName(QStringLiteral("cboESDA%1").arg(i + 1));
        m_da[std::size_t(i)]->addItems(CplHwDaItems());
        af->addRow(QStringLiteral("S%1:").arg(i + 1), m_da[std::size_t(i)]);
    }
    // Eight A/D combos, m_ad[0..7], labelled E1 to E8.
    for (int i = 0; i < 8; ++i) {
        m_ad[std::size_t(i)] = new QComboBox(analog);
        m_ad[std::size_t(i)]->setObjectName(QStringLiteral("cboESAD%1").arg(i + 1));
        m_ad[std::size_t(i)]->addItems(CplHwAdItems());
        af->addRow(QStringLiteral("E%1:").arg(i + 1), m_ad[std::size_t(i)]);
    }
    m_cells = new QComboBox(analog);
    m_cells->setObjectName(QStringLiteral("Num_celulas"));
    // State stores the index, not the text, so HighResInputs is the count minus one: choosing "3"
    // stores 2.
    m_cells->addItems({"1", "2", "3", "4", "5", "6", "7", "8"});
    af->addRow(QStringLiteral("Número de entradas para alta resolução"), m_cells);
    Oversampling = new QComboBox(analog);
    Oversampling->setObjectName(QStringLiteral("Oversampling"));
    // Index 0 is 256 samples, so Oversampling 0 stands for the largest count.
    Oversampling->addItems({"256", "128", "64", "32"});
    af->addRow(QStringLiteral("Oversampling (número de amostras)"), Oversampling);
    tabs->addTab(analog, QStringLiteral("Analógicas"));
}

// "RS232": the CPU's serial port.
void TFormCplEditConfHardw::BuildSerialTab(QTabWidget* tabs) {
    auto* ser = new QWidget(tabs);
    auto* sf = new QFormLayout(ser);
    cboSerSpeed = new QComboBox(ser);
    cboSerSpeed->addItems(CplSerialSpeeds());
    sf->addRow(QStringLiteral("Velocidade"), cboSerSpeed);
    auto* parity = new QGroupBox(QStringLiteral("Paridade"), ser);
    m_parity =
        RadioGroup(parity, {QStringLiteral("None (nenhuma)"), QStringLiteral("Even (par)"), QStringLiteral("Odd (ímpar)")});
    sf->addRow(parity);
    auto* stop = new QGroupBox(QStringLiteral("Stop bits"), ser);
    m_stop = RadioGroup(stop, {QStringLiteral("1 bit"), QStringLiteral("2 bits")});
    sf->addRow(stop);
    auto* flow = new QGroupBox(QStringLiteral("Fluxo"), ser);
    m_flow = RadioGroup(flow, {QStringLiteral("Half duplex"), QStringLiteral("Full duplex")});
    sf->addRow(flow);
    // These two buttons are outside any QButtonGroup; they share the parent `ser`, so Qt's
    // auto-exclusivity still lets only one be checked.
    rdbSerFluxRTSTempo = new QRadioButton(QStringLiteral("RTS : Tempo"), ser);
    rdbSerFluxRTSNodo = new QRadioButton(QStringLiteral("RTS : Nodo"), ser);
    sf->addRow(rdbSerFluxRTSTempo, rdbSerFluxRTSNodo);
    m_rtsIdleBox = new QGroupBox(QStringLiteral("Nível RTS"), ser);
    m_rtsIdle = RadioGroup(m_rtsIdleBox, {QStringLiteral("Espaço (+V)"), QStringLiteral("Marca (-V)")});
    m_rtsTimeBox = new QGroupBox(QStringLiteral("Tempo RTS"), ser);
    m_rtsTime = RadioGroup(
        m_rtsTimeBox, {QStringLiteral("1 ms"), QStringLiteral("5 ms"), QStringLiteral("10 ms"), QStringLiteral("50 ms")});
    sf->addRow(m_rtsIdleBox, m_rtsTimeBox);
    chkSerCTS = new QCheckBox(QStringLiteral("Esperar CTS"), ser);
    sf->addRow(chkSerCTS);
    // Connected to clicked, which fires only on user clicks, not on setChecked; that is why
    // SetState and showEvent call UpdateRtsGroups themselves.
    connect(rdbSerFluxRTSTempo, &QRadioButton::clicked, this, &TFormCplEditConfHardw::UpdateRtsGroups);
    connect(rdbSerFluxRTSNodo, &QRadioButton::clicked, this, &TFormCplEditConfHardw::UpdateRtsGroups);
    tabs->addTab(ser, QStringLiteral("RS232"));
}

// "RS232-2/3": the extra serial ports and the motor control.
void TFormCplEditConfHardw::BuildExtraPortsTab(QTabWidget* tabs) {
    auto* extra = new QWidget(tabs);
    auto* ef = new QFormLayout(extra);
    Active_rs232_1 = new QCheckBox(QStringLiteral("Ativar RS232-2"), extra);
    m_speed2 = new QComboBox(extra);
    m_speed2->setObjectName(QStringLiteral("speed_ser1"));
    m_speed2->addItems(CplHwExtraSpeedItems());
    Active_rs232_2 = new QCheckBox(QStringLiteral("Ativar RS232-3"), extra);
    m_speed3 = new QComboBox(extra);
    m_speed3->setObjectName(QStringLiteral("speed_ser2"));
    m_speed3->addItems(CplHwExtraSpeedItems());
    CheckBox1 = new QCheckBox(QStringLiteral("Ativar Controle de Motor (S1,S3,S5)"), extra);
    ef->addRow(Active_rs232_1, m_speed2);
    ef->addRow(Active_rs232_2, m_speed3);
    ef->addRow(CheckBox1);
    auto* extraNote = new QLabel(QStringLiteral("A RS232-2 usa as linhas RTS/CTS e a RS232-3 as linhas DTR/DSR da porta "
                                                "RS232 da CPU (firmware 3.46 ou superior). A RS232-2 não está disponível "
                                                "com o controle de motor; a RS232-3 exige oversampling de 256 amostras."),
                                 extra);
    extraNote->setWordWrap(true);
    ef->addRow(extraNote);
    tabs->addTab(extra, QStringLiteral("RS232-2/3"));
}

void TFormCplEditConfHardw::SetRecord(const TZkHardwareConfig& hw) {
    // The dialog works on its own copy; the caller's record is not changed by the dialog.
    m_record = hw;
    LoadRecord();
}

void TFormCplEditConfHardw::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refreshes the RTS boxes' enabled state in case SetState ran before the dialog was shown.
    UpdateRtsGroups();
}

// The RTS idle level and RTS time only apply when RTS is controlled by time, so both boxes are
// disabled in the "Nodo" mode.
void TFormCplEditConfHardw::UpdateRtsGroups() {
    const bool byTime = rdbSerFluxRTSTempo->isChecked();
    m_rtsIdleBox->setEnabled(byTime);
    m_rtsTimeBox->setEnabled(byTime);
}

TCplHwFormState TFormCplEditConfHardw::State() const {
    TCplHwFormState s;
    s.ProgramName = edIdNomeProg->text();
    s.Author = edIdAutor->text();
    s.Password = edIdSenha->text();
    s.NetAddress = edNetAddress->text();
    for (int r = 0; r < vallistScanTab->rowCount(); ++r) {
        const QTableWidgetItem* item = vallistScanTab->item(r, 0);
        s.ScanRows << (item ? item->text() : QString());
    }
    // Id 1 is "Borda de descida", so an unchecked group reads as rising edge.
    s.E9Falling = Checked(m_e9) == 1;
    s.E10Falling = Checked(m_e10) == 1;
    // DaResolution keeps checkedId unchanged, -1 when no button is checked, while the groups below
    // are clamped to 0 with std::max.
    s.DaResolution = Checked(m_resolution);
    s.DimmerActive = m_dimmerActive->isChecked();
    s.DimmerClearE10 = Checked(m_dimmerClear) == 1;
    for (std::size_t i = 0; i < 6; ++i) s.DaModes[i] = m_da[i]->currentIndex();
    for (std::size_t i = 0; i < 8; ++i) s.AdModes[i] = m_ad[i]->currentIndex();
    s.SerSpeed = cboSerSpeed->currentIndex();
    s.Parity = std::max(0, Checked(m_parity));
    s.StopBits = std::max(0, Checked(m_stop));
    s.FullDuplex = Checked(m_flow) == 1;
    s.RtsByTime = rdbSerFluxRTSTempo->isChecked();
    s.WaitCts = chkSerCTS->isChecked();
    s.RtsIdle = std::max(0, Checked(m_rtsIdle));
    s.RtsTime = std::max(0, Checked(m_rtsTime));
    s.Rs232_2 = Active_rs232_1->isChecked();
    s.Rs232_3 = Active_rs232_2->isChecked();
    s.Motor = CheckBox1->isChecked();
    s.Speed2 = m_speed2->currentIndex();
    s.Speed3 = m_speed3->currentIndex();
    s.HighResInputs = m_cells->currentIndex();
    s.Oversampling = Oversampling->currentIndex();
    return s;
}

// Fills every widget from `s`; a value with no matching button or index leaves that widget as Qt
// handles it.
void TFormCplEditConfHardw::SetState(const TCplHwFormState& s) {
    edIdNomeProg->setText(s.ProgramName);
    edIdAutor->setText(s.Author);
    edIdSenha->setText(s.Password);
    edNetAddress->setText(s.NetAddress);
    for (int r = 0; r < vallistScanTab->rowCount(); ++r)
        vallistScanTab->setItem(r, 0, new QTableWidgetItem(r < s.ScanRows.size() ? s.ScanRows[r] : QString()));
    // The bool becomes id 0 or 1, matching the "== 1" test in State.
    Check(m_e9, s.E9Falling);
    Check(m_e10, s.E10Falling);
    // An exclusive group will not uncheck its checked button, so exclusivity is lifted to clear
    // all three first; if DaResolution then names no button, for example -1, the group stays
    // empty, which State reads back as -1.
    m_resolution->setExclusive(false);
    for (QAbstractButton* b : m_resolution->buttons()) b->setChecked(false);
    m_resolution->setExclusive(true);
    Check(m_resolution, s.DaResolution);
    m_dimmerActive->setChecked(s.DimmerActive);
    Check(m_dimmerClear, s.DimmerClearE10 ? 1 : 0);
    for (std::size_t i = 0; i < 6; ++i) m_da[i]->setCurrentIndex(s.DaModes[i]);
    for (std::size_t i = 0; i < 8; ++i) m_ad[i]->setCurrentIndex(s.AdModes[i]);
    cboSerSpeed->setCurrentIndex(s.SerSpeed);
    Check(m_parity, s.Parity);
    Check(m_stop, s.StopBits);
    Check(m_flow, s.FullDuplex ? 1 : 0);
    (s.RtsByTime ? rdbSerFluxRTSTempo : rdbSerFluxRTSNodo)->setChecked(true);
    chkSerCTS->setChecked(s.WaitCts);
    Check(m_rtsIdle, s.RtsIdle);
    Check(m_rtsTime, s.RtsTime);
    Active_rs232_1->setChecked(s.Rs232_2);
    Active_rs232_2->setChecked(s.Rs232_3);
    CheckBox1->setChecked(s.Motor);
    m_speed2->setCurrentIndex(s.Speed2);
    m_speed3->setCurrentIndex(s.Speed3);
    m_cells->setCurrentIndex(s.HighResInputs);
    Oversampling->setCurrentIndex(s.Oversampling);
    // Needed here because setChecked above does not emit clicked.
    UpdateRtsGroups();
}

void TFormCplEditConfHardw::LoadRecord() { SetState(CplHwLoad(m_record)); }

// `reports` is passed through to CplHwStore. A non-empty message is shown whether or not the store
// succeeded, and focus then moves to the field the result names.
bool TFormCplEditConfHardw::StoreRecord(bool reports) {
    const THwStoreResult r = CplHwStore(State(), m_record, reports);
    if (!r.message.isEmpty()) ShowError(r.message);
    switch (r.focus) {
    case THwField::Author: edIdAutor->setFocus(); break;
    case THwField::Password: edIdSenha->setFocus(); break;
    case THwField::NetAddress: edNetAddress->setFocus(); break;
    case THwField::ScanList: vallistScanTab->setFocus(); break;
    case THwField::None: break;
    }
    return r.ok;
}

// The dialog is hidden before CplHwPresetForCalibration changes m_record, and the widgets are
// reloaded from the record even when the preset reports failure.
bool TFormCplEditConfHardw::PresetForCalibration(int kind) {
    hide();
    const bool ok = CplHwPresetForCalibration(kind, m_record);
    LoadRecord();
    return ok;
}

// Reports errors to the user and keeps the dialog open until CplHwStore accepts the values.
void TFormCplEditConfHardw::btOkClick() {
    if (StoreRecord(true)) accept();
}
