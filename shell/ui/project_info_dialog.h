#pragma once

// "Projeto Zlk": creates a project (file name, folder, name, target, notes) or edits the
// header of an open one (file name and folder then read-only). Works on copies; the caller
// takes them back when the dialog closes with OK.

#include "shell/project_file.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormProjInfoEdit final : public QDialog {
    Q_OBJECT
public:
    TFormProjInfoEdit(const QString& fileName, const TProjectFileHeader& header, bool isNew, QWidget* parent = nullptr);

    // What OK checks and stores; true when the dialog may close with OK (it then has).
    bool btOkClick();
    void btDefinirClick();
    void btProcurarClick();

    const QString& FileName() const { return m_fileName; }
    const TProjectFileHeader& Header() const { return m_header; }

    QLineEdit* edFileName;
    QLineEdit* edPath;
    QLineEdit* edPrjName;
    QPlainTextEdit* mmNotes;
    QComboBox* cboTarget;
    QPushButton* btDefinir;
    QPushButton* btProcurar;
    QPushButton* btOk;
    QPushButton* btCancel;

private:
    bool CheckNewFile();

    QString m_fileName;
    TProjectFileHeader m_header;
    bool m_new;
    std::uint32_t m_shownModel;
};
