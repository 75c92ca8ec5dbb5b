/*
 * Gives every WinMessage one shared event type. Messages are delivered either at once, handing
 * back the receiver's result, or through the event queue, which owns the heap event.
 */
#include "platform/win_message.h"

QEvent::Type WinMessage::eventType() {
    // The function-local static registers the type once, on the first call.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::intptr_t SendWinMessage(QObject* target, std::uint32_t msg, std::intptr_t wParam, std::any lParam) {
    if (!target) return 0;
    WinMessage message(msg, wParam, std::move(lParam));
    QCoreApplication::sendEvent(target, &message);
    return message.result;
}

void PostWinMessage(QObject* target, std::uint32_t msg, std::intptr_t wParam, std::any lParam) {
    if (!target) return;
    QCoreApplication::postEvent(target, new WinMessage(msg, wParam, std::move(lParam)));
}
