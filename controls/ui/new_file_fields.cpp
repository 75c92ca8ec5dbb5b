/*
 * Fills a new file's folder and name fields from the prompter's save and folder dialogs, and reads
 * the fields back as a name carrying a suffix and a folder ending in a separator.
 */
#include "controls/ui/new_file_fields.h"

#include "model/base/prompter.h"

#include <QFileInfo>
#include <QLineEdit>

QString WithoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
    return folder;
}

void ChooseNewFile(QLineEdit* folder, QLineEdit* name, const QString& filter, const QString& suffix) {
    FileRequest request;
    request.directory = folder->text();
    request.fileName = name->text();
    request.filter = filter;
    request.defaultSuffix = suffix;
    const QString chosen = CurrentPrompter().saveFileName(request);
    // On an empty answer both fields stay as they were.
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    folder->setText(WithoutTrailingSeparator(info.absolutePath()));
    name->setText(info.fileName());
}

void ChooseNewFileFolder(QLineEdit* folder, const QString& caption) {
    const QString chosen = CurrentPrompter().folderName(caption, folder->text());
    if (!chosen.isEmpty()) folder->setText(WithoutTrailingSeparator(chosen));
}

NewFileFields ReadNewFileFields(const QLineEdit* folder, const QLineEdit* name, const QString& suffix) {
    NewFileFields fields;
    fields.name = name->text().trimmed();
    // QFileInfo's suffix is what follows the last dot, so "report." counts as having none and gets
    // only the suffix ("report.ext"), while "report" gets a dot first; an empty name stays empty.
    if (!fields.name.isEmpty() && QFileInfo(fields.name).suffix().isEmpty()) {
        if (!fields.name.endsWith(u'.')) fields.name += u'.';
        fields.name += suffix;
    }
    fields.folder = folder->text().trimmed();
    if (!fields.folder.isEmpty() && !fields.folder.endsWith(u'/') && !fields.folder.endsWith(u'\\')) fields.folder += u'/';
    return fields;
}
