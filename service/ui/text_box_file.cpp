/*
 * Shares file prompting, saving and clipboard copying among text windows. SaveTextAs gets its name
 * from AskFileToWrite, which handles the overwrite confirmation, then writes the text in the local
 * 8-bit encoding.
 */
#include "service/ui/text_box_file.h"

#include "model/base/message_boxes.h"
#include "platform/file_saver.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextCursor>

QString AskFileToWrite(const FileRequest& request) {
    const QString name = CurrentPrompter().saveFileName(request);
    if (name.isEmpty()) return {};
    if (QFileInfo::exists(name) && !Ask(QStringLiteral("O arquivo indicado já existe.\r\nDeseja sobrecrevê-lo?"))) return {};
    return name;
}

bool SaveTextAs(const FileRequest& request, const QString& text) {
    const QString name = AskFileToWrite(request);
    if (name.isEmpty()) return false;
    QString reason;
    // On failure, the reason filled in by SaveFileBytes is appended to the message shown.
    if (!SaveFileBytes(name, text.toLocal8Bit(), &reason)) {
        ShowError(WithReason(QStringLiteral("Erro ao gravar arquivo."), reason));
        return false;
    }
    return true;
}

void CopyAllText(QPlainTextEdit* box) {
    box->selectAll();
    box->copy();
    // A fresh cursor without selection replaces the select-all.
    QTextCursor cursor = box->textCursor();
    cursor.clearSelection();
    box->setTextCursor(cursor);
}
