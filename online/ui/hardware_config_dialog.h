#pragma once

// "Configurações de Hardware": edits a copy of a program's hardware record. The packing and the
// checks are those of online/hardware_config_state.h; the dialog copies its controls to and from it.

#include "online/hardware_config_state.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTabWidget;

class TFormCplEditConfHardw : public QDialog {
    Q_OBJECT
public:
    explicit TFormCplEditConfHardw(QWidget* parent = nullptr);

    void SetRecord(const TZkHardwareConfig& hw);
    const TZkHardwareConfig& Record() const { return m_record; }

    // Record -> controls.
    void LoadRecord();
    // Controls -> record; false (with the message when `reports`) on the first failed check.
    bool StoreRecord(bool reports);
    // The calibration configuration of a kind, without showing the dialog.
    bool PresetForCalibration(int kind);

    TCplHwFormState State() const;
    void SetState(const TCplHwFormState& s);

    QLineEdit* edIdNomeProg = nullptr;
    QLineEdit* edIdAutor = nullptr;
    QLineEdit* edIdSenha = nullptr;
    QLineEdit* edNetAddress = nullptr;
    QTableWidget* vallistScanTab = nullptr;
    QComboBox* cboSerSpeed = nullptr;
    QCheckBox* chkSerCTS = nullptr;
    QRadioButton* rdbSerFluxRTSTempo = nullptr;
    QRadioButton* rdbSerFluxRTSNodo = nullptr;
    QCheckBox* Active_rs232_1 = nullptr;
    QCheckBox* Active_rs232_2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QComboBox* Oversampling = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildIdentificationTab(QTabWidget* tabs);
    void BuildNetworkTab(QTabWidget* tabs);
    void BuildInputsTab(QTabWidget* tabs);
    void BuildAnalogTab(QTabWidget* tabs);
    void BuildSerialTab(QTabWidget* tabs);
    void BuildExtraPortsTab(QTabWidget* tabs);
    void btOkClick();
    void UpdateRtsGroups();
    QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& items);

    TZkHardwareConfig m_record;
    QButtonGroup* m_e9 = nullptr;
    QButtonGroup* m_e10 = nullptr;
    QButtonGroup* m_resolution = nullptr;
    QButtonGroup* m_dimmerClear = nullptr;
    QCheckBox* m_dimmerActive = nullptr;
    std::array<QComboBox*, 6> m_da{};
    std::array<QComboBox*, 8> m_ad{};
    QButtonGroup* m_parity = nullptr;
    QButtonGroup* m_stop = nullptr;
    QButtonGroup* m_flow = nullptr;
    QButtonGroup* m_rtsIdle = nullptr;
    QButtonGroup* m_rtsTime = nullptr;
    QGroupBox* m_rtsIdleBox = nullptr;
    QGroupBox* m_rtsTimeBox = nullptr;
    QComboBox* m_speed2 = nullptr;
    QComboBox* m_speed3 = nullptr;
    QComboBox* m_cells = nullptr;
};
