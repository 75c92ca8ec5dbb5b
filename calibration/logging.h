#pragma once

#include <QLoggingCategory>

// Messages of this folder: enable with QT_LOGGING_RULES="vexa.calibration.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCalibration)
