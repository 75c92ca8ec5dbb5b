#pragma once

#include <QLoggingCategory>

// Messages of this folder: enable with QT_LOGGING_RULES="vexa.online.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcOnline)
