// Page files (.zkg) and macro page files (.zkm): every input is read as both kinds; a page that
// loads is written back, so a loaded tree that cannot be saved shows up too.

#include "tests/fuzz/fuzz_samples.h"
#include "tests/fuzz/fuzz_support.h"

#include "model/files/page_source.h"

#include <QBuffer>

namespace {

QByteArray Saved(TZkPageSource& page) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    page.SaveToStream(out);
    return bytes;
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    for (std::uint8_t kind : {TZkPageSource::KindPage, TZkPageSource::KindMacroPage}) {
        TZkPageSource page;
        page.Kind = kind;
        seeds.Add(kind ? QStringLiteral("empty.zkm") : QStringLiteral("empty.zkg"), Saved(page));
        FillSampleDiagram(page, kind == TZkPageSource::KindMacroPage);
        page.Header.Description = QStringLiteral("Exemplo");
        page.MacroInfo.MacroName = QStringLiteral("Macro exemplo");
        page.MacroExtra.MacroGroup = QStringLiteral("Grupo");
        seeds.Add(kind ? QStringLiteral("sample.zkm") : QStringLiteral("sample.zkg"), Saved(page));
    }
}

void FuzzOneInput(const QByteArray& data) {
    for (std::uint8_t kind : {TZkPageSource::KindPage, TZkPageSource::KindMacroPage}) {
        TZkPageSource page;
        page.Kind = kind;
        QByteArray copy = data;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        if (page.LoadFromStream(in)) Saved(page);
    }
}
