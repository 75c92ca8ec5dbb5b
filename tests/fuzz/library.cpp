// Block library files (.dlx); a library that loads is written back.

#include "tests/fuzz/fuzz_samples.h"
#include "tests/fuzz/fuzz_support.h"

#include "model/files/library_source.h"

#include <QBuffer>

namespace {

// Serializes the library into an in-memory buffer through SaveToStream and returns the bytes; the
// save's result is not checked, so the caller only gets the bytes that were written.
QByteArray Saved(TDLXSource& library) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    library.SaveToStream(out);
    return bytes;
}

} // namespace

// Two seeds share one header: the first holds only the header, and the second adds the sample
// diagram and two block references in the Básicos category.
void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TDLXSource library;
    library.Header.name = QStringLiteral("Exemplo");
    library.Header.targets[0] = 1;
    library.Header.targets[1] = 2;
    library.Header.notes = QStringLiteral("Blocos de exemplo");
    seeds.Add(QStringLiteral("empty.dlx"), Saved(library));
    FillSampleDiagram(library, false);
    for (const char* name : {"Temporizador", "Soma"}) {
        TDLXBlockRefer refer;
        refer.name = QString::fromLatin1(name);
        refer.category = QStringLiteral("Básicos");
        refer.text = QStringLiteral("Bloco ") + refer.name;
        library.References.push_back(refer);
    }
    seeds.Add(QStringLiteral("sample.dlx"), Saved(library));
}

void FuzzOneInput(const QByteArray& data) {
    TDLXSource library;
    // QBuffer needs a non-const QByteArray, hence the copy; a library that loads is saved again so
    // the writer runs on every tree the reader accepts.
    QByteArray copy = data;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    if (library.LoadFromStream(in)) Saved(library);
}
