/*
 * Defines the online logging category; messages below info are off by default.
 */
#include "online/logging.h"

Q_LOGGING_CATEGORY(lcOnline, "vexa.online", QtInfoMsg)
