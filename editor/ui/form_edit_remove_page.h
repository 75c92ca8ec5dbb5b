#pragma once

// "Remover Página Zlk": takes a page out of the project after its window agreed to close, and
// optionally sends its file to the desktop's trash.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TProjectPages;

class TFormEditRemovePage final : public QDialog {
    Q_OBJECT
public:
    // Target receives WM_SRC_CLOSEPAGES for the page's file (the main window).
    TFormEditRemovePage(TProjectPages& project, const QString& fileName, QObject* target, QWidget* parent = nullptr);

    // Removes the selected page; false when nothing was removed (also while a removal runs).
    bool btOkClick();

    QTreeWidget* LVLista;
    QPushButton* btOk;
    QCheckBox* chkDeleteOrigin;

private:
    bool RemoveSelectedPage();

    TProjectPages& m_project;
    bool m_removing = false;
    QPointer<QObject> m_target;
};

bool ShowRemovePageDialog(TProjectPages& project, const QString& fileName, QObject* target, QWidget* parent = nullptr);
