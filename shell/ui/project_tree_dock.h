#pragma once

// "Fontes do Projeto": the dockable tree of the open project (the project at the root, one
// child per page) with its pop-up menu. The project itself is a TProjectSources; this window
// shows it, runs the project dialog for it and sends the main window WM_SRC_CLOSEPAGES and
// WM_SRC_OPENPAGE (platform/win_message.h, lParam = the file name as a QString).

#include "controls/ui/dock_framework.h"
#include "shell/collaborators.h"
#include "shell/project_sources.h"

#include <QPointer>

#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TFormProjInfoEdit;

class TFormDockPrjSources : public TVexaDockableForm {
    Q_OBJECT
public:
    explicit TFormDockPrjSources(QWidget* parent = nullptr);
    ~TFormDockPrjSources() override;

    // The window that receives WM_SRC_ messages (the main window).
    void SetMessageTarget(QObject* target) { m_target = target; }
    // The main window's actions for the pop-up menu (acNewPage, acPrjAddPage, acPrjRemovePage,
    // acPrjEditInfo, acProjSave, acProjClose), in that order.
    void SetPopupActions(const QList<QAction*>& actions);
    // Runs the project dialog (exec by default; tests drive it themselves).
    std::function<bool(TFormProjInfoEdit&)> RunProjInfoDialog;

    TProjectSources& Project() { return m_project; }
    const TProjectSources& Project() const { return m_project; }
    // What the main window reads.
    bool ProjectOpen() const { return m_project.ProjectOpen; }
    bool Modified() const { return m_project.Modified; }
    std::uint32_t TargetModel() const { return m_project.Header.Model; }
    const QString& ProjectFileName() const { return m_project.FileName; }

    bool NewProject() { return m_project.NewProject(); }
    bool OpenProject(const QString& fileName) { return m_project.OpenProject(fileName); }
    bool SaveProject() { return m_project.SaveProject(); }
    bool SaveAs() { return m_project.SaveAs(); }
    bool CloseProject() { return m_project.CloseProject(); }
    void DiscardProject() { m_project.DiscardProject(); }
    bool EditProjectInfo(bool isNew) { return m_project.EditProjectInfo(isNew); }
    bool AddPage(const QString& fileName) { return m_project.AddPage(fileName); }
    bool RemovePage(const QString& fileName) { return m_project.RemovePage(fileName); }
    bool RenamePage(const QString& oldName, const QString& newName) { return m_project.RenamePage(oldName, newName); }
    bool ContainsPage(const QString& fileName) const { return m_project.ContainsPage(fileName); }
    int GetPageCount() const { return m_project.GetPageCount(); }
    QString GetPagePath(int index) const { return m_project.GetPagePath(index); }
    QString GetPageFullPath(const QString& relative) const { return m_project.GetPageFullPath(relative); }
    QString GetPageRelativePath(const QString& absolute) const { return m_project.GetPageRelativePath(absolute); }
    bool BuildTree(bool ask) { return m_project.BuildTree(ask); }
    // Selects the page's node; false when the tree does not show it.
    bool SelectPage(const QString& fileName);
    QTreeWidgetItem* FindPageNode(const QString& fileName) const;
    void ClearTree();

    // Double click or "Abrir página" on a page node.
    void OpenSelectedPage();

    QTreeWidget* VSourcesList;
    QMenu* PopMenuPrjSources;
    QAction* miOpenPage;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillTree();
    void ShowPopup(const QPoint& pos);

    TProjectSources m_project;
    QPointer<QObject> m_target;
    QList<QPointer<QAction>> m_popupActions;
    bool m_opening = false;
};

// The project tree as the main window owns it (shell/collaborators.h).
class DockProjectTree final : public ProjectTreeWindow {
public:
    explicit DockProjectTree(QWidget* owner);
    ~DockProjectTree() override;
    bool closeProjectQuery() override;
    void closeWindow() override;
    void showWindow() override;
    bool openProject(const QString& fileName) override;
    TZkModel projectModel() const override;
    bool ownsPage(const QString& fileName) const override;
    void selectPage(const QString& fileName) override;
    TFormDockPrjSources* Form() const { return m_form; }

private:
    QPointer<TFormDockPrjSources> m_form;
};

// Tree images: 0 project, 1 page.
QIcon ProjectTreeImage(int index);
