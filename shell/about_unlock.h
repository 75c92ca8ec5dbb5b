#pragma once

#include <QString>

// The code typed in the about box that shows the maker's service menu: the setting
// "AboutUnlockCode" of the program's configuration key when it holds 8 letters or digits, else
// the built-in code.
QString AboutUnlockCode();
QString DefaultAboutUnlockCode();

// The about box's typed-key buffer. Each typed character is upper-cased and must continue the
// code; a wrong or non-printable one starts again from the beginning.
class TAboutKeyBuffer {
public:
    explicit TAboutKeyBuffer(QString code) : m_code(std::move(code)) {}
    // Takes one typed character; true when it completed the code (the buffer is then empty).
    bool KeyPress(QChar key);
    const QString& Buffer() const { return m_buffer; }

private:
    QString m_code;
    QString m_buffer;
};
