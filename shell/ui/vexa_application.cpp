#include "shell/ui/vexa_application.h"

#include "model/base/errors.h"
#include "model/base/message_boxes.h"

#include <cstdio>

namespace {
AppExceptionHandler g_handler;
}

void SetAppExceptionHandler(AppExceptionHandler handler) { g_handler = std::move(handler); }

QString ExceptionText(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const EZkError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erro interno: exceção desconhecida");
}

void ShowStandardException(std::exception_ptr exception) {
    const QString text = ExceptionText(exception);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    ShowBox(QCoreApplication::applicationName(), text, MB_OK | MB_ICONERROR);
}

bool DeliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        const std::exception_ptr exception = std::current_exception();
        try {
            if (g_handler) g_handler(exception);
            else ShowStandardException(exception);
        } catch (...) {
            // The handler's own failure must not reach the event loop either.
        }
        return false;
    }
}

bool TVexaApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
