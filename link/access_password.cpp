/*
 * Chooses the access password from a checked setting or the built-in one, and gives any password
 * its fixed 7-byte frame form.
 */
#include "link/access_password.h"

#include "model/base/text_codec.h"
#include "platform/settings_store.h"

QString BuiltInAccessPassword() { return QStringLiteral("#qRT517"); }

QString DefaultAccessPassword() {
    const QString stored = ProgramSetting(QStringLiteral("DefaultAccessPassword")).toString();
    const QByteArray bytes = ToAnsi(stored);
    bool valid = bytes.size() == 7;
    for (char c : bytes) valid = valid && static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 127;
    return valid ? stored : BuiltInAccessPassword();
}

QByteArray PasswordBytes(const QString& password) {
    // Bytes past the seventh are dropped; "abc" becomes "abc" and four blanks.
    QByteArray bytes = ToAnsi(password).left(7);
    bytes.append(7 - bytes.size(), ' ');
    return bytes;
}
