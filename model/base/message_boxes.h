#pragma once

#include "model/base/prompter.h"

#include <QString>

// The kind of a box selects its caption.
enum TBoxKind { bxError = 1, bxWarning = 2, bxConfirm = 3, bxInformation = 4 };

QString BoxCaption(TBoxKind kind);

// Shows a system-modal box; a non-zero help context adds the Help button. Returns the
// identifier of the button pressed (IDYES, IDNO, IDCANCEL, IDOK).
int ShowBox(const QString& caption, const QString& text, unsigned style, int help = 0);

void ShowError(const QString& text, int help = 0);
void ShowInfo(const QString& text, int help = 0);
// With OkOnly the box has one OK button and the result is always false.
bool AskWarning(const QString& text, int help = 0, bool okOnly = false);
bool Ask(const QString& text, int help = 0, bool warningStyle = false, bool defaultYes = true);
// 1 Yes, -1 No, 0 Cancel (and every other way of closing the box).
int AskCancel(const QString& text, int help = 0, bool warningStyle = false, bool defaultYes = true);

// Opens the help topic a box asked for (nothing for context 0).
void BoxHelpCallback(int contextId);

// The application's current help context; a box sets it to its own while it is up.
int AppHelpContext();
void SetAppHelpContext(int context);
