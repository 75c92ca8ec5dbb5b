#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// Runs Fill on the next modal dialog of type T once it is up (it shows inside the action that
// opens it), polling every 20 ms for at most WaitMs. The timer belongs to Owner. Returns a flag
// that tells whether Fill ran.
template <class T>
std::shared_ptr<bool> OnModalDialog(QObject* owner, int waitMs, std::function<void(T&)> fill) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    auto deadline = std::make_shared<QDeadlineTimer>(waitMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fill, ran, deadline] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            fill(*dialog);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return ran;
}
