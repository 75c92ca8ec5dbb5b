/*
 * Draws the two tree icons and builds the "Fontes do Projeto" dock, which shows a TProjectSources
 * as a root node with one child per page. The project reports changes through callbacks: a tree
 * change refills the widget, a page-close request becomes a message to the target, and an info
 * edit runs the project dialog. Opening a page likewise becomes a message carrying the page's full
 * path. DockProjectTree owns the form through a QPointer and passes the ProjectTreeWindow calls to
 * it, doing nothing when the form is gone.
 */
#include "shell/ui/project_tree_dock.h"

#include "platform/win_message.h"
#include "shell/logging.h"
#include "shell/ui/project_info_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>

namespace {

// The role under which a page node keeps its project entry, used to find the page and to build its
// full path.
constexpr int kEntryRole = Qt::UserRole + 1;
// The main window's messages (editor/src_messages.h names them WM_SRC_CLOSEPAGES and
// WM_SRC_OPENPAGE).
constexpr std::uint32_t kClosePages = 0x53C;
constexpr std::uint32_t kOpenPage = 0x53D;
// Entries stored in nodes are cut to this many characters.
constexpr int kMaxEntryChars = 256;

// Index 0 draws a folder; any other index draws a page. The half-pixel coordinates put the
// one-pixel pen lines on pixel centres, so antialiasing keeps them sharp.
QPixmap DrawImage(int index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        // A folder.
        p.setPen(QColor(130, 100, 20));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    } else {
        // A sheet with a small diagram.
        p.setPen(QColor(70, 70, 70));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setBrush(QColor(60, 110, 200));
        p.drawRect(QRectF(4.5, 4.5, 3, 3));
        p.drawRect(QRectF(8.5, 9.5, 3, 3));
        p.drawLine(QPointF(7.5, 6), QPointF(10, 6));
        p.drawLine(QPointF(10, 6), QPointF(10, 9.5));
    }
    return pixmap;
}

} // namespace

QIcon ProjectTreeImage(int index) {
    // Drawn once, on the first call, and shared afterwards.
    static const QIcon images[2] = {QIcon(DrawImage(0)), QIcon(DrawImage(1))};
    return images[index == 0 ? 0 : 1];
}

TFormDockPrjSources::TFormDockPrjSources(QWidget* parent) : TVexaDockableForm(parent) {
    setObjectName(QStringLiteral("FormDockPrjSources"));
    setWindowTitle(QStringLiteral("Fontes do Projeto"));
    setWindowIcon(ProjectTreeImage(0));

    VSourcesList = new QTreeWidget;
    VSourcesList->setObjectName(QStringLiteral("VSourcesList"));
    VSourcesList->setHeaderHidden(true);
    VSourcesList->setColumnCount(1);
    // A custom policy makes a right click emit customContextMenuRequested, which ShowPopup
    // handles.
    VSourcesList->setContextMenuPolicy(Qt::CustomContextMenu);
    setWidget(VSourcesList);

    PopMenuPrjSources = new QMenu(this);
    PopMenuPrjSources->setObjectName(QStringLiteral("PopMenuPrjSources"));
    miOpenPage = PopMenuPrjSources->addAction(QStringLiteral("Abrir página"));
    connect(miOpenPage, &QAction::triggered, this, &TFormDockPrjSources::OpenSelectedPage);
    connect(VSourcesList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The root has no parent, so double-clicking it opens nothing.
        if (item && item->parent()) OpenSelectedPage();
    });
    connect(VSourcesList, &QWidget::customContextMenuRequested, this, &TFormDockPrjSources::ShowPopup);
    // Docking anywhere rebuilds the tree without asking.
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { m_project.BuildTree(false); });
    connect(this, &QDockWidget::topLevelChanged, this, [this] { m_project.BuildTree(false); });

    // The default runs the dialog modally.
    RunProjInfoDialog = [](TFormProjInfoEdit& dialog) { return dialog.exec() == QDialog::Accepted; };
    m_project.OnTreeChanged = [this] { FillTree(); };
    m_project.OnClosePages = [this](std::intptr_t wParam, const QString& file) {
        // The file name travels as the message's lParam, and the project receives the message's
        // result.
        return SendWinMessage(m_target, kClosePages, wParam, file);
    };
    m_project.OnEditInfo = [this](bool isNew) {
        // The dialog works on copies. They are taken back only when it is accepted, and the file
        // name only for a new project, whose name the dialog lets the user choose.
        TFormProjInfoEdit dialog(m_project.FileName, m_project.Header, isNew, this);
        if (!RunProjInfoDialog || !RunProjInfoDialog(dialog)) return false;
        m_project.Header = dialog.Header();
        if (isNew) m_project.FileName = dialog.FileName();
        return true;
    };
}

TFormDockPrjSources::~TFormDockPrjSources() {
    // These two callbacks point into this window. Clearing them stops m_project, which is
    // destroyed after this body, from calling back into it.
    m_project.OnTreeChanged = nullptr;
    m_project.OnClosePages = nullptr;
}

void TFormDockPrjSources::SetPopupActions(const QList<QAction*>& actions) {
    // Actions from an earlier call are removed first; the QPointer skips any already deleted.
    for (const auto& action : m_popupActions)
        if (action) PopMenuPrjSources->removeAction(action);
    m_popupActions.clear();
    if (!actions.isEmpty()) PopMenuPrjSources->addSeparator();
    for (QAction* action : actions) {
        PopMenuPrjSources->addAction(action);
        m_popupActions << action;
    }
}

void TFormDockPrjSources::ClearTree() { VSourcesList->clear(); }

void TFormDockPrjSources::FillTree() {
    ClearTree();
    // The tree stays empty unless a project is open or loading.
    if (!m_project.ProjectOpen && !m_project.Loading) return;
    auto* root = new QTreeWidgetItem(VSourcesList, QStringList{m_project.RootText()});
    root->setIcon(0, ProjectTreeImage(0));
    for (const QString& entry : m_project.Shown) {
        auto* node = new QTreeWidgetItem(root, QStringList{PageFileNameOf(entry)});
        node->setIcon(0, ProjectTreeImage(1));
        // The node keeps the entry itself, cut to kMaxEntryChars, while its text shows only the
        // file name and its tooltip the full path.
        node->setData(0, kEntryRole, entry.left(kMaxEntryChars));
        node->setToolTip(0, m_project.GetPageFullPath(entry));
    }
    VSourcesList->expandAll();
}

QTreeWidgetItem* TFormDockPrjSources::FindPageNode(const QString& fileName) const {
    QTreeWidgetItem* root = VSourcesList->topLevelItem(0);
    if (!root) return nullptr;
    const QString name = PageFileNameOf(fileName);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        // Both sides go through PageFileNameOf and are compared case-insensitively, so the first
        // child whose name matches wins whatever its folder.
        if (PageFileNameOf(node->data(0, kEntryRole).toString()).compare(name, Qt::CaseInsensitive) == 0) return node;
    }
    return nullptr;
}

bool TFormDockPrjSources::SelectPage(const QString& fileName) {
    QTreeWidgetItem* node = FindPageNode(fileName);
    if (!node) return false;
    VSourcesList->setCurrentItem(node);
    return true;
}

void TFormDockPrjSources::OpenSelectedPage() {
    QTreeWidgetItem* node = VSourcesList->currentItem();
    if (!node || !node->parent()) return;
    // Opening a page may ask questions or report errors; a double click that arrives meanwhile
    // is ignored rather than starting a second open of the page half way through the first.
    if (m_opening) return;
    m_opening = true;
    // The stored entry is turned back into a full path for the message.
    const QString path = m_project.GetPageFullPath(node->data(0, kEntryRole).toString());
    SendWinMessage(m_target, kOpenPage, 0, path);
    m_opening = false;
}

void TFormDockPrjSources::ShowPopup(const QPoint& pos) {
    QTreeWidgetItem* node = VSourcesList->itemAt(pos);
    // A right click on a node makes it current, so the menu's actions work on that node. On empty
    // space the selection is left unchanged.
    if (node) VSourcesList->setCurrentItem(node);
    // "Abrir página" is enabled only on a page node, not on the root or empty space.
    miOpenPage->setEnabled(node && node->parent());
    // The position arrives in viewport coordinates, so it is mapped from the viewport to global
    // coordinates.
    PopMenuPrjSources->popup(VSourcesList->viewport()->mapToGlobal(pos));
}

void TFormDockPrjSources::closeEvent(QCloseEvent* event) {
    // Closing hides the window; it lives with the main window.
    event->ignore();
    hide();
}

// The owner is both the form's parent and the target of its messages.
DockProjectTree::DockProjectTree(QWidget* owner) : m_form(new TFormDockPrjSources(owner)) {
    m_form->SetMessageTarget(owner);
}

DockProjectTree::~DockProjectTree() = default;

// With no form there is nothing to close, so the close may go on.
bool DockProjectTree::closeProjectQuery() { return !m_form || m_form->CloseProject(); }

void DockProjectTree::closeWindow() {
    if (m_form) m_form->close();
}

void DockProjectTree::showWindow() {
    if (m_form) m_form->ShowDockable(true);
}

bool DockProjectTree::openProject(const QString& fileName) { return m_form && m_form->OpenProject(fileName); }

TZkModel DockProjectTree::projectModel() const {
    const TFormDockPrjSources* form = m_form;
    // With no form or no open project the model is 0.
    return form && form->ProjectOpen() ? TZkModel(form->TargetModel()) : TZkModel(0);
}

bool DockProjectTree::ownsPage(const QString& fileName) const {
    const TFormDockPrjSources* form = m_form;
    return form && form->ProjectOpen() && form->ContainsPage(fileName);
}

void DockProjectTree::selectPage(const QString& fileName) {
    if (m_form) m_form->SelectPage(fileName);
}
