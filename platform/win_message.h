#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <any>
#include <cstdint>

// A private window message: the message number, its wParam and a typed lParam, and the result
// the receiver hands back. Receivers handle it in event() or customEvent().
//
// lParam is a std::any so it carries a typed value. A posted message must never carry a raw
// pointer: use a QPointer, an id or a file name.
class WinMessage : public QEvent {
public:
    static QEvent::Type eventType();

    WinMessage(std::uint32_t message, std::intptr_t w = 0, std::any l = {})
        : QEvent(eventType()), msg(message), wParam(w), lParam(std::move(l)) {}

    std::uint32_t msg;
    std::intptr_t wParam;
    std::any lParam;
    std::intptr_t result = 0;
};

// Delivers the message at once and returns the receiver's result (0 when nobody handled it).
std::intptr_t SendWinMessage(QObject* target, std::uint32_t msg, std::intptr_t wParam = 0, std::any lParam = {});
// Queues the message; posted messages are delivered first in, first out.
void PostWinMessage(QObject* target, std::uint32_t msg, std::intptr_t wParam = 0, std::any lParam = {});
