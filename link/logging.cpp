#include "link/logging.h"

// Debug messages (the frame trace among them) are off unless the logging rules switch them on.
Q_LOGGING_CATEGORY(lcLink, "vexa.link", QtInfoMsg)
