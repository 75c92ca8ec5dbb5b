// A recording as replay reads it: the input is the file's bytes. When every line reads forwards,
// the same lines read backwards and by number; a line is never longer than the reader's limit.
// Every cell of every line goes through the column typing and the cell parser.

#include "tests/fuzz/fuzz_support.h"

#include "model/base/errors.h"
#include "online/bidirectional_text_file.h"
#include "online/recording_file.h"

#include <QDir>

#include <cstdlib>
#include <memory>

namespace {
QString PathIn(const QString& name) { return QDir(FuzzTempDir()).filePath(name); }
} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    seeds.Add(QStringLiteral("recording.csv"), "5;1.5;14:03:07\r\n6;2.5E10;14:03:08\r\n7;-3;01/02/03\r\n");
    seeds.Add(QStringLiteral("card.csv"), QByteArray("1;2\r\n3;\"a;b\"\r\n") + QByteArray(64, char(0xFF)));
    seeds.Add(QStringLiteral("long.csv"), QByteArray(700, '1') + "\n" + QByteArray(1023, ';') + "\n$FF;+1e-3\n");
}

void FuzzOneInput(const QByteArray& data) {
    const QString path = PathIn(QStringLiteral("gravacao.csv"));
    if (!FuzzWriteFile(path, data)) return;
    QStringList lines;
    std::unique_ptr<TTextBiDirFile> file;
    QString text;
    try {
        file = std::make_unique<TTextBiDirFile>(path, false, TTextBiDirFile::modeRead);
        while (file->ReadNext(false, text)) {
            if (text.size() > TTextBiDirFile::kMaxLineBytes || file->CurrentLine() != lines.size() + 1) std::abort();
            lines << text;
            for (const QString& cell : MonVarSplitLine(text)) {
                TCplVarValue v;
                v.DataType = MonVarCellType(cell);
                if (MonVarParseCell(cell, v) == TMonVarCell::Failed && v.DataType != dtUndefined) std::abort();
            }
        }
    } catch (const EZkError&) {
        return; // "Line too long": nothing more to compare
    }
    // Every line read forwards: backwards and by number give the same lines (an error here is a finding).
    if (!file->AtEnd()) std::abort();
    for (qsizetype i = lines.size() - 2; i >= 0; --i)
        if (!file->ReadNext(true, text) || text != lines[i]) std::abort();
    for (qsizetype i = lines.size(); i >= 1; i -= 3)
        if (!file->ReadLine(int(i), text) || text != lines[i - 1]) std::abort();
}
