#pragma once

// "Nova Página": a new page file (name, folder, header) made at once, optionally added to the
// open project, and opened in a page window.

#include "model/files/page_source.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TProjectPages;

// Makes the page window of a new page: the page gets Header, is saved as FileName and the
// window is returned still hidden; nullptr (nothing left behind) when that failed.
using TCreatePageWindow = std::function<QWidget*(const TZkPageHeader& header, const QString& fileName)>;

class TFormNewPage final : public QDialog {
    Q_OBJECT
public:
    // Project may be nullptr. Without CreateWindow the page file is written here and the main
    // window (Target) is asked to open it (WM_SRC_OPENPAGE).
    TFormNewPage(TProjectPages* project, QObject* target, TCreatePageWindow createWindow, QWidget* parent = nullptr);

    bool btOkClick();
    void btDefinirClick();
    void btProcurarClick();
    void btPropriedadesClick();
    // Runs the page properties (exec by default).
    std::function<bool(QDialog&)> RunDialog;

    const TZkPageHeader& Header() const { return m_header; }
    // The page file made, after OK.
    const QString& FileName() const { return m_fileName; }

    QLineEdit* edFileName;
    QLineEdit* edPath;
    QPushButton* btDefinir;
    QPushButton* btProcurar;
    QPushButton* btPropriedades;
    QCheckBox* chkAddToProject;

private:
    TProjectPages* m_project;
    QPointer<QObject> m_target;
    TCreatePageWindow m_createWindow;
    TZkPageHeader m_header;
    QString m_fileName;
};

bool ShowNewPageDialog(TProjectPages* project, QObject* target, TCreatePageWindow createWindow = {},
                       QWidget* parent = nullptr);
