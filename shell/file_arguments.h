#pragma once

#include <QStringList>

// What a file manager hands the program ("vexa %F"): file names alone. When no argument is a
// switch, each file of a kind the program opens becomes that kind's switch followed by the
// file: ".zkp" -ozkp, ".zkg" -ozkg, ".zkm" -ozkm, ".zlp" -ozlp (extensions in any case);
// other files are dropped. Arguments with a switch among them are returned as given.
// Arguments exclude the program's own name.
QStringList FileArgumentsAsSwitches(const QStringList& arguments);
