/*
 * Builds an Ok/Cancelar button box for a dialog and returns it without a parent. Ok is the default
 * button and runs the caller's callback; Cancelar rejects the dialog.
 */
#include "controls/ui/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* OkCancelButtons(QDialog* dialog, std::function<void()> onOk) {
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Ok only runs onOk, because the box's accepted signal is not connected, so closing the dialog
    // is up to the callback. The dialog is the connection's context, so the connection ends when
    // the dialog is destroyed.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}
