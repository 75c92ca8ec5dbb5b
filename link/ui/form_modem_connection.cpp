/*
 * A modal dialog that asks for a phone number and hands it to the dialler, then shows the
 * dialler's progress through three callbacks that it installs on the dialler. The constructor
 * installs the callbacks and the destructor clears them. Each showing resets the dialler's cancel
 * state and fills in the number last dialled. The cancel button, Escape and closing the window all
 * call Cancel on the dialler. Only the dialler's close callback ends the dialog with the Accepted
 * result.
 */
#include "link/ui/form_modem_connection.h"

#include "link/net_drive_modem.h"
#include "model/base/message_boxes.h"
#include "model/ui/window_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TFormModemConnection::TFormModemConnection(TZkModemDialer& dialer, QWidget* parent) : QDialog(parent), m_dialer(dialer) {
    setWindowTitle(QStringLiteral("Conexão via Modem"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Número do telefone"), this));
    edNumero = new QLineEdit(this);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    layout->addWidget(edNumero);
    pnStatus = new QLabel(this);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    pnStatus->setFrameShape(QFrame::Panel);
    pnStatus->setFrameShadow(QFrame::Sunken);
    layout->addWidget(pnStatus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btDiscar = new QPushButton(QStringLiteral("Discar"), this);
    btDiscar->setObjectName(QStringLiteral("btDiscar"));
    btDiscar->setDefault(true);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    buttons->addWidget(btDiscar);
    buttons->addWidget(btCancelar);
    layout->addLayout(buttons);
    connect(btDiscar, &QPushButton::clicked, this, [this] { btDiscarClick(); });
    connect(btCancelar, &QPushButton::clicked, this, [this] { btCancelarClick(); });

    // These lambdas capture this, so the destructor must reset them before the dialog is gone.
    m_dialer.OnStatusText = [this](const QString& text) { pnStatus->setText(text); };
    m_dialer.OnDialEnabled = [this](bool on) { btDiscar->setEnabled(on); };
    // The dialler decides when the dialog closes with Accepted; the dialog itself never accepts.
    m_dialer.OnClose = [this] { done(QDialog::Accepted); };
}

TFormModemConnection::~TFormModemConnection() {
    m_dialer.OnStatusText = nullptr;
    m_dialer.OnDialEnabled = nullptr;
    m_dialer.OnClose = nullptr;
}

void TFormModemConnection::showEvent(QShowEvent* event) {
    // This runs on every showing, so a cancel from an earlier showing is cleared before the next
    // dial.
    m_dialer.ClearCancel();
    edNumero->setText(TZkModemDialer::LastNumber());
    pnStatus->clear();
    QDialog::showEvent(event);
}

void TFormModemConnection::btDiscarClick() {
    // Only surrounding spaces are dropped; a blank entry shows an error, takes focus back and does
    // not dial.
    const QString number = edNumero->text().trimmed();
    if (number.isEmpty()) {
        ShowError(QStringLiteral("Indique o número."));
        edNumero->setFocus();
        return;
    }
    // The number is saved before Dial, so the next showing offers it even if the dial fails.
    TZkModemDialer::SetLastNumber(number);
    m_dialer.Dial(number);
}

void TFormModemConnection::btCancelarClick() { m_dialer.Cancel(); }

// Closing the window or pressing Escape is the cancel button.
void TFormModemConnection::reject() {
    m_dialer.Cancel();
    QDialog::reject();
}

void InstallModemDialog() {
    TZkNetDriveModem::SetDialPrompt([](TZkModemDialer& dialer) {
        // The form lives on the stack for one exec; when the lambda returns, its destructor
        // unhooks the dialler callbacks.
        TFormModemConnection form(dialer, DialogOwner());
        form.exec();
    });
}
