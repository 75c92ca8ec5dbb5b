#include "shell/program_images.h"

#include <QDir>
#include <QFileInfo>

// The resources live in a static library: register them before the first use. Outside any
// namespace, because Q_INIT_RESOURCE declares the registration function where it is used.
static void EnsureImages() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)registered;
}

QIcon ProgramIcon() {
    EnsureImages();
    QIcon icon;
    for (int size : {16, 32, 48, 256}) icon.addFile(QStringLiteral(":/icons/vexa-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon ActionImage(const QString& actionName) {
    EnsureImages();
    const QString file = QStringLiteral(":/actions/%1.png").arg(actionName);
    if (actionName.isEmpty() || !QFileInfo::exists(file)) return {};
    return QIcon(file);
}

QStringList ActionImageNames() {
    EnsureImages();
    QStringList names;
    for (const QFileInfo& file : QDir(QStringLiteral(":/actions")).entryInfoList({QStringLiteral("*.png")}, QDir::Files))
        names << file.completeBaseName();
    return names;
}
