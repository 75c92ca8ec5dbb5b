/*
 * Defines the service logging category, with info messages and above enabled by default.
 */
#include "service/logging.h"

Q_LOGGING_CATEGORY(lcService, "vexa.service", QtInfoMsg)
