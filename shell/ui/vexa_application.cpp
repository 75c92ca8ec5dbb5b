#include "shell/ui/vexa_application.h"

#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "shell/logging.h"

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
        return QString::fromUtf8(e.what());
    } catch (...) {
        // A thrown value of no exception class: it still gets a text, below.
    }
    return QStringLiteral("Erro interno: exceção desconhecida");
}

void ShowStandardException(std::exception_ptr exception) {
    const QString text = ExceptionText(exception);
    qCWarning(lcShell) << "Exception:" << text;
    ShowBox(QCoreApplication::applicationName(), text, MB_OK | MB_ICONERROR);
}

bool DeliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (...) {
        // The last stop before Qt's event delivery, which no exception may cross: whatever was
        // thrown is logged and handed to the handler, which shows it.
        const std::exception_ptr exception = std::current_exception();
        qCWarning(lcShell) << "Unhandled exception in event delivery:" << ExceptionText(exception);
        try {
            if (g_handler)
                g_handler(exception);
            else
                ShowStandardException(exception);
        } catch (const std::exception& e) {
            // The handler's own failure must not reach the event loop either.
            qCWarning(lcShell) << "The exception handler failed:" << e.what();
        }
        return false;
    }
}

bool TVexaApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
