/*
 * Makes a new page file from a file name, a folder and a header that the user may edit in the page
 * properties dialog. On OK the page is created in one of two ways: the caller's CreateWindow saves
 * it and returns its hidden window, or this dialog saves an empty page and asks the target to open
 * it. If the page should join the project and AddPage fails, the window is discarded. The file
 * that stood there before is then written back, or else the new file is removed. m_header is set
 * fresh at construction, replaced by btPropriedadesClick and used by btOkClick.
 */
#include "editor/ui/form_new_page.h"

#include "controls/ui/dialog_buttons.h"
#include "controls/ui/new_file_fields.h"
#include "editor/logging.h"
#include "editor/project_pages.h"
#include "editor/ui/form_edit_source_props.h"
#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "platform/clock.h"
#include "platform/file_saver.h"
#include "platform/win_message.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kOpenPage = 0x53D; // WM_SRC_OPENPAGE

} // namespace

TFormNewPage::TFormNewPage(TProjectPages* project, QObject* target, TCreatePageWindow createWindow, QWidget* parent)
    : QDialog(parent), m_project(project), m_target(target), m_createWindow(std::move(createWindow)) {
    setObjectName(QStringLiteral("FormNewPage"));
    setWindowTitle(QStringLiteral("Nova Página"));
    // RunDialog is public so a caller can replace the modal run; the default reports true only for
    // OK.
    RunDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

    // A fresh header made today.
    TZkPageSource::InitPageHeader(m_header);
    // The creation time is today at midnight as a day count, the same form the properties dialog
    // writes back.
    m_header.CreationTime = DateTimeToDayCount(QDateTime(SystemClockInUse().now().date(), QTime(0, 0)));

    edFileName = new QLineEdit;
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edPath = new QLineEdit;
    edPath->setObjectName(QStringLiteral("edPath"));
    btDefinir = new QPushButton(QStringLiteral("&Definir..."));
    btProcurar = new QPushButton(QStringLiteral("P&rocurar..."));
    btPropriedades = new QPushButton(QStringLiteral("Propri&edades da página..."));
    chkAddToProject = new QCheckBox(QStringLiteral("&Incluir no projeto atual"));
    // Without a project the box is unticked and disabled. btOkClick also checks m_project, so the
    // box alone never leads to a null project.
    chkAddToProject->setEnabled(m_project != nullptr);
    chkAddToProject->setChecked(m_project != nullptr);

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
    QDialogButtonBox* buttons = OkCancelButtons(this, [this] { btOkClick(); });
    connect(btDefinir, &QPushButton::clicked, this, &TFormNewPage::btDefinirClick);
    connect(btProcurar, &QPushButton::clicked, this, &TFormNewPage::btProcurarClick);
    connect(btPropriedades, &QPushButton::clicked, this, &TFormNewPage::btPropriedadesClick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(btPropriedades);
    layout->addWidget(chkAddToProject);
    layout->addWidget(buttons);

    // The default folder is the project file's folder without a trailing separator. When there is
    // no project or its file name is empty, the process's current directory is used.
    const QString projectFile = m_project ? m_project->ProjectFileName() : QString();
    edPath->setText(projectFile.isEmpty() ? QDir::currentPath()
                                          : WithoutTrailingSeparator(QFileInfo(projectFile).absolutePath()));
    edFileName->setFocus();
}

void TFormNewPage::btDefinirClick() {
    ChooseNewFile(edPath, edFileName, DialogFilter(FileFilter::Page), QStringLiteral("zkg"));
}

void TFormNewPage::btProcurarClick() {
    ChooseNewFileFolder(edPath, QStringLiteral("Selecione a pasta onde deseja gravar o novo arquivo de página."));
}

void TFormNewPage::btPropriedadesClick() {
    // Runs with no page, so there is no fit check, and without the statistics tab. The header is
    // replaced only when RunDialog reports OK, so a Cancel keeps earlier edits.
    TFormEditSourceProps props(m_header, nullptr, TPageCounts{}, false, this);
    if (RunDialog && RunDialog(props)) m_header = props.Header();
}

bool TFormNewPage::btOkClick() {
    // Reads the name and folder with "zkg" as the file suffix, and refuses an empty name before
    // any file is touched.
    const NewFileFields fields = ReadNewFileFields(edPath, edFileName, QStringLiteral("zkg"));
    if (fields.name.isEmpty()) {
        AskWarning(QStringLiteral("Preencha o nome do arquivo para a nova página."), 0, true);
        edFileName->setFocus();
        return false;
    }
    const QString& name = fields.name;
    // The path is made absolute so that the existence check, ContainsPage and AddPage all see the
    // same string.
    const QString path = QFileInfo(fields.path()).absoluteFilePath();
    // Replacing an existing file needs a yes; the check below stops only a page that is already in
    // the project.
    if (QFileInfo::exists(path) &&
        !Ask(QStringLiteral("O arquivo especificado já existe!\r\n\r\nDeseja substituí-lo pelo novo ?"), 0, true, false))
        return false;
    const bool addToProject = m_project && chkAddToProject->isChecked();
    if (addToProject && m_project->ContainsPage(path)) {
        AskWarning(QStringLiteral("Uma página Zlk chamada") + u'"' + name + u'"' +
                       QStringLiteral(" já existe neste projeto."),
                   0, true);
        edFileName->setFocus();
        return false;
    }

    // A page that is written but cannot join the project must not stay behind: the file that
    // was there before (the user agreed to replace it) is put back, else the new one removed.
    const bool existed = QFileInfo::exists(path);
    QByteArray previous;
    bool keptPrevious = false;
    if (existed) {
        QFile old(path);
        keptPrevious = old.open(QIODevice::ReadOnly);
        if (keptPrevious) previous = old.readAll();
        keptPrevious = keptPrevious && old.error() == QFileDevice::NoError;
        if (!keptPrevious)
            qCWarning(lcEditor) << "The page file" << path << "to be replaced cannot be read:" << old.errorString();
    }
    QWidget* window = nullptr;
    if (m_createWindow) {
        window = m_createWindow(m_header, path);
        // A null window means CreateWindow failed and, by its contract, left nothing behind; the
        // dialog stays open.
        if (!window) return false;
    } else {
        // No page window maker: the page file is written here and the main window opens it.
        TZkPageSource page;
        page.SetHeader(m_header);
        bool saved = false;
        // A false return and an exception both count as a failed save. Exceptions are only logged,
        // and the dialog stays open.
        try {
            saved = page.SaveToFile(path);
        } catch (const EZkError& e) {
            qCWarning(lcEditor) << "New page" << path << "not saved:" << e.message();
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "New page" << path << "not saved:" << e.what();
        }
        if (!saved) return false;
    }
    // AddPage runs only after the file exists on disk. If it fails, the window is closed and
    // deleted and the file is removed or given its old bytes back, and the dialog stays open.
    if (addToProject && !m_project->AddPage(path)) {
        if (window) {
            window->close();
            delete window;
        }
        QString reason;
        if (!existed) {
            QFile::remove(path);
        } else if (keptPrevious && !SaveFileBytes(path, previous, &reason)) {
            // The new page stays whole in its place; the user is told the old one did not come back.
            qCWarning(lcEditor) << "The page file" << path << "could not be put back:" << reason;
            ShowError(
                WithReason(QStringLiteral("Não foi possível restaurar o conteúdo anterior do arquivo ") + path, reason));
        }
        return false;
    }
    // FileName() is set only on this success path, so it stays empty after Cancel or any failure.
    m_fileName = path;
    if (window)
        window->show();
    else
        SendWinMessage(m_target, kOpenPage, 0, path);
    accept();
    return true;
}

// Shows the dialog modally and returns true only when a page was made and then shown or sent to be
// opened.
bool ShowNewPageDialog(TProjectPages* project, QObject* target, TCreatePageWindow createWindow, QWidget* parent) {
    TFormNewPage dialog(project, target, std::move(createWindow), parent);
    return dialog.exec() == QDialog::Accepted;
}
