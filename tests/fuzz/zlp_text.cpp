// The intermediate program text (.zlp) as the compiler reads it: the input is the plain text,
// enciphered into a file first, so the whole way from the file in is taken.

#include "tests/fuzz/zlp_lines.h"

namespace {
QString TextPath() { return QDir(FuzzTempDir()).filePath(QStringLiteral("text.zlp")); }
} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    QByteArray text = PrecompiledSample();
    if (text.isEmpty() || !ZkDecipherBuffer(text)) return;
    seeds.Add(QStringLiteral("sample.txt"), text);
    seeds.Add(QStringLiteral("blocks-only.txt"),
              QByteArray(";BLOCOS\r\nOP 12 SIM-SR:1A SIM-BK:2B\r\nPAR Tempo Int. Longo NODE 3\r\n"));
}

void FuzzOneInput(const QByteArray& data) {
    QByteArray enciphered = data;
    if (!ZkEncipherBuffer(enciphered) || !FuzzWriteFile(TextPath(), enciphered)) return;
    std::unique_ptr<TZkCipher> file;
    if (!ZkCipherOpen(file, TextPath())) return;
    ReadZlpLines(file.get());
    ZkCipherClose(file);
}
