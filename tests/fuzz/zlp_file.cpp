// The enciphered intermediate file (.zlp) itself: the input is the file's bytes, deciphered and
// read line by line as the compiler does.

#include "tests/fuzz/zlp_lines.h"

namespace {
QString FilePath() { return QDir(FuzzTempDir()).filePath(QStringLiteral("file.zlp")); }
} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    const QByteArray file = PrecompiledSample();
    if (!file.isEmpty()) seeds.Add(QStringLiteral("sample.zlp"), file);
}

void FuzzOneInput(const QByteArray& data) {
    if (!FuzzWriteFile(FilePath(), data)) return;
    std::unique_ptr<TZkCipher> file;
    if (!ZkCipherOpen(file, FilePath())) return;
    ReadZlpLines(file.get());
    ZkCipherRewind(file.get());
    QString line;
    while (ZkCipherReadLn(file.get(), line)) {
    }
    ZkCipherClose(file);
}
