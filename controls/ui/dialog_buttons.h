#pragma once

// The "Ok" and "Cancelar" buttons of a dialog.

#include <functional>

class QDialog;
class QDialogButtonBox;

// A button box whose "Ok" (the default button) runs `onOk` and whose "Cancelar" rejects the
// dialog. The caller places the box.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, std::function<void()> onOk);
