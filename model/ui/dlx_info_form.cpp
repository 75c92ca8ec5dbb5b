/*
 * Builds a read-only dialog that shows one library header: its name, its path (selectable with the
 * mouse but not editable), the target model numbers as list entries, the reference count and the
 * notes. All widgets are created and placed in the constructor. The only action is the close
 * button, which accepts the dialog.
 */
#include "model/ui/dlx_info_form.h"

#include "model/base/data_types.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormDlxInfo::TFormDlxInfo(const TDLXHeader& header, const QString& origin, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Biblioteca - Detalhes"));

    lbName = new QLabel(header.name, this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbOrigin = new QLabel(origin, this);
    lbOrigin->setObjectName(QStringLiteral("lbOrigin"));
    lbOrigin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lstTargets = new QListWidget(this);
    lstTargets->setObjectName(QStringLiteral("lstTargets"));
    // Zero entries in the targets array are skipped. A header with targets {1, 0, 2} lists two
    // models.
    for (std::uint16_t target : header.targets)
        if (target != 0) lstTargets->addItem(ZkModelName(target, false));
    lstTargets->setMaximumHeight(80);
    lbCount = new QLabel(QString::number(header.referenceCount), this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    mmNotes = new QPlainTextEdit(header.notes, this);
    mmNotes->setObjectName(QStringLiteral("mmNotes"));
    mmNotes->setReadOnly(true);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    // Default button, so Enter closes the dialog even while the notes box has focus.
    btFechar->setDefault(true);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nome:"), lbName);
    form->addRow(QStringLiteral("Origem:"), lbOrigin);
    form->addRow(QStringLiteral("Dispositivos:"), lstTargets);
    form->addRow(QStringLiteral("Blocos:"), lbCount);
    form->addRow(QStringLiteral("Notas:"), mmNotes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 320);
}
