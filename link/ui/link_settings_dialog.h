#pragma once

#include "link/link_settings.h"

#include "platform/serial_ports.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The link settings dialog. It edits the configuration's copy of the settings: each field is
// stored as soon as it passes, so a later failure leaves the earlier fields stored.
class TFormCfgComunic : public QDialog {
    Q_OBJECT
public:
    TFormCfgComunic(TZkLinkSettings& settings, QWidget* parent = nullptr);

    // Validates and stores; closes with the Ok result when everything passed.
    void btOkClick();

    QTabWidget* PgCtrl;
    QGroupBox* rdDriverKind;
    QButtonGroup* rdDriverKindGroup;
    QLineEdit* edDriveTMOPlus;
    QComboBox* cboRSCommNum;
    QComboBox* cboRSSpeed;
    QComboBox* cboRSParity;
    QComboBox* cboRSStopB;
    QLineEdit* edRSTmo;
    QLineEdit* edTCPEndereco;
    QComboBox* cboTCPRSSpeed;
    QLineEdit* edTCPPorta;
    QComboBox* cboMdmCommNum;
    QComboBox* cboMdmSpeed;
    QLineEdit* edMdmInit;
    QComboBox* cboMdmParity;
    QComboBox* cboMdmStopB;
    QLineEdit* edMdmTmo;
    QPushButton* btOk;
    QPushButton* btCancela;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // Shows the message, brings the control's page up and focuses the control.
    void Fail(QWidget* control, const QString& message);
    // The port lists: the numbered ports, then the serial devices present (each item of a device
    // holds its place in m_devices; a kept device not present holds minus its number).
    void SelectPort(QComboBox* ports, int port);
    // The port number of a list item (a device gets its number here); 0 when it has none.
    int PortOfItem(const QComboBox* ports, int index) const;

    TZkLinkSettings& m_settings;
    std::vector<SerialDevice> m_devices;
};
