#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The program icon (16, 32, 48 and 256 pixels), from the program's resources.
QIcon ProgramIcon();

// The image of a main-window action, by the action's name ("acProjNew"): ":/actions/<name>.png".
// Null for a name without an image.
QIcon ActionImage(const QString& actionName);
// The names of every action that has an image.
QStringList ActionImageNames();
