#pragma once

#include <QByteArray>
#include <QString>

// The controller's default access password. It is a setting ("DefaultAccessPassword" in the
// program's configuration key) whose default is the controllers' factory password; a stored
// value is used only when it is 7 characters between 33 and 127.
QString BuiltInAccessPassword();
QString DefaultAccessPassword();

// The 7 bytes a password takes in a frame: the text in the 8-bit code page, padded with blanks
// and cut to 7.
QByteArray PasswordBytes(const QString& password);
