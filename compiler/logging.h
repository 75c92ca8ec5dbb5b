#pragma once

#include <QLoggingCategory>

// Messages of this folder: enable with QT_LOGGING_RULES="vexa.compiler.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCompiler)
