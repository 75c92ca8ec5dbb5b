#pragma once

#include "compiler/ui/compile_messages.h"

class TPreCompiler;
struct TCompileError;

// The messages of a pre-compile run, as the main window lists them: at most the first 50
// errors and the first 50 warnings, each total beyond that, and the verdict with the file
// written.
void ReportPreCompileMessages(const TPreCompiler& preCompiler, TCompileMessageSink& sink);
// One error or warning line: "ERRO - " or "AVISO - ", the page's file name in quotes, the text.
void AddPreCompileMessage(TCompileMessageSink& sink, const TCompileError& message, int imageIndex);
