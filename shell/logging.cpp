#include "shell/logging.h"

// Debug messages only on demand (QT_LOGGING_RULES="vexa.shell.debug=true").
Q_LOGGING_CATEGORY(lcShell, "vexa.shell", QtInfoMsg)
