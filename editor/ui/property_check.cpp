/*
 * Turns a refused property input into a warning: the handler raises the tab pages holding the
 * named control, focuses it and shows the message, while the code-page helpers check or cut text.
 */
#include "editor/ui/property_check.h"

#include "editor/logging.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"

#include <QStackedWidget>
#include <QTabWidget>

void ShowAndFocusControl(QWidget* control) {
    if (!control) return;
    // Bring every tab page on the way up to the front, so the control can show.
    for (QWidget *child = control, *parent = control->parentWidget(); parent;
         child = parent, parent = parent->parentWidget()) {
        // A tab widget keeps its pages in a stacked widget of its own, so the tab widget is
        // switched; a bare stack is switched directly.
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
    }
    control->show();
    if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus) control->setFocus(Qt::OtherFocusReason);
}

bool HandlePropertyCheck(const std::exception& error) {
    const auto* check = dynamic_cast<const EPropertyCheck*>(&error);
    if (!check) return false;
    qCDebug(lcEditor) << "property check:" << check->Message;
    ShowAndFocusControl(check->Control);
    AskWarning(check->Message, 0, true);
    return true;
}

// Characters without a byte in the code page come back changed from the round trip.
void CheckAnsiText(const QString& text, QWidget* control) {
    if (FromAnsi(ToAnsi(text)) != text)
        throw EPropertyCheck(QStringLiteral("O texto contém caracteres que não podem ser gravados."), control);
}

// The code page has one byte per character, so "ação" cut to 2 gives "aç".
QString CutAnsi(const QString& text, int maxBytes) { return FromAnsi(ToAnsi(text).left(maxBytes)); }
