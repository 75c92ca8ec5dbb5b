#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TZkModemDialer;

// The modem dial dialog: asks for the number and drives the dialler, showing its progress.
class TFormModemConnection : public QDialog {
    Q_OBJECT
public:
    explicit TFormModemConnection(TZkModemDialer& dialer, QWidget* parent = nullptr);
    ~TFormModemConnection() override;

    void btDiscarClick();
    void btCancelarClick();

    QLineEdit* edNumero;
    QPushButton* btDiscar;
    QPushButton* btCancelar;
    QLabel* pnStatus;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TZkModemDialer& m_dialer;
};

// Makes the modem driver dial through this dialog, parented to the active window.
void InstallModemDialog();
