/*
 * Builds the "Projeto Zlk" dialog, which fills its fields from a copied file name and header. For
 * an existing project the file name and folder stay read-only. For a new one, OK first checks the
 * file name, asks about overwriting, and may create the folder. OK then writes the edits back into
 * the copies, and the caller reads them through FileName() and Header().
 */
#include "shell/ui/project_info_dialog.h"

#include "controls/ui/new_file_fields.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "shell/config_records.h"
#include "shell/editor_prefs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The name limit is applied twice: setMaxLength stops typing past it, and left() cuts it again on
// OK.
constexpr int kMaxName = 128;
// Notes are cut after the line breaks become CRLF, so each break costs two characters. For
// example, 300 characters with 150 breaks grow to 450, and the last 50 are lost.
constexpr int kMaxNotes = 400;

} // namespace

TFormProjInfoEdit::TFormProjInfoEdit(const QString& fileName, const TProjectFileHeader& header, bool isNew, QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_header(header), m_new(isNew) {
    setObjectName(QStringLiteral("FormProjInfoEdit"));
    setWindowTitle(QStringLiteral("Projeto Zlk"));

    edFileName = new QLineEdit;
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edPath = new QLineEdit;
    edPath->setObjectName(QStringLiteral("edPath"));
    edPrjName = new QLineEdit;
    edPrjName->setObjectName(QStringLiteral("edPrjName"));
    edPrjName->setMaxLength(kMaxName);
    mmNotes = new QPlainTextEdit;
    mmNotes->setObjectName(QStringLiteral("mmNotes"));
    cboTarget = new QComboBox;
    cboTarget->setObjectName(QStringLiteral("cboTarget"));
    btDefinir = new QPushButton(QStringLiteral("&Definir..."));
    btProcurar = new QPushButton(QStringLiteral("P&rocurar..."));

    auto* buttons = new QDialogButtonBox;
    btOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    btCancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    btOk->setDefault(true);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(btDefinir);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btProcurar);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Arquivo:"), fileRow);
    form->addRow(QStringLiteral("&Pasta:"), pathRow);
    // A row holding a layout gets no buddy by itself: the labels' letters go to the edits.
    static_cast<QLabel*>(form->labelForField(fileRow))->setBuddy(edFileName);
    static_cast<QLabel*>(form->labelForField(pathRow))->setBuddy(edPath);
    form->addRow(QStringLiteral("&Nome do projeto:"), edPrjName);
    form->addRow(QStringLiteral("Dispositivo &alvo:"), cboTarget);
    form->addRow(QStringLiteral("&Observações:"), mmNotes);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btDefinir, &QPushButton::clicked, this, &TFormProjInfoEdit::btDefinirClick);
    connect(btProcurar, &QPushButton::clicked, this, &TFormProjInfoEdit::btProcurarClick);

    // What FormShow sets.
    const bool existing = !m_new;
    edFileName->setReadOnly(existing);
    edPath->setReadOnly(existing);
    btDefinir->setEnabled(!existing);
    btProcurar->setEnabled(!existing);
    // Only the name part is shown. The folder goes to edPath.
    edFileName->setText(QFileInfo(m_fileName).fileName());
    // A new project starts in the folder of the last project used, else the projects folder.
    if (m_fileName.isEmpty() && m_new)
        edPath->setText(LastProjectFolder().isEmpty() ? EditorPrefs().ProjectsFolder : LastProjectFolder());
    else
        edPath->setText(WithoutTrailingSeparator(QFileInfo(m_fileName).absolutePath()));
    edPrjName->setText(m_header.Name);
    // The header stores CRLF. The editor works with LF, and btOkClick converts the text back.
    mmNotes->setPlainText(QString(m_header.Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    cboTarget->addItem(QStringLiteral("Zlk Série 200"), 1);
    cboTarget->addItem(QStringLiteral("Zlk Série 201"), 2);
    // A model of 0 is shown as 2 ("Série 201"). m_shownModel keeps what was shown, so OK warns
    // only when the user picks another target. Keeping 201 on a header with 0 stores 2 with no
    // warning.
    m_shownModel = m_header.Model == 0 ? 2 : m_header.Model;
    // A model with no entry gives index -1, so nothing is selected, and OK then asks for a target.
    cboTarget->setCurrentIndex(cboTarget->findData(int(m_shownModel)));
    edPrjName->setFocus();
}

void TFormProjInfoEdit::btDefinirClick() {
    ChooseNewFile(edPath, edFileName, DialogFilter(FileFilter::Project), QStringLiteral("zkp"));
}

void TFormProjInfoEdit::btProcurarClick() {
    ChooseNewFileFolder(edPath, QStringLiteral("Selecione a pasta onde deseja gravar o novo arquivo de projeto."));
}

// The steps run in order: the name is required, then an existing file must be confirmed, then a
// missing folder may be created. Any refusal or failure returns false and leaves m_fileName as it
// was.
bool TFormProjInfoEdit::CheckNewFile() {
    const NewFileFields fields = ReadNewFileFields(edPath, edFileName, QStringLiteral("zkp"));
    if (fields.name.isEmpty()) {
        AskWarning(QStringLiteral("Preencha o nome do arquivo de projeto."), 0, true);
        edFileName->setFocus();
        return false;
    }
    const QString& folder = fields.folder;
    const QString path = fields.path();
    // A yes here still goes on to the folder check; the file is not removed here.
    if (QFileInfo::exists(path) &&
        !Ask(QStringLiteral("O arquivo especificado já existe!\r\n\r\nDeseja substituí-lo pelo novo?"), 0, true, false))
        return false;
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString question = QStringLiteral("O diretório especificado\r\n(") + u'"' + folder + u'"' +
                                 QStringLiteral(")") + QStringLiteral("\r\n") + QStringLiteral("não existe.") +
                                 QStringLiteral("\r\n\r\n") + QStringLiteral("Deseja criar este diretório?");
        if (!Ask(question, 0, true, true)) return false;
        // mkpath also creates any missing parent folders.
        if (!QDir().mkpath(folder)) {
            ShowError(QStringLiteral("Erro ao tentar criar diretório."));
            return false;
        }
    }
    // The stored name is made absolute only after every check has passed.
    m_fileName = QFileInfo(path).absoluteFilePath();
    return true;
}

bool TFormProjInfoEdit::btOkClick() {
    // Only a new project has a file to check; an existing one keeps its name.
    if (m_new && !CheckNewFile()) return false;
    if (cboTarget->currentIndex() < 0) {
        ShowError(QStringLiteral("Defina o dispositivo alvo."));
        cboTarget->setFocus();
        return false;
    }
    m_header.Name = edPrjName->text().left(kMaxName);
    const auto model = std::uint32_t(cboTarget->currentData().toInt());
    m_header.Model = model;
    m_header.Notes = mmNotes->toPlainText().replace(u'\n', QStringLiteral("\r\n")).left(kMaxNotes);
    // The warning only informs: the dialog still accepts with the new target.
    if (model != m_shownModel)
        AskWarning(QStringLiteral("A alteração do dispositivo alvo pode gerar falhas de compilação por "
                                  "incompatibilidade dos fontes pré-existentes no projeto."),
                   0, true);
    // The copies are already updated, so the caller can read them once exec returns Accepted.
    accept();
    return true;
}
