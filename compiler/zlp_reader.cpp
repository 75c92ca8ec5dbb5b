/*
 * Reads the intermediate program text. It skips to the block part, then turns tokenised lines into
 * operation and socket records, reading hexadecimal identities after their markers. Last is the
 * index of the last token, as the tokenizer returns it.
 */
#include "compiler/zlp_reader.h"

#include "compiler/zk_cipher.h"

// The marker line itself is consumed, so the next read gives the first block line. False leaves
// the text at its end.
bool ZlpSkipToBlocks(TZkCipher* file) {
    QString line;
    while (ZkCipherReadLn(file, line))
        if (line.trimmed() == QLatin1String(";BLOCOS")) return true;
    return false;
}

namespace {

// The hexadecimal number after the prefix that ends at After in Token; 0 when it starts with a
// minus sign, is missing or cannot be read.
std::uint32_t SimIdAfter(QStringView token, qsizetype after) {
    const QStringView digits = token.sliced(after);
    // The dashes the writer puts for a missing identity start with '-', so they read as 0.
    if (digits.isEmpty() || digits.startsWith(u'-')) return 0;
    bool ok = false;
    const std::uint32_t value = digits.toUInt(&ok, 16);
    return ok ? value : 0;
}

} // namespace

std::uint32_t ZlpReadSimId(const QString& token, const QString& prefix) {
    const qsizetype at = token.indexOf(prefix);
    return at < 0 ? 0 : SimIdAfter(token, at + prefix.size());
}

bool ZlpReadOperation(const QStringList& tokens, int last, TZlpOperation& op) {
    if (last < 3 || tokens.isEmpty() || tokens[0] != QLatin1String("OP")) return false;
    op = {};
    op.Opcode = tokens[1].toInt();
    const QStringView page(u"SIM-SR:"), block(u"SIM-BK:");
    // Every token from 2 on is searched, the comment's too, and a later match replaces an earlier
    // one.
    for (int i = 2; i <= last && i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (const qsizetype at = token.indexOf(page); at >= 0) op.PageId = SimIdAfter(token, at + page.size());
        if (const qsizetype at = token.indexOf(block); at >= 0) op.BlockId = SimIdAfter(token, at + block.size());
    }
    return true;
}

bool ZlpReadSocketLine(const QStringList& tokens, int last, TZlpSocketLine& line) {
    // Last >= 2 is taken to mean that tokens 0 to 2 exist.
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
    // For "PAR a Byte NODE 0012 x" the node is "0012" and the value is "x". A token starting with
    // ';' is the comment, never a value.
    if (next <= last && tokens[next] == QLatin1String("NODE")) ++next;
    if (next <= last) line.Node = tokens[next++];
    if (next <= last && !tokens[next].startsWith(u';')) line.Value = tokens[next];
    return true;
}
