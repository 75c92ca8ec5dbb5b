/*
 * Defines lcControls, the logging category that the dock framework's warnings are written to.
 */
#include "controls/logging.h"

Q_LOGGING_CATEGORY(lcControls, "vexa.controls")
