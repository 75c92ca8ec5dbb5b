#pragma once

#include "link/link_settings.h"

#include <QDialog>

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

    TZkLinkSettings& m_settings;
};
