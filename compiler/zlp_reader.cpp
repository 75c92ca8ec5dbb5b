#include "compiler/zlp_reader.h"

#include "compiler/zk_cipher.h"

bool ZlpSkipToBlocks(TZkCipher* file) {
    QString line;
    while (ZkCipherReadLn(file, line))
        if (line.trimmed() == QLatin1String(";BLOCOS")) return true;
    return false;
}

std::uint32_t ZlpReadSimId(const QString& token, const QString& prefix) {
    const qsizetype at = token.indexOf(prefix);
    if (at < 0) return 0;
    const QString digits = token.mid(at + prefix.size());
    if (digits.isEmpty() || digits.startsWith(u'-')) return 0;
    bool ok = false;
    const std::uint32_t value = digits.toUInt(&ok, 16);
    return ok ? value : 0;
}

bool ZlpReadOperation(const QStringList& tokens, int last, TZlpOperation& op) {
    if (last < 3 || tokens.isEmpty() || tokens[0] != QLatin1String("OP")) return false;
    op = {};
    op.Opcode = tokens[1].toInt();
    for (int i = 2; i <= last && i < tokens.size(); ++i) {
        if (tokens[i].contains(QLatin1String("SIM-SR:"))) op.PageId = ZlpReadSimId(tokens[i], QStringLiteral("SIM-SR:"));
        if (tokens[i].contains(QLatin1String("SIM-BK:"))) op.BlockId = ZlpReadSimId(tokens[i], QStringLiteral("SIM-BK:"));
    }
    return true;
}

bool ZlpReadSocketLine(const QStringList& tokens, int last, TZlpSocketLine& line) {
    if (last < 2 || (tokens[0] != QLatin1String("PAR") && tokens[0] != QLatin1String("CON"))) return false;
    line = {};
    line.Name = tokens[1];
    int next = 3;
    if (tokens[2] == QLatin1String("Int.") && last >= 3 && tokens[3] == QLatin1String("Longo")) {
        line.TypeName = QStringLiteral("Longint");
        next = 4;
    } else if (tokens[2] == QLatin1String("Dia") && last >= 3 && tokens[3] == QLatin1String("semana")) {
        line.TypeName = QStringLiteral("Dia semana");
        next = 4;
    } else {
        line.TypeName = tokens[2];
    }
    if (next <= last && tokens[next] == QLatin1String("NODE")) ++next;
    if (next <= last) line.Node = tokens[next++];
    if (next <= last && !tokens[next].startsWith(u';')) line.Value = tokens[next];
    return true;
}
