/*
 * Builds message boxes and hands them to the current prompter. ShowBox is the single path: it
 * always adds the system-modal bit, adds the Help button for a non-zero context, and sets the
 * application's help context to the box's own until the box closes. The error, info, warning and
 * question helpers only choose caption, icon, buttons and default button. They then turn the
 * button pressed into a bool or a three-way result.
 */
#include "model/base/message_boxes.h"

#include "platform/help_service.h"

namespace {
// Zero means no help context.
int g_appHelpContext = 0;
}

int AppHelpContext() { return g_appHelpContext; }
void SetAppHelpContext(int context) { g_appHelpContext = context; }

QString BoxCaption(TBoxKind kind) {
    switch (kind) {
    case bxError: return QStringLiteral("Erro !");
    case bxWarning: return QStringLiteral("Atenção !");
    case bxConfirm: return QStringLiteral("Confirme");
    case bxInformation: return QStringLiteral("Informação");
    }
    // Reached only for a value outside the four kinds: the caption is then empty.
    return {};
}

int ShowBox(const QString& caption, const QString& text, unsigned style, int help) {
    BoxRequest box;
    box.caption = caption;
    box.text = text;
    // Every box is system-modal, whatever the caller's style.
    box.style = style | MB_SYSTEMMODAL;
    if (help != 0) box.style |= MB_HELP;
    box.help = help;

    // The application's help context follows the box while it is up.
    const int previous = g_appHelpContext;
    // The local struct's destructor puts the previous context back when showBox returns or throws.
    // Nested boxes therefore unwind in order: a box opened over another restores the outer box's
    // context, not zero.
    g_appHelpContext = help;
    struct Restore {
        int previous;
        ~Restore() { g_appHelpContext = previous; }
    } restore{previous};
    return CurrentPrompter().showBox(box);
}

void BoxHelpCallback(int contextId) {
    if (contextId != 0) Help().showTopic(contextId);
}

void ShowError(const QString& text, int help) { ShowBox(BoxCaption(bxError), text, MB_OK | MB_ICONERROR, help); }

void ShowInfo(const QString& text, int help) { ShowBox(BoxCaption(bxInformation), text, MB_OK | MB_ICONINFORMATION, help); }

// The Yes/No form defaults to No, so a box closed by its default button declines the warning.
bool AskWarning(const QString& text, int help, bool okOnly) {
    if (okOnly) {
        ShowBox(BoxCaption(bxWarning), text, MB_OK | MB_ICONWARNING, help);
        return false;
    }
    return ShowBox(BoxCaption(bxWarning), text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, help) == IDYES;
}

namespace {
// Example: a plain question with Yes as default gives MB_ICONQUESTION | MB_DEFBUTTON1, which is
// 0x20.
unsigned AskStyle(bool warningStyle, bool defaultYes) {
    return (warningStyle ? MB_ICONWARNING : MB_ICONQUESTION) | (defaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
}
QString AskCaption(bool warningStyle) { return BoxCaption(warningStyle ? bxWarning : bxConfirm); }
} // namespace

bool Ask(const QString& text, int help, bool warningStyle, bool defaultYes) {
    return ShowBox(AskCaption(warningStyle), text, MB_YESNO | AskStyle(warningStyle, defaultYes), help) == IDYES;
}

int AskCancel(const QString& text, int help, bool warningStyle, bool defaultYes) {
    // Any result other than Yes or No, including Cancel, counts as Cancel.
    switch (ShowBox(AskCaption(warningStyle), text, MB_YESNOCANCEL | AskStyle(warningStyle, defaultYes), help)) {
    case IDYES: return 1;
    case IDNO: return -1;
    default: return 0;
    }
}
