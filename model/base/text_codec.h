#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit text of every file and frame: Windows-1252, where the five bytes that code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same code points, so every byte
// round-trips. Characters the code page cannot hold are written as '?'.
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);
QByteArray ToAnsi(const QString& text);
// One character; '?' when it has no byte.
char ToAnsiChar(QChar c);
QChar FromAnsiChar(char c);
