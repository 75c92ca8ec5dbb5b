#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application-wide exception handler: an exception raised while an event is delivered
// reaches it instead of Qt's event loop. Without one the standard exception box is shown.
using AppExceptionHandler = std::function<void(std::exception_ptr)>;
void SetAppExceptionHandler(AppExceptionHandler handler);

// Runs one delivery. An exception from it goes to the handler; an exception raised inside the
// handler is logged and goes no further. Returns the delivery's result, false after an exception.
bool DeliverGuarded(const std::function<bool()>& deliver);

// The application's standard exception box: the exception's text under the application's name.
void ShowStandardException(std::exception_ptr exception);
// The text of an exception ("Erro interno: exceção desconhecida" when it carries none).
QString ExceptionText(std::exception_ptr exception);

// The program's application object: every event goes through DeliverGuarded.
class TVexaApplication final : public QApplication {
public:
    TVexaApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
