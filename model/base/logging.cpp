/*
 * Defines the model's logging category under the name "vexa.model".
 */
#include "model/base/logging.h"

Q_LOGGING_CATEGORY(lcModel, "vexa.model")
