#pragma once

#include <QLoggingCategory>

// Messages of this folder: enable with QT_LOGGING_RULES="vexa.tools.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTools)
