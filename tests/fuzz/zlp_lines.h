#pragma once

// The compiler's reading of the intermediate program text, shared by the two targets that feed
// it: from the line ";BLOCOS" on, every line is tokenised and its operation and socket lines
// and object identities are read.

#include "compiler/zk_cipher.h"
#include "compiler/zlp_reader.h"
#include "compiler/zlp_tokenizer.h"
#include "tests/fuzz/fuzz_support.h"

#include "compiler/precompiler.h"
#include "model/files/page_source.h"
#include "tests/fuzz/fuzz_samples.h"

#include <QDir>

inline void ReadZlpLines(TZkCipher* file) {
    if (!ZlpSkipToBlocks(file)) return;
    QString line;
    QStringList tokens;
    while (ZkCipherReadLn(file, line)) {
        tokens.clear();
        const int last = AeeTokenize(line, tokens);
        if (last == 0 || tokens.isEmpty()) continue;
        TZlpOperation op;
        if (tokens[0] == QLatin1String("OP")) ZlpReadOperation(tokens, last, op);
        TZlpSocketLine socket;
        if (tokens[0] == QLatin1String("PAR") || tokens[0] == QLatin1String("CON")) ZlpReadSocketLine(tokens, last, socket);
        for (const QString& token : tokens) {
            ZlpReadSimId(token, QStringLiteral("SIM-SR:"));
            ZlpReadSimId(token, QStringLiteral("SIM-BK:"));
        }
    }
}

// The enciphered text the pre-compiler writes for the sample diagram (empty on failure).
inline QByteArray PrecompiledSample() {
    TZkPageSource page;
    FillSampleDiagram(page, false);
    TPreCompiler pc;
    pc.OutputFileName = QDir(FuzzTempDir()).filePath(QStringLiteral("seed.zlp"));
    pc.AddSource(&page, QStringLiteral("pagina.zkg"));
    pc.Execute();
    QFile file(pc.OutputFileName);
    return pc.ErrorCount() == 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
