/*
 * Registers the logging category that this folder's calibration messages use.
 */
#include "calibration/logging.h"

Q_LOGGING_CATEGORY(lcCalibration, "vexa.calibration", QtInfoMsg)
