/*
 * Defines the editor's logging category for its warnings and debug messages.
 */
#include "editor/logging.h"

Q_LOGGING_CATEGORY(lcEditor, "vexa.editor")
