#pragma once

#include "model/base/prompter.h"

// Message boxes and file dialogs in Qt widgets. Boxes are built by hand rather than with
// QMessageBox so the Help button can open its topic and leave the box up.
class QtPrompter final : public Prompter {
public:
    int showBox(const BoxRequest& box) override;
    QString openFileName(const FileRequest& request) override;
    QStringList openFileNames(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QString folderName(const QString& caption, const QString& directory) override;
};

class QDialog;
class QWidget;
// Builds the dialog of a box (not shown). Used by QtPrompter and by tests that drive it.
QDialog* CreateBoxDialog(const BoxRequest& box, QWidget* parent);
