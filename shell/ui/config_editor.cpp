/*
 * Builds the preferences dialog as five tabs over references to the shared configuration and
 * editor preferences; the dialog owns no data, so both records must outlive it. A non-spontaneous
 * show runs FormShow, which copies the records into the controls and the page format into the
 * working copy m_format. The page-format button edits only that copy. btOkClick writes the
 * controls and m_format back into the records and then accepts. Cancel only rejects, so every
 * change, m_format included, is dropped.
 */
#include "shell/ui/config_editor.h"

#include "model/base/data_types.h"
#include "model/base/prompter.h"
#include "shell/common_config.h"
#include "shell/config_records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each check box gets an object name so it can be found by name. It is added to the given layout,
// which becomes responsible for placing it.
QCheckBox* NewCheck(const char* name, const QString& caption, QLayout* layout) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// Checked gives 1 and unchecked gives 0, the byte values the records keep for their flags.
std::uint8_t Flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

} // namespace

TFormConfigEditor::TFormConfigEditor(TCommonConfig& config, TEditorPrefs& prefs, PageFormatEditor editPageFormat,
                                     QWidget* parent)
    : QDialog(parent), m_config(config), m_prefs(prefs), m_editPageFormat(std::move(editPageFormat)) {
    setObjectName(QStringLiteral("FormConfigEditor"));
    setWindowTitle(QStringLiteral("Configurações e Preferências"));
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Pages.
    auto* pages = new QWidget;
    auto* pagesLayout = new QVBoxLayout(pages);
    auto* form = new QFormLayout;
    edAutor = new QLineEdit;
    edAutor->setObjectName(QStringLiteral("edAutor"));
    // The same limit as the left(100) in btOkClick.
    edAutor->setMaxLength(100);
    form->addRow(QStringLiteral("&Autor:"), edAutor);
    cboZoom = new QComboBox;
    cboZoom->setObjectName(QStringLiteral("cboZoom"));
    // The box is editable, so any number can be typed; the list only offers values. btOkClick
    // reads the typed text, not the selected index.
    cboZoom->setEditable(true);
    cboZoom->addItems({QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("12"),
                       QStringLiteral("15"), QStringLiteral("20")});
    form->addRow(QStringLiteral("&Zoom inicial:"), cboZoom);
    pagesLayout->addLayout(form);
    chkPgViewGrid = NewCheck("chkPgViewGrid", QStringLiteral("Mostrar &grade"), pagesLayout);
    chkPgViewSeal = NewCheck("chkPgViewSeal", QStringLiteral("Mostrar &selo"), pagesLayout);
    btNewPageFormat = new QPushButton(QStringLiteral("Usar este &formato..."));
    btNewPageFormat->setObjectName(QStringLiteral("btNewPageFormat"));
    // An empty std::function converts to false, which keeps the button disabled.
    btNewPageFormat->setEnabled(bool(m_editPageFormat));
    connect(btNewPageFormat, &QPushButton::clicked, this, [this] {
        // The editor works on a copy: when it returns false the working format stays as it was,
        // and only a true return replaces it.
        TZkPageFormat copy = m_format;
        if (m_editPageFormat && m_editPageFormat(copy)) m_format = copy;
    });
    pagesLayout->addWidget(btNewPageFormat, 0, Qt::AlignLeft);
    pagesLayout->addStretch();
    PageControl->addTab(pages, QStringLiteral("&Páginas"));

    // Folders.
    auto* folders = new QWidget;
    auto* folderForm = new QFormLayout(folders);
    // edit and button are references to the member pointers, so each call fills the named members.
    const auto folderRow = [&](const char* editName, const char* buttonName, const QString& caption, QLineEdit*& edit,
                               QPushButton*& button) {
        edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(editName));
        button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QString::fromLatin1(buttonName));
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        // The label's mnemonic moves the focus to the edit (without a buddy it shows a literal "&").
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        folderForm->addRow(label, row);
        // The click lambda needs a pointer of its own, since the reference edit belongs to this
        // call.
        QLineEdit* target = edit;
        connect(button, &QPushButton::clicked, this, [this, target] { PickFolder(target); });
    };
    folderRow("edLibBasePath", "btLibBasePath", QStringLiteral("&Bibliotecas:"), edLibBasePath, btLibBasePath);
    folderRow("edProjBasePath", "btProjBasePath", QStringLiteral("P&rojetos:"), edProjBasePath, btProjBasePath);
    folderRow("edMacroPath", "btMacroPath", QStringLiteral("&Macros:"), edMacroPath, btMacroPath);
    PageControl->addTab(folders, QStringLiteral("&Diretórios"));

    // Compiler.
    auto* compiler = new QWidget;
    auto* compilerLayout = new QVBoxLayout(compiler);
    chkPreCompShowProgress =
        NewCheck("chkPreCompShowProgress", QStringLiteral("Mostrar o progresso da pré-compilação"), compilerLayout);
    compilerLayout->addStretch();
    PageControl->addTab(compiler, QStringLiteral("&Compilador"));

    // Device.
    auto* device = new QWidget;
    auto* deviceLayout = new QVBoxLayout(device);
    chkZLKAutoMonitor = NewCheck("chkZLKAutoMonitor", QStringLiteral("Iniciar a monitoração automaticamente"), deviceLayout);
    chkZLKAutoSenhaProg = NewCheck("chkZLKAutoSenhaProg",
                                   QStringLiteral("Enviar a senha de programação ao abrir a comunicação"), deviceLayout);
    chkZLKAutoStatusAftrerPsw = NewCheck(
        "chkZLKAutoStatusAftrerPsw", QStringLiteral("Ler o estado do Zlk após enviar a senha de programação"), deviceLayout);
    chkZLKSuccessSendMsg = NewCheck("chkZLKSuccessSendMsg",
                                    QStringLiteral("Avisar quando o envio do programa terminar com sucesso"), deviceLayout);
    chkZLKWarnBefProgram =
        NewCheck("chkZLKWarnBefProgram", QStringLiteral("Confirmar antes de enviar o programa"), deviceLayout);
    chkZLKAutoOpen232 =
        NewCheck("chkZLKAutoOpen232", QStringLiteral("Abrir a comunicação RS-232 automaticamente"), deviceLayout);
    chkMonitShowInternal =
        NewCheck("chkMonitShowInternal", QStringLiteral("Listar variáveis internas na monitoração"), deviceLayout);
    chkWarnDeviceChange =
        NewCheck("chkWarnDeviceChange", QStringLiteral("Avisar a troca automática do dispositivo alvo"), deviceLayout);
    auto* modelRow = new QFormLayout;
    cboDispositivoPadrao = new QComboBox;
    cboDispositivoPadrao->setObjectName(QStringLiteral("cboDispositivoPadrao"));
    // The item data holds the model number: FormShow selects by findData and btOkClick reads it
    // back with itemData, so the list order does not matter.
    cboDispositivoPadrao->addItem(ZkModelName(mdl200, false), int(mdl200));
    cboDispositivoPadrao->addItem(ZkModelName(mdl201, false), int(mdl201));
    modelRow->addRow(QStringLiteral("Dispositivo &padrão:"), cboDispositivoPadrao);
    deviceLayout->addLayout(modelRow);
    deviceLayout->addStretch();
    PageControl->addTab(device, QStringLiteral("Di&spositivo"));

    // Others.
    auto* others = new QWidget;
    auto* othersLayout = new QVBoxLayout(others);
    chkOutCheckNewVersion =
        NewCheck("chkOutCheckNewVersion", QStringLiteral("Verificar se há nova versão ao iniciar"), othersLayout);
    othersLayout->addStretch();
    PageControl->addTab(others, QStringLiteral("&Outros"));

    btOk = new QPushButton(QStringLiteral("Ok"));
    btOk->setObjectName(QStringLiteral("btOk"));
    // As the default button, OK answers Enter from any control.
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // OK goes through btOkClick, which stores everything before it accepts; Cancel rejects without
    // touching the records.
    connect(btOk, &QPushButton::clicked, this, &TFormConfigEditor::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
}

void TFormConfigEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored;
    // reloading then would wipe the edits not yet confirmed, so only a show made by the program
    // reloads.
    if (!event->spontaneous()) FormShow();
}

void TFormConfigEditor::FormShow() {
    // Each opening starts on the first tab.
    PageControl->setCurrentIndex(0);
    edAutor->setText(m_prefs.Author);
    chkPgViewGrid->setChecked(m_prefs.GridVisible != 0);
    chkPgViewSeal->setChecked(m_prefs.TitleBlockVisible != 0);
    // Example: a zoom of 15 selects "15"; a zoom of 8 is not in the list, so findText gives -1 and
    // the "10" entry is selected instead.
    int zoom = cboZoom->findText(QString::number(m_prefs.Zoom));
    if (zoom < 0) zoom = cboZoom->findText(QStringLiteral("10"));
    cboZoom->setCurrentIndex(zoom);
    // From here on the button edits m_format, and only btOkClick copies it back.
    m_format = m_prefs.PageFormat;
    edLibBasePath->setText(m_config.LibPath);
    edProjBasePath->setText(m_prefs.ProjectsFolder);
    edMacroPath->setText(m_config.MacroPath);

    const TConfigParams& p = m_config.Params;
    chkZLKAutoMonitor->setChecked(p.AutoMonitor != 0);
    chkZLKAutoStatusAftrerPsw->setChecked(p.AutoStatusAfterPassword != 0);
    chkZLKSuccessSendMsg->setChecked(p.SuccessSendMessage != 0);
    chkZLKAutoSenhaProg->setChecked(p.AutoSendPassword != 0);
    chkZLKAutoOpen232->setChecked(p.AutoOpenRS232 != 0);
    chkZLKWarnBefProgram->setChecked(p.WarnBeforeProgram != 0);
    chkMonitShowInternal->setChecked(p.ShowInternalVars != 0);
    chkPreCompShowProgress->setChecked(p.ShowPreCompileProgress != 0);
    chkWarnDeviceChange->setChecked(p.WarnDeviceChange != 0);
    // Only here does a flag count as on just when it equals 1; the other flags count as on for any
    // value other than zero.
    chkOutCheckNewVersion->setChecked(p.CheckNewVersion == 1);
    // A model that is not in the list gives -1 and leaves no entry selected; btOkClick then takes
    // item 1.
    cboDispositivoPadrao->setCurrentIndex(cboDispositivoPadrao->findData(int(p.DefaultModel)));
}

void TFormConfigEditor::PickFolder(QLineEdit* edit) {
    // The folder prompt opens at the folder already typed. An empty answer, as when the prompt is
    // cancelled, leaves the edit unchanged.
    const QString folder = CurrentPrompter().folderName(QStringLiteral("Selecione o diretório."), edit->text());
    if (!folder.isEmpty()) edit->setText(folder);
}

void TFormConfigEditor::btOkClick() {
    m_prefs.PageFormat = m_format;
    // The left(100) cut also covers text that was set without going through the edit's length
    // limit.
    m_prefs.Author = edAutor->text().left(100);
    m_prefs.GridVisible = Flag(chkPgViewGrid);
    m_prefs.TitleBlockVisible = Flag(chkPgViewSeal);
    bool ok = false;
    // Example: " 12 " trims to 12 and is stored; "12x" or an empty text fails toInt, so the zoom
    // becomes 10.
    const int zoom = cboZoom->currentText().trimmed().toInt(&ok);
    m_prefs.Zoom = ok ? std::uint16_t(zoom) : 10;
    m_config.LibPath = edLibBasePath->text();
    m_config.MacroPath = edMacroPath->text();
    // Only the projects folder is cut, at 128 characters; the library and macro folders are stored
    // as typed.
    m_prefs.ProjectsFolder = edProjBasePath->text().left(128);

    TConfigParams& p = m_config.Params;
    p.AutoMonitor = Flag(chkZLKAutoMonitor);
    p.AutoStatusAfterPassword = Flag(chkZLKAutoStatusAftrerPsw);
    p.SuccessSendMessage = Flag(chkZLKSuccessSendMsg);
    p.AutoSendPassword = Flag(chkZLKAutoSenhaProg);
    p.AutoOpenRS232 = Flag(chkZLKAutoOpen232);
    p.WarnBeforeProgram = Flag(chkZLKWarnBefProgram);
    p.ShowInternalVars = Flag(chkMonitShowInternal);
    p.ShowPreCompileProgress = Flag(chkPreCompShowProgress);
    p.WarnDeviceChange = Flag(chkWarnDeviceChange);
    p.CheckNewVersion = Flag(chkOutCheckNewVersion);
    // With nothing selected, item 1 is used, which is the second entry, mdl201.
    const int item = cboDispositivoPadrao->currentIndex() >= 0 ? cboDispositivoPadrao->currentIndex() : 1;
    p.DefaultModel = TZkModel(cboDispositivoPadrao->itemData(item).toInt());
    // Accepting comes last, after every record has been written.
    accept();
}
