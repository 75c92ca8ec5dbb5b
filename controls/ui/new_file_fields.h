#pragma once

// The file name and folder fields of the dialogs that create a file (a new page, a new
// project): the "Definir..." and "Procurar..." buttons fill them, and the file to create is
// read back from them.

#include <QString>

class QLineEdit;

// The folder without its trailing separators ("/" stays "/").
QString WithoutTrailingSeparator(QString folder);

// Asks for the file to create and puts its folder and name into the fields.
void ChooseNewFile(QLineEdit* folder, QLineEdit* name, const QString& filter, const QString& suffix);
// Asks for the folder of the file to create and puts it into the field.
void ChooseNewFileFolder(QLineEdit* folder, const QString& caption);

// The file the fields name: `name` trimmed, with `suffix` when it has none, and `folder`
// trimmed and ending in a separator (empty when the field is).
struct NewFileFields {
    QString name;
    QString folder;
    QString path() const { return folder + name; }
};
NewFileFields ReadNewFileFields(const QLineEdit* folder, const QLineEdit* name, const QString& suffix);
