/*
 * Builds a window that, over the given link, reads a flash range of the controller into a raw
 * binary file or writes such a file into it. The CPU choice fills the start address and the word
 * count, and choosing write replaces the count with "(arquivo)" and disables it. Start hands the
 * operation, file, address, count and CPU to RunFlashCopy, with its buttons disabled until that
 * call returns.
 */
#include "service/ui/flash_copy_window.h"

#include "model/base/file_filters.h"
#include "model/base/prompter.h"
#include "service/protocol_console_texts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormZkFlashCopy::TFormZkFlashCopy(TZkNetComm* link, QWidget* parent) : QWidget(parent), m_link(link) {
    setWindowTitle(QStringLiteral("Cópia de memória flash do Zlk"));
    // The window deletes itself when closed, so a holder must not use the pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* oper = new QGroupBox(QStringLiteral("Operação"), this);
    auto* operLayout = new QVBoxLayout(oper);
    rdRead = new QRadioButton(
        QStringLiteral("Carregar setor de memória flash do Zlk para um arquivo binário, sem formatação"), oper);
    rdWrite = new QRadioButton(
        QStringLiteral("Escrever o conteúdo de um arquivo binário, sem formatação, na memória flash do Zlk"), oper);
    rdRead->setChecked(true);
    operLayout->addWidget(rdRead);
    operLayout->addWidget(rdWrite);
    top->addWidget(oper);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    edFileName = new QLineEdit(this);
    btFile = new QPushButton(QStringLiteral("Definir o arquivo..."), this);
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(btFile);
    form->addRow(QStringLiteral("Arquivo"), fileRow);
    edEndereco = new QLineEdit(this);
    edQuantidade = new QLineEdit(this);
    cboCPU = new QComboBox(this);
    cboCPU->addItems({QStringLiteral("Zlk 200"), QStringLiteral("Zlk 201")});
    form->addRow(QStringLiteral("Endereço inicial (Hexa)"), edEndereco);
    form->addRow(QStringLiteral("Quantidade de WORDS"), edQuantidade);
    form->addRow(QStringLiteral("CPU"), cboCPU);
    top->addLayout(form);
    btIniciar = new QPushButton(QStringLiteral("Iniciar"), this);
    top->addWidget(btIniciar, 0, Qt::AlignRight);

    connect(cboCPU, &QComboBox::currentIndexChanged, this, &TFormZkFlashCopy::CpuChanged);
    connect(rdWrite, &QRadioButton::toggled, this, &TFormZkFlashCopy::OperationChanged);
    connect(btFile, &QPushButton::clicked, this, &TFormZkFlashCopy::ChooseFile);
    connect(btIniciar, &QPushButton::clicked, this, &TFormZkFlashCopy::Start);
    // Called once so the fields start filled for the first CPU.
    CpuChanged();
}

void TFormZkFlashCopy::CpuChanged() {
    const bool z200 = cboCPU->currentIndex() == 0;
    edEndereco->setText(z200 ? QStringLiteral("1200") : QStringLiteral("3100"));
    // The address is always refilled, but the count only while editable, so "(arquivo)" stays in
    // write mode.
    if (edQuantidade->isEnabled()) edQuantidade->setText(z200 ? QStringLiteral("14336") : QStringLiteral("23936"));
}

void TFormZkFlashCopy::OperationChanged() {
    if (rdWrite->isChecked()) {
        edQuantidade->setText(QStringLiteral("(arquivo)"));
        edQuantidade->setEnabled(false);
    } else if (!edQuantidade->isEnabled()) {
        // Leaving write mode sets the count to "1", not to the CPU's default; the guard keeps an
        // existing count when the field was already enabled.
        edQuantidade->setText(QStringLiteral("1"));
        edQuantidade->setEnabled(true);
    }
}

void TFormZkFlashCopy::ChooseFile() {
    FileRequest request;
    request.filter = DialogFilter(FileFilter::FlashBinary);
    request.defaultSuffix = QStringLiteral("bin");
    // Write mode asks for an existing file to open; read mode asks for a name to save to.
    const QString name =
        rdWrite->isChecked() ? CurrentPrompter().openFileName(request) : CurrentPrompter().saveFileName(request);
    if (!name.isEmpty()) edFileName->setText(name);
}

bool TFormZkFlashCopy::Start() {
    btFile->setEnabled(false);
    btIniciar->setEnabled(false);
    const int operation = rdWrite->isChecked() ? 1 : 0;
    if (operation == 1) {
        // For a write the word count is taken from the file; on an error the field keeps
        // "(arquivo)" and that text goes to RunFlashCopy.
        const TZkFlashCopyPlan plan = CheckFlashCopy(1, edFileName->text(), edEndereco->text(), {}, false);
        if (plan.Error.isEmpty()) edQuantidade->setText(QString::number(plan.Words));
    }
    // The last argument is true only for the first CPU item, "Zlk 200".
    const bool ok = RunFlashCopy(*m_link, operation, edFileName->text(), edEndereco->text(), edQuantidade->text(),
                                 cboCPU->currentIndex() == 0);
    // The buttons come back whatever the result.
    btFile->setEnabled(true);
    btIniciar->setEnabled(true);
    return ok;
}
