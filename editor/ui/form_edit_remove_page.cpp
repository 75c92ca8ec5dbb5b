/*
 * Lists every page of the project with its full file path and preselects the one whose file name
 * matches fileName. On Remover it asks the target to close that page's window, takes the page out
 * of the project and, when the box is ticked and the user confirms, moves the file to the trash.
 * btOkClick blocks a second start while RemoveSelectedPage runs its questions and the close
 * message. The dialog closes with OK only when RemoveSelectedPage returns true.
 */
#include "editor/ui/form_edit_remove_page.h"

#include "editor/logging.h"
#include "editor/project_pages.h"
#include "model/base/message_boxes.h"
#include "platform/win_message.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t kClosePages = 0x53C; // WM_SRC_CLOSEPAGES

// Returns the last path component, trimmed, and treats backslashes as separators too:
// "C:\proj\Main.zkg" gives "Main.zkg". A path with no separator comes back whole, because
// lastIndexOf gives -1 and mid(0) keeps everything.
QString NameOf(const QString& path) {
    QString slashed = path;
    slashed.replace(u'\\', u'/');
    return slashed.mid(slashed.lastIndexOf(u'/') + 1).trimmed();
}

} // namespace

TFormEditRemovePage::TFormEditRemovePage(TProjectPages& project, const QString& fileName, QObject* target, QWidget* parent)
    : QDialog(parent), m_project(project), m_target(target) {
    setObjectName(QStringLiteral("FormEditRemovePage"));
    setWindowTitle(QStringLiteral("Remover Página Zlk"));

    auto* caption = new QLabel(QStringLiteral("&Páginas no Projeto"));
    LVLista = new QTreeWidget;
    LVLista->setObjectName(QStringLiteral("LVLista"));
    LVLista->setColumnCount(2);
    LVLista->setHeaderLabels({QStringLiteral("Página"), QStringLiteral("Arquivo")});
    LVLista->setRootIsDecorated(false);
    caption->setBuddy(LVLista);
    chkDeleteOrigin = new QCheckBox(QStringLiteral("E&xcluir o arquivo de origem"));
    auto* buttons = new QDialogButtonBox;
    btOk = buttons->addButton(QStringLiteral("&Remover"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(LVLista);
    layout->addWidget(chkDeleteOrigin);
    layout->addWidget(buttons);

    // An empty fileName selects no row. Otherwise the match ignores case and folders, so the last
    // page with that file name in any folder ends up current.
    const QString wanted = NameOf(fileName);
    for (int i = 0; i < m_project.GetPageCount(); ++i) {
        const QString full = m_project.GetPageFullPath(m_project.GetPagePath(i));
        auto* row = new QTreeWidgetItem(LVLista, QStringList{NameOf(full), full});
        if (!wanted.isEmpty() && NameOf(full).compare(wanted, Qt::CaseInsensitive) == 0) LVLista->setCurrentItem(row);
    }
    // With no pages there is nothing to remove, so Remover starts disabled.
    btOk->setEnabled(LVLista->topLevelItemCount() > 0);
}

bool TFormEditRemovePage::btOkClick() {
    // The button stays off while a removal runs: the questions and the page window's closing
    // run event loops of their own, and a second click must not start a second removal.
    if (m_removing) return false;
    m_removing = true;
    btOk->setEnabled(false);
    const bool removed = RemoveSelectedPage();
    m_removing = false;
    if (removed)
        accept();
    else
        btOk->setEnabled(LVLista->topLevelItemCount() > 0);
    return removed;
}

bool TFormEditRemovePage::RemoveSelectedPage() {
    QTreeWidgetItem* row = LVLista->currentItem();
    // A row can stay current after its selection was cleared, so it must be both current and
    // selected.
    if (!row || !row->isSelected()) {
        AskWarning(QStringLiteral("Selecione a página que deseja remover."), 0, true);
        LVLista->setFocus();
        return false;
    }
    const QString name = row->text(0);
    if (!Ask(QStringLiteral("Confirma remover a página ") + u'"' + name + u'"' + QStringLiteral(" do projeto ?")))
        return false;
    const QString path = row->text(1);
    // Its window is asked to close (not forced: wParam 0, the file in lParam).
    if (SendWinMessage(m_target, kClosePages, 0, path) == -1) return false;
    // The file is offered for trashing only after RemovePage succeeded and the user answered a
    // second question. A failed move to the trash is logged and reported.
    if (m_project.RemovePage(path) && chkDeleteOrigin->isChecked() &&
        Ask(QStringLiteral("Tem certeza que também deseja apagar o arquivo\r\n\r\n") + path + QStringLiteral(" ?"), 0, false,
            false)) {
        if (!QFile::moveToTrash(path)) {
            qCWarning(lcEditor) << "Could not move" << path << "to the trash";
            ShowError(QStringLiteral("Não foi possível enviar o arquivo ") + path + QStringLiteral(" para a lixeira."));
        }
    }
    // Once the close message got through, the dialog closes with OK whatever RemovePage and the
    // trash move returned.
    return true;
}

// Shows the dialog modally and returns true only when it ended with OK.
bool ShowRemovePageDialog(TProjectPages& project, const QString& fileName, QObject* target, QWidget* parent) {
    TFormEditRemovePage dialog(project, fileName, target, parent);
    return dialog.exec() == QDialog::Accepted;
}
