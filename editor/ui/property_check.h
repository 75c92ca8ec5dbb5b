#pragma once

// The input check of the property frames: EPropertyCheck carries the message and the control
// at fault; HandlePropertyCheck is the application exception handler's branch for it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <string>

class EPropertyCheck : public std::exception {
public:
    EPropertyCheck(const QString& message, QWidget* control)
        : Message(message), Control(control), m_what(message.toStdString()) {}
    const char* what() const noexcept override { return m_what.c_str(); }

    QString Message;
    QPointer<QWidget> Control;

private:
    std::string m_what;
};

// Shows the control at fault (and focuses it when it can take the focus), then the message in
// a warning box. Returns false when the exception is not a property check (the caller goes on
// with its own handling).
bool HandlePropertyCheck(const std::exception& error);
// Shows and focuses the control: raises the tab pages that hold it first.
void ShowAndFocusControl(QWidget* control);

// Text fields of the files are bytes in the Windows-1252 code page.
// "O texto contém caracteres que não podem ser gravados." raised for Control unless every
// character of Text has a byte in the code page.
void CheckAnsiText(const QString& text, QWidget* control);
// Text cut to at most MaxBytes bytes after conversion (the text must hold only characters of
// the code page).
QString CutAnsi(const QString& text, int maxBytes);
