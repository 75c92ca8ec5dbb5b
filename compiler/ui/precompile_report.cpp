/*
 * Turns a precompiler's errors and warnings into rows for a message sink. Each row has an icon
 * index, a prefixed text and a reference to the message's block, page file and code. Errors come
 * first, then warnings, and each list is capped with a total row. The success verdict and the
 * output file name follow only when there are no errors.
 */
#include "compiler/ui/precompile_report.h"

#include "compiler/precompiler.h"

namespace {

// Keeps the text after the last slash of either kind, so "dir\a.zk" gives "a.zk". With no slash,
// -1 + 1 keeps the whole path.
QString FileNameOnly(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

} // namespace

void AddPreCompileMessage(TCompileMessageSink& sink, const TCompileError& message, int imageIndex) {
    // The prefix follows the message's Kind (0 is an error), not the icon index the caller passes.
    QString line = message.Kind == 0 ? QStringLiteral("ERRO - ") : QStringLiteral("AVISO - ");
    QString pageFile;
    if (message.Source && !message.Source->FileName.isEmpty()) {
        pageFile = message.Source->FileName;
        line += u'"' + FileNameOnly(pageFile) + QStringLiteral("\" - ");
    }
    line += message.Text;
    sink.AddMessage(imageIndex, line, TCompileMessageRef::Of(message.Block, pageFile, message.Code));
}

void ReportPreCompileMessages(const TPreCompiler& preCompiler, TCompileMessageSink& sink) {
    const int errors = preCompiler.ErrorCount();
    for (int i = 0; i < std::min(errors, kPreCompileListedMessages); ++i)
        AddPreCompileMessage(sink, *preCompiler.GetError(i), kMsgIconError);
    // With 73 errors and a cap of 50, rows 0 to 49 are listed and one warning row gives the total
    // of 73.
    if (errors > kPreCompileListedMessages)
        sink.AddMessage(kMsgIconWarning,
                        QStringLiteral("Total de erros: %1 - Apenas os primeiros %2 são listados.")
                            .arg(errors)
                            .arg(kPreCompileListedMessages),
                        {});

    const int warnings = preCompiler.WarningCount();
    for (int i = 0; i < std::min(warnings, kPreCompileListedMessages); ++i)
        AddPreCompileMessage(sink, *preCompiler.GetWarning(i), kMsgIconWarning);
    if (warnings > kPreCompileListedMessages)
        sink.AddMessage(kMsgIconWarning,
                        QStringLiteral("Total de avisos: %1 - Apenas os primeiros %2 são listados.")
                            .arg(warnings)
                            .arg(kPreCompileListedMessages),
                        {});

    // Any error leaves the list without a verdict or a file name, though the warnings are still
    // listed above.
    if (errors > 0) return;
    sink.AddMessage(kMsgIconInfo,
                    warnings == 0 ? QStringLiteral("Pré-compilação ok")
                                  : QStringLiteral("Pré-compilação executada com %1 aviso(s)").arg(warnings),
                    {});
    sink.AddMessage(kMsgIconFile, QStringLiteral("Arquivo gerado: \"") + preCompiler.OutputFileName + u'"', {});
}
