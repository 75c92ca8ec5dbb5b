/*
 * Defines the lcCompiler logging category under the name vexa.compiler.
 */
#include "compiler/logging.h"

Q_LOGGING_CATEGORY(lcCompiler, "vexa.compiler")
