#include "service/logging.h"

Q_LOGGING_CATEGORY(lcTools, "vexa.tools", QtInfoMsg)
