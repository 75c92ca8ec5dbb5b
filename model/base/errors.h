#pragma once

#include <QString>

#include <exception>

// The exception the model raises: a Portuguese text for the user. Container and file
// operations catch it, show one error box and return false.
class EZkError : public std::exception {
public:
    explicit EZkError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by the text parsers of dates and times; always carries an empty message.
class EZkConvertError : public EZkError {
public:
    EZkConvertError() : EZkError(QString()) {}
};
