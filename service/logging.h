#pragma once

#include <QLoggingCategory>

// Messages of this folder: enable with QT_LOGGING_RULES="vexa.service.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcService)
