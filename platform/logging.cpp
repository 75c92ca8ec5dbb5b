/*
 * Defines the lcPlatform logging category under the name vexa.platform.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "vexa.platform")
