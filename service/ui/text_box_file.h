#pragma once

#include "model/base/prompter.h"

#include <QString>

class QPlainTextEdit;

// What the service windows with a text box share: copying the box and saving it to a file.

// Asks for the name of a file to write; an existing file is given only when the user agrees to
// overwrite it. Empty when the user cancels.
QString AskFileToWrite(const FileRequest& request);

// Writes `text` to a file the user names. False when the user cancels or the write fails (the
// error is shown and the old file stays).
bool SaveTextAs(const FileRequest& request, const QString& text);

// Copies the whole box to the clipboard and leaves nothing selected.
void CopyAllText(QPlainTextEdit* box);
