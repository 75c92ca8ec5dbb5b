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

    bool btOkClick();

    QTreeWidget* LVLista;
    QPushButton* btOk;
    QCheckBox* chkDeleteOrigin;

private:
    TProjectPages& m_project;
    QPointer<QObject> m_target;
};

bool ShowRemovePageDialog(TProjectPages& project, const QString& fileName, QObject* target, QWidget* parent = nullptr);
